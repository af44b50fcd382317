// The 2D grader managers on the test thread, which plays the I/O manager thread: which axes the
// valve tables leave in automatic and the controls mode they give, the A-frame check, the vertical
// error each sensor set and auto state chooses, the sensor records, the reference ratio and side
// validity of the published position, and the kit's lift and electric-mast readings.

#include <gtest/gtest.h>

#include <memory>

#include "Kelvor/control/GNCManagerGrader2DKit.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/GraderPlant.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/SensorDataDeviation.h"
#include "settings/schema/ControlsSection.h"

namespace {

using testing_dozer::CDozerManagerBench;
using CGrader = CGNCManager_Grader;

constexpr int kGrader = 24;

// Linear search by sensor id. The result points into the vector of the set passed in, so it holds
// only while that set exists and its sensor list does not change. An id that is not in the set
// gives null, which callers must check before they dereference.
const GNC::CSensorRecord* Record(const GNC::CImplementRecord& set, int id) {
  for (const GNC::CSensorRecord& record : set.m_vecSensors)
    if (record.m_nId == id) return &record;
  return nullptr;
}

// Null means that the sensor has no current sample. That differs from a sample of 0.0, which reads
// as on grade, and the kit tests below depend on the difference.
const GNC::CSensorDataDeviation* Deviation(int id) { return GNC::SensorDataDeviationNotification::Latest(id); }

// In the tests below status 0 makes a valid reading and 1 an invalid one. The default tick 50000
// lies 100 before the control cycle that the benching test runs at 50100.
CLiftSensorData Lift(double value, int status, DWORD tick = 50000) {
  return CLiftSensorData(1, value, 1e308, status, tick);
}

// The value is the same for any status, so a difference in the outcome can come only from the
// status: 0 for a ready mast, 3 for a faulty one.
CTypicalSensorData Mast(int status) {
  CTypicalSensorData reading;
  reading.m_dValue = 0.1;
  reading.SetStatus(status);
  return reading;
}

// A manager with the interlock flag in the test's hand.
template <class Manager>
class CTestable : public Manager {
 public:
  using Manager::Manager;
  // The base class depends on the template parameter, so the inherited flag is found only through
  // this->; the bare name would not compile.
  void SetInterlock(bool active) { this->m_bDeviationInterlock = active; }
};

// Joins the test framework's fixture with the manager bench, which holds the registry, the
// controls and the I/O manager that the managers under test work on. Registry settings go in
// before a manager is made, then come the auto state and the readings, and last the checks.
class GraderManagerTest : public ::testing::Test, public CDozerManagerBench {
 protected:
  GraderManagerTest() : CDozerManagerBench(kGrader) { testing_grader::MeasureGrader(m_registry); }
  // Both lift tables, automatics configured and active on both lifts.
  template <class Manager>
  std::unique_ptr<Manager> StartWith(int left, int right) {
    // Sources, valve tables and permissions are all in place before the manager is made and
    // started. Tables 4 and 1 are the left and the right lift, the same bits as in the auto state,
    // so the 5 given to Allow is 4 + 1, both lifts. The auto state itself is left to the test.
    SetSources(left, right);
    PutValveTable(4);
    PutValveTable(1);
    Controls().Allow(5, 5);
    auto manager = Make<Manager>();
    manager->Start();
    manager->BindSensorData();
    return manager;
  }
  // The tests take status 1 as good and other values as a fault or a state of its own, such as 10
  // for invalid dimensions.
  int Status(int index) { return m_inner.GetPositionStatusPublisher().GetSensorStatus(index); }
};

// The choice is a static function of the valves present and the axes asked for, so this test needs
// no bench and no manager.
TEST(GraderValveAvailability, EveryAxisWithoutValvesLeavesAutomaticAndTheFirstNamesTheCode) {
  struct Row {
    const char* name;
    // The last flag concerns the sideshift alone. A sideshift that is present but not wanted does
    // not count as a valve: with no lifts the result is still code 8.
    bool left, right, sideshift, wanted;
    // Auto state bits: 4 the left lift, 2 the sideshift, 1 the right lift. With the right lift
    // missing, 5 (4 + 1) loses the 1 and leaves 4.
    unsigned bits;
    unsigned expectedBits;
    // Code 8 means no usable valves, 9, 10 and 11 name the left lift, the right lift and the
    // sideshift as missing, and 14 means that no requested axis is missing. With several missing,
    // the lowest of 9 to 11 is given, though the bits of the others are cleared as well.
    int code;
  } rows[] = {
      {"no valves at all", false, false, false, true, 7, 0, 8},
      {"only a sideshift that is not wanted", false, false, true, false, 7, 0, 8},
      {"all present", true, true, true, true, 7, 7, 14},
      {"sideshift missing", true, true, false, true, 7, 5, 11},
      {"both lifts missing: 9 first, and the right lift goes too", false, false, true, true, 7, 2, 9},
      {"left lift and sideshift missing: the sideshift goes too", false, true, false, true, 7, 1, 9},
      {"right lift missing", true, false, true, true, 5, 4, 10},
      {"a missing axis that is not asked for", false, true, true, true, 1, 1, 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CGrader::CAvailabilityResult result =
        CGrader::ChooseAvailability({row.left, row.right, row.sideshift, row.wanted}, row.bits);
    EXPECT_EQ(result.m_uBits, row.expectedBits);
    EXPECT_EQ(result.m_nCode, row.code);
  }
}

TEST_F(GraderManagerTest, NoValveTablesGiveCode8AndNoAxisInAutomatic) {
  SetSources(eGuidanceSourceLaser, eGuidanceSourceLaser);
  // The controls permit all three axes, so only the absent valve tables can keep them out of
  // automatic. StartWith would not do here, since it puts both lift tables in.
  Controls().Allow(7, 7);
  auto manager = Make<CGNCManager_Grader_2D_DualLift>();
  manager->ConfigureValves();
  manager->SetAutoState(7);
  EXPECT_EQ(manager->GetControlsMode(), 8);
  EXPECT_EQ(manager->GetAutoSides(), 0);
  // Channel 1 the left lift, 2 the right lift; no sideshift without 3D positioning.
  const CGNCValveDriveOutput::CChannelList channels{{1, manager->GetLeftLiftActuatorId(), 0, 0},
                                                    {2, manager->GetRightLiftActuatorId(), 0, 0}};
  // Channels and actuators are set up even though no valve table exists: a missing table takes the
  // axis out of automatic but leaves the machine's geometry whole.
  EXPECT_EQ(manager->GetValveOutput().GetChannels(), channels);
  const auto& actuators = manager->GetBladeSet().m_vecActuators;
  // Stops the test before the two elements are indexed. The left lift comes first, at negative x,
  // and the right one mirrors it about x = 0.
  ASSERT_EQ(actuators.size(), 2u);
  EXPECT_LT(actuators[0].m_position.x, 0.0);
  EXPECT_DOUBLE_EQ(actuators[0].m_position.x, -actuators[1].m_position.x);
}

TEST_F(GraderManagerTest, ALiftIsAutomaticOnlyWithValvesASensorAndNoInterlock) {
  struct Row {
    const char* name;
    int left, right;
    bool interlock;
    int32_t sides;
  } rows[] = {
      {"both lifts", eGuidanceSourceLaser, eGuidanceSourceSonic, false,
       CGrader::kLeftLiftInAuto | CGrader::kRightLiftInAuto},
      {"no left sensor", eGuidanceSourceNone, eGuidanceSourceSonic, false, CGrader::kRightLiftInAuto},
      {"no right sensor", eGuidanceSourceLaser, eGuidanceSourceNone, false, CGrader::kLeftLiftInAuto},
      {"the deviation interlock", eGuidanceSourceLaser, eGuidanceSourceSonic, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto manager = StartWith<CTestable<CGNCManager_Grader_2D_DualLift>>(row.left, row.right);
    // The flag is set before SetAutoState, so it is already in force when the automatic state is
    // requested.
    manager->SetInterlock(row.interlock);
    manager->SetAutoState(5);
    // The mode is 14 in all four rows because it reports valves only. A missing sensor or an
    // active interlock shows in the auto sides, so the mode alone does not tell whether a lift is
    // in automatic.
    EXPECT_EQ(manager->GetControlsMode(), 14);
    EXPECT_EQ(manager->GetAutoSides(), row.sides);
  }
}

TEST_F(GraderManagerTest, AGraderWithoutAFrameDistanceHasInvalidDimensionsAndNoEngine) {
  for (double distance : {2.5, 0.0}) {
    SCOPED_TRACE(distance);
    // The distance is written before the manager is made and replaces the one in the registry for
    // this round.
    WriteDouble(ESection::eControls, regid::Controls::AFrameDistance, distance, eLogNever);
    auto manager = StartWith<CGNCManager_Grader_2D_DualLift>(eGuidanceSourceLaser, eGuidanceSourceLaser);
    manager->RebuildEngine();
    EXPECT_EQ(Status(0), distance > 0 ? 1 : 10);
    // With a distance of 0.0 the engine pointer is null after the rebuild, so code that uses it
    // must check. The zero still reaches the definition unchanged, as the next check shows.
    EXPECT_EQ(manager->GetEngine() != nullptr, distance > 0);
    EXPECT_DOUBLE_EQ(manager->GetGraderDefinition().m_dAFrameDistance, distance);
  }
}

TEST_F(GraderManagerTest, TheDualLiftFollowsTheErrorOfTheOneLiftInAutomatic) {
  struct Row {
    const char* name;
    unsigned bits;
    double expected;
  } rows[] = {
      {"only the left lift", 4, 0.02},
      {"only the right lift", 1, -0.01},
      {"both: the worse", 5, 0.02},
      {"none: the worse", 0, 0.02},
  };
  // One manager serves all rows because only the auto state changes between them. The selected
  // error follows the current bits and keeps its sign: bits 1 give -0.01, not 0.01.
  auto manager = StartWith<CGNCManager_Grader_2D_DualLift>(eGuidanceSourceLaser, eGuidanceSourceLaser);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    manager->SetAutoState(row.bits);
    EXPECT_DOUBLE_EQ(manager->SelectVerticalError(0.02, -0.01), row.expected);
  }
}

// Which bit is the lift side depends on the sources, not on the bit: bit 1 is the cross-slope side
// in the first row and the lift side in the fourth. When only the cross-slope side drives, the
// lift side's error is subtracted, as in 0.02 - 0.05 = -0.03, so an error shared by both sides
// cancels out.
TEST_F(GraderManagerTest, TheKitWithLiftTakesTheErrorOfTheSideThatDrives) {
  struct Row {
    const char* name;
    int left, right;
    unsigned bits;
    double expected;  // errors left 0.05, right 0.02
  } rows[] = {
      {"lift left, only the cross-slope side: right - left", eGuidanceSourceLaser, eGuidanceSourceCrossSlope, 1, -0.03},
      {"lift right, only the cross-slope side: left - right", eGuidanceSourceCrossSlope, eGuidanceSourceSonic, 4, 0.03},
      {"lift left, only the lift side: left", eGuidanceSourceLaser, eGuidanceSourceCrossSlope, 4, 0.05},
      {"lift right, only the lift side: right", eGuidanceSourceCrossSlope, eGuidanceSourceSonic, 1, 0.02},
      {"both sides: the worse", eGuidanceSourceLaser, eGuidanceSourceCrossSlope, 5, 0.05},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto manager = StartWith<CGNCManager_Grader_2D_CrossSlopeKit_Lift>(row.left, row.right);
    manager->SetAutoState(row.bits);
    EXPECT_DOUBLE_EQ(manager->SelectVerticalError(0.05, 0.02), row.expected);
    // One side absent: the other.
    EXPECT_DOUBLE_EQ(manager->SelectVerticalError(1e308, 0.02), 0.02);
  }
}

TEST_F(GraderManagerTest, TheSensorRecordsSitWhereEachSetPutsThem) {
  // Positions are measured from the blade centre, negative to the left. On a blade 4 m wide with a
  // left inset of 0.3 m, the left laser sits at 0.3 - 2 = -1.7. The kit's left sonic sits at -4,
  // which is 2 m beyond the blade tip, while the dual lift's right sonic sits at the tip, at 2.
  const double half = kBladeWidth / 2;
  struct Row {
    const char* name;
    int left, right;
    int kind;
    double x;
  } rows[] = {
      {"kit, left laser", eGuidanceSourceLaser, eGuidanceSourceCrossSlope, GNC::eSensorLaser, kLeftInset - half},
      {"kit, right laser", eGuidanceSourceCrossSlope, eGuidanceSourceLaser, GNC::eSensorLaser, half - kRightInset},
      {"kit, left sonic at the full width", eGuidanceSourceSonic, eGuidanceSourceCrossSlope, GNC::eSensorSonic,
       -kBladeWidth},
      {"kit, right sonic at the full width", eGuidanceSourceCrossSlope, eGuidanceSourceSonic, GNC::eSensorSonic,
       kBladeWidth},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto manager = StartWith<CGNCManager_Grader_2D_CrossSlopeKit_Lift>(row.left, row.right);
    manager->ConfigureValves();
    const GNC::CSensorRecord* lift = Record(manager->GetBladeSet(), manager->GetLiftSensorId());
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lift->m_nKind, row.kind);
    EXPECT_DOUBLE_EQ(lift->m_position.x, row.x);
    EXPECT_EQ(lift->m_axis.z, 1.0);
  }
  // The dual lift: half the blade width for a sonic tracer.
  auto dual = StartWith<CGNCManager_Grader_2D_DualLift>(eGuidanceSourceLaser, eGuidanceSourceSonic);
  dual->ConfigureValves();
  ASSERT_NE(Record(dual->GetBladeSet(), dual->GetLeftSensorId()), nullptr);
  ASSERT_NE(Record(dual->GetBladeSet(), dual->GetRightSensorId()), nullptr);
  EXPECT_DOUBLE_EQ(Record(dual->GetBladeSet(), dual->GetLeftSensorId())->m_position.x, kLeftInset - half);
  EXPECT_EQ(Record(dual->GetBladeSet(), dual->GetRightSensorId())->m_nKind, GNC::eSensorSonic);
  EXPECT_DOUBLE_EQ(Record(dual->GetBladeSet(), dual->GetRightSensorId())->m_position.x, half);
}

TEST_F(GraderManagerTest, TheReferenceRatioAndSideValidityFollowTheCrossSlopeSideAndTheLiftReading) {
  struct Row {
    const char* name;
    int left, right;
    int liftStatus;  // of the last lift reading
    double weight;
    bool leftValid, rightValid;
  } rows[] = {
      {"cross slope left, lift valid", eGuidanceSourceCrossSlope, eGuidanceSourceLaser, 0, 1.0, true, true},
      {"cross slope right, lift valid", eGuidanceSourceLaser, eGuidanceSourceCrossSlope, 0, 0.0, true, true},
      {"lift left invalid: the left side", eGuidanceSourceLaser, eGuidanceSourceCrossSlope, 1, 0.0, false, true},
      {"lift right invalid: the right side", eGuidanceSourceCrossSlope, eGuidanceSourceLaser, 1, 1.0, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto manager = StartWith<CGNCManager_Grader_2D_CrossSlopeKit_Lift>(row.left, row.right);
    // The reading goes in before the publication is chosen, because the validity of the lift side
    // comes from the last lift reading. The weight does not: it is 1.0 or 0.0 by the side on cross
    // slope, whether the lift is valid or not.
    manager->OnLiftLaserReading(Lift(0.01, row.liftStatus));
    const auto publication = manager->ChoosePublication();
    EXPECT_DOUBLE_EQ(publication.m_dWeight, row.weight);
    EXPECT_EQ(publication.m_bLeftValid, row.leftValid);
    EXPECT_EQ(publication.m_bRightValid, row.rightValid);
  }
  SetSources(eGuidanceSourceNone, eGuidanceSourceNone);
  // With no source on either side the weight is midway between the two sides. It can be read from
  // a manager that has not been started.
  EXPECT_DOUBLE_EQ(Make<CGNCManager_Grader_2D_CrossSlopeKit>()->GetSideWeight(), 0.5);
}

TEST_F(GraderManagerTest, AnInvalidLiftReadingReadsOnGradeOnlyWhileTheLiftSideIsNotInAutomatic) {
  for (bool laser : {true, false}) {
    for (bool liftInAuto : {false, true}) {
      SCOPED_TRACE(std::string(laser ? "laser" : "sonic") + (liftInAuto ? ", lift in auto" : ", lift not in auto"));
      auto manager = StartWith<CGNCManager_Grader_2D_CrossSlopeKit_Lift>(
          laser ? eGuidanceSourceLaser : eGuidanceSourceSonic, eGuidanceSourceCrossSlope);
      // The lift sensor is on the left here, so 5 puts the lift and the cross-slope side in
      // automatic, and 1 the cross-slope side alone.
      manager->SetAutoState(liftInAuto ? 5 : 1);
      const CLiftSensorData bad = Lift(1e308, 1);
      if (laser)
        manager->OnLiftLaserReading(bad);
      else
        manager->OnLiftSonicReading(bad);
      const GNC::CSensorDataDeviation* sample = Deviation(manager->GetLiftSensorId());
      if (liftInAuto) {
        // The lift that drives must see its sensor as lost, not on grade.
        EXPECT_EQ(sample, nullptr);
      } else {
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->m_dValue, 0.0);
      }
      // The zero stands in for the deviation sample only. In both auto states the status and the
      // validity still show the bad reading, so a sample of 0.0 is no proof of a working sensor.
      EXPECT_NE(Status(manager->GetLiftStatusIndex()), 1);
      EXPECT_FALSE(manager->IsLiftReadingValid());
    }
  }
}

TEST_F(GraderManagerTest, InBenchingWithAutosTheKitHoldsTheLiftAtTheBenchedHeight) {
  auto manager = StartWith<CGNCManager_Grader_2D_CrossSlopeKit_Lift>(eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
  // Event 72 puts the manager into benching; it comes before the reading so that the reading
  // arrives in that state.
  manager->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
      CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(72), 0}));
  manager->OnLiftLaserReading(Lift(0.3, 0));
  EXPECT_EQ(Deviation(manager->GetLiftSensorId()), nullptr);  // readings ignored
  // The held sample comes from the control cycle, not from a reading: it is 0.0 although the last
  // reading was 0.3.
  manager->RunControlCycle(50100);
  ASSERT_NE(Deviation(manager->GetLiftSensorId()), nullptr);
  EXPECT_EQ(Deviation(manager->GetLiftSensorId())->m_dValue, 0.0);
  EXPECT_EQ(Status(8), 1);
  // Without a lift sensor nothing is held.
  auto bare = StartWith<CGNCManager_Grader_2D_CrossSlopeKit_Lift>(eGuidanceSourceCrossSlope, eGuidanceSourceNone);
  EXPECT_EQ(bare->GetLiftStatusIndex(), 26);
}

TEST_F(GraderManagerTest, TheElectricMastVariantTrustsTheLiftOnlyWithAReadyMast) {
  // The mast type is set before the manager is made. Only the left mast matters here, as the lift
  // sensor is on the left.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, 1);
  auto manager =
      StartWith<CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM>(eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
  manager->OnLiftLaserReading(Lift(0.01, 0));
  EXPECT_FALSE(manager->IsLiftReadingValid());  // no mast reading yet
  // No new lift reading is needed: validity combines the last lift reading with the last mast
  // reading, so the mast turning ready is enough to make the earlier lift reading count.
  manager->OnMastReading(12, Mast(0));
  EXPECT_TRUE(manager->IsLiftReadingValid());
  EXPECT_EQ(Status(12), 1);
  // A mast fault while the lift side is not in automatic and a side steers on the cross slope:
  // the mast shows 1 and the lift is no longer trusted.
  manager->SetAutoState(1);
  manager->OnMastReading(12, Mast(3));
  EXPECT_EQ(Status(12), 1);
  // The mast's status reads 1 here while the lift is invalid, so whether the lift can be used has
  // to be taken from IsLiftReadingValid and not from the status.
  EXPECT_FALSE(manager->IsLiftReadingValid());
  EXPECT_FALSE(manager->ChoosePublication().m_bLeftValid);
  // With the lift side in automatic the fault shows.
  manager->SetAutoState(5);
  // The same faulty reading is sent again so that it is judged under the new auto state.
  manager->OnMastReading(12, Mast(3));
  EXPECT_NE(Status(12), 1);
}

}  // namespace
