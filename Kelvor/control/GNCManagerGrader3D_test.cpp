// The grader 3D manager on the test thread, which plays the I/O manager thread: the sideshift
// switch and guidance codes as the manager hands them on, the error it selects for the beep and
// for the deviation interlock, its sensor sets, and its place in the manager factory.

#include "Kelvor/control/GNCManagerGrader3D.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/control/testing/DozerManagerBench.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "gnc/MachineDefinitionBlade.h"
#include "settings/schema/ControlsSection.h"

namespace {

using testing_dozer::CDozerManagerBench;
constexpr double kNone = 1e308;
constexpr int kGrader = 24;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The sideshift tests and the controls state in the test's hand.
class CTestGrader3D : public CGNCManager_Grader_3D {
 public:
  using CGNCManager_Grader_3D::CGNCManager_Grader_3D;
  void SetFocus(BYTE focus) { m_bBladeFocus = focus; }
  void SetAutoSides(int32_t sides) { m_nAutoSides = sides; }
  void SetLimit(double outOfRange) { m_dMaximumControlsDeviation = outOfRange; }
  bool IsInterlocked() const { return m_bDeviationInterlock; }
  bool IsSideshiftConfigured() const override { return m_bConfigured; }
  bool AreSideshiftControlsOn() const override { return m_bConfigured && m_bOn; }
  void SendSideshiftCommand(DWORD code) override { m_sent.push_back(code); }

  bool m_bConfigured = true;
  bool m_bOn = true;
  std::vector<DWORD> m_sent;
};

class Grader3DManagerTest : public ::testing::Test, public CDozerManagerBench {
 protected:
  Grader3DManagerTest() : CDozerManagerBench(kGrader) {
    WriteDouble(ESection::eControls, regid::Controls::AFrameDistance, 2.5, eLogNever);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    m_pManager = Make<CTestGrader3D>();
  }
  void Guidance(DWORD code, DWORD stamp) {
    m_pManager->ProcessMessage(std::make_shared<const CHorizontalGuidanceParameters>(stamp, 0.1, code));
  }
  void AutoStateChanged() {
    m_pManager->ProcessMessage(std::make_shared<const CUIEvent>(
        CUIEvent{static_cast<ESimpleUIEvent>(CGNCManager_Grader_3D::kAutoStateChangedEvent), 0}));
  }

  std::unique_ptr<CTestGrader3D> m_pManager;
};

TEST_F(Grader3DManagerTest, SideshiftFollowsTheGuidanceCodeOnTheTick) {
  for (int i = 0; i < 3; ++i) Guidance(64000, m_clock.Now());
  EXPECT_TRUE(m_pManager->m_sent.empty());

  Guidance(64001, m_clock.Now() - 601);
  EXPECT_EQ(m_pManager->m_sent, (std::vector<DWORD>{64002}));
  Guidance(64001, m_clock.Now());
  EXPECT_EQ(m_pManager->m_sent, (std::vector<DWORD>{64002, 64001}));

  // The guidance stops: the control cycle finds it too old once.
  for (int i = 0; i < 10; ++i) {
    m_clock.Advance(100);
    m_pManager->RunControlCycle(m_clock.Now());
  }
  EXPECT_EQ(m_pManager->m_sent, (std::vector<DWORD>{64002, 64001, 64002}));
  EXPECT_EQ(m_pManager->GetSideshiftCommand(), 64002u);
}

TEST_F(Grader3DManagerTest, EveryAutoStateChangeLogsTheSideshiftSwitchAndOffSends64000) {
  m_pManager->m_bOn = false;
  AutoStateChanged();
  AutoStateChanged();
  EXPECT_EQ(Log().Count("CGNCManager_Grader_3D : Sideshift Controls Changed to Off"), 2u);
  EXPECT_EQ(m_pManager->m_sent, (std::vector<DWORD>{64000, 64000}));
  Guidance(64003, m_clock.Now());  // controls off: the message changes nothing
  EXPECT_EQ(m_pManager->GetSideshiftCommand(), 64000u);

  m_pManager->m_bOn = true;
  AutoStateChanged();
  EXPECT_EQ(Log().Count("CGNCManager_Grader_3D : Sideshift Controls Changed to On"), 1u);

  // No sideshift configured: nothing logged, guidance changes nothing.
  Log().Clear();
  m_pManager->m_sent.clear();
  m_pManager->m_bConfigured = false;
  AutoStateChanged();
  Guidance(64005, m_clock.Now());
  m_clock.Advance(5000);
  m_pManager->RunControlCycle(m_clock.Now());
  EXPECT_FALSE(Log().Contains("Sideshift Controls Changed"));
  EXPECT_TRUE(m_pManager->m_sent.empty());
}

TEST_F(Grader3DManagerTest, OneLiftInAutoWithTheFocusOppositeBeepsOnGradeButTheInterlockSeesTheDrivingSide) {
  struct Case {
    int32_t sides;
    BYTE focus;
    double left, right, expected;
  } const cases[] = {
      {1, 1, 0.4, 0.1, 0.0},      // left lift in auto, focus right
      {2, 0, 0.1, 0.4, 0.0},      // right lift in auto, focus left
      {1, 0, 0.4, 0.1, 0.4},      // focus on the side in auto: the base's rule
      {3, 1, 0.4, 0.1, 0.25},     // both in auto
      {1, 1, kNone, 0.1, kNone},  // an error absent: the base's rule
  };
  for (const Case& c : cases) {
    m_pManager->SetAutoSides(c.sides);
    m_pManager->SetFocus(c.focus);
    const double base = m_pManager->CGNCManager_Grader::SelectVerticalError(c.left, c.right);
    const double error = m_pManager->SelectVerticalError(c.left, c.right);
    if (c.expected == 0.0)
      EXPECT_EQ(error, 0.0) << c.sides << " " << int(c.focus);
    else
      EXPECT_EQ(error, base) << c.sides << " " << int(c.focus);
  }

  // The left lift drives 0.4 m off grade with the focus on the right: the interlock trips.
  Controls().Allow(5, 5);
  m_pManager->SetLimit(0.3);
  m_pManager->SetAutoSides(1);
  m_pManager->SetFocus(1);
  const double error = m_pManager->SelectVerticalError(0.4, 0.1);
  m_pManager->UpdateGradeBeep(error);
  m_pManager->UpdateDeviationInterlock(error);
  EXPECT_TRUE(m_pManager->IsInterlocked());
  EXPECT_EQ(Controls().m_vecLargeError, (std::vector<bool>{true}));
}

TEST_F(Grader3DManagerTest, SetsSettingsAndHandsBothSensorSetsToTheDefinition) {
  m_pManager->Start();
  EXPECT_EQ(m_pManager->GetSettings().m_strMasterGainKeys[0], "Machine.Controls.LiftValveSpeed_3D");
  EXPECT_EQ(m_pManager->GetCyclePeriodMs(), 100u);
  m_pManager->ConfigureValves();
  m_pManager->ConfigureSensors();
  const auto& implements = m_pManager->GetGraderDefinition().m_vecImplements;
  ASSERT_EQ(implements.size(), 2u);
  EXPECT_EQ(implements[0].m_nNumber, 1);
  EXPECT_EQ(implements[1].m_nNumber, 0);
}

TEST_F(Grader3DManagerTest, TheFactoryMakesItForAPlain3DGrader) {
  m_fakes.Machine().m_b3DSystem = true;
  m_fakes.Machine().m_nMastSensorType = 1;
  CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
  auto factory = CGNCManagerBase::GetManagerFactory(1);
  ASSERT_NE(factory, nullptr);
  auto manager = factory->Create(m_inner, m_bench.m_controlBox, m_pDevices.get());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetClassName(), "class CGNCManager_Grader_3D");
}

}  // namespace
