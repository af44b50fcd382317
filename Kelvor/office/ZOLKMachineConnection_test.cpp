#include "Kelvor/office/ZOLKMachineConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>
#include <fstream>
#include "Kelvor/office/transport/testing/MacTestPeer.h"
#include "SharedLib/bus/ScreenSnapResult.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/StorageCardActivities.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/SystemRoot.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/TemporaryFolder.h"

using namespace office_testing;

namespace {

using CRasEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;
using CCompletion = CSimpleMessage<EFileTxCompletionStatus, LONG>;

struct SSettings {
  uint32_t m_address = 0;
  uint16_t m_port = 0;
  uint16_t m_flags = 0;
  uint16_t m_interval = 0;
};

class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data root "\\Data" lies in a folder of the test's own: the file list is written there.
    m_savedRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root.Path());
    std::filesystem::create_directories(m_root.File("Data"));
    Make(SSettings{});
  }
  void TearDown() override {
    m_pConnection.reset();
    host::SetSystemRoot(m_savedRoot);
  }

  void Make(SSettings settings, bool thread = false) {
    m_pConnection.reset();
    m_settings = settings;
    SZOLKConnectionSources s;
    s.m_isRadioType1 = [] { return true; };
    s.m_rootFolder = [] { return std::string("\\Data"); };
    s.m_pingFacts = [] { return SZOLKPingFacts{1, "SN1", "Dozer", 4, 3}; };
    s.m_position = [this] {
      SZOLKConnectionSources::SPositionSnapshot snapshot;
      snapshot.m_pPosition = m_pPosition;
      return snapshot;
    };
    s.m_designFolderName = [this] { return m_design; };
    s.m_storageCardPresent = [this] { return m_bCard; };
    s.m_storageFreeBytes = [this](const std::string&) { return m_freeBytes; };
    s.m_readSettings = [this](uint32_t* a, uint16_t* p, uint16_t* f, uint16_t* i) {
      *a = m_settings.m_address;
      *p = m_settings.m_port;
      *f = m_settings.m_flags;
      *i = m_settings.m_interval;
    };
    s.m_writeOffice = [this](uint32_t a, uint16_t p) {
      m_settings.m_address = a;
      m_settings.m_port = p;
    };
    s.m_writeReports = [this](uint16_t f, uint16_t i) {
      m_settings.m_flags = f;
      m_settings.m_interval = i;
    };
    s.m_managementPort = 0;
    s.m_linkPort = 0;
    s.m_bNoReceiveThread = !thread;
    m_pConnection = std::make_unique<CZOLKMachineConnection>(nullptr, std::move(s));
  }

  void Ras(unsigned value) {
    m_pConnection->ProcessMessage(std::make_shared<CRasEvent>(CRasEvent{static_cast<ERASManagerEvent>(value), 0}));
  }
  // Sends a datagram from the office peer and has the transport deliver it and the poll handle it.
  void FromOffice(uint8_t type, uint8_t sequence, uint8_t mark, uint16_t code,
                  const std::vector<uint8_t>& payload = {}) {
    m_office.Send(m_pConnection->GetLinkPort(), type, sequence, mark, code, payload);
    MacReceivePass(1000);
    m_pConnection->Poll();
  }
  // The next datagram the office got; answers requests and messages are left to the test.
  SDatagram Next() {
    auto d = m_office.Receive();
    EXPECT_TRUE(d);
    return d ? *d : SDatagram{{0, 0, 0, 0}, 0};
  }
  bool Quiet() { return !m_office.Receive(50); }

  // Brings the link to running: connected, pinged, restart sent, file list and design steps.
  void ToRunning() {
    Ras(2);
    m_pConnection->Poll();  // 1 -> 2: no office known yet
    ASSERT_EQ(m_pConnection->GetState(), 2);
    // Learned from a ping: 3, and the same poll's step sends the restart request: 7.
    FromOffice(1, 0, 0, zolk::ePingMachine);
    EXPECT_EQ(Next().Code(), zolk::ePingMachineResponse);
    ASSERT_EQ(m_pConnection->GetState(), 7);
    m_restart = Next();
    EXPECT_EQ(m_restart.Code(), zolk::eRestartRequest);
    m_pConnection->Poll();  // the file list step: its transfer starts, 8
    const SDatagram start = NextSkippingReports();
    ASSERT_EQ(start.Code(), zolk::eFileStartRequest) << ::testing::PrintToString(start.Payload());
    m_pConnection->Poll();  // design folder report: 9
    const SDatagram status = NextSkippingReports();
    EXPECT_EQ(status.Code(), zolk::eFileStatus);
    m_office.Send(m_pConnection->GetLinkPort(), 13, status.Sequence(), 0, zolk::eFileStatus);  // acknowledge
    MacReceivePass(1000);
    ASSERT_EQ(m_pConnection->GetState(), 9);
    ReceiveFileList(start);
  }
  SDatagram NextSkippingReports() {
    SDatagram d = Next();
    while (d.Code() == zolk::ePositionReport) d = Next();  // reports may be on already
    return d;
  }
  // Takes the file list the machine offers when it registers; its inflated text goes into
  // m_fileList.
  void ReceiveFileList(const SDatagram& start) {
    const auto request = Decode<CZOLKRelFileStartRequest>(start);
    EXPECT_EQ(request.m_name, "filelist.txt");
    const uint8_t hi = static_cast<uint8_t>(request.m_transferCode >> 8),
                  lo = static_cast<uint8_t>(request.m_transferCode);
    Answer(start, zolk::eFileStartResponse, {0, hi, lo});
    std::vector<uint8_t> sent;
    const SDatagram done = PortionsUntilDone(sent);
    std::vector<uint8_t> complete = {2 | 4, hi, lo};
    PutU32(complete, static_cast<uint32_t>(sent.size()));
    PutU32(complete, 0);
    Answer(done, zolk::eFileSentResponse, complete);
    std::vector<uint8_t> inflated(request.m_uncompressedSize + 1);
    uLongf length = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &length, sent.data(), static_cast<uLong>(sent.size())), Z_OK);
    m_fileList.assign(inflated.begin(), inflated.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(m_pConnection->GetTransferCount(), 0u);
  }
  // Polls every 200 ms until a portion done request comes; the portions go into `file`, the
  // office's other datagrams are left aside.
  SDatagram PortionsUntilDone(std::vector<uint8_t>& file) {
    for (int i = 0; i < 200; ++i) {
      m_clock.Advance(200);
      m_pConnection->Poll();
      while (auto d = m_office.Receive(20)) {
        if (d->Code() == zolk::eFileSentRequest) return *d;
        if (d->Code() != zolk::eFilePortion) continue;
        MacReceivedPacket record{};
        record.m_category = kMacInfo;
        const std::vector<uint8_t> payload = d->Payload();
        record.m_descriptor.m_payloadLength = static_cast<uint16_t>(payload.size());
        record.m_descriptor.m_pPayload = payload.data();
        const CZOLKFileInfo portion(record);
        EXPECT_LE(payload.size(), 371u);
        if (file.size() < portion.m_offset + portion.m_data.size())
          file.resize(portion.m_offset + portion.m_data.size());
        std::copy(portion.m_data.begin(), portion.m_data.end(), file.begin() + portion.m_offset);
        m_crc = portion.m_crc != 0 ? portion.m_crc : m_crc;
      }
    }
    ADD_FAILURE() << "no portion done request";
    return SDatagram{{0, 0, 0, 0}, 0};
  }
  template <class T>
  static T Decode(const SDatagram& d) {
    MacReceivedPacket record{};
    const std::vector<uint8_t> payload = d.Payload();
    record.m_descriptor.m_payloadLength = static_cast<uint16_t>(payload.size());
    record.m_descriptor.m_pPayload = payload.data();
    return T(record);
  }
  void Answer(const SDatagram& request, uint16_t code, const std::vector<uint8_t>& payload) {
    m_office.Send(m_pConnection->GetLinkPort(), 14, request.Sequence(), 0, code, payload);
    MacReceivePass(1000);
    m_pConnection->Poll();
  }

  host::testing::CTemporaryFolder m_root{"office-files"};
  std::string m_savedRoot;
  uint32_t m_crc = 0;
  std::string m_fileList;

  CDrivenTickClock m_clock;
  CMacTestPeer m_office;
  SSettings m_settings;
  std::shared_ptr<CMachinePosition> m_pPosition;
  std::string m_design = "Site A";
  bool m_bCard = true;
  uint64_t m_freeBytes = UINT64_MAX;
  std::unique_ptr<CZOLKMachineConnection> m_pConnection;
  SDatagram m_restart;
};

// The clean-up at connect removes only the files the link itself makes, under its own names and
// in its own folder, and follows no link out of the data root.
TEST(StaleTransferFiles, OnlyTheLinksOwnFilesGo) {
  host::testing::CTemporaryFolder root("stale-transfer"), outside("stale-outside");
  namespace fs = std::filesystem;
  const auto write = [](const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
  };
  const char* ours[] = {"12_2130706433_5000.tmp", "12_2130706433_5000.tmp.inflated", "Diag16Dec2026_220530.dia",
                        ".Transfer/tx00042.zlib"};
  const char* theirs[] = {"notes.tmp",         "report.dia",         "photo.zlib",  "Site/plan.zlib",
                          "Site/tx00001.zlib", ".Transfer/keep.txt", "tx00001.zlib"};
  for (const char* name : ours) write(root.File(name));
  for (const char* name : theirs) write(root.File(name));
  // A folder of the root that is a link, and a link named like one of the link's files.
  write(outside.File("tx00007.zlib"));
  write(outside.File("9_9_9.tmp"));
  fs::create_directory_symlink(outside.Path(), root.File("Linked"));
  fs::create_symlink(outside.File("9_9_9.tmp"), root.File("1_1_1.tmp"));

  EXPECT_EQ(DeleteStaleTransferFiles(root.Path()), 4);
  for (const char* name : ours) EXPECT_FALSE(fs::exists(root.File(name))) << name;
  for (const char* name : theirs) EXPECT_TRUE(fs::exists(root.File(name))) << name;
  EXPECT_TRUE(fs::exists(outside.File("tx00007.zlib")));
  EXPECT_TRUE(fs::exists(outside.File("9_9_9.tmp")));
  EXPECT_TRUE(fs::is_symlink(root.File("1_1_1.tmp")));

  // The transfer folder itself a link: nothing in what it points at goes.
  fs::remove_all(root.File(".Transfer"));
  fs::create_directory_symlink(outside.Path(), root.File(".Transfer"));
  EXPECT_EQ(DeleteStaleTransferFiles(root.Path()), 0);
  EXPECT_TRUE(fs::exists(outside.File("tx00007.zlib")));
}

TEST_F(Connection, RegistersWithAnOfficeLearnedFromAPingAndRuns) {
  CPublishedMessages<CRasEvent> ras;
  std::filesystem::create_directories(m_root.File("Data/Site A"));
  std::ofstream(m_root.File("Data/Site A/plan.dsn")) << "plan";
  ToRunning();
  // Registered, the machine sent its file list (compressed) before the design folder report.
  EXPECT_EQ(m_fileList.substr(0, 16), "FILELIST v1.01\r\n");
  EXPECT_NE(m_fileList.find("\r\n\\Data\\Site A|"), std::string::npos) << m_fileList;
  EXPECT_NE(m_fileList.find("\r\n\\Data\\Site A\\plan.dsn|"), std::string::npos) << m_fileList;
  EXPECT_TRUE(std::filesystem::is_empty(m_root.File("Data/.Transfer")));  // the compressed copy went
  EXPECT_EQ(m_settings.m_address, kLoopback);
  EXPECT_EQ(m_settings.m_port, m_office.Port());
  EXPECT_EQ(m_restart.Payload(), (std::vector<uint8_t>{'\\', 'D', 'a', 't', 'a', 0}));
  // Activity (5), the ping's flag (7, 1 for a ping without payload), registered (6).
  std::vector<std::pair<unsigned, unsigned>> events;
  for (const CRasEvent& e : ras.Messages()) events.emplace_back(static_cast<unsigned>(e.GetEvent()), e.GetParam());
  EXPECT_EQ(events, (std::vector<std::pair<unsigned, unsigned>>{{5, 0}, {7, 1}, {6, 0}}));

  // A restart response puts the machine back to waiting for the ping.
  FromOffice(14, m_restart.Sequence(), 0, zolk::eRestartResponse);
  EXPECT_EQ(m_pConnection->GetState(), 6);
  FromOffice(1, 1, 0, zolk::ePingMachine, {1, 0});
  EXPECT_EQ(Next().Code(), zolk::ePingMachineResponse);
  EXPECT_EQ(m_pConnection->GetState(), 8);  // 7, and the same poll's file list step
  EXPECT_EQ(ras.Last()->GetParam(), 0u);    // flags byte 0: flag 0
  EXPECT_EQ(Decode<CZOLKRelFileStartRequest>(NextSkippingReports()).m_name, "filelist.txt");
}

TEST_F(Connection, StatesFollowTheirEventsAndTheStateRule) {
  ToRunning();
  // A new office (another port) while running: stored, and registration starts again (4 for a
  // request other than a ping, straight to the restart request).
  CMacTestPeer second;
  second.Send(m_pConnection->GetLinkPort(), 1, 0, 0, zolk::ePositionRequest, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  MacReceivePass(1000);
  m_pConnection->Poll();  // state 4 and its step: restart request, then 5
  EXPECT_EQ(m_pConnection->GetOfficePort(), second.Port());
  EXPECT_EQ(m_pConnection->GetState(), 5);
  auto restart = second.Receive();
  ASSERT_TRUE(restart);
  EXPECT_EQ(restart->Code(), zolk::eRestartRequest);

  // In state 5 only the restart response counts: a 1018 answering the restart is dropped.
  second.Send(m_pConnection->GetLinkPort(), 14, restart->Sequence(), 0, zolk::eFileStartResponse, {0, 0, 1});
  MacReceivePass(1000);
  m_pConnection->Poll();
  EXPECT_EQ(m_pConnection->GetState(), 5);

  // Storage available again: register anew (4, restart sent, 5), then the 1001 gives 6.
  m_pConnection->ProcessMessage(
      std::make_shared<CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardAvailable));
  EXPECT_EQ(m_pConnection->GetState(), 4);
  m_pConnection->Poll();
  EXPECT_EQ(m_pConnection->GetState(), 5);
  restart = second.Receive();
  ASSERT_TRUE(restart);
  second.Send(m_pConnection->GetLinkPort(), 14, restart->Sequence(), 0, zolk::eRestartResponse);
  MacReceivePass(1000);
  m_pConnection->Poll();
  EXPECT_EQ(m_pConnection->GetState(), 6);

  // Network down: state 0, nothing accepted; up again: connected anew.
  Ras(3);
  EXPECT_EQ(m_pConnection->GetState(), 0);
  EXPECT_EQ(m_pConnection->GetLinkPort(), 0);
  Ras(2);
  EXPECT_EQ(m_pConnection->GetState(), 1);
  Ras(2);  // already connected: nothing again
  EXPECT_EQ(m_pConnection->GetState(), 1);
  m_pConnection->Poll();
  EXPECT_EQ(m_pConnection->GetState(), 4);  // the office is known now
  m_pConnection->Poll();
  EXPECT_EQ(m_pConnection->GetState(), 5);  // restart sent
}

TEST_F(Connection, PositionReportsByTimeAndByDistance) {
  ToRunning();
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetSensorStatus(1, 1);
  m_pPosition = std::make_shared<CMachinePosition>(m_clock.Now());
  m_pPosition->SetStatus(status);
  m_pPosition->CentrePosition = {10.0, 20.0, 1.0};

  // Time mode, interval 2 raised to 5 s; the response comes at once.
  FromOffice(1, 2, 0, zolk::ePositionRequest, {0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0});
  SDatagram response = Next();
  EXPECT_EQ(response.Type(), 14);
  EXPECT_EQ(response.Code(), zolk::ePositionReport);
  EXPECT_EQ(m_settings.m_flags, 1);
  EXPECT_EQ(m_settings.m_interval, 5);
  m_clock.Advance(4999);
  m_pConnection->Poll();
  EXPECT_TRUE(Quiet());
  m_clock.Advance(1);
  m_pConnection->Poll();
  SDatagram info = Next();
  EXPECT_EQ(info.Type(), 0);
  EXPECT_EQ(info.Code(), zolk::ePositionReport);

  // Distance mode, 10 cm: standing still sends nothing; 10 cm after 5 s sends.
  FromOffice(1, 3, 0, zolk::ePositionRequest, {0, 0, 0, 0, 0, 5, 0, 10, 0, 0, 0, 0, 0});
  Next();
  m_clock.Advance(6000);
  m_pConnection->Poll();
  EXPECT_TRUE(Quiet());
  m_pPosition->CentrePosition = {10.1, 20.0, 1.0};
  m_clock.Advance(1000);
  m_pConnection->Poll();
  EXPECT_EQ(Next().Code(), zolk::ePositionReport);
  m_pConnection->Poll();
  EXPECT_TRUE(Quiet());
}

// In movement mode the first position after a report without one goes at once, whatever the
// distance and time.
TEST_F(Connection, TheFirstPositionAfterNoneIsReportedAtOnce) {
  ToRunning();
  m_pPosition.reset();
  FromOffice(1, 2, 0, zolk::ePositionRequest, {0, 0, 0, 0, 0, 5, 0, 100, 0, 0, 0, 0, 0});
  EXPECT_EQ(Next().Code(), zolk::ePositionReport);  // the response, without a position
  m_clock.Advance(100);
  m_pConnection->Poll();
  EXPECT_TRUE(Quiet());
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetSensorStatus(1, 1);
  m_pPosition = std::make_shared<CMachinePosition>(m_clock.Now());
  m_pPosition->SetStatus(status);
  m_pPosition->CentrePosition = {10.0, 20.0, 1.0};
  m_clock.Advance(100);
  m_pConnection->Poll();
  EXPECT_EQ(Next().Code(), zolk::ePositionReport);
  m_clock.Advance(100);
  m_pConnection->Poll();
  EXPECT_TRUE(Quiet());
}

TEST_F(Connection, MovementModeWithAStoredIntervalOfZeroReportsEveryFiveSeconds) {
  Make(SSettings{0, 0, 5, 0});  // reports on, movement mode, interval 0: from the settings only
  ToRunning();                  // its polls in states 7 and 8 have reported already
  // Taking the file list moved the tick: one report now, the next ones every 5 s from it.
  m_clock.Advance(5000);
  m_pConnection->Poll();
  while (m_office.Receive(50)) {
  }
  for (int report = 0; report < 3; ++report) {
    m_clock.Advance(4999);
    m_pConnection->Poll();
    EXPECT_TRUE(Quiet()) << report;
    m_clock.Advance(1);
    m_pConnection->Poll();
    EXPECT_EQ(Next().Code(), zolk::ePositionReport) << report;
  }
}

// The box shows the first 130 characters of the office's text, not 130 bytes of its UTF-8 form:
// no character is cut in two.
TEST_F(Connection, AnOperatorMessageIsCutAt130Characters) {
  CPublishedMessages<CMessageBoxDetails> boxes;
  ToRunning();
  std::vector<uint8_t> p;
  PutU32(p, 1);
  p.insert(p.end(), {0, 1, 2});  // flags 0, options 1 and 2
  PutU16(p, 7);                  // message number
  PutU16(p, 2);
  p.insert(p.end(), {'T', 0});
  PutU16(p, 2 * 131);
  for (int i = 0; i < 131; ++i) p.insert(p.end(), {0xE9, 0});  // U+00E9, two bytes in UTF-8
  FromOffice(1, 4, 0, zolk::eOperMessage, p);
  EXPECT_EQ(Next().Code(), zolk::eMessageAck);
  ASSERT_EQ(boxes.Count(), 1u);
  std::string expected;
  for (int i = 0; i < 130; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(boxes.Last()->m_strText, expected);
}

TEST_F(Connection, OperatorMessagesAreShownOneAtATimeAndAnswered) {
  CPublishedMessages<CMessageBoxDetails> boxes;
  ToRunning();
  auto operatorMessage = [](uint32_t id, const std::string& text) {
    std::vector<uint8_t> p;
    PutU32(p, id);
    p.insert(p.end(), {0, 1, 2});  // flags 0, options 1 and 2
    PutU16(p, 7);                  // message number
    PutU16(p, 2);
    p.insert(p.end(), {'T', 0});
    PutU16(p, static_cast<uint32_t>(2 * text.size()));
    for (char c : text) p.insert(p.end(), {static_cast<uint8_t>(c), 0});
    return p;
  };
  FromOffice(1, 4, 0, zolk::eOperMessage, operatorMessage(1, std::string(140, 'a')));
  SDatagram ack = Next();
  EXPECT_EQ(ack.Code(), zolk::eMessageAck);
  EXPECT_EQ(ack.Sequence(), 4);
  // The office re-sends: acknowledged again, queued once.
  FromOffice(1, 4, 2, zolk::eOperMessage, operatorMessage(1, std::string(140, 'a')));
  EXPECT_EQ(Next().Code(), zolk::eMessageAck);
  FromOffice(1, 5, 0, zolk::eOperMessage, operatorMessage(2, "second"));
  Next();
  EXPECT_EQ(m_pConnection->GetOperatorQueueLength(), 2u);
  ASSERT_EQ(boxes.Count(), 1u);
  const CMessageBoxDetails shown = *boxes.Last();
  EXPECT_EQ(shown.m_strTitle, "Incoming message");
  EXPECT_EQ(shown.m_strText, std::string(130, 'a'));
  EXPECT_EQ(shown.m_strWhatToDo, "Press OK or Esc to continue.");
  EXPECT_TRUE(shown.m_bReplyWanted);
  m_pConnection->Poll();
  EXPECT_EQ(boxes.Count(), 1u);  // the second waits for the first answer

  CMessageBoxDetails answer = shown;
  answer.m_bIsReply = true;
  answer.m_lResult = 1;  // OK
  m_pConnection->ProcessMessage(std::make_shared<CMessageBoxDetails>(answer));
  SDatagram reply = Next();
  EXPECT_EQ(reply.Type(), 2);
  EXPECT_EQ(reply.Code(), zolk::eOperMessageResponse);
  const std::vector<uint8_t> p = reply.Payload();
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 4, p.begin() + 8), (std::vector<uint8_t>{0, 0, 7, 1}));
  m_pConnection->Poll();
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Last()->m_strText, "second");

  // Another caller's answered box is not ours.
  CMessageBoxDetails other;
  other.m_strTitle = "Something else";
  other.m_bIsReply = true;
  m_pConnection->ProcessMessage(std::make_shared<CMessageBoxDetails>(other));
  EXPECT_EQ(m_pConnection->GetOperatorQueueLength(), 1u);
}

// An operator message does not make its sender the office: it is answered and queued, and the
// office stays the one that registered the machine.
TEST_F(Connection, AnOperatorMessageDoesNotMoveTheOffice) {
  ToRunning();
  const uint16_t office = m_pConnection->GetOfficePort();
  CMacTestPeer other;
  std::vector<uint8_t> p;
  PutU32(p, 5);
  p.insert(p.end(), {1, 0});  // flags: a text number, first option 0
  PutU16(p, 3);               // message number
  PutU16(p, 44);              // text number
  other.Send(m_pConnection->GetLinkPort(), 1, 9, 0, zolk::eOperMessage, p);
  MacReceivePass(1000);
  m_pConnection->Poll();
  auto ack = other.Receive();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->Code(), zolk::eMessageAck);
  EXPECT_EQ(m_pConnection->GetOfficePort(), office);
  EXPECT_EQ(m_pConnection->GetState(), 9);
  EXPECT_EQ(m_pConnection->GetOperatorQueueLength(), 1u);
}

TEST_F(Connection, AFileTransferRequestIsAlwaysAnsweredWithACompletionStatus) {
  CPublishedMessages<CCompletion> completions;
  auto request = std::make_shared<CFileTransferRequest>();
  request->m_dwTransferId = 41;
  m_pConnection->ProcessMessage(request);
  ASSERT_EQ(completions.Count(), 1u);
  EXPECT_EQ(completions.Last()->GetEvent(), eFileTxLinkNotRunning);
  EXPECT_EQ(completions.Last()->GetParam(), 41);
  EXPECT_TRUE(Quiet());
}

TEST_F(Connection, OnlyTheConfiguredOfficeIsHeard) {
  CTraceCapture trace;
  Make(SSettings{0x7F000002, 40000, 0, 0});
  Ras(2);
  m_pConnection->Poll();  // office known: 4
  m_pConnection->Poll();  // restart sent to the configured address, 5
  EXPECT_EQ(m_pConnection->GetState(), 5);
  FromOffice(1, 0, 0, zolk::ePingMachine);
  FromOffice(1, 1, 0, zolk::ePingMachine);
  EXPECT_EQ(m_pConnection->GetOfficeAddress(), 0x7F000002u);
  EXPECT_EQ(m_pConnection->GetForeignDatagramsDropped(), 2u);
  EXPECT_EQ(trace.Count("not the configured office"), 1u);
}

TEST_F(Connection, SendTimeoutsKeepCurrentOfficeSendsForABoundedTime) {
  CTraceCapture trace;
  Make(SSettings{kLoopback, 4000, 0, 0});
  MacPendingNotice notice;
  notice.m_kind = kMacRequest;
  notice.m_descriptor.m_code = zolk::eRestartRequest;
  notice.m_descriptor.m_address = kLoopback;
  notice.m_descriptor.m_port = 4000;
  struct Case {
    uint8_t attempt;
    uint32_t address;
    int result;
  };
  const Case cases[] = {{11, kLoopback, 0}, {21, kLoopback, 0}, {61, kLoopback, -1}, {11, 0x0A000001, -1}};
  for (const Case& c : cases) {
    notice.m_attempt = c.attempt;
    notice.m_descriptor.m_address = c.address;
    EXPECT_EQ(ZOLKSendTimeoutCallback(&notice), c.result) << int(c.attempt);
  }
  EXPECT_EQ(m_pConnection->GetSendsGivenUp(), 1u);
  // One time-out line per type in a row.
  EXPECT_EQ(trace.Count("Wireless comms request (1000, seq 0) send timeout after 10 retries (127.0.0.1:4000)."), 1u);
  EXPECT_EQ(trace.Count("discarding message sent to the old address"), 1u);
}

TEST_F(Connection, DisconnectReturnsWhileTheReceiveThreadDelivers) {
  Make(SSettings{}, true);
  std::atomic<bool> flooding{true};
  for (int round = 0; round < 20; ++round) {
    Ras(2);
    const uint16_t port = m_pConnection->GetLinkPort();
    ASSERT_NE(port, 0);
    std::thread flood([&] {
      CMacTestPeer peer;
      for (int i = 0; flooding && i < 200; ++i) peer.Send(port, 0, static_cast<uint8_t>(i % 64), 0, zolk::eFilePortion);
    });
    Ras(3);
    flood.join();
    EXPECT_EQ(m_pConnection->GetState(), 0);
  }
  flooding = false;
}

TEST_F(Connection, TheOperatorMessageBoxOnTheScreenAndItsAnswer) {
  CPublishedMessages<CMessageBoxDetails> boxes;
  ToRunning();
  std::vector<uint8_t> p;
  PutU32(p, 3);
  p.insert(p.end(), {0, 1, 2});
  PutU16(p, 12);
  PutU16(p, 4);
  p.insert(p.end(), {'H', 0, 'i', 0});
  const std::string text = "Please come to the site office before the next load.";
  PutU16(p, static_cast<uint32_t>(2 * text.size()));
  for (char c : text) p.insert(p.end(), {static_cast<uint8_t>(c), 0});
  FromOffice(1, 6, 0, zolk::eOperMessage, p);
  Next();
  ASSERT_EQ(boxes.Count(), 1u);
  CMessageBoxDetails box = *boxes.Last();

  // As the main window shows it.
  ui::testing::CToolkitScreen screen(3);
  ui::testing::CInsideModalLoop inBox([] {
    ui::testing::PumpThroughChain();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/office/operator_message_800x480.png");
    ui::testing::PressKey(VK_RETURN, true);
    ui::testing::PressKey(VK_RETURN, false);
  });
  box.m_lResult = ShowMessageBoxStrings(box.m_strTitle, box.m_strText, box.m_strWhatToDo);
  EXPECT_TRUE(inBox.HasRun());
  EXPECT_EQ(box.m_lResult, IDOK);
  box.m_bIsReply = true;
  m_pConnection->ProcessMessage(std::make_shared<CMessageBoxDetails>(box));
  const SDatagram answer = Next();
  EXPECT_EQ(answer.Code(), zolk::eOperMessageResponse);
  EXPECT_EQ(answer.Payload()[7], 1);  // OK
}

// A Python office run in a thread; Done() turns true when it has exited.
class CPythonPeer {
 public:
  explicit CPythonPeer(const std::string& arguments) {
    const std::string command = "python3 " + std::string(QUENRIX_TESTDATA_DIR) + "/office/" + arguments + " 2>&1";
    m_thread = std::thread([this, command] {
      FILE* pipe = popen(command.c_str(), "r");
      char line[512];
      while (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) m_output += line;
      m_status = pipe != nullptr ? pclose(pipe) : -1;
      m_done = true;
    });
  }
  ~CPythonPeer() { Join(); }
  bool Done() const { return m_done; }
  // Waits for the exit; the exit status and everything the office printed.
  int Join() {
    if (m_thread.joinable()) m_thread.join();
    return m_status;
  }
  const std::string& Output() const { return m_output; }

 private:
  std::atomic<bool> m_done{false};
  int m_status = -1;
  std::string m_output;
  std::thread m_thread;
};

TEST_F(Connection, RegistersAndAnswersAnOfficeWrittenInPython) {
  Make(SSettings{}, true);
  Ras(2);
  const uint16_t link = m_pConnection->GetLinkPort();
  const uint16_t management = MacGetServicePort(m_pConnection->GetManagementService());
  CPythonPeer peer("office_peer.py " + std::to_string(link) + " " + std::to_string(management));
  // The receive thread delivers; the test runs the module thread's polls until the office is done.
  while (!peer.Done()) {
    m_pConnection->Poll();
    std::this_thread::yield();
  }
  EXPECT_EQ(peer.Join(), 0) << peer.Output();
  EXPECT_EQ(m_pConnection->GetState(), 9);
}

class FileSending : public Connection {
 protected:
  std::vector<uint8_t> WriteFile(const std::string& name, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    std::ofstream(m_root.File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
    return bytes;
  }
  void Request(const std::string& name, DWORD usage, DWORD id, DWORD mode = 0) {
    auto request = std::make_shared<CFileTransferRequest>();
    request->m_dwMode = mode;
    request->m_strPath = "\\" + name;
    request->m_dwUsage = usage;
    request->m_dwTransferId = id;
    m_pConnection->ProcessMessage(request);
  }
  // The status byte of every file status message the office got.
  std::vector<uint8_t> FileStatuses() {
    std::vector<uint8_t> statuses;
    while (auto d = m_office.Receive(50))
      if (d->Code() == zolk::eFileStatus) {
        const std::vector<uint8_t> p = d->Payload();
        statuses.push_back(p[std::find(p.begin(), p.end(), 0) - p.begin() + 1]);
      }
    return statuses;
  }
};

TEST_F(FileSending, AFileGoesInPortionsWithItsMissingRangeResentAndEndsWithStatus0) {
  CPublishedMessages<CCompletion> completions;
  ToRunning();
  const std::vector<uint8_t> bytes = WriteFile("pass.bin", 1000);
  Request("pass.bin", 31, 5);
  const SDatagram start = Next();
  ASSERT_EQ(start.Code(), zolk::eFileStartRequest);
  const std::vector<uint8_t> startPayload = start.Payload();
  EXPECT_EQ(startPayload[0], 3);
  Answer(start, zolk::eFileStartResponse, {0, startPayload[2], startPayload[3]});
  std::vector<uint8_t> file;
  SDatagram done = PortionsUntilDone(file);
  EXPECT_EQ(done.Payload()[0], 2);  // everything sent
  EXPECT_EQ(file, bytes);
  EXPECT_EQ(m_crc, static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));

  // The office lacks 10 bytes at 400: they are sent again, then the office has it all.
  std::vector<uint8_t> missing = {0, startPayload[2], startPayload[3]};
  PutU32(missing, 990);
  PutU32(missing, 1);
  PutU32(missing, 400);
  PutU32(missing, 10);
  Answer(done, zolk::eFileSentResponse, missing);
  std::vector<uint8_t> again(1000, 0);
  done = PortionsUntilDone(again);
  EXPECT_EQ(std::vector<uint8_t>(again.begin() + 400, again.begin() + 410),
            std::vector<uint8_t>(bytes.begin() + 400, bytes.begin() + 410));
  std::vector<uint8_t> complete = {2 | 4, startPayload[2], startPayload[3]};
  PutU32(complete, 1000);
  PutU32(complete, 0);
  CStorageCardActivities activities;
  Answer(done, zolk::eFileSentResponse, complete);
  ASSERT_EQ(completions.Count(), 1u);
  EXPECT_EQ(completions.Last()->GetEvent(), eFileTxDelivered);
  EXPECT_EQ(completions.Last()->GetParam(), 5);
  // The link tells the card LED the end of its work only.
  EXPECT_EQ(activities.Events(), (std::vector<std::pair<int, unsigned>>{{eStorageCardActivityEnded, 5}}));
  EXPECT_EQ(m_pConnection->GetTransferCount(), 0u);
}

TEST_F(FileSending, EveryRequestEndsInOneCompletionStatus) {
  CPublishedMessages<CCompletion> completions;
  ToRunning();
  WriteFile("a.bin", 100);
  WriteFile("b.bin", 100);
  WriteFile("empty.bin", 0);
  Request("a.bin", 31, 1);
  EXPECT_EQ(Next().Code(), zolk::eFileStartRequest);
  Request("a.bin", 31, 2);      // already on the list: 7
  Request("b.bin", 31, 3);      // same category under way: 4, file status 7
  Request("empty.bin", 11, 4);  // empty: file status 11, refused
  Request("none.bin", 11, 6);   // missing: refused
  std::vector<std::pair<int, LONG>> got;
  for (const CCompletion& c : completions.Messages()) got.emplace_back(c.GetEvent(), c.GetParam());
  EXPECT_EQ(got, (std::vector<std::pair<int, LONG>>{{7, 2}, {4, 3}, {3, 4}, {3, 6}}));
  EXPECT_EQ(FileStatuses(), (std::vector<uint8_t>{7, 11}));
  // A new office cancels the transfer with status 2.
  CMacTestPeer second;
  second.Send(m_pConnection->GetLinkPort(), 1, 0, 0, zolk::ePingMachine);
  MacReceivePass(1000);
  m_pConnection->Poll();
  EXPECT_EQ(completions.Last()->GetEvent(), eFileTxOfficeChanged);
  EXPECT_EQ(completions.Last()->GetParam(), 1);
}

TEST_F(FileSending, ACompressedSendChecksTheCardAndItsRoomFirst) {
  struct Case {
    const char* what;
    bool card;
    uint64_t free;
    int completion;  // -1: the transfer starts
    int fileStatus;  // -1: none
  };
  const Case cases[] = {
      {"no card", false, UINT64_MAX, eFileTxStorageRemoved, 3},
      {"room for the file but not the reserve", true, 5000 + 511999, eFileTxNoRoom, 14},
      {"exactly the file and the reserve", true, 5000 + 512000, -1, -1},
      {"free space cannot be read", true, 0, eFileTxNoRoom, 14},
  };
  ToRunning();
  WriteFile("pass.bin", 5000);
  DWORD id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPublishedMessages<CCompletion> completions;
    m_bCard = c.card;
    m_freeBytes = c.free;
    Request("pass.bin", 31, ++id, CFileTransferRequest::kCompress);
    if (c.completion < 0) {
      EXPECT_EQ(completions.Count(), 0u);
      const SDatagram start = Next();
      ASSERT_EQ(start.Code(), zolk::eFileStartRequest);
      const auto request = Decode<CZOLKRelFileStartRequest>(start);
      EXPECT_EQ(request.m_uncompressedSize, 5000u);
      EXPECT_LT(request.m_bytesToSend, 5000u);
      // Refused: the transfer ends and its compressed copy goes with it.
      Answer(start, zolk::eFileStartResponse,
             {2, static_cast<uint8_t>(request.m_transferCode >> 8), static_cast<uint8_t>(request.m_transferCode)});
      EXPECT_EQ(completions.Last()->GetEvent(), eFileTxRefused);
      EXPECT_EQ(m_pConnection->GetTransferCount(), 0u);
    } else {
      ASSERT_EQ(completions.Count(), 1u);
      EXPECT_EQ(completions.Last()->GetEvent(), c.completion);
      EXPECT_EQ(completions.Last()->GetParam(), static_cast<LONG>(id));
      EXPECT_EQ(FileStatuses(), std::vector<uint8_t>{static_cast<uint8_t>(c.fileStatus)});
    }
    EXPECT_FALSE(std::filesystem::exists(m_root.File("pass.bin.zlib")));
    EXPECT_TRUE(std::filesystem::exists(m_root.File("pass.bin")));
  }
}

TEST_F(FileSending, ACompressedFileTravelsAsItsZlibCopyWhichGoesWhenTheTransferEnds) {
  CPublishedMessages<CCompletion> completions;
  ToRunning();
  std::vector<uint8_t> bytes(20000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>("machine "[i % 8]);
  std::ofstream(m_root.File("pass.bin"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file of the user's that happens to carry the name "<file>.zlib" is left alone.
  std::ofstream(m_root.File("pass.bin.zlib"), std::ios::binary) << "mine";
  Request("pass.bin", 31, 7, CFileTransferRequest::kCompress);
  const SDatagram start = Next();
  ASSERT_EQ(start.Code(), zolk::eFileStartRequest);
  const auto request = Decode<CZOLKRelFileStartRequest>(start);
  EXPECT_EQ(request.m_uncompressedSize, bytes.size());
  EXPECT_TRUE(m_pConnection->IsFileInTransfer("\\pass.bin"));  // through its ".zlib" copy
  const uint8_t hi = static_cast<uint8_t>(request.m_transferCode >> 8),
                lo = static_cast<uint8_t>(request.m_transferCode);
  Answer(start, zolk::eFileStartResponse, {0, hi, lo});
  std::vector<uint8_t> sent;
  const SDatagram done = PortionsUntilDone(sent);
  ASSERT_EQ(sent.size(), request.m_bytesToSend);
  EXPECT_EQ(m_crc, static_cast<uint32_t>(crc32(0, sent.data(), static_cast<uInt>(sent.size()))));
  std::vector<uint8_t> inflated(bytes.size() + 1);
  uLongf length = static_cast<uLongf>(inflated.size());
  ASSERT_EQ(uncompress(inflated.data(), &length, sent.data(), static_cast<uLong>(sent.size())), Z_OK);
  inflated.resize(length);
  EXPECT_EQ(inflated, bytes);
  std::vector<uint8_t> complete = {2 | 4, hi, lo};
  PutU32(complete, request.m_bytesToSend);
  PutU32(complete, 0);
  Answer(done, zolk::eFileSentResponse, complete);
  ASSERT_EQ(completions.Count(), 1u);
  EXPECT_EQ(completions.Last()->GetEvent(), eFileTxDelivered);
  std::ifstream mine(m_root.File("pass.bin.zlib"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
  EXPECT_TRUE(std::filesystem::is_empty(m_root.File("Data/.Transfer")));  // the copy went with the transfer
  EXPECT_TRUE(std::filesystem::exists(m_root.File("pass.bin")));          // the source was not to be deleted
}

TEST_F(FileSending, TheOfficesFileRequestsAreServed) {
  ToRunning();
  std::filesystem::create_directories(m_root.File("Data/Site A"));
  std::ofstream(m_root.File("Data/Site A/design.dsn")) << "design";
  std::ofstream(m_root.File("Data/notes.txt")) << "notes";
  auto text = [](const std::string& t) {
    std::vector<uint8_t> bytes(t.begin(), t.end());
    bytes.push_back(0);
    return bytes;
  };
  std::vector<uint8_t> request = text("\\notes.txt");
  request.push_back(11);
  FromOffice(2, 20, 0, zolk::eFileRequest, request);
  SDatagram start = Next();
  for (int i = 0; i < 5 && start.Code() != zolk::eFileStartRequest; ++i) start = Next();  // acknowledgements first
  ASSERT_EQ(start.Code(), zolk::eFileStartRequest);
  EXPECT_EQ(Decode<CZOLKRelFileStartRequest>(start).m_name, "\\notes.txt");
  // The loaded design's file is not deleted, whatever the letter case.
  FromOffice(2, 21, 0, zolk::eFileDelete, text("SITE A\\design.dsn"));
  EXPECT_EQ(FileStatuses(), std::vector<uint8_t>{12});
  EXPECT_TRUE(std::filesystem::exists(m_root.File("Data/Site A/design.dsn")));

  // The diagnostics file goes to the office as "diags.txt", whatever the request names.
  request = text("anything");
  request.push_back(3);
  FromOffice(2, 22, 0, zolk::eFileRequest, request);
  start = Next();
  for (int i = 0; i < 5 && start.Code() != zolk::eFileStartRequest; ++i) start = Next();
  ASSERT_EQ(start.Code(), zolk::eFileStartRequest);
  EXPECT_EQ(Decode<CZOLKRelFileStartRequest>(start).m_name, "diags.txt");
}

TEST_F(FileSending, AScreenSnapshotRequestSendsTheSnapshotOrItsFailure) {
  using CUiEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  using SystemSnap::CScreenSnapResult;
  CPublishedMessages<CUiEvent> events;
  ToRunning();
  WriteFile("snap.gif", 900);
  const std::vector<uint8_t> request = {'s', 0, 29};
  auto snapshot = [this](int result) {
    m_pConnection->ProcessMessage(std::make_shared<CScreenSnapResult>(result, "\\snap.gif", "snap.gif"));
  };
  // The request asks the shell for a snapshot; the saved one goes as "screensnap.bmp", kept.
  FromOffice(2, 30, 0, zolk::eFileRequest, request);
  ASSERT_EQ(events.Count(), 1u);
  EXPECT_EQ(static_cast<unsigned>(events.Last()->GetEvent()), 100u);
  snapshot(CScreenSnapResult::kSaved);
  SDatagram start = Next();
  for (int i = 0; i < 5 && start.Code() != zolk::eFileStartRequest; ++i) start = Next();  // acknowledgements first
  ASSERT_EQ(start.Code(), zolk::eFileStartRequest);
  const auto started = Decode<CZOLKRelFileStartRequest>(start);
  EXPECT_EQ(started.m_name, "screensnap.bmp");
  EXPECT_EQ(started.m_bytesToSend, 900u);
  EXPECT_TRUE(m_pConnection->IsFileInTransfer("\\snap.gif"));
  snapshot(CScreenSnapResult::kSaved);  // nothing is awaited any more
  EXPECT_EQ(m_pConnection->GetTransferCount(), 1u);
  // While it is being sent, another request is refused before the file could be written over.
  FromOffice(2, 31, 0, zolk::eFileRequest, request);
  EXPECT_EQ(events.Count(), 1u);
  EXPECT_EQ(FileStatuses(), std::vector<uint8_t>{7});
  Answer(start, zolk::eFileStartResponse,
         {2, static_cast<uint8_t>(started.m_transferCode >> 8), static_cast<uint8_t>(started.m_transferCode)});
  EXPECT_TRUE(std::filesystem::exists(m_root.File("snap.gif")));

  // Failures answer the office with a status for "screensnap.bmp".
  const std::pair<int, uint8_t> failures[] = {{1, 3}, {2, 14}, {3, 11}, {9, 11}};
  for (const auto& [result, status] : failures) {
    FromOffice(2, static_cast<uint8_t>(32 + result), 0, zolk::eFileRequest, request);
    snapshot(result);
    EXPECT_EQ(FileStatuses(), std::vector<uint8_t>{status}) << result;
  }
  // Another file request in between forgets the snapshot that was asked for.
  FromOffice(2, 50, 0, zolk::eFileRequest, request);
  FromOffice(2, 51, 0, zolk::eFileRequest, {'x', 0, 33});
  FileStatuses();
  snapshot(CScreenSnapResult::kSaved);
  EXPECT_EQ(m_pConnection->GetTransferCount(), 0u);
  EXPECT_TRUE(Quiet());
}

// The design folder report: the loaded design's folder with 17, the last one reported with 18
// once no design is loaded, an empty name with 17 when none was ever reported; only change 6
// asks for it, and nothing goes while no office is known. A removed card ends every transfer
// with completion status 6.
TEST_F(FileSending, TheDesignFolderIsReportedAndARemovedCardEndsTheTransfers) {
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  const auto change = [this](unsigned value) {
    m_pConnection->ProcessMessage(std::make_shared<CChange>(CChange{static_cast<EConfigurationChange>(value), 0}));
  };
  const auto reports = [this] {
    std::vector<std::pair<std::string, uint8_t>> got;
    while (auto d = m_office.Receive(50))
      if (d->Code() == zolk::eFileStatus) {
        const std::vector<uint8_t> p = d->Payload();
        const auto nul = std::find(p.begin(), p.end(), 0);
        got.emplace_back(std::string(p.begin(), nul), nul + 1 < p.end() ? nul[1] : 0xFF);
      }
    return got;
  };
  using Reports = std::vector<std::pair<std::string, uint8_t>>;
  m_design.clear();
  Ras(2);
  m_pConnection->Poll();  // no office known: 2
  change(6);
  EXPECT_TRUE(Quiet());

  CPublishedMessages<CCompletion> completions;
  ToRunning();
  change(6);
  EXPECT_EQ(reports(), (Reports{{"", 17}}));
  m_design = "Site B";
  change(21);
  EXPECT_EQ(reports(), Reports{});
  change(6);
  EXPECT_EQ(reports(), (Reports{{"Site B", 17}}));
  m_design.clear();
  change(6);
  EXPECT_EQ(reports(), (Reports{{"Site B", 18}}));

  WriteFile("a.bin", 100);
  Request("a.bin", 31, 9);
  EXPECT_EQ(NextSkippingReports().Code(), zolk::eFileStartRequest);
  m_pConnection->ProcessMessage(
      std::make_shared<CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardRemoved));
  ASSERT_EQ(completions.Count(), 1u);
  EXPECT_EQ(completions.Last()->GetEvent(), eFileTxStorageRemoved);
  EXPECT_EQ(completions.Last()->GetParam(), 9);
  EXPECT_EQ(m_pConnection->GetTransferCount(), 0u);
  EXPECT_EQ(m_pConnection->GetState(), 9);
}

// Whole files to a Python office through a relay that drops and reorders portions: the office
// checks the CRC with its own zlib and compares the file (inflated when compressed) with the source.
TEST_F(FileSending, LargeFilesArriveWholeThroughALossyRelay) {
  struct Case {
    const char* what;
    size_t size;
    bool compressed;
    int loss;  // percent of portions dropped, and as many held back behind the next
    bool holes;
  };
  const Case cases[] = {
      {"1 MB, no loss", 1 << 20, false, 0, false},
      {"1 MB, 5 %", 1 << 20, false, 5, false},
      {"1 MB, 30 %, 130 missing ranges in the first answer", 1 << 20, false, 30, true},
      {"1 MB compressed, 30 %", 1 << 20, true, 30, false},
      {"10 MB, 5 %", 10 << 20, false, 5, false},
      {"10 MB compressed, 30 %", 10 << 20, true, 30, false},
  };
  Ras(2);
  m_pConnection->Poll();
  DWORD id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPublishedMessages<CCompletion> completions;
    std::vector<uint8_t> bytes(c.size);
    uint32_t seed = 12345;
    for (size_t i = 0; i < bytes.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      // Compressible text for the compressed runs, noise otherwise.
      bytes[i] = c.compressed ? static_cast<uint8_t>("pass 0012 grade "[(i + (seed >> 28)) % 16])
                              : static_cast<uint8_t>(seed >> 16);
    }
    std::ofstream(m_root.File("big.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CPythonPeer peer("office_receiver.py " + std::to_string(m_pConnection->GetLinkPort()) + " " +
                     std::to_string(c.loss) + " " + std::to_string(id) + " " + m_root.File("big.bin") +
                     (c.holes ? " holes" : ""));
    bool requested = false;
    // Real time bounds only a failing run; the tick moves 200 ms for every poll that may send.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!peer.Done() && std::chrono::steady_clock::now() < bound) {
      if (m_pConnection->GetState() != 9 || m_pConnection->AreTransfersAwaitingAnswers())
        MacReceivePass(5);
      else
        m_clock.Advance(200);
      while (MacReceivePass(0) == 1) {
      }
      m_pConnection->Poll();
      if (m_pConnection->GetState() == 9 && !requested) {
        Request("big.bin", 31, ++id, c.compressed ? CFileTransferRequest::kCompress : 0);
        requested = true;
      }
    }
    EXPECT_EQ(peer.Join(), 0) << peer.Output();
    while (MacReceivePass(0) == 1) {
    }
    m_pConnection->Poll();
    // The file list offered at registration is refused by this office and ends without an id.
    std::vector<int> ours;
    for (const CCompletion& c : completions.Messages())
      if (c.GetParam() == static_cast<LONG>(id)) ours.push_back(c.GetEvent());
    EXPECT_EQ(ours, std::vector<int>{eFileTxDelivered}) << peer.Output();
    EXPECT_EQ(m_pConnection->GetTransferCount(), 0u);
    std::error_code error;
    EXPECT_TRUE(!std::filesystem::exists(m_root.File("Data/.Transfer")) ||
                std::filesystem::is_empty(m_root.File("Data/.Transfer"), error));
    // The next office registers anew.
    Make(SSettings{});
    Ras(2);
    m_pConnection->Poll();
  }
}

}  // namespace

// Time-out lines: one per type while it is one of the last two types that timed out; messages
// have their own text, other kinds name the kind.
TEST_F(Connection, SendTimeoutLinesForEachKind) {
  CTraceCapture trace;
  Make(SSettings{kLoopback, 4000, 0, 0});
  MacPendingNotice notice;
  notice.m_descriptor.m_address = kLoopback;
  notice.m_descriptor.m_port = 4000;
  notice.m_attempt = 11;
  const struct {
    uint32_t kind;
    uint16_t code;
  } steps[] = {{kMacMessage, 1017}, {kMacRequest, 1000}, {kMacMessage, 1017},
               {kMacRequest, 1015}, {kMacMessage, 1017}, {kMacInfo, 1014}};
  for (const auto& step : steps) {
    notice.m_kind = step.kind;
    notice.m_descriptor.m_code = step.code;
    EXPECT_EQ(ZOLKSendTimeoutCallback(&notice), 0);
  }
  EXPECT_EQ(trace.Count("Wireless comms message (1017, seq 0) send timeout after 10 retries (127.0.0.1:4000)."), 2u);
  EXPECT_EQ(trace.Count("Wireless comms request (1000, seq 0) send timeout after 10 retries (127.0.0.1:4000)."), 1u);
  EXPECT_EQ(trace.Count("Wireless comms request (1015, seq 0)"), 1u);
  EXPECT_EQ(trace.Count("Wireless comms message type (4) timeout."), 1u);
}

// Link activity is published for a received message at most every 2000 ms.
TEST_F(Connection, LinkActivityAtMostEveryTwoSeconds) {
  ToRunning();
  CPublishedMessages<CRasEvent> ras;
  auto activity = [&] {
    size_t n = 0;
    for (const CRasEvent& e : ras.Messages()) n += e.GetEvent() == 5;
    return n;
  };
  m_clock.Advance(2001);
  FromOffice(1, 20, 0, zolk::ePingMachine);
  Next();
  EXPECT_EQ(activity(), 1u);
  m_clock.Advance(1000);
  FromOffice(1, 21, 0, zolk::ePingMachine);
  Next();
  EXPECT_EQ(activity(), 1u);
  m_clock.Advance(1001);
  FromOffice(1, 22, 0, zolk::ePingMachine);
  Next();
  EXPECT_EQ(activity(), 2u);
}
