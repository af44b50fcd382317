#pragma once
// Waiting in the running-program tests for the screen to settle, on what the program does rather
// than on a span of real time. A round empties the UI thread's queue (its paints and timers),
// waits until every run-screen view that is shown has been through two display passes on its own
// thread (so that a whole pass began after the round did, with every message queued for the view
// before it taken), and empties the UI queue again. The screen is steady once it has looked the
// same over several such rounds spanning a stretch of the program tick, on which the program's
// own timers run (the information lines' refresh, the trust in a position after a jump).
//
// A loaded machine makes the rounds slower, never shorter, so a view that is held up cannot make
// a half-drawn screen look settled, and a slow one only takes longer: the longest wait bounds
// only a screen that never settles.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/time/VirtualTick.h"
#include "ShellLib/runscreen/ThreadedGraphicalDisplayWindow.h"
#include "host/testing/Eventually.h"
#include "host/testing/ScreenColours.h"
#include "host/user/WinUser.h"

namespace shell_testing {

struct SSteadyScreen {
  // The stretch of the program tick over which the screen must stay the same (ms).
  DWORD m_dwSteadyMs = 1000;
  // The rounds, each a whole display pass of every shown view, that it must stay the same over.
  int m_nRounds = 3;
  // Real time (ms): bounds only a screen that never settles.
  int m_nAtMostMs = host::testing::kHangGuardMs;
};

// The display-pass counts of the run-screen views shown now, by view.
inline std::map<const void*, uint64_t> ShownViewPasses() {
  std::map<const void*, uint64_t> passes;
  CThreadedModule::LockModuleSet();
  if (const std::set<CThreadedModule*>* modules = CThreadedModule::GetModuleSet()) {
    for (CThreadedModule* module : *modules) {
      auto* view = dynamic_cast<CThreadedGraphicalDisplayWindow*>(module);
      // A view whose thread has ended draws no more.
      if (view && view->IsWindowShown() && WaitForSingleObject(view->GetFinishedEvent(), 0) != WAIT_OBJECT_0)
        passes.emplace(view, view->GetDisplayPassCount());
    }
  }
  CThreadedModule::UnlockModuleSet();
  return passes;
}

// Runs `step` (when given) and `pump` (which empties the UI thread's queue) at each round, until
// the screen is steady (true) or the longest wait has passed (false).
inline bool PumpUntilSteadyScreen(const std::function<void()>& pump, const std::function<void()>& step = {},
                                  const SSteadyScreen& wait = {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait.m_nAtMostMs);
  const auto timeLeft = [&] { return std::chrono::steady_clock::now() < end; };
  // Between looks the UI thread sleeps until its next message, or a few milliseconds for what
  // the views' threads do.
  const auto pause = [] { ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT); };
  std::vector<COLORREF> last;
  bool looked = false;
  DWORD since = 0;
  int rounds = 0;
  while (timeLeft()) {
    if (step) step();
    pump();
    const std::map<const void*, uint64_t> marks = ShownViewPasses();
    bool passed = false;
    while (!passed && timeLeft()) {
      pump();
      const std::map<const void*, uint64_t> counts = ShownViewPasses();
      passed = true;
      for (const auto& [view, mark] : marks) {
        const auto now = counts.find(view);
        // A view hidden or gone meanwhile is not waited for.
        if (now != counts.end() && now->second < mark + 2) passed = false;
      }
      if (!passed) pause();
    }
    if (!passed) return false;
    pump();
    std::vector<COLORREF> now = host::testing::ScreenColours();
    if (!looked || now != last) {
      last = std::move(now);
      looked = true;
      since = GetCurrentTickCount();
      rounds = 0;
    } else if (++rounds >= wait.m_nRounds && GetCurrentTickCount() - since >= wait.m_dwSteadyMs) {
      return true;
    }
    pause();
  }
  return false;
}

}  // namespace shell_testing
