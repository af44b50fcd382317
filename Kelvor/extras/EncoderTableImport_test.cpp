/*
 * Tests the import, interpolation, comparison, messages and blob unpacking of the encoder tables.
 * The file cases write small XML texts into a temporary folder, while straight-line tables built
 * in code play the configured ones, so the expected deviations follow by simple arithmetic.
 * Expected angles are written in degrees and scaled by kDegree, because the code under test
 * returns radians.
 */
#include "Kelvor/extras/EncoderTableImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "host/testing/TemporaryFolder.h"

namespace extras {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A table file: boom from 0 to 1000 ticks, stick from 0 to `stickEnd`, angle = tick / 10 degrees.
std::string TablesXml(const char* lineEnd, int stickEnd = 1000) {
  std::string xml = std::string("<?xml version=\"1.0\"?>") + lineEnd + "<PB83Lookup>" + lineEnd + "<Boom>" + lineEnd;
  for (int tick = 0; tick <= 1000; tick += 250) {
    xml += "<Value Tick=\"" + std::to_string(tick) + "\" Angle=\"" + std::to_string(tick / 10.0) + "\"/>" + lineEnd;
  }
  xml += std::string("</Boom>") + lineEnd + "<Stick>" + lineEnd;
  // The step is a quarter of stickEnd, so stickEnd has to be at least 4; a value from 0 to 3 would
  // give a step of 0 and a loop that does not end.
  for (int tick = 0; tick <= stickEnd; tick += stickEnd / 4) {
    xml += "<Value Tick=\"" + std::to_string(tick) + "\" Angle=\"" + std::to_string(tick / 10.0) + "\"/>" + lineEnd;
  }
  return xml + "</Stick>" + lineEnd + "</PB83Lookup>" + lineEnd;
}

// Two points are enough, since Lookup draws a straight line between them: Table(100, 300, 0.1)
// runs from 10 to 30 degrees and gives 20 at tick 200.
std::vector<SEncoderLookupEntry> Table(int first, int last, double degreesPerTick, double offsetDegrees = 0) {
  return {{first, (first * degreesPerTick + offsetDegrees) * kDegree},
          {last, (last * degreesPerTick + offsetDegrees) * kDegree}};
}

class EncoderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    const std::string path = m_folder.File("PB83Tables.xml");
    // Binary mode keeps the line ends exactly as given, which the line end test depends on. The
    // temporary stream closes at the end of this statement, so the file is complete when the path
    // is returned. Each call overwrites the file of the one before.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  host::testing::CTemporaryFolder m_folder;
};

TEST_F(EncoderTest, ImportsEitherLineEndAlike) {
  for (const char* end : {"\r\n", "\n"}) {
    std::vector<SEncoderLookupEntry> boom, stick;
    ASSERT_TRUE(ImportEncoderTables(Write(TablesXml(end)), &boom, &stick));
    ASSERT_EQ(boom.size(), 5u);
    EXPECT_EQ(boom[4].m_rawCount, 1000);
    EXPECT_NEAR(boom[4].m_angle, 100 * kDegree, 1e-12);
    EXPECT_EQ(stick.size(), 5u);
  }
  std::vector<SEncoderLookupEntry> boom, stick;
  // A wrong root, unclosed elements and a missing file each fail, whereas an absent Stick element
  // succeeds with an empty table.
  EXPECT_FALSE(ImportEncoderTables(Write("<OtherRoot/>"), &boom, &stick));
  EXPECT_FALSE(ImportEncoderTables(Write("<PB83Lookup><Boom>"), &boom, &stick));
  EXPECT_FALSE(ImportEncoderTables(m_folder.File("missing.xml"), &boom, &stick));
  ASSERT_TRUE(ImportEncoderTables(Write("<PB83Lookup><Boom><Value Tick=\"5\" Angle=\"1\"/></Boom></PB83Lookup>"), &boom,
                                  &stick));
  EXPECT_EQ(boom.size(), 1u);
  EXPECT_TRUE(stick.empty());
}

TEST(EncoderLookupTable, InterpolatesInsideAndIsAbsentOutside) {
  const CEncoderLookupTable table(Table(100, 300, 0.1));
  EXPECT_NEAR(table.Lookup(200), 20 * kDegree, 1e-12);
  EXPECT_NEAR(table.Lookup(100), 10 * kDegree, 1e-12);
  EXPECT_EQ(table.Lookup(99), kNoEncoderAngle);
  EXPECT_EQ(table.Lookup(301), kNoEncoderAngle);
}

TEST_F(EncoderTest, ComparesTheFileRangeLessItsEnds) {
  struct Case {
    const char* name;
    std::vector<SEncoderLookupEntry> configured;
    bool compared;
    bool mismatch;
    double minimumDegrees;
    double maximumDegrees;
  };
  const std::vector<SEncoderLookupEntry> file = Table(0, 1000, 0.1);
  // Each case is sampled at ticks 100 to 890, file minus configured. The steeper table gains 0.01
  // degree per tick on the file, hence -1 degree at tick 100 and -8.9 at 890. The narrower one
  // lacks 100 to 190, which sets the mismatch, while the ticks from 200 on are still compared.
  const Case cases[] = {
      {"identical", Table(0, 1000, 0.1), true, false, 0, 0},
      {"offset by a degree", Table(0, 1000, 0.1, 1), true, false, -1, -1},
      // Compared from 100 to 890: a table covering just that has no mismatch.
      {"just the compared ticks", Table(100, 890, 0.1), true, false, 0, 0},
      {"narrower", Table(200, 1000, 0.1), true, true, 0, 0},
      {"steeper", Table(0, 1000, 0.11), true, false, -0.1 * 89, -0.1 * 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SEncoderDeviation d = CompareEncoderTables(CEncoderLookupTable(file), CEncoderLookupTable(c.configured));
    EXPECT_EQ(d.m_bCompared, c.compared);
    EXPECT_EQ(d.m_bRangeMismatch, c.mismatch);
    EXPECT_NEAR(d.m_dMinimum / kDegree, c.minimumDegrees, 1e-9);
    EXPECT_NEAR(d.m_dMaximum / kDegree, c.maximumDegrees, 1e-9);
  }
  const SEncoderDeviation shortRange =
      CompareEncoderTables(CEncoderLookupTable(Table(0, 199, 0.1)), CEncoderLookupTable(Table(0, 1000, 0.1)));
  EXPECT_FALSE(shortRange.m_bCompared);
}

TEST_F(EncoderTest, MessagesNameDeviationsMismatchesAndWhatCouldNotBeCompared) {
  const std::string path = Write(TablesXml("\n", 1000));
  // The configured stick table starts at 300, so ticks 100 to 290 are mismatches while the rest
  // agree; this adds one message after the deviations.
  auto messages = EncoderTestMessages(path, Table(0, 1000, 0.1), Table(300, 1000, 0.1));
  ASSERT_EQ(messages.size(), 2u);
  double values[4] = {1, 1, 1, 1};
  ASSERT_EQ(std::sscanf(messages[0].c_str(),
                        "Boom deviation = %lf\xC2\xB0:%lf\xC2\xB0\nStick deviation = %lf\xC2\xB0:%lf\xC2\xB0",
                        &values[0], &values[1], &values[2], &values[3]),
            4);
  for (double v : values) EXPECT_NEAR(v, 0, 1e-5);
  EXPECT_EQ(messages[1], "Stick table ranges mismatch");

  messages = EncoderTestMessages(Write("<PB83Lookup><Boom><Value Tick=\"0\" Angle=\"0\"/><Value Tick=\"150\" "
                                       "Angle=\"15\"/></Boom></PB83Lookup>"),
                                 Table(0, 1000, 0.1), Table(0, 1000, 0.1));
  // Without a Stick element that table is empty, and a boom table from 0 to 150 leaves nothing
  // between its margins. Both count as too short, with the boom message ahead of the stick one.
  EXPECT_EQ(messages.back(), "Stick table range too short to compare");
  EXPECT_EQ(messages[1], "Boom table range too short to compare");

  // No reference file: the test ends without a box.
  EXPECT_TRUE(EncoderTestMessages(m_folder.File("absent.xml"), {}, {}).empty());
}

TEST(EncoderLookupTable, ConfiguredBlobUnpacksAsItWasPacked) {
  const std::vector<SEncoderLookupEntry> table = {{100, 10 * kDegree}, {900, -20 * kDegree}};
  CRegistryBlob blob;
  PackEncoderLookupTable(table, blob);
  const auto unpacked = UnpackEncoderLookupTable(blob);
  ASSERT_EQ(unpacked.size(), 2u);
  EXPECT_EQ(unpacked[1].m_rawCount, 900);
  // The blob holds whole units of 1/45 degree, so the angle can only be expected back to within
  // one unit.
  EXPECT_NEAR(unpacked[0].m_angle, 10 * kDegree, kDegree / 45);
  // The packing rounds a negative angle up by as much as one unit.
  EXPECT_NEAR(unpacked[1].m_angle, -20 * kDegree, 2 * kDegree / 45);
}

}  // namespace
}  // namespace extras
