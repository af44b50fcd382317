/*
 * Drives a CControlsStateManager through its public calls and messages, with hooks that read and
 * record the members of one fixture, and checks the masks, log lines, beeps and UI events that
 * result. Most cases start from Ready(), change one fact, then request automatic control or have
 * it checked again. Time is the fixture's m_dwNow, so a limit is crossed by assigning it and never
 * by waiting. The owner of the upgrade hold and the controls state factory are process-wide, so a
 * case that touches them depends on the order in which managers are made and destroyed.
 */
#include "gnc/controls/ControlsStateManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/framework/AutoManualSwitchState.h"
#include "devices/framework/DeviceError.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/handlers/KWOBLFeatureStatus.h"

namespace {

// The bits combine by OR, so left and right together are 5, and left with side shift is 6.
constexpr BYTE kRight = 1, kSideShift = 2, kLeft = 4;

// A blade machine with both lift valves configured, working devices, a design and good positions.
class ControlsStateManagerTest : public ::testing::Test {
 public:
  // The hooks capture the fixture and read its members when called, so a change made after
  // construction is seen the next time the manager asks. The manager must therefore not outlive
  // the fixture. Hooks that are not set here keep their defaults.
  CControlsStateServices Services() {
    CControlsStateServices s;
    s.configuredValves = [this] { return m_bConfigured; };
    s.configAllowsAutos = [] { return true; };
    s.machineType = [this] { return m_nMachineType; };
    s.has3DCapability = [this] { return m_bHas3D; };
    // Side 0 is left; every other value answers with the right source.
    s.guidanceSource = [this](int side) { return side == 0 ? m_nLeftSource : m_nRightSource; };
    s.guidanceMethod = [this] { return m_nGuidanceMethod; };
    s.gpsAccuracyMode = [this] { return m_nGpsMode; };
    // Only mode 2 can be refused, and only while m_bCoarseAllows is false.
    s.gpsAccuracyAllowsAuto = [this](int mode) { return mode != 2 || m_bCoarseAllows; };
    s.beep = [this](int pattern) { m_beeps.push_back(pattern); };
    // Only the caption is kept, so the checks on m_boxes compare captions and say nothing about
    // the text.
    s.messageBox = [this](const std::string& caption, const std::string&, const std::string&) {
      m_boxes.push_back(caption);
    };
    s.publishUIEvent = [this](int event, unsigned) { m_uiEvents.push_back(event); };
    s.publishInterlockState = [this](int state) { m_interlocks.push_back(state); };
    // Holds just the latest timer and never fires it. A case that needs an earlier timer must copy
    // the pointer before the next one is registered, and must call OnTimeout itself.
    s.registerTimeout = [this](std::shared_ptr<const CRegisterTimeoutMessage> timer) { m_pTimer = timer; };
    s.now = [this] { return m_dwNow; };
    return s;
  }

  // Ready for automatic control: devices responding, on a design, a healthy position status.
  std::unique_ptr<CControlsStateManager> Ready() {
    // All three facts are needed before automatic control can be switched on: an empty problem set
    // for the devices, design state 2 (on design) and a position status.
    auto controls = std::make_unique<CControlsStateManager>(Services());
    controls->DeviceStatusMonitor({});
    controls->SetDesignState(2, m_dwNow);
    Status(*controls, CMachinePositionStatus());
    return controls;
  }
  // Stamps the status with m_dwNow, so move the clock first and call this afterwards. Beyond 1000
  // ms without another call the status counts as stale.
  void Status(CControlsStateManager& controls, const CMachinePositionStatus& status) {
    controls.SetMachinePositionStatus(std::make_shared<const CMachinePositionStatus>(status), m_dwNow);
  }
  // Selectors follow the order of the packed masks: 0 configured, 1 configured and working, 2
  // manual, 3 active, 4 inactive, 5 toggled.
  static BYTE Active(const CControlsStateManager& c) { return c.GetControlsMask(3); }
  static BYTE Inactive(const CControlsStateManager& c) { return c.GetControlsMask(4); }

  DWORD m_dwNow = 5000;
  BYTE m_bConfigured = kLeft | kRight;
  int m_nMachineType = 23;
  bool m_bHas3D = false;
  // Cross slope on both sides, so these cases do not depend on 3D guidance. A case about 3D
  // positions sets a side to 2.
  int m_nLeftSource = 1, m_nRightSource = 1;
  int m_nGuidanceMethod = 3;
  int m_nGpsMode = 0;
  bool m_bCoarseAllows = false;
  std::vector<int> m_beeps, m_uiEvents, m_interlocks;
  std::vector<std::string> m_boxes;
  std::shared_ptr<const CRegisterTimeoutMessage> m_pTimer;
};

TEST_F(ControlsStateManagerTest, SwitchingOnWhenAllowedMakesTheValvesActive) {
  auto controls = Ready();
  controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
  EXPECT_EQ(Active(*controls), kLeft | kRight);
  EXPECT_EQ(controls->GetControlsMask(0), kLeft | kRight);
  EXPECT_EQ(controls->GetControlsMask(1), kLeft | kRight);
  EXPECT_EQ(controls->GetControlsMask(2), 0);
  EXPECT_EQ(controls->GetControlsMask(5), kLeft | kRight) << "both went from manual to requested";
  // Selectors 0 to 5 name the six masks; a selector past them reads as 0.
  EXPECT_EQ(controls->GetControlsMask(6), 0);
  EXPECT_EQ(m_beeps.back(), 8);
  EXPECT_EQ(m_uiEvents.back(), 26);
  // Answered from the flag the manager shares with the rest of the process, which must follow the
  // active mask: true while a valve is driven, false again after the switch off below.
  EXPECT_TRUE(IsAutomaticControlEngaged());
  controls->SetAutoRequest(kLeft | kRight, false, m_dwNow);
  EXPECT_EQ(Active(*controls), 0);
  EXPECT_EQ(controls->GetControlsMask(2), kLeft | kRight);
  EXPECT_FALSE(IsAutomaticControlEngaged());
}

// One fact at a time forbids switching on: the valves stay requested but inactive, with the
// reason in the log.
TEST_F(ControlsStateManagerTest, CanChangeToAutoRefusesWithEachReason) {
  // Each row pairs the text expected after "Can't change to auto - " with the one change that
  // causes it. The change is made before the request, so these rows cover refusal and not
  // withdrawal.
  struct {
    const char* reason;
    std::function<void(ControlsStateManagerTest&, CControlsStateManager&)> setUp;
  } rows[] = {
      {"controls not available", [](auto&, auto& c) { c.DeviceStatusMonitor({21}); }},
      {"valves need calibration", [](auto&, auto& c) { c.SetValveCalibrationState(9); }},
      {"device error", [](auto&, auto& c) { c.ProcessMessage(std::make_shared<const CDeviceError>(1, 3, "CAN", 0)); }},
      {"machine safety interlock is auto not allowed", [](auto&, auto& c) { c.SetInterlockState(5); }},
      {"machine safety interlock is suspend auto", [](auto&, auto& c) { c.SetInterlockState(2); }},
      {"machine safety interlock is service mode", [](auto&, auto& c) { c.SetInterlockState(3); }},
      {"machine safety interlock is assumed service mode", [](auto&, auto& c) { c.SetInterlockState(4); }},
      {"GPS Accuracy mode does not allow auto",
       [](auto& t, auto& c) {
         // The refusal needs all three together: 3D capability, a 3D source on a side and the
         // coarse mode. OnGpsSettingsChanged makes the manager read the permission again now
         // instead of at a heartbeat.
         t.m_bHas3D = true;
         t.m_nLeftSource = 2;
         t.m_nGpsMode = 2;
         c.OnGpsSettingsChanged();
       }},
      {"in setup mode", [](auto&, auto& c) { c.SetOperatingMode(1, 0, {}); }},
      {"in bench mode", [](auto&, auto& c) { c.SetOperatingMode(5, 0, {}); }},
      {"machine position status is not high accuracy",
       [](auto& t, auto& c) {
         CMachinePositionStatus status;
         status.SetSensorStatus(ePosSensorLeftLaser, 5);  // the requested left side's sensor
         t.Status(c, status);
       }},
      {"machine position status is not high accuracy", [](auto& t, auto&) { t.m_dwNow += 1001; }},
      {"no design data", [](auto& t, auto& c) { c.SetDesignState(1, t.m_dwNow); }},
      {"This valve not allowed in bench mode / valve speed test mode",
       [](auto&, auto& c) { c.SetOperatingMode(4, 0, {}); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    auto controls = Ready();
    row.setUp(*this, *controls);
    // Opened after the row's change, so that only what the request itself logs can satisfy the
    // check below.
    CTraceCapture trace;
    controls->SetAutoRequest(kLeft, true, m_dwNow);
    EXPECT_EQ(Active(*controls), 0);
    // A valve can be inactive only if it is configured, hence the AND with mask 0. With 5
    // configured and left requested the expected value is 5 & 4 = 4.
    EXPECT_EQ(Inactive(*controls), kLeft & controls->GetControlsMask(0));
    EXPECT_TRUE(trace.Contains(std::string("Can't change to auto - ") + row.reason));
    // Rows share one fixture although each gets its own manager, so the members that rows change
    // are put back here. Without this the coarse GPS mode or the advanced clock would leak into
    // the next row.
    m_dwNow = 5000;
    m_bHas3D = false;
    m_nLeftSource = 1;
    m_nGpsMode = 0;
  }
  // m_boxes collects over all the rows, so this says that one message box is shown in total and
  // the other refusals are only logged.
  EXPECT_EQ(m_boxes, std::vector<std::string>{"Auto Not Allowed"});
}

// Ready() is not used because it would supply a position status. Here none is ever given, which
// counts as unhealthy as soon as a side is guided by a 3D source.
TEST_F(ControlsStateManagerTest, NoPositionStatusWithA3DSourceIsRefused) {
  m_nLeftSource = 2;
  auto controls = std::make_unique<CControlsStateManager>(Services());
  controls->DeviceStatusMonitor({});
  controls->SetDesignState(2, m_dwNow);
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  EXPECT_EQ(Active(*controls), 0);
}

TEST_F(ControlsStateManagerTest, CheckAutoStillAllowedWithdrawsWithEachReason) {
  // Here the change comes after the valves are already active, so each row covers withdrawal
  // instead of refusal.
  struct {
    const char* reason;
    std::function<void(ControlsStateManagerTest&, CControlsStateManager&)> change;
  } rows[] = {
      {"in setup mode", [](auto&, auto& c) { c.SetOperatingMode(1, 0, {}); }},
      {"in bench mode", [](auto&, auto& c) { c.SetOperatingMode(5, 0, {}); }},
      {"machine safety interlock is auto not allowed", [](auto&, auto& c) { c.SetInterlockState(5); }},
      {"machine safety interlock is suspend auto", [](auto&, auto& c) { c.SetInterlockState(2); }},
      {"machine safety interlock is service mode", [](auto&, auto& c) { c.SetInterlockState(3); }},
      {"machine safety interlock is assumed service mode", [](auto&, auto& c) { c.SetInterlockState(4); }},
      // A value no interlock has is taken as "auto not allowed".
      {"machine safety interlock is auto not allowed", [](auto&, auto& c) { c.SetInterlockState(9); }},
      // Losing the devices makes every request inactive at once.
      {"Controls State changed to ControlsNotAvailable", [](auto&, auto& c) { c.DeviceStatusMonitor({15}); }},
      {"valves need calibration", [](auto&, auto& c) { c.SetValveCalibrationState(8); }},
      {"no design", [](auto& t, auto& c) { c.SetDesignState(0, t.m_dwNow); }},
      {"device error", [](auto&, auto& c) { c.ProcessMessage(std::make_shared<const CDeviceError>(1, 3, "CAN", 0)); }},
      {"swap sensors softkey pressed", [](auto&, auto& c) { c.OnSimpleUIEvent(98, 0); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    auto controls = Ready();
    controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
    ASSERT_EQ(Active(*controls), kLeft | kRight);
    CTraceCapture trace;
    row.change(*this, *controls);
    // Some changes withdraw automatics by themselves and others wait for this check. Running it
    // for every row lets both kinds end in the same state.
    controls->CheckAutoStillAllowed(m_dwNow);
    EXPECT_EQ(Active(*controls), 0);
    // Withdrawal keeps the requests: the valves move from active to inactive, not to manual, and
    // stay there until the operator switches on again.
    EXPECT_EQ(Inactive(*controls), kLeft | kRight);
    EXPECT_TRUE(controls->IsInactive());
    EXPECT_TRUE(trace.Contains(std::string("Downgrade to inactive requested - ") + row.reason) ||
                trace.Contains(row.reason));
  }
}

// A firmware upgrade mutes the stacks and holds automatic control off: the manager owns the hold.
// Its next heartbeat withdraws automatics, none can be switched on while the hold lasts, and once
// it ends the operator switches on again as usual.
TEST_F(ControlsStateManagerTest, AFirmwareUpgradesHoldWithdrawsAutomaticsUntilItEnds) {
  auto controls = Ready();
  controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
  ASSERT_EQ(Active(*controls), kLeft | kRight);
  CTraceCapture trace;
  {
    // Lasts until the closing brace. Taking it does not touch the active mask directly, which is
    // why a heartbeat comes before the mask is checked.
    CAutomaticControlInhibitHold hold;
    EXPECT_FALSE(trace.Contains("no owner of automatic control"));
    controls->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>());
    EXPECT_EQ(Active(*controls), 0);
    EXPECT_EQ(Inactive(*controls), kLeft | kRight);
    EXPECT_TRUE(trace.Contains("Downgrade to inactive requested - a firmware upgrade has muted the devices"));
    EXPECT_FALSE(IsAutomaticControlEngaged());
    // Off and then on makes the next request a fresh operator action, so a refusal is due to the
    // hold and not to the inactive state left by the withdrawal.
    controls->SetAutoRequest(kLeft | kRight, false, m_dwNow);
    controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
    EXPECT_EQ(Active(*controls), 0) << "refused while the hold lasts";
    // Valve calibration mode waives the interlock, not the hold.
    controls->SetOperatingMode(3, kLeft, {});
    controls->SetAutoRequest(kLeft, false, m_dwNow);
    controls->SetAutoRequest(kLeft, true, m_dwNow);
    EXPECT_EQ(Active(*controls), 0);
    // Back to normal mode before the hold ends. In valve calibration only the left valve of the
    // mode's mask could be driven, and the last check would find 4 instead of 5.
    controls->SetOperatingMode(0, 0, {});
  }
  controls->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>());
  EXPECT_EQ(Active(*controls), 0) << "automatics do not come back by themselves";
  controls->SetAutoRequest(kLeft | kRight, false, m_dwNow);
  controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
  EXPECT_EQ(Active(*controls), kLeft | kRight);
}

// A manager made while an upgrade runs learns of the hold at once; the owner is withdrawn with the
// manager that owns it, not with an older one.
TEST_F(ControlsStateManagerTest, TheNewestManagerOwnsTheHold) {
  auto older = Ready();
  // The second manager takes over ownership while the first still lives. Destroying the older one
  // must then leave the newer registration in place, or the hold below would find no owner.
  auto controls = Ready();
  older.reset();
  CTraceCapture trace;
  controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
  {
    CAutomaticControlInhibitHold hold;
    EXPECT_FALSE(trace.Contains("no owner of automatic control"));
    // Made while the hold is already taken, so it has to pick up the hold when it registers. It is
    // destroyed before the hold, since locals go in reverse order, so the hold also outlasts an
    // owner.
    auto late = Ready();
    late->SetAutoRequest(kLeft | kRight, true, m_dwNow);
    EXPECT_EQ(Active(*late), 0);
  }
  controls.reset();
  CAutomaticControlInhibitHold hold;
  // With every manager gone nobody owns automatic control, and taking a hold logs that instead of
  // reaching a destroyed manager.
  EXPECT_TRUE(trace.Contains("no owner of automatic control to inhibit it"));
}

// The 60 s limits at their edges, and across the wrap of the millisecond tick.
TEST_F(ControlsStateManagerTest, SixtySecondLimitsHoldAtTheirEdgesAndOverTheTickWrap) {
  // The second start lies 30001 ms before the tick wraps to 0, so start + 60000 is 29999. The
  // elapsed time is right only if taken as an unsigned difference; comparing the two ticks
  // directly would fail in this round.
  for (DWORD start : {DWORD{5000}, DWORD{0xFFFFFFFF - 30000}}) {
    SCOPED_TRACE(start);
    m_dwNow = start;
    {
      auto controls = Ready();
      controls->SetInterlockState(1);
      // No activity time is set explicitly, yet it must count from start. Counted from 0, 65000 ms
      // would have passed at the first check of the first round and the valve would already be
      // inactive.
      controls->SetAutoRequest(kLeft, true, start);
      m_dwNow = start + 60000;
      controls->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_dwNow));
      EXPECT_EQ(Active(*controls), kLeft) << "no activity for exactly 60 s";
      m_dwNow = start + 60001;
      CTraceCapture trace;
      controls->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_dwNow));
      EXPECT_EQ(Active(*controls), 0);
      // The last position status is as old as the last activity here, so the mask alone would not
      // show that the activity limit was applied; the log line does.
      EXPECT_TRUE(trace.Contains("there has been no activity"));
    }
    m_dwNow = start;
    {
      auto controls = Ready();
      controls->SetAutoRequest(kLeft, true, start);
      controls->SetDesignState(1, start);
      m_dwNow = start + 30000;
      controls->SetDesignState(1, m_dwNow);  // the same state again restarts the time
      Status(*controls, CMachinePositionStatus());
      // 60000 ms after the repeated report but 90000 ms after the first one, so the valve stays
      // active only because the repeat restarted the time.
      m_dwNow = start + 90000;
      // A new status before each check keeps the lost accuracy limit out of the way, so that only
      // the time off design can withdraw automatics.
      Status(*controls, CMachinePositionStatus());
      controls->CheckAutoStillAllowed(m_dwNow);
      EXPECT_EQ(Active(*controls), kLeft) << "off design for exactly 60 s";
      m_dwNow = start + 90001;
      Status(*controls, CMachinePositionStatus());
      CTraceCapture trace;
      controls->CheckAutoStillAllowed(m_dwNow);
      EXPECT_EQ(Active(*controls), 0);
      EXPECT_TRUE(trace.Contains("off design for more than 60 seconds"));
    }
    m_dwNow = start;
    {
      // Positions stop coming: the status counts as lost, and automatics go 60 s after the last.
      auto controls = Ready();
      controls->SetAutoRequest(kLeft, true, start);
      m_dwNow = start + 60000;
      controls->CheckAutoStillAllowed(m_dwNow);
      EXPECT_EQ(Active(*controls), kLeft);
      // The limit counts from the last status given, not from when it became stale 1000 ms later.
      // Counted that way, the valve would still be active here.
      m_dwNow = start + 60001;
      CTraceCapture trace;
      controls->CheckAutoStillAllowed(m_dwNow);
      EXPECT_EQ(Active(*controls), 0);
      EXPECT_TRUE(trace.Contains("lost high accuracy positions for more than 60 seconds"));
    }
  }
}

TEST_F(ControlsStateManagerTest, SideShiftIsNeverRequestedAlone) {
  m_bConfigured = kLeft | kRight | kSideShift;
  auto controls = Ready();
  // The switch bit is kept although nothing is requested, because side shift needs a lift valve
  // beside it.
  controls->SetAutoRequest(kSideShift, true, m_dwNow);
  EXPECT_EQ(controls->GetRequestedMask(), 0);
  // The side shift switch is still on from before, so asking for left alone requests 4 | 2 = 6.
  // Switching left off leaves switch 2 and request 0.
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  EXPECT_EQ(controls->GetRequestedMask(), kLeft | kSideShift);
  controls->SetAutoRequest(kLeft, false, m_dwNow);
  EXPECT_EQ(controls->GetRequestedMask(), 0);
  EXPECT_EQ(controls->GetSwitchMask(), kSideShift);
}

// Valve test, valve calibration and benching drive only the valves of their mask.
TEST_F(ControlsStateManagerTest, TestModesDriveOnlyTheValvesOfTheirMask) {
  for (int mode : {2, 3, 4}) {
    SCOPED_TRACE(mode);
    auto controls = Ready();
    controls->SetOperatingMode(mode, kRight, {});
    // Both valves are requested, but the mode's mask lets only bit 1 be driven. Left keeps its
    // request and is shown as inactive.
    controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
    EXPECT_EQ(Active(*controls), kRight);
    EXPECT_EQ(Inactive(*controls), kLeft);
  }
}

TEST_F(ControlsStateManagerTest, ValveTestAndCalibrationEndOnlyThroughSetUpOrNormalMode) {
  auto controls = Ready();
  // State 0 is remembered while valve test reports 2 in its place, and it must come back when the
  // mode ends.
  controls->SetDesignState(0, m_dwNow);
  controls->SetOperatingMode(2, kLeft, {});
  EXPECT_EQ(controls->GetDesignState(), 2) << "valve test forces on design";
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  ASSERT_EQ(Active(*controls), kLeft);
  // The refused change must not apply its mask either: with the right valve's mask the active left
  // valve would go inactive.
  controls->SetOperatingMode(4, kRight, {});
  EXPECT_EQ(controls->GetOperatingMode(), 2) << "another mode cannot leave valve test";
  EXPECT_EQ(Active(*controls), kLeft);
  // Normal mode leaves it too: the automatics go and the reported design state comes back.
  controls->SetOperatingMode(0, 0, {});
  EXPECT_EQ(controls->GetOperatingMode(), 0);
  EXPECT_EQ(Active(*controls), 0);
  EXPECT_EQ(controls->GetDesignState(), 0);
  EXPECT_EQ(controls->GetModeValveMask(), 0);

  controls->SetOperatingMode(3, kLeft, {});
  // The other way out of valve test and calibration; it ends in mode 1, set up, where
  // SetOperatingMode(0) ends in normal mode.
  controls->ReturnToSetupMode();
  EXPECT_EQ(controls->GetOperatingMode(), 1);
}

TEST_F(ControlsStateManagerTest, ADeviceErrorWithdrawsAndRefusesUntilItsTextIsCleared) {
  auto controls = Ready();
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  controls->ProcessMessage(std::make_shared<const CDeviceError>(1, 3, "Valve module", 0));
  EXPECT_EQ(Active(*controls), 0);
  ASSERT_NE(m_pTimer, nullptr);
  EXPECT_EQ(m_pTimer->GetInterval(), 10000u);
  // A second error restarts the time: the first timer is withdrawn.
  auto first = m_pTimer;
  controls->ProcessMessage(std::make_shared<const CDeviceError>(1, 3, "Valve module", 0));
  EXPECT_TRUE(first->IsCancelled());
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  EXPECT_EQ(Active(*controls), 0) << "refused while the error shows";
  // Expiry only publishes event 143. The error is cleared when that event comes back through
  // OnSimpleUIEvent, which this case does by hand because the hook just records it.
  m_pTimer->OnTimeout();
  EXPECT_EQ(m_uiEvents.back(), 143);
  controls->OnSimpleUIEvent(143, 0);
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  EXPECT_EQ(Active(*controls), kLeft);
}

TEST_F(ControlsStateManagerTest, LostDevicesMakeTheValvesInactiveUntilSwitchedOnAgain) {
  auto controls = Ready();
  controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
  controls->DeviceStatusMonitor({21});
  EXPECT_EQ(controls->GetAvailability(), eControlsNotAvailable);
  EXPECT_EQ(Active(*controls), 0);
  // The configured and working mask empties when the devices are lost, and the inactive flag
  // outlasts their return.
  EXPECT_EQ(controls->GetControlsMask(1), 0);
  controls->DeviceStatusMonitor({});
  EXPECT_EQ(controls->GetAvailability(), eControlsAvailable);
  EXPECT_EQ(Active(*controls), 0) << "still inactive";
  // Asking for left alone brings both back: right's switch was never turned off, and the inactive
  // flag is one for the whole manager.
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  EXPECT_EQ(Active(*controls), kLeft | kRight);

  // In valve calibration mode only the listed codes count.
  controls->SetOperatingMode(3, kLeft, {7});
  EXPECT_EQ(controls->GetAvailability(), eControlsAvailable);
  controls->DeviceStatusMonitor({15});
  EXPECT_EQ(controls->GetAvailability(), eControlsNotAvailable);
}

TEST_F(ControlsStateManagerTest, InterlockChangesArePublishedAndBadValuesCountAsAutoNotAllowed) {
  auto controls = Ready();
  controls->SetInterlockState(1);
  controls->SetInterlockState(1);
  controls->SetInterlockState(-3);
  // Three calls give two publications: the repeated 1 is not published again, and -3 is taken as 5
  // before it is stored and published.
  EXPECT_EQ(m_interlocks, (std::vector<int>{1, 5}));
  EXPECT_EQ(controls->GetInterlockState(), 5);
  EXPECT_STREQ(CControlsStateManager::GetInterlockStateName(4), "AssumedServiceMode");
  EXPECT_STREQ(CControlsStateManager::GetInterlockStateName(6), "<unknown>");
}

TEST_F(ControlsStateManagerTest, TheHeartbeatWithdrawsWhenTheGpsAccuracyModeNoLongerAllowsAuto) {
  m_bHas3D = true;
  m_nLeftSource = 2;
  auto controls = Ready();
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  ASSERT_EQ(Active(*controls), kLeft);
  // No settings change is announced, so the heartbeat has to read the accuracy mode again by
  // itself.
  m_nGpsMode = 2;  // coarse, which does not allow automatics here
  controls->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_dwNow));
  EXPECT_EQ(Active(*controls), 0);
}

TEST_F(ControlsStateManagerTest, OtherThreadsPostOperationsThatTheHeartbeatRuns) {
  auto controls = Ready();
  // Post only queues the operation, so the mask is unchanged until the heartbeat drains the queue.
  // This keeps changes of state on the thread that handles the heartbeat.
  controls->Post([this](CControlsStateInterface& c) { c.SetAutoRequest(kRight, true, m_dwNow); });
  EXPECT_EQ(Active(*controls), 0);
  controls->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_dwNow));
  EXPECT_EQ(Active(*controls), kRight);
}

TEST_F(ControlsStateManagerTest, GuidanceSourcesMaskTheGraderSidesOutsideValveCalibration) {
  m_nMachineType = 24;
  // Source 0 is no guidance for the right side, so of the requested 5 only left (4) is driven.
  m_nRightSource = 0;
  auto controls = Ready();
  controls->SetAutoRequest(kLeft | kRight, true, m_dwNow);
  EXPECT_EQ(Active(*controls), kLeft);
}

TEST_F(ControlsStateManagerTest, TheFactoryMakesTheInnerManagersControlsState) {
  RegisterControlsStateManager([this] { return Services(); });
  std::unique_ptr<CControlsStateInterface> made = CreateControlsState();
  EXPECT_NE(dynamic_cast<CControlsStateManager*>(made.get()), nullptr);
  made.reset();
  // The factory is process-wide and captures this fixture, so it must be removed before the case
  // ends. The default object made afterwards reports no active valve.
  SetControlsStateFactory(nullptr);
  made = CreateControlsState();
  EXPECT_EQ(dynamic_cast<CControlsStateManager*>(made.get()), nullptr);
  EXPECT_EQ(made->GetControlsMask(3), 0);
}

TEST_F(ControlsStateManagerTest, OnlyTheControllersFeatureOneInStateThreeCountsAsActive) {
  struct Case {
    int feature, state;
    bool active;
  };
  // The first row is the only match; each of the others differs from it in the feature or in the
  // state, so both must be compared.
  const Case cases[] = {{1, 3, true}, {2, 3, false}, {3, 3, false}, {1, 2, false}};
  for (const Case& c : cases) {
    auto controls = Ready();
    // The queries must answer false, not read a null pointer, before the first status arrives.
    EXPECT_FALSE(controls->IsFeatureActive()) << "no status held yet";
    auto status = std::make_shared<CKWOBLFeatureStatus>();
    status->m_nFeature = c.feature;
    status->m_nState = c.state;
    controls->ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus>(status));
    EXPECT_EQ(controls->IsFeatureActive(), c.active) << "feature " << c.feature << " state " << c.state;
    EXPECT_EQ(controls->IsFeatureActiveWithFlag(), c.active) << "feature " << c.feature << " state " << c.state;
  }
}

TEST_F(ControlsStateManagerTest, SwitchToInactiveRequestsTheValvesAndHoldsThem) {
  auto controls = Ready();
  // The message switches the valve on and holds it in one step, so it goes from manual to inactive
  // without being driven in between.
  controls->ProcessMessage(
      std::make_shared<const CSwitchToInActiveAutoState>(CSwitchToInActiveAutoState{kLeft, m_dwNow}));
  EXPECT_TRUE(controls->IsInactive());
  EXPECT_EQ(controls->GetSwitchMask(), kLeft);
  EXPECT_EQ(controls->GetRequestedMask(), kLeft);
  EXPECT_EQ(Active(*controls), 0);
  EXPECT_EQ(Inactive(*controls), kLeft);
  EXPECT_EQ(m_beeps.back(), 9) << "the sound of going inactive";
  // The switch bit is already on, yet a new request still counts: it clears the inactive flag and
  // the valve becomes active.
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  EXPECT_EQ(Active(*controls), kLeft);
  EXPECT_EQ(m_beeps.back(), 8);
}

TEST_F(ControlsStateManagerTest, ValveCalibrationToggleCountsOnlyInCalibrationMode) {
  using CToggle = CTypeTaggedMessage<CToggleValveCalAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>;
  auto controls = Ready();
  controls->ProcessMessage(std::make_shared<const CToggle>(CToggle{{kRight, m_dwNow}}));
  EXPECT_EQ(controls->GetSwitchMask(), 0) << "ignored outside valve calibration";
  // In valve calibration automatic control is allowed at once, needing neither design nor calibration.
  controls->SetValveCalibrationState(9);
  controls->SetDesignState(0, m_dwNow);
  controls->SetOperatingMode(3, kRight, {});
  controls->ProcessMessage(std::make_shared<const CToggle>(CToggle{{kRight, m_dwNow}}));
  EXPECT_EQ(Active(*controls), kRight);
  controls->ProcessMessage(std::make_shared<const CToggle>(CToggle{{kRight, m_dwNow}}));
  EXPECT_EQ(controls->GetSwitchMask(), 0) << "a second toggle switches it off";
  controls->SetInterlockState(5);
  controls->ProcessMessage(std::make_shared<const CToggle>(CToggle{{kRight, m_dwNow}}));
  EXPECT_EQ(Active(*controls), 0) << "an interlock that allows no auto still counts";
}

TEST_F(ControlsStateManagerTest, ServiceModeInterlockIsWaivedInValveTest) {
  auto controls = Ready();
  // State 3 is refused in normal mode. Valve test must waive it both when switching on and in the
  // later check, or the valve would be withdrawn right after it started.
  controls->SetInterlockState(3);
  controls->SetOperatingMode(2, kLeft, {});
  controls->SetAutoRequest(kLeft, true, m_dwNow);
  EXPECT_EQ(Active(*controls), kLeft);
  controls->CheckAutoStillAllowed(m_dwNow + 1);
  EXPECT_EQ(Active(*controls), kLeft);
}

// With a guidance method that needs no such sensor, one missing sensor of codes 3 or 8 to 12
// leaves the controls available; two problems, or another code, do not.
TEST_F(ControlsStateManagerTest, GuidanceMethodsSevenAndEightExcuseOneSensorProblem) {
  // Codes 3, 9 and 12 lie within the excused range and 2 and 13 just outside it. {3, 8} fails
  // although each code alone would be excused, and method 3 excuses nothing here.
  struct {
    int method;
    std::set<LONG> problems;
    EControlsAvailability availability;
  } rows[] = {
      {7, {3}, eControlsAvailable},       {8, {12}, eControlsAvailable},    {7, {9}, eControlsAvailable},
      {7, {3, 8}, eControlsNotAvailable}, {8, {13}, eControlsNotAvailable}, {3, {3}, eControlsNotAvailable},
      {7, {2}, eControlsNotAvailable},
  };
  for (const auto& row : rows) {
    // Reads the first code of the set, so every row needs at least one problem.
    SCOPED_TRACE(testing::Message() << "method " << row.method << ", first code " << *row.problems.begin());
    m_nGuidanceMethod = row.method;
    auto controls = Ready();
    controls->DeviceStatusMonitor(row.problems);
    EXPECT_EQ(controls->GetAvailability(), row.availability);
  }
}

}  // namespace
