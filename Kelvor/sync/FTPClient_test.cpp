#include "Kelvor/sync/FTPClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "Kelvor/sync/FTPTrace.h"
#include "Kelvor/sync/SyncTree.h"
#include "Kelvor/sync/testing/MlsdlessServer.h"
#include "Kelvor/sync/testing/OfficeSession.h"
#include "Kelvor/sync/testing/ScriptedPeer.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace FTP {
namespace {

using testing::COfficeSessionTest;
using testing::CScriptedPeer;

class FTPClientTest : public COfficeSessionTest {};

TEST_F(FTPClientTest, OpensTheSessionInTheRemoteBaseFolder) {
  // The work-group folder as the run's settings read gives it, without the setting's leading "/".
  for (const char* group : {"", "Crew A"}) {
    SCOPED_TRACE(group);
    m_Args.m_strWorkGroup = group;
    ASSERT_EQ(eSuccess, Open());
    const std::string expected =
        *group ? "/WQX/org/fs/Crew A/M1/Site Machine Data" : "/WQX/org/fs/M1/Site Machine Data";
    EXPECT_EQ(expected, RemoteBasePath(m_Args));
    EXPECT_TRUE(std::filesystem::is_directory(m_Server.Root() + expected));
    // A second session finds the folders made by the first.
    m_Event.CloseSockets();
    EXPECT_EQ(eSuccess, Open());
    m_Event.CloseSockets();
  }
}

TEST_F(FTPClientTest, ReportsTheStageThatFailed) {
  m_Args.m_strPassword = "wrong";
  EXPECT_EQ(eLoginFailed, Open());
  m_Event.CloseSockets();
  m_Args.m_strPassword = testing::kOfficePassword;
  m_Args.m_strFilespace = "nobody";
  EXPECT_EQ(eRemoteBaseFailed, Open());
  m_Event.CloseSockets();
  m_Server.Stop();  // nothing listens on its port any more
  EXPECT_EQ(eConnectFailed, Open());
}

TEST_F(FTPClientTest, NeverLogsThePassword) {
  SetTraceThreshold(SyncTraceCategory(), 0);
  CTraceCapture capture;
  ASSERT_EQ(eSuccess, Open());
  SetTraceThreshold(SyncTraceCategory(), 1);
  EXPECT_TRUE(capture.Contains("WQX Command: String 'PASS ***'"));
  EXPECT_EQ(0u, capture.Count(testing::kOfficePassword));
}

TEST_F(FTPClientTest, ListsFoldersAndFilesWithTheirFacts) {
  WriteFile(Office("Designs/a.dxf"), "12345");
  WriteFile(Office("report.txt"), "x");
  ASSERT_EQ(eSuccess, Open());
  std::vector<ListEntry> entries;
  ASSERT_EQ(0, ListDirectory(m_Event, m_Event.m_Control, "", &entries));
  ASSERT_EQ(2u, entries.size());
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.m_strName < b.m_strName; });
  EXPECT_EQ("Designs", entries[0].m_strName);
  EXPECT_TRUE(entries[0].m_bIsFolder);
  EXPECT_EQ("report.txt", entries[1].m_strName);
  EXPECT_FALSE(entries[1].m_bIsFolder);
  EXPECT_EQ(1, entries[1].m_nSize);
  EXPECT_TRUE(entries[1].m_ModifyTime.IsValid());
  ASSERT_EQ(0, ListDirectory(m_Event, m_Event.m_Control, "Designs", &entries));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(5, entries[0].m_nSize);
}

TEST(FTPListingTest, ParsesFactsAndNames) {
  const std::vector<ListEntry> entries = ParseListing(
      "type=DIR;modify=20240102030405; Designs\r\n"
      "type=cdir; .\r\n"
      "type=pdir; ..\n\n"
      "type=file;size=42; no time.txt\r\n"
      "Type=File;Size=7;Modify=20241231235959.123;UNIX.mode=0644; a;b.txt\r\n"
      "type=file;modify=20240230000000; bad date\r\n"
      "type=file;size=1;orphan\r\n");
  ASSERT_EQ(7u, entries.size());
  EXPECT_TRUE(entries[0].m_bIsFolder);
  EXPECT_EQ(CSyncTime::FromFields(2024, 1, 2, 3, 4, 5), entries[0].m_ModifyTime);
  EXPECT_FALSE(entries[1].m_bIsFolder);
  EXPECT_FALSE(entries[2].m_bIsFolder);
  EXPECT_EQ("..", entries[2].m_strName);
  EXPECT_EQ(42, entries[3].m_nSize);
  EXPECT_EQ(CSyncTime::Zero(), entries[3].m_ModifyTime);  // no modify fact: time zero, valid
  EXPECT_TRUE(entries[3].m_ModifyTime.IsValid());
  EXPECT_EQ("a;b.txt", entries[4].m_strName);
  EXPECT_EQ(7, entries[4].m_nSize);
  EXPECT_EQ(CSyncTime::FromFields(2024, 12, 31, 23, 59, 59), entries[4].m_ModifyTime);
  EXPECT_FALSE(entries[5].m_ModifyTime.IsValid());
  EXPECT_EQ("", entries[6].m_strName);  // a part without a value ends the line
}

TEST(FTPPassiveTest, NeedsSixNumbersAndConnectsToTheControlPeer) {
  uint32_t address = 0;
  uint16_t port = 0;
  EXPECT_TRUE(ParsePassiveReply("Entering Passive Mode (10,1,2,3,200,7).", &address, &port));
  EXPECT_EQ(0x0A010203u, address);
  EXPECT_EQ(200 * 256 + 7, port);
  EXPECT_FALSE(ParsePassiveReply("Entering Passive Mode (10,1,2,3,200).", &address, &port));
  EXPECT_FALSE(ParsePassiveReply("Entering Passive Mode 10,1,2,3,200,7", &address, &port));
  EXPECT_FALSE(ParsePassiveReply("(10,1,2,3,200;7)", &address, &port));
  EXPECT_FALSE(ParsePassiveReply("(300,1,2,3,200,7)", &address, &port));

  CScriptedPeer peer([](CScriptedPeer&, SOCKET s, int) {
    CScriptedPeer::ReadLine(s);
    CScriptedPeer::Send(s, "227 Entering Passive Mode (10,9,8,7,4,1)\r\n");
    CScriptedPeer::ReadLine(s);
  });
  Event event;
  ASSERT_EQ(0, OpenChannel(peer.Port(), event.m_Control, event, CScriptedPeer::Address()));
  ASSERT_EQ(0, Passive(event.m_Control, &address, &port));
  EXPECT_EQ(CScriptedPeer::Address(), address);  // not 10.9.8.7
  EXPECT_EQ(4 * 256 + 1, port);
  event.CloseSockets();
}

TEST_F(FTPClientTest, UploadAndDownloadResumeAtAnOffset) {
  ASSERT_EQ(eSuccess, Open());
  const std::string content = Pattern(3000);
  WriteHost("up.bin", content);
  WriteFile(Office("up.bin"), content.substr(0, 1000));
  std::vector<uint32_t> progress;
  ASSERT_EQ(0, PutFile(m_Event, m_Event.m_Control, "\\up.bin", "up.bin", 1000,
                       [&](uint32_t bytes) { progress.push_back(bytes); }));
  EXPECT_EQ(content, ReadFile(Office("up.bin")));
  ASSERT_EQ(2u, progress.size());
  EXPECT_EQ(0u, progress[0]);
  EXPECT_EQ(3000u, progress[1]);

  WriteFile(Office("down.bin"), content);
  WriteHost("down.bin", content.substr(0, 1000) + "stale tail to be cut");
  progress.clear();
  ASSERT_EQ(0, GetFile(m_Event, m_Event.m_Control, "down.bin", "\\down.bin", 3000, 1000,
                       [&](uint32_t bytes) { progress.push_back(bytes); }));
  EXPECT_EQ(content, ReadHost("down.bin"));
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(0u, progress.front());
  EXPECT_GT(progress[1], 1000u);
  EXPECT_EQ(3000u, progress.back());
  // A size other than the listed one fails the download.
  EXPECT_NE(0, GetFile(m_Event, m_Event.m_Control, "down.bin", "\\down.bin", 2999, 0, nullptr));
}

TEST_F(FTPClientTest, TransfersFilesOfWholeBlocks) {
  ASSERT_EQ(eSuccess, Open());
  for (size_t size : {size_t{0}, size_t{4096}, size_t{4096 * 3}}) {
    SCOPED_TRACE(size);
    const std::string content = Pattern(size);
    WriteHost("blocks.bin", content);
    ASSERT_EQ(0, PutFile(m_Event, m_Event.m_Control, "\\blocks.bin", "blocks.bin", 0, nullptr));
    EXPECT_EQ(content, ReadFile(Office("blocks.bin")));
    ASSERT_EQ(0,
              GetFile(m_Event, m_Event.m_Control, "blocks.bin", "\\back.bin", static_cast<uint32_t>(size), 0, nullptr));
    EXPECT_EQ(content, ReadHost("back.bin"));
    CSyncTime time;
    EXPECT_EQ(0, GetModifyTime(m_Event.m_Control, "blocks.bin", &time));
    EXPECT_TRUE(time.IsValid());
  }
}

TEST_F(FTPClientTest, RefusedCommandsFail) {
  ASSERT_EQ(eSuccess, Open());
  EXPECT_EQ(-1, Delete(m_Event.m_Control, "missing.txt"));
  EXPECT_EQ(-1, RemoveFolder(m_Event.m_Control, "missing"));
  EXPECT_NE(0, GetFile(m_Event, m_Event.m_Control, "missing.txt", "\\m.txt", 0, 0, nullptr));
  CSyncTime time;
  EXPECT_EQ(-1, GetModifyTime(m_Event.m_Control, "missing.txt", &time));
  m_Server.SetFaults(R"({"no_mlsd": 1})");
  std::vector<ListEntry> entries;
  EXPECT_NE(0, ListDirectory(m_Event, m_Event.m_Control, "", &entries));
  // The session is still usable after each refusal.
  EXPECT_EQ(0, FTP::MakeFolder(m_Event.m_Control, "made"));
  EXPECT_TRUE(std::filesystem::is_directory(Office("made")));
}

}  // namespace
}  // namespace FTP

namespace FTP {
namespace {

using testing::CMlsdlessServer;

// A scripted server whose RETR sends the given number of bytes, whatever the file it listed, and
// takes a REST before it; it reports how much it could send before the client closed.
class CSendingServer {
 public:
  explicit CSendingServer(uint64_t bytes)
      : m_nBytes(bytes),
        m_Data([this](CScriptedPeer&, SOCKET s, int) { SendData(s); }),
        m_Control([this](CScriptedPeer&, SOCKET s, int) { Converse(s); }) {}
  ~CSendingServer() { m_bClientDone = true; }
  uint16_t Port() const { return m_Control.Port(); }
  uint64_t Sent() const { return m_nSent.load(); }
  // The client's call has returned: the control script need wait no longer for the data side.
  void ClientDone() { m_bClientDone = true; }

 private:
  void SendData(SOCKET s) {
    const std::string block(1 << 16, 'x');
    while (m_nSent < m_nBytes) {
      const int n =
          ws::send(s, block.data(), static_cast<int>(std::min<uint64_t>(block.size(), m_nBytes - m_nSent)), 0);
      if (n <= 0) break;
      m_nSent += static_cast<uint64_t>(n);
    }
    m_bDataDone = true;
  }
  void Converse(SOCKET s) {
    CScriptedPeer::ReadLine(s);  // PASV
    CScriptedPeer::Send(s, "227 Entering Passive Mode (127,0,0,1," + std::to_string(m_Data.Port() / 256) + "," +
                               std::to_string(m_Data.Port() % 256) + ")\r\n");
    if (CScriptedPeer::ReadLine(s).rfind("REST", 0) == 0) {
      CScriptedPeer::Send(s, "350 Restarting\r\n");
      CScriptedPeer::ReadLine(s);  // RETR
    }
    CScriptedPeer::Send(s, "150 Opening data connection\r\n");
    while (!m_bDataDone && !m_bClientDone) std::this_thread::yield();
    CScriptedPeer::Send(s, "226 Transfer complete\r\n");
    CScriptedPeer::ReadLine(s);
  }

  const uint64_t m_nBytes;
  std::atomic<uint64_t> m_nSent{0};
  std::atomic<bool> m_bDataDone{false}, m_bClientDone{false};
  CScriptedPeer m_Data;
  CScriptedPeer m_Control;
};

class FTPHostileDownloadTest : public host::testing::CTempRootTest {};

// A server that answers RETR by sending far more than the file it listed (5 bytes): up to 64 MiB,
// or 4 GiB and 5 bytes, which a 32-bit count would take for the listed size. The download stops
// at the listed size, fails, and leaves no file; the server could not send all it meant to.
TEST_F(FTPHostileDownloadTest, ADownloadStopsPastItsListedSizeAndLeavesNoFile) {
  for (const uint64_t flood : {uint64_t{64} << 20, (uint64_t{1} << 32) + 5}) {
    SCOPED_TRACE(flood);
    CSendingServer server(flood);
    Event event;
    ASSERT_EQ(0, OpenChannel(server.Port(), event.m_Control, event, CScriptedPeer::Address()));
    uint32_t lastProgress = 0;
    EXPECT_NE(0, GetFile(event, event.m_Control, "five.txt", "\\five.txt", 5, 0,
                         [&](uint32_t bytes) { lastProgress = bytes; }));
    server.ClientDone();
    EXPECT_FALSE(Exists("five.txt"));
    EXPECT_LE(lastProgress, 5u);
    event.CloseSockets();
    EXPECT_LT(server.Sent(), flood);
  }
}

// A resume after bytes that are not there (the file went, or holds less): the call fails before
// it asks for the rest and writes nothing, where it would have made a file that starts with a gap.
TEST_F(FTPHostileDownloadTest, AResumeNeedsTheBytesItContinues) {
  for (const char* before : {"", "short"}) {
    SCOPED_TRACE(before);
    std::filesystem::remove(Host("resumed.bin"));
    if (*before) WriteHost("resumed.bin", before);
    CSendingServer server(2000);
    Event event;
    ASSERT_EQ(0, OpenChannel(server.Port(), event.m_Control, event, CScriptedPeer::Address()));
    EXPECT_NE(0, GetFile(event, event.m_Control, "resumed.bin", "\\resumed.bin", 3000, 1000, nullptr));
    server.ClientDone();
    event.CloseSockets();
    EXPECT_EQ(std::string(before).size(), ReadHost("resumed.bin").size());
    EXPECT_EQ(Exists("resumed.bin"), *before != 0);
  }
}

TEST(FTPRefusalTest, APeerWithoutMlsdFailsTheListingAndKeepsTheSession) {
  CMlsdlessServer server;
  ASSERT_TRUE(server.IsReady());
  Event event;
  ASSERT_EQ(0, OpenChannel(server.Port(), event.m_Control, event, INADDR_LOOPBACK));
  ASSERT_EQ(0, Login(event.m_Control, "anonymous", "guest"));
  std::vector<ListEntry> entries;
  EXPECT_NE(0, ListDirectory(event, event.m_Control, "", &entries));
  EXPECT_TRUE(event.m_Control.IsOpen());
  // The scan reports the folder and skips it: no retry while the session is up.
  CTraceCapture capture;
  auto root = SyncFolder::CreateRoot();
  root->m_bRemoteNow = true;
  EXPECT_EQ(eSkipped, root->ScanRemote(event, event.m_Control));
  EXPECT_FALSE(root->m_bRemoteListed);
  EXPECT_TRUE(capture.Contains("Error whilst listing contents of"));
  EXPECT_FALSE(capture.Contains("retrying"));
  event.CloseSockets();
}

TEST(FTPRefusalTest, APeerThatTakesTheUserWithoutAPasswordIsRefused) {
  CMlsdlessServer server(false);
  ASSERT_TRUE(server.IsReady());
  Event event;
  ASSERT_EQ(0, OpenChannel(server.Port(), event.m_Control, event, INADDR_LOOPBACK));
  EXPECT_EQ(-1, Login(event.m_Control, "anonymous", "guest"));
  event.CloseSockets();
}

}  // namespace
}  // namespace FTP
