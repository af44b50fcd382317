// The controls state manager's work in each I/O manager epoch: the checks that may withdraw
// automatic control from two active lift valves, alone and as the heartbeat runs them (with the
// posted operations drained). Counts heap allocations per epoch.

#include <benchmark/benchmark.h>

#include <memory>

#include "SharedLib/position/MachinePositionStatus.h"
#include "bench/HeapAllocations.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "gnc/controls/ControlsStateManager.h"

namespace {

std::unique_ptr<CControlsStateManager> ActiveControls(DWORD& now) {
  CControlsStateServices services;
  services.configuredValves = [] { return BYTE{5}; };
  services.configAllowsAutos = [] { return true; };
  services.machineType = [] { return 23; };
  services.guidanceSource = [](int) { return 1; };
  services.publishUIEvent = [](int, unsigned) {};
  services.now = [&now] { return now; };
  auto controls = std::make_unique<CControlsStateManager>(services);
  controls->DeviceStatusMonitor({});
  controls->SetDesignState(2, now);
  controls->SetInterlockState(1);
  controls->SetMachinePositionStatus(std::make_shared<const CMachinePositionStatus>(), now);
  controls->SetAutoRequest(5, true, now);
  return controls;
}

// Runs one epoch per iteration: the manager hears of activity, a position status and a loaded
// design, then `step` runs the check under measure; automatic control must survive every epoch.
template <class TStep>
void RunEpochs(benchmark::State& state, TStep step) {
  DWORD now = 1000;
  auto controls = ActiveControls(now);
  const std::shared_ptr<const CMachinePositionStatus> status = std::make_shared<const CMachinePositionStatus>();
  const unsigned long long before = bench_heap::HeapAllocations();
  size_t epochs = 0;
  for (auto _ : state) {
    now += 100;
    controls->SetLastActivityTime(now);
    controls->SetMachinePositionStatus(status, now);
    controls->SetDesignState(2, now);
    step(*controls, now);
    ++epochs;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - before;
  if (controls->GetControlsMask(3) != 5) state.SkipWithError("automatic control was withdrawn");
  state.counters["allocs_per_epoch"] = epochs ? static_cast<double>(allocations) / static_cast<double>(epochs) : 0.0;
}

void BM_CheckAutoStillAllowed(benchmark::State& state) {
  RunEpochs(state, [](CControlsStateManager& controls, DWORD now) { controls.CheckAutoStillAllowed(now); });
}
BENCHMARK(BM_CheckAutoStillAllowed);

void BM_ControlsHeartbeat(benchmark::State& state) {
  const auto beat = std::make_shared<const CIOManagerHeartbeat>(DWORD{1000});
  RunEpochs(state, [&beat](CControlsStateManager& controls, DWORD) { controls.ProcessMessage(beat); });
}
BENCHMARK(BM_ControlsHeartbeat);

}  // namespace
