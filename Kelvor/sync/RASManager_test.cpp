#include "Kelvor/sync/RASManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/sync/FTPSyncThread.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/kernel/Event.h"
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
