#pragma once
// Waiting for the running program's screen to settle: the views draw on their own threads and the
// displayed values are filtered over the last positions, so a picture is taken once the screen has
// stayed the same for a second.

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "host/testing/ScreenColours.h"

namespace app_testing {

struct SSteadyScreen {
  std::chrono::milliseconds m_interval{50};  // between looks
  std::chrono::seconds m_steady{1};          // unchanged for this long
  std::chrono::seconds m_atMost{15};
};

// Runs `step` (when given), pumps the UI and looks again every interval, until the screen has
// stayed the same for the steady time (true), or the longest wait has passed (false).
inline bool PumpUntilSteadyScreen(const std::function<void()>& step = {}, const SSteadyScreen& wait = {}) {
  std::vector<COLORREF> last;
  auto since = std::chrono::steady_clock::now();
  const auto end = since + wait.m_atMost;
  while (std::chrono::steady_clock::now() < end) {
    if (step) step();
    mainframe_testing::PumpUI();
    std::vector<COLORREF> now = host::testing::ScreenColours();
    if (now != last) {
      last = std::move(now);
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since > wait.m_steady) {
      return true;
    }
    std::this_thread::sleep_for(wait.m_interval);
  }
  return false;
}

}  // namespace app_testing
