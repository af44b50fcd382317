// The I/O switches handler with injected switch states, on the driven program tick; the test
// plays the I/O manager thread (heartbeats served by hand).

#include "devices/framework/IOSwitchesDeviceHandler.h"

#include <gtest/gtest.h>

#include <optional>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/AutoManualSwitchState.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/SwitchTestServices.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using testing_can::CInjectedSwitchInputs;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CToggle = CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>;
using Handler = CIOSwitchesDeviceHandler;

// Short names for the switch states, so that the tables and traces below stay readable. On the
// raise/lower channel 1 lowers and 3 raises; on an auto/manual channel 1 is manual and 3 is auto.
constexpr LONG k1 = Handler::kStateContact1;
constexpr LONG k3 = Handler::kStateContact3;
constexpr LONG kCentre = Handler::kStateCentre;
constexpr LONG kNA = Handler::kStateNotAvailable;

// The elements of a vector from index `from` on.
template <class T>
std::vector<T> From(const std::vector<T>& all, size_t from) {
  // Requires `from` to be at most the size. The collectors keep the messages of earlier handlers,
  // so tests note the size first and compare what was added after it: with 2 old events and 4 new
  // ones, From(events, 2) gives the 4 new ones.
  return std::vector<T>(all.begin() + static_cast<long>(from), all.end());
}

CIOSwitchesWiring MultiSwitch() {
  CIOSwitchesWiring wiring;
  wiring.m_bMultiSwitch = true;
  return wiring;
}
CIOSwitchesWiring LoggingSwitch() {
  CIOSwitchesWiring wiring;
  wiring.m_bLoggingSwitch = true;
  return wiring;
}
CIOSwitchesWiring HorizontalOffset() {
  CIOSwitchesWiring wiring;
  wiring.m_bHorizontalOffsetSwitch = true;
  return wiring;
}

// A test writes a switch state into the injected inputs, a heartbeat makes the handler poll them,
// and the collectors record what it publishes. The side codes in the expected messages are 4 for
// left, 1 for right and 2 for auxiliary; a new handler starts with current side 5 until UI event
// 91 or 92 is served.
class IOSwitchesTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_registry.BuildSections(24, false);
    m_registry.ValidateEntries(false);
    // Must precede Make, because a handler takes its valve number and drives from these settings.
    // The two drives differ on purpose: 200 can only come from a raise and 150 only from a lower.
    SetApplicationRegistry(&m_registry);
    Controls()->SetByte(regid::Controls::RaiseSwitchValveDrive, 200, eLogNever);
    Controls()->SetByte(regid::Controls::LowerSwitchValveDrive, 150, eLogNever);
  }
  void TearDown() override {
    // The handler goes first, while the application registry is still set and the collectors still
    // listen; deleting a handler that is driving publishes a stop.
    m_pHandler.reset();
    SetApplicationRegistry(nullptr);
  }

  CKelvorRegKey* Controls() { return m_registry.GetControlsRegKey(); }
  // The new handler is built before the assignment deletes the old one, so a stop from an old
  // handler that was still driving comes after the new one's detection messages. Any reference
  // from an earlier Make dangles from here on. Both handlers share m_pInputs unless the test
  // replaces it first, so switch positions carry over.
  Handler& Make(const CIOSwitchesWiring& wiring) {
    m_pHandler =
        std::make_unique<Handler>([this](int direction) { m_directions.push_back(direction); }, 0, wiring, m_pInputs);
    return *m_pHandler;
  }
  // One heartbeat, 100 ms after the previous one, served as the I/O manager thread would.
  void Beat() {
    // Advances the clock by 100 ms and publishes the heartbeat; the handler acts on it only in
    // Serve. Expected ticks are therefore counted in beats: something published two beats ago
    // carries Now() - 200.
    m_bench.Heartbeat(100);
    CDeviceHandlerTestBench::Serve(*m_pHandler);
  }
  // Includes one beat, so each Set costs 100 ms and counts as one heartbeat for a held raise/lower
  // switch.
  void Set(DWORD channel, LONG state, LONG level = 0) {
    m_pInputs->m_alStates[channel] = state;
    m_pInputs->m_alLevels[channel] = level;
    Beat();
  }
  // Publishing only delivers the event to the handler; the current side changes when the handler
  // is next served, by an explicit Serve or by the next beat.
  static void PublishUIEvent(int event) {
    (new CMessage<CUIEvent>(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0})))
        ->PublishSynchronous();
  }
  // The UI events other than the side choices the test itself sends, as {event, parameter}.
  std::vector<std::pair<int, unsigned>> Events() const {
    std::vector<std::pair<int, unsigned>> events;
    for (const CUIEvent& event : m_events.Messages()) {
      const int value = static_cast<int>(event.GetEvent());
      if (value != 91 && value != 92) events.emplace_back(value, event.GetParam());
    }
    return events;
  }
  std::vector<CAutoManualSwitchState> AutoManual() const {
    std::vector<CAutoManualSwitchState> states = m_autoManual.Messages();
    // The tick is cleared so that comparisons cover side and auto flag alone. Tests that check the
    // tick read m_autoManual directly.
    for (CAutoManualSwitchState& state : states) state.m_dwTick = 0;
    return states;
  }
  // The drives published, as {valve, direction, drive}, each checked for one entry and the
  // drive time-out.
  std::vector<std::array<int, 3>> Drives() const {
    // The expectations run on every container collected so far, at each call, so a stop is held to
    // the same one entry and time-out as a drive.
    std::vector<std::array<int, 3>> drives;
    for (const CValveDriveContainer& container : m_drives.Messages()) {
      EXPECT_EQ(container.GetCount(), 1);
      EXPECT_EQ(container.m_dwDriveTimeoutMs, Handler::kDriveTimeoutMs);
      const CValveDriveEntry& entry = container.GetEntry(0);
      drives.push_back({entry.m_nValve, entry.m_nDirection, entry.m_nDrive});
    }
    return drives;
  }

  // Members are destroyed in reverse order. The handler stays last because its direction sink
  // writes to m_directions and its destructor may still publish to the collectors.
  CTemporaryHive m_hive;
  CRegistry m_registry;
  testing_can::CSwitchTestServicesScope m_services;
  CDeviceHandlerTestBench m_bench;
  CTraceCapture m_trace;
  // Shared with the handler, so a test can change the inputs under a running handler and still
  // read the restore count after deleting it.
  std::shared_ptr<CInjectedSwitchInputs> m_pInputs = std::make_shared<CInjectedSwitchInputs>();
  CPublishedMessages<CValveDriveContainer> m_drives;
  CPublishedMessages<CAutoManualSwitchState> m_autoManual;
  CPublishedMessages<CUIEvent> m_events;
  CPublishedMessages<CToggle> m_toggles;
  std::vector<int> m_directions;
  std::unique_ptr<Handler> m_pHandler;
};

TEST_F(IOSwitchesTest, ChannelTablesPerWiring) {
  struct Row {
    const char* wiring;
    CIOSwitchesWiring value;
    DWORD channel;
    const char* name;
    const char* validOf134And7;  // '+' valid, '-' not, for states 1, 3, 4 and 7
  };
  const Row rows[] = {
      {"multi", MultiSwitch(), 0, "Aux. Auto/Manual", "++--"},
      {"multi", MultiSwitch(), 1, "Left Auto/Manual", "++--"},
      {"multi", MultiSwitch(), 2, "Right Auto/Manual", "++--"},
      {"multi", MultiSwitch(), 3, "Left Inc/Dec", "+++-"},
      {"multi", MultiSwitch(), 4, "Right Inc/Dec", "+++-"},
      {"multi", MultiSwitch(), 5, "Unused", "----"},
      {"multi", MultiSwitch(), 6, "Reversing", "++--"},
      {"logging", LoggingSwitch(), 0, "Unused", "----"},
      {"logging", LoggingSwitch(), 1, "Logging On/Off", "++--"},
      {"logging", LoggingSwitch(), 2, "Unused", "----"},
      {"logging", LoggingSwitch(), 5, "Unused", "----"},
      {"logging", LoggingSwitch(), 6, "Unused", "----"},
      {"plain", CIOSwitchesWiring{}, 0, "Unused", "----"},
      {"plain", CIOSwitchesWiring{}, 1, "Auto/Manual", "++--"},
      {"plain", CIOSwitchesWiring{}, 2, "V Offset", "+++-"},
      {"plain", CIOSwitchesWiring{}, 3, "Unused", "----"},
      {"plain", CIOSwitchesWiring{}, 4, "Unused", "----"},
      {"plain", CIOSwitchesWiring{}, 5, "Raise/Lower", "+++-"},
      {"plain", CIOSwitchesWiring{}, 6, "Reversing", "++--"},
      {"horizontal", HorizontalOffset(), 2, "H Offset", "+++-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.wiring) + " channel " + std::to_string(row.channel));
    // Valid for this row only: the next Make deletes the handler behind it.
    const Handler& handler = Make(row.value);
    EXPECT_EQ(handler.GetChannelName(row.channel), row.name);
    EXPECT_EQ(handler.IsChannelUsed(row.channel), std::string(row.name) != "Unused");
    // Same order as the characters of validOf134And7. For "+++-" index 2 is the centre, valid on a
    // three-position switch, and index 3 is state 7, which is invalid on every channel listed.
    const LONG states[] = {k1, k3, kCentre, kNA};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(handler.IsStateValid(row.channel, states[i]), row.validOf134And7[i] == '+');
  }
  EXPECT_EQ(m_pHandler->GetSystemDevice(), 82);
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_strSystemDeviceName, "IOSwitches");
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_bPreferredAddress, 255);
}

TEST_F(IOSwitchesTest, OffsetSwitchesFollowTheSideAndHaveOppositeSenses) {
  Handler& handler = Make(CIOSwitchesWiring{});
  EXPECT_EQ(handler.GetCurrentSide(), 5);
  PublishUIEvent(91);
  CDeviceHandlerTestBench::Serve(handler);
  EXPECT_EQ(handler.GetCurrentSide(), 4);
  Set(2, k1);  // the single V offset switch: state 1 is event 25
  PublishUIEvent(92);
  CDeviceHandlerTestBench::Serve(handler);
  Set(2, k3);
  // The centre is valid here but gives no event, so only two are expected: 25 with side 4, then 24
  // with side 1 after the side has changed.
  Set(2, kCentre);
  EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned>>{{25, 4}, {24, 1}}));

  // This handler starts at side 5, yet its events carry 4 and 1: with the multi-switch wiring the
  // channel gives the side, not the current side. Channel 3 is left and channel 4 right.
  Make(MultiSwitch());  // increment/decrement switches: state 3 is event 25
  const size_t before = Events().size();
  Set(3, k3);
  Set(3, k1);
  Set(4, k3);
  Set(4, kCentre);
  Set(4, k1);
  EXPECT_EQ(From(Events(), before), (std::vector<std::pair<int, unsigned>>{{25, 4}, {24, 4}, {25, 1}, {24, 1}}));

  // Horizontal steps use their own events, 147 for state 1 and 146 for state 3, with parameter 0
  // instead of a side.
  Make(HorizontalOffset());
  const size_t horizontalStart = Events().size();
  Set(2, k1);
  Set(2, k3);
  Set(1, k1);  // channel 1 with the horizontal offset switch: event 84
  EXPECT_EQ(From(Events(), horizontalStart), (std::vector<std::pair<int, unsigned>>{{147, 0}, {146, 0}, {84, 0}}));
}

TEST_F(IOSwitchesTest, PlainAutoManualSwitchTogglesTheCurrentSideAndLoggingSwitchLogs) {
  Make(CIOSwitchesWiring{});
  PublishUIEvent(92);
  CDeviceHandlerTestBench::Serve(*m_pHandler);
  Set(1, k1);
  Set(1, k3);  // only state 1 toggles
  ASSERT_EQ(m_toggles.Messages().size(), 1u);
  EXPECT_EQ(m_toggles.Messages()[0].GetValue().first, 1);
  // The toggle came from the first of the two Sets, one beat ago, hence the 100 ms.
  EXPECT_EQ(m_toggles.Messages()[0].GetValue().second, m_bench.m_clock.Now() - 100);

  Make(LoggingSwitch());
  const size_t before = Events().size();
  // State 3 goes in first to show that it adds nothing; the single new event comes from state 1.
  Set(1, k3);
  Set(1, k1);
  ASSERT_EQ(Events().size(), before + 1);
  EXPECT_EQ(Events().back(), (std::pair<int, unsigned>{84, 0}));
}

TEST_F(IOSwitchesTest, MultiSwitchAutoManualStatesAndAnInvalidCentre) {
  // Set before Make because detection runs during construction. Having been seen in manual there,
  // the left switch may go to auto on its first move to 3.
  m_pInputs->Preset(1, k1);  // the left switch in manual at start-up
  Make(MultiSwitch());
  EXPECT_EQ(AutoManual(), (std::vector<CAutoManualSwitchState>{{4, 0, 0}, {1, 0, 0}, {2, 0, 0}}))
      << "the detected positions of channels 1, 2 and 0";
  Set(1, k3);
  Set(1, kCentre);  // invalid on a two-position channel
  Set(0, k3);
  const std::vector<CAutoManualSwitchState> states = AutoManual();
  ASSERT_EQ(states.size(), 6u);
  // Left goes to auto with state 3, and the invalid centre then puts it back to manual instead of
  // leaving the last position in force.
  EXPECT_EQ(states[3], (CAutoManualSwitchState{4, 1, 0}));
  EXPECT_EQ(states[4], (CAutoManualSwitchState{4, 0, 0}));
  EXPECT_EQ(states[5], (CAutoManualSwitchState{2, 0, 0})) << "aux read auto at start-up (7, never seen manual)";
  // Index 3 is the message of the first of three Sets, two beats before the present tick.
  EXPECT_EQ(m_autoManual.Messages()[3].m_dwTick, m_bench.m_clock.Now() - 200);
}

TEST_F(IOSwitchesTest, AnAutoPositionAtDetectionReadsManualUntilTheSwitchIsMovedToAuto) {
  m_pInputs->m_alStates = {k3, k3, k3, kCentre, kCentre, kNA, kNA};  // every auto/manual switch left in auto
  Make(MultiSwitch());
  EXPECT_EQ(AutoManual(), (std::vector<CAutoManualSwitchState>{{4, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(m_trace.Count("Left Auto/Manual switch is in auto at start-up: reported as manual"), 1u);
  Beat();  // the first poll sees every switch as changed, still in auto
  // Covers the three detected states as well as whatever the first poll added: a change reported
  // for a switch already in auto must not count as a move to auto.
  for (const CAutoManualSwitchState& state : AutoManual()) EXPECT_EQ(state.m_bAuto, 0) << int(state.m_bSide);

  // Passing through manual arms the channel; without this step the following 3 would again be
  // reported as manual.
  Set(1, k1);
  Set(1, k3);  // the operator moves it to auto
  EXPECT_EQ(AutoManual().back(), (CAutoManualSwitchState{4, 1, 0}));

  const size_t before = AutoManual().size();
  // Detection disarms the channels again. The left switch still stands at 3 and was honoured as
  // auto a moment ago, yet it is reported as manual.
  m_pHandler->DetectInitialStates();  // a rebuild of the I/O manager
  EXPECT_EQ(From(AutoManual(), before), (std::vector<CAutoManualSwitchState>{{4, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
}

TEST_F(IOSwitchesTest, WiringErrorsGiveOneLinePerTenSecondsPerChannelWithTheirCount) {
  Make(MultiSwitch());
  const std::string text = "Error condition detected on Left Auto/Manual switch channel.";
  // Centre and 7 are both invalid on this channel, and alternating them makes each beat a change,
  // since Poll reports changes only. 20 beats of 100 ms give 20 errors in 2 s.
  for (int i = 0; i < 20; ++i) Set(1, i % 2 == 0 ? kCentre : kNA);  // 20 errors in 2 s
  EXPECT_EQ(m_trace.Count(text), 0u) << "the first interval started at construction";
  // 80 beats without a new error bring the time since construction to 10 s. The line with the
  // count thus comes out on a plain heartbeat and needs no further error to release it.
  for (int i = 0; i < 80; ++i) Beat();  // to 10 s
  ASSERT_EQ(m_trace.Count(text), 1u);
  EXPECT_NE(m_trace.Matching(text)[0].find("ERROR - [20 times in 10000ms] " + text), std::string::npos)
      << m_trace.Matching(text)[0];
  Set(1, kCentre);
  Set(1, kNA);
  // The two errors took 200 ms and these beats add 10 s, so a second interval ends with a count of
  // 2, not 22: the count restarts after each line.
  for (int i = 0; i < 100; ++i) Beat();
  EXPECT_EQ(m_trace.Count("[2 times in 10000ms] " + text), 1u);
  for (int i = 0; i < 200; ++i) Beat();
  EXPECT_EQ(m_trace.Count(text), 2u) << "no errors, no lines";

  Set(2, kCentre);
  EXPECT_EQ(m_trace.Count("Right Auto/Manual"), 0u) << "each channel keeps its own interval, which has passed";

  // Verbose logging: every error at once, with its state and level.
  m_registry.GetCommonApplicationRegKey()->SetBool(regid::CommonApplication::VerboseMSSSwitchErrorLogging, true,
                                                   eLogNever);
  // A new handler is made so that the verbose setting applies. Its error line comes at once,
  // without an interval, and carries the level given to Set as the ADC value.
  Make(MultiSwitch());
  Set(6, kCentre, 512);
  EXPECT_EQ(m_trace.Count("ERROR - Error condition detected on Reversing switch channel. (State = 4, ADC = 512) "), 1u);
}

TEST_F(IOSwitchesTest, AHeldRaiseLowerSwitchDrivesOncePerHeartbeatAndTheCentreStopsOnce) {
  Make(CIOSwitchesWiring{});
  PublishUIEvent(91);
  // Set includes the first beat, so with the two that follow the switch is held for three
  // heartbeats and three containers are expected, each with the lower drive of 150.
  Set(5, k1);  // lower
  Beat();
  Beat();
  EXPECT_EQ(Drives(), (std::vector<std::array<int, 3>>{{1, 1, 150}, {1, 1, 150}, {1, 1, 150}}));
  EXPECT_EQ(AutoManual().back(), (CAutoManualSwitchState{4, 0, 0})) << "touching raise/lower drops the side to manual";
  Set(5, kCentre);
  Beat();
  Beat();
  EXPECT_EQ(Drives().size(), 4u);
  // A stop is direction 1 with drive 0, so it differs from a lower command only in its drive.
  EXPECT_EQ(Drives().back(), (std::array<int, 3>{1, 1, 0})) << "one stop, then nothing";
  Set(5, k3);  // raise
  EXPECT_EQ(Drives().back(), (std::array<int, 3>{1, 2, 200}));
}

TEST_F(IOSwitchesTest, EveryWayOutOfDrivingSendsOneStop) {
  struct Exit {
    const char* name;
    std::function<void(IOSwitchesTest&)> leave;
  };
  const Exit exits[] = {
      {"state 7", [](IOSwitchesTest& t) { t.Set(5, kNA); }},
      {"an invalid state", [](IOSwitchesTest& t) { t.Set(5, 9); }},
      {"switch inputs gone",
       [](IOSwitchesTest& t) {
         // The inputs disappear while the handler runs; it notices on the next heartbeat, and the
         // beat here is what brings the stop.
         t.m_pInputs->m_bExist = false;
         t.Beat();
       }},
      {"manual restart", [](IOSwitchesTest& t) { t.m_pHandler->StartManualRestart(); }},
      {"Stop", [](IOSwitchesTest& t) { t.m_pHandler->Stop(); }},
      {"deletion", [](IOSwitchesTest& t) { t.m_pHandler.reset(); }},
  };
  for (const Exit& exit : exits) {
    SCOPED_TRACE(exit.name);
    // The exits leave the inputs altered (state 9, or no inputs at all), so each case starts with
    // new ones, replaced before Make hands them to the handler.
    m_pInputs = std::make_shared<CInjectedSwitchInputs>();
    Make(CIOSwitchesWiring{});
    Set(5, k3);
    // Counted after the first raise container, so exactly one more message, the stop, may follow.
    // Restart, Stop and deletion publish it without a heartbeat.
    const size_t driving = Drives().size();
    ASSERT_EQ(Drives().back(), (std::array<int, 3>{1, 2, 200}));
    exit.leave(*this);
    ASSERT_EQ(Drives().size(), driving + 1);
    // The switch was raising with direction 2, but the stop has direction 1 and drive 0 whichever
    // way the valve was driven.
    EXPECT_EQ(Drives().back(), (std::array<int, 3>{1, 1, 0}));
    // Null after the deletion case. After a restart or Stop the injected switch still reads 3, so
    // these beats show that a switch that is merely held does not resume driving; that takes a new
    // change.
    if (m_pHandler) {
      Beat();
      Beat();
      EXPECT_EQ(Drives().size(), driving + 1) << "nothing after the stop";
    }
  }
}

TEST_F(IOSwitchesTest, ValveNumberAndDrivesFromTheSettingsUnlessTheMachineDrivesItsValves) {
  Controls()->SetByte(regid::Controls::ValveModule, 6, eLogNever);
  Controls()->SetByte(regid::Controls::LeftProgrammableValveNumber, 9, eLogNever);
  Make(CIOSwitchesWiring{});
  EXPECT_EQ(m_pHandler->GetValveNumber(), 9);
  Set(5, k1);
  EXPECT_EQ(Drives().back(), (std::array<int, 3>{9, 1, 150}));

  CIOSwitchesWiring machine;
  machine.m_bMachineDrivesValves = true;
  // The settings still name valve 9 and non-zero drives. Valve 1 and drive 0 show that they are
  // not read with this wiring; direction 2 tells this raise from a stop.
  Make(machine);
  EXPECT_EQ(m_pHandler->GetValveNumber(), 1);
  Set(5, k3);
  EXPECT_EQ(Drives().back(), (std::array<int, 3>{1, 2, 0})) << "raise, with no drive";
}

// An inverted valve raises on direction code 1 and lowers on 2; the stop stays the plain stop.
TEST_F(IOSwitchesTest, TheRaiseLowerSwitchDrivesAnInvertedValveTheOtherWayRound) {
  struct Case {
    const char* name;
    BYTE valveModule;
    // For example 0x0002 is bit 1 and so valve 2, which leaves valve 1 alone, while 0x0100 is bit
    // 8 and so valve 9.
    WORD inverted;  // bit n - 1 for valve n
    int valve, lowerCode, raiseCode;
  } cases[] = {
      {"valve 1 as it is", 0, 0, 1, 1, 2},
      {"valve 1 inverted", 0, 0x0001, 1, 2, 1},
      {"another valve inverted", 0, 0x0002, 1, 1, 2},
      {"programmable valve 9 inverted", 6, 0x0100, 9, 2, 1},
  };
  // Set for all cases, but it takes effect only in the one with valve module 6; with module 0 the
  // handler uses valve 1.
  Controls()->SetByte(regid::Controls::LeftProgrammableValveNumber, 9, eLogNever);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Controls()->SetByte(regid::Controls::ValveModule, c.valveModule, eLogNever);
    m_pInputs = std::make_shared<CInjectedSwitchInputs>();
    CIOSwitchesWiring wiring;
    wiring.m_wInvertedValveNumbers = c.inverted;
    // From the second case on, the previous handler is still raising when Make deletes it. Its
    // stop is published here, before this case's first drive, so Drives().back() below belongs to
    // the new handler.
    Make(wiring);
    Set(5, k1);  // lower
    EXPECT_EQ(Drives().back(), (std::array<int, 3>{c.valve, c.lowerCode, 150}));
    Set(5, kCentre);
    // The inversion swaps only the raise and lower codes. A stop keeps direction 1 even where 1
    // means raise, because its drive is 0.
    EXPECT_EQ(Drives().back(), (std::array<int, 3>{c.valve, 1, 0}));
    Set(5, k3);  // raise
    EXPECT_EQ(Drives().back(), (std::array<int, 3>{c.valve, c.raiseCode, 200}));
  }
}

TEST_F(IOSwitchesTest, ReversingSwitchGivesTheDirection) {
  m_registry.GetCommonApplicationRegKey()->SetBool(regid::CommonApplication::LogDirectionChanges, true, eLogNever);
  // Detection must find state 3 during construction: that gives the first direction, -1, before
  // any heartbeat.
  m_pInputs->Preset(6, k3);
  Make(CIOSwitchesWiring{});
  EXPECT_TRUE(m_trace.Contains("Reversing switch input detected: initial direction Reverse"));
  Set(6, k1, 1000);
  Set(6, kCentre, 2000);
  // The centre is invalid for this two-position switch and is passed on as 7, unknown, instead of
  // keeping the last direction.
  EXPECT_EQ(m_directions, (std::vector<int>{-1, 1, 7}));
  EXPECT_TRUE(m_trace.Contains("Reversing switch: received input 1, ADC: 1000. Forward..."));
  EXPECT_TRUE(m_trace.Contains("Reversing switch: received input 4, ADC: 2000. Unknown..."));

  m_pInputs = std::make_shared<CInjectedSwitchInputs>();
  Make(CIOSwitchesWiring{});
  EXPECT_TRUE(m_trace.Contains("Reversing switch input NOT detected."));
  EXPECT_EQ(m_directions.back(), 7);
}

TEST_F(IOSwitchesTest, DemonstrationModeConnectsAndWithoutInputsNothingIsRead) {
  m_services.m_pServices->m_nRunMode = 1;
  Make(CIOSwitchesWiring{});
  Beat();
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_nConnectionState, 3);
  m_pHandler.reset();
  EXPECT_EQ(m_pInputs->m_nRestores, 1) << "the keyboard lock state is put back";

  m_pInputs = std::make_shared<CInjectedSwitchInputs>();
  m_pInputs->m_bExist = false;
  // A state that would lower the valve if it were read, so the empty drive list shows that the
  // inputs are left alone.
  m_pInputs->m_alStates[5] = k1;
  // The first handler has already reported its detected direction.
  m_directions.clear();
  Make(CIOSwitchesWiring{});
  Beat();
  EXPECT_TRUE(m_directions.empty()) << "no initial detection";
  EXPECT_TRUE(Drives().empty());
  m_pHandler.reset();
  // A handler that found no switch inputs has no lock state to put back.
  EXPECT_EQ(m_pInputs->m_nRestores, 0);
}

// An operator's switch action counts as activity at its tick; an invalid position does not.
TEST_F(IOSwitchesTest, AutoManualActionsAreOperatorActivity) {
  using CActivity = CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>;
  CPublishedMessages<CActivity> activity;
  // Returns the ticks since the last call and empties the collector, so a call whose result is
  // dropped discards what came before.
  const auto Ticks = [&] {
    std::vector<DWORD> ticks;
    for (const CActivity& message : activity.Messages()) ticks.push_back(message.GetValue());
    activity.Clear();
    return ticks;
  };
  Make(MultiSwitch());
  Ticks();  // the initial detection's
  Set(1, k3);
  // Taken before the next Set moves the clock. The centre that follows puts the side in manual but
  // must add no second tick.
  const DWORD autoTick = m_bench.m_clock.Now();
  Set(1, kCentre);
  EXPECT_EQ(Ticks(), (std::vector<DWORD>{autoTick}));
  Make(CIOSwitchesWiring{});
  Ticks();
  Set(1, k1);  // the plain switch toggles the current side
  EXPECT_EQ(Ticks(), (std::vector<DWORD>{m_bench.m_clock.Now()}));
}

}  // namespace
