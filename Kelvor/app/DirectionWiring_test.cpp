// The direction of travel in the running program (training mode, simulated dozer on one
// receiver): the program asks its operator for the direction when it starts, and the run screen's
// direction key opens the same dialog later; each answer reaches the machine's orientation, which
// announces the direction it now holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/sensors/DirectionSelectionDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using sensors::CDirectionSelectionDialog;
using ui::testing::CModalScript;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

class DirectionWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  DirectionWiringTest() : CRunningProgramTest(3) {}  // 800x480

  // Whether the orientation announced the direction (17 forward, 18 reverse) since the last look.
  bool Announced(unsigned int event) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      mainframe_testing::PumpUI();
      const auto events = EventsAndParams(m_events);
      if (std::any_of(events.begin(), events.end(), [&](const auto& e) { return e.first == event; })) {
        m_events.Clear();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  CPublishedMessages<CUIEvent> m_events;
};

TEST_F(DirectionWiringTest, TheProgramAsksAtStartAndTheRunScreenKeyAsksAgain) {
  design::testing::CProgramResources resources;
  bool asked = false;
  CModalScript question(
      {{"the program's question", [] { return CModalScript::FrontPage<CDirectionSelectionDialog>() != nullptr; },
        [&] {
          asked = true;
          CModalScript::Key(VK_F2);  // forward
        }}},
      std::chrono::seconds(60));
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozersingle"}));
  FocusTheMainWindow();
  mainframe_testing::PumpUI();
  EXPECT_TRUE(question.IsDone()) << question.GetStuckStep();
  EXPECT_TRUE(asked);
  for (const std::string& line : m_trace->Lines())
    if (line.find("irection") != std::string::npos || line.find("not in this build") != std::string::npos)
      std::printf("TRACE %s\n", line.c_str());
  EXPECT_TRUE(Announced(17)) << "forward did not reach the orientation";

  auto* display = dynamic_cast<CDisplayManager*>(m_app->GetDisplayManager());
  ASSERT_NE(display, nullptr);
  int index = -1;
  for (int i = 0; i < 6 && index < 0; ++i)
    if (const std::shared_ptr<CSoftkeyButton> key = display->GetShownKey(i); key && key->GetCommand() == 20665)
      index = i;
  ASSERT_GE(index, 0) << "no direction key on the run screen";
  bool shown = false;
  CModalScript key(
      {{"the operator's key", [] { return CModalScript::FrontPage<CDirectionSelectionDialog>() != nullptr; },
        [&] {
          shown = true;
          CModalScript::Key(VK_F5);  // reverse
        }}});
  CModalScript::Key(static_cast<BYTE>(VK_F1 + index));
  mainframe_testing::PumpUI();
  EXPECT_TRUE(key.IsDone()) << key.GetStuckStep();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Announced(18)) << "reverse did not reach the orientation";
  host::ResetInputState();
}

}  // namespace
