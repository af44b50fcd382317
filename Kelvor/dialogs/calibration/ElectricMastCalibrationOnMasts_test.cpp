// The electric mast calibration on two emulated masts behind their real handlers: a whole run
// lowers both masts to their stops, pauses and calibrates them; and whichever way the wizard
// lets go of a moving mast (Esc, a mast silent while lowering, an answer that never comes while
// calibrating, shutdown, the wizard destroyed mid-move) the masts stop and no drive command
// follows the exit.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/calibration/ElectricMastCalibrationWizard.h"
#include "Kelvor/dialogs/testing/EmulatedMastPair.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/user/UserHost.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"

namespace calibration {
namespace {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Wizard = CCalibrateElectricMastWizard;

Wizard* Front() { return CModalScript::FrontPage<Wizard>(); }
bool Shown() { return Front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); }

class ElectricMastCalibrationOnEmulatedMastsTest : public ::testing::Test {
 public:
  static constexpr DWORD kGiveUpMs = Wizard::kRequestTimeoutMs + Wizard::kGiveUpMarginMs;

  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    namespace d = regid::Dimensions;
    for (const CRegEntryID* type :
         {&d::LeftMastType, &d::RightMastType, &d::CurrentLeftMastType, &d::CurrentRightMastType})
      m_registry.SetByte(ESection::eDimensions, *type, 1);
    m_masts.Step(1500);
    ASSERT_TRUE(m_masts.AreConnected());
    m_nLiveWindows = host::CountLiveWindows();
  }
  void TearDown() override {
    // A message outlives its page until the end of its minimum time: its window goes once the
    // tick has passed that and the window has taken the timer's message.
    m_masts.StepUntil([this] { return host::CountLiveWindows() <= m_nLiveWindows; }, 3000);
  }
  void Reset() {
    for (auto* mast : {&m_masts.m_left, &m_masts.m_right}) {
      mast->m_dPosition = 0.3;
      mast->m_bBroadcasting = true;
      mast->m_dSpeed = 0.5;
    }
    m_masts.Step(1600);
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    INT_PTR result = 0;
    {
      Wizard wizard(false, m_screen.GetWindow());
      result = wizard.DoModal();
    }
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // The first page with its keys, the masts' readings in.
  CScriptStep Opened(std::function<void()> act) {
    return {"the first page", [] { return Shown(); },
            [this, act] {
              m_masts.Step(200);
              act();
            }};
  }

  CMachineTestRegistry m_registry{eDozer};
  sensors::testing::CEmulatedMastPair m_masts;
  ui::testing::CDrivenWindowTimers m_timers{m_masts.m_bench.m_bench.m_handlers.m_clock};
  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  size_t m_nLiveWindows = 0;
};

TEST_F(ElectricMastCalibrationOnEmulatedMastsTest, AWholeRunLowersBothMastsPausesAndCalibratesThem) {
  Reset();
  bool finished = false;
  const INT_PTR result = Run({
      Opened([&] {
        CModalScript::Key(VK_RETURN);
        ASSERT_TRUE(m_masts.StepUntil([] { return Front()->GetStep() == Wizard::ePause; }, 5000));
        EXPECT_TRUE(m_masts.m_left.IsAtLower() && m_masts.m_right.IsAtLower());
        EXPECT_FALSE(m_masts.Moving()) << "stopped at the lower limits";
        // The pause, the calibration, and the finish page, which opens from inside this wait.
        ASSERT_TRUE(m_masts.StepUntil([&] { return finished; }, kGiveUpMs));
      }),
      {"the finish page", [] { return CModalScript::SoftkeyCaption(5) == "Finish"; },
       [&] {
         finished = true;
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(m_masts.Moving());
  const int drives = m_masts.DriveCommands();
  m_masts.Step(3000);
  EXPECT_EQ(m_masts.DriveCommands(), drives) << "no drive command after the exit";
}

// Whichever way the wizard lets go of a moving mast, both masts stop and no drive follows.
TEST_F(ElectricMastCalibrationOnEmulatedMastsTest, NoDriveCommandAfterTheWizardLetsGo) {
  using Self = ElectricMastCalibrationOnEmulatedMastsTest;
  const struct {
    const char* name;
    std::function<void(Self*)> letGo;
    bool failureBox;
    INT_PTR result;
  } cases[] = {
      {"Esc while lowering",
       [](Self* self) {
         CModalScript::Key(VK_ESCAPE);
         ASSERT_TRUE(self->m_masts.StepUntil([] { return Front()->GetStep() == Wizard::eIdle; }, kGiveUpMs));
         CModalScript::Key(VK_ESCAPE);
       },
       false, IDCANCEL},
      {"a mast silent while lowering",
       [](Self* self) {
         self->m_masts.m_right.m_bBroadcasting = false;
         self->m_masts.m_right.m_dSpeed = 0.01;
         self->m_masts.RunBus(kGiveUpMs + 500);
       },
       true, IDCANCEL},
      {"an answer that never comes while calibrating",
       [](Self* self) {
         ASSERT_TRUE(self->m_masts.StepUntil([] { return Front()->GetStep() == Wizard::eCalibrating; }, kGiveUpMs));
         self->m_masts.m_right.m_bBroadcasting = false;
         self->m_masts.RunBus(kGiveUpMs + 500);
       },
       true, IDCANCEL},
      {"shutdown", [](Self*) { ::PostMessage(CModalScript::FrontSheet()->m_hWnd, UWM_SHUTDOWN, 0, 0); }, false, 3},
      {"the wizard destroyed", [](Self*) { CModalScript::FrontSheet()->EndDialog(IDABORT); }, false, IDABORT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    m_masts.m_right.m_dSpeed = 0.05;  // still moving when the wizard lets go
    std::vector<CScriptStep> steps{Opened([&] {
      CModalScript::Key(VK_RETURN);
      m_masts.Step(300);
      ASSERT_TRUE(m_masts.Moving());
      c.letGo(this);
    })};
    if (c.failureBox) {
      steps.push_back(BoxTitled("Electric mast failure"));
      steps.push_back({"idle", [] { return Shown() && Front()->GetStep() == Wizard::eIdle; },
                       [] { CModalScript::Key(VK_ESCAPE); }});
    }
    const int drivesBefore = m_masts.DriveCommands();
    EXPECT_EQ(Run(std::move(steps)), c.result);
    const int drivesAfterExit = m_masts.DriveCommands();
    EXPECT_GT(drivesAfterExit, drivesBefore);
    m_masts.Step(300);
    EXPECT_FALSE(m_masts.Moving()) << "the masts stopped";
    m_masts.m_right.m_bBroadcasting = true;
    m_masts.Step(3000);
    EXPECT_EQ(m_masts.DriveCommands(), drivesAfterExit) << "no drive command after the exit";
  }
}

}  // namespace
}  // namespace calibration
