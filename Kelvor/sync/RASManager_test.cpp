#include "Kelvor/sync/RASManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/sync/FTPSyncThread.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/kernel/Event.h"
#include "host/testing/Eventually.h"
#include "settings/RegKey.h"
#include "settings/schema/MachineSections.h"

namespace RAS {
namespace {

namespace MA = regid::MachineApplication;
constexpr ESection kSection = ESection::eMachineApplication;
using CRASEvents = CPublishedMessages<CSimpleMessage<ERASManagerEvent, unsigned int>>;
using CDeviceCommands = CPublishedMessages<CSimpleMessage<EDeviceCommandEvent, unsigned int>>;

std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> Request(int value) {
  using Payload = CSimpleMessage<ERASManagerEvent, unsigned int>;
  return std::make_shared<const Payload>(Payload{static_cast<ERASManagerEvent>(value), 0});
}

// An echo that the test answers: it keeps each request until Complete fills its result and sets
// its completion event, as the real sender does when the request ends.
class CFakeEcho : public CPingSender {
 public:
  bool Send(const std::string& address, std::shared_ptr<CPingResult> result, HANDLE completion) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bRefuse || m_pResult) return false;
    m_vecAddresses.push_back(address);
    m_pResult = std::move(result);
    m_hCompletion = completion;
    ++m_nSends;
    return true;
  }
  // Ends the outstanding request; false when there is none.
  bool Complete(uint32_t replies, uint32_t status, bool notSent = false) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pResult) return false;
    *m_pResult = CPingResult{replies, status, notSent};
    m_pResult.reset();
    SetEvent(m_hCompletion);
    return true;
  }
  std::mutex m_lock;
  std::vector<std::string> m_vecAddresses;
  std::shared_ptr<CPingResult> m_pResult;
  HANDLE m_hCompletion = nullptr;
  std::atomic<int> m_nSends{0};
  bool m_bRefuse = false;
};

class RASManagerTest : public ::testing::Test {
 protected:
  RASManagerTest() {
    SetTraceThreshold(RASTraceCategory(), 0);
    SetWireless(true, 3);
  }
  ~RASManagerTest() override {
    SetTraceThreshold(RASTraceCategory(), 1);
    CloseHandle(m_hStart);
  }
  void SetWireless(bool enabled, int radioType) {
    WriteBool(kSection, MA::WirelessCommsEnabled, enabled, eLogNever);
    WriteByte(kSection, MA::WirelessCommsRadioType, static_cast<BYTE>(radioType), eLogNever);
  }
  std::unique_ptr<CRASManager> Make() {
    CDialUpService service;
    service.m_fnSetEntryDialParams = [this](const std::string& apn, const std::string& dial, const std::string& pin) {
      m_vecDialParams.push_back(apn + "|" + dial + "|" + pin);
      return m_bDialParamsSet;
    };
    service.m_fnHostName = [this](std::string* name) {
      *name = m_strHostName;
      return !m_strHostName.empty();
    };
    service.m_fnLookUp = [this](const std::string&, std::string* address, int* error) {
      *address = m_strAddress;
      *error = 11001;
      return m_bLookUp;
    };
    service.m_fnPeerAddress = [this] { return m_strPeer; };
    service.m_pPingSender = m_pEcho;
    return std::make_unique<CRASManager>(m_hStart, std::move(service));
  }
  // The published link values, in order, once `count` have come.
  std::vector<int> LinkEvents(CRASEvents& events, size_t count) {
    if (count) events.WaitFor(count);
    std::vector<int> values;
    for (const auto& event : events.All()) values.push_back(static_cast<int>(event->GetEvent()));
    return values;
  }
  void RunUntil(CRASManager& manager, int state, int limit = 10) {
    for (int i = 0; i < limit && manager.GetState() != state; ++i) manager.RunState();
    ASSERT_EQ(manager.GetState(), state);
  }

  CMachineTestRegistry m_registry{23};
  HANDLE m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::vector<std::string> m_vecDialParams;
  bool m_bDialParamsSet = true;
  std::string m_strHostName = "unit-0042";
  std::string m_strAddress = "10.64.0.7";
  bool m_bLookUp = true;
  std::string m_strPeer = "10.64.0.1";
  std::shared_ptr<CFakeEcho> m_pEcho = std::make_shared<CFakeEcho>();
};

// A module made while the modem is usable starts up; otherwise it waits inactive.
TEST_F(RASManagerTest, StartsUpOnlyWhenWirelessCommunicationIsAvailable) {
  struct SCase {
    bool m_bEnabled;
    int m_nRadioType;
    int m_nState;
    const char* m_pszLine;
  };
  for (const SCase& c : {SCase{true, 3, eStartup, "Startup"}, SCase{true, 0, eInactive, "Inactive"},
                         SCase{false, 3, eInactive, "Inactive"}}) {
    SCOPED_TRACE(c.m_pszLine);
    SetWireless(c.m_bEnabled, c.m_nRadioType);
    CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
    auto manager = Make();
    EXPECT_EQ(manager->GetState(), c.m_nState);
    EXPECT_EQ(manager->GetWait(), 500u);
    EXPECT_EQ(trace.Count(std::string(" - <RAS> ") + c.m_pszLine), 1u);
  }
}

// Startup sets the dial entry of radio type 3 (the PIN unscrambled, never logged), connects and
// announces the link once; a refused entry leaves the manager inactive.
TEST_F(RASManagerTest, StartupSetsTheDialEntryAndConnects) {
  WriteString(kSection, MA::WirelessCommsApn, "internet.site", eLogNever);
  WriteString(kSection, MA::WirelessCommsDialString, "*99#", eLogNever);
  std::vector<BYTE> pin = {'4', '7', '1', '1'};
  FTP::XorScramble(pin);
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(pin.size()), pin.data());
  GetSectionKey(kSection)->SetBlob(MA::WirelessCommsPin, blob, eLogNever);

  CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
  CRASEvents events;
  auto manager = Make();
  manager->RunState();
  EXPECT_EQ(manager->GetState(), eConnecting);
  EXPECT_EQ(m_vecDialParams, (std::vector<std::string>{"internet.site|*99#|4711"}));
  manager->RunState();
  EXPECT_EQ(manager->GetState(), eConnected);
  manager->RunState();  // connected stays, once a second
  EXPECT_EQ(manager->GetWait(), 1000u);
  EXPECT_EQ(LinkEvents(events, 1), (std::vector<int>{2}));
  EXPECT_TRUE(trace.Contains("Entry dial params set"));
  EXPECT_EQ(trace.Count("4711"), 0u);

  m_bDialParamsSet = false;
  auto refused = Make();
  refused->RunState();
  EXPECT_EQ(refused->GetState(), eInactive);
  EXPECT_TRUE(trace.Contains("SetEntryDialParams failure. Status = "));

  // Other radio types set nothing and still connect.
  SetWireless(true, 2);
  m_vecDialParams.clear();
  auto other = Make();
  other->RunState();
  EXPECT_EQ(other->GetState(), eConnecting);
  EXPECT_TRUE(m_vecDialParams.empty());
}

// Two starts in a row: each goes through restart and startup; one "disconnected" when the
// first left the connected state and one "connected" at the end. A stop while connected
// announces "disconnected" twice, and the manager ends inactive.
TEST_F(RASManagerTest, TheLinkEventsOfStartsAndStops) {
  CDeviceCommands commands;
  CRASEvents events;
  auto manager = Make();
  RunUntil(*manager, eConnected);
  manager->ProcessMessage(Request(0));
  EXPECT_EQ(manager->GetState(), eRestart);
  manager->ProcessMessage(Request(0));
  manager->RunState();
  EXPECT_EQ(manager->GetState(), eStartup);
  RunUntil(*manager, eConnected);
  EXPECT_EQ(LinkEvents(events, 3), (std::vector<int>{2, 3, 2}));

  manager->ProcessMessage(Request(1));
  EXPECT_EQ(manager->GetState(), eDisconnected);
  RunUntil(*manager, eInactive);
  EXPECT_EQ(LinkEvents(events, 5), (std::vector<int>{2, 3, 2, 3, 3}));

  // Its own announcements and the office link's traffic change nothing.
  for (const int value : {2, 3, 5, 7}) manager->ProcessMessage(Request(value));
  EXPECT_EQ(manager->GetState(), eInactive);
  EXPECT_EQ(commands.Count(), 0u);  // radio type 3: no modem power command

  // Radio type 1 powers the modem on a start; with the modem unusable a start disconnects.
  SetWireless(true, 1);
  manager->ProcessMessage(Request(0));
  SetWireless(false, 1);
  manager->ProcessMessage(Request(0));
  EXPECT_EQ(manager->GetState(), eDisconnecting);
  commands.WaitFor(2);
  std::vector<int> sent;
  for (const auto& command : commands.All()) sent.push_back(static_cast<int>(command->GetEvent()));
  EXPECT_EQ(sent, (std::vector<int>{3, 4}));
}

// The dial service's notifications through the "RasDialWin" window: the table of reactions, an
// error repeated being logged once, 602 going to the address lookup.
TEST_F(RASManagerTest, DialNotificationsMoveTheStates) {
  CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
  auto manager = Make();
  const HWND window = ::CreateWindowEx(0, kWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, manager.get());
  ASSERT_NE(window, nullptr);
  struct SCase {
    unsigned m_nConnectionState;
    unsigned m_nError;
    int m_nState;  // after the notification; -1: unchanged
    const char* m_pszLine;
  };
  const SCase cases[] = {
      {0, 0, -1, "Open port message"},
      {5, 0, -1, "Authenticate message"},
      {6, 0, -1, "Authenticated message"},
      {6, 649, eDisconnecting, "Authentication failed: 649 ERROR_NO_DIALIN_PERMISSION"},
      {6, 1, eDisconnecting, "Authentication failed: 1 unknown"},
      {0x2000, 0, eDialComplete, "Connection message"},
      {0x2001, 602, eDialComplete, "Disconnected message"},
      {0x2001, 678, eRetry, "Disconnecting message. Code=678"},
      {0x99, 0, -1, "Dial window message: State "},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszLine);
    manager->SetState(eDialling, 0);
    const size_t before = trace.Count(c.m_pszLine);
    ::SendMessage(window, kDialEventMessage, c.m_nConnectionState, c.m_nError);
    EXPECT_EQ(manager->GetState(), c.m_nState < 0 ? static_cast<int>(eDialling) : c.m_nState);
    EXPECT_EQ(trace.Count(c.m_pszLine), before + 1);
  }
  // The same disconnect code again: retried, not logged again; a new code is logged.
  for (const unsigned code : {678u, 678u, 680u}) ::SendMessage(window, kDialEventMessage, 0x2001, code);
  EXPECT_EQ(trace.Count("Disconnecting message. Code=678"), 1u);
  EXPECT_EQ(trace.Count("Disconnecting message. Code=680"), 1u);
  EXPECT_EQ(manager->GetState(), eRetry);
  ::DestroyWindow(window);
}

// After a dial the client address is looked up: a failure at either step goes back to
// connecting after a second; success connects at once.
TEST_F(RASManagerTest, TheClientAddressAfterADial) {
  struct SCase {
    std::string m_strHost;
    bool m_bLookUp;
    std::string m_strAddress;
    int m_nState;
    DWORD m_dwWait;
    const char* m_pszLine;
  };
  const SCase cases[] = {
      {"", true, "", eConnecting, 1000, "Get hostname error (-1)"},
      {"unit-0042", false, "", eConnecting, 1000, "Get hostbyname error. (11001)"},
      {"unit-0042", true, "10.64.0.7", eConnected, 0, "Client Address = 10.64.0.7"},
      {"unit-0042", true, "", eConnected, 0, "Client Address = unknown"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszLine);
    m_strHostName = c.m_strHost;
    m_bLookUp = c.m_bLookUp;
    m_strAddress = c.m_strAddress;
    CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
    auto manager = Make();
    manager->SetState(eDialComplete, 0);
    manager->RunState();
    EXPECT_EQ(manager->GetState(), c.m_nState);
    EXPECT_EQ(manager->GetWait(), c.m_dwWait);
    EXPECT_TRUE(trace.Contains(c.m_pszLine));
  }
}

// Running as a module: it connects, handles the requests that come over the bus (a stop takes it
// down), and going away hangs up without announcing the link as down.
TEST_F(RASManagerTest, AsAModuleItConnectsAndLeavesQuietly) {
  CRASEvents events;
  CDrivenTickClock clock;
  {
    auto manager = Make();
    ASSERT_TRUE(manager->Start());
    SetEvent(m_hStart);
    // Startup and connecting each run after one wait of the module.
    for (int i = 0; i < 10 && events.Count() == 0; ++i) {
      WaitForSingleObject(manager->GetWaitingEvent(), 10000);
      clock.Advance(1000);
    }
    ASSERT_EQ(LinkEvents(events, 1), (std::vector<int>{2}));
    PublishRASManagerEvent(1, 0);
    // Disconnected by the state change and by the stop handling.
    EXPECT_EQ(LinkEvents(events, 4), (std::vector<int>{2, 1, 3, 3}));
    for (int i = 0; i < 10 && manager->GetState() != eInactive; ++i) {
      WaitForSingleObject(manager->GetWaitingEvent(), 10000);
      clock.Advance(1000);
    }
    EXPECT_EQ(manager->GetState(), eInactive);
    manager->Die(10000);
  }
  EXPECT_EQ(LinkEvents(events, 0), (std::vector<int>{2, 1, 3, 3}));
}

}  // namespace
}  // namespace RAS

namespace RAS {
namespace {

using States = std::vector<std::pair<int, DWORD>>;

class RASPingTest : public RASManagerTest {
 protected:
  RASPingTest() {
    RunUntil(*m_pManager, eConnected);
    m_trace.Clear();
  }
  // One keep-alive ping from the connected state's step to its result, handed over as the
  // module's thread does when extra wait handle 0 is signalled.
  void Ping(uint32_t replies, uint32_t status) {
    m_pManager->RunState();
    ASSERT_TRUE(m_pManager->IsPingOutstanding());
    ASSERT_EQ(m_pManager->GetWaitObjectCount(), 3u);  // stop, queue and the ping's completion
    ASSERT_TRUE(m_pEcho->Complete(replies, status));
    m_pManager->OnWaitHandleSignalled(0);
    EXPECT_EQ(m_pManager->GetWaitObjectCount(), 2u);
    EXPECT_FALSE(m_pManager->IsPingOutstanding());
    m_states.emplace_back(m_pManager->GetState(), m_pManager->GetWait());
  }

  CDrivenTickClock m_clock{20000};
  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  std::unique_ptr<CRASManager> m_pManager = Make();
  States m_states;
};

// The results of pings in a row: each one's state and wait, the failure count after the last and
// the lines written.
TEST_F(RASPingTest, ResultsMoveTheConnectedState) {
  struct SCase {
    const char* m_pszName;
    bool m_bKeepLink;
    std::vector<std::pair<uint32_t, uint32_t>> m_pings;  // reply count, IP status
    States m_states;
    int m_nFailures;
    std::vector<std::pair<const char*, size_t>> m_lines;
  };
  const char* const kTimedOut = "RAS: No Ping Response (Request timed out)";
  const char* const kRedial = "RAS: No Ping Response three times in a row. Reconnnecting...";
  const SCase cases[] = {
      {"a reply after two failures",
       false,
       {{0, 11010}, {0, 11010}, {1, 0}},
       {{6, 0}, {6, 0}, {6, 10000}},
       0,
       {{kTimedOut, 2}, {kRedial, 0}}},
      {"three time-outs redial",
       false,
       {{0, 11010}, {0, 11010}, {0, 11010}},
       {{6, 0}, {6, 0}, {8, 5000}},
       0,
       {{kTimedOut, 3}, {kRedial, 1}}},
      {"an unnamed status is its number", false, {{0, 11004}}, {{6, 0}}, 1, {{"RAS: No Ping Response (11004)", 1}}},
      {"a kept link keeps its rhythm",
       true,
       {{0, 11010}, {0, 11003}, {0, 11010}, {0, 11010}, {0, 11010}},
       {{6, 10000}, {6, 10000}, {6, 10000}, {6, 10000}, {6, 10000}},
       5,
       {{kTimedOut, 4}, {"RAS: No Ping Response (Destination host unreachable)", 1}, {kRedial, 0}}},
      {"a kept link's count ends with a reply",
       true,
       {{0, 11010}, {0, 11010}, {0, 11010}, {1, 0}},
       {{6, 10000}, {6, 10000}, {6, 10000}, {6, 10000}},
       0,
       {{kTimedOut, 3}, {kRedial, 0}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    m_pManager = Make();
    RunUntil(*m_pManager, eConnected);
    m_pManager->SetKeepLink(c.m_bKeepLink);
    m_trace.Clear();
    m_states.clear();
    for (const auto& [replies, status] : c.m_pings) Ping(replies, status);
    EXPECT_EQ(m_states, c.m_states);
    EXPECT_EQ(m_pManager->GetFailureCount(), c.m_nFailures);
    for (const auto& [line, count] : c.m_lines) EXPECT_EQ(m_trace.Count(line), count) << line;
  }
  EXPECT_EQ(m_pEcho->m_vecAddresses.back(), "10.64.0.1");
}

// A reply stores the program tick as the last activity; the redial announces the link as down.
TEST_F(RASPingTest, AReplyIsActivityAndTheRedialTakesTheLinkDown) {
  EXPECT_EQ(m_pManager->GetLastActivity(), 0u);
  m_clock.Advance(700);
  Ping(1, 0);
  EXPECT_EQ(m_pManager->GetLastActivity(), 20700u);
  m_clock.Advance(10000);
  CRASEvents events;
  for (int i = 0; i < 3; ++i) Ping(0, 11010);
  EXPECT_EQ(m_pManager->GetLastActivity(), 20700u);
  EXPECT_EQ(LinkEvents(events, 1), (std::vector<int>{3}));
  RunUntil(*m_pManager, eInactive);
}

// Another extra handle only drops the list; with no result held nothing else happens; a result
// that comes after the link left the connected state is not acted on.
TEST_F(RASPingTest, OtherHandlesMissingAndLateResultsAreDropped) {
  m_pManager->RunState();
  ASSERT_TRUE(m_pEcho->Complete(0, 11010));
  m_pManager->OnWaitHandleSignalled(1);
  EXPECT_EQ(m_pManager->GetWaitObjectCount(), 2u);
  EXPECT_TRUE(m_pManager->IsPingOutstanding());  // index 1 did not take it
  EXPECT_EQ(m_pManager->GetWait(), 1000u);
  // Its completion was dropped from the wait: the next step waits for it again, sending nothing.
  m_pManager->RunState();
  EXPECT_EQ(m_pEcho->m_nSends, 1);
  EXPECT_EQ(m_pManager->GetWaitObjectCount(), 3u);
  m_pManager->OnWaitHandleSignalled(0);
  m_pManager->OnWaitHandleSignalled(0);  // none held now
  EXPECT_EQ(m_pManager->GetFailureCount(), 1);
  EXPECT_EQ(m_trace.Count("RAS: No Ping Response"), 1u);

  // A stop while a ping is out: its reply does not bring the link back.
  CRASEvents events;
  m_pManager->RunState();
  m_pManager->ProcessMessage(Request(1));
  ASSERT_TRUE(m_pEcho->Complete(1, 0));
  m_pManager->OnWaitHandleSignalled(0);
  EXPECT_EQ(m_pManager->GetState(), eDisconnected);
  EXPECT_EQ(LinkEvents(events, 2), (std::vector<int>{3, 3}));
}

// A request the system refused to send (no unprivileged ICMP here) says nothing of the link: it
// is kept at the 10 s rhythm, uncounted, and said once.
TEST_F(RASPingTest, ARefusedEchoSocketKeepsTheLink) {
  for (int i = 0; i < 4; ++i) {
    m_pManager->RunState();
    ASSERT_TRUE(m_pEcho->Complete(0, 11050, true));
    m_pManager->OnWaitHandleSignalled(0);
    EXPECT_EQ(m_pManager->GetState(), eConnected);
    EXPECT_EQ(m_pManager->GetWait(), 10000u);
  }
  EXPECT_EQ(m_pManager->GetFailureCount(), 0);
  EXPECT_EQ(m_trace.Count("Keep-alive ping not possible (11050): the link is not checked"), 1u);
  EXPECT_EQ(m_trace.Count("RAS: No Ping Response"), 0u);
}

// Without a peer address no ping goes (said once); a busy sender leaves no result held.
TEST_F(RASPingTest, NoPeerOrABusySenderSendsNothing) {
  m_strPeer.clear();
  m_pManager->RunState();
  m_pManager->RunState();
  EXPECT_EQ(m_trace.Count("No peer address for the keep-alive ping"), 1u);
  m_strPeer = "10.64.0.1";
  m_pEcho->m_bRefuse = true;
  m_pManager->RunState();
  EXPECT_EQ(m_pEcho->m_nSends, 0);
  EXPECT_FALSE(m_pManager->IsPingOutstanding());
  EXPECT_EQ(m_pManager->GetState(), eConnected);
  EXPECT_EQ(m_pManager->GetWait(), 1000u);
}

// On the module's own thread: the ping's completion wakes the loop, a reply holds the next check
// for 10 s of the program tick, a missing reply sends the next one at once.
TEST_F(RASPingTest, TheModuleThreadPingsAtTheResultsRhythm) {
  m_pManager.reset();
  auto manager = Make();
  ASSERT_TRUE(manager->Start());
  SetEvent(m_hStart);
  for (int i = 0; i < 10 && m_pEcho->m_nSends == 0; ++i) {
    WaitForSingleObject(manager->GetWaitingEvent(), 10000);
    m_clock.Advance(1000);
  }
  ASSERT_TRUE(host::testing::Eventually([&] { return m_pEcho->m_nSends == 1; }));
  const DWORD replied = m_clock.Now();
  ASSERT_TRUE(m_pEcho->Complete(1, 0));
  EXPECT_TRUE(
      host::testing::Eventually([&] { return manager->GetWait() == 10000u && manager->GetLastActivity() == replied; }));
  WaitForSingleObject(manager->GetWaitingEvent(), 10000);
  EXPECT_EQ(m_pEcho->m_nSends, 1);  // the next check waits for the tick
  // The 10 s run from the loop's next wait, which may begin just after an advance.
  for (int i = 0; i < 3 && m_pEcho->m_nSends == 1; ++i) {
    m_clock.Advance(10000);
    host::testing::Eventually([&] { return m_pEcho->m_nSends == 2; }, 500);
  }
  ASSERT_EQ(m_pEcho->m_nSends, 2);
  ASSERT_TRUE(m_pEcho->Complete(0, 11010));
  ASSERT_TRUE(host::testing::Eventually([&] { return m_pEcho->m_nSends == 3; }));
  EXPECT_EQ(manager->GetFailureCount(), 1);
  EXPECT_TRUE(manager->Die(10000));
}

}  // namespace
}  // namespace RAS
