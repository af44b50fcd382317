// One training step for two simulated receivers, as training mode runs it every 100 ms: the
// generator steps, the eight frames are made and sent into the training-mode CAN port, the
// receive side takes them out and the master and slave CAN GNSS handlers decode them.
// At 10 Hz a step under 20 µs keeps training mode below 0.1% of a core. Each iteration also runs
// the I/O side's ten 10 ms epochs of the 100 ms (the handlers act on their heartbeats), so the
// figure is an upper bound of what training mode adds.
#include <benchmark/benchmark.h>

#include <memory>

#include "Kelvor/training/CANGeneratorWorker.h"
#include "Kelvor/training/TrainingCANFrames.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/testing/GNSSReceiverTestBench.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "devices/testing/TestFrames.h"

namespace {

void BM_TrainingStepTwoReceivers(benchmark::State& state) {
  testing_can::CGNSSReceiverTestBench gnss;
  gnss.m_facts.m_bTwoGNSSReceivers = true;
  gnss.m_facts.m_bAssumedPresent = true;
  testing_can::CJ1939TestBench bench;
  bench.Epoch();
  bench.Run(260);
  CJ1939_ControlBoxHandlerStack controlBox{bench.m_pRouter, 0xB00082001160007BULL, 0xF6, "SW", {}};
  size_t published = 0;
  auto keep = [&published](const CSensorData&) { ++published; };
  CMasterDessekGPSCANSensorHandler master(controlBox, 1, 1000, keep, true, true);
  CSlaveDessekGPSCANSensorHandler slave(controlBox, 2, 1000, keep, true);
  bench.Receive(testing_can::MakeAddressClaimFrame(80, testing_can::MakeJ1939Name(139, 3, 0, 0, 160, 0, 0, 5)));
  bench.Receive(testing_can::MakeAddressClaimFrame(81, testing_can::MakeJ1939Name(139, 3, 0, 0, 160, 1, 0, 6)));
  bench.Run(260);

  training::CTrainingModeCANPort port;
  port.Open();
  training::CTrainingGeometrySettings dozer;
  dozer.m_adLeftMastTopHeight[0] = 2.0;
  training::CCANGeneratorWorker worker(training::CTrainingSteps{}, dozer, true, [&port](const CCANFrame& frame) {
    unsigned sent = 0;
    return port.Transmit(&frame, 1, &sent);
  });
  worker.OnJumpPosition(0, {480123.456, 6123456.789, 48.25});
  worker.OnTrainingKey(training::CPositionGenerator::eFaster);
  worker.RunDueStep(GetCurrentTickCount());
  CCANFrame frames[16];
  for (auto _ : state) {
    bench.Run(training::CCANGeneratorWorker::kStepMs);
    worker.RunDueStep(GetCurrentTickCount());
    unsigned count = 0;
    port.Receive(frames, 16, &count);
    for (unsigned i = 0; i < count; ++i) bench.Receive(frames[i]);
  }
  state.counters["published"] = static_cast<double>(published);
}
BENCHMARK(BM_TrainingStepTwoReceivers);

}  // namespace

BENCHMARK_MAIN();
