/*
 * Drives a test subclass of the position calculator through simulated time and checks what reaches
 * a recording sink. MakeCalculator builds the calculator on the fixture's shared fakes, tests
 * script its results through members such as m_fillStatus, m_bMakeRecord and m_pNextPlane, and
 * CycleAt or OnHeartbeat then runs the cycle at a chosen time. Times are milliseconds after
 * kStart, so the expected counts follow from the rate limits and from the order of the calls. The
 * fakes, the machine facts and the sink outlive a single calculator, so loops that build one for
 * each case reset what they compare.
 */
#include "Kelvor/position/MachinePositionCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/position/ProgramNavigationCalculator.h"
#include "Kelvor/position/testing/PositionTestBench.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MachinePositionPublishing.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace {

using CalculatorTest = PositionTestBench;

// A level design plane whose normal points straight up, with a nonzero result. The time stamp is
// the part that matters to most callers, because a plane more than 1000 ms older than the cycle is
// dropped.
std::shared_ptr<CDesignPlaneParameters> PlaneAt(DWORD time) {
  auto plane = std::make_shared<CDesignPlaneParameters>(time);
  plane->m_nResult = 1;
  plane->m_normal = {0, 0, 1};
  return plane;
}

// The limit is strict and counts from the last cycle, which at first is the construction. The
// heartbeat at 500 is exactly 500 ms old and runs nothing, the one at 600 does; 1100 is again
// exactly 500 ms later, so the second cycle waits for 1200.
TEST_F(CalculatorTest, HeartbeatRunsACycleWhenMoreThan500msHavePassed) {
  auto calculator = MakeCalculator();
  calculator->m_bMakeRecord = false;
  calculator->m_fillStatus = [](CMachinePositionStatus& status) { status.ReportSensorStatus(1, 3); };
  for (DWORD t = 100; t <= 1200; t += 100) {
    MoveTo(t);
    calculator->OnHeartbeat(m_clock.Now());
  }
  EXPECT_EQ(calculator->m_nCycles, 2);                          // at 600 and at 1200
  ASSERT_EQ(m_sink.m_vecStatuses.size(), 1u);                   // the second cycle's status is the same
  EXPECT_EQ(m_sink.m_vecStatuses[0]->GetStatusMessageId(), 2);  // "No GPS Receiver Data"
  EXPECT_TRUE(m_sink.m_vecPositions.empty());
}

// History and bus are fed separately. The record at 300 comes 100 ms after the published one, so
// the bus skips it while the history takes it; the one at 400 is 200 ms after the last publication
// and passes.
TEST_F(CalculatorTest, EveryUsableRecordEntersTheHistoryButTheBusGetsOnePer180ms) {
  CHistoryClient* client = RegisterHistoryClient(500, 1000);
  auto calculator = MakeCalculator();
  CycleAt(*calculator, 200);
  CycleAt(*calculator, 300);
  EXPECT_EQ(GetMachinePositionHistorySize(), 2u);
  ASSERT_EQ(m_sink.m_vecPositions.size(), 1u);
  EXPECT_EQ(m_sink.m_vecPositions[0]->GetTimeStamp(), kStart + 200);
  CycleAt(*calculator, 400);
  ASSERT_EQ(m_sink.m_vecPositions.size(), 2u);
  EXPECT_EQ(m_sink.m_vecPositions[1]->GetTimeStamp(), kStart + 400);
  EXPECT_EQ(m_sink.m_vecPositions[1]->m_nValid, 1);
  // The record carries the very status object the calculator keeps for its next comparison, not an
  // equal copy.
  EXPECT_EQ(m_sink.m_vecPositions[1]->GetStatus(), calculator->GetPreviousStatus());
  UnregisterHistoryClient(client);
}

// Code 3 on sensor 1 rules out using the position. The record still goes to the bus, marked
// invalid, so listeners learn of the loss, but the history must not take it in.
TEST_F(CalculatorTest, AnUnusableRecordIsPublishedInvalidAndKeptOutOfTheHistory) {
  CHistoryClient* client = RegisterHistoryClient(500, 1000);
  auto calculator = MakeCalculator();
  calculator->m_fillStatus = [](CMachinePositionStatus& status) { status.ReportSensorStatus(1, 3); };
  CycleAt(*calculator, 200);
  EXPECT_EQ(GetMachinePositionHistorySize(), 0u);
  ASSERT_EQ(m_sink.m_vecPositions.size(), 1u);
  EXPECT_EQ(m_sink.m_vecPositions[0]->m_nValid, 0);
  UnregisterHistoryClient(client);
}

// The lambda holds code by reference, so each assignment below changes what the next cycle
// reports. Going from 22 to 1 publishes nothing and going on to 20 does: the comparison works on
// what the codes mean, not on their raw values.
TEST_F(CalculatorTest, StatusIsPublishedFirstAndOnChangeOnly) {
  auto calculator = MakeCalculator();
  int code = 22;
  Facts().m_bLaserAugmentationSelected = true;
  calculator->m_fillStatus = [&code](CMachinePositionStatus& status) { status.SetSensorStatus(14, code); };
  CycleAt(*calculator, 200);
  ASSERT_EQ(m_sink.m_vecStatuses.size(), 1u);
  EXPECT_EQ(m_controls.m_vecStatuses.size(), 1u);
  code = 1;  // a rogue strike and "OK": no change
  CycleAt(*calculator, 400);
  EXPECT_EQ(m_sink.m_vecStatuses.size(), 1u);
  code = 20;
  CycleAt(*calculator, 600);
  EXPECT_EQ(m_sink.m_vecStatuses.size(), 2u);
  EXPECT_EQ(m_sink.m_vecStatuses[1]->GetSensorStatus(14), 20);
}

// Change 46 runs its cycle at once, without waiting for the 500 ms of the heartbeat. With no
// earlier status to compare against, the first one counts as a change and is both published and
// traced.
TEST_F(CalculatorTest, ConfigurationChange46RightAfterConstructionPublishesAStatus) {
  CTraceCapture trace;
  auto calculator = MakeCalculator();
  calculator->OnConfigurationChange(46);
  EXPECT_EQ(calculator->m_nCycles, 1);
  ASSERT_EQ(m_sink.m_vecStatuses.size(), 1u);
  EXPECT_TRUE(trace.Contains("Mch Pos Status changed to High Accuracy"));
}

TEST_F(CalculatorTest, ConfigurationChanges) {
  // The navigation calculator reads its settings again on changes 1, 13 and 17.
  const struct {
    // Each row gives the cycles run, the reloads of the machine dimensions and the reloads of the
    // navigation settings. Code 1 does all three, 10, 11, 30 and 33 leave the navigation
    // calculator alone, and 13 and 17 touch nothing else.
    unsigned code;
    int cycles, loads, navigationReloads;
  } cases[] = {{1, 1, 1, 1},  {10, 1, 1, 0}, {11, 1, 1, 0}, {30, 1, 1, 0}, {33, 1, 1, 0}, {13, 0, 0, 1},
               {17, 0, 0, 1}, {46, 1, 0, 0}, {0, 0, 0, 0},  {40, 0, 0, 0}, {99, 0, 0, 0}};
  for (const auto& c : cases) {
    // The navigation fake belongs to the fixture and keeps counting from row to row, while the
    // calculator's own counters start afresh with each new calculator.
    m_navigation.m_nReloads = 0;
    auto calculator = MakeCalculator();
    calculator->OnConfigurationChange(c.code);
    EXPECT_EQ(calculator->m_nCycles, c.cycles) << c.code;
    EXPECT_EQ(calculator->m_nDimensionLoads, c.loads) << c.code;
    EXPECT_EQ(m_navigation.m_nReloads, c.navigationReloads) << c.code;
  }
}

// The first data byte tells which settings view a frame describes: 0 when the current and the
// navigation view agree and one frame serves both, otherwise 1 for the current view and 2 for the
// navigation view in a second frame. The next three bytes are the first three values of that view.
TEST_F(CalculatorTest, GuidanceSettingsChangeRebindsAndSendsTheConfigurationFrames) {
  auto calculator = MakeCalculator();
  // Pending values take effect when the calculator rebinds the views on change 18. Both get the
  // same values here, so a single frame is expected.
  m_settings->m_pending = {9, 3, 4, false};
  m_navigationSettings->m_pending = {9, 3, 4, false};
  calculator->OnConfigurationChange(18);
  EXPECT_EQ(calculator->m_nSourceChanges, 1);
  ASSERT_EQ(m_sink.m_vecFrames.size(), 1u);
  const CCANFrame& same = m_sink.m_vecFrames[0];
  EXPECT_EQ(same.id, 0x18FFFF1Au);
  EXPECT_EQ(same.extended, 1);
  EXPECT_EQ(same.length, 4);
  EXPECT_EQ((std::vector<int>{same.data[0], same.data[1], same.data[2], same.data[3]}), (std::vector<int>{0, 9, 3, 4}));

  // Now the navigation view alone differs. Two more frames follow the first, three in all, but the
  // source change hook stays at one call because it follows the current view.
  m_navigationSettings->m_pending = {8, 0, 4, false};
  calculator->OnConfigurationChange(18);
  EXPECT_EQ(calculator->m_nSourceChanges, 1);  // the current view did not change
  ASSERT_EQ(m_sink.m_vecFrames.size(), 3u);
  const CCANFrame& first = m_sink.m_vecFrames[1];
  const CCANFrame& second = m_sink.m_vecFrames[2];
  EXPECT_EQ((std::vector<int>{first.data[0], first.data[1], first.data[2], first.data[3]}),
            (std::vector<int>{1, 9, 3, 4}));
  EXPECT_EQ((std::vector<int>{second.data[0], second.data[1], second.data[2], second.data[3]}),
            (std::vector<int>{2, 8, 0, 4}));
}

// Events that set a mode also trace it. The event '_' signals a guidance source change without
// touching the mode, and an unknown code such as 'Z' does nothing. Of the two benching events, 'H'
// signals a source change and 'I' does not.
TEST_F(CalculatorTest, UIEventsSetTheControlsMode) {
  const struct {
    unsigned code;
    int mode;
    const char* line;
    int sourceChanges;
  } cases[] = {
      {'A', 0, "Controls is in normal mode", 0},
      {'B', 1, "Controls is in setup mode", 0},
      {'G', 1, "Controls is in setup mode", 0},
      {'F', 3, "Controls is in valve calibration mode", 0},
      {'H', 4, "Controls is in benching mode (autos allowed)", 1},
      {'I', 5, "Controls is in benching mode (autos not allowed)", 0},
      {'_', 0, nullptr, 1},
      {'Z', 0, nullptr, 0},
  };
  for (const auto& c : cases) {
    CTraceCapture trace;
    auto calculator = MakeCalculator();
    calculator->OnSimpleUIEvent(c.code, 7);
    EXPECT_EQ(calculator->GetControlsMode(), c.mode) << static_cast<char>(c.code);
    EXPECT_EQ(calculator->m_nSourceChanges, c.sourceChanges) << static_cast<char>(c.code);
    if (c.line) {
      EXPECT_TRUE(trace.Contains(c.line)) << c.line;
    }
  }
  auto calculator = MakeCalculator();
  // The sink is shared with the loop above, so the frames already in it are counted before the
  // event. Event 'H' must add exactly one and keep its parameter as the bench parameter.
  const size_t frames = m_sink.m_vecFrames.size();
  calculator->OnSimpleUIEvent('H', 42);
  EXPECT_EQ(calculator->GetBenchParameter(), 42u);
  EXPECT_EQ(m_sink.m_vecFrames.size(), frames + 1);
}

// One kind of record paces the cycle, chosen by the guidance settings, so that a single epoch does
// not run it several times. In the 3D rows that is the first receiver's position, the total
// station or a lift; with laser augmentation it is component 48 alone, and in the cross slope row
// component 30.
TEST_F(CalculatorTest, CycleTriggers) {
  struct Case {
    const char* name;
    CFakeVerticalGuidanceSettings::CValues settings;
    bool hasLaserAugmentation;
    int component;
    bool gnss;
    bool trigger;
  };
  const Case cases[] = {
      {"first receiver position", {0, 2, 2, false}, false, 1, true, true},
      {"first receiver diagnostics", {0, 2, 2, false}, false, 1, false, false},
      {"second receiver", {0, 2, 2, false}, false, 2, true, false},
      {"total station", {0, 2, 2, false}, false, 3, false, true},
      {"lift 8", {0, 2, 2, false}, false, 8, false, true},
      {"lift 12", {0, 2, 2, false}, false, 12, false, true},
      {"blade slope on 3D", {0, 2, 2, false}, false, 30, false, false},
      {"method 12", {12, 2, 2, false}, false, 3, false, false},
      {"method 15", {15, 1, 1, false}, false, 30, false, false},
      {"laser augmentation lift", {0, 2, 2, true}, true, 48, false, true},
      {"laser augmentation other", {0, 2, 2, true}, true, 1, true, false},
      {"cross slope", {9, 1, 3, false}, false, 30, false, true},
      {"cross slope other", {9, 1, 3, false}, false, 8, false, false},
      {"2D without cross slope", {9, 3, 3, false}, false, 30, false, false},
  };
  for (const Case& c : cases) {
    m_settings->Set(c.settings);
    Facts().m_bHasLaserAugmentation = c.hasLaserAugmentation;
    auto calculator = MakeCalculator();
    // A record of the first receiver is stored before each question, so the second receiver's row
    // is asked while the first one is present.
    CGPSPositionData first(1, 0, m_clock.Now());
    calculator->OnGPSPositionData(first);
    bool trigger = false;
    // The record's type counts as well as its component: component 1 triggers as a receiver
    // position but not as another kind of record, which is how the diagnostics row stays silent.
    if (c.gnss) {
      trigger = calculator->IsCycleTrigger(CGPSPositionData(c.component, 0, m_clock.Now()));
    } else {
      trigger = calculator->IsCycleTrigger(CTypicalSensorData(c.component, 0.0, 0, 0));
    }
    EXPECT_EQ(trigger, c.trigger) << c.name;
  }
}

TEST_F(CalculatorTest, LaserLiftRecordsStopTriggeringWhileTheCorrectionDiverges) {
  // A level plane at 10 m, the receiver window 0.3 m up the antenna, an accuracy limit of 0.02 m:
  // a strike more than 0.07 m off its expected height is a divergence (state 1).
  CLaserAugmentationSettings settings;
  settings.m_bUsedForGuidance = true;
  settings.m_dReceiverHeight = 0.3;
  settings.m_dEdgeTolerance = 0.02;
  settings.m_transmitter = {50, 60, 12};
  settings.m_benchPoint = {0, 0, 10};
  settings.m_dDivergeLimit = 0.05;
  settings.m_dMinInterPlanesDistance = 0.1;
  CLaserAugmentationCalculator::CCollaborators collaborators;
  // The callback reads settings by reference, so that variable must outlive the laser calculator.
  // It is declared first and is therefore destroyed last.
  collaborators.readSettings = [&settings] { return settings; };
  collaborators.accuracyLimit = [] { return 0.02; };
  collaborators.showMismatch = [](double) {};
  collaborators.antennaPosition = [](int, C3DCoord* position) {
    *position = {5, 5, 10};
    return true;
  };
  collaborators.bReceiverConnected = true;
  CLaserAugmentationCalculator laser(std::move(collaborators));
  m_settings->Set({0, 2, 2, true});
  Facts().m_bHasLaserAugmentation = true;
  auto calculator = MakeCalculator();
  // The calculator gets a plain pointer and does not own the laser calculator. Declared after it,
  // the calculator is destroyed first and never holds a dangling pointer.
  calculator->m_pLaser = &laser;
  // The strike at 0.15 m in the window, the antenna `error` above where the plane puts it.
  auto read = [&](double error) {
    // Each strike gets a later time stamp than the one before. The geometry is updated before the
    // reading is handed over, so the strike is judged against the antenna height of the same
    // moment.
    m_clock.Advance(100);
    laser.UpdateGeometry(0.15, {5, 5, 10.15 + error}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const CLiftSensorData lift(48, 0.15, 1e308, 0, m_clock.Now());
    laser.OnLaserReading(lift);
    return calculator->IsCycleTrigger(lift);
  };
  // Agreeing strikes come first because the correction has to settle before it can diverge; the
  // assertion below confirms that it is correcting.
  for (int i = 0; i < 7; ++i) read(0);
  ASSERT_EQ(laser.GetState(), CLaserAugmentationCalculator::eCorrecting);
  EXPECT_TRUE(read(0));
  // An error of 0.09 m is past the 0.07 m limit. The component and the settings are the same as in
  // the call before, so the refusal comes from the diverging state alone.
  EXPECT_FALSE(read(-0.09));
  EXPECT_EQ(laser.GetState(), CLaserAugmentationCalculator::eDiverging);
  EXPECT_TRUE(read(0));  // back on the plane
}

// The same record is asked about throughout, so each change of answer comes from the flag just
// switched. Both flags are set through free functions and not on the calculator, so they are put
// back before the test ends.
TEST_F(CalculatorTest, NoTriggerWhileShuttingDownOrWhilePositionsAreSuspended) {
  auto calculator = MakeCalculator();
  const CLiftSensorData lift(8, 0.1, 0.1, 0, m_clock.Now());
  EXPECT_TRUE(calculator->IsCycleTrigger(lift));
  SuspendMachinePositionPublishing();
  EXPECT_FALSE(calculator->IsCycleTrigger(lift));
  ResumeMachinePositionPublishing();
  EXPECT_TRUE(calculator->IsCycleTrigger(lift));
  // The program's shutdown, as the application starts it.
  SetShutdownStarted(true);
  EXPECT_FALSE(calculator->IsCycleTrigger(lift));
  SetShutdownStarted(false);
  EXPECT_TRUE(calculator->IsCycleTrigger(lift));
}

// The age limit of 1000 ms is inclusive. The plane stamped kStart still serves the cycle at 1000,
// and at 1001 it is too old: the calculator lets go of it, computes no guidance, and the count
// stays at 2.
TEST_F(CalculatorTest, VerticalGuidanceNeedsAFreshDesignPlane) {
  auto calculator = MakeCalculator();
  calculator->OnDesignPlane(PlaneAt(kStart));
  CycleAt(*calculator, 200);
  EXPECT_TRUE(calculator->IsVerticalGuidanceValid());
  EXPECT_EQ(m_navigation.m_nComputed, 1);
  ASSERT_EQ(m_sink.m_vecGuidance.size(), 1u);
  EXPECT_EQ(m_sink.m_vecGuidance[0]->GetPositionTime(), kStart + 200);
  CycleAt(*calculator, 1000);
  EXPECT_TRUE(calculator->IsVerticalGuidanceValid());
  CycleAt(*calculator, 1001);
  EXPECT_FALSE(calculator->IsVerticalGuidanceValid());
  EXPECT_EQ(calculator->GetDesignPlane(), nullptr);
  EXPECT_EQ(m_navigation.m_nComputed, 2);
  // The navigation calculator still hears of the cycle without guidance, but gets no parameters
  // with it.
  EXPECT_FALSE(m_navigation.m_bLastHadParameters);
}

// A plane returned by the subclass replaces the held one in both cycles, while the bus gets it
// once because 300 is only 100 ms after the first publication. The pointers compare equal, so the
// plane is held and not copied.
TEST_F(CalculatorTest, ACalculatedDesignPlaneIsKeptAndPublishedAtTheLimitedRate) {
  auto calculator = MakeCalculator();
  calculator->m_pNextPlane = PlaneAt(kStart + 200);
  CycleAt(*calculator, 200);
  CycleAt(*calculator, 300);
  EXPECT_EQ(m_sink.m_vecPlanes.size(), 1u);
  EXPECT_EQ(calculator->GetDesignPlane(), calculator->m_pNextPlane);
  CDesignPlaneParameters plane(0);
  EXPECT_EQ(calculator->GetDesignPlaneSource(CMachinePosition(0), plane), 2);
  EXPECT_EQ(plane.m_point, (C3DCoord{0, 0, 0}));  // the base places nothing
}

// A value that is not a number becomes 1e308, the number used for an absent value, before the
// record is published. The equality checks prove the replacement, since NaN compares unequal to
// everything.
TEST_F(CalculatorTest, NotANumberNeverLeavesTheCalculator) {
  auto calculator = MakeCalculator();
  calculator->m_fillRecord = [](CMachinePosition& position) {
    position.LeftPosition.z = std::numeric_limits<double>::quiet_NaN();
    position.m_fourthPoint.x = std::numeric_limits<double>::quiet_NaN();
  };
  CycleAt(*calculator, 200);
  ASSERT_EQ(m_sink.m_vecPositions.size(), 1u);
  EXPECT_EQ(m_sink.m_vecPositions[0]->LeftPosition.z, 1e308);
  EXPECT_EQ(m_sink.m_vecPositions[0]->m_fourthPoint.x, 1e308);
  EXPECT_EQ(m_sink.m_vecPositions[0]->m_pGuidanceSettings, m_settings);
}

// Every way a cycle can end valid vertical guidance under automatic control stops the valves,
// once per loss.
TEST_F(CalculatorTest, LosingVerticalGuidanceInAutomaticStopsTheValvesOnEveryPath) {
  // The function pointer takes the calculator as its argument, so the lambdas need no captures.
  // Each one changes what the next cycle yields after guidance has been valid.
  struct Case {
    const char* name;
    void (*loseIt)(CTestPositionCalculator&);
  };
  const Case cases[] = {
      {"no guidance, position still usable",
       [](CTestPositionCalculator& c) {
         c.m_fillStatus = [](CMachinePositionStatus& s) { s.ReportSensorStatus(1, 47); };
       }},
      {"no position use",
       [](CTestPositionCalculator& c) {
         c.m_fillStatus = [](CMachinePositionStatus& s) { s.ReportSensorStatus(1, 3); };
       }},
      {"no record", [](CTestPositionCalculator& c) { c.m_bMakeRecord = false; }},
      {"no record and no position use",
       [](CTestPositionCalculator& c) {
         c.m_bMakeRecord = false;
         c.m_fillStatus = [](CMachinePositionStatus& s) { s.ReportSensorStatus(1, 3); };
       }},
  };
  for (const bool automatic : {true, false}) {
    for (const Case& c : cases) {
      CTraceCapture trace;
      // Bit value 4 in category 3 of the controls flags means that the valves run automatically
      // now. Without it the same losses must neither stop the valves nor write the trace line.
      Facts().m_auControlsFlags[3] = automatic ? 4 : 0;
      // Time goes back to the start for each case, so the plane stamped kStart is fresh and the
      // cycles at 200, 300 and 400 follow in order.
      MoveTo(0);
      auto calculator = MakeCalculator();
      calculator->OnDesignPlane(PlaneAt(kStart));
      CycleAt(*calculator, 200);
      ASSERT_TRUE(calculator->IsVerticalGuidanceValid()) << c.name;
      c.loseIt(*calculator);
      CycleAt(*calculator, 300);
      // Guidance is still missing in this second cycle. The stop belongs to the change from valid
      // to invalid, so the count must remain at one.
      CycleAt(*calculator, 400);
      EXPECT_FALSE(calculator->IsVerticalGuidanceValid()) << c.name;
      EXPECT_EQ(calculator->m_nValveStops, automatic ? 1 : 0) << c.name;
      EXPECT_EQ(trace.Count("Controls accuracy has been lost during auto operation - stopping valves : "),
                automatic ? 1u : 0u)
          << c.name;
      m_clock.Advance(0);
    }
  }
}

// A beep comes from comparing the status of a cycle with the one before it. The first cycle sets
// the earlier code and has nothing to compare with, so the expected patterns come from the second
// cycle alone.
TEST_F(CalculatorTest, StatusChangeBeeps) {
  struct Case {
    const char* name;
    bool totalStation;
    int index, before, after;
    std::vector<int> beeps;
  };
  const Case cases[] = {
      {"GNSS OK to extended low", false, 1, 1, 48, {6}},
      {"GNSS low to extended low", false, 1, 47, 48, {6}},
      {"GNSS OK to low", false, 1, 1, 47, {}},
      {"total station OK to no data", true, 1, 1, 3, {16}},
      {"total station not benched to OK", true, 1, 36, 1, {16}},
      {"total station no data to OK", true, 1, 3, 1, {}},
      {"left lift fails", false, 8, 1, 3, {18}},
      {"right lift fails", false, 9, 1, 54, {18}},
      {"right lift bad", false, 9, 1, 2, {}},
  };
  for (const Case& c : cases) {
    // The recorded beeps live in the fixture and would otherwise carry over from the previous row.
    m_vecBeeps.clear();
    Facts().m_bIsTotalStationMachine = c.totalStation;
    Facts().m_anSource[0] = Facts().m_anSource[1] = eGuidanceSourceLaser;
    MoveTo(0);
    auto calculator = MakeCalculator();
    int code = c.before;
    calculator->m_fillStatus = [&code, &c](CMachinePositionStatus& s) { s.SetSensorStatus(c.index, code); };
    CycleAt(*calculator, 200);
    code = c.after;
    CycleAt(*calculator, 400);
    EXPECT_EQ(m_vecBeeps, c.beeps) << c.name;
    m_clock.Advance(0);
  }
}

// The normal's x component is the sine of the target, about 0.0199987 for 0.02 rad. In the
// benching mode set by 'I' the target counts as 0 and the plane is level, although the settings
// still hold 0.02.
TEST_F(CalculatorTest, TwoPointPlaneTakesTheTargetExceptInTheValveSpeedTestModes) {
  m_settings->Set({7, 3, 3, false, 0.02});
  auto calculator = MakeCalculator();
  CMachinePosition position(0);
  position.LeftPosition = {0, 0, 1};
  position.RightPosition = {1, 0, 1};
  position.MachOrientation = 0;
  CDesignPlaneParameters plane(0);
  EXPECT_EQ(calculator->BuildTwoPointPlane(position, plane), 2);
  EXPECT_NEAR(plane.m_normal.x, std::sin(0.02), 1e-12);
  calculator->OnSimpleUIEvent('I', 0);
  EXPECT_EQ(calculator->BuildTwoPointPlane(position, plane), 2);
  EXPECT_NEAR(plane.m_normal.x, 0, 1e-12);
  // With one tip's height absent there is no line to build on, so the result is 0 instead of the
  // source code 2.
  position.RightPosition.z = 1e308;
  EXPECT_EQ(calculator->BuildTwoPointPlane(position, plane), 0);
}

// Outside automatic control the stored target follows the blade's roll round (the settings'
// auto-reverse); the plane of the cycle is still built with the target it began with.
TEST_F(CalculatorTest, TwoPointPlaneLetsTheTargetFollowTheBladeOutsideAutomatic) {
  DeclareVerticalGuidanceSettingsKeys();
  // A second view of the stored settings, separate from the fixture's fake. It shows the target
  // the calculator writes back, while the fake goes on answering 0.02 for the plane.
  const CVerticalGuidanceSettings stored;
  stored.SetAutoReverseCrossSlope(true, nullptr);
  m_settings->Set({7, 3, 3, false, 0.02});
  auto calculator = MakeCalculator();
  CMachinePosition position(0);
  position.LeftPosition = {0, 0, 1};
  position.RightPosition = {1, 0, 1};
  position.MachOrientation = 0;
  position.BladeRoll = 0.0175;  // one degree, past the half degree the auto-reverse needs
  CDesignPlaneParameters plane(0);
  const struct {
    const char* name;
    unsigned automatic;  // valves under automatic control now
    unsigned uiEvent;
    double after;
  } cases[] = {
      {"guidance only", 0, 'A', -0.02},
      {"automatic control engaged", 4, 'A', 0.02},
      {"valve speed test", 0, 'I', 0.02},
  };
  for (const auto& c : cases) {
    // The first row leaves the stored target at -0.02, so each row starts by putting 0.02 back.
    stored.SetTargetCrossSlope(0.02, nullptr);
    Facts().m_auControlsFlags[3] = c.automatic;
    calculator->OnSimpleUIEvent(c.uiEvent, 0);
    EXPECT_EQ(calculator->BuildTwoPointPlane(position, plane), 2) << c.name;
    EXPECT_NEAR(plane.m_normal.x, c.uiEvent == 'I' ? 0 : std::sin(0.02), 1e-12) << c.name;
    // Reversal needs both conditions: no automatic control and no valve speed test. Rows two and
    // three each break one of them and must leave the target as it was.
    EXPECT_DOUBLE_EQ(stored.GetTargetCrossSlope(), c.after) << c.name;
  }
}

// A positive target cross slope raises the right side, whichever way the machine heads: the
// navigation calculation then gives the right tip the higher design, and a blade brought onto
// grade shows the run screen's positive cross slope (right tip higher).
TEST_F(CalculatorTest, APositiveTargetCrossSlopeRaisesTheRightTipOnGrade) {
  m_settings->Set({7, 3, 3, false, 0.02});
  auto calculator = MakeCalculator();
  CNavigationCalculationSettings navigation;
  navigation.m_dBladeWidth = 4;
  CProgramNavigationCalculator guidance(nullptr, navigation);
  // Besides heading 0 these take in three different quadrants, so a sign error in the sine or
  // cosine that cancels out along one axis would show up in another.
  for (const double heading : {0.0, 1.2, 3.14159, 4.5}) {
    SCOPED_TRACE(heading);
    CMachinePosition position(0);
    position.MachOrientation = heading;
    const C3DCoord right{2 * std::cos(heading), -2 * std::sin(heading), 0};  // 2 m to the right of travel
    position.CentrePosition = {100, 200, 10};
    // Both tips are 2 m from the centre at the same height, so the blade is level and 4 m wide,
    // matching the width given to the navigation calculator.
    position.LeftPosition = position.CentrePosition - right;
    position.RightPosition = position.CentrePosition + right;
    CDesignPlaneParameters plane(0);
    plane.m_nResult = calculator->BuildTwoPointPlane(position, plane);  // as the cycle records it
    ASSERT_EQ(plane.m_nResult, 2);
    CVerticalGuidanceParameters parameters(nullptr, nullptr, 0);
    ASSERT_TRUE(guidance.ComputeVerticalGuidance(plane, position, *m_settings, parameters));
    const double leftDesign = parameters.m_adDesignElevation[1];
    const double rightDesign = parameters.m_adDesignElevation[2];
    // Over 4 m a slope of 0.02 rad puts the right design about 0.080 m above the left, and
    // dividing by the width gives back tan(0.02). As the blade itself is level, this difference
    // also appears in the cut and fill.
    EXPECT_NEAR((rightDesign - leftDesign) / 4, std::tan(0.02), 1e-9);
    EXPECT_GT(parameters.m_dRightCutFill, parameters.m_dLeftCutFill);  // the right tip must rise
  }
}

TEST_F(CalculatorTest, DesignSlopesFromTheHeldPlane) {
  m_settings->Set({0, 2, 2, false, 0});
  auto calculator = MakeCalculator();
  auto plane = PlaneAt(m_clock.Now());
  // This normal describes a surface that climbs 0.01 m for each metre along y. Heading 0 looks
  // along y, so the whole slope falls into the mainfall and none into the cross slope.
  plane->m_normal = {0, -0.01, 1};
  calculator->OnDesignPlane(plane);
  CMachinePosition position(0);
  position.MachOrientation = 0;
  calculator->SetDesignSlopes(m_clock.Now() + 100, position);
  EXPECT_NEAR(position.DesignMainfall, std::atan(0.01), 1e-12);
  EXPECT_NEAR(position.DesignCrossSlope, 0, 1e-12);
  CMachinePosition late(0);
  late.MachOrientation = 0;
  // At 1200 ms the plane is past the 1000 ms limit, so the slopes stay absent. A new record is
  // used because the first already holds slopes from the fresh plane.
  calculator->SetDesignSlopes(m_clock.Now() + 1200, late);
  EXPECT_EQ(late.DesignMainfall, 1e308);
}

// The first figures wait for a full interval after construction. Both error estimates belong to
// receiver one, so the 30 must not turn up as the second receiver's precision: with no data from
// that receiver the figure is 4095, and the missing diagnostics value is -1.
TEST_F(CalculatorTest, GNSSFiguresArePublishedEveryTwoSecondsOnTheHeartbeat) {
  auto calculator = MakeCalculator();
  CGPSPositionData first(1, eSensorDataValid, m_clock.Now());
  first.m_wErrorEstimate1 = 12;
  first.m_wErrorEstimate2 = 30;
  calculator->OnGPSPositionData(first);
  for (DWORD t = 100; t <= 4500; t += 100) {
    MoveTo(t);
    calculator->OnHeartbeat(m_clock.Now());
  }
  ASSERT_EQ(m_sink.m_vecGPSInfo.size(), 2u);  // at 2000 and 4000
  EXPECT_EQ(m_sink.m_vecGPSInfo[0]->m_dwTimeStamp, kStart + 2000);
  EXPECT_EQ(m_sink.m_vecGPSInfo[0]->m_wFirstHorizontalPrecision, 12);
  EXPECT_EQ(m_sink.m_vecGPSInfo[0]->m_wSecondHorizontalPrecision, 4095);
  EXPECT_EQ(m_sink.m_vecGPSInfo[0]->m_nFirstDiagnosticsValue, -1);
}

// Both receivers' diagnostics travel as pool copies, every 450 ms while somebody listens; a
// receiver without a valid position reports type 1.
TEST_F(CalculatorTest, GNSSDiagnosticsOfBothReceiversArePublishedWhileSomebodyListens) {
  auto calculator = MakeCalculator();
  CGPSPositionData first(1, eSensorDataValid, m_clock.Now());
  first.m_nQuality = 4;
  calculator->OnGPSPositionData(first);
  CGPSPositionDiagnosticsData diagnostics(2, eSensorDataValid, m_clock.Now());
  diagnostics.m_bSatellitesUsed = 11;
  calculator->OnGPSDiagnostics(diagnostics);
  CGPSDataLinkDiagnosticsData link(1, eSensorDataValid, m_clock.Now());
  link.m_bSequence = 5;
  calculator->OnGPSDataLinkDiagnostics(link);
  link.m_bSequence = 6;  // the stored record is a copy

  // The listener's existence is what switches the publication on. The records were stored before
  // it, so the bundle is built from what the calculator kept.
  CPublishedMessages<CGPSDiagnosticInfo> listener;
  for (DWORD t = 100; t <= 1000; t += 100) {
    MoveTo(t);
    calculator->OnHeartbeat(m_clock.Now());
  }
  // With heartbeats every 100 ms, the 450 ms that begin at 100 end at 550, so the next bundle
  // leaves at 600. The one after would be due at 1050, past the end of the loop.
  ASSERT_EQ(listener.Messages().size(), 2u);  // at 100 and 600
  const CGPSDiagnosticInfo info = listener.Messages()[0];
  EXPECT_EQ(info.m_nFirstPositionType, 4);
  EXPECT_EQ(info.m_nSecondPositionType, 1);
  // Readers can use all four pointers without a null check here: a receiver that never reported
  // gets a record with the no-data status.
  ASSERT_TRUE(info.m_pSecondDiagnostics && info.m_pFirstDiagnostics);
  EXPECT_EQ(info.m_pSecondDiagnostics->m_bSatellitesUsed, 11);
  EXPECT_EQ(info.m_pFirstDiagnostics->GetStatus(), eSensorDataNoData);
  ASSERT_TRUE(info.m_pFirstDataLink && info.m_pSecondDataLink);
  EXPECT_EQ(info.m_pFirstDataLink->m_bSequence, 5);
  EXPECT_EQ(info.m_pSecondDataLink->GetStatus(), eSensorDataNoData);
}

// Asked only while somebody listens, at most every 190 ms.
TEST_F(CalculatorTest, SensorDiagnosticsAreAskedOnlyWhileSomebodyListens) {
  auto calculator = MakeCalculator();
  for (DWORD t = 100; t <= 1000; t += 100) {
    MoveTo(t);
    calculator->OnHeartbeat(m_clock.Now());
  }
  // The count covers calls for the diagnostics and not just messages sent, so without a listener
  // they are not even gathered.
  EXPECT_EQ(calculator->m_nSensorDiagnosticsAsked, 0);
  CPublishedMessages<CCANSensorDiagnostics> listener;
  for (DWORD t = 1100; t <= 2000; t += 100) {
    MoveTo(t);
    calculator->OnHeartbeat(m_clock.Now());
  }
  // Heartbeats are 100 ms apart, so a limit of 190 ms lets every second one through: five of the
  // ten.
  EXPECT_EQ(calculator->m_nSensorDiagnosticsAsked, 5);  // 1100, 1300, ... 1900
}

TEST_F(CalculatorTest, TotalStationReadingsArePublishedAsCopiesWhileSomebodyListens) {
  auto calculator = MakeCalculator();
  CQYJSensorData reading;
  reading.SetStatus(eSensorDataValid);
  reading.m_sensor = {1, 2, 3};
  reading.m_nStatusCode = 12;
  // Nobody listens yet, so this reading is stored but not published. The listener below therefore
  // receives one message, from the second call, although the reading was handed over twice.
  calculator->OnTotalStationRecord(reading);
  EXPECT_EQ(calculator->GetTotalStationRecord().m_sensor, (C3DCoord{1, 2, 3}));
  CPublishedMessages<CQYJSensorData> listener;
  calculator->OnTotalStationRecord(reading);
  ASSERT_EQ(listener.Messages().size(), 1u);
  EXPECT_EQ(listener.Messages()[0].m_sensor, (C3DCoord{1, 2, 3}));
  EXPECT_EQ(listener.Messages()[0].m_nStatusCode, 12);
}

// One absent roll makes the mean absent for as long as it stays in the window. It enters with the
// third push and is still there at the fifth; the sixth leaves 0, 0 and 0.03, whose mean is 0.01.
TEST_F(CalculatorTest, BladeRollFilterIsAbsentWhileAnAbsentRollIsHeld) {
  auto calculator = MakeCalculator();
  EXPECT_DOUBLE_EQ(calculator->FilterBladeRoll(0.03), 0.03);
  EXPECT_DOUBLE_EQ(calculator->FilterBladeRoll(0.06), 0.045);
  EXPECT_EQ(calculator->FilterBladeRoll(1e308), 1e308);
  EXPECT_EQ(calculator->FilterBladeRoll(0.0), 1e308);
  EXPECT_EQ(calculator->FilterBladeRoll(0.0), 1e308);
  EXPECT_DOUBLE_EQ(calculator->FilterBladeRoll(0.03), 0.01);  // the window of three has let the absent roll go
}

TEST_F(CalculatorTest, MessagesFromTheBusReachTheCalculatorThroughItsQueue) {
  auto calculator = MakeCalculator();
  using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<CConfigurationChange>(
       MakePooled<CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(46), 0u})))
      ->Publish();
  (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>('F'), 0u})))->Publish();
  (new CMessage<CDesignPlaneParameters>(std::shared_ptr<const CDesignPlaneParameters>(PlaneAt(kStart))))->Publish();
  auto connection = std::make_shared<CDeviceHandlerConnectionInfo>();
  connection->m_nSystemDevice = 77;
  connection->m_nConnectionState = 3;
  (new CMessage<CDeviceHandlerConnectionInfo>(std::shared_ptr<const CDeviceHandlerConnectionInfo>(connection)))
      ->Publish();
  // Publishing only queues the messages; they are handled here, on the caller's thread, until the
  // queue is empty. Draining before the clock moves makes change 46 run its cycle at the start
  // time, so the heartbeat at 600 is more than 500 ms later.
  while (calculator->ProcessNextMessage()) {
  }
  MoveTo(600);
  (new CMessage<CIOManagerHeartbeat>(MakePooled<CIOManagerHeartbeat>(m_clock.Now())))->Publish();
  while (calculator->ProcessNextMessage()) {
  }
  EXPECT_EQ(calculator->m_nCycles, 2);  // change 46, then the heartbeat 600 ms later
  EXPECT_EQ(m_sink.m_vecStatuses.size(), 1u);
  EXPECT_EQ(calculator->GetControlsMode(), 3);
  // The plane is 600 ms old at the second cycle, still within its 1000 ms, so it is held.
  EXPECT_NE(calculator->GetDesignPlane(), nullptr);
  EXPECT_EQ(m_settings->m_vecConnected, std::vector<int>{77});
  // Gone calculators leave nothing queued and receive nothing.
  calculator.reset();
  (new CMessage<CIOManagerHeartbeat>(MakePooled<CIOManagerHeartbeat>(m_clock.Now())))->Publish();
}

TEST_F(CalculatorTest, ChangesZeroAndFortyReadTheBladeFocusAndTheAccuracyMode) {
  CMachineTestRegistry registry(1);
  auto calculator = MakeCalculator();
  EXPECT_FALSE(calculator->GetGNSS().IsAcceptablePositionType(7));
  // These values are written after construction, so a calculator that read them just once would
  // miss them. Change 40 makes it read the accuracy mode again, after which type 7 is accepted,
  // and change 0 the blade focus, which the next record carries.
  registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, 2);
  registry.Set(ESection::eGPS, regid::GPS::GPSAccuracyCoarseAllowsSBAS, true);
  registry.SetByte(ESection::eNavigation, regid::Navigation::BladeFocus, 1);
  calculator->OnConfigurationChange(40);
  EXPECT_TRUE(calculator->GetGNSS().IsAcceptablePositionType(7));
  calculator->OnConfigurationChange(0);
  CycleAt(*calculator, 200);
  ASSERT_EQ(m_sink.m_vecPositions.size(), 1u);
  EXPECT_EQ(m_sink.m_vecPositions[0]->m_nBladeFocus, 1);
}

// State 3 is passed on to the settings as a connection and state 2 is not, so device 76 never
// appears in the list.
TEST_F(CalculatorTest, ConnectedDevicesReachTheGuidanceSettings) {
  auto calculator = MakeCalculator();
  calculator->OnDeviceConnection(76, 2);
  calculator->OnDeviceConnection(77, 3);
  EXPECT_EQ(m_settings->m_vecConnected, std::vector<int>{77});
}

}  // namespace
