// The paving I/O manager's positioning epoch: from a measurement's arrival on the I/O manager
// thread to the valve drives published, with the machine bus loaded (510 frames between
// measurements, more than 50 ms of a 1 Mbit/s bus) and a time-out epoch's worth of work beside.
//
// BM_PavingPositionToOutputs: reported are the 99th percentile and the spread (slowest less
// fastest) of the latency in microseconds (goals: under 2 000 and under 5 000) and the heap
// allocations of the process per epoch once warm (goal: 0).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "HeapAllocations.h"
#include "Kavren/io/ControlSystemInterface.h"
#include "Kavren/io/IOManager.h"
#include "Kavren/io/MachineObjects.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/position/SensorSet.h"
#include "LoadedBusTraffic.h"
#include "SharedLib/threads/CallbackEvent.h"
#include "devices/testing/MemoryCANPort.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Wait.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gives the same fixed solution for every position, so the latency measured depends on no sensor
// input or solving.
class CBenchSet : public kavren::C3DSensorSet {
 public:
  using C3DSensorSet::C3DSensorSet;
  bool CalculateSolution(C3DSolution& solution) override {
    solution.m_frames.resize(1);
    solution.m_frames[0].m_origin = {1000.0, 2000.0, 100.0};
    solution.m_dHeading = 0.5;
    return true;
  }
  void PublishSensorDiagnostics(const C3DSolution&) override {}
  void OnSensorStatus(const CSensorData&) override {}
  // Lets the benchmark's callback start a position epoch from outside the class; the solution then
  // comes from CalculateSolution above.
  bool Report() { return ProcessPosition(); }
};

// Answers every design query with false and publishes nothing, which keeps guidance work out of
// the measured path.
class CBenchEngine : public kavren::C3DPositioningEngine {
 public:
  bool GetLineGuidanceAtFramePoint(int, const C3DCoord&, const C3DSolution&, int, CGuidableElementLocation&) override {
    return false;
  }
  bool GetDesignSlopeAlongHeading(double, const C3DCoord&, double&) override { return false; }
  bool GetDesignElevationAt(const C3DCoord&, double&) override { return false; }
  void PublishNavigationParameters(const C3DSolution&) override {}
  void PublishScreedModelData(const C3DSolution&) override {}
};

// The end of the measured path: ProcessSolution publishes two drives, stamps the time and wakes
// the benchmark thread.
class CBenchInterface : public kavren::CControlSystemInterface {
 public:
  CBenchInterface(std::shared_ptr<kavren::C3DPositioningEngine> engine, HANDLE done)
      : CControlSystemInterface(std::move(engine)), m_hDone(done) {}
  const void* GetOutputState() override { return m_ad; }
  void ProcessSolution(const C3DSolution&) override {
    CValveDriveContainer drives;
    drives.Append(CValveDriveEntry{1, 2, 120, 0});
    drives.Append(CValveDriveEntry{2, 1, 80, 0});
    PublishValveDrives(drives);
    // Stamped before the event is set, so the waiting thread reads this epoch's time and its own
    // wake-up is not part of the latency.
    m_queued.store(Clock::now().time_since_epoch().count());
    SetEvent(m_hDone);
  }
  // Leaves the done event alone: a time-out epoch must not end the wait for a position.
  void ProcessTimeout(DWORD) override {}
  void SetDesign(std::shared_ptr<kavren::C3DPositioningEngine>) override {}
  std::atomic<Clock::rep> m_queued{0};

 private:
  double m_ad[2] = {0, 0};
  HANDLE m_hDone;
};

// Hands the manager the bench classes and remembers the set and interface it made. The pointers
// are weak, so they do not prolong either object's life, and users must lock them and check for
// null.
class CBenchObjects : public kavren::CPavingMachineObjects {
 public:
  explicit CBenchObjects(HANDLE done) : m_hDone(done) {}
  std::shared_ptr<kavren::C3DPositioningEngine> CreateEngine(int) override { return std::make_shared<CBenchEngine>(); }
  std::shared_ptr<kavren::C3DSensorSet> CreateSensorSet(int, std::shared_ptr<CJ1939_ControlBoxHandlerStack>,
                                                        std::shared_ptr<CCANFrameRouter>,
                                                        kavren::CPositionProcessingHandler* handler) override {
    auto set = std::make_shared<CBenchSet>(handler);
    m_pSet = set;
    return set;
  }
  std::weak_ptr<CBenchSet> m_pSet;
  std::weak_ptr<CBenchInterface> m_pInterface;

 protected:
  std::shared_ptr<kavren::CControlSystemInterface> CreateKerbInterface(
      int, std::shared_ptr<CJ1939_ControlBoxHandlerStack>,
      std::shared_ptr<kavren::C3DPositioningEngine> engine) override {
    auto made = std::make_shared<CBenchInterface>(engine, m_hDone);
    m_pInterface = made;
    return made;
  }

 private:
  HANDLE m_hDone;
};

void BM_PavingPositionToOutputs(benchmark::State& state) {
  // Both events are auto-reset and start unsignalled, so one SetEvent releases one wait and each
  // epoch pairs one position with one done.
  HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE position = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  auto objects = std::make_shared<CBenchObjects>(done);
  std::shared_ptr<testing_can::CMemoryCANPort> bus;
  kavren::CIOManagerOptions options;
  options.machineType = 0;
  options.canBufferCapacity = 20000;
  kavren::CIOManager manager(
      nullptr, options,
      [&bus](const HW::CCANPortDescription& description) -> std::shared_ptr<HW::CCAN_PortBase> {
        // The port numbered 0 is kept in bus, which the loop injects into; bus is captured by
        // reference and therefore declared before the manager.
        auto port = std::make_shared<testing_can::CMemoryCANPort>(description.portNumber);
        if (description.portNumber == 0) bus = port;
        return port;
      },
      objects);
  CCallbackEvent entry(position, [&objects](CCallbackEvent&) {
    if (auto set = objects->m_pSet.lock()) set->Report();
  });
  manager.AddProxyWaitObject(&entry);
  manager.Start();
  const std::vector<CCANFrame> traffic = LoadedBusTraffic(40);
  std::vector<CCANFrame> sent;
  std::vector<double> latencies;
  latencies.reserve(100000);
  unsigned long long allocations = 0;
  int64_t epochs = 0;
  // Warm-up: pools, queues and the frame buffer reach their working size.
  for (int i = 0; i < 200; ++i) {
    SetEvent(position);
    WaitForSingleObject(done, 5000);
  }
  for (auto _ : state) {
    // The frames go in before the clock starts, so injecting them is not timed, though the manager
    // may still be working through them when the position arrives. Two passes over the traffic
    // make up one epoch's load.
    for (int batch = 0; batch < 2; ++batch)
      for (const CCANFrame& frame : traffic) bus->Inject(frame);
    bus->TakeSent(sent);
    const unsigned long long before = bench_heap::HeapAllocations();
    const Clock::time_point start = Clock::now();
    SetEvent(position);
    // SkipWithError does not leave a range-based loop, hence the break; the shutdown below still
    // runs.
    if (WaitForSingleObject(done, 5000) != WAIT_OBJECT_0) {
      state.SkipWithError("no outputs within 5 s");
      break;
    }
    // Read before the latency is stored, so the benchmark's own bookkeeping stays out of the
    // count.
    allocations += bench_heap::HeapAllocations() - before;
    const std::shared_ptr<CBenchInterface> outputs = objects->m_pInterface.lock();
    if (!outputs) {
      state.SkipWithError("no control-system interface");
      break;
    }
    // The stamp is a raw steady_clock count, comparable with start across threads. With nanosecond
    // ticks, a start of 1,000,000 and a stamp of 1,350,000 give 350 microseconds.
    const Clock::rep queued = outputs->m_queued.load();
    latencies.push_back(
        std::chrono::duration<double, std::micro>(Clock::duration(queued) - start.time_since_epoch()).count());
    ++epochs;
  }
  // The manager is stopped before its wait entry is removed, and the handles are closed last
  // because the entry and the interface use them.
  manager.Die(kavren::CIOManager::kStopTimeoutMs);
  manager.RemoveProxyWaitObject(&entry);
  CloseHandle(position);
  CloseHandle(done);
  // Without a sample, back() and front() would be undefined and epochs, counted along with the
  // latencies, would be a zero divisor.
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  // With 2000 samples the index is 1980, leaving 19 slower ones above it; a single sample gives
  // index 0.
  state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
  state.counters["spread_us"] = latencies.back() - latencies.front();
  state.counters["allocations_per_epoch"] = static_cast<double>(allocations) / static_cast<double>(epochs);
}
BENCHMARK(BM_PavingPositionToOutputs)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
