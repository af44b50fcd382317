// The direction question in the running program (training mode, simulated dozer on one
// receiver): the run screen's direction key opens the direction dialog, and the operator's
// reverse key tells the position calculation (event 23) and stores the lock setting (change 44).
// Every whole-program test answers the program's own question for the direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/sensors/DirectionSelectionDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using sensors::CDirectionSelectionDialog;
using ui::testing::CModalScript;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

class DirectionQuestionWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  DirectionQuestionWiringTest() : CRunningProgramTest(3) {}  // 800x480
};

TEST_F(DirectionQuestionWiringTest, TheDirectionKeyOpensTheDialogAndReverseIsTold) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozersingle"}));
  auto* display = dynamic_cast<CDisplayManager*>(m_app->GetDisplayManager());
  ASSERT_NE(display, nullptr);
  display->SelectScreen(0);
  FocusTheMainWindow();
  // The direction key's place among the six run-screen keys.
  int position = -1;
  mainframe_testing::PumpUIUntil(
      [&] {
        for (int i = 0; i < 6; ++i)
          if (auto key = display->GetShownKey(i); key && key->GetCommand() == 20665) position = i;
        return position >= 0;
      },
      std::chrono::seconds(10));
  ASSERT_GE(position, 0) << "no direction key on the run screen";

  m_questions->SetAnswersDirection(false);
  CPublishedMessages<CUIEvent> events;
  CPublishedMessages<CConfigurationChangeMessage> changes;
  bool opened = false;
  CModalScript script({{"run screen", nullptr, [position] { CModalScript::Key(static_cast<BYTE>(VK_F1 + position)); }},
                       {"direction", [] { return CModalScript::FrontPage<CDirectionSelectionDialog>() != nullptr; },
                        [&] {
                          opened = true;
                          CModalScript::Key(static_cast<BYTE>(VK_F1 + CDirectionSelectionDialog::kReverseKey));
                        }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(opened);
  EXPECT_FALSE(CDirectionSelectionDialog::IsOpen());
  const auto told = events.Collect([](const CUIEvent& e) { return static_cast<int>(e.GetEvent()); });
  EXPECT_NE(std::find(told.begin(), told.end(), CDirectionSelectionDialog::kReverseEvent), told.end());
  const auto stored =
      changes.Collect([](const CConfigurationChangeMessage& c) { return static_cast<int>(c.GetEvent()); });
  EXPECT_NE(std::find(stored.begin(), stored.end(), CDirectionSelectionDialog::kDirectionLockChanged), stored.end());
  host::ResetInputState();
}

}  // namespace
