#pragma once
// The SDL2 presenter. Internal to the presenters: start it through StartPresenter. Its window
// shows the screen image with the built-in lightbar's LEDs in a strip below it.

#include <cstdint>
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

}  // namespace host
