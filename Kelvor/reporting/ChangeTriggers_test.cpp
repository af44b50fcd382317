#include "Kelvor/reporting/ChangeTriggers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "NavigationEngineLib/passfile/testing/PassFileReader.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using namespace reporting;

// The records of a file as the independent pass-file reader prints them ("NAME = value").
std::vector<std::string> Records(const CDeferredFileDataSink& sink) {
  const std::string path = host::testing::MakeTemporaryFolder("triggers") + "/file.pass";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(sink.GetData().data()), static_cast<std::streamsize>(sink.GetSize()));
  return passfile::testing::ReadPassFileRecords(path);
}

class ChangeTriggersTest : public ::testing::Test {
 protected:
  void Open() {
    m_writer.FinaliseDictionary();
    ASSERT_TRUE(m_writer.Open(&m_sink, 1, 1, 4));
  }
  std::vector<std::string> Close() {
    EXPECT_TRUE(m_writer.Close());
    return Records(m_sink);
  }
  CPassFile::CWriter m_writer;
  CDeferredFileDataSink m_sink;
  CActionList m_actions;
};

}  // namespace

// The first value of a file is written in full, then deltas of 4 or 8 bits, none when the
// value goes, in full again when it comes back; a value outside the 12-bit field is none.
TEST_F(ChangeTriggersTest, CompactionValuesAsDeltasAbsolutesAndNone) {
  auto cmv = CCompactionValueChangeAction::Create(m_actions, m_writer, "CMV");
  ASSERT_EQ(m_actions.size(), 1u);
  Open();
  cmv->SetValue(100);
  ASSERT_TRUE(cmv->WriteCurrent());
  for (int32_t value : {103, 103, 90, -1, -1, 50, 5000, 0xFFFE, 60, 4095, 4096})
    if (cmv->SetValue(value)) {
      ASSERT_TRUE(cmv->WriteIfChanged()) << value;
    }
  EXPECT_EQ(Close(), (std::vector<std::string>{"CMV = 100", "CMV = 3", "CMV = -13", "CMV = -", "CMV = 50", "CMV = -",
                                               "CMV = 60", "CMV = 4095", "CMV = -"}));
}

// Millimetre deltas within 2 m that the last value follows exactly, full values beyond, none
// for an absent coordinate, nothing for no change; a point closer than the spacing is not due.
TEST_F(ChangeTriggersTest, PositionsAsMillimetreDeltasWithinTwoMetres) {
  auto fine = CPositionChangeAction::Create(m_actions, m_writer, 0.0001, "P", "E", "N", "H");
  auto coarse = CPositionChangeAction::Create(m_actions, m_writer, 0.5, "Q", "X", "Y", "Z");
  Open();
  fine->SetValue({100, 200, 10});
  ASSERT_TRUE(fine->WriteCurrent());
  const struct {
    C3DCoord point;
    bool due;
  } steps[] = {
      {{100.0004, 200, 10}, true},               // E: under a millimetre, nothing written
      {{100.1273, 200, 10}, true},               // E: +127 mm
      {{100.127, 202.5, 10}, true},              // N: 2.5 m, in full
      {{100.127, 202.5, kNoCoordinate}, true},   // H: none
      {{100.127, 202.5, kNoCoordinate}, false},  // the last written point, absent height and all
      {{100.127, 201.0, kNoCoordinate}, true},   // N: -1.5 m, the 12-bit delta
  };
  for (const auto& step : steps) {
    EXPECT_EQ(fine->SetValue(step.point), step.due) << step.point.x << " " << step.point.y << " " << step.point.z;
    ASSERT_TRUE(fine->WriteIfChanged());
  }
  EXPECT_DOUBLE_EQ(fine->GetLastValue().x, 100.0 + 0.127);

  coarse->SetValue({0, 0, 0});
  ASSERT_TRUE(coarse->WriteCurrent());
  for (double x = 0.05; x < 0.5; x += 0.05) EXPECT_FALSE(coarse->SetValue({x, 0, 0})) << x;
  EXPECT_TRUE(coarse->SetValue({0.3, 0.4, 0.0001}));
  EXPECT_EQ(Close(), (std::vector<std::string>{"P = -", "E = 100.0", "N = 200.0", "H = 10.0", "P = -", "P = -",
                                               "E = 127", "P = -", "N = 202.5", "P = -", "H = -", "P = -", "N = -1500",
                                               "Q = -", "X = 0.0", "Y = 0.0", "Z = 0.0"}));
}

// A preset last value is compared with the first real one; texts differing only in case differ.
TEST_F(ChangeTriggersTest, PresetIntegersAndTexts) {
  auto gear = CUnsignedIntegerValueChangeAction::Create(m_actions, m_writer, CPassFile::eUnsigned8, 4, "GEAR");
  auto name = CUnicodeStringChangeAction::Create(m_actions, m_writer, "DESIGN");
  gear->PresetLastValue(13);
  Open();
  EXPECT_FALSE(gear->SetValue(13));
  EXPECT_TRUE(gear->WriteIfChanged());
  EXPECT_TRUE(gear->SetValue(4));
  EXPECT_TRUE(gear->WriteIfChanged());
  EXPECT_FALSE(gear->HasChanged());
  name->SetValue(u"Haul Road");
  ASSERT_TRUE(name->WriteCurrent());
  EXPECT_FALSE(name->SetValue(u"Haul Road"));
  EXPECT_TRUE(name->SetValue(u"HAUL ROAD"));
  ASSERT_TRUE(name->WriteIfChanged());
  EXPECT_EQ(Close(), (std::vector<std::string>{"GEAR = 4", "DESIGN = 'Haul Road'", "DESIGN = 'HAUL ROAD'"}));
  EXPECT_EQ(m_actions.size(), 2u);
}
