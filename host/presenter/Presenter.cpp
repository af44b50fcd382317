/*
 * Starts and stops the presenter under one lock, so concurrent callers start it once. A failed SDL
 * start is remembered as Headless, and later calls return that without trying again until
 * StopPresenter runs.
 */
#include "host/presenter/Presenter.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/presenter/SdlPresenter.h"

namespace host {
namespace {

std::mutex g_lock;
bool g_started = false;
EPresenter g_running = EPresenter::Headless;

}  // namespace

EPresenter ChoosePresenter(const char* setting) {
  if (setting && strcasecmp(setting, "sdl") == 0) return EPresenter::Sdl;
  return EPresenter::Headless;
}

EPresenter StartPresenter() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_started) return g_running;
  g_started = true;
  g_running = EPresenter::Headless;
  if (ChoosePresenter(std::getenv("QUENRIX_PRESENTER")) == EPresenter::Sdl && StartSdlPresenter())
    g_running = EPresenter::Sdl;
  return g_running;
}

void StopPresenter() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_running == EPresenter::Sdl) StopSdlPresenter();
  g_running = EPresenter::Headless;
  // Lets the next StartPresenter read the environment afresh.
  g_started = false;
}

EPresenter GetRunningPresenter() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_running;
}

}  // namespace host
