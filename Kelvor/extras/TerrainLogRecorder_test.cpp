/*
 * Checks the recorder against real files in a temporary folder, reading the logs back through
 * ReadTerrainLog. The fixture's hooks count switch-offs and collect messages, and the trace
 * capture shows what was logged as text. Two plain tests cover the file name rule and the table of
 * error codes without a recorder.
 */
#include "Kelvor/extras/TerrainLogRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Kelvor/extras/testing/TerrainLogReader.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/testing/TemporaryFolder.h"

namespace extras {
namespace {

// Both points share the northing and lie 3 m apart in easting, so changing the northing moves the
// whole edge. The GPS time is set because Hooks leaves gpsNow empty. Category 2 and the default
// level 0 are within the loggable ranges.
STerrainPosition At(double northing, uint32_t timeMs) {
  STerrainPosition p;
  p.m_bHasGPSTime = true;
  p.m_wWeek = 1800;
  p.m_dwTimeOfWeekMs = timeMs;
  p.m_point1 = {northing, 100, 10};
  p.m_point2 = {northing, 103, 10};
  p.m_nStatusCategory = 2;
  return p;
}

// The hooks capture the fixture, so a recorder must not outlive it. The tests keep theirs as local
// variables for that reason.
class TerrainLogRecorderTest : public ::testing::Test {
 protected:
  STerrainRecorderHooks Hooks() {
    STerrainRecorderHooks hooks;
    hooks.switchOff = [this] { ++m_nSwitchedOff; };
    // HandleError skips this hook for codes in group eNone, so m_errors misses those codes while
    // m_nSwitchedOff still counts them.
    hooks.showMessage = [this](ETerrainMessage message, int error) {
      m_messages.push_back(message);
      m_errors.push_back(error);
    };
    return hooks;
  }
  CTraceCapture m_trace;
  host::testing::CTemporaryFolder m_data;
  int m_nSwitchedOff = 0;
  std::vector<ETerrainMessage> m_messages;
  std::vector<int> m_errors;
};

// Only path text is compared, so none of these folders has to exist. In the last case
// "/data/../etc" normalises to "/etc", which is outside "/data" although the text begins with it.
TEST(TerrainLogFileName, BesideTheDesignOrInTheDataFolder) {
  const std::string data = "/data";
  const std::pair<std::string, std::string> cases[] = {
      {"/data/Designs/Road1.dsg", "/data/Designs/Current Terrain Road1.st"},
      {"/data/Designs/Road1", "/data/Designs/Current Terrain Road1.st"},
      {"", "/data/Current Terrain NoDesign.st"},
      // A design outside the data folder logs inside it.
      {"/elsewhere/Road1.dsg", "/data/Current Terrain Road1.st"},
      {"/data/../etc/Road1.dsg", "/data/Current Terrain Road1.st"},
  };
  for (const auto& [design, log] : cases) EXPECT_EQ(TerrainLogFileName(design, data), log) << design;
}

TEST_F(TerrainLogRecorderTest, LogsPositionsTheSpacingApart) {
  const std::string design = m_data.File("Designs/Road1.dsg");
  {
    // The inner scope destroys the recorder before the file is read. Three samples do not fill a
    // block of 20, so it is the destructor that writes them.
    CTerrainLogRecorder recorder(m_data.Path(), 0.5, Hooks());
    ASSERT_TRUE(recorder.StartLogging(design));
    for (int i = 0; i < 6; ++i) recorder.OnPosition(At(1000 + 0.3 * i, 1000 + 100u * i));
    EXPECT_TRUE(m_trace.Contains("Terrain Logging Enabled for " + m_data.File("Designs/Current Terrain Road1.st")));
  }
  const auto log = terrain_testing::ReadTerrainLog(m_data.File("Designs/Current Terrain Road1.st"));
  // 0, 0.6 and 1.2 m: each at least 0.5 m from the last one logged; 0.3, 0.9 and 1.5 m are not.
  ASSERT_EQ(log.m_samples.size(), 3u);
  // Point 1 northing is stored in whole centimetres from the origin, here 60 for 0.6 m, so half a
  // centimetre is the tolerance.
  EXPECT_NEAR(log.m_samples[1].m_point1.m_dNorthing, 1000.6, 0.005);
  EXPECT_NEAR(log.m_samples[2].m_point1.m_dNorthing, 1001.2, 0.005);
  EXPECT_EQ(m_nSwitchedOff, 0);
}

TEST_F(TerrainLogRecorderTest, NoCardAtStartUpSwitchesOff) {
  // No writer is created on this path, so only the trace and the hooks show the outcome. The empty
  // design name selects the NoDesign log.
  CTerrainLogRecorder recorder(m_data.Path(), 0.5, Hooks());
  recorder.StartUp(false, "");
  EXPECT_FALSE(recorder.IsLogging());
  EXPECT_TRUE(m_trace.Contains("Terrain Logging Disabled for " + m_data.File("Current Terrain NoDesign.st")));
  EXPECT_TRUE(m_trace.Contains("Terrain Logging turned off at startup. No data card inserted."));
  EXPECT_EQ(m_nSwitchedOff, 1);
  EXPECT_EQ(m_messages, std::vector<ETerrainMessage>{ETerrainMessage::eNoCard});
}

TEST_F(TerrainLogRecorderTest, CardRemovedFlushesTheLastBlockFirst) {
  CTerrainLogRecorder recorder(m_data.Path(), 0.5, Hooks());
  recorder.StartUp(true, "");
  ASSERT_TRUE(recorder.IsLogging());
  // Steps of 1 m all pass the 0.5 m spacing, and three samples stay in the buffer until the card
  // is reported gone.
  for (int i = 0; i < 3; ++i) recorder.OnPosition(At(1000 + i, 1000 + 100u * i));
  recorder.OnCardRemoved();
  EXPECT_FALSE(recorder.IsLogging());
  // The file can be read while the recorder still exists because the writer has closed it.
  // GetFileName keeps the name after logging stops.
  EXPECT_EQ(terrain_testing::ReadTerrainLog(recorder.GetFileName()).m_samples.size(), 3u);
  EXPECT_TRUE(m_trace.Contains("User removed Data Card while Terrain Logging was enabled."));
  // Exactly one entry shows that stopping adds no second report to the no-card error.
  EXPECT_EQ(m_errors, std::vector<int>{CTerrainLogRecorder::kNoCardError});
}

TEST_F(TerrainLogRecorderTest, ALogThatCannotBeOpenedSwitchesOff) {
  const std::string log = m_data.File("Current Terrain NoDesign.st");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // recorder opens it. Its 17 bytes are enough for the 13-byte header read, so the start fails on
  // the magic and not on the length.
  std::ofstream(log, std::ios::binary) << "not a terrain log";
  CTerrainLogRecorder recorder(m_data.Path(), 0.5, Hooks());
  EXPECT_FALSE(recorder.StartLogging(""));
  EXPECT_TRUE(m_trace.Contains("Failed to initialise Terrain Logging file"));
  // The failed start is reported as code 19, which has no message box, so the switch-off count is
  // what shows it.
  EXPECT_EQ(m_nSwitchedOff, 1);
  EXPECT_TRUE(std::filesystem::exists(log));  // an existing file is never deleted
}

// Every error code's log text and the message box of its group; 18 has no text of its own.
TEST(TerrainErrorText, EveryCodeHasItsTextAndMessageGroup) {
  using M = ETerrainMessage;
  const struct {
    int code;
    const char* text;
    M message;
  } rows[] = {
      {1, "eTLUnableToOpenForAppend, File exists but unable to open for write.", M::eFileAccess},
      {2, "Unexpected version of Terrain Log file", M::eNone},
      {3, "eTLErrorInHeader, Terrain Log Header not in expected format", M::eFileContent},
      {4, "File Exception caught reading Terrain Log file, cause.", M::eFileAccess},
      {5, "Unknown exception caught reading Terrain Log file", M::eFileAccess},
      {6, "File Exception caught writing Terrain Log file", M::eFileAccess},
      {7, "Unknown exception caught reading Terrain Log file", M::eFileAccess},
      {8, "eTLOutOfSpaceOnDataCard, expected that CF card is out of memory or disk space", M::eNone},
      {9, "Terrain Logging: Last origin time less than current time.", M::eNone},
      {10, "eTLBufferNumberInvalid, unexpected Terrain Logging error.", M::eInternal},
      {11, "eTLUnableToAllocateBuffer, expected that CF card is out of memory", M::eNone},
      {12, "eTLInvalidPositionRecord, unexpected Terrain Logging error.", M::eInternal},
      {13, "eTLFileWriterNotInitialised, unexpected Terrain Logging error.", M::eInternal},
      {14, "eTLUnableToRead, expected that file is corrupt.", M::eFileContent},
      {15, "eTLUnableToLocateNextWriteablePosition, expected that file is corrupt.", M::eFileContent},
      {16, "File Exception caught closing Terrain Log file", M::eFileAccess},
      {17, "File Exception caught seeking through Terrain Log file", M::eFileAccess},
      {18, nullptr, M::eNoCard},
      {19, "eTLNoLogFileWriterObject, unexpected Terrain Logging error.", M::eNone},
  };
  for (const auto& row : rows) {
    // EXPECT_STREQ compares the characters, while the row without text needs a check for the null
    // pointer itself.
    if (row.text) {
      EXPECT_STREQ(TerrainErrorText(row.code), row.text) << row.code;
    } else {
      EXPECT_EQ(TerrainErrorText(row.code), nullptr);
    }
    EXPECT_EQ(TerrainErrorMessage(row.code), row.message) << row.code;
  }
}

}  // namespace
}  // namespace extras
