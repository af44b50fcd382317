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
#include "Kelvor/control/testing/DozerBusLoop.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "bench/HeapAllocations.h"
#include "bench/ManagerQueueWait.h"
#include "devices/sensors/LiftSensorData.h"
#include "gnc/Engine.h"
#include "settings/schema/MachineSections.h"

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

// The same path from CAN frames: the receiver's strike frame and the tracer's distance frame come
// in through the I/O manager's receive path to the handlers the device assembly made for them,
// then one epoch of the machine-control I/O manager runs its control cycle (the manager's step,
// its timing check, the heartbeat that beats the handlers, the port status poll). The emulated
// devices answer the display's polls between cycles, outside the measured window; their own
// broadcasts are off, so every reading is the one frame a cycle delivers.
void BM_LaserFrameToValveDriveAndControlCycle(benchmark::State& state) {
  testing_dozer::CDozerManagerBench bench;
  bench.SetSources(eGuidanceSourceLaser, eGuidanceSourceSonic);
  bench.PutValveTable(4);
  bench.PutValveTable(1);
  bench.m_controlsFactory.m_abStart[0] = 5;
  bench.m_controlsFactory.m_abStart[1] = 5;
  if (!testing_dozer::RegisterBusDevices(testing_dozer::eDualLift)) {
    state.SkipWithError("the sensors' bench settings are missing");
    return;
  }
  CIOManagerGNC loop(bench.m_pPort, false, 64, [](int mode) { return CGNCManagerBase::GetManagerFactory(mode); });
  loop.Start();
  auto* manager = dynamic_cast<CGNCManager_Dozer_2D*>(loop.GetGNCManager());
  if (!manager || !manager->GetEngine() || !manager->GetEngine()->IsInitialised()) {
    state.SkipWithError("the dual-lift dozer built no engine");
    SetGNCDeviceManagerFactory(nullptr);
    return;
  }
  // The manager starts with the controls inactive; the operator engages both axes.
  dynamic_cast<testing_dozer::CRecordingControls*>(loop.GetControls())->Allow(5, 5);
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  manager->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(26), 0}));
  testing_dozer::CRecordingValveModule module;
  testing_dozer::CDozerPlant plant(module);
  testing_dozer::CBusLoopModule devices(bench, plant, loop);
  devices.m_bSonic = true;
  devices.m_laser.Claim();
  devices.m_sonic.Claim();
  // The devices claim, answer the version poll and are given their benches.
  for (int i = 0; i < 30; ++i) loop.RunEpoch(devices);
  // A frame of each kind, as the devices broadcast them; the cycles change their data words.
  devices.m_laser.Periodic(GetCurrentTickCount() + 1000);
  devices.m_sonic.Periodic(GetCurrentTickCount() + 1000);
  const std::vector<CCANFrame> laserFrames = devices.m_laser.TakeOutgoing();
  const std::vector<CCANFrame> sonicFrames = devices.m_sonic.TakeOutgoing();
  if (laserFrames.empty() || sonicFrames.empty()) {
    state.SkipWithError("the devices broadcast nothing");
    SetGNCDeviceManagerFactory(nullptr);
    return;
  }
  CCANFrame laser = laserFrames.back();
  CCANFrame sonic = sonicFrames.back();
  devices.m_laser.m_bBroadcasting = false;
  devices.m_sonic.m_bMeasures = false;
  bench_gnc::CManagerQueueWait wait(bench.m_clock, loop);
  size_t cycle = 0;
  unsigned long long allocations = 0;
  std::vector<CCANFrame> sent;
  sent.reserve(256);
  std::vector<double> durations;
  durations.reserve(1 << 20);
  auto next = [&](bool measured) {
    // The devices answer what the display sent since the last cycle; the records keep their room.
    module.m_vecRecord.clear();
    bench.m_pPort->TakeSent(sent);
    for (const CCANFrame& frame : sent) {
      devices.m_laser.OnDisplayFrame(frame);
      devices.m_sonic.OnDisplayFrame(frame);
    }
    for (auto* device : {static_cast<testing_can::CEmulatedCrelvaneDevice*>(&devices.m_laser),
                         static_cast<testing_can::CEmulatedCrelvaneDevice*>(&devices.m_sonic)})
      for (CCANFrame frame : device->TakeOutgoing()) {
        frame.time = GetCurrentTickCount();
        loop.OnFrameReceived(frame);
      }
    // Off grade, a little differently each time: the laser reads above grade, the tracer farther.
    const double error = 0.03 + 0.01 * static_cast<double>(cycle++ % 3);
    const uint16_t strike = testing_can::CEmulatedLaserReceiver::Word(error);
    const uint16_t distance = static_cast<uint16_t>(32000 + std::lround(error * 10000.0));
    laser.data[0] = static_cast<uint8_t>(strike);
    laser.data[1] = static_cast<uint8_t>(strike >> 8);
    sonic.data[0] = static_cast<uint8_t>(distance);
    sonic.data[1] = static_cast<uint8_t>(distance >> 8);
    const unsigned long long before = bench_heap::HeapAllocations();
    const auto start = std::chrono::steady_clock::now();
    laser.time = sonic.time = GetCurrentTickCount();
    loop.OnFrameReceived(laser);
    loop.OnFrameReceived(sonic);
    loop.RunEpoch(wait);
    const auto end = std::chrono::steady_clock::now();
    if (!measured) return;
    allocations += bench_heap::HeapAllocations() - before;
    if (durations.size() < durations.capacity())
      durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  };
  for (int i = 0; i < 200; ++i) next(false);
  size_t cycles = 0;
  for (auto _ : state) {
    next(true);
    ++cycles;
  }
  std::sort(durations.begin(), durations.end());
  state.counters["p99_us"] = durations.empty() ? 0.0 : durations[durations.size() * 99 / 100];
  state.counters["allocs_per_cycle"] = cycles ? static_cast<double>(allocations) / static_cast<double>(cycles) : 0.0;
  state.counters["drive"] = module.GetDrive(1);
  loop.Stop();
  SetGNCDeviceManagerFactory(nullptr);
}
BENCHMARK(BM_LaserFrameToValveDriveAndControlCycle);

}  // namespace
