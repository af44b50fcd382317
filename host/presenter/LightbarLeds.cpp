/*
 * Keeps the lit LEDs and the fitted flag under one mutex and tells a listener about changes. Both
 * setters return early when nothing changes. They copy the listener under the lock but call it
 * after release, so it can use the getters without deadlock.
 */
#include "host/presenter/LightbarLeds.h"

#include <mutex>

namespace host {
namespace {

std::mutex g_lock;
CLightbarLeds g_leds;
bool g_bFitted = false;
std::function<void()> g_listener;

}  // namespace

void SetBuiltInLightbarLeds(uint32_t mask, uint8_t value) {
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // With mask 0 the value is stored as 0, so (0, 5) after (0, 0) is no change.
    const CLightbarLeds leds{mask & ((1u << kLightbarLedCount) - 1), mask == 0 ? uint8_t{0} : value};
    if (leds == g_leds) return;
    g_leds = leds;
    listener = g_listener;
  }
  if (listener) listener();
}

CLightbarLeds GetBuiltInLightbarLeds() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_leds;
}

void SetBuiltInLightbarFitted(bool fitted) {
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (fitted == g_bFitted) return;
    g_bFitted = fitted;
    listener = g_listener;
  }
  if (listener) listener();
}

bool IsBuiltInLightbarFitted() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_bFitted;
}

void SetBuiltInLightbarListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_listener = std::move(listener);
}

}  // namespace host
