/*
 * Drives CTerrainLogWriter through real files and checks what lands on disk, either by reading the
 * log back with ReadTerrainLog or by looking at the raw bytes. Between them the tests pin the
 * format: a 13-byte header, then origin records with absolute values, followed by delta records
 * that hold samples as offsets from the latest origin. A writer has to be initialised before it
 * takes samples, and it holds them in memory until a block is full or Close is called, so the
 * tests close it before they read samples back.
 */
#include "Kelvor/extras/TerrainLogWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Kelvor/extras/testing/TerrainLogReader.h"
#include "host/testing/TemporaryFolder.h"

namespace extras {
namespace {

using terrain_testing::ReadTerrainLog;

STerrainSample Sample(uint32_t timeMs, double northing, double easting = 200, double elevation = 10,
                      uint16_t week = 1800) {
  STerrainSample s;
  s.m_wWeek = week;
  s.m_dwTimeOfWeekMs = timeMs;
  s.m_point1 = {northing, easting, elevation};
  s.m_point2 = {northing + 1.234, easting - 2.5, elevation + 0.05};
  s.m_bStatusCategory = 3;
  s.m_bLevel = 9;
  return s;
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class TerrainLogWriterTest : public ::testing::Test {
 protected:
  std::string Path() const { return m_folder.File("Current Terrain Road1.st"); }
  host::testing::CTemporaryFolder m_folder;
};

TEST_F(TerrainLogWriterTest, WrittenSamplesReadBackEqualWithOriginsWhereTheyNoLongerFit) {
  struct Step {
    const char* name;
    STerrainSample sample;
    bool newOrigin;
  };
  // Times and distances count from the latest origin, not from the previous sample. 125300 -
  // 100000 ms is 253 steps of 100 ms and fits; 254 does not, being the value that opens an origin
  // record. From the origin at 1000.5 m, 32767 cm is the largest offset a signed 16-bit value
  // holds, and 32768 cm forces another origin.
  const Step steps[] = {
      {"first", Sample(100000, 1000), true},
      {"253 steps later", Sample(125300, 1000.5), false},
      {"254 steps later", Sample(125400, 1000.5), true},
      {"327.67 m north", Sample(125500, 1000.5 + 327.67), false},
      {"327.68 m north", Sample(125600, 1000.5 + 327.68), true},
      {"next week", Sample(125700, 1328.18, 200, 10, 1801), true},
  };
  {
    CTerrainLogWriter writer(Path(), 20);
    ASSERT_TRUE(writer.Initialise());
    for (const Step& step : steps) EXPECT_TRUE(writer.AddSample(step.sample)) << step.name;
    ASSERT_TRUE(writer.Close());
  }
  const auto log = ReadTerrainLog(Path());
  ASSERT_TRUE(log.m_bHeaderOk);
  ASSERT_EQ(log.m_samples.size(), std::size(steps));
  int origins = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].name);
    origins += steps[i].newOrigin ? 1 : 0;
    const STerrainSample& in = steps[i].sample;
    const STerrainSample& out = log.m_samples[i];
    EXPECT_EQ(out.m_wWeek, in.m_wWeek);
    EXPECT_EQ(out.m_dwTimeOfWeekMs, in.m_dwTimeOfWeekMs);
    EXPECT_NEAR(out.m_point1.m_dNorthing, in.m_point1.m_dNorthing, 0.005);
    EXPECT_NEAR(out.m_point2.m_dEasting, in.m_point2.m_dEasting, 0.0051);
    EXPECT_NEAR(out.m_point2.m_dElevation, in.m_point2.m_dElevation, 0.0006);
    EXPECT_EQ(out.m_bStatusCategory, 3);
    EXPECT_EQ(out.m_bLevel, 9);
  }
  // Four of the six steps are marked as origins. A needless origin would still read back with
  // equal values, so the comparisons above would not reveal it.
  EXPECT_EQ(log.m_nOrigins, origins);
  EXPECT_EQ(log.m_steps[1], 253);
}

// The bytes of a new file with one sample, laid out by hand: the header, the origin record
// (week, time, northing, easting, elevation, little-endian) and its delta record.
TEST_F(TerrainLogWriterTest, OneSampleFileByteForByte) {
  {
    CTerrainLogWriter writer(Path(), 20);
    ASSERT_TRUE(writer.Initialise());
    ASSERT_TRUE(writer.AddSample(Sample(100000, 1000)));
    ASSERT_TRUE(writer.Close());
  }
  std::ifstream in(Path(), std::ios::binary);
  // Stream-buffer iterators hand over raw bytes; formatted reading would skip whitespace, and the
  // closing level byte 0x09 is a tab.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 1800 is 0x0708 and appears as 08 07; -2500 is 0xf63c in two's complement and appears as 3c f6.
  // The sample that begins an origin has step 0 and zero offsets for point 1.
  const std::vector<uint8_t> expected = {0x56, 0x4b, 0x51, 0x54, 0x45, 0x52, 0x52, 0x4e,
                                         0x30, 0x31, 0x2e, 0x30, 0x30,                    // header
                                         0xfe, 0x08, 0x07, 0xa0, 0x86, 0x01, 0x00,        // week 1800, 100000 ms
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8f, 0x40,  // northing 1000
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x69, 0x40,  // easting 200
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40,  // elevation 10
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // step and point 1
                                         0xd2, 0x04, 0x3c, 0xf6, 0x32, 0x00,              // point 2: 1234, -2500, 50 mm
                                         0x03, 0x09};                                     // status and level
  EXPECT_EQ(bytes, expected);
}

TEST_F(TerrainLogWriterTest, OffsetsRoundHalfAwayFromZero) {
  {
    CTerrainLogWriter writer(Path(), 20);
    ASSERT_TRUE(writer.Initialise());
    writer.AddSample(Sample(1000, 0));
    STerrainSample s = Sample(1100, -0.005);
    // Point 2's offset is taken from point 1 as given: -0.01 - (-0.005) = -0.005 m. Measured from
    // the stored -1 cm it would come out as 0.
    s.m_point2 = {-0.01, s.m_point1.m_dEasting, s.m_point1.m_dElevation};
    writer.AddSample(s);
    writer.Close();
  }
  std::ifstream in(Path(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fatal on a mismatch, since the pointer below could otherwise reach outside the bytes. In a
  // delta record byte 0 is the step, bytes 1 and 2 the northing in cm, bytes 7 and 8 point 2's
  // northing offset in mm.
  ASSERT_EQ(bytes.size(), kTerrainLogHeaderBytes + kTerrainOriginBytes + 2 * kTerrainDeltaBytes);
  const uint8_t* second = bytes.data() + kTerrainLogHeaderBytes + kTerrainOriginBytes + kTerrainDeltaBytes;
  EXPECT_EQ(static_cast<int16_t>(second[1] | (second[2] << 8)), -1);  // -0.005 m is -1 cm
  EXPECT_EQ(static_cast<int16_t>(second[7] | (second[8] << 8)), -5);  // -0.005 m is -5 mm
}

// A point 2 beyond what a delta record holds starts a new origin and keeps its direction at the
// farthest offset instead of wrapping to the other side of point 1.
TEST_F(TerrainLogWriterTest, FarPoint2StartsAnOriginAndIsHeldNotWrapped) {
  {
    CTerrainLogWriter writer(Path(), 20);
    ASSERT_TRUE(writer.Initialise());
    writer.AddSample(Sample(1000, 500));
    STerrainSample far = Sample(1100, 500);
    // 40 m is 40000 mm, above 32767; simply cut to 16 bits it would become -25536 mm, south of
    // point 1.
    far.m_point2.m_dNorthing = 500 + 40.0;
    writer.AddSample(far);
    writer.Close();
  }
  const auto log = ReadTerrainLog(Path());
  ASSERT_EQ(log.m_samples.size(), 2u);
  EXPECT_EQ(log.m_nOrigins, 2);
  EXPECT_NEAR(log.m_samples[1].m_point2.m_dNorthing, 500 + 32.767, 1e-9);
}

TEST_F(TerrainLogWriterTest, SampleBeforeTheOriginGivesError9AndANewOrigin) {
  CTerrainLogWriter writer(Path(), 20);
  ASSERT_TRUE(writer.Initialise());
  EXPECT_TRUE(writer.AddSample(Sample(604000000, 500)));
  // The week is later, but the time of week, 100 ms, is below the origin's 604000000. False does
  // not mean the sample is lost: three samples are read back below, under two origins.
  EXPECT_FALSE(writer.AddSample(Sample(100, 500, 200, 10, 1801)));
  EXPECT_EQ(writer.GetError(), eTLOriginTimeAfterSample);
  EXPECT_TRUE(writer.AddSample(Sample(200, 500, 200, 10, 1801)));
  writer.Close();
  const auto log = ReadTerrainLog(Path());
  EXPECT_EQ(log.m_nOrigins, 2);
  ASSERT_EQ(log.m_samples.size(), 3u);
  EXPECT_EQ(log.m_samples[2].m_dwTimeOfWeekMs, 200u);
}

TEST_F(TerrainLogWriterTest, RefusesFilesAndSamplesItCannotUse) {
  struct Case {
    const char* name;
    std::string contents;
    int error;
  };
  // The full header is the 13 characters VKQTERRN01.00. The first case lacks one, the second
  // differs in the eighth, and the third differs in the version digits, which has an error of its
  // own.
  const Case files[] = {
      {"short", "VKQTERRN01.0", eTLErrorInHeader},
      {"other magic", "VKQTERRX01.00", eTLErrorInHeader},
      {"other version", "VKQTERRN01.01", eTLUnexpectedVersion},
  };
  for (const Case& c : files) {
    SCOPED_TRACE(c.name);
    WriteFile(Path(), c.contents);
    CTerrainLogWriter writer(Path(), 20);
    EXPECT_FALSE(writer.Initialise());
    EXPECT_EQ(writer.GetError(), c.error);
  }
  std::filesystem::remove(Path());

  CTerrainLogWriter tooMany(Path(), 51);
  EXPECT_FALSE(tooMany.Initialise());
  EXPECT_EQ(tooMany.GetError(), eTLBufferNumberInvalid);
  CTerrainLogWriter unopened(Path(), 20);
  EXPECT_FALSE(unopened.AddSample(Sample(0, 0)));
  EXPECT_EQ(unopened.GetError(), eTLFileWriterNotInitialised);

  CTerrainLogWriter writer(Path(), 20);
  ASSERT_TRUE(writer.Initialise());
  // Both samples are valid but for one field, so the error can come from nothing else. Category 8
  // is what TerrainPositionOf gives a position that is not loggable.
  STerrainSample level = Sample(0, 0), category = Sample(0, 0);
  level.m_bLevel = 16;
  category.m_bStatusCategory = 8;
  for (const auto& bad : {level, category}) {
    EXPECT_FALSE(writer.AddSample(bad));
    EXPECT_EQ(writer.GetError(), eTLInvalidPositionRecord);
  }
}

TEST_F(TerrainLogWriterTest, BlocksOfTwentyAndAFileNeverWrittenIsDeleted) {
  {
    CTerrainLogWriter writer(Path(), 20);
    ASSERT_TRUE(writer.Initialise());
    writer.AddSample(Sample(0, 0));
  }
  EXPECT_FALSE(std::filesystem::exists(Path()));

  CTerrainLogWriter writer(Path(), 20);
  ASSERT_TRUE(writer.Initialise());
  for (uint32_t i = 0; i < 19; ++i) writer.AddSample(Sample(i * 100, 0));
  // The first 19 samples are still in memory. The twentieth writes the block with a single origin,
  // since 19 steps of 100 ms stay within its reach.
  EXPECT_EQ(std::filesystem::file_size(Path()), kTerrainLogHeaderBytes);
  writer.AddSample(Sample(1900, 0));
  EXPECT_EQ(std::filesystem::file_size(Path()), kTerrainLogHeaderBytes + kTerrainOriginBytes + 20 * kTerrainDeltaBytes);

  // An existing log is appended to, starting with an origin of its own.
  writer.Close();
  CTerrainLogWriter again(Path(), 20);
  ASSERT_TRUE(again.Initialise());
  // At step 20 and offset 0 this sample would still fit the first origin; the second origin comes
  // from reopening the file.
  again.AddSample(Sample(2000, 0));
  again.Close();
  const auto log = ReadTerrainLog(Path());
  EXPECT_EQ(log.m_nOrigins, 2);
  EXPECT_EQ(log.m_samples.size(), 21u);
}

}  // namespace
}  // namespace extras
