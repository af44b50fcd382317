// Frames from the CAN receive event through the I/O manager thread's wait set and the inner
// manager's frame router to a CAN client on the I/O manager thread, on a bus loaded to 1 Mbit/s
// (about 7,600 frames/s, arriving in small bursts as an adapter hands them over). Reported per
// run: the median and 99th-percentile latency from the moment a frame is handed to the port to
// the moment the client has it (goals: under 200 us and under 2 ms), and the I/O manager
// thread's share of one core (goal: under 10%).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/iomanager/IOManager.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kFramesPerSecond = 7600;
constexpr unsigned kBurst = 8;  // frames an adapter hands over at once
constexpr unsigned kSeconds = 2;
constexpr unsigned kFrames = kFramesPerSecond * kSeconds;

// A port fed by the benchmark's sender thread; its receive event is set while frames wait.
class CBenchPort : public HW::CCAN_PortBase {
 public:
  CBenchPort() : CCAN_PortBase(0), m_hEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
  ~CBenchPort() override { CloseHandle(m_hEvent); }
  bool Open() override { return true; }
  bool Close() override { return true; }
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override {
    std::lock_guard<std::mutex> guard(m_lock);
    *count = 0;
    while (*count < maxCount && !m_rx.empty()) {
      frames[(*count)++] = m_rx.front();
      m_rx.pop_front();
    }
    if (m_rx.empty()) ResetEvent(m_hEvent);
    return true;
  }
  bool Transmit(const CCANFrame*, unsigned count, unsigned* sent) override {
    *sent = count;
    return true;
  }
  bool GetStatus(CCANPortStatus& status) override {
    status = CCANPortStatus{};
    return true;
  }
  HANDLE GetReceiveEvent() override { return m_hEvent; }
  void Push(const CCANFrame* frames, unsigned count) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_rx.insert(m_rx.end(), frames, frames + count);
    SetEvent(m_hEvent);
  }

 private:
  HANDLE m_hEvent;
  std::mutex m_lock;
  std::deque<CCANFrame> m_rx;
};

// When each frame was handed to the port and when the client had it, by sequence number.
struct CTimings {
  std::vector<Clock::time_point> m_sent = std::vector<Clock::time_point>(kFrames);
  std::vector<Clock::time_point> m_received = std::vector<Clock::time_point>(kFrames);
  std::atomic<unsigned> m_nReceived{0};
};

class CBenchInnerManager : public CIOManagerBase, public CCANPortRxClient {
 public:
  CBenchInnerManager(const CInnerManagerArguments& arguments, CTimings& timings)
      : CIOManagerBase(arguments.m_pPort, arguments.m_nRecordingCapacity), m_timings(timings) {}
  std::string GetName() const override { return "BenchIOManager"; }
  void RunEpoch(CIOManagerModuleInterface& module) override { module.WaitForEvents(100); }
  void Start() override { GetRouter()->AddClient(this); }
  void Stop() override { GetRouter()->RemoveClient(this); }
  void OnFrameReceived(const CCANFrame& frame) override {
    uint32_t sequence;
    std::memcpy(&sequence, frame.data, sizeof sequence);
    if (sequence < kFrames) m_timings.m_received[sequence] = Clock::now();
    m_timings.m_nReceived.fetch_add(1, std::memory_order_release);
  }
  void OnPortStatus(const CCANPortStatus&) override {}

 private:
  CTimings& m_timings;
};

class CBenchServices : public CIOManagerServices {
 public:
  explicit CBenchServices(CTimings& timings) : m_timings(timings) {}
  bool IsSimulation() override { return false; }
  bool IsSimulatorInput() override { return false; }
  int GetGPSCommPort() override { return -1; }
  std::unique_ptr<CIOManagerBase> CreateInnerManager(const CInnerManagerArguments& arguments) override {
    return std::make_unique<CBenchInnerManager>(arguments, m_timings);
  }

 private:
  CTimings& m_timings;
};

void BM_FrameToHandlerOnTheIOManagerThread(benchmark::State& state) {
  for (auto _ : state) {
    CTimings timings;
    auto port = std::make_shared<CBenchPort>();
    CIOManager manager(std::make_shared<CBenchServices>(timings),
                       [port](const HW::CCANPortDescription&) { return port; });
    manager.Initialise(CIOManagerCommandLine{});
    manager.Start();
    WaitForSingleObject(manager.GetReadyEvent(), INFINITE);
    manager.Activate(nullptr);

    DWORD user = 0, userDelta = 0, kernel = 0, kernelDelta = 0;
    manager.GetThreadUsage(&user, &userDelta, &kernel, &kernelDelta);
    const Clock::time_point start = Clock::now();
    const auto burstPeriod = std::chrono::nanoseconds(1000000000ull * kBurst / kFramesPerSecond);
    CCANFrame burst[kBurst];
    for (unsigned sequence = 0; sequence < kFrames; sequence += kBurst) {
      std::this_thread::sleep_until(start + burstPeriod * (sequence / kBurst));
      const Clock::time_point now = Clock::now();
      for (unsigned i = 0; i < kBurst; ++i) {
        burst[i] = CCANFrame{};
        burst[i].id = 0x18FF0000u | (sequence + i) % 256;
        burst[i].length = 8;
        const uint32_t number = sequence + i;
        std::memcpy(burst[i].data, &number, sizeof number);
        timings.m_sent[sequence + i] = now;
      }
      port->Push(burst, kBurst);
    }
    while (timings.m_nReceived.load(std::memory_order_acquire) < kFrames) std::this_thread::yield();
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    manager.GetThreadUsage(&user, &userDelta, &kernel, &kernelDelta);
    manager.Deactivate();
    manager.Stop();
    manager.FreeCANPort();

    std::vector<double> latencies;
    latencies.reserve(kFrames);
    for (unsigned i = 0; i < kFrames; ++i)
      latencies.push_back(std::chrono::duration<double, std::micro>(timings.m_received[i] - timings.m_sent[i]).count());
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_us"] = latencies.back();
    state.counters["core_pct"] = 100.0 * (userDelta + kernelDelta) / elapsedMs;
  }
}
BENCHMARK(BM_FrameToHandlerOnTheIOManagerThread)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
