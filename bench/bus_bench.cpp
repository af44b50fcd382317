// Costs of the message bus: asynchronous publication to a threaded module on another thread
// (throughput, and the latency from publishing to handling), synchronous publication to four
// subscribers, and pooled against heap allocation of a message.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/trace/TraceCategory.h"

namespace {

using CStamp = CSimpleMessage<double, unsigned int>;  // the publication time in ns, a sequence number

double NowNs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void Publish(double stamp, unsigned int sequence) {
  (new CMessage<CStamp>(MakePooled<CStamp>(CStamp{stamp, sequence})))->Publish();
}

// Waits for the bus on its own thread and records, per message, how long after its publication
// it was handled.
class CLatencyModule : public CThreadedModule {
 public:
  explicit CLatencyModule(HANDLE start) : CThreadedModule(start) {}
  std::string GetThreadName() const override { return "BusBench"; }
  DWORD GetThreadNumber() const override { return 97; }
  void OnSubscribe() override { SubscribeToMessage<CStamp>(this); }
  void OnUnsubscribe() override { UnsubscribeFromMessage<CStamp>(this); }
  void ThreadBody() override {
    while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
  }

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CStamp> payload) override {
    const double latency = NowNs() - payload->m_Event;
    const size_t index = m_handled.load(std::memory_order_relaxed);
    if (index < m_latencies.size()) m_latencies[index] = latency;
    m_handled.store(index + 1, std::memory_order_release);
  }

  void Reset(size_t capacity) {
    m_latencies.assign(capacity, 0.0);
    m_handled.store(0);
  }
  std::vector<double> m_latencies;
  std::atomic<size_t> m_handled{0};
};

void ReportLatencies(benchmark::State& state, std::vector<double> latencies) {
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_us"] = latencies[latencies.size() / 2] / 1000.0;
  state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)] / 1000.0;
}

struct Module {
  Module() {
    // The threading log lines would go to standard error.
    SetTraceThreshold(RegisterTraceCategory("Threading", 1), 5);
    module = std::make_shared<CLatencyModule>(lists.GetStartEvent());
    lists.AddModule(module, CModuleLists::kNormalModules);
    lists.StartThreads();
  }
  ~Module() { lists.DeleteModules(CModuleLists::kNormalModules); }
  CModuleLists lists;
  std::shared_ptr<CLatencyModule> module;
};

// Publishes as fast as it can; the time includes the module catching up at the end. The latency
// of a message here includes the time it waited behind the ones before it.
void BM_AsyncPublishToAQueuedModule(benchmark::State& state) {
  Module bench;
  const size_t batch = 1000;
  bench.module->Reset(static_cast<size_t>(state.max_iterations) * batch + batch);
  size_t published = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < batch; ++i) Publish(NowNs(), static_cast<unsigned int>(published++));
    while (bench.module->m_handled.load(std::memory_order_acquire) < published) std::this_thread::yield();
  }
  state.SetItemsProcessed(static_cast<int64_t>(published));
  state.counters["msgs_per_s"] = benchmark::Counter(static_cast<double>(published), benchmark::Counter::kIsRate);
  bench.module->m_latencies.resize(std::min(published, bench.module->m_latencies.size()));
  ReportLatencies(state, bench.module->m_latencies);
}
BENCHMARK(BM_AsyncPublishToAQueuedModule)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One message at a time: publish, then wait until the module has handled it. The latency is that
// of a module woken from its wait.
void BM_AsyncPublishToHandleLatency(benchmark::State& state) {
  Module bench;
  bench.module->Reset(static_cast<size_t>(state.max_iterations) + 1);
  size_t published = 0;
  for (auto _ : state) {
    Publish(NowNs(), static_cast<unsigned int>(published++));
    while (bench.module->m_handled.load(std::memory_order_acquire) < published) {
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(published));
  bench.module->m_latencies.resize(published);
  ReportLatencies(state, bench.module->m_latencies);
}
BENCHMARK(BM_AsyncPublishToHandleLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);

class CCounter : public CMessageTrigger {
 public:
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CStamp> payload) override { m_sum += payload->m_Param; }
  unsigned long long m_sum = 0;
};

void BM_SyncPublishToFourSubscribers(benchmark::State& state) {
  CCounter counters[4];
  for (CCounter& counter : counters) SubscribeToMessage<CStamp>(&counter);
  unsigned int sequence = 0;
  for (auto _ : state) (new CMessage<CStamp>(MakePooled<CStamp>(CStamp{0.0, sequence++})))->PublishSynchronous();
  for (CCounter& counter : counters) {
    benchmark::DoNotOptimize(counter.m_sum);
    UnsubscribeFromMessage<CStamp>(&counter);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncPublishToFourSubscribers);

// A message as the bus holds it: the payload with its control block, the message object and the
// bus's own shared reference to it.
void BM_MessageAllocationPooled(benchmark::State& state) {
  for (auto _ : state) {
    auto* message = new CMessage<CStamp>(MakePooled<CStamp>(CStamp{1.0, 2}));
    const CMessageBase* base = message;
    std::shared_ptr<const CMessageBase> owned(base, std::default_delete<const CMessageBase>(),
                                              CPoolAllocator<const CMessageBase>());
    benchmark::DoNotOptimize(owned);
  }
}
BENCHMARK(BM_MessageAllocationPooled);

void BM_MessageAllocationHeap(benchmark::State& state) {
  for (auto _ : state) {
    void* memory = ::operator new(sizeof(CMessage<CStamp>));
    const CMessageBase* base = ::new (memory) CMessage<CStamp>(std::make_shared<const CStamp>(CStamp{1.0, 2}));
    std::shared_ptr<const CMessageBase> owned(base, [](const CMessageBase* message) {
      message->~CMessageBase();
      ::operator delete(const_cast<CMessageBase*>(message));
    });
    benchmark::DoNotOptimize(owned);
  }
}
BENCHMARK(BM_MessageAllocationHeap);

}  // namespace
