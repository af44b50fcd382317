// CAN playback on the driven program tick, over logs made by the system's own writers (the
// frame buffer's binary log and the text log); the test thread plays the playback thread.

#include "devices/iomanager/PlaybackThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/canlog/CANLogReader.h"
#include "devices/testing/TestFrames.h"
#include "host/file/SystemRoot.h"
#include "host/kernel/Wait.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using testing_can::MakeFrame;

// An address claim from `source` whose NAME has `function` in byte 5 and identity bits set.
CCANLogRecord Claim(uint32_t time, uint8_t source, uint8_t function) {
  CCANLogRecord record;
  record.time = time;
  record.identifier = 0x18EEFF00u | source;
  record.length = 8;
  const uint8_t name[8] = {0xFF, 0xFF, 0x1F, 0x00, 0x00, function, 0x00, 0x80};
  for (int i = 0; i < 8; ++i) record.data[i] = name[i];
  return record;
}

CCANLogRecord Data(uint32_t time, uint32_t identifier, uint8_t byte, bool transmitted = false) {
  CCANLogRecord record;
  record.time = time;
  record.identifier = identifier;
  record.length = 1;
  record.data[0] = byte;
  record.transmitted = transmitted;
  return record;
}

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_folder.Path().empty());
    m_strPreviousRoot = host::GetSystemRoot();
    m_strPreviousRootFolder = GetRootFolder();
    host::SetSystemRoot(m_folder.Path());
    SetRootFolder("\\Data");
    std::filesystem::create_directories(std::filesystem::path(m_folder.Path()) / "Data" / "Site");
  }
  void TearDown() override {
    SetRootFolder(m_strPreviousRootFolder);
    host::SetSystemRoot(m_strPreviousRoot);
  }
  // The first data byte of every frame played since the given count of frames.
  std::vector<uint8_t> Played(size_t since = 0) {
    std::vector<uint8_t> bytes;
    const auto frames = m_frames.Messages();
    for (size_t i = since; i < frames.size(); ++i) bytes.push_back(frames[i].data[0]);
    return bytes;
  }

  host::testing::CTemporaryFolder m_folder;
  std::string m_strPreviousRoot;
  std::string m_strPreviousRootFolder;
  CTraceCapture m_trace;
  CDrivenTickClock m_clock{70000};
  CPublishedMessages<CCANFrame> m_frames;
  std::string m_strDesign = "Site";
  CPlaybackThread m_playback{nullptr, [this] { return m_strDesign; }};
};

TEST_F(PlaybackTest, ABinaryLogPlaysAtItsTimesInEveryPassAndNeverItsTransmittedFrames) {
  CCANFrameBuffer buffer(64);
  const DWORD start = m_clock.Now();
  buffer.Record(0, MakeFrame(0x18FEF1A0u, {1}), false);
  buffer.Record(0, MakeFrame(0x18FEF1F7u, {9}), true);  // the display's own transmission
  m_clock.Advance(1000);
  buffer.Record(0, MakeFrame(0x18FEF1A0u, {2}), false);
  ASSERT_TRUE(buffer.WriteLog("\\Data\\Site\\recorded.can"));
  m_clock.Advance(5000 - (m_clock.Now() - start));

  m_playback.LoadPlaybackFile();
  EXPECT_TRUE(m_trace.Contains("Found playback file: \\Data\\Site\\recorded.can"));
  ASSERT_EQ(WaitForSingleObject(m_playback.GetLoadedEvent(), 0), WAIT_OBJECT_0);
  for (int pass = 0; pass < 2; ++pass) {
    const size_t since = m_frames.Messages().size();
    m_playback.RunPass();
    EXPECT_EQ(Played(since), (std::vector<uint8_t>{1})) << "pass " << pass;
    m_clock.Advance(995);
    m_playback.RunPass();
    EXPECT_EQ(Played(since), (std::vector<uint8_t>{1})) << "pass " << pass;  // 5 ms early
    m_clock.Advance(5);
    m_playback.RunPass();  // plays the T + 1000 record, then restarts
    EXPECT_EQ(Played(since), (std::vector<uint8_t>{1, 2})) << "pass " << pass;
    EXPECT_EQ(m_trace.Count("CAN Playback restarted"), static_cast<size_t>(pass + 1));
  }
}

TEST_F(PlaybackTest, TheDisplaysClaimsAreDroppedAndFunction160IdentitiesCleared) {
  const std::vector<CCANLogRecord> records = {
      Claim(0, 0x20, 130),               // the recording display: dropped, 0x20 remembered
      Data(0, 0x18FEF120u, 0xA1),        // its other frames play
      Claim(0, 0x20, 33),                // a later claim from that address: dropped
      Claim(0, 0x30, 160),               // identity cleared
      Claim(0, 0x31, 33),                // kept as it is
      Data(0, 0x18FEF131u, 0xA2, true),  // transmitted: kept in the file, never played
  };
  ASSERT_TRUE(WriteCANTextLog("\\Data\\Site\\claims.can", records));
  CCANPlaybackFile file;
  ASSERT_TRUE(file.Load("\\Data\\Site\\claims.can"));
  const auto& loaded = file.GetRecords();
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(loaded[0].m_frame.id, 0x18FEF120u);
  EXPECT_EQ(loaded[1].m_frame.id, 0x18EEFF30u);
  EXPECT_EQ(loaded[1].m_frame.data[0], 0x00);
  EXPECT_EQ(loaded[1].m_frame.data[1], 0xF8);
  EXPECT_EQ(loaded[1].m_frame.data[2], 0x1F);
  EXPECT_EQ(loaded[2].m_frame.id, 0x18EEFF31u);
  EXPECT_EQ(loaded[2].m_frame.data[0], 0xFF);
  EXPECT_TRUE(loaded[3].m_bTransmitted);
}

// Only PDU format 0xEE on data page 0 is an address claim: a frame of format 0xEE on data page 1
// plays as it is, whatever its byte 5.
TEST_F(PlaybackTest, AClaimOnDataPage1IsOrdinaryTraffic) {
  CCANLogRecord notAClaim = Claim(0, 0x20, 130);
  notAClaim.identifier |= 0x01000000u;  // data page 1
  ASSERT_TRUE(WriteCANTextLog("\\Data\\Site\\page.can", {notAClaim, Claim(0, 0x21, 160)}));
  CCANPlaybackFile file;
  ASSERT_TRUE(file.Load("\\Data\\Site\\page.can"));
  ASSERT_EQ(file.GetRecords().size(), 2u);
  EXPECT_EQ(file.GetRecords()[0].m_frame.id, 0x19EEFF20u);
  EXPECT_EQ(file.GetRecords()[0].m_frame.data[5], 130);
  EXPECT_EQ(file.GetRecords()[1].m_frame.data[0], 0x00);  // a real claim of function 160
  EXPECT_TRUE(m_trace.Contains("Opening \\Data\\Site\\page.can for CAN playback: records=2"));
}

TEST_F(PlaybackTest, OnlyTransmittedFramesPlayNothingAndRestart) {
  ASSERT_TRUE(WriteCANTextLog("\\Data\\Site\\tx.can", {Data(0, 0x18FEF1F7u, 1, true), Data(10, 0x18FEF1F7u, 2, true)}));
  m_playback.LoadPlaybackFile();
  m_clock.Advance(20);
  m_playback.RunPass();
  m_clock.Advance(20);
  m_playback.RunPass();
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(m_trace.Count("CAN Playback restarted"), 2u);
}

TEST_F(PlaybackTest, MissingEmptyTooLargeAndUnsafeFilesPlayNothing) {
  m_playback.LoadPlaybackFile();  // no *.can file
  EXPECT_TRUE(m_playback.IsLoadFailed());
  EXPECT_TRUE(m_trace.Contains("Failed to load playback file: "));

  { std::ofstream(std::filesystem::path(m_folder.Path()) / "Data" / "Site" / "empty.can"); }
  m_playback.LoadPlaybackFile();
  EXPECT_TRUE(m_playback.IsLoadFailed());
  // The error line carries the reader's error text, which is empty for a log with no records.
  EXPECT_TRUE(m_trace.Contains("Opening \\Data\\Site\\empty.can for CAN playback: , at record=0"));
  ASSERT_TRUE(WriteCANTextLog("\\Data\\Site\\empty.can", {}));
  m_playback.LoadPlaybackFile();
  EXPECT_TRUE(m_playback.IsLoadFailed());
  EXPECT_EQ(m_trace.Count("Opening \\Data\\Site\\empty.can for CAN playback: , at record=0"), 2u);
  EXPECT_NE(WaitForSingleObject(m_playback.GetLoadedEvent(), 0), WAIT_OBJECT_0);

  std::filesystem::resize_file(std::filesystem::path(m_folder.Path()) / "Data" / "Site" / "empty.can",
                               CCANPlaybackFile::kMaxFileBytes + 1);
  CCANPlaybackFile file;
  EXPECT_FALSE(file.Load("\\Data\\Site\\empty.can"));
  EXPECT_TRUE(m_trace.Contains("file larger than"));

  m_strDesign = "..\\Other";  // a design folder name is one folder, never a path
  EXPECT_EQ(m_playback.FindPlaybackFile(), "");
  m_strDesign = "";  // no design folder: the root folder itself
  ASSERT_TRUE(WriteCANTextLog("\\Data\\top.can", {Data(0, 0x100, 1)}));
  EXPECT_EQ(m_playback.FindPlaybackFile(), "\\Data\\top.can");
}

}  // namespace
