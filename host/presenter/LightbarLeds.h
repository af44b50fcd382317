#pragma once
// The LEDs of the lightbar built into the control box, as the program last lit them: 24 LEDs,
// bit n standing for LED n + 1 (LED 1 at the left), and the value they were lit with. The
// program's built-in lightbar interface sets them; the SDL presenter draws them as a strip below
// the screen image, so that the screen image, and every screenshot of it, keeps the display's
// size. Any thread.

#include <cstdint>
#include <functional>

namespace host {

struct CLightbarLeds {
  uint32_t m_mask = 0;
  uint8_t m_value = 0;
  bool operator==(const CLightbarLeds&) const = default;
};

constexpr int kLightbarLedCount = 24;

void SetBuiltInLightbarLeds(uint32_t mask, uint8_t value);
CLightbarLeds GetBuiltInLightbarLeds();
// Whether the control box has a lightbar of its own: the strip is drawn only for one that does.
// Not fitted until the program says so.
void SetBuiltInLightbarFitted(bool fitted);
bool IsBuiltInLightbarFitted();
// Called on the setter's thread after each change; one listener at a time, null removes it.
void SetBuiltInLightbarListener(std::function<void()> listener);

}  // namespace host
