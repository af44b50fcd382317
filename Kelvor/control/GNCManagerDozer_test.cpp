// The 2D dozer managers on the test thread, which plays the I/O manager thread: the controls
// modes their valve tables give, the automatic axes, the sensor records and sinks each sensor set
// gives, the autotune run from start to each of its ends, and the kit in benching with autos.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/control/GNCManagerDozer2DDualLift.h"
#include "Kelvor/control/GNCManagerDozer2DLiftCrossSlopeKit.h"
#include "Kelvor/control/GNCManagerFactory.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/framework/Request.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/valvetune/AutoTuneRequest.h"
#include "gnc/AutotuneRequests.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"
#include "gnc/SensorDataDeviation.h"

namespace {

using testing_dozer::CDozerManagerBench;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CInterlockMessage = CSimpleMessage<EInterlockState, unsigned int>;

// The managers with the interlock flag in the test's hand.
template <class Manager>
class CTestable : public Manager {
 public:
  using Manager::Manager;
  // The explicit this is required: the flag belongs to a base that depends on the template
  // parameter, and an unqualified name would not be looked up there.
  void SetInterlock(bool active) { this->m_bDeviationInterlock = active; }
};
using CDualLift = CTestable<CGNCManager_Dozer_2D_DualLift>;
using CKit = CTestable<CGNCManager_Dozer_2D_LiftCrossSlopeKit>;

// Reads the last activation published to the engine. Zero also stands for nothing published yet,
// so a test expecting 0 does not tell the two apart.
unsigned ActiveSides() {
  const GNC::CActuatorActivationState* state = GNC::ActuatorActivationNotification::Latest(GNC::kActuatorActivationKey);
  return state ? state->m_nState : 0u;
}

void UIEvent(CGNCManagerBase& manager, int event, unsigned parameter = 0) {
  manager.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter}));
}

// Null when the set has no such sensor. The pointer leads into the set's vector, so it must be
// fetched again after anything that declares sensors anew.
const GNC::CSensorRecord* Record(const GNC::CImplementRecord& set, int id) {
  for (const GNC::CSensorRecord& record : set.m_vecSensors)
    if (record.m_nId == id) return &record;
  return nullptr;
}

// The last sample on the hub for one sensor id, or null when none has arrived; several tests use
// that null to show that a sample was withheld.
const GNC::CSensorDataDeviation* Deviation(int id) { return GNC::SensorDataDeviationNotification::Latest(id); }

class DozerManagerTest : public ::testing::Test, public CDozerManagerBench {
 protected:
  // A dual-lift dozer, laser receiver left, sonic tracer right, with both valve tables and
  // automatics configured and active on both axes, started.
  std::unique_ptr<CDualLift> StartDualLift(int left = eGuidanceSourceLaser, int right = eGuidanceSourceSonic) {
    // Sources, valve tables and controls are set before the manager is made and started, so that
    // its start already finds the full configuration.
    SetSources(left, right);
    PutValveTable(4);
    PutValveTable(1);
    Controls().Allow(5, 5);
    auto manager = Make<CDualLift>();
    manager->Start();
    return manager;
  }
};

TEST(DozerManager, TheValveTablesChooseTheControlsModeAndTheActuatorsCarryThem) {
  struct Row {
    const char* name;
    bool lift, tilt;
    int machineType;
    BYTE configured;
    std::vector<int> modes;
  } rows[] = {
      {"no tables", false, false, 23, 5, {8}},
      {"tilt only", false, true, 23, 5, {12}},
      {"lift only", true, false, 23, 5, {13}},
      {"both", true, true, 23, 5, {14}},
      {"a KWOBL TTT always has both", false, false, 38, 5, {14}},
      {"no automatics configured: no mode", true, true, 23, 0, {}},
  };
  // Mask 4 is the lift table and mask 1 the tilt table. The mode follows from which tables are
  // present, except on machine type 38, where the result is that of both tables although neither
  // is stored.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new bench per row keeps valve tables and recorded modes of one row out of the next.
    CDozerManagerBench bench(row.machineType);
    if (row.lift) bench.PutValveTable(4);
    if (row.tilt) bench.PutValveTable(1);
    bench.Controls().Allow(row.configured, 0);
    auto manager = bench.Make<CDualLift>();
    manager->ConfigureValves();
    // The whole list is compared, so a mode set twice would fail as well as a wrong one; with
    // nothing configured no mode may be set at all.
    EXPECT_EQ(bench.Controls().m_vecModes, row.modes);
    // Lift (kind 0) and tilt (kind 2, parameter 1) actuators, each with its table's points.
    const auto& actuators = manager->GetBladeSet().m_vecActuators;
    // Both actuators are declared whatever tables exist; a missing table shows up as an empty
    // calibration and not as a missing actuator.
    ASSERT_EQ(actuators.size(), 2u);
    EXPECT_EQ(actuators[0].m_nId, manager->GetLiftActuatorId());
    EXPECT_EQ(actuators[0].m_nKind, GNC::eActuatorLift);
    EXPECT_EQ(actuators[0].m_vecCalibration.size(), row.lift ? 6u : 0u);
    EXPECT_EQ(actuators[1].m_nId, manager->GetTiltActuatorId());
    EXPECT_EQ(actuators[1].m_nKind, GNC::eActuatorTilt);
    EXPECT_EQ(actuators[1].m_position.x, 1.0);
    EXPECT_EQ(actuators[1].m_vecCalibration.size(), row.tilt ? 6u : 0u);
    // The valves follow the engine only where automatics are configured.
    const CGNCValveDriveOutput::CChannelList channels{{1, manager->GetLiftActuatorId(), 0, 0},
                                                      {2, manager->GetTiltActuatorId(), 0, 0}};
    // Without configured automatics the channel list must be empty, so the valves are not driven
    // from engine output.
    EXPECT_EQ(manager->GetValveOutput().GetChannels(),
              row.configured ? channels : CGNCValveDriveOutput::CChannelList{});
  }
}

TEST(DozerManager, TheFirstManagerLogsTheTablesOfTheConfiguredAxes) {
  struct Row {
    const char* name;
    int machineType;
    BYTE configured;
    bool liftTable, tiltTable;
    size_t liftLines, tiltLines;
  } rows[] = {
      {"both axes", 23, 5, true, true, 1, 1},
      {"lift only configured", 23, 4, true, true, 1, 0},
      {"no tilt table", 23, 5, true, false, 1, 0},
      {"nothing configured", 23, 0, true, true, 0, 0},
      {"a KWOBL TTT logs none", 38, 5, true, true, 0, 0},
  };
  // The configured value is a mask like the table numbers: 5 covers lift (4) and tilt (1), 4 the
  // lift alone. A line is expected where the axis is configured and its table exists, so the tilt
  // table in the second row stays unlogged.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CDozerManagerBench bench(row.machineType);
    if (row.liftTable) bench.PutValveTable(4);
    if (row.tiltTable) bench.PutValveTable(1);
    bench.Controls().Allow(row.configured, 0);
    auto manager = bench.Make<CDualLift>();
    // Construction may log as well; clearing here makes the counts belong to OnFirstManager alone.
    bench.Log().Clear();
    manager->OnFirstManager();
    EXPECT_EQ(bench.Log().Count("valve mask: 4"), row.liftLines);
    EXPECT_EQ(bench.Log().Count("valve mask: 1"), row.tiltLines);
  }
}

TEST_F(DozerManagerTest, AnAxisIsAutomaticOnlyWhereItsSensorsModeAndInterlockAllow) {
  struct Row {
    const char* name;
    int left, right;
    int modeEvent;  // 0: normal mode
    bool interlock;
    unsigned sides;  // bit 0 lift, bit 1 tilt
  } rows[] = {
      {"both sides sensed", eGuidanceSourceLaser, eGuidanceSourceSonic, 0, false, 3},
      {"one side: no tilt", eGuidanceSourceLaser, eGuidanceSourceNone, 0, false, 1},
      {"benching with autos: no lift", eGuidanceSourceLaser, eGuidanceSourceSonic, 72, false, 2},
      {"the deviation interlock: nothing", eGuidanceSourceLaser, eGuidanceSourceSonic, 0, true, 0},
      {"autotune mode without a run: nothing", eGuidanceSourceLaser, eGuidanceSourceSonic, 68, false, 0},
  };
  // The sides value is a bit mask: 3 is lift and tilt, 1 lift alone, 2 tilt alone. With one side
  // sensed the tilt drops out, since it needs both lift sensors; benching leaves just the tilt.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto manager = StartDualLift(row.left, row.right);
    // Set before the automatics go on, so SetAutoState already has to take the interlock into
    // account.
    manager->SetInterlock(row.interlock);
    manager->SetAutoState(5);
    // A mode's rule holds from the mode change on, with no further change of the controls.
    if (row.modeEvent) UIEvent(*manager, row.modeEvent);
    EXPECT_EQ(static_cast<unsigned>(manager->GetAutoSides()) & 3u, row.sides);
    // The published activation must agree with the manager's own state, or the engine would go on
    // steering an axis the manager has given up.
    EXPECT_EQ(ActiveSides(), row.sides);
  }
  // Left in the log by the last row, which enters autotune mode with no run started.
  EXPECT_TRUE(Log().Contains("Controls is in autotune mode"));
}

TEST_F(DozerManagerTest, DualLiftDeclaresBothLiftSensorsAndWiresTheirSinks) {
  auto manager = StartDualLift(eGuidanceSourceLaser, eGuidanceSourceSonic);
  const GNC::CSensorRecord* left = Record(manager->GetBladeSet(), manager->GetLeftSensorId());
  const GNC::CSensorRecord* right = Record(manager->GetBladeSet(), manager->GetRightSensorId());
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->m_nKind, GNC::eSensorLaser);
  // Positions count from the middle of the blade, so the left mast sits its inset inward from the
  // left end at minus half the width, while the tracer sits at the right end itself.
  EXPECT_DOUBLE_EQ(left->m_position.x, kLeftInset - kBladeWidth / 2);
  EXPECT_EQ(right->m_nKind, GNC::eSensorSonic);
  EXPECT_DOUBLE_EQ(right->m_position.x, kBladeWidth / 2);
  // The spacing takes off both insets, although the tracer's own record does not use the right
  // one.
  EXPECT_DOUBLE_EQ(manager->GetMastSpacing(), kBladeWidth - kLeftInset - kRightInset);
  const CGNCDeviceSinks& sinks = m_pDevices->Sinks();
  // A side's sink is wired for its configured sensor type alone; the other two must stay unwired,
  // or a stray device could feed the same sensor id.
  EXPECT_TRUE(sinks.LeftLaser.IsWired());
  EXPECT_TRUE(sinks.RightSonic.IsWired());
  EXPECT_FALSE(sinks.LeftSonic.IsWired());
  EXPECT_FALSE(sinks.RightLaser.IsWired());
  // The engine got the set, and a reading through a sink reaches the hub under its sensor's id.
  ASSERT_NE(manager->GetEngine(), nullptr);
  // The second argument is the deviation and the third the strike, absent here; outside an
  // autotune run it is the deviation, 0.02, that reaches the hub.
  m_pDevices->Sinks().RightSonic.OnData(CLiftSensorData(50, 0.02, 1e308, 0, 50100));
  ASSERT_NE(Deviation(manager->GetRightSensorId()), nullptr);
  EXPECT_DOUBLE_EQ(Deviation(manager->GetRightSensorId())->m_dValue, 0.02);
  EXPECT_EQ(m_inner.GetPositionStatusPublisher().GetSensorStatus(11), 1);
}

TEST_F(DozerManagerTest, KitDeclaresItsSensorsOnBladeAndBodyAndWiresTheirSinks) {
  // The two registry flags switch on the cross-slope and mainfall sensors. Nothing is set for
  // blade rotation, so its record and sink are expected to be missing.
  m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, true);
  m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingMainFallSensor, true);
  SetSources(eGuidanceSourceCrossSlope, eGuidanceSourceLaser);
  Controls().Allow(5, 5);
  auto manager = Make<CKit>();
  // The index is 26 until Start has looked at the sources, and changes to 9 once the right-hand
  // laser is found as lift sensor.
  EXPECT_EQ(manager->GetLiftStatusIndex(), 26);
  manager->Start();
  const Dozer2D::CKitIds& ids = manager->GetSensorIds();
  EXPECT_EQ(manager->GetLiftStatusIndex(), 9);
  ASSERT_NE(Record(manager->GetBladeSet(), ids.m_nLift), nullptr);
  EXPECT_EQ(Record(manager->GetBladeSet(), ids.m_nLift)->m_nKind, GNC::eSensorLaser);
  ASSERT_NE(Record(manager->GetBladeSet(), ids.m_nCrossSlope), nullptr);
  EXPECT_EQ(Record(manager->GetBladeSet(), ids.m_nRotation), nullptr);
  // The mainfall sensor belongs to the machine body and so goes into the body set, unlike the lift
  // and cross-slope sensors on the blade.
  ASSERT_NE(Record(manager->GetBodySet(), ids.m_nMainfall), nullptr);
  const CGNCDeviceSinks& sinks = m_pDevices->Sinks();
  EXPECT_TRUE(sinks.RightLaser.IsWired());
  EXPECT_TRUE(sinks.BladeSlope.IsWired());
  EXPECT_TRUE(sinks.MachinePitch.IsWired());
  EXPECT_FALSE(sinks.LeftLaser.IsWired());
  EXPECT_FALSE(sinks.BladeRotation.IsWired());
  // Both sets reach the machine definition.
  EXPECT_EQ(manager->GetDozerDefinition().m_vecImplements.size(), 2u);
  // The lift and the tilt each have their sensor here.
  manager->SetAutoState(5);
  // Here the tilt has the cross-slope sensor to work from, so it needs no second lift sensor as on
  // the dual-lift dozer.
  EXPECT_EQ(ActiveSides(), 3u);
}

TEST_F(DozerManagerTest, KitWithoutALiftSensorKeepsNoLiftAndWithoutACrossSlopeNoTilt) {
  struct Row {
    const char* name;
    int left, right;
    unsigned sides;
  } rows[] = {
      {"no lift sensor", eGuidanceSourceNone, eGuidanceSourceCrossSlope, 2},
      {"no cross slope", eGuidanceSourceLaser, eGuidanceSourceSonic, 1},
  };
  // Losing one sensor must cost just its own axis: without a lift sensor the mask is 2, without a
  // cross slope it is 1, even when lift sensors sit on both sides.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetSources(row.left, row.right);
    Controls().Allow(5, 5);
    auto manager = Make<CKit>();
    manager->Start();
    manager->SetAutoState(5);
    EXPECT_EQ(ActiveSides(), row.sides);
  }
}

TEST_F(DozerManagerTest, KitInBenchingHoldsTheLiftEveryCycleAndStillSteersTheTilt) {
  SetSources(eGuidanceSourceLaser, eGuidanceSourceNone);
  Controls().Allow(5, 5);
  auto manager = Make<CKit>();
  manager->Start();
  const int lift = manager->GetSensorIds().m_nLift;
  // Checked before the mode change, so that the record found after it can only come from benching.
  ASSERT_EQ(Record(manager->GetBladeSet(), manager->GetSensorIds().m_nCrossSlope), nullptr);
  UIEvent(*manager, 72);
  // Benching brings the cross slope in although no side has one.
  EXPECT_NE(Record(manager->GetBladeSet(), manager->GetSensorIds().m_nCrossSlope), nullptr);
  for (int cycle = 0; cycle < 2; ++cycle) {
    // Moving the clock gives each cycle its own time, which tells a new sample from the one left
    // by the cycle before.
    m_clock.Advance(100);
    const DWORD now = GetCurrentTickCount();
    manager->RunControlCycle(now);
    ASSERT_NE(Deviation(lift), nullptr);
    // The lift is held by publishing a deviation of zero every cycle; the sample time is the
    // cycle's tick in seconds.
    EXPECT_DOUBLE_EQ(Deviation(lift)->m_dTime, now / 1000.0);
    EXPECT_EQ(Deviation(lift)->m_dValue, 0.0);
  }
  EXPECT_EQ(m_inner.GetPositionStatusPublisher().GetSensorStatus(8), 1);
  // The receiver's readings are ignored meanwhile.
  m_pDevices->Sinks().LeftLaser.OnData(CLiftSensorData(51, 0.04, 0.3, 0, 60150));
  // The receiver reported 0.04 through its sink, yet the held zero stands. If the reading came
  // through, the lift would follow the laser during benching.
  EXPECT_EQ(Deviation(lift)->m_dValue, 0.0);
}

TEST_F(DozerManagerTest, KitInBenchingWithoutALiftSensorSendsNoLiftSample) {
  SetSources(eGuidanceSourceCrossSlope, eGuidanceSourceNone);
  Controls().Allow(5, 5);
  auto manager = Make<CKit>();
  manager->Start();
  UIEvent(*manager, 72);
  manager->RunControlCycle(60000);
  // Still the index of a kit without a lift sensor, the same as before Start.
  EXPECT_EQ(manager->GetLiftStatusIndex(), 26);
  // Null and not a zero sample: with no lift sensor there is nothing to hold, and a made-up zero
  // would pass for a real reading.
  EXPECT_EQ(Deviation(manager->GetSensorIds().m_nLift), nullptr);
}

TEST_F(DozerManagerTest, TheFactoryMakesTheDozerOfTheSensorSet) {
  struct Row {
    int left, right;
    std::string name;
  } rows[] = {
      {eGuidanceSourceLaser, eGuidanceSourceSonic, "class CGNCManager_Dozer_2D_DualLift"},
      {eGuidanceSourceLaser, eGuidanceSourceCrossSlope, "class CGNCManager_Dozer_2D_LiftCrossSlopeKit"},
  };
  // The right-hand source decides between these two rows: a second lift sensor gives the dual
  // lift, a cross slope gives the kit.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetSources(row.left, row.right);
    auto factory = CGNCManagerBase::GetManagerFactory(1);
    ASSERT_NE(factory, nullptr);
    auto manager = factory->Create(m_inner, m_bench.m_controlBox, m_pDevices.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetClassName(), row.name);
    EXPECT_EQ(manager->GetCyclePeriodMs(), 100u);
  }
}

// An autotune request as the valve tune screens make it: the axis, and the strikes recorded on
// each side relative to their centres.
std::shared_ptr<CAutoTuneRequest> TuneRequest(int axis, CTuneRange left = {0.10, -0.06, 1.20},
                                              CTuneRange right = {0.04, -0.12, 1.10}, bool qj655 = false) {
  // The axis uses the valve masks, 4 for lift and 1 for tilt. The default strikes differ between
  // the sides, so a range taken from the wrong side shows up in the log text.
  auto request = std::make_shared<CAutoTuneRequest>(qj655);
  request->m_nValveModeBits = axis;
  request->m_left = left;
  request->m_right = right;
  return request;
}

// Starts a dual-lift manager before each test and records the responses on the bus, so a test can
// follow a run from its request to its answer.
class DozerAutotuneTest : public DozerManagerTest {
 protected:
  void SetUp() override {
    m_pManager = StartDualLift();
    // Drops what was published while the manager started, so the list begins with the test's own
    // run.
    m_responses.Clear();
  }
  void TearDown() override {
    // The suspension is static and would outlast the test that sets it. TearDown runs after a
    // failed ASSERT too, so later tests can publish again.
    CMessage<CResponse>::SetPublishingSuspended(false);
    m_pManager.reset();
  }
  // Starts a lift run; the request, or null when the manager refused it.
  std::shared_ptr<CAutoTuneRequest> StartRun(int axis = 4) {
    auto request = TuneRequest(axis);
    m_pManager->ProcessMessage(std::shared_ptr<const CRequest>(request));
    // Not null means that a run is going, not that this request began it: during a run a second
    // call also returns its own request.
    return m_pManager->IsAutotuneRunning() ? request : nullptr;
  }
  void Drain() { CDozerManagerBench::Drain(*m_pManager); }
  // The statuses of the responses published for the request, progress included.
  std::vector<LONG> Responses(const CRequest& request) const {
    std::vector<LONG> statuses;
    for (const auto& response : m_responses.All())
      if (response->m_dwRequestId == request.GetId()) statuses.push_back(response->m_lStatus);
    return statuses;
  }
  void ExpectIdle() const {
    // Checks each place a run leaves its mark: the manager, its settings, the engine's request
    // slot, the declared sensors and the rebuilt engine. A failing ASSERT in here leaves just this
    // helper, not the calling test.
    EXPECT_FALSE(m_pManager->IsAutotuneRunning());
    EXPECT_EQ(m_pManager->GetSettings().m_bAutotuneMode, 0);
    EXPECT_EQ(GNC::CAutotuneRequests::Get(GNC::CAutotuneRequests::kRunKey), 0);
    // The sonic side is a sonic tracer again.
    EXPECT_EQ(Record(m_pManager->GetBladeSet(), m_pManager->GetRightSensorId())->m_nKind, GNC::eSensorSonic);
    ASSERT_NE(m_pManager->GetEngine(), nullptr);
    EXPECT_EQ(m_pManager->GetEngine()->GetApplicationParameters().m_bAutotuneMode, 0);
  }

  CPublishedMessages<CResponse> m_responses;
  std::unique_ptr<CDualLift> m_pManager;
};

TEST_F(DozerAutotuneTest, AStartedRunBuildsTheEngineForTheAxisAndDeclaresBothSidesLasers) {
  auto request = StartRun(4);
  ASSERT_TRUE(request);
  EXPECT_TRUE(Log().Contains("Lift Autotune started. Range = 0.1 to -0.06"));
  // Accepting a request cancels its time-out, since a run may last longer than the requester would
  // wait for an answer.
  EXPECT_TRUE(request->GetTimeoutMessage()->IsCancelled());
  EXPECT_EQ(GNC::CAutotuneRequests::Get(GNC::CAutotuneRequests::kRunKey), GNC::CAutotuneRequests::kTuneChannel0);
  ASSERT_NE(m_pManager->GetEngine(), nullptr);
  EXPECT_EQ(m_pManager->GetEngine()->GetApplicationParameters().m_bAutotuneMode, 1);
  // The right side is a sonic tracer by configuration; during a run it is declared a laser because
  // tuning works on the receivers' strikes.
  EXPECT_EQ(Record(m_pManager->GetBladeSet(), m_pManager->GetRightSensorId())->m_nKind, GNC::eSensorLaser);
  // Only the run's axis may be automatic; grade beeps and the interlock see no error.
  m_pManager->SetAutoState(5);
  // Both axes are asked for, but just the lift bit is published, so the tilt valve stays still
  // while the lift is being tuned.
  EXPECT_EQ(ActiveSides(), 1u);
  // Real errors go in and zero comes out: the blade is moved far on purpose during a run and must
  // not set off the deviation interlock.
  EXPECT_EQ(m_pManager->SelectVerticalError(0.2, -0.3), 0.0);
  // The receiver's strike stands in for its reading; an absent strike gives no sample.
  m_pDevices->Sinks().LeftLaser.OnData(CLiftSensorData(51, 0.01, 0.25, 11, 50100));
  // The strike 0.25 is taken and the deviation 0.01 from the same reading ignored.
  EXPECT_DOUBLE_EQ(Deviation(m_pManager->GetLeftSensorId())->m_dValue, 0.25);
  m_pDevices->Sinks().LeftLaser.OnData(CLiftSensorData(51, 0.01, 1e308, 0, 50200));
  // The sample of 50100 ms is still the latest; the reading at 50200 ms had no strike and left
  // nothing behind.
  EXPECT_DOUBLE_EQ(Deviation(m_pManager->GetLeftSensorId())->m_dTime, 50.1);
  // A second request waits for this run to end: the first stays the run's.
  auto second = StartRun(4);
  // The manager must go on holding the first request, because the answer at the end of the run is
  // matched to its id.
  EXPECT_EQ(m_pManager->GetAutotuneRequest(), request);
  EXPECT_FALSE(second == request);
}

TEST_F(DozerAutotuneTest, ATiltRunTakesItsRangeFromTheStrikesAcrossTheMasts) {
  // Equal strikes on both sides leave no height difference across the masts, so each end of the
  // range is 0 whatever the mast spacing.
  auto request = TuneRequest(1, {0.05, -0.05, 1.0}, {0.05, -0.05, 1.0});
  m_pManager->ProcessMessage(std::shared_ptr<const CRequest>(request));
  ASSERT_TRUE(m_pManager->IsAutotuneRunning());
  EXPECT_TRUE(Log().Contains("TILT RANGE : 0 to 0"));
  EXPECT_TRUE(Log().Contains("Tilt Autotune started. Range = 0 to 0"));
  EXPECT_EQ(GNC::CAutotuneRequests::Get(GNC::CAutotuneRequests::kRunKey), GNC::CAutotuneRequests::kTuneChannel1);
}

TEST_F(DozerAutotuneTest, RequestsThatCannotStartGetNoAnswerAndChangeNothing) {
  struct Row {
    const char* name;
    std::shared_ptr<const CRequest> request;
    bool interlock;
  } rows[] = {
      {"another request kind", std::make_shared<CRequest>(70, 0, 10000), false},
      {"kind 69 that is no autotune request", std::make_shared<CRequest>(69, 0, 10000), false},
      {"an axis the dozer does not tune", TuneRequest(2), false},
      {"a tilt whose strikes have no arcsine", TuneRequest(1, {3.0, -3.0, 0}, {-3.0, 3.0, 0}), false},
      {"a tilt with an absent strike", TuneRequest(1, {0.05, -1e308, 0}), false},
      {"the large deviation interlock is active", TuneRequest(4), true},
  };
  // Covers the stages at which a request can fail: its kind, its type, its axis, its strikes and
  // the state of the interlock. In the arcsine row the sides are 6 apart, more than the mast
  // spacing, so the quotient leaves the range of an arcsine.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Set for each row, so the interlock refusal applies to the last row alone.
    m_pManager->SetInterlock(row.interlock);
    m_pManager->ProcessMessage(row.request);
    // Delivers whatever is queued first; otherwise the empty response list below would prove
    // nothing.
    Drain();
    EXPECT_FALSE(m_pManager->IsAutotuneRunning());
    EXPECT_EQ(m_pManager->GetSettings().m_bAutotuneMode, 0);
    // The time-out stays armed, so the requester still learns of the failure when it runs out.
    EXPECT_FALSE(row.request->GetTimeoutMessage()->IsCancelled());
    EXPECT_TRUE(Responses(*row.request).empty());
    EXPECT_EQ(Record(m_pManager->GetBladeSet(), m_pManager->GetRightSensorId())->m_nKind, GNC::eSensorSonic);
  }
  // The interlock stays as it was.
  EXPECT_TRUE(m_pManager->IsDeviationInterlockActive());
}

// A dozer of a kind that does not tune.
class CNoAutotuneDozer : public CGNCManager_Dozer_2D_DualLift {
 public:
  using CGNCManager_Dozer_2D_DualLift::CGNCManager_Dozer_2D_DualLift;
  // The one difference from the dual-lift dozer, so a refusal can only come from this answer.
  bool CanAutotune() const override { return false; }
};

TEST_F(DozerManagerTest, AManagerKindThatCannotTuneReleasesTheRequestSilently) {
  SetSources(eGuidanceSourceLaser, eGuidanceSourceSonic);
  Controls().Allow(5, 5);
  auto manager = Make<CNoAutotuneDozer>();
  manager->Start();
  CPublishedMessages<CResponse> responses;
  auto request = TuneRequest(4);
  // A valid lift request, which a dual-lift dozer that can tune would accept.
  manager->ProcessMessage(std::shared_ptr<const CRequest>(request));
  Drain(*manager);
  EXPECT_FALSE(manager->IsAutotuneRunning());
  EXPECT_FALSE(request->GetTimeoutMessage()->IsCancelled());
  EXPECT_TRUE(responses.All().empty());
}

TEST_F(DozerAutotuneTest, EveryEndOfARunRebuildsTheEngineWithoutAutotuneAndAnswersOnce) {
  // Plays the engine by publishing on the notification it uses for progress reports.
  const auto progress = [](int state) {
    return [state](CDualLift&, const CRequest&) {
      GNC::AutotuneProgressNotification::Publish(GNC::kAutotuneProgressKey, {state, 0});
    };
  };
  // Plays another part of the program that answers the run's request on the bus before the manager
  // does.
  const auto respond = [](LONG status) {
    return [status](CDualLift&, const CRequest& request) { PublishResponseFor(request.GetId(), status); };
  };
  const auto interlock = [](int state) {
    return [state](CDualLift& manager, const CRequest&) {
      manager.ProcessMessage(
          std::make_shared<const CInterlockMessage>(CInterlockMessage{static_cast<EInterlockState>(state), 0}));
    };
  };
  using CAction = std::function<void(CDualLift&, const CRequest&)>;
  struct Row {
    const char* name;
    CAction end;
    std::vector<LONG> answers;  // the responses for the run, in order
  } rows[] = {
      {"autos switched off", [](CDualLift& m, const CRequest&) { m.SetAutoState(0); }, {2}},
      {"the screens cancel it",
       [](CDualLift& m, const CRequest& r) {
         // The update names the request being run, so the manager can tell that the cancellation
         // concerns its own run.
         m.ProcessMessage(std::make_shared<const CRequestUpdate>(0, m.GetAutotuneRequest()));
         static_cast<void>(r);
       },
       {2}},
      {"interlock suspends automatics", interlock(2), {2}},
      {"interlock forbids automatics", interlock(5), {2}},
      {"the engine ends it with new gains", progress(GNC::CAutotuneProgress::eEndedWithGains), {0}},
      {"the engine ends it without gains", progress(GNC::CAutotuneProgress::eEndedWithoutGains), {1}},
      {"a response done from elsewhere", respond(0), {0}},
      {"a response failed from elsewhere", respond(1), {1}},
      {"a response aborted from elsewhere", respond(2), {2}},
  };
  // The rows share one manager, so each new start also proves that the end before it left nothing
  // in the way.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto request = StartRun();
    ASSERT_TRUE(request);
    // The action ends the run by one of three routes: a call on the manager, an engine
    // notification, or a response on the bus.
    row.end(*m_pManager, *request);
    Drain();
    ExpectIdle();
    // A single answer is expected. Where it came from elsewhere the manager must not add its own,
    // so a run aborted from outside yields {2} and not {2, 2}.
    EXPECT_EQ(Responses(*request), row.answers);
  }
}

TEST_F(DozerAutotuneTest, ProgressIsAnsweredAndLeavesTheRunGoing) {
  auto request = StartRun();
  ASSERT_TRUE(request);
  // The manager turns this notification into a progress response with status 13 for the run's
  // request.
  GNC::AutotuneProgressNotification::Publish(GNC::kAutotuneProgressKey, {GNC::CAutotuneProgress::eInProgress, 40});
  // A progress status for the run, or any other, ends nothing.
  PublishResponseFor(request->GetId(), 13);
  PublishResponseFor(request->GetId(), 4);
  Drain();
  EXPECT_TRUE(m_pManager->IsAutotuneRunning());
  // The first 13 is the manager's own report and the other two entries are those published above;
  // none of them counts as an end.
  ASSERT_EQ(Responses(*request), (std::vector<LONG>{13, 13, 4}));
  // The plain response has no progress value, so the cast both checks the type and gives access to
  // the 40.
  const auto* report = dynamic_cast<const CCANProgressResponse*>(m_responses.All().front().get());
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->m_dwProgress, 40u);
}

TEST_F(DozerAutotuneTest, ARunEndsEvenWhenItsAnswerCannotBePublished) {
  // The bus takes no response: the manager never hears its own answer.
  CMessage<CResponse>::SetPublishingSuspended(true);
  auto request = StartRun();
  ASSERT_TRUE(request);
  // Ended from outside the engine, the run is finished within this call: ExpectIdle follows with
  // neither a drain nor a control cycle.
  m_pManager->SetAutoState(0);
  ExpectIdle();
  // Ended by the engine inside its cycle, the run finishes at the next control cycle.
  request = StartRun();
  ASSERT_TRUE(request);
  GNC::AutotuneProgressNotification::Publish(GNC::kAutotuneProgressKey, {GNC::CAutotuneProgress::eEndedWithGains, 0});
  Drain();
  // Still running on purpose: the notification comes from inside the engine's cycle, where the
  // engine cannot be replaced, so the rebuild waits for the next control cycle.
  EXPECT_TRUE(m_pManager->IsAutotuneRunning());
  m_pManager->RunControlCycle(GetCurrentTickCount());
  ExpectIdle();
}

TEST_F(DozerManagerTest, TheKitTunesItsLiftOnTheStrikeAndDeclaresItsSensorAgainAfterTheRun) {
  SetSources(eGuidanceSourceCrossSlope, eGuidanceSourceSonic);
  PutValveTable(4);
  PutValveTable(1);
  Controls().Allow(5, 5);
  auto manager = Make<CKit>();
  manager->Start();
  const int lift = manager->GetSensorIds().m_nLift;
  // The lift sensor is the sonic tracer on the right, since the left side holds the cross slope.
  ASSERT_EQ(Record(manager->GetBladeSet(), lift)->m_nKind, GNC::eSensorSonic);
  // A tilt run is refused: the kit tunes the lift only.
  manager->ProcessMessage(std::shared_ptr<const CRequest>(TuneRequest(1)));
  EXPECT_FALSE(manager->IsAutotuneRunning());
  // The range comes from the left strikes of the request although the lift sensor is on the right.
  // The last argument marks the receiver kind that turns the signs: 0.10 and -0.06 become -0.1 and
  // 0.06.
  manager->ProcessMessage(std::shared_ptr<const CRequest>(TuneRequest(4, {0.10, -0.06, 1.20}, {}, true)));
  ASSERT_TRUE(manager->IsAutotuneRunning());
  // On a QJ655 the range is negated.
  EXPECT_TRUE(Log().Contains("Lift Autotune started. Range = -0.1 to 0.06"));
  // The kit swaps the declaration of its one lift sensor under the same id, so the record is
  // looked up again and not kept from before the run.
  EXPECT_EQ(Record(manager->GetBladeSet(), lift)->m_nKind, GNC::eSensorLaser);
  manager->SetAutoState(0);
  EXPECT_FALSE(manager->IsAutotuneRunning());
  // Switching the automatics off ends the run within the call, and the sensor is a sonic tracer
  // again without a new start.
  EXPECT_EQ(Record(manager->GetBladeSet(), lift)->m_nKind, GNC::eSensorSonic);
}

}  // namespace
