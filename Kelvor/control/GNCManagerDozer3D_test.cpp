// The dozer 3D manager on the test thread, which plays the I/O manager thread: how it combines the
// left and right error, its on-grade and out-of-range supervision, the dip hold on its automatic
// axes, its sensor sets and settings, and its place in the manager factory.

#include "Kelvor/control/GNCManagerDozer3D.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/machine/Machine.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/handlers/KWOBLFeatureStatus.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"
#include "gnc/SensorDataHub.h"

namespace {

using testing_dozer::CDozerManagerBench;
constexpr double kNone = 1e308;
using CAutoEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

class CTestDozer3D : public CGNCManager_Dozer_3D {
 public:
  using CGNCManager_Dozer_3D::CGNCManager_Dozer_3D;
  using CGNCManager_Dozer_3D::OnControlModeEvent;
  void SetFocus(BYTE focus) { m_bBladeFocus = focus; }
  void SetLimits(double onGrade, double outOfRange) {
    m_dOnGradeThreshold = onGrade;
    m_dMaximumControlsDeviation = outOfRange;
  }
};

class Dozer3DManagerTest : public ::testing::Test {
 protected:
  Dozer3DManagerTest() {
    m_bench.m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    m_pManager = m_bench.Make<CTestDozer3D>();
  }
  // Sets the KWOBL feature states as the machine controller reports them.
  void KWOBLFeature(int feature, bool active) {
    m_machine.ProcessMessage(std::make_shared<const CKWOBLFeatureStatus>(CKWOBLFeatureStatus{feature, active ? 3 : 0}));
  }
  std::vector<int> AutoEvents() const {
    std::vector<int> events;
    for (const auto& message : m_events.All()) events.push_back(static_cast<int>(message->GetEvent()));
    return events;
  }

  CDozerManagerBench m_bench;
  CMachine m_machine;
  std::unique_ptr<CTestDozer3D> m_pManager;
  CPublishedMessages<CAutoEvent> m_events;
};

TEST_F(Dozer3DManagerTest, TheFocusSideAloneOrTheMeanOfBothIsTheError) {
  struct Case {
    BYTE focus;
    bool kwobl;
    double left, right, expected;
  } const cases[] = {
      {0, false, 0.1, 0.3, 0.1},
      {0, false, kNone, 0.3, kNone},  // the left focus has no value: the right does not
                                      // stand in
      {1, false, 0.1, 0.3, 0.3},
      {1, false, 0.1, kNone, kNone},
      {2, false, 0.1, 0.3, 0.2},
      {2, false, 0.1, kNone, kNone},
      {0, true, 0.1, 0.3, 0.2},  // KWOBL feature 1: the mean whatever the focus
      {1, true, -0.2, 0.4, 0.1},
      {1, true, kNone, 0.4, kNone},
      {2, false, kNone, kNone, kNone},
  };
  for (const Case& c : cases) {
    KWOBLFeature(1, c.kwobl);
    m_pManager->SetFocus(c.focus);
    const double error = m_pManager->SelectVerticalError(c.left, c.right);
    if (c.expected == kNone)
      EXPECT_EQ(error, kNone) << int(c.focus) << c.kwobl << " " << c.left << " " << c.right;
    else
      EXPECT_NEAR(error, c.expected, 1e-12) << int(c.focus) << c.kwobl << " " << c.left << " " << c.right;
  }
}

TEST_F(Dozer3DManagerTest, OnGradeOutOfRangeAndTheOffGradeWarning) {
  m_pManager->SetLimits(0.02, 0.3);
  m_bench.Controls().Allow(5, 5);  // lift and tilt configured and in automatic
  m_pManager->SetAutoState(5);
  m_pManager->UpdateDeviationInterlock(0.01);
  m_events.Clear();

  m_pManager->UpdateDeviationInterlock(0.05);  // off grade: the warning waits 3000 ms
  m_bench.m_clock.Advance(3000);
  m_pManager->UpdateDeviationInterlock(0.05);
  EXPECT_TRUE(AutoEvents().empty());
  m_bench.m_clock.Advance(1);
  m_pManager->UpdateDeviationInterlock(0.05);
  m_bench.m_clock.Advance(2000);
  m_pManager->UpdateDeviationInterlock(0.06);
  EXPECT_EQ(AutoEvents(), (std::vector<int>{1}));  // once

  // Out of range: the interlock takes every axis out of automatic and tells the controls.
  m_pManager->UpdateDeviationInterlock(-0.5);
  EXPECT_TRUE(m_pManager->IsOutOfRange());
  EXPECT_EQ(m_pManager->GetAutoSides() & 3, 0);
  EXPECT_EQ(m_bench.Controls().m_vecLargeError, (std::vector<bool>{true}));
  EXPECT_EQ(AutoEvents(), (std::vector<int>{1, 3}));

  // No fresh guidance says nothing about the blade: the interlock holds.
  m_pManager->UpdateDeviationInterlock(kNone);
  m_pManager->SetAutoState(5);
  EXPECT_TRUE(m_pManager->IsOutOfRange());
  EXPECT_EQ(m_pManager->GetAutoSides() & 3, 0);
  EXPECT_EQ(AutoEvents(), (std::vector<int>{1, 3}));

  // Back on grade: in range again (4), on grade (2); the axes may come back.
  m_pManager->UpdateDeviationInterlock(0.0);
  EXPECT_FALSE(m_pManager->IsOutOfRange());
  EXPECT_TRUE(m_pManager->IsOnGrade());
  EXPECT_EQ(AutoEvents(), (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(m_bench.Controls().m_vecLargeError, (std::vector<bool>{true, false}));
  EXPECT_EQ(m_pManager->GetAutoSides() & 3, 3);

  // Off grade again, warned, then automatics end: the warning is withdrawn with event 2.
  m_pManager->UpdateDeviationInterlock(0.1);
  m_bench.m_clock.Advance(3001);
  m_pManager->UpdateDeviationInterlock(0.1);
  m_bench.Controls().Allow(5, 0);
  m_pManager->UpdateDeviationInterlock(kNone);
  EXPECT_EQ(AutoEvents(), (std::vector<int>{1, 3, 2, 4, 1, 2}));
}

TEST_F(Dozer3DManagerTest, AboveGradeWithAKWOBLFeatureIsNeitherOutOfRangeNorOffGrade) {
  m_pManager->SetLimits(0.02, 0.3);
  m_bench.Controls().Allow(5, 4);  // lift in automatic
  KWOBLFeature(2, true);
  m_pManager->UpdateDeviationInterlock(-0.5);
  EXPECT_FALSE(m_pManager->IsOutOfRange());
  EXPECT_TRUE(m_pManager->IsOnGrade());
  // Below grade it is both.
  m_pManager->UpdateDeviationInterlock(0.5);
  EXPECT_TRUE(m_pManager->IsOutOfRange());
  EXPECT_FALSE(m_pManager->IsOnGrade());
  // Without automatics no error is out of range.
  m_bench.Controls().Allow(5, 0);
  m_pManager->UpdateDeviationInterlock(0.5);
  EXPECT_FALSE(m_pManager->IsOutOfRange());
}

TEST_F(Dozer3DManagerTest, TheRotationDipHoldKeepsTheAxesOutOfAutomatic) {
  m_bench.Controls().Allow(5, 5);
  m_pManager->SetAutoState(5);
  ASSERT_EQ(m_pManager->GetAutoSides() & 3, 3);
  // The blade turns at 0.02 rad in 0.1 s (11 degrees per second): above the hold's threshold.
  using Hub = GNC::CSensorDataHub<GNC::CSensorDataAngle>;
  Hub::Publish({10.0, 0.00, 0}, m_pManager->GetBladeRotationId());
  Hub::Publish({10.1, 0.02, 0}, m_pManager->GetBladeRotationId());
  EXPECT_TRUE(m_pManager->IsDipHoldActive());
  m_pManager->SetAutoState(5);
  EXPECT_EQ(m_pManager->GetAutoSides() & 3, 0);
}

// A bench with automatics allowed (controls event 72) holds the plain 3D machine still: the
// controls get no design to steer to, and the design drops its plane; other modes leave them.
TEST_F(Dozer3DManagerTest, BenchingWithAutomaticsHoldsTheMachineStill) {
  std::vector<int>& states = m_bench.Controls().m_vecDesignStates;
  m_pManager->OnControlModeEvent(73, 0);  // benching, automatics not allowed
  m_pManager->OnControlModeEvent(65, 0);  // normal
  EXPECT_TRUE(states.empty());
  m_pManager->OnControlModeEvent(72, 0);
  EXPECT_EQ(states, std::vector<int>{2});
}

TEST_F(Dozer3DManagerTest, SetsSettingsAndHandsBothSensorSetsToTheDefinition) {
  m_pManager->Start();
  EXPECT_EQ(m_pManager->GetSettings().m_strMasterGainKeys[0], "Machine.Controls.LiftValveSpeed_3D");
  EXPECT_EQ(m_pManager->GetCyclePeriodMs(), 100u);

  m_pManager->ConfigureValves();
  m_pManager->ConfigureSensors();
  const auto& implements = m_pManager->GetDozerDefinition().m_vecImplements;
  const auto has = [&](int number) {
    for (const auto& implement : implements)
      if (implement.m_nNumber == number) return true;
    return false;
  };
  EXPECT_TRUE(has(0));
  EXPECT_TRUE(has(1));
  EXPECT_EQ(m_pManager->GetBladeSet().m_vecActuators.size(), 2u);

  WriteBool(ESection::eGPS, regid::GPS::DirectionIsLocked, true, eLogNever);
  m_pManager->ProcessMessage(std::make_shared<const CConfigurationChange>(
      CConfigurationChange{static_cast<EConfigurationChange>(CGNCManager_Dozer_3D::kDirectionIsLockedChange), 0}));
  EXPECT_EQ(m_pManager->GetSettings().m_bDirectionLocked, 1);
}

TEST_F(Dozer3DManagerTest, TheFactoryMakesItForAPlain3DDozer) {
  m_bench.m_fakes.Machine().m_b3DSystem = true;
  m_bench.m_fakes.Machine().m_nMastSensorType = 1;
  CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
  auto factory = CGNCManagerBase::GetManagerFactory(1);
  ASSERT_NE(factory, nullptr);
  auto manager = factory->Create(m_bench.m_inner, m_bench.m_bench.m_controlBox, m_bench.m_pDevices.get());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetClassName(), "class CGNCManager_Dozer_3D");
  EXPECT_FALSE(m_bench.Log().Contains("is not built"));
}

}  // namespace
