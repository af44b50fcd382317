#pragma once
// Waiting for the running program's screen to settle: the views draw on their own threads and the
// displayed values are filtered over the last positions, so a picture is taken once the screen has
// stayed the same for a second.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "host/gdi/Screen.h"

namespace app_testing {

inline std::vector<uint32_t> ScreenPixels() {
  host::CScreen& screen = host::GetScreen();
  std::lock_guard<std::recursive_mutex> guard(screen.GetLock());
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(screen.GetWidth()) * screen.GetHeight());
  for (int y = 0; y < screen.GetHeight(); ++y)
    for (int x = 0; x < screen.GetWidth(); ++x) pixels.push_back(screen.GetPixelColour(x, y));
  return pixels;
}

// Runs `step` (when given), pumps the UI and looks again every `interval`, until the screen has
// stayed the same for a second, 15 s at the most.
inline void PumpUntilSteadyScreen(const std::function<void()>& step = {},
                                  std::chrono::milliseconds interval = std::chrono::milliseconds(50)) {
  std::vector<uint32_t> last;
  auto since = std::chrono::steady_clock::now();
  const auto end = since + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end) {
    if (step) step();
    mainframe_testing::PumpUI();
    std::vector<uint32_t> now = ScreenPixels();
    if (now != last) {
      last = std::move(now);
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(1)) {
      return;
    }
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace app_testing
