// The office synchronisation's progress path: a run's progress reports over the bus to the FTP
// manager's thread, which turns each into the display's one line and percentage and hands it on
// as the newest update (the latest-value record the progress dialog opens with).
//
// TenThousandReportsBurst: 10,000 upload reports published as fast as one thread can, timed until
// the newest update shows the last of them: the path's capacity ("reports_per_s"); the queue takes
// up what the manager has not handled yet. TenThousandReportsPaced: the same at 10,000 reports a
// second. Goal: the paced run keeps up, its manager queue peak ("queue_peak") a handful of reports,
// and the display reads one newest update however many came.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Kelvor/sync/FTPManager.h"
#include "Kelvor/sync/FTPSyncMessages.h"
#include "Kelvor/sync/testing/SyncStrings.h"
#include "SharedLib/bus/Message.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace {

// A run that only holds the manager in its running state until released.
class CHeldRun final : public CWorkerThread {
 public:
  explicit CHeldRun(HANDLE release) : CWorkerThread(nullptr), m_hRelease(release) {}
  ~CHeldRun() override { EndThreadBeforeDestruction(); }
  DWORD GetThreadNumber() const override { return 60; }
  DWORD ThreadFunction() override {
    WaitForSingleObject(m_hRelease, INFINITE);
    return 0;
  }

 private:
  HANDLE m_hRelease;
};

// The newest update only, replaced in place as the latest-value store keeps it.
struct CLatestUpdate {
  std::mutex m_lock;
  std::string m_strText;
  std::atomic<int> m_nUpdates{0};
};

// Reports published as fast as the run thread can (burst) or one every 100 us (paced: 10,000 a
// second, the rate the goal names).
void RunReports(benchmark::State& state, bool paced) {
  FTP::testing::CSyncStrings strings;
  const HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const HANDLE start = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  CLatestUpdate latest;
  FTP::CFTPManagerServices services;
  services.m_fnIsLinkUp = [] { return true; };
  services.m_fnMakeRun = [release](FTP::Event&, std::atomic<DWORD>*, HANDLE) {
    return std::make_unique<CHeldRun>(release);
  };
  services.m_fnRegisterTimeout = [](std::shared_ptr<const CRegisterTimeoutMessage>) {};
  services.m_fnWatchdogSettings = [] { return FTP::CWatchdogSettings{}; };
  services.m_fnPublishUI = [&latest](const std::string& text, int) {
    std::lock_guard<std::mutex> guard(latest.m_lock);
    latest.m_strText = text;
    ++latest.m_nUpdates;
  };
  auto manager = std::make_unique<FTP::CFTPManagerThread>(start, std::move(services));
  manager->Start();
  // Subscribed once its thread waits for messages.
  WaitForSingleObject(manager->GetWaitingEvent(), 10000);
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<CUIEvent>(
       std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(FTP::kStartSyncEvent), 0})))
      ->Publish();
  while (latest.m_nUpdates == 0) std::this_thread::yield();  // the run's first status

  constexpr int kReports = 10000;
  size_t peak = 0;
  for (auto _ : state) {
    FTP::PublishTotals(kReports, kReports * 100);
    auto due = std::chrono::steady_clock::now();
    for (int i = 1; i <= kReports; ++i) {
      if (paced) {
        due += std::chrono::microseconds(100);
        while (std::chrono::steady_clock::now() < due) {
        }
      }
      FTP::UpdateProgress(FTP::eUploading, "Machine Data\\file" + std::to_string(i) + ".dxf", i, 100, 100);
      peak = std::max(peak, manager->GetQueueLength());
    }
    const std::string last = "file" + std::to_string(kReports) + ".dxf";
    for (;;) {
      std::lock_guard<std::mutex> guard(latest.m_lock);
      if (latest.m_strText.find(last) != std::string::npos) break;
    }
  }
  state.counters["reports_per_s"] = benchmark::Counter(
      static_cast<double>(kReports) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["queue_peak"] = static_cast<double>(peak);
  SetEvent(release);
  manager->Die(10000);
  manager.reset();
  CloseHandle(release);
  CloseHandle(start);
}
void BM_TenThousandReportsBurst(benchmark::State& state) { RunReports(state, false); }
void BM_TenThousandReportsPaced(benchmark::State& state) { RunReports(state, true); }
BENCHMARK(BM_TenThousandReportsBurst)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TenThousandReportsPaced)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
