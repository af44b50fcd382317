/*
 * Checks the dozer and grader calculators, and the factory that chooses between calculator
 * classes, against fakes. The fixture replaces the global controller factory with one that records
 * every controller in m_made, so the count and order there show what a constructor or a rebuild
 * did. Guidance sources come from a fake settings object that a test can change between calls,
 * while machine facts and valve masks are fixed when a calculator is built. Later tests follow
 * drive values through to published messages and a real valve handler, and check what remains
 * after the calculator is gone.
 */
#include "Kelvor/position/BladeMachineCalculators.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/CalculatorFactory.h"
#include "Kelvor/position/testing/FakeBladeControlServices.h"
#include "Kelvor/position/testing/TestStandardCalculator.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/Request.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/OB587SensorData.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "gnc/testing/FakeNavigationCalculator.h"
#include "gnc/testing/FakeValveController.h"

namespace {

// The same type can lead to different classes: 25 depends on the transfer flag first and then on
// the mast value, and the transfer flag also changes the result for 37. The type is streamed into
// the failure text because the loop hides which row failed.
TEST(CalculatorFactoryTest, ClassByMachineType) {
  struct Case {
    int type;
    bool transfer;
    int mast;
    const char* name;
  } cases[] = {
      {24, false, 0, "CGraderMachinePositionCalculator"},
      {36, false, 0, "CGraderMachinePositionCalculator"},
      {25, true, 1, "CTransferHexMeasureUpMachinePositionCalculator"},
      {25, false, 1, "CDual3DHexMachinePositionCalculator"},
      {25, false, 2, "CSingle3DHexMachinePositionCalculator"},
      {25, false, 3, "CSingle3DHexMachinePositionCalculator"},
      {25, false, 4, "C2DHexMachinePositionCalculator"},
      {37, false, 1, "C2DHexMachinePositionCalculator"},
      {37, true, 0, "CTransferHexMeasureUpMachinePositionCalculator"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPositionCalculatorClass(c.type, c.transfer, c.mast), c.name) << c.type;
  // Every other value, 35 (which names no machine) and those outside 23 to 39 included.
  for (int type : {23, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 38, 39, 0, 22, 40, 255})
    EXPECT_EQ(GetPositionCalculatorClass(type, false, 1), "CDozerMachinePositionCalculator") << type;
}

// Controllers are made as recording fakes for the whole test.
// A blade 4 m wide at northing 20 whose right tip stands 0.2 m below its left one, with the lift
// values of both sides (left 0.3 m, right 0.2 m).
CMachinePosition BladeFallingToTheRight() {
  // The three points differ in x (8, 10, 12), so a result's x tells which of them was chosen. The
  // two lift values differ as well, which exposes a mix-up of sides.
  CMachinePosition position(0);
  position.LeftPosition = {8, 20, 5.1};
  position.CentrePosition = {10, 20, 5.0};
  position.RightPosition = {12, 20, 4.9};
  position.m_bLiftValuesPresent = 1;
  position.m_dLeftLiftValue = 0.3;
  position.m_dRightLiftValue = 0.2;
  return position;
}

// Owns the fakes that the calculators point at. Calculators are locals of the test bodies, so they
// are gone before these members are destroyed.
class BladeCalculatorTest : public ::testing::Test {
 protected:
  BladeCalculatorTest() {
    // The factory is global and this lambda holds the fixture's address, hence the restore in the
    // destructor. The calculator owns each controller; m_made keeps a bare pointer that is good
    // only as long as that controller lives.
    m_previous = SetValveControllerFactory([this](EValveControllerKind kind, int type, double interval, int model) {
      auto made = std::make_unique<CFakeValveController>(type, kind, type, interval, model);
      m_made.push_back(made.get());
      // A recognisable drive value: tests that look for 25 in a message or on a valve know that it
      // came from a controller.
      made->m_nDrive = 25;
      return made;
    });
    // 5 is the left valve bit (4) plus the right one (1). The sideshift bit (2) is missing, so the
    // sideshift test raises both states to 7.
    m_services->m_states[0] = 5;
    m_services->m_states[3] = 5;
  }
  ~BladeCalculatorTest() override { SetValveControllerFactory(m_previous); }

  CMachinePositionCalculator::CCollaborators Collaborators() {
    CMachinePositionCalculator::CCollaborators collaborators;
    // Navigation is passed as a bare address and the settings as a shared pointer. Through the
    // latter, a later m_settings->Set changes the sources that an existing calculator sees.
    collaborators.pNavigation = &m_navigation;
    collaborators.pSettings = m_settings;
    return collaborators;
  }
  CBladeMachineParts Parts(unsigned valves) {
    CBladeMachineParts parts;
    parts.pServices = m_services;
    // The mask decides which controllers a constructor makes: 4 the left, 1 the right, 2 the
    // sideshift, 0 none.
    parts.uControlledValves = valves;
    parts.control.m_bDozerLike = true;
    return parts;
  }
  // Facts are taken by value, so a test may change its own copy afterwards without touching a
  // dozer already built.
  std::unique_ptr<CDozerMachinePositionCalculator> Dozer(CStandardMachineFacts facts, CBladeMachineParts parts) {
    return std::make_unique<CDozerMachinePositionCalculator>(
        Collaborators(), facts, CStandardCalculatorSettings{}, std::move(parts),
        [] { return CTestStandardCalculator::DozerInputs(2); }, CTestStandardCalculator::MakeOrientation(true),
        CTestStandardCalculator::MakePitch());
  }

  // Members are built in this order and destroyed in reverse, so the registry and the device bench
  // are there before the other fakes and outlast them.
  CMachineTestRegistry m_registry{23};
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  CScopedPositionStatusFacts m_facts;
  CValveControllerFactory m_previous;
  std::vector<CFakeValveController*> m_made;
  std::shared_ptr<CFakeBladeControlServices> m_services = std::make_shared<CFakeBladeControlServices>();
  CFakeNavigationCalculator m_navigation;
  std::shared_ptr<CFakeVerticalGuidanceSettings> m_settings = std::make_shared<CFakeVerticalGuidanceSettings>();
};

TEST_F(BladeCalculatorTest, DozerMakesLiftAndTiltControllersForItsControlledValves) {
  CStandardMachineFacts facts;
  // Value 2 is neither a total station, two receivers nor two laser masts. The lift model is
  // therefore 1, and the tilt model is left to the cross slope sensor set below, which gives 2.
  facts.m_nMastSensorType = 2;
  CBladeMachineParts parts = Parts(5);
  parts.bUsingBladeCrossSlopeSensor = true;
  auto dozer = Dozer(facts, std::move(parts));
  ASSERT_EQ(m_made.size(), 2u);
  EXPECT_EQ(m_made[0]->m_kind, EValveControllerKind::eLift);
  // The left valve is handled first in the constructor, so entry 0 belongs to bit 4 and entry 1 to
  // bit 1.
  EXPECT_EQ(m_made[0]->m_nType, 4);
  EXPECT_DOUBLE_EQ(m_made[0]->m_dInterval, 100.0);
  EXPECT_EQ(m_made[0]->m_nModel, 1);
  EXPECT_EQ(m_made[1]->m_kind, EValveControllerKind::eTilt);
  EXPECT_EQ(m_made[1]->m_nModel, 2);
  EXPECT_EQ(m_made[0]->m_vecLoadSettings, std::vector<bool>{true});
  // The availability is reported once at construction, without a message.
  EXPECT_EQ(m_services->m_vecAvailability, std::vector<int>{14});
  EXPECT_EQ(m_services->m_nNewModuleMessages, 0);
}

// The diagnostics snapshot carries the latest record of a compaction meter that has reported;
// the other meter, which never reported, is left out.
TEST_F(BladeCalculatorTest, TheDiagnosticsSnapshotHoldsTheCompactionMeters) {
  // The using-declaration makes the diagnostics getter callable from the test, and the inherited
  // constructors keep the subclass free of code of its own.
  struct CSnapshotDozer : CDozerMachinePositionCalculator {
    using CDozerMachinePositionCalculator::CDozerMachinePositionCalculator;
    using CDozerMachinePositionCalculator::GetCANSensorDiagnostics;
  };
  auto dozer = std::make_unique<CSnapshotDozer>(
      Collaborators(), CStandardMachineFacts{}, CStandardCalculatorSettings{}, Parts(0),
      [] { return CTestStandardCalculator::DozerInputs(2); }, CTestStandardCalculator::MakeOrientation(true),
      CTestStandardCalculator::MakePitch());
  COB587SensorData reading;
  reading.SetStatus(eSensorDataValid);
  // Any non-zero pattern would do here; it only has to come back unchanged from the snapshot.
  reading.m_bFlags = 0x24;
  dozer->OnOB587Data(reading);
  const std::shared_ptr<CCANSensorDiagnostics> diagnostics = dozer->GetCANSensorDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  // The cast gives null both for an empty slot and for a record of another type, so the assertion
  // after it covers both. Slot 55 is the meter that reported, 56 the silent one.
  const auto ob587 = std::dynamic_pointer_cast<const COB587SensorData>(diagnostics->Get(55));
  ASSERT_NE(ob587, nullptr);
  EXPECT_EQ(ob587->m_bFlags, 0x24);
  EXPECT_EQ(ob587->GetStatus(), eSensorDataValid);
  EXPECT_EQ(diagnostics->Get(56), nullptr);
}

TEST_F(BladeCalculatorTest, ModelCodes) {
  CStandardMachineFacts facts;
  // 3 makes the machine a total station, so the station type now decides: type 2 gives lift model
  // 6.
  facts.m_nMastSensorType = 3;
  facts.m_nQYJType = 2;
  // Only the lift valve is controlled, so each dozer adds a single entry and m_made.back() is the
  // controller of the latest one.
  auto dozer = Dozer(facts, Parts(4));
  EXPECT_EQ(dozer->GetLiftModel(), 6);
  EXPECT_EQ(m_made.back()->m_dInterval, 100.0);
  facts.m_nQYJType = 1;
  auto slower = Dozer(facts, Parts(4));  // kept: its controllers are what m_made points at
  EXPECT_EQ(slower->GetLiftModel(), 3);
  // The interval follows the station type too: 166.67 for type 1 against 100 for type 2.
  EXPECT_DOUBLE_EQ(m_made.back()->m_dInterval, 166.67);
  facts.m_nQYJType = 0;  // any type but 2 counts as type 1
  auto other = Dozer(facts, Parts(4));
  EXPECT_EQ(other->GetLiftModel(), 3);
  // The remaining dozers control no valves and add nothing to m_made, so they can be temporaries.
  // Mast sensor 1 stands for two receivers (9) and 5 for two laser masts (8); 4 is neither, and
  // without a cross slope sensor the tilt model is 1.
  facts.m_nMastSensorType = 1;
  EXPECT_EQ(Dozer(facts, Parts(0))->GetTiltModel(), 9);
  facts.m_nMastSensorType = 5;
  EXPECT_EQ(Dozer(facts, Parts(0))->GetTiltModel(), 8);
  facts.m_nMastSensorType = 4;
  EXPECT_EQ(Dozer(facts, Parts(0))->GetTiltModel(), 1);
}

TEST_F(BladeCalculatorTest, ControllersRunAtTheSlowerReceiversInterval) {
  CStandardMachineFacts facts;
  facts.m_nMastSensorType = 1;  // two receivers
  auto dozer = Dozer(facts, Parts(5));
  EXPECT_DOUBLE_EQ(m_made.back()->m_dInterval, 100.0);  // both at 10 Hz: 10 x 10 ms
  // The interval is given in units of 10 ms: 100 units are 1000 ms, slower than the 100 ms of the
  // first receiver, so it sets the pace.
  dozer->SetSecondReceiverInterval(100);                // the slave at 1 Hz
  ASSERT_EQ(m_made.size(), 4u);                         // both controllers made again
  // Entries 0 and 1 are the replaced controllers; the rebuilt pair follows at 2 and 3.
  EXPECT_DOUBLE_EQ(m_made[2]->m_dInterval, 1000.0);
  EXPECT_DOUBLE_EQ(m_made[3]->m_dInterval, 1000.0);
  // Back at 10 units both receivers are equal again, and one more rebuild brings the interval down
  // to 100.
  dozer->SetSecondReceiverInterval(10);
  EXPECT_DOUBLE_EQ(m_made.back()->m_dInterval, 100.0);
}

// Runs the side model table with and without masts and stations, then the case where neither side
// has a source. In the first row the left has cross slope beside 3D, which is neither 0 nor 4, so
// it gets 4; the right is 3D with its mast and no total station, so it gets 1.
TEST_F(BladeCalculatorTest, GraderSideModels) {
  struct Case {
    int left, right;
    int mastSensor, qyj;
    bool leftMast, rightMast;
    int leftModel, rightModel;
  } cases[] = {
      {1, 2, 2, 0, false, true, 4, 1},                                    // cross slope beside 3D; 3D with its mast
      {1, 4, 0, 0, false, false, 2, 1},                                   // cross slope beside sonic
      {2, 2, 3, 1, true, false, 3, 5},                                    // total station of type 1
      {2, 2, 3, 2, true, false, 6, 7},  {3, 3, 4, 0, true, false, 1, 4},  // lasers: with and without a mast
      {0, 4, 0, 0, false, false, 1, 1},                                   // a side without a source takes the other's
      {1, 0, 2, 0, false, true, 2, 2},  // cross slope beside no source: 2, which the other side takes
      {2, 1, 2, 0, false, true, 4, 4},  // 3D without its mast and without a total station
      {2, 4, 3, 0, true, false, 1, 1},  // a total station of another type gives 0: the sonic side's
  };
  // The facts are fixed at construction, so each row needs its own grader.
  for (const Case& c : cases) {
    CStandardMachineFacts facts;
    facts.m_nMachineType = 24;
    facts.m_nMastSensorType = c.mastSensor;
    facts.m_nQYJType = c.qyj;
    facts.m_bLeftMastFitted = c.leftMast;
    facts.m_bRightMastFitted = c.rightMast;
    // The first three values are the guidance method, the left source and the right source.
    m_settings->Set({0, c.left, c.right, false, 0});
    CBladeMachineParts parts = Parts(0);
    parts.control.m_bDozerLike = false;
    CGraderMachinePositionCalculator grader(
        Collaborators(), facts, CStandardCalculatorSettings{}, std::move(parts),
        [] { return CTestStandardCalculator::DozerInputs(2); }, CTestStandardCalculator::MakeOrientation(true),
        CTestStandardCalculator::MakePitch());
    EXPECT_EQ(grader.GetSideModel(0), c.leftModel) << c.left << " " << c.right;
    EXPECT_EQ(grader.GetSideModel(1), c.rightModel) << c.left << " " << c.right;
  }
  // With no source on either side both own models are 0 and the fallback finds nothing. The
  // method, 3, has to appear in the warning.
  m_settings->Set({3, 0, 0, false, 0});
  CStandardMachineFacts facts;
  facts.m_nMachineType = 24;
  // All three valves are controlled here. The warning comes from the constructor itself, as it
  // asks for the left side's model.
  CGraderMachinePositionCalculator grader(
      Collaborators(), facts, CStandardCalculatorSettings{}, Parts(7),
      [] { return CTestStandardCalculator::DozerInputs(2); }, CTestStandardCalculator::MakeOrientation(true),
      CTestStandardCalculator::MakePitch());
  EXPECT_TRUE(m_registry.Log().Contains("WARNING - Sensor model unknown. Method: 3"));
  ASSERT_EQ(m_made.size(), 3u);
  // Left, right and sideshift are made in that order, which puts the sideshift at index 2. Its
  // model stays 1 although the lift sides have none.
  EXPECT_EQ(m_made[2]->m_kind, EValveControllerKind::eSideShift);
  EXPECT_EQ(m_made[2]->m_nModel, 1);
}

// The 2D design plane runs through the reference point of the machine; its height is where the
// blade should be.
TEST_F(BladeCalculatorTest, DozerDesignPlaneGoesThroughTheBladeCentreOrTheSonicTip) {
  const CMachinePosition position = BladeFallingToTheRight();
  // The heights follow from the position above: 5.0 - 0.3 = 4.7, 5.1 - 0.3 = 4.8 and 4.9 - 0.2 =
  // 4.7. The two results of 4.7 are told apart by x, 10 for the centre and 12 for the right tip.
  const struct {
    const char* name;
    CFakeVerticalGuidanceSettings::CValues settings;
    C3DCoord point;
  } cases[] = {
      {"method 7: the centre", {7, 1, 1, false, 0}, {10, 20, 5.0}},
      {"method 8, left laser: the centre lowered by the left reading", {8, 3, 1, false, 0}, {10, 20, 4.7}},
      {"method 8, left sonic: the left tip lowered", {8, 4, 1, false, 0}, {8, 20, 4.8}},
      {"method 8, right sonic: the right tip lowered", {8, 1, 4, false, 0}, {12, 20, 4.7}},
  };
  // One dozer serves all cases, because the method and the sources are read again at each call.
  auto dozer = Dozer(CStandardMachineFacts{}, Parts(0));
  for (const auto& c : cases) {
    m_settings->Set(c.settings);
    CDesignPlaneParameters plane(0);
    EXPECT_EQ(dozer->GetDesignPlaneSource(position, plane), 2) << c.name;
    EXPECT_DOUBLE_EQ(plane.m_point.x, c.point.x) << c.name;
    EXPECT_DOUBLE_EQ(plane.m_point.y, c.point.y) << c.name;
    // Only the height goes through a subtraction and needs a tolerance; x and y are copied and
    // compare exactly.
    EXPECT_NEAR(plane.m_point.z, c.point.z, 1e-12) << c.name;
  }
}

TEST_F(BladeCalculatorTest, GraderDesignPlaneGoesThroughTheTipOppositeTheCrossSlope) {
  DeclareVerticalGuidanceSettingsKeys();
  CStandardMachineFacts facts;
  facts.m_nMachineType = 24;
  CBladeMachineParts parts = Parts(0);
  parts.control.m_bDozerLike = false;
  CGraderMachinePositionCalculator grader(
      Collaborators(), facts, CStandardCalculatorSettings{}, std::move(parts),
      [] {
        CDimensionConverterInputs in = CTestStandardCalculator::DozerInputs(1);
        // The masts sit at different distances from their tips, 0.2 on the left and 0.5 on the
        // right, so swapped factors would show.
        in.m_nMountingLocation = 5;  // a mast on each side
        in.m_aMasts[CDimensionConverterInputs::eLeft][0] = {2.0, 0.2, 0.0};
        in.m_aMasts[CDimensionConverterInputs::eRight][0] = {2.0, 0.5, 0.0};
        in.m_dValvePivotDistance = 1.0;
        return in;
      },
      CTestStandardCalculator::MakeOrientation(true), CTestStandardCalculator::MakePitch());
  // b = P + (W - P) / 2 = 1 + (3 - 1) / 2 = 2; factor = b / (b - in-from-tip).
  const double leftFactor = 2 / 1.8, rightFactor = 2 / 1.5;
  EXPECT_NEAR(grader.GetLeftLiftFactor(), leftFactor, 1e-12);
  EXPECT_NEAR(grader.GetRightLiftFactor(), rightFactor, 1e-12);

  const CMachinePosition position = BladeFallingToTheRight();
  CDesignPlaneParameters plane(0);
  m_settings->Set({8, 1, 3, false, 0});  // cross slope left, laser right
  // Cross slope on the left sends the plane through the right tip: x is 12 and the height 4.9 -
  // 0.2 * 1.333, about 4.633.
  grader.GetDesignPlaneSource(position, plane);
  EXPECT_DOUBLE_EQ(plane.m_point.x, 12);
  EXPECT_NEAR(plane.m_point.z, 4.9 - 0.2 * rightFactor, 1e-12);
  m_settings->Set({8, 4, 1, false, 0});  // sonic left, cross slope right
  // The mirrored case goes through the left tip: 5.1 - 0.3 * 1.111, about 4.767. The same plane
  // object is reused, so its x has to move from 12 to 8.
  grader.GetDesignPlaneSource(position, plane);
  EXPECT_DOUBLE_EQ(plane.m_point.x, 8);
  EXPECT_NEAR(plane.m_point.z, 5.1 - 0.3 * leftFactor, 1e-12);

  // Cross slope on both sides is not supported: the right side loses its source.
  const CVerticalGuidanceSettings stored;
  // Seeds the right side with cross slope through a separate settings object. Finding no source
  // there at the end then proves that the grader's call wrote it.
  stored.SetRightSensorType(eGuidanceSourceCrossSlope, nullptr);
  m_settings->Set({7, 1, 1, false, 0});
  grader.GetDesignPlaneSource(position, plane);
  EXPECT_EQ(plane.m_point, position.CentrePosition);
  EXPECT_TRUE(m_registry.Log().Contains("No support for dual cross slope"));
  EXPECT_EQ(stored.GetRightSensorType(), eGuidanceSourceNone);
}

// Follows one grader through fresh guidance, guidance that is too old, and switching the sideshift
// off. The steps build on each other: the last reported state carries over from one to the next.
TEST_F(BladeCalculatorTest, GraderSideshiftHoldsOnOldGuidanceAndReportsItsState) {
  CStandardMachineFacts facts;
  facts.m_nMachineType = 24;
  // Bit 2 in state 3 lets the sideshift loop drive, and in state 0 it lets the UI event below take
  // effect.
  m_services->m_states[0] = m_services->m_states[3] = 7;
  CBladeMachineParts parts = Parts(7);
  // Starts the grader with sideshift controls on; otherwise guidance would be ignored from the
  // start.
  parts.bSideshiftOnOneSideOnly = true;
  CGraderMachinePositionCalculator grader(
      Collaborators(), facts, CStandardCalculatorSettings{}, std::move(parts),
      [] { return CTestStandardCalculator::DozerInputs(2); }, CTestStandardCalculator::MakeOrientation(true),
      CTestStandardCalculator::MakePitch());
  ASSERT_EQ(m_made.size(), 3u);
  CFakeValveController* sideshift = m_made[2];
  CPublishedMessages<CValveDriveContainer> containers;
  // Kept for the second call, which sends the same stamp again once the clock has moved on.
  const DWORD now = GetCurrentTickCount();
  grader.OnHorizontalGuidance(CHorizontalGuidanceParameters(now, 0.0123, 64000));
  ASSERT_EQ(sideshift->m_vecRuns.size(), 1u);
  // 0.0123 times -1000 is -12.3, and the cast to int cuts it to -12.
  EXPECT_FLOAT_EQ(sideshift->m_vecRuns[0].error, -12.0f);
  EXPECT_FALSE(sideshift->m_vecRuns[0].offGrade);
  ASSERT_EQ(containers.Messages().size(), 1u);
  EXPECT_EQ(containers.Messages()[0].GetEntry(0), (CValveDriveEntry{3, 1, 25, 0}));
  EXPECT_EQ(containers.Messages()[0].m_dwDriveTimeoutMs, 300u);
  // The state 64000 equals the initial reported value, so there is no change to report.
  EXPECT_TRUE(m_services->m_vecHorizontalStates.empty());

  // Guidance 601 ms old: state 64002, and the controller holds.
  m_bench.m_handlers.m_clock.Advance(601);
  grader.OnHorizontalGuidance(CHorizontalGuidanceParameters(now, 0.0123, 64000));
  EXPECT_EQ(grader.GetHorizontalGuidanceState(), 64002u);
  // The fake records the hold as offGrade. The error is 0 although the offset is still 0.0123,
  // since a held sideshift is not steered.
  EXPECT_TRUE(sideshift->m_vecRuns.back().offGrade);
  EXPECT_FLOAT_EQ(sideshift->m_vecRuns.back().error, 0.0f);
  EXPECT_EQ(m_services->m_vecHorizontalStates, std::vector<DWORD>{64002});

  // Switching sideshift controls off reports 64000 at once and stops the sideshift.
  m_services->m_states[2] = 2;
  // State 2 now has the sideshift bit set, which event 26 reads as off.
  grader.OnSimpleUIEvent(26, 0);
  EXPECT_FALSE(grader.IsSideshiftControlsOn());
  EXPECT_EQ(m_services->m_vecHorizontalStates.back(), 64000u);
  EXPECT_TRUE(m_registry.Log().Contains("CGraderMachinePositionCalculator : Sideshift Controls Changed to Off"));
  const auto sent = containers.Messages();
  bool stopped = false;
  // The earlier drive of 25 is among the messages too, so all of them are searched for an entry
  // that sets the same valve to 0.
  for (const CValveDriveContainer& container : sent)
    for (int i = 0; i < container.GetCount(); ++i)
      stopped = stopped || container.GetEntry(i) == CValveDriveEntry{3, 1, 0, 0};
  EXPECT_TRUE(stopped);
  const size_t runs = sideshift->m_vecRuns.size();
  // This guidance is fresh, valid and well off the line, so only the switched-off controls can
  // explain why the controller does not run again.
  grader.OnHorizontalGuidance(CHorizontalGuidanceParameters(GetCurrentTickCount(), 0.5, 64000));
  EXPECT_EQ(sideshift->m_vecRuns.size(), runs);
}

// A rebuild destroys the calculator before the handlers: its valves are stopped on the way.
TEST_F(BladeCalculatorTest, DestroyingTheCalculatorStopsItsValves) {
  // Declared before the dozer, which gets its bare address, so the module is still there when the
  // dozer stops its valves.
  CValveModuleDeviceHandler module(CDeviceHandlerConnectionInfo(15, {}, 24, "GX735 - Lift/Tilt", 2, false, 1),
                                   {{1, false}, {2, false}});
  CStandardMachineFacts facts;
  facts.m_nMastSensorType = 2;
  auto dozer = Dozer(facts, Parts(5));
  dozer->SetValveHandlers(&module, nullptr);
  CMachinePositionStatus status;
  CVerticalGuidanceParameters parameters(nullptr, nullptr, 0);
  CBladeControl::CCycle cycle;
  // Position time and current time are the same, so the position has no age in this cycle.
  cycle.m_dwNow = cycle.m_dwPositionTime = m_bench.m_handlers.m_clock.Now();
  cycle.m_nCrossSlopeStatus = 0;
  dozer->GetBladeControl().RunBladeControllers(&parameters, status, cycle);
  // Makes sure that the valve is really being driven; without it the zeros after the reset would
  // prove nothing.
  ASSERT_EQ(module.GetDrive(1), 25);
  dozer.reset();
  EXPECT_EQ(module.GetDrive(1), 0);
  EXPECT_EQ(module.GetDrive(2), 0);
}

// A calibration request whose sensor has no handler is refused and suspends nothing.
TEST_F(BladeCalculatorTest, CalibrationRequestWithoutItsSensorIsRefused) {
  CStandardMachineFacts facts;
  auto dozer = Dozer(facts, Parts(5));
  auto request = std::make_shared<const CRequest>(8, 30, 10000);
  dozer->OnRequest(request);
  // Exactly one response is expected, carrying the id of the request and the refusal code 1.
  EXPECT_EQ(m_bench.m_handlers.m_responses.Get(), (std::vector<CResponseLog::Entry>{{request->GetId(), 1}}));
  EXPECT_EQ(m_services->m_nSuspends, 0);
  EXPECT_FALSE(dozer->GetBladeControl().IsCalibrationRunning());
}

// MachineType 35 names no machine and builds a dozer with its device set.
TEST_F(BladeCalculatorTest, FactoryBuildsADozerForAnUnnamedType) {
  m_registry.SetMachineType(35);
  // Has to be set before the calculator is created, because the slope handler checked further down
  // is part of the device set built then.
  m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::HasBladeCrossSlopeSensor, true);
  CDeviceHandlerList list;
  // The bench owns the control box, so the shared pointer gets a deleter that does nothing; the
  // default one would delete a member of the fixture.
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack(&m_bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {});
  std::unique_ptr<CMachinePositionCalculator> calculator = CreateMachinePositionCalculator(35, nullptr, list, stack);
  ASSERT_NE(calculator, nullptr);
  EXPECT_NE(dynamic_cast<CDozerMachinePositionCalculator*>(calculator.get()), nullptr);
  EXPECT_FALSE(list.empty());
  // Its angle sensors' filters follow the controls settings (42) and the guidance method (72).
  auto* blade = dynamic_cast<CStandardBladeCalculator*>(calculator.get());
  ASSERT_NE(blade, nullptr);
  CKV755DeviceHandler* slope = blade->GetLinks().pBladeSlope;
  ASSERT_NE(slope, nullptr);
  blade->OnConfigurationChange(42);
  blade->OnSimpleUIEvent(72, 0);
  // One call came from the configuration change and one from the UI event, so a count of 2 shows
  // that both reached the filter.
  EXPECT_EQ(slope->GetFilterConfigurationCount(), 2);
  // Only the calculator goes; the list still holds the handlers, which keeps the slope pointer
  // usable for the delivery below.
  calculator.reset();
  // The handlers outlive the calculator; what they report then reaches nobody.
  slope->Deliver(CTypicalSensorData(30, 0.1, 0, 0));
}

}  // namespace
