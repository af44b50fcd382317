// The laser-augmented 3D grader (CGNCManager_Grader_3D_Laser, as the manager factory picks it for
// a laser-augmented system) with its sideshift under automatic control and a laser bench running,
// from its GNSS records to the valve commands, on the bus of bench/TwoReceiverMachineOnBus.h. Per
// cycle both receivers' frames come through their handlers and the laser receiver's strike leaves
// its handler's data output into the assembly's sink (both timed); navigation's horizontal
// guidance for the sideshift comes between cycles. The engine estimates the blade from the two
// antennas and steers both lifts to the plane; the manager's control step runs the status
// publisher, the grade beep, the interlock, the bench deadline and the sideshift's guidance age.
//
// Reports the 99th percentile of the time per cycle ("p99_us", goal under 1000), the heap
// allocations per cycle after the first 200 cycles ("allocs_per_cycle", goal 0), the share of
// cycles that drove a valve ("driving") and whether the bench was still running at the end
// ("bench_running").

#include <benchmark/benchmark.h>

#include <memory>

#include "Kelvor/control/GNCManager3DBenching.h"
#include "Kelvor/control/testing/GraderPlant.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "bench/TwoReceiverMachineOnBus.h"
#include "devices/sensors/LiftSensorData.h"

namespace {

void BM_GNSSFramesToValveCommandsWithABenchRunning(benchmark::State& state) {
  bench_gnc::CTwoReceiverMachineOnBus grader(24);
  testing_grader::MeasureGrader(grader.Bench().m_registry);
  grader.Bench().m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27);
  grader.Bench().PutValveTable(4);
  grader.Bench().PutValveTable(1);
  grader.Bench().PutValveTable(2);
  // The laser receiver's handler output and navigation's horizontal guidance, reused every cycle.
  OptionalFunction<const CSensorData&> laserOutput;
  CLiftSensorData laser(48, 1.5, 1e308, 0, 0);
  grader.m_readings = [&](DWORD now) {
    laser.SetTimeStamp(now);
    laserOutput(laser);
  };
  using CLatestGuidance = SubscribeMessage::GetLatest<CHorizontalGuidanceParameters>;
  auto guidance = std::make_shared<CHorizontalGuidanceParameters>(0, 0.05, 64000);
  CGNCManager_Grader_3D_Laser* manager = nullptr;
  grader.m_navigation = [&](DWORD now) {
    guidance->m_dwTimeStamp = now;
    CLatestGuidance::GetRecord().m_pMessage = guidance;
    CLatestGuidance::GetRecord().m_dwTick = now;
    if (manager) manager->ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters>(guidance));
  };
  if (!grader.Start<CGNCManager_Grader_3D_Laser>(7)) {
    state.SkipWithError("the laser-augmented 3D grader did not start on the bus");
    return;
  }
  manager = &dynamic_cast<CGNCManager_Grader_3D_Laser&>(grader.Manager());
  CGNCDeviceSinks& sinks = grader.Devices().Sinks();
  (Bench3D::ReadsRightLaser(manager->IsLaserOnRightMast()) ? sinks.RightLaser : sinks.LeftLaser).Attach(laserOutput, 8);
  grader.Devices().UnwireAllSinks();
  manager->BindSensorData();
  // A bench long enough to outlast the measurement.
  manager->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const C3DBenchRequest>(48, 1000000, 100.0)));
  for (int i = 0; i < 200; ++i) grader.Cycle();
  bench_gnc::MeasureCycles(state, grader);
  state.counters["bench_running"] = manager->GetBench().IsRunning() ? 1 : 0;
  CLatestGuidance::GetRecord() = {};
}
BENCHMARK(BM_GNSSFramesToValveCommandsWithABenchRunning);

}  // namespace
