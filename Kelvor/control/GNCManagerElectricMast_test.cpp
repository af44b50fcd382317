// The electric-mast templates on the test thread, which plays the I/O manager thread: a mast's
// readiness per side, laser samples withheld while a mast is not ready, benching with autos
// allowed, and the mast the single-laser template takes.

#include <gtest/gtest.h>

#include <memory>

#include "Kelvor/control/GNCManagerDozer2DDualLift.h"
#include "Kelvor/control/GNCManagerElectricMast.h"
#include "Kelvor/control/GNCManagerGrader2D.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "gnc/SensorDataDeviation.h"
#include "settings/schema/ControlsSection.h"

namespace {

using testing_dozer::CDozerManagerBench;

// A sample that reached the engine shows up here as a deviation under its sensor id. Null
// therefore means that no value has got through yet, which is how the tests detect a withheld
// laser.
const GNC::CSensorDataDeviation* Deviation(int id) { return GNC::SensorDataDeviationNotification::Latest(id); }
CLiftSensorData Laser(double value) { return CLiftSensorData(1, value, 1e308, 0, 50000); }
// Only the status varies, because readiness is judged by status alone: Mast(0) makes a side ready
// and Mast(3) makes it not ready, both with the same value of 0.1.
CTypicalSensorData Mast(int status) {
  CTypicalSensorData reading;
  reading.m_dValue = 0.1;
  reading.SetStatus(status);
  return reading;
}

class ElectricMastTest : public ::testing::Test {
 protected:
  // Current masts: left and right UW755 (1) or not (2).
  static void SetMasts(CDozerManagerBench& bench, bool leftEM, bool rightEM) {
    // Must run before BindSensorData, which checks the mast types and wires a mast's sink only for
    // a UW755.
    bench.m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, leftEM ? 1 : 2);
    bench.m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType, rightEM ? 1 : 2);
  }
  // The caller sets the masts first. The sources come before BindSensorData because it picks the
  // laser sinks to rewire from them. The wired sinks capture the manager's raw pointer, so keep
  // the returned pointer for as long as readings are fed.
  template <class Manager>
  static std::unique_ptr<Manager> Bound(CDozerManagerBench& bench, int left, int right) {
    bench.SetSources(left, right);
    auto manager = bench.Make<Manager>();
    manager->Start();
    manager->BindSensorData();
    return manager;
  }
  static int Status(CDozerManagerBench& bench, int index) {
    return bench.m_inner.GetPositionStatusPublisher().GetSensorStatus(index);
  }
};

// Both dual-lift machines behave alike.
template <class Manager>
void ExpectReadinessPerSide(int machineType) {
  CDozerManagerBench bench(machineType);
  WriteDouble(ESection::eControls, regid::Controls::AFrameDistance, 2.5, eLogNever);
  // Only the left type is written; the test relies on the bench's own right mast type not being a
  // UW755.
  bench.m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, 1);
  bench.SetSources(eGuidanceSourceLaser, eGuidanceSourceLaser);
  auto manager = bench.Make<CGNCManager_Machine_2D_DualLaser_EM<Manager>>();
  manager->Start();
  manager->BindSensorData();
  CGNCDeviceSinks& sinks = bench.m_pDevices->Sinks();
  // Only the left side has a UW755: the right is ready at once, the left waits for its mast.
  EXPECT_FALSE(manager->IsLeftMastReady());
  EXPECT_TRUE(manager->IsRightMastReady());
  // The right flag is already true, so this sample takes the base class's normal path with its
  // value.
  sinks.RightLaser.OnData(Laser(0.02));
  ASSERT_NE(Deviation(manager->GetRightSensorId()), nullptr);
  // The left flag is still false, so a copy without its value is forwarded: slot 8 gets a status
  // but no deviation appears.
  sinks.LeftLaser.OnData(Laser(0.03));
  EXPECT_EQ(Deviation(manager->GetLeftSensorId()), nullptr);                    // withheld
  EXPECT_EQ(bench.m_inner.GetPositionStatusPublisher().GetSensorStatus(8), 1);  // the laser still shows
  sinks.LeftEM.OnData(Mast(0));
  EXPECT_TRUE(manager->IsLeftMastReady());
  sinks.LeftLaser.OnData(Laser(0.03));
  ASSERT_NE(Deviation(manager->GetLeftSensorId()), nullptr);
  EXPECT_DOUBLE_EQ(Deviation(manager->GetLeftSensorId())->m_dValue, 0.03);
  // A mast fault makes the side untrusted again until the mast reports 0.
  sinks.LeftEM.OnData(Mast(3));
  EXPECT_FALSE(manager->IsLeftMastReady());
  EXPECT_NE(bench.m_inner.GetPositionStatusPublisher().GetSensorStatus(12), 1);
  // A withheld sample does not erase the last accepted one, so the deviation stays at 0.03 and
  // 0.05 never appears.
  sinks.LeftLaser.OnData(Laser(0.05));
  EXPECT_DOUBLE_EQ(Deviation(manager->GetLeftSensorId())->m_dValue, 0.03);
  // A re-bind does not clear a flag again.
  bench.m_pDevices->UnwireAllSinks();
  // Binding only ever raises a readiness flag. The right stays true, while the left, lowered by
  // Mast(3), would wait for its next mast reading.
  manager->BindSensorData();
  EXPECT_TRUE(manager->IsRightMastReady());
}

TEST_F(ElectricMastTest, TheDualLaserTemplateTrustsASideOnlyOnceItsMastIsReady) {
  {
    SCOPED_TRACE("dozer");
    ExpectReadinessPerSide<CGNCManager_Dozer_2D_DualLift>(23);
  }
  {
    SCOPED_TRACE("grader");
    // This run again expects no left deviation at its start, so nothing may carry over from the
    // dozer run.
    ExpectReadinessPerSide<CGNCManager_Grader_2D_DualLift>(24);
  }
}

TEST_F(ElectricMastTest, TheSingleLaserTemplateTakesTheMastThatCarriesItsSidesLaser) {
  struct Row {
    const char* name;
    int left, right;
    bool leftEM, rightEM;
    int mastIndex;
  } rows[] = {
      {"left laser on a left mast", eGuidanceSourceLaser, eGuidanceSourceSonic, true, false, 12},
      {"right laser on a right mast, left laser on a plain mast", eGuidanceSourceLaser, eGuidanceSourceLaser, false,
       true, 13},
      {"no mast under a laser", eGuidanceSourceSonic, eGuidanceSourceLaser, true, false, 26},
  };
  // A side needs both a UW755 and a laser source, and the left is tried first. In the second row
  // the left has a laser but no UW755, so the right gives 13; in the third neither side has both,
  // leaving 26.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CDozerManagerBench bench(23);
    SetMasts(bench, row.leftEM, row.rightEM);
    auto manager =
        Bound<CGNCManager_Dozer_2D_SingleLaser_EM<CGNCManager_Dozer_2D_DualLift>>(bench, row.left, row.right);
    EXPECT_EQ(manager->GetMastStatusIndex(), row.mastIndex);
  }
}

// With cross slope on the left, the kit's one laser is the right one, the same side as the mast,
// so the laser sink is rerouted through the readiness check.
TEST_F(ElectricMastTest, TheSingleLaserKitWithholdsTheLiftUntilItsMastIsReadyAndOnlyMarksItWhileBenching) {
  CDozerManagerBench bench(23);
  SetMasts(bench, false, true);
  auto manager = Bound<CGNCManager_Dozer_2D_SingleLaser_EM<CGNCManager_Dozer_2D_LiftCrossSlopeKit>>(
      bench, eGuidanceSourceCrossSlope, eGuidanceSourceLaser);
  ASSERT_EQ(manager->GetMastStatusIndex(), 13);
  CGNCDeviceSinks& sinks = bench.m_pDevices->Sinks();
  const int lift = manager->GetSensorIds().m_nLift;
  sinks.RightLaser.OnData(Laser(0.04));
  EXPECT_EQ(Deviation(lift), nullptr);
  sinks.RightEM.OnData(Mast(0));
  EXPECT_TRUE(manager->IsMastReady());
  sinks.RightLaser.OnData(Laser(0.04));
  ASSERT_NE(Deviation(lift), nullptr);
  EXPECT_DOUBLE_EQ(Deviation(lift)->m_dValue, 0.04);
  // Benching with autos allowed: the mast shows 1 whatever it reports.
  manager->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
      CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(72), 0}));
  // The handler updates the flag before it looks at the control mode, so status 3 still clears
  // readiness although slot 13 is set to 1.
  sinks.RightEM.OnData(Mast(3));
  EXPECT_EQ(Status(bench, 13), 1);
  EXPECT_FALSE(manager->IsMastReady());
}

TEST_F(ElectricMastTest, MastsThatAreNotUW755AreReadyAtOnceAndLeaveTheirSinksUnwired) {
  CDozerManagerBench bench(23);
  SetMasts(bench, false, false);
  auto dual = Bound<CGNCManager_Machine_2D_DualLaser_EM<CGNCManager_Dozer_2D_DualLift>>(bench, eGuidanceSourceLaser,
                                                                                        eGuidanceSourceLaser);
  EXPECT_TRUE(dual->IsLeftMastReady());
  EXPECT_TRUE(dual->IsRightMastReady());
  // With no mast sink wired, no mast reading can lower the flag that binding raised.
  EXPECT_FALSE(bench.m_pDevices->Sinks().LeftEM.IsWired());
  EXPECT_FALSE(bench.m_pDevices->Sinks().RightEM.IsWired());
  // Both lasers reach the engine at once.
  bench.m_pDevices->Sinks().LeftLaser.OnData(Laser(0.07));
  ASSERT_NE(Deviation(dual->GetLeftSensorId()), nullptr);
  EXPECT_DOUBLE_EQ(Deviation(dual->GetLeftSensorId())->m_dValue, 0.07);
}

}  // namespace
