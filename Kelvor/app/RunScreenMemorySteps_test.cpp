// The run screen of the running program on the simulated excavator steps the current depth memory
// on event 153: the stored memory moves by its increment and the guidance settings read the new
// value back; while the depth memories dialog says it is open (155) the run screen leaves the
// memories to it; the program's depth memories dialog, open, says so itself and takes the step.
// (The simulated excavator guides in 3D: the slope steps of event 154, which
// follow the 2D slope methods, are held in the dialogs library's tests.)
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/dialogs/guidance/MemoriesDialogs.h"
#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/units/Utilities.h"
#include "settings/AppSettings.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

class CStepApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

class RunScreenMemoryStepsTest : public CAppTestEnvironment<CStepApp> {
 protected:
  static void Event(unsigned int event, int value) {
    (new CMessage<CUIEvent>(std::make_shared<const CUIEvent>(
         CUIEvent{static_cast<ESimpleUIEvent>(event), static_cast<unsigned int>(value)})))
        ->Publish();
    mainframe_testing::PumpUI();
  }

  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
};

TEST_F(RunScreenMemoryStepsTest, EventsStepTheStoredMemoryAndTheGuidanceSettingsReadItBack) {
  m_app->SetArguments({"-nosplash", "-simexcavator"});
  ASSERT_TRUE(m_app->DoInitInstance());
  SetDeviceResponseMonitorServices(m_pBoxes);
  ASSERT_NE(m_app->GetDisplayManager(), nullptr);
  const CVerticalGuidanceSettings guidance;
  GetNavigationRegKey()->SetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement, 0.01, eLogNever);
  GetNavigationRegKey()->SetDouble(regid::Navigation::SlopeMemoryAdjustmentIncrement, 0.01, eLogNever);
  {
    store::CChangeSet changes;
    guidance.SetDepthMemories({0.5, 1.25}, &changes);
    guidance.SetCurrentDepthMemoryIndex(1, &changes);
  }
  mainframe_testing::PumpUI();

  Event(153, 2);
  EXPECT_NEAR(guidance.GetCurrentDepthMemoryValue(), 1.27, 1e-6);
  Event(153, -1);
  EXPECT_NEAR(guidance.GetCurrentDepthMemoryValue(), 1.26, 1e-6);
  EXPECT_EQ(guidance.GetCurrentDepthMemoryIndex(), 1) << "the value moves, not the index";

  // While the dialog is open it steps its own list.
  Event(155, 0);
  Event(153, 1);
  EXPECT_NEAR(guidance.GetCurrentDepthMemoryValue(), 1.26, 1e-6);
  Event(155, 1);
  Event(153, 1);
  EXPECT_NEAR(guidance.GetCurrentDepthMemoryValue(), 1.27, 1e-6);

  // The program's depth memories dialog: open, it holds the run screen off and takes the step
  // itself, once; OK stores it.
  using guidance::C2DHexDepthMemoriesDialog;
  using ui::testing::CModalScript;
  design::testing::CProgramResources resources;
  C2DHexDepthMemoriesDialog dialog(nullptr);
  const auto front = [] { return CModalScript::FrontPage<C2DHexDepthMemoriesDialog>(); };
  guidance::testing::RunScripted(
      [&] { return dialog.DoModal(); },
      {{"open", [&] { return front() != nullptr; },
        [&] {
          (new CMessage<CUIEvent>(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(153), 1u})))
              ->Publish();
          EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
            const auto& memories = dialog.GetMemories();
            return memories.size() == 2 && std::abs(memories[1].first - 1.28) < 1e-6;
          }));
          CModalScript::Key(VK_RETURN);
        }}});
  mainframe_testing::PumpUI();
  EXPECT_NEAR(guidance.GetCurrentDepthMemoryValue(), 1.28, 1e-6) << "one step, the dialog's";
  Event(153, 1);
  EXPECT_NEAR(guidance.GetCurrentDepthMemoryValue(), 1.29, 1e-6) << "closed, the run screen steps again";
}

// A change of the distance unit changes only how the increment shows: the stored length stays as
// set through metres, feet and back, and in feet the run screen steps by the step feet show.
TEST_F(RunScreenMemoryStepsTest, AUnitChangeLeavesTheStoredIncrementAndFeetStepByWhatTheyShow) {
  m_app->SetArguments({"-nosplash", "-simexcavator"});
  ASSERT_TRUE(m_app->DoInitInstance());
  SetDeviceResponseMonitorServices(m_pBoxes);
  const CVerticalGuidanceSettings guidance;
  GetNavigationRegKey()->SetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement, 0.01, eLogNever);
  {
    store::CChangeSet changes;
    guidance.SetDepthMemories({0.5, 1.25}, &changes);
    guidance.SetCurrentDepthMemoryIndex(1, &changes);
  }
  mainframe_testing::PumpUI();

  SetDistanceUnitsForTest(eInternationalFeet);
  mainframe_testing::PumpUI();
  EXPECT_EQ(GetNavigationRegKey()->GetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement), 0.01);
  Event(153, 1);
  EXPECT_NEAR(guidance.GetCurrentDepthMemoryValue(), 1.25 + 0.03 * 0.3048, 1e-9) << "0.01 m shows as 0.03 ft";

  SetDistanceUnitsForTest(eMetres);
  mainframe_testing::PumpUI();
  EXPECT_EQ(GetNavigationRegKey()->GetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement), 0.01);
  Event(153, 1);
  EXPECT_NEAR(guidance.GetCurrentDepthMemoryValue(), 1.25 + 0.03 * 0.3048 + 0.01, 1e-9);
}

}  // namespace
