// One valve controller step of a blade machine: the Smith predictor (35 ms latency, primer,
// acceleration filter) and the drive from the calibration table. Counts heap allocations per step.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/HeapAllocations.h"
#include "gnc/valvepid/PIDController.h"

namespace {

// Both directions get the same 13 rows: speeds run from 5 to 65 and commands from 15 to 195, so a
// longer table must keep 15 * (i + 1) within a BYTE.
CValveCalibrationData Table() {
  CValveCalibrationData record;
  record.Clear();
  record.SetCount(13);
  for (int i = 0; i < 13; ++i) {
    for (int direction : {CValveCalibrationData::kRaise, CValveCalibrationData::kLower}) {
      record.SetSpeed(i, direction, static_cast<WORD>(5 * (i + 1)));
      record.SetCommand(i, direction, static_cast<BYTE>(15 * (i + 1)));
    }
  }
  record.UpdateMaxima();
  return record;
}

void BM_ValvePIDUpdate(benchmark::State& state) {
  CValvePIDSettings settings;
  settings.m_lift[CValvePIDSettings::eLiftGeneric] = {1.5f, 1.2f, 0.4f, 0.4f, 0.05f, 0.05f};
  settings.m_wSmithLatency[CValvePIDSettings::eSmithGeneric] = 35;
  settings.m_dSmithCutoff[CValvePIDSettings::eSmithGeneric] = 4;
  settings.m_bAccelerationFilterLength = 5;
  settings.m_dwHydraulicPrimerValue = 30;
  settings.m_dDerivativeCutoff[CValvePIDSettings::eGPS] = 2;
  DWORD now = 1000;
  const CValveCalibrationData table = Table();
  // The callbacks hold references to this function's locals, which are declared before the
  // controller and so outlive it.
  CValvePIDServices services;
  services.settings = [&settings] { return settings; };
  services.loadCalibration = [&table](int, CValveCalibrationData* record, LONG* time) {
    *record = table;
    *time = 0;
    return true;
  };
  services.now = [&now] { return now; };
  CLiftPIDController lift(eLeftValveBit, 100, 1, services);
  lift.LoadSettings(false);
  CValveDriveEntry entry{1, 1, 0, 0};
  unsigned step = 0;
  // Time is simulated: each step moves now on by 100 ms, and the clock callback returns the same
  // value that Update receives. The error swings between -30 and 30 with a period of about 126
  // steps, so its sign keeps changing; step 10 gives 30 * sin(0.5), about 14.4.
  auto next = [&] {
    now += 100;
    const auto error = static_cast<float>(30 * std::sin(step++ * 0.05));
    benchmark::DoNotOptimize(lift.Update(now, error, 1.5f, false, false, entry));
  };
  // These 100 steps run before the counter is read, which keeps construction, loading and
  // first-use allocations out of the figure.
  for (int i = 0; i < 100; ++i) next();
  const unsigned long long before = bench_heap::HeapAllocations();
  size_t steps = 0;
  for (auto _ : state) {
    next();
    ++steps;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - before;
  state.counters["allocs_per_update"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
}
BENCHMARK(BM_ValvePIDUpdate);

}  // namespace
