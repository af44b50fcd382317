#include <gtest/gtest.h>

#include <fstream>

#include "Kelvor/reporting/ChangeTriggers.h"
#include "NavigationEngineLib/passfile/testing/PassFileReader.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using namespace reporting;
using Records = std::vector<std::string>;

class ChangeTriggerFormsTest : public ::testing::Test {
 protected:
  void Open() {
    m_writer.FinaliseDictionary();
    ASSERT_TRUE(m_writer.Open(&m_sink, 1, 1, 4));
  }
  // Each record as "NAME/type = value", so the four forms of one name tell apart.
  Records Close() {
    EXPECT_TRUE(m_writer.Close());
    const std::string path = host::testing::MakeTemporaryFolder("triggerforms") + "/file.pass";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(m_sink.GetData().data()), static_cast<std::streamsize>(m_sink.GetSize()));
    return passfile::testing::ReadPassFileRecords(path, true);
  }
  CPassFile::CWriter m_writer;
  CDeferredFileDataSink m_sink;
  CActionList m_actions;
};

}  // namespace

// Deltas within -8..7 take the 4-bit form, within -128..127 the 8-bit form; a larger change,
// and the first value after none, is written in full.
TEST_F(ChangeTriggerFormsTest, CompactionFormsFollowTheSizeOfTheChange) {
  auto cmv = CCompactionValueChangeAction::Create(m_actions, m_writer, "CMV");
  Open();
  cmv->SetValue(100);
  ASSERT_TRUE(cmv->WriteCurrent());
  for (int32_t value : {103, 103, 90, -1, -1, 50, 57, 49, 57, 184, 56, 185}) {
    cmv->SetValue(value);
    ASSERT_TRUE(cmv->WriteIfChanged());
  }
  EXPECT_EQ(Close(), (Records{"CMV/5 = 100", "CMV/0 = 3", "CMV/2 = -13", "CMV/14 = -", "CMV/5 = 50", "CMV/0 = 7",
                              "CMV/0 = -8", "CMV/2 = 8", "CMV/2 = 127", "CMV/2 = -128", "CMV/5 = 185"}));
}

// Millimetre deltas are truncated toward zero and the last value follows the written path, so a
// 0.4 mm move writes nothing and a 0.1273 m move advances it by exactly 0.127 m.
TEST_F(ChangeTriggerFormsTest, CoordinateDeltasFollowTheWrittenPath) {
  auto position = CPositionChangeAction::Create(m_actions, m_writer, 0.0001, "P", "X", "Y", "Z");
  Open();
  position->SetValue({10.0, 100.0, 5.0});
  ASSERT_TRUE(position->WriteCurrent());
  const C3DCoord stream[] = {
      {10.0004, 100.0, 5.0},  // X: 0 mm, nothing
      {10.1273, 100.0, 5.0},  // X: 127 mm short delta
      {10.1281, 100.0, 5.0},  // X: 1 mm (against 10.127, not 10.1273)
      {10.6281, 100.0, 5.0},  // X: 500 mm long delta
      {13.2, 100.0, 5.0},     // X: 2.572 m jump, in full
      {13.1985, 100.0, 5.0},  // X: -1.5 mm truncates to -1
      {1e308, 100.0, 5.0},    // X: none
      {1e308, 100.5, 5.0},    // X: nothing; Y: 500 mm
      {7.0, 100.5, 5.0},      // X: in full again
  };
  for (const C3DCoord& point : stream) {
    ASSERT_TRUE(position->SetValue(point));
    position->WriteIfChanged();
  }
  EXPECT_EQ(Close(), (Records{"P/14 = -", "X/11 = 10.0", "Y/11 = 100.0", "Z/11 = 5.0",  //
                              "P/14 = -",                                               //
                              "P/14 = -", "X/2 = 127",                                  //
                              "P/14 = -", "X/2 = 1",                                    //
                              "P/14 = -", "X/4 = 500",                                  //
                              "P/14 = -", "X/11 = 13.2",                                //
                              "P/14 = -", "X/2 = -1",                                   //
                              "P/14 = -", "X/14 = -",                                   //
                              "P/14 = -", "Y/4 = 500",                                  //
                              "P/14 = -", "X/11 = 7.0"}));
}

// A record that the full file cannot take is reported as a failure, and the trigger has moved on
// all the same: the value counts as written and is not due again.
TEST(ChangeTriggerFailures, AFailedWriteIsNotRetried) {
  uint8_t block[16];
  CPassFile::CMemoryDataSink sink(block, sizeof block);
  CPassFile::CWriter writer;
  CActionList actions;
  auto cmv = CCompactionValueChangeAction::Create(actions, writer, "CMV");
  writer.FinaliseDictionary();
  ASSERT_TRUE(writer.Open(&sink, 1, 1, 4));
  cmv->SetValue(100);
  bool failed = false;
  int32_t value = 100;
  for (int i = 0; i < 20000 && !failed; ++i) {
    value = value == 100 ? 3000 : 100;
    ASSERT_TRUE(cmv->SetValue(value));
    failed = !cmv->WriteIfChanged();
  }
  ASSERT_TRUE(failed);
  EXPECT_FALSE(cmv->HasChanged());
  EXPECT_EQ(cmv->GetLastValue(), value);
  EXPECT_FALSE(cmv->SetValue(value));
}
