// Costs of the message bus, beside a baseline of the standard library.
//
// - The flood: one thread publishes as fast as it can to a threaded module on another thread,
//   against the same producer and consumer over a mutex-protected deque whose consumer sleeps on
//   one event, set once per batch (when a push finds the deque empty), of shared payloads and of
//   plain values; the bus both with a payload made apart from its message (MakePooled, two pooled
//   blocks a message) and with the payload inside it (PublishNew, one block). The four also run in
//   seven alternating rounds (bus, bus in one block, shared deque, plain deque, then again), whose
//   last round reports each one's median rate of the seven and the spread of its rounds (fastest
//   over slowest): a machine whose load changes during the run shows in all four alike. Every
//   flood and single-message run has its publisher and its consumer on the same two processors
//   (the first two this process may use, or those BUS_BENCH_CPUS names, as "3,5"): left to the
//   scheduler, a pair that shares a core and a pair that does not differ by a factor of two or
//   more, which would hide the queues' own difference in where the threads happened to land.
// - The latency of a single message, from publishing to handling, for both.
// - Publishing and handling on one thread (a queued handler that the publishing thread empties,
//   and a trigger handler), synchronous publication to four subscribers, and the whole life of a
//   message that reaches nobody, pooled and from the heap.
// Each bus benchmark also counts the heap allocations per message ("allocs_per_msg"), after the
// pools have grown to the working set; the floods count how often the consumer went to sleep
// ("sleeps_per_msg", its voluntary context switches), which a loaded machine changes least.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/trace/TraceCategory.h"
#include "bench/HeapAllocations.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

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

// The same message with its payload inside it: one pooled block a message instead of two.
void PublishOneBlock(double stamp, unsigned int sequence) { PublishNew<CStamp>(CStamp{stamp, sequence}); }

// The two processors a flood's publisher and consumer run on: BUS_BENCH_CPUS ("3,5"), else the
// first two of the process's affinity mask; none on a machine with one.
struct SFloodCpus {
  int m_nPublisher = -1;
  int m_nConsumer = -1;
};

SFloodCpus ChooseFloodCpus() {
  SFloodCpus cpus;
  if (const char* named = std::getenv("BUS_BENCH_CPUS")) {
    std::istringstream in(named);
    char comma = 0;
    if (in >> cpus.m_nPublisher >> comma >> cpus.m_nConsumer && comma == ',') return cpus;
    return SFloodCpus{};
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    if (cpus.m_nPublisher < 0) {
      cpus.m_nPublisher = cpu;
    } else {
      cpus.m_nConsumer = cpu;
      return cpus;
    }
  }
  return SFloodCpus{};
}

const SFloodCpus& FloodCpus() {
  static const SFloodCpus cpus = ChooseFloodCpus();
  return cpus;
}

// Binds the calling thread to one processor; a negative number leaves it where it is.
void PinThisThread(int cpu) {
  if (cpu < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
}

// The publishing thread on its processor for the life of the object, then back on the processors
// it had.
class CPinnedPublisher {
 public:
  CPinnedPublisher() {
    CPU_ZERO(&m_before);
    m_bRestore = sched_getaffinity(0, sizeof m_before, &m_before) == 0;
    PinThisThread(FloodCpus().m_nPublisher);
  }
  ~CPinnedPublisher() {
    if (m_bRestore) sched_setaffinity(0, sizeof m_before, &m_before);
  }
  CPinnedPublisher(const CPinnedPublisher&) = delete;
  CPinnedPublisher& operator=(const CPinnedPublisher&) = delete;

 private:
  cpu_set_t m_before;
  bool m_bRestore = false;
};

// Heap allocations per message over the timed loop.
class CAllocationCount {
 public:
  CAllocationCount() : m_ullStart(bench_heap::HeapAllocations()) {}
  void Report(benchmark::State& state, size_t messages) const {
    const double made = static_cast<double>(bench_heap::HeapAllocations() - m_ullStart);
    state.counters["allocs_per_msg"] = messages ? made / static_cast<double>(messages) : 0.0;
  }

 private:
  unsigned long long m_ullStart;
};

// What a consumer keeps of each message it handles: how long after its publication it was
// handled, and how many it has handled.
class CLatencyRecord {
 public:
  // Called on the consumer's thread before it handles anything: it runs on the floods' consumer
  // processor from then on.
  void SetConsumerThread() {
    m_tid.store(gettid());
    PinThisThread(FloodCpus().m_nConsumer);
  }
  // The consumer thread's voluntary context switches so far.
  long GetConsumerSleeps() const {
    std::ifstream in("/proc/self/task/" + std::to_string(m_tid.load()) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return 0;
  }
  void Reset(size_t capacity) {
    m_latencies.assign(capacity, 0.0);
    m_handled.store(0);
  }
  void Record(const CStamp& stamp) {
    const double latency = NowNs() - stamp.m_Event;
    const size_t index = m_handled.load(std::memory_order_relaxed);
    if (index < m_latencies.size()) m_latencies[index] = latency;
    m_handled.store(index + 1, std::memory_order_release);
  }
  size_t Handled() const { return m_handled.load(std::memory_order_acquire); }
  void WaitFor(size_t count, bool yield) const {
    while (Handled() < count)
      if (yield) std::this_thread::yield();
  }
  void Report(benchmark::State& state, size_t published) {
    m_latencies.resize(std::min(published, m_latencies.size()));
    if (m_latencies.empty()) return;
    std::sort(m_latencies.begin(), m_latencies.end());
    state.counters["median_us"] = m_latencies[m_latencies.size() / 2] / 1000.0;
    state.counters["p99_us"] = m_latencies[std::min(m_latencies.size() - 1, m_latencies.size() * 99 / 100)] / 1000.0;
  }

 private:
  std::vector<double> m_latencies;
  std::atomic<size_t> m_handled{0};
  std::atomic<pid_t> m_tid{0};
};

// Waits for the bus on its own thread and records every message it handles.
class CLatencyModule : public CThreadedModule {
 public:
  explicit CLatencyModule(HANDLE start) : CThreadedModule(start) {}
  std::string GetThreadName() const override { return "BusBench"; }
  DWORD GetThreadNumber() const override { return 97; }
  void OnSubscribe() override { SubscribeToMessage<CStamp>(this); }
  void OnUnsubscribe() override { UnsubscribeFromMessage<CStamp>(this); }
  void ThreadBody() override {
    m_record.SetConsumerThread();
    while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
  }

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CStamp> payload) override { m_record.Record(*payload); }

  CLatencyRecord m_record;
};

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

const CStamp& Stamp(const CStamp& stamp) { return stamp; }
const CStamp& Stamp(const std::shared_ptr<const CStamp>& stamp) { return *stamp; }

// The baseline: a deque under a mutex, and a consumer thread that sleeps on an auto-reset event
// which a push sets when it finds the deque empty. The consumer takes one message per lock, as a
// module takes one per wake. Element is a shared payload (as the bus hands out) or a plain value.
template <class Element>
class CDequeBaseline {
 public:
  CDequeBaseline()
      : m_hWake(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
        m_pWake(host::LookupEvent(m_hWake)),
        m_consumer([this] { Consume(); }) {}
  ~CDequeBaseline() {
    m_bStop.store(true);
    host::SetEventObject(*m_pWake);
    m_consumer.join();
    CloseHandle(m_hWake);
  }

  void Push(Element element) {
    bool wasEmpty;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      wasEmpty = m_queue.empty();
      m_queue.push_back(std::move(element));
    }
    if (wasEmpty) host::SetEventObject(*m_pWake);
  }

  CLatencyRecord m_record;

 private:
  void Consume() {
    m_record.SetConsumerThread();
    host::CWaitSet wake;
    wake.Assign(&m_hWake, 1);
    while (!m_bStop.load()) {
      Element element{};
      bool taken = false;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_queue.empty()) {
          element = std::move(m_queue.front());
          m_queue.pop_front();
          taken = true;
        }
      }
      if (taken) {
        m_record.Record(Stamp(element));
      } else {
        wake.WaitAny(INFINITE);
      }
    }
  }

  std::mutex m_lock;
  std::deque<Element> m_queue;
  std::atomic<bool> m_bStop{false};
  HANDLE m_hWake;
  std::shared_ptr<host::CEvent> m_pWake;
  std::thread m_consumer;
};

using CSharedDequeBaseline = CDequeBaseline<std::shared_ptr<const CStamp>>;
using CPlainDequeBaseline = CDequeBaseline<CStamp>;

constexpr size_t kFloodBatch = 1000;

// Publishes as fast as it can; the time includes the consumer catching up at the end of each
// batch. The latency of a message here includes the time it waited behind the ones before it.
// Returns the messages a second of the timed loop.
template <class Consumer, class Send>
double Flood(benchmark::State& state, Consumer& consumer, CLatencyRecord& record, Send send) {
  const CPinnedPublisher pinned;
  // The pools and queues grow to the working set before the count starts.
  for (size_t i = 0; i < 4 * kFloodBatch; ++i) send(consumer, NowNs(), static_cast<unsigned int>(i));
  record.WaitFor(4 * kFloodBatch, true);
  record.Reset(static_cast<size_t>(state.max_iterations) * kFloodBatch + kFloodBatch);
  size_t published = 0;
  CAllocationCount allocations;
  const long sleeps = record.GetConsumerSleeps();
  const double start = NowNs();
  for (auto _ : state) {
    for (size_t i = 0; i < kFloodBatch; ++i) send(consumer, NowNs(), static_cast<unsigned int>(published++));
    record.WaitFor(published, true);
  }
  const double elapsedNs = NowNs() - start;
  state.counters["sleeps_per_msg"] =
      published ? static_cast<double>(record.GetConsumerSleeps() - sleeps) / static_cast<double>(published) : 0.0;
  allocations.Report(state, published);
  state.SetItemsProcessed(static_cast<int64_t>(published));
  state.counters["msgs_per_s"] = benchmark::Counter(static_cast<double>(published), benchmark::Counter::kIsRate);
  record.Report(state, published);
  return elapsedNs > 0 ? static_cast<double>(published) * 1e9 / elapsedNs : 0.0;
}

// How each consumer is sent one message: published on the bus, or pushed onto the baseline's deque.
void SendToModule(Module&, double stamp, unsigned int sequence) { Publish(stamp, sequence); }
void SendToModuleOneBlock(Module&, double stamp, unsigned int sequence) { PublishOneBlock(stamp, sequence); }
void SendToBaseline(CSharedDequeBaseline& baseline, double stamp, unsigned int sequence) {
  baseline.Push(std::make_shared<const CStamp>(CStamp{stamp, sequence}));
}
void SendToBaseline(CPlainDequeBaseline& baseline, double stamp, unsigned int sequence) {
  baseline.Push(CStamp{stamp, sequence});
}

// One flood of each kind, on a consumer of its own.
double FloodBus(benchmark::State& state) {
  Module bench;
  return Flood(state, bench, bench.module->m_record, SendToModule);
}
double FloodBusOneBlock(benchmark::State& state) {
  Module bench;
  return Flood(state, bench, bench.module->m_record, SendToModuleOneBlock);
}
template <class Baseline>
double FloodBaseline(benchmark::State& state) {
  Baseline baseline;
  return Flood(state, baseline, baseline.m_record,
               [](Baseline& b, double stamp, unsigned int sequence) { SendToBaseline(b, stamp, sequence); });
}

void BM_FloodToAQueuedModule(benchmark::State& state) { FloodBus(state); }
BENCHMARK(BM_FloodToAQueuedModule)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FloodToAQueuedModuleOneBlock(benchmark::State& state) { FloodBusOneBlock(state); }
BENCHMARK(BM_FloodToAQueuedModuleOneBlock)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FloodBaselineMutexDeque(benchmark::State& state) { FloodBaseline<CSharedDequeBaseline>(state); }
BENCHMARK(BM_FloodBaselineMutexDeque)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FloodBaselineMutexDequePlainValues(benchmark::State& state) { FloodBaseline<CPlainDequeBaseline>(state); }
BENCHMARK(BM_FloodBaselineMutexDequePlainValues)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One message at a time: publish, then spin until it has been handled. The latency is that of a
// consumer woken from its wait.
template <class Consumer, class Send>
void SingleMessages(benchmark::State& state, Consumer& consumer, CLatencyRecord& record, Send send) {
  const CPinnedPublisher pinned;
  record.Reset(static_cast<size_t>(state.max_iterations) + 1);
  size_t published = 0;
  for (auto _ : state) {
    send(consumer, NowNs(), static_cast<unsigned int>(published++));
    record.WaitFor(published, false);
  }
  state.SetItemsProcessed(static_cast<int64_t>(published));
  record.Report(state, published);
}

void BM_SingleMessageLatencyToAQueuedModule(benchmark::State& state) {
  Module bench;
  SingleMessages(state, bench, bench.module->m_record, SendToModule);
}
BENCHMARK(BM_SingleMessageLatencyToAQueuedModule)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SingleMessageLatencyBaselineMutexDeque(benchmark::State& state) {
  CSharedDequeBaseline baseline;
  SingleMessages(state, baseline, baseline.m_record, [](CSharedDequeBaseline& b, double stamp, unsigned int sequence) {
    SendToBaseline(b, stamp, sequence);
  });
}
BENCHMARK(BM_SingleMessageLatencyBaselineMutexDeque)->UseRealTime()->Unit(benchmark::kMicrosecond);

class CCounter : public CMessageTrigger {
 public:
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CStamp> payload) override { m_sum += payload->m_Param; }
  unsigned long long m_sum = 0;
};

class CQueuedCounter : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CStamp> payload) override { m_sum += payload->m_Param; }
  unsigned long long m_sum = 0;
};

// Runs `once` for every iteration after a warm-up that lets the pools grow, and reports the heap
// allocations per iteration.
template <class Once>
void SteadyState(benchmark::State& state, Once once) {
  for (unsigned int i = 0; i < 1000; ++i) once(i);
  unsigned int sequence = 0;
  CAllocationCount allocations;
  for (auto _ : state) once(sequence++);
  allocations.Report(state, static_cast<size_t>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}

// Publishing to a queued handler and processing the message on the same thread.
void BM_PublishAndHandleOnOneThreadQueued(benchmark::State& state) {
  CQueuedCounter handler;
  SubscribeToMessage<CStamp>(&handler);
  SteadyState(state, [&](unsigned int sequence) {
    Publish(0.0, sequence);
    handler.ProcessNextMessage();
  });
  benchmark::DoNotOptimize(handler.m_sum);
  UnsubscribeFromMessage<CStamp>(&handler);
}
BENCHMARK(BM_PublishAndHandleOnOneThreadQueued);

// Publishing to a trigger handler, which handles the message at once on the publishing thread.
void BM_PublishAndHandleOnOneThreadTrigger(benchmark::State& state) {
  CCounter handler;
  SubscribeToMessage<CStamp>(&handler);
  SteadyState(state, [](unsigned int sequence) { Publish(0.0, sequence); });
  benchmark::DoNotOptimize(handler.m_sum);
  UnsubscribeFromMessage<CStamp>(&handler);
}
BENCHMARK(BM_PublishAndHandleOnOneThreadTrigger);

void BM_SyncPublishToFourSubscribers(benchmark::State& state) {
  CCounter counters[4];
  for (CCounter& counter : counters) SubscribeToMessage<CStamp>(&counter);
  SteadyState(state, [](unsigned int sequence) {
    (new CMessage<CStamp>(MakePooled<CStamp>(CStamp{0.0, sequence})))->PublishSynchronous();
  });
  for (CCounter& counter : counters) {
    benchmark::DoNotOptimize(counter.m_sum);
    UnsubscribeFromMessage<CStamp>(&counter);
  }
}
BENCHMARK(BM_SyncPublishToFourSubscribers);

// The whole life of a message that reaches nobody: its payload and message blocks, its
// publication and freeing.
void BM_MessageLifePooled(benchmark::State& state) {
  SteadyState(state, [](unsigned int sequence) { Publish(1.0, sequence); });
}
BENCHMARK(BM_MessageLifePooled);

// The same with the payload inside its message: one block.
void BM_MessageLifeOneBlock(benchmark::State& state) {
  SteadyState(state, [](unsigned int sequence) { PublishOneBlock(1.0, sequence); });
}
BENCHMARK(BM_MessageLifeOneBlock);

// The same objects from the heap: a payload, a message and a shared pointer to it, made and freed.
void BM_MessageLifeHeap(benchmark::State& state) {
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
BENCHMARK(BM_MessageLifeHeap);

// The alternating rounds: each round of each kind floods kRoundBatches batches once; the rates of
// a kind's rounds are kept by its name, and its last round reports "rounds_median_msgs_per_s" and
// "rounds_spread" (fastest round over slowest).
constexpr int kRounds = 7;
constexpr int kRoundBatches = 2000;

std::map<std::string, std::vector<double>>& RoundRates() {
  static std::map<std::string, std::vector<double>> rates;
  return rates;
}

void RecordRound(benchmark::State& state, const std::string& kind, double rate) {
  std::vector<double>& rates = RoundRates()[kind];
  rates.push_back(rate);
  if (rates.size() != kRounds) return;
  std::vector<double> sorted = rates;
  std::sort(sorted.begin(), sorted.end());
  state.counters["rounds_median_msgs_per_s"] = sorted[sorted.size() / 2];
  state.counters["rounds_spread"] = sorted.front() > 0 ? sorted.back() / sorted.front() : 0.0;
}

const bool g_bRoundsRegistered = [] {
  using RoundFunction = double (*)(benchmark::State&);
  const std::pair<const char*, RoundFunction> kinds[] = {
      {"Bus", &FloodBus},
      {"BusOneBlock", &FloodBusOneBlock},
      {"SharedDeque", &FloodBaseline<CSharedDequeBaseline>},
      {"PlainDeque", &FloodBaseline<CPlainDequeBaseline>},
  };
  for (int round = 1; round <= kRounds; ++round) {
    for (const auto& [kind, function] : kinds) {
      const std::string name = std::string("BM_FloodRounds/") + kind + "/round:" + std::to_string(round);
      const std::string key = kind;
      const RoundFunction run = function;
      benchmark::RegisterBenchmark(name.c_str(),
                                   [key, run](benchmark::State& state) { RecordRound(state, key, run(state)); })
          ->Iterations(kRoundBatches)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
