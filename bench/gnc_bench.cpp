// The 2D blade control pipeline from a sensor sample to the published valve commands: a dozer
// with a sonic tracer and a blade slope sensor, both valves in automatic, a listener on the
// commands. Reports the 99th percentile of the time per sample ("p99_us") and the heap
// allocations per sample after the first cycles ("allocs_per_cycle").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/HeapAllocations.h"
#include "gnc/ActuatorCommandNotification.h"
#include "gnc/Controller2D.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"
#include "gnc/SensorDataDeviation.h"

namespace {

struct CBenchTime : GNC::CTimeSource {
  double Now() const override { return m_dNow; }
  double m_dNow = 100.0;
};

GNC::CActuatorRecord Valve(int kind) {
  GNC::CActuatorRecord valve{GNC::NextIdentifier(), kind, {kind == GNC::eActuatorTilt ? 1.0 : 0.0, 0.0, 0.0}, {}};
  for (double command : {60.0, 150.0, 250.0}) {
    GNC::AddCalibrationPair(valve, command, command / 1000.0);
    GNC::AddCalibrationPair(valve, -command, -command / 1000.0);
  }
  return valve;
}

void BM_SampleToValveCommand(benchmark::State& state) {
  auto time = std::make_shared<CBenchTime>();
  GNC::CEngine engine(0.05, 400.0, time, nullptr);
  GNC::CMachineDefinitionBladeDozer dozer;
  GNC::CImplementRecord blade(1);
  const int sonic = GNC::NextIdentifier(), slope = GNC::NextIdentifier();
  blade.m_vecSensors = {{sonic, GNC::eSensorSonic, {}, {0, 0, 1}}, {slope, GNC::eSensorAngle, {}, {0, 1, 0}}};
  blade.m_vecActuators = {Valve(GNC::eActuatorLift), Valve(GNC::eActuatorTilt)};
  GNC::AddOrReplaceImplement(dozer.m_vecImplements, blade);
  GNC::CApplicationParameters parameters;
  for (std::string& key : parameters.m_strMasterGainKeys) key = GNC::kUnitMasterGainKey;
  parameters.m_dLiftTarget = 0.05;
  parameters.m_dSlopeTarget = 0.02;
  if (!engine.Initialise(dozer, parameters)) {
    state.SkipWithError("the dozer pipeline was not built");
    return;
  }
  size_t published = 0;
  GNC::CActuatorCommandSubscription listener(GNC::CEngine::kActuatorCommandKey,
                                             [&published](const GNC::CActuatorCommandList&) { ++published; });
  GNC::ActuatorActivationNotification::Publish(GNC::kActuatorActivationKey, {3});
  // Alternating samples 25 ms apart; the blade never reaches its targets, so every cycle drives.
  size_t sample = 0;
  auto next = [&] {
    time->m_dNow += 0.025;
    if (++sample % 2)
      GNC::SensorDataDeviationNotification::Publish(sonic, {time->m_dNow, 0.0, 0.0});
    else
      GNC::SensorDataAngleNotification::Publish(slope, {time->m_dNow, 0.0, 0});
    if (sample % 2 == 0) engine.CheckCycleTiming();
  };
  for (int i = 0; i < 100; ++i) next();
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
  state.counters["published"] = static_cast<double>(published);
  GNC::ActuatorActivationNotification::Publish(GNC::kActuatorActivationKey, {0});
}
BENCHMARK(BM_SampleToValveCommand);

}  // namespace
