// The device assembly of a machine-control system.
//
// BM_WiredReadingToConsumer: a laser reading from a handler's data output through the wired
// "LeftLaser" sink to the manager's consumer (goal: under 1 us, no heap allocation).
//
// BM_UnwiredReadingToStatusRecord: the same reading through the attached but unwired sink into
// the I/O manager's position-status record (goal: under 1 us, no heap allocation).
//
// BM_RebuildFrom20Records: the whole assembly built from a 20-record device list and torn down
// with its handlers, as one device rebuild of the I/O manager (goal: under 5 ms).

#include <benchmark/benchmark.h>

#include <memory>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/testing/FixedSwitchInputs.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapAllocations.h"
#include "devices/iomanager/IOManager.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/MemoryCANPort.h"

namespace {

struct CSinkBench {
  CDrivenTickClock clock{50000};
  CIOManager ioManager;  // the wait set's thread, never started
  std::shared_ptr<testing_can::CMemoryCANPort> port = std::make_shared<testing_can::CMemoryCANPort>();
  CIOManagerGNC manager{port, false, 64, nullptr};
  CGNCDeviceSinks sinks{manager};
  OptionalFunction<const CSensorData&> output;
  CLiftSensorData reading{51, 0.2, 0.0, 0, 1000};
};

void BM_WiredReadingToConsumer(benchmark::State& state) {
  CSinkBench b;
  b.sinks.LeftLaser.Attach(b.output, 8);
  double sum = 0;
  b.sinks.LeftLaser.Wire([&sum](const CLiftSensorData& r) { sum += r.m_dValue; });
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) b.output(b.reading);
  state.counters["allocations"] = static_cast<double>(bench_heap::HeapAllocations() - before);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_WiredReadingToConsumer);

void BM_UnwiredReadingToStatusRecord(benchmark::State& state) {
  CSinkBench b;
  b.sinks.LeftLaser.Attach(b.output, 8);
  int state4 = 0;
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) {
    b.reading.SetStatus((state4 ^= 4));  // alternates 4 and 0: the status changes every time
    b.output(b.reading);
  }
  state.counters["allocations"] = static_cast<double>(bench_heap::HeapAllocations() - before);
  benchmark::DoNotOptimize(b.manager.GetPositionStatus());
}
BENCHMARK(BM_UnwiredReadingToStatusRecord);

void BM_RebuildFrom20Records(benchmark::State& state) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  CIOManagerGNC manager{std::make_shared<testing_can::CMemoryCANPort>(), false, 64, nullptr};
  CGNCDeviceFacts facts;
  facts.m_config.m_nMachineType = 24;
  facts.m_config.m_nSystemType = 0;
  facts.m_config.m_requirement = [](int) { return 2; };
  facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
  // A grader with dual GNSS, masts, lasers, sonic tracers, angle sensors, valves and radios.
  const CDeviceSet records{{1, 15, 1, 33},  {12, 15, 1, 30}, {13, 15, 1, 31}, {16, 2, 1, 1},   {18, 2, 1, 2},
                           {27, 27, 1, 78}, {28, 27, 1, 79}, {32, 7, 1, 51},  {34, 7, 1, 52},  {39, 10, 1, 49},
                           {41, 10, 1, 50}, {48, 17, 1, 15}, {52, 19, 1, 22}, {60, 48, 1, 95}, {64, 31, 1, 53},
                           {66, 15, 1, 34}, {10, 16, 1, 47}, {58, 44, 1, 55}, {22, 42, 1, 4},  {53, 50, 1, 23}};
  CGNCDeviceHandlerList handlers;
  for (auto _ : state) {
    auto devices = std::make_unique<CGNCDevices>(bench.m_controlBox, manager, handlers, records, facts);
    handlers.clear();  // the handlers go before the assembly, as in the I/O manager
    devices.reset();
  }
}
BENCHMARK(BM_RebuildFrom20Records)->Unit(benchmark::kMillisecond);

}  // namespace
