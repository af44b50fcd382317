// The two-receiver 3D dozer (CGNCManager_Dozer_3D, as the manager factory picks it) from its GNSS
// records to the valve drive, on the bus of bench/TwoReceiverMachineOnBus.h: the receivers' frames
// through their handlers, the epochs paired, the engine's estimate from the two antennas and its
// control step to the plane, the machine position step, the valve drive to the valve module, and
// the rest of the I/O manager's cycle. Lift and tilt are in automatic.
//
// Reports the 99th percentile of the time per cycle ("p99_us", goal under 1000), the heap
// allocations per cycle after the first 200 cycles ("allocs_per_cycle", goal 0) and the share of
// cycles that drove a valve ("driving"). The second benchmark times the 3D machine position step
// alone on the engine's own estimate ("p99_us", goal under 100).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Kelvor/control/GNCManagerDozer3D.h"
#include "bench/TwoReceiverMachineOnBus.h"
#include "gnc/Records.h"

namespace {

using bench_gnc::CTwoReceiverMachineOnBus;

struct CDozer3D : CTwoReceiverMachineOnBus {
  CDozer3D() : CTwoReceiverMachineOnBus(23) {
    Bench().PutValveTable(4);
    Bench().PutValveTable(1);
  }
  bool Start() { return CTwoReceiverMachineOnBus::Start<CGNCManager_Dozer_3D>(5); }
};

void BM_GNSSFramesToValveDriveAndControlCycle(benchmark::State& state) {
  CDozer3D dozer;
  if (!dozer.Start()) {
    state.SkipWithError("the two-receiver 3D dozer did not start on the bus");
    return;
  }
  bench_gnc::MeasureCycles(state, dozer);
}
BENCHMARK(BM_GNSSFramesToValveDriveAndControlCycle);

// The 3D machine position step alone, on the engine's last estimate of the running dozer: every
// step 200 ms after the last, so that each one publishes its machine position and the cut and
// fill against the kept plane ("positions_kept": the history's window of them).
void BM_MachinePositionStep3D(benchmark::State& state) {
  CDozer3D dozer;
  const GNC::CEngine* engine = dozer.Start() ? dozer.Manager().GetEngine() : nullptr;
  const auto* latest = engine ? dynamic_cast<const GNC::CEstimates3D*>(engine->GetEstimates()) : nullptr;
  if (!latest || !latest->HasValidEstimate()) {
    state.SkipWithError("the engine made no 3D estimate");
    return;
  }
  auto& manager = dynamic_cast<CGNCManager_Dozer_3D&>(dozer.Manager());
  GNC::CEstimates3D estimates = *latest;
  std::vector<double> durations;
  durations.reserve(1 << 20);
  const unsigned long long allocationsBefore = bench_heap::HeapAllocations();
  size_t steps = 0;
  for (auto _ : state) {
    dozer.Advance(200);
    dozer.KeepPlane();
    estimates.m_dMeasurementTime = CTwoReceiverMachineOnBus::Now() / 1000.0;
    const auto start = std::chrono::steady_clock::now();
    manager.OnEstimates(estimates);
    const auto end = std::chrono::steady_clock::now();
    if (durations.size() < durations.capacity())
      durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ++steps;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - allocationsBefore;
  state.counters["p99_us"] = bench_gnc::Percentile99(durations);
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
  state.counters["positions_kept"] = static_cast<double>(GetMachinePositionHistorySize());
}
BENCHMARK(BM_MachinePositionStep3D);

}  // namespace
