#pragma once
// The SDL2 presenter. Internal to the presenters: start it through StartPresenter. Its window
// shows the screen image with the built-in lightbar's LEDs in a strip below it.

#include <cstdint>
#include <functional>
#include <vector>

namespace host {

struct CWindowPixels {
  int m_nWidth = 0, m_nHeight = 0;
  std::vector<uint32_t> m_pixels;  // 0x00RRGGBB, row by row
};

// Opens the window on the presenter's own thread; false (with a log line) when SDL cannot.
bool StartSdlPresenter();
void StopSdlPresenter();
// What the window shows, read on the presenter's thread (for tests); empty when no window runs or
// the read did not come within 5 s.
CWindowPixels ReadSdlWindowPixels();
// Tests: a call on the presenter's thread once SDL has connected to the display and before the
// window opens (the moment a test takes the display away); empty for none. Set before the start.
void SetSdlPresenterOpeningHook(std::function<void()> hook);

}  // namespace host
