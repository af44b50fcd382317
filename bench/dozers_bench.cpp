// The dual-lift 2D dozer from a laser receiver's reading to the valve drive: the reading leaves
// the receiver's handler through its data output into the device assembly's "LeftLaser" sink, the
// manager makes it a hub sample, the engine estimates the blade with the sonic tracer's last
// sample and publishes its commands, the valve drive output turns them into a drive container and
// the valve module takes it; then one control cycle of the manager (status publisher, grade
// beeps, the deviation interlock, the engine's control step) and the engine's epoch check, as the
// I/O manager runs them. Both valves are in automatic and the blade never reaches grade, so every
// cycle drives. Reports the 99th percentile of the time per cycle ("p99_us", goal under 1000) and
// the heap allocations per cycle after the first cycles ("allocs_per_cycle", goal 0).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Kelvor/control/GNCManagerDozer2DDualLift.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "bench/HeapAllocations.h"
#include "devices/sensors/LiftSensorData.h"
#include "gnc/Engine.h"

namespace {

void BM_LaserReadingToValveDriveAndControlCycle(benchmark::State& state) {
  testing_dozer::CDozerManagerBench bench;
  bench.SetSources(eGuidanceSourceLaser, eGuidanceSourceSonic);
  bench.PutValveTable(4);
  bench.PutValveTable(1);
  bench.Controls().Allow(5, 5);
  auto manager = bench.Make<CGNCManager_Dozer_2D_DualLift>();
  manager->Start();
  if (!manager->GetEngine() || !manager->GetEngine()->IsInitialised()) {
    state.SkipWithError("the dual-lift dozer built no engine");
    return;
  }
  // The valve module the drives reach.
  CValveModuleDeviceHandler module(CDeviceHandlerConnectionInfo(17, {}, 24, "GX735", 2, false, 1),
                                   {{1, false}, {2, false}});
  CGNCDeviceSinks& sinks = bench.m_pDevices->Sinks();
  // The receivers' handlers' data outputs, attached as the assembly attaches them.
  OptionalFunction<const CSensorData&> laserOutput, sonicOutput;
  sinks.LeftLaser.Attach(laserOutput, 8);
  sinks.RightSonic.Attach(sonicOutput, 11);
  CLiftSensorData laser(51, 0.0, 0.0, 0, 0);
  CLiftSensorData sonic(50, 0.0, 0.0, 0, 0);
  size_t cycle = 0;
  auto next = [&] {
    bench.m_clock.Advance(100);
    const DWORD now = GetCurrentTickCount();
    // Off grade, a little differently each time.
    const double error = 0.03 + 0.01 * static_cast<double>(cycle++ % 3);
    sonic.m_dValue = error;
    sonic.SetTimeStamp(now);
    sonicOutput(sonic);
    laser.m_dValue = laser.m_dSecondValue = error;
    laser.SetTimeStamp(now);
    laserOutput(laser);
    manager->ClearCycleFlag();
    manager->DoControlStep(now);
    manager->CheckCycleTiming();
    // What the I/O manager thread's wait serves: the manager's own queued messages.
    testing_dozer::CDozerManagerBench::Drain(*manager);
  };
  for (int i = 0; i < 200; ++i) next();
  std::vector<double> durations;
  durations.reserve(1 << 20);
  const unsigned long long allocationsBefore = bench_heap::HeapAllocations();
  size_t cycles = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    next();
    const auto end = std::chrono::steady_clock::now();
    if (durations.size() < durations.capacity())
      durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ++cycles;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - allocationsBefore;
  std::sort(durations.begin(), durations.end());
  state.counters["p99_us"] = durations.empty() ? 0.0 : durations[durations.size() * 99 / 100];
  state.counters["allocs_per_cycle"] = cycles ? static_cast<double>(allocations) / static_cast<double>(cycles) : 0.0;
  state.counters["drive"] = module.GetDrive(1);
}
BENCHMARK(BM_LaserReadingToValveDriveAndControlCycle);

}  // namespace
