#pragma once
// What the machine-control I/O manager thread's wait serves in a benchmark: the program tick moves
// on by the wait's length and the blade control manager's queued messages run.

#include "Kelvor/control/testing/DozerManagerBench.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/iomanager/IOManagerModuleInterface.h"

namespace bench_gnc {

class CManagerQueueWait final : public CIOManagerModuleInterface {
 public:
  CManagerQueueWait(CDrivenTickClock& clock, CIOManagerGNC& loop) : m_clock(clock), m_loop(loop) {}
  void WaitForEvents(DWORD milliseconds) override {
    m_clock.Advance(milliseconds);
    if (auto* queue = dynamic_cast<CQueuedMessageHandler*>(m_loop.GetGNCManager()))
      testing_dozer::CDozerManagerBench::Drain(*queue);
  }
  bool IsActive() override { return true; }

 private:
  CDrivenTickClock& m_clock;
  CIOManagerGNC& m_loop;
};

}  // namespace bench_gnc
