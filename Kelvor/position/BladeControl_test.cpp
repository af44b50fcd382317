/*
 * Runs a CBladeControl against fake services, navigation and controllers but a valve module
 * handler of the real class, so a test can check both the published containers and the drives the
 * module ends up holding. The fixture's left and right controllers ask for 40 and -30; a test then
 * changes a fact, a service answer or the cycle and runs the loop again. Stop tests begin with a
 * good cycle where the stop depends on a valve having been driven before. Published messages pile
 * up over a test, so checks look at the latest one or compare counts. The last test feeds the fake
 * services from a CControlsStateManager instead of hand-set values.
 */
#include "Kelvor/position/BladeControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/position/testing/FakeBladeControlServices.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/DeviceError.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "gnc/controls/ControlsStateManager.h"
#include "gnc/testing/FakeNavigationCalculator.h"
#include "gnc/testing/FakeValveController.h"

namespace {

// Sets the measuring sensor and leaves the other members at their defaults. Whether that sensor
// has a handler is told to StartCalibration separately.
CAutomaticValveCalibrationStart Start(int sensor) {
  CAutomaticValveCalibrationStart start;
  start.m_nSensorComponent = sensor;
  return start;
}

using CCommand = CValveModuleDeviceHandler::CCommand;

// Left valve 1, right 2, auxiliary 3, all on one module.
class BladeControlTest : public ::testing::Test {
 public:
  BladeControlTest() {
    // State byte 0 holds the controlled valves and byte 3 those in automatics. The value 5 is left
    // (4) plus right (1), without the auxiliary bit 2.
    m_services.m_states[0] = 5;
    m_services.m_states[3] = 5;
    m_control = MakeControl(CBladeControl::CFacts{});
  }

  // The control owns the controllers, while m_pLeft and m_pRight are re-aimed at the newest pair,
  // so pointers kept from an earlier control dangle once it is replaced. In an assignment to
  // m_control the old control is destroyed after the new one is built, and any valve it still
  // drives is stopped at that point. No auxiliary controller is installed; tests that need one add
  // it.
  std::unique_ptr<CBladeControl> MakeControl(CBladeControl::CFacts facts) {
    auto control = std::make_unique<CBladeControl>(facts, m_services);
    control->SetNavigation(&m_navigation);
    control->SetMainValveHandler(&m_module);
    auto left = std::make_unique<CFakeValveController>(4);
    auto right = std::make_unique<CFakeValveController>(1);
    m_pLeft = left.get();
    m_pRight = right.get();
    // Different sizes and opposite signs make a mix-up of the two sides visible.
    m_pLeft->m_nDrive = 40;
    m_pRight->m_nDrive = -30;
    control->SetController(4, std::move(left));
    control->SetController(1, std::move(right));
    return control;
  }

  // A usable cycle: the position is stamped with the current bench time, so its age is 0, and the
  // cross slope status is 0 instead of the struct's default 4. Tests spoil single members of it.
  CBladeControl::CCycle Cycle() const {
    CBladeControl::CCycle cycle;
    cycle.m_dwNow = m_bench.m_clock.Now();
    cycle.m_dwPositionTime = cycle.m_dwNow;
    cycle.m_nCrossSlopeStatus = 0;
    return cycle;
  }
  // Calls the valve loop directly, so the off-grade hand-over in AfterCalculation is not part of
  // these tests.
  void Run(const CBladeControl::CCycle& cycle) { m_control->RunBladeControllers(&m_parameters, m_status, cycle); }
  void Run() { Run(Cycle()); }
  // The drives of valves 1 and 2 as the module holds them.
  std::vector<int> Drives() const { return {m_module.GetDrive(1), m_module.GetDrive(2)}; }

  // Calibrations are made as fakes until the test ends; the reference names the latest one.
  CFakeAutomaticValveCalibration*& InstallCalibrationFactory() {
    m_bFactoryInstalled = true;
    // The factory is set through a free function and captures this fixture, so it must be put back
    // before the fixture is gone; otherwise a later test's request would call into a destroyed
    // object.
    m_previousFactory = SetAutomaticValveCalibrationFactory([this](const CAutomaticValveCalibrationStart&) {
      auto made = std::make_unique<CFakeAutomaticValveCalibration>();
      m_pCalibration = made.get();
      return made;
    });
    // Returned by reference because the pointer is still null here and is filled only when a
    // request makes a calibration. A caller that copied it would keep the null.
    return m_pCalibration;
  }
  ~BladeControlTest() override {
    if (m_bFactoryInstalled) SetAutomaticValveCalibrationFactory(m_previousFactory);
  }

  // Restoring without an earlier installation would replace the current factory by the
  // default-made m_previousFactory, so the destructor asks this flag first.
  bool m_bFactoryInstalled = false;
  CAutomaticValveCalibrationFactory m_previousFactory;
  CFakeAutomaticValveCalibration* m_pCalibration = nullptr;
  CDeviceHandlerTestBench m_bench;
  CScopedPositionStatusFacts m_facts;
  // The first argument, 15, is the device id that SerialCheck passes with event 97. The valve
  // numbers 1, 2 and 3 match the defaults of CFacts.
  CValveModuleDeviceHandler m_module{CDeviceHandlerConnectionInfo(15, {}, 24, "GX735 - Lift/Tilt", 2, false, 1),
                                     {{1, false}, {2, false}, {3, false}}};
  CPublishedMessages<CValveDriveContainer> m_containers;
  CFakeBladeControlServices m_services;
  CFakeNavigationCalculator m_navigation;
  CVerticalGuidanceParameters m_parameters{nullptr, nullptr, 0};
  CMachinePositionStatus m_status;
  CFakeValveController* m_pLeft = nullptr;
  CFakeValveController* m_pRight = nullptr;
  // Declared last so that it is destroyed first: its destructor may publish zero drives and resume
  // positions, and it holds a reference to m_services and plain pointers to m_navigation and
  // m_module.
  std::unique_ptr<CBladeControl> m_control;
};

// Pins the exact byte sizes, so a field added to either type fails here. The loop fills the
// container with valves 0 to 14; the sixteenth entry is refused and the count stays at 15.
TEST_F(BladeControlTest, ContainerLayout) {
  EXPECT_EQ(sizeof(CValveDriveEntry), 16u);
  EXPECT_EQ(sizeof(CValveDriveContainer), 264u);
  CValveDriveContainer container;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(container.Append(CValveDriveEntry{i, 1, 0, 0}));
  EXPECT_FALSE(container.Append(CValveDriveEntry{15, 1, 0, 0}));
  EXPECT_EQ(container.GetCount(), 15);
}

TEST_F(BladeControlTest, DrivesBothValvesWithAFiniteTimeout) {
  // The first value must reach the left controller as its error (12.5), and the fourth must reach
  // the right one as its sensor flag (2).
  m_navigation.m_errors = CControlErrors{12.5, -3.0, 1, 2, false};
  Run();
  ASSERT_EQ(m_containers.Messages().size(), 1u);
  const CValveDriveContainer container = m_containers.Messages()[0];
  ASSERT_EQ(container.GetCount(), 2);
  // An entry's first value is the valve number and its third the drive: bit 4 comes out as valve 1
  // with 40, bit 1 as valve 2 with -30.
  EXPECT_EQ(container.GetEntry(0), (CValveDriveEntry{1, 1, 40, 0}));
  EXPECT_EQ(container.GetEntry(1), (CValveDriveEntry{2, 1, -30, 0}));
  EXPECT_EQ(container.m_dwDriveTimeoutMs, CBladeControl::kDefaultDriveTimeoutMs);
  EXPECT_EQ(Drives(), (std::vector<int>{40, -30}));
  ASSERT_EQ(m_pLeft->m_vecRuns.size(), 1u);
  EXPECT_FLOAT_EQ(m_pLeft->m_vecRuns[0].error, 12.5f);
  EXPECT_EQ(m_pRight->m_vecRuns[0].sensorFlag, 2);
  // The module stops a valve whose command is not renewed within the time-out.
  m_bench.Heartbeat(CBladeControl::kDefaultDriveTimeoutMs);
  EXPECT_EQ(Drives(), (std::vector<int>{0, 0}));
}

// Every guard of the loop stops what the previous cycle drove, and runs no controller.
TEST_F(BladeControlTest, EveryGuardStopsTheDrivenValves) {
  // Each row spoils one condition after a good cycle. It is given both the fixture and the cycle
  // because a guard may look at the services, the control, the status or the cycle itself. The
  // stale row makes the position 501 ms old, one more than kMaximumPositionAgeMs.
  struct Case {
    const char* what;
    std::function<void(BladeControlTest&, CBladeControl::CCycle&)> arrange;
  } cases[] = {
      {"dip reduction", [](BladeControlTest&, CBladeControl::CCycle& c) { c.m_bDipReductionActive = true; }},
      {"setup mode", [](BladeControlTest&, CBladeControl::CCycle& c) { c.m_nControlsMode = 1; }},
      {"autos off", [](BladeControlTest& t, CBladeControl::CCycle&) { t.m_services.m_states[3] = 0; }},
      {"controls mode 3", [](BladeControlTest& t, CBladeControl::CCycle&) { t.m_services.m_nManagerMode = 3; }},
      {"no navigation", [](BladeControlTest& t, CBladeControl::CCycle&) { t.m_control->SetNavigation(nullptr); }},
      {"no valve module",
       [](BladeControlTest& t, CBladeControl::CCycle&) { t.m_control->SetMainValveHandler(nullptr); }},
      {"stale position", [](BladeControlTest&, CBladeControl::CCycle& c) { c.m_dwPositionTime = c.m_dwNow - 501; }},
      {"status without control",
       [](BladeControlTest& t, CBladeControl::CCycle&) { t.m_status.SetSensorStatus(ePosSensorPositioning, 3); }},
      {"no command from the controllers",
       [](BladeControlTest& t, CBladeControl::CCycle&) {
         // In this row the controllers do run and merely give no command, which is why the run
         // count check below leaves it out.
         t.m_pLeft->m_bWantsCommand = t.m_pRight->m_bWantsCommand = false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the previous row left in the fixture. The new control also starts with no valve
    // recorded as driven and with fresh controllers.
    m_status = CMachinePositionStatus();
    m_services.m_states[3] = 5;
    m_services.m_nManagerMode = 0;
    m_control = MakeControl(CBladeControl::CFacts{});
    // Without this cycle no valve would count as driven, and drives of 0 after the guard would
    // prove nothing.
    Run();
    ASSERT_EQ(Drives(), (std::vector<int>{40, -30}));
    const size_t runs = m_pLeft->m_vecRuns.size();
    CBladeControl::CCycle cycle = Cycle();
    c.arrange(*this, cycle);
    Run(cycle);
    EXPECT_EQ(Drives(), (std::vector<int>{0, 0}));
    if (std::string(c.what) != "no command from the controllers") {
      EXPECT_EQ(m_pLeft->m_vecRuns.size(), runs);
    }
    // Once stopped, nothing more is sent.
    const size_t published = m_containers.Messages().size();
    // The cycle before drove nothing, so this one finds no valve to release. A zero drive goes out
    // once, not on every idle cycle.
    Run(cycle);
    EXPECT_EQ(m_containers.Messages().size(), published);
    m_control->SetNavigation(&m_navigation);
    m_control->SetMainValveHandler(&m_module);
  }
}

// Status 19 zeroes the right command but keeps its entry in the container, while the left valve
// goes on at 40. As this is the first cycle, the zero cannot be the release of a valve driven
// earlier.
TEST_F(BladeControlTest, SpikeRejectedCrossSlopeGivesAZeroRightDrive) {
  CBladeControl::CCycle cycle = Cycle();
  cycle.m_nCrossSlopeStatus = 19;
  Run(cycle);
  const CValveDriveContainer container = m_containers.Messages().back();
  ASSERT_EQ(container.GetCount(), 2);
  EXPECT_EQ(container.GetEntry(0).m_nDrive, 40);
  EXPECT_EQ(container.GetEntry(1), (CValveDriveEntry{2, 1, 0, 0}));
}

// The longer time-out needs both the laser augmentation fact and manager mode 4. The second run
// goes back to 300 on the same control, so the time-out is chosen anew each cycle and not fixed at
// construction.
TEST_F(BladeControlTest, BenchModeOnALaserAugmentedMachineGives600ms) {
  CBladeControl::CFacts facts;
  facts.m_bLaserAugmentation = true;
  m_control = MakeControl(facts);
  m_services.m_nManagerMode = 4;
  Run();
  EXPECT_EQ(m_containers.Messages().back().m_dwDriveTimeoutMs, 600u);
  m_services.m_nManagerMode = 0;
  Run();
  EXPECT_EQ(m_containers.Messages().back().m_dwDriveTimeoutMs, 300u);
}

// No cycle has run, so an explicit stop sends its zero drives even to valves that were not driven.
// Mask 7 is 4 + 1 + 2 and comes out as left, right, auxiliary, that is valves 1, 2, 3.
TEST_F(BladeControlTest, StopValvesOrderAndResets) {
  auto aux = std::make_unique<CFakeValveController>(2);
  CFakeValveController* pAux = aux.get();
  m_control->SetController(2, std::move(aux));
  m_control->StopValves(7);
  const CValveDriveContainer container = m_containers.Messages().back();
  ASSERT_EQ(container.GetCount(), 3);
  EXPECT_EQ(container.GetEntry(0), (CValveDriveEntry{1, 1, 0, 0}));
  EXPECT_EQ(container.GetEntry(1), (CValveDriveEntry{2, 1, 0, 0}));
  EXPECT_EQ(container.GetEntry(2), (CValveDriveEntry{3, 1, 0, 0}));
  EXPECT_EQ(m_pLeft->m_nResets + m_pRight->m_nResets + pAux->m_nResets, 3);
}

// Accuracy lost stops what is driven even when no valves-to-stop mask was given yet.
TEST_F(BladeControlTest, ControlsAccuracyLostStopsDrivenValves) {
  Run();
  EXPECT_EQ(m_control->GetValvesToStop(), 0u);
  m_control->OnControlsAccuracyLost();
  EXPECT_EQ(Drives(), (std::vector<int>{0, 0}));
}

TEST_F(BladeControlTest, DestructionStopsDrivenValvesAndCancelsACalibration) {
  Run();
  CFakeAutomaticValveCalibration*& calibration = InstallCalibrationFactory();
  ASSERT_TRUE(m_control->StartCalibration(Start(30), true));
  // The controllers went idle: their valves were stopped.
  EXPECT_EQ(Drives(), (std::vector<int>{0, 0}));
  EXPECT_EQ(calibration->m_nStarts, 1);
  EXPECT_EQ(m_services.m_nSuspends, 1);
  m_pLeft->m_nDrive = 0;
  // The calibration is deleted with its owner, so the reference must not be followed after this.
  // The cancel is judged by the services instead: one resume for the one suspend.
  m_control.reset();
  EXPECT_EQ(m_services.m_nResumes, 1);
}

// A refused request must not suspend positions, since there would be no calibration whose end
// resumes them. The second request relies on no factory being installed, so this test does not
// call InstallCalibrationFactory.
TEST_F(BladeControlTest, CalibrationRequestWithoutSensorIsRefusedAndSuspendsNothing) {
  EXPECT_FALSE(m_control->StartCalibration(Start(31), false));
  // Without a calibration in the build, a request is refused as well.
  EXPECT_FALSE(m_control->StartCalibration(Start(30), true));
  EXPECT_EQ(m_services.m_nSuspends, 0);
  EXPECT_FALSE(m_control->IsCalibrationRunning());
}

TEST_F(BladeControlTest, CalibrationCompletesAndResumesPositions) {
  CFakeAutomaticValveCalibration*& calibration = InstallCalibrationFactory();
  ASSERT_TRUE(m_control->StartCalibration(Start(30), true));
  m_control->OnCrossSlopeRecord(0.25, 0, 10);
  EXPECT_EQ(calibration->m_vecAngles, std::vector<double>{0.25});
  Run();  // idle while it runs
  EXPECT_TRUE(m_pLeft->m_vecRuns.empty());
  EXPECT_FALSE(m_control->StepCalibration(100));
  m_control->OnUIEvent(26, 0, 0);  // cancels
  EXPECT_EQ(calibration->m_nCancels, 1);
  // The event cancels the calibration but leaves the object in place; this step finds it finished,
  // deletes it and resumes positions. The cancel count therefore has to be read before this call.
  EXPECT_TRUE(m_control->StepCalibration(200));
  EXPECT_FALSE(m_control->IsCalibrationRunning());
  EXPECT_EQ(m_services.m_nResumes, 1);
  EXPECT_EQ(m_pLeft->m_vecReloads.back(), true);
}

TEST_F(BladeControlTest, AvailabilityCodes) {
  struct Case {
    // True means not calibrated. Left alone gives 12 on a dozer-like machine and 9 otherwise,
    // right alone 13 or 10, auxiliary alone 11, and the tested pairs 8. On the towed scraper the
    // right valve is ignored: left and right together give 12 instead of 8, and right alone gives
    // 14.
    bool left, right, aux;
    bool dozerLike, towed;
    int code;
  } cases[] = {
      {true, false, false, true, false, 12},  {true, false, false, false, false, 9},
      {true, true, false, true, false, 8},    {true, false, true, false, false, 8},
      {false, true, true, false, false, 8},   {false, true, false, true, false, 13},
      {false, true, false, false, false, 10}, {false, false, true, false, false, 11},
      {false, false, false, true, false, 14}, {true, true, false, true, true, 12},
      {false, true, false, true, true, 14},
  };
  for (const Case& c : cases) {
    CBladeControl::CFacts facts;
    facts.m_bDozerLike = c.dozerLike;
    facts.m_bTowedScraperSingleGNSS4 = c.towed;
    m_control = MakeControl(facts);
    auto aux = std::make_unique<CFakeValveController>(2);
    aux->m_bCalibrated = !c.aux;
    m_control->SetController(2, std::move(aux));
    m_pLeft->m_bCalibrated = !c.left;
    m_pRight->m_bCalibrated = !c.right;
    EXPECT_EQ(m_control->EvaluateAutoControlsAvailability(false), c.code)
        << c.left << c.right << c.aux << c.dozerLike << c.towed;
  }
  EXPECT_EQ(m_services.m_nNewModuleMessages, 0);
  // The control is still that of the last row, dozer-like and towed with the right valve
  // uncalibrated. Adding the left gives 12, and passing true lets the message through.
  m_pLeft->m_bCalibrated = false;
  m_control->EvaluateAutoControlsAvailability(true);
  EXPECT_EQ(m_services.m_nNewModuleMessages, 1);
  // Where the program allows no pop-up messages the code is still set, with no message.
  m_services.m_bPopups = false;
  EXPECT_EQ(m_control->EvaluateAutoControlsAvailability(true), 12);
  EXPECT_EQ(m_services.m_nNewModuleMessages, 1);
}

TEST_F(BladeControlTest, SerialCheck) {
  m_services.m_serial = {1, 2, 3};
  m_module.SetValveModuleSerialNumber({1, 2, 3});
  // Event 97 carries a device id, and 15 is the module's. The stored serial equals the module's,
  // so nothing is written and the controllers are reloaded with false.
  m_control->OnUIEvent(97, 15, 0);
  EXPECT_EQ(m_services.m_nSerialWrites, 0);
  EXPECT_EQ(m_pLeft->m_vecReloads, std::vector<bool>{false});
  EXPECT_EQ(m_services.m_nNewModuleMessages, 0);

  m_module.SetValveModuleSerialNumber({9, 9});
  // With a new serial and an uncalibrated left valve, the same event now stores the serial,
  // reloads with true and shows the message.
  m_pLeft->m_bCalibrated = false;
  m_control->OnUIEvent(97, 15, 0);
  EXPECT_EQ(m_services.m_serial, (std::vector<BYTE>{9, 9}));
  EXPECT_EQ(m_pLeft->m_vecReloads.back(), true);
  EXPECT_EQ(m_services.m_nNewModuleMessages, 1);

  // Another device's identity changes nothing at all.
  m_control->OnUIEvent(97, 99, 0);
  // The two reloads are those of the two events with id 15.
  EXPECT_EQ(m_pLeft->m_vecReloads.size(), 2u);
}

TEST_F(BladeControlTest, DeadbandChangesReachOnlyConfiguredExistingControllers) {
  // Value 0 reaches the left controller as true and value 3 the right one as false. The
  // one-element vectors show that neither call touched the other side.
  m_control->OnDeadbandStatusChange(0);
  m_control->OnDeadbandStatusChange(3);
  EXPECT_EQ(m_pLeft->m_vecDeadband, std::vector<bool>{true});
  EXPECT_EQ(m_pRight->m_vecDeadband, std::vector<bool>{false});
  CBladeControl::CFacts facts;
  CBladeControl bare(facts, m_services);
  bare.OnDeadbandStatusChange(0);  // no controller: ignored
  bare.OnDeadbandStatusChange(1);
}

TEST_F(BladeControlTest, DetectedSideshiftWaitsForTheOperator) {
  CBladeControl::CFacts facts;
  facts.m_bGraderOrMiller = true;
  facts.m_bDozerLike = false;
  facts.m_bBladeMounted3D = true;
  m_control = MakeControl(facts);
  m_control->OnDetectedMachineType(4);
  // The mask asked for is the controlled valves plus sideshift, 5 + 2 = 7. Nothing is written
  // until the operator confirms.
  ASSERT_EQ(m_services.m_vecAskedMasks, std::vector<unsigned>{7});
  EXPECT_TRUE(m_services.m_vecControlledValves.empty());
  m_services.m_answer(false);
  EXPECT_TRUE(m_services.m_vecChanges.empty());
  m_control->OnDetectedMachineType(4);
  m_services.m_answer(true);
  EXPECT_EQ(m_services.m_vecAuxModules, std::vector<int>{3});
  EXPECT_EQ(m_services.m_vecControlledValves, std::vector<unsigned>{7});
  EXPECT_EQ(m_services.m_vecChanges, std::vector<int>{47});
  // An answer after blade control has gone changes nothing.
  m_control->OnDetectedMachineType(4);
  m_control.reset();
  // The fake still holds the callback and runs it after its control has been deleted, so the
  // callback must not touch the control. The one change counted is that of the earlier
  // confirmation.
  m_services.m_answer(true);
  EXPECT_EQ(m_services.m_vecChanges.size(), 1u);
}

TEST_F(BladeControlTest, DetectedSideshiftRemovalWaitsForAutomaticsOff) {
  CBladeControl::CFacts facts;
  facts.m_bGraderOrMiller = true;
  m_control = MakeControl(facts);
  m_services.m_states[0] = 7;
  // Sideshift (2) is in automatics, so its removal is put off; the same detection has to come
  // again once byte 3 is clear.
  m_services.m_states[3] = 2;
  m_control->OnDetectedMachineType(3);
  EXPECT_TRUE(m_services.m_vecControlledValves.empty());
  m_services.m_states[3] = 0;
  m_control->OnDetectedMachineType(3);
  // 7 without the sideshift bit 2 leaves 5. Unlike adding the valve, removing it asks nobody, and
  // valve 3 gets a zero drive although this test never drove it.
  EXPECT_EQ(m_services.m_vecControlledValves, std::vector<unsigned>{5});
  EXPECT_EQ(m_containers.Messages().back().GetEntry(0), (CValveDriveEntry{3, 1, 0, 0}));
  // Detected type 4 with sideshift already controlled, and type 3 without it, change nothing.
  m_control->OnDetectedMachineType(4);
  // The call above still needed byte 0 at 7; it is now set by hand to the state without sideshift.
  m_services.m_states[0] = 5;
  m_control->OnDetectedMachineType(3);
  EXPECT_TRUE(m_services.m_vecAskedMasks.empty());
  EXPECT_EQ(m_services.m_vecChanges.size(), 1u);
}

class RecordingIndication : public CControlsIndicationSink {
 public:
  // Keeps each call in order, so an indication that is held back shows as an unchanged count.
  void SendIndication(int w, int x, int y, int z) override { m_sent.push_back({w, x, y, z}); }
  std::vector<std::vector<int>> m_sent;
};

TEST_F(BladeControlTest, IndicationTable) {
  RecordingIndication sink;
  m_control->SetIndicationSink(&sink);
  m_services.m_states[3] = 0;
  struct Case {
    // Modes 2 and 3 give {1, 0, 0, 1}. In the other rows the third value follows the mode: 0 for
    // mode 0, 1 for modes 1 and 5, 2 for mode 6. The second value is 3 in the row with gpUI set
    // and 2 in the rest.
    int mode;
    bool gpUI;
    std::vector<int> sent;
  } cases[] = {
      {0, false, {1, 2, 0, 0}}, {1, false, {1, 2, 1, 0}}, {5, true, {1, 3, 1, 0}},
      {2, false, {1, 0, 0, 1}}, {3, false, {1, 0, 0, 1}}, {6, false, {1, 2, 2, 0}},
  };
  m_status.SetSensorStatus(ePosSensorPositioning, 1);
  m_status.SetAccuracy(4, 5);
  for (const Case& c : cases) {
    m_services.m_bGpUI = c.gpUI;
    m_control->SendControlsIndication(c.mode, &m_status);
    EXPECT_EQ(sink.m_sent.back(), c.sent) << c.mode;
  }
  // State byte 4 alone raises the third value in mode 0 from 0 to 1.
  m_services.m_states[4] = 1;
  m_control->SendControlsIndication(0, &m_status);
  EXPECT_EQ(sink.m_sent.back()[2], 1);
  m_services.m_bSoftwareIdKnown = false;
  const size_t sent = sink.m_sent.size();
  m_control->SendControlsIndication(0, &m_status);
  EXPECT_EQ(sink.m_sent.size(), sent);
}

// The valve loop under the real controls state manager: whatever withdraws automatic control
// stops both valves at the next cycle, and nothing drives them afterwards.
TEST_F(BladeControlTest, WithdrawnAutomaticControlStopsTheValvesAtTheNextCycle) {
  struct {
    const char* what;
    // A row gets the clock by reference because the positions row has to move it on before asking
    // the manager to check.
    std::function<void(CControlsStateManager&, DWORD&)> inject;
  } faults[] = {
      {"interlock 5", [](CControlsStateManager& c, DWORD&) { c.SetInterlockState(5); }},
      {"interlock 2", [](CControlsStateManager& c, DWORD&) { c.SetInterlockState(2); }},
      {"interlock 4", [](CControlsStateManager& c, DWORD&) { c.SetInterlockState(4); }},
      {"set-up mode", [](CControlsStateManager& c, DWORD&) { c.SetOperatingMode(1, 0, {}); }},
      {"device error", [](CControlsStateManager& c,
                          DWORD&) { c.ProcessMessage(std::make_shared<const CDeviceError>(1, 3, "Valve module", 0)); }},
      {"device not responding", [](CControlsStateManager& c, DWORD&) { c.DeviceStatusMonitor({21}); }},
      {"GPS accuracy lost", [](CControlsStateManager& c, DWORD&) { c.OnGpsSettingsChanged(); }},
      {"positions stopped",
       [](CControlsStateManager& c, DWORD& now) {
         now += 60001;
         c.CheckAutoStillAllowed(now);
       }},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.what);
    // This variable and gpsAllows are captured by reference in the services, so they are declared
    // ahead of the manager and outlive it.
    DWORD now = 1000;
    bool gpsAllows = true;
    CControlsStateServices services;
    services.configuredValves = [] { return BYTE{5}; };
    services.configAllowsAutos = [] { return true; };
    services.has3DCapability = [] { return true; };
    services.guidanceSource = [](int) { return 2; };
    services.gpsAccuracyMode = [] { return 0; };
    services.gpsAccuracyAllowsAuto = [&gpsAllows](int) { return gpsAllows; };
    services.publishUIEvent = [](int, unsigned) {};
    services.registerTimeout = [](std::shared_ptr<const CRegisterTimeoutMessage>) {};
    services.now = [&now] { return now; };
    CControlsStateManager controls(services);
    controls.DeviceStatusMonitor({});
    controls.SetDesignState(2, now);
    controls.SetMachinePositionStatus(std::make_shared<const CMachinePositionStatus>(), now);
    // Requests automatics for left and right (5) once devices, design state and a position are
    // set. The assertion on 40 and -30 below fails if the request was not granted.
    controls.SetAutoRequest(5, true, now);
    // The fake services hold a snapshot of the manager's masks and mode, so this must be called
    // after every change to the manager; otherwise the loop would still see the old state.
    auto follow = [&] {
      for (int category = 0; category <= 5; ++category)
        m_services.m_states[category] = controls.GetControlsMask(category);
      m_services.m_nManagerMode = controls.GetOperatingMode();
    };
    follow();
    m_control = MakeControl(CBladeControl::CFacts{});
    Run();
    ASSERT_EQ(Drives(), (std::vector<int>{40, -30}));

    // Cleared before the injection, so a manager that asks about GPS accuracy during it gets the
    // new answer.
    gpsAllows = false;
    fault.inject(controls, now);
    follow();
    EXPECT_EQ(controls.GetControlsMask(3), 0);
    const size_t before = m_containers.Messages().size();
    // The cycle takes its times from the bench clock and not from the local one, so the position
    // stays fresh in every row, even the one where positions stopped. The stop therefore comes
    // from the withdrawn mask or mode and not from the position's age.
    Run();
    EXPECT_EQ(Drives(), (std::vector<int>{0, 0}));
    Run();
    const auto sent = m_containers.Messages();
    // Scans all that both cycles after the fault published. The module's final drives alone would
    // not show a non-zero command that was sent and then replaced.
    for (size_t i = before; i < sent.size(); ++i)
      for (int e = 0; e < sent[i].GetCount(); ++e) EXPECT_EQ(sent[i].GetEntry(e).m_nDrive, 0);
  }
}

}  // namespace
