#pragma once
// Waiting for the running grade program's screen to settle (ShellLib/testing/SteadyScreen.h): the
// views draw on their own threads and the displayed values are filtered over the last positions,
// so a picture is taken once every shown view has drawn again and again without changing it.

#include <functional>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "ShellLib/testing/SteadyScreen.h"

namespace app_testing {

using shell_testing::SSteadyScreen;

// Runs `step` (when given) and the UI thread's queue at each round, until the screen is steady
// (true) or the longest wait has passed (false).
inline bool PumpUntilSteadyScreen(const std::function<void()>& step = {}, const SSteadyScreen& wait = {}) {
  return shell_testing::PumpUntilSteadyScreen(mainframe_testing::PumpUI, step, wait);
}

}  // namespace app_testing
