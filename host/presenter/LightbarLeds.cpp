#include "host/presenter/LightbarLeds.h"

#include <mutex>

namespace host {
namespace {

std::mutex g_lock;
CLightbarLeds g_leds;
std::function<void()> g_listener;

}  // namespace

void SetBuiltInLightbarLeds(uint32_t mask, uint8_t value) {
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> guard(g_lock);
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

void SetBuiltInLightbarListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_listener = std::move(listener);
}

}  // namespace host
