// The 3D blade control pipelines from a position sample to the published valve commands: the
// one-antenna dozer and the two-antenna grader, built by their machine definitions, driving north
// at 5 m/s under a plane design 0.1 m above the blade so that every cycle commands the valves.
// Reports the 99th percentile of the time per position sample ("p99_us"), the heap allocations
// per sample after the first cycles ("allocs_per_cycle") and the commands that drove ("drives").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/HeapAllocations.h"
#include "gnc/ActuatorCommandNotification.h"
#include "gnc/Controller2D.h"
#include "gnc/DesignPlane3D.h"
#include "gnc/Engine.h"
#include "gnc/EngineSettingsKeys.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"
#include "gnc/SensorData3D.h"

namespace {

struct CBenchTime : GNC::CTimeSource {
  double Now() const override { return m_dNow; }
  double m_dNow = 100.0;
};

GNC::CActuatorRecord Valve(int kind, double x) {
  GNC::CActuatorRecord valve{GNC::NextIdentifier(), kind, {x, 0.0, 0.0}, {}};
  for (double command : {60.0, 150.0, 250.0}) {
    GNC::AddCalibrationPair(valve, command, command / 1000.0);
    GNC::AddCalibrationPair(valve, -command, -command / 1000.0);
  }
  return valve;
}

// Antenna positions in the blade frame (x right, y forward, z up); the machine drives along y.
void MeasurePipeline(benchmark::State& state, bool grader) {
  GNC::RegisterEngineSettingsKeys();
  auto time = std::make_shared<CBenchTime>();
  GNC::CEngine engine(0.05, 400.0, time, nullptr);
  std::unique_ptr<GNC::CMachineDefinitionBlade> definition;
  GNC::CImplementRecord blade(1);
  std::vector<GNC::CSensorRecord> antennas;
  if (grader) {
    definition = std::make_unique<GNC::CMachineDefinitionBladeGrader>();
    antennas = {{GNC::NextIdentifier(), GNC::eSensorGNSSAntenna, {-1.5, 0.0, 2.0}, {0, 0, 1}},
                {GNC::NextIdentifier(), GNC::eSensorGNSSAntenna, {1.5, 0.0, 2.0}, {0, 0, 1}}};
    blade.m_vecActuators = {Valve(GNC::eActuatorLift, -1.0), Valve(GNC::eActuatorLift, 1.0)};
  } else {
    definition = std::make_unique<GNC::CMachineDefinitionBladeDozer>();
    antennas = {{GNC::NextIdentifier(), GNC::eSensorGNSSAntenna, {0.0, 0.0, 2.0}, {0, 0, 1}}};
    blade.m_vecActuators = {Valve(GNC::eActuatorLift, 0.0), Valve(GNC::eActuatorTilt, 1.0)};
  }
  blade.m_vecSensors = antennas;
  definition->m_dBladeWidth = 3.6;
  GNC::AddOrReplaceImplement(definition->m_vecImplements, blade);
  GNC::CApplicationParameters parameters;
  for (std::string& key : parameters.m_strMasterGainKeys) key = GNC::kUnitMasterGainKey;
  parameters.m_dOrientationIntervalLength = 1.0;
  parameters.m_dLowAccuracyOrientationIntervalLength = 3.0;
  parameters.m_bOrientationIntervalCount = 10;
  parameters.m_dMaxOrientationIntervalLength = 20.0;
  parameters.m_dGNSSAccuracyLimit = 1.0;
  auto design = std::make_shared<GNC::C3DDesignWithOffline>(&engine);
  design->SetPlane({0, 0, 0.1}, {0, 0, 1});
  engine.SetDesign(design);
  if (!engine.Initialise(*definition, parameters)) {
    state.SkipWithError("the 3D pipeline was not built");
    return;
  }
  size_t drives = 0;
  GNC::CActuatorCommandSubscription listener(GNC::CEngine::kActuatorCommandKey,
                                             [&drives](const GNC::CActuatorCommandList& list) {
                                               for (const GNC::CActuatorCommand& command : list)
                                                 drives += command.m_bValid && command.m_dCommand != 0.0;
                                             });
  GNC::ActuatorActivationNotification::Publish(GNC::kActuatorActivationKey, {3});
  // One position sample every 0.1 s (both antennas of one epoch on the grader) and two epochs of
  // the I/O manager; the blade stays 0.1 m under the plane, so every cycle drives.
  double y = 0.0;
  int epoch = 0;
  auto sample = [&] {
    time->m_dNow += 0.05;
    engine.CheckCycleTiming();
    time->m_dNow += 0.05;
    y += 0.5;
    ++epoch;
    for (const GNC::CSensorRecord& antenna : antennas)
      GNC::SensorDataGPSNotification::Publish(
          antenna.m_nId, {time->m_dNow, {antenna.m_position.x, y, antenna.m_position.z}, 0.02, 0, epoch});
    engine.CheckCycleTiming();
  };
  for (int i = 0; i < 200; ++i) sample();
  drives = 0;
  std::vector<double> durations;
  durations.reserve(1 << 20);
  const unsigned long long allocationsBefore = bench_heap::HeapAllocations();
  size_t cycles = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sample();
    const auto end = std::chrono::steady_clock::now();
    if (durations.size() < durations.capacity())
      durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ++cycles;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - allocationsBefore;
  std::sort(durations.begin(), durations.end());
  state.counters["p99_us"] = durations.empty() ? 0.0 : durations[durations.size() * 99 / 100];
  state.counters["allocs_per_cycle"] = cycles ? static_cast<double>(allocations) / static_cast<double>(cycles) : 0.0;
  state.counters["drives"] = static_cast<double>(drives);
  GNC::ActuatorActivationNotification::Publish(GNC::kActuatorActivationKey, {0});
}

void BM_DozerOneAntennaToValveCommand(benchmark::State& state) { MeasurePipeline(state, false); }
void BM_GraderTwoAntennasToValveCommand(benchmark::State& state) { MeasurePipeline(state, true); }
BENCHMARK(BM_DozerOneAntennaToValveCommand);
BENCHMARK(BM_GraderTwoAntennasToValveCommand);

}  // namespace
