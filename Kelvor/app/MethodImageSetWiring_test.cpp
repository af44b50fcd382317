// The vertical guidance method dialog in the running program: opened through the program's set-up
// services, it shows the main window's pictures of the sensor combinations, and without a main
// window it has none.
#include <gtest/gtest.h>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/VerticalGuidanceServices.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/guidance/VerticalGuidanceMethodDialog.h"
#include "Kelvor/dialogs/guidance/VerticalGuidanceSetup.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "SharedLib/ui/testing/ModalScript.h"

namespace {

using guidance::CVerticalGuidanceMethodDialog;
using ui::testing::CModalScript;

class MethodImageSetWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  MethodImageSetWiringTest() : CRunningProgramTest(3) {}  // 800x480
};

TEST_F(MethodImageSetWiringTest, TheMethodDialogShowsTheMainWindowsPictures) {
  design::testing::CProgramResources resources;
  // Asked before the program is started, this gives the null that the later comparisons need as a
  // contrast.
  EXPECT_EQ(GetMainWindowMethodImageSet(m_app->GetDisplayManager()), nullptr);
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  const auto* display = dynamic_cast<const CDisplayManager*>(m_app->GetDisplayManager());
  ASSERT_NE(display, nullptr);
  // Without this check, two null pointers would satisfy the equality tests below.
  ASSERT_NE(display->GetSensorImageSet(), nullptr);
  EXPECT_EQ(GetMainWindowMethodImageSet(m_app->GetDisplayManager()), display->GetSensorImageSet());

  guidance::CProgramVGSServices services;
  // Looks the picture set up when the dialog asks for it, instead of fixing a pointer at set-up
  // time.
  services.m_methodImageSet = [this] { return GetMainWindowMethodImageSet(m_app->GetDisplayManager()); };
  const SensorImageSet* shown = nullptr;
  // The script must exist before the set-up runs, because the dialog is modal and the script is
  // what closes it. The first function answers null until the method dialog is in front; the
  // second then notes the pictures shown and presses Escape.
  CModalScript script({{"method dialog", [] { return CModalScript::FrontPage<CVerticalGuidanceMethodDialog>(); },
                        [&] {
                          shown = CModalScript::FrontPage<CVerticalGuidanceMethodDialog>()->GetMethodImageSet();
                          CModalScript::Key(VK_ESCAPE);
                        }}});
  guidance::RunVerticalGuidanceSetup(guidance::EVerticalSetupEntry::eChangeMethod, services);
  // If the dialog did not come to the front, this names the step that was waiting, which the null
  // picture set alone would not explain.
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(shown, display->GetSensorImageSet());
  host::ResetInputState();
}

}  // namespace
