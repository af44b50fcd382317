#pragma once
// The I/O manager thread's side of an inner manager's epoch, for tests on the driven tick: each
// wait moves the tick on by its length (or returns at once after InterruptWait), and an action
// can be run inside the next wait, as a message arriving then would be.

#include <functional>
#include <vector>

#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/IOManagerModuleInterface.h"

class CTestEpochModule : public CIOManagerModuleInterface {
 public:
  explicit CTestEpochModule(CDrivenTickClock& clock) : m_clock(clock) {}
  void WaitForEvents(DWORD milliseconds) override {
    if (m_duringWait) {
      auto action = std::move(m_duringWait);
      m_duringWait = nullptr;
      action();
    }
    if (m_bInterrupted) {
      m_bInterrupted = false;
      m_vecWaits.push_back(0);
      return;
    }
    m_vecWaits.push_back(milliseconds);
    m_clock.Advance(milliseconds);
  }
  bool IsActive() override { return m_bActive; }
  void InterruptWait() override { m_bInterrupted = true; }

  CDrivenTickClock& m_clock;
  std::function<void()> m_duringWait;
  bool m_bActive = true;
  bool m_bInterrupted = false;
  std::vector<DWORD> m_vecWaits;  // the length of every wait, 0 for one cut short
};
