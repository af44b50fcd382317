#pragma once
// Test support: the I/O manager thread's waits in a closed loop. The program tick moves a
// millisecond at a time, the plant moves and samples in each, and the manager's queue is served
// as the thread's wait would.

#include "Kelvor/control/testing/DozerManagerBench.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/iomanager/IOManagerModuleInterface.h"

namespace testing_dozer {

template <class TPlant>
class CPlantLoopModule final : public CIOManagerModuleInterface {
 public:
  CPlantLoopModule(CDrivenTickClock& clock, TPlant& plant, CIOManagerGNC& inner)
      : m_clock(clock), m_plant(plant), m_inner(inner) {}
  void WaitForEvents(DWORD milliseconds) override {
    for (DWORD i = 0; i < milliseconds; ++i) {
      m_clock.Advance(1);
      m_plant.Step(GetCurrentTickCount());
      if (auto* queue = dynamic_cast<CQueuedMessageHandler*>(m_inner.GetGNCManager()))
        CDozerManagerBench::Drain(*queue);
    }
  }
  bool IsActive() override { return true; }
  // The thread does nothing for that long; the blade keeps moving on what the valves were given.
  void Stall(DWORD milliseconds) {
    for (DWORD i = 0; i < milliseconds; ++i) {
      m_clock.Advance(1);
      m_plant.StepValvesOnly();
    }
  }

 private:
  CDrivenTickClock& m_clock;
  TPlant& m_plant;
  CIOManagerGNC& m_inner;
};

}  // namespace testing_dozer
