// The laser-augmented 3D grader (CGNCManager_Grader_3D_Laser, as the manager factory picks it for
// a laser-augmented system) with its sideshift under automatic control and a laser bench running,
// from its GNSS records to the valve commands, on the bus of bench/TwoReceiverMachineOnBus.h. Per
// cycle both receivers' position frames and the laser receiver's strike frame come in through the
// I/O manager's receive path to the handlers the device assembly made for them (timed); between
// cycles the emulated laser receiver answers the display's polls and navigation's horizontal
// guidance for the sideshift arrives. The engine estimates the blade from the two antennas and
// steers both lifts to the plane; the strikes go to the bench's strike buffer; the manager's
// control step runs the status publisher, the grade beep, the interlock, the bench deadline and
// the sideshift's guidance age.
//
// Reports the 99th percentile of the time per cycle ("p99_us", goal under 1000), the heap
// allocations per cycle after the first 400 cycles ("allocs_per_cycle", goal 0), the share of
// cycles that drove a valve ("driving"), whether the bench was still running at the end
// ("bench_running") and the strikes it took per measured cycle ("strikes_per_cycle", 1).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Kelvor/control/GNCManager3DBenching.h"
#include "Kelvor/control/testing/GraderPlant.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "bench/TwoReceiverMachineOnBus.h"
#include "devices/testing/EmulatedLaserReceiver.h"
#include "devices/testing/SimulatedJ1939Sensor.h"

namespace {

using CLatestGuidance = SubscribeMessage::GetLatest<CHorizontalGuidanceParameters>;

void BM_GNSSFramesToValveCommandsWithABenchRunning(benchmark::State& state) {
  // The left laser receiver (function instance 1) beside the two GNSS receivers.
  bench_gnc::CTwoReceiverMachineOnBus grader(24, CDeviceSet{{32, 7, -1, 95}});
  testing_grader::MeasureGrader(grader.Bench().m_registry);
  grader.Bench().m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27);
  grader.Bench().PutValveTable(4);
  grader.Bench().PutValveTable(1);
  grader.Bench().PutValveTable(2);
  testing_can::CEmulatedLaserReceiver laser{0x91, testing_can::MakeJ1939Name(139, 3, 0, 0, 129, 1, 0, 9) | 1ULL << 63,
                                            6};
  laser.SetStrike(0.02, 0.0);
  laser.Claim();
  auto guidance = std::make_shared<CHorizontalGuidanceParameters>(0, 0.05, 64000);
  CGNCManager_Grader_3D_Laser* manager = nullptr;
  grader.m_betweenCycles = [&](DWORD now) {
    for (const CCANFrame& frame : grader.SentInLastCycle()) laser.OnDisplayFrame(frame);
    laser.Periodic(now);
    for (CCANFrame frame : laser.TakeOutgoing()) {
      frame.time = now;
      grader.Loop().OnFrameReceived(frame);
    }
    guidance->m_dwTimeStamp = now;
    CLatestGuidance::GetRecord().m_pMessage = guidance;
    CLatestGuidance::GetRecord().m_dwTick = now;
    if (manager) manager->ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters>(guidance));
  };
  if (!grader.Start<CGNCManager_Grader_3D_Laser>(7) || !grader.Devices().Roles().pLeftLaser) {
    state.SkipWithError("the laser-augmented 3D grader did not start on the bus");
    return;
  }
  manager = &dynamic_cast<CGNCManager_Grader_3D_Laser&>(grader.Manager());
  // A bench long enough to outlast the measurement.
  manager->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const C3DBenchRequest>(48, 1000000, 100.0)));
  // The receiver's strike frame, sent by the bench from now on, once a cycle.
  laser.Periodic(grader.Now() + 1000);
  const std::vector<CCANFrame> broadcasts = laser.TakeOutgoing();
  CCANFrame strike{};
  for (const CCANFrame& frame : broadcasts)
    if (J1939::PgnOf(frame.id) == testing_can::CEmulatedLaserReceiver::kStrikePgn) strike = frame;
  laser.m_bBroadcasting = false;
  grader.m_readings = [&](DWORD now) {
    strike.time = now;
    grader.Loop().OnFrameReceived(strike);
  };
  for (int i = 0; i < 200; ++i) grader.Cycle();
  const DWORD strikesBefore = manager->GetBench().GetStrikes().m_dwTotalCount;
  bench_gnc::MeasureCycles(state, grader);
  const double cycles = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
  state.counters["bench_running"] = manager->GetBench().IsRunning() ? 1 : 0;
  state.counters["strikes_per_cycle"] = (manager->GetBench().GetStrikes().m_dwTotalCount - strikesBefore) / cycles;
  CLatestGuidance::GetRecord() = {};
}
BENCHMARK(BM_GNSSFramesToValveCommandsWithABenchRunning);

}  // namespace
