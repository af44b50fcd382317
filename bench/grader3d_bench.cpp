// The laser-augmented 3D grader with its sideshift under automatic control and a bench running:
// per cycle a GNSS position record of each receiver, a laser strike, a horizontal guidance
// message and one control step of the manager (status publisher, grade beep, interlock, the
// engine's control step when it has one, the bench deadline, the sideshift's guidance age), as
// the I/O manager runs them. Reports the 99th percentile of the time per cycle ("p99_us", goal
// under 1000), the heap allocations per cycle after the first cycles ("allocs_per_cycle", goal 0)
// and whether the manager made its engine ("engine_made") and the engine initialised ("engine"):
// with the bench's empty device assembly the engine has no receivers to estimate from, so its
// control step is not part of the figure while "engine" reads 0.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Kelvor/control/GNCManager3DBenching.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/GraderPlant.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "bench/HeapAllocations.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/LiftSensorData.h"
#include "gnc/Engine.h"
#include "settings/schema/ControlsSection.h"

namespace {

CGPSPositionData Position(DWORD time, BYTE epoch, const C3DCoord& at) {
  CGPSPositionData d(0, eSensorDataValid, time);
  d.m_nQuality = 4;
  d.m_bEpochCounter = epoch;
  d.m_wErrorEstimate1 = 20;
  d.m_wErrorEstimate2 = 20;
  d.m_position = at;
  return d;
}

void BM_GNSSRecordToValveCommandsWithABenchRunning(benchmark::State& state) {
  testing_dozer::CDozerManagerBench bench(24);
  testing_grader::MeasureGrader(bench.m_registry);
  bench.m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  bench.m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27);
  bench.PutValveTable(4);
  bench.PutValveTable(1);
  bench.PutValveTable(2);
  bench.Controls().Allow(7, 7);
  auto manager = bench.Make<CGNCManager_Grader_3D_Laser>();
  manager->Start();
  manager->BindSensorData();
  // A bench long enough to outlast the measurement.
  manager->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const C3DBenchRequest>(48, 1000000, 100.0)));
  auto guidance = std::make_shared<CHorizontalGuidanceParameters>(0, 0.05, 64000);
  CLiftSensorData laser(48, 1.5, 1e308, 0, 0);
  BYTE epoch = 0;
  double north = 0;
  auto next = [&] {
    bench.m_clock.Advance(100);
    const DWORD now = GetCurrentTickCount();
    north += 0.5;
    ++epoch;
    const CGPSPositionData left = Position(now, epoch, {1000.0 - 1.5, 2000.0 + north, 100.0});
    const CGPSPositionData right = Position(now, epoch, {1000.0 + 1.5, 2000.0 + north, 100.0});
    manager->OnReceiverPosition(left, *manager);
    manager->OnReceiverPosition(right, *manager);
    laser.SetTimeStamp(now);
    manager->OnLaserReading(laser);
    guidance->m_dwTimeStamp = now;
    manager->ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters>(guidance));
    manager->ClearCycleFlag();
    manager->DoControlStep(now);
    manager->CheckCycleTiming();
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
  state.counters["engine_made"] = manager->GetEngine() ? 1 : 0;
  state.counters["engine"] = manager->GetEngine() && manager->GetEngine()->IsInitialised() ? 1 : 0;
}
BENCHMARK(BM_GNSSRecordToValveCommandsWithABenchRunning);

}  // namespace
