// One step of the simulated paver, as its module runs it every 100 ms: the generator moves the
// machine, the peer makes the screed slope sensor's frame and the target reading, and the I/O
// side's receive takes the frames out of both simulated buses. At 10 Hz a step under 5 µs keeps
// the simulated paver below 0.005 % of a core.
#include <benchmark/benchmark.h>

#include <memory>

#include "Kavren/simulation/SimulatedPaver.h"
#include "SharedLib/time/VirtualTick.h"

namespace {

void BM_SimulatedPaverStep(benchmark::State& state) {
  auto machine = std::make_shared<kavren::simulation::CSimulatedPaverPort>(0);
  auto raw = std::make_shared<kavren::simulation::CSimulatedPaverPort>(1);
  machine->Open();
  raw->Open();
  kavren::simulation::CSimulatedPaver paver(machine, raw);
  paver.JumpTo({500035.57, 5400033.03, 102.47});
  paver.Drive(1.0471975511965976, 0.14);
  CCANFrame frames[16];
  DWORD tick = 100000;
  for (auto _ : state) {
    tick += 100;
    paver.Step(100, tick);
    unsigned count = 0;
    raw->Receive(frames, 16, &count);
    machine->Receive(frames, 16, &count);
    benchmark::DoNotOptimize(frames[0]);
  }
  state.counters["steps"] = static_cast<double>(paver.GetStepCount());
}
BENCHMARK(BM_SimulatedPaverStep);

}  // namespace

BENCHMARK_MAIN();
