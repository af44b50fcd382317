// Production reporting on a soil compactor in intelligent-compaction mode 2 (every trigger, mask
// 0xE7F): one position cycle of the reporting thread (the history look-up, the triggers fed, a
// time record and the changed points and compaction values written into the open file), with
// the heap allocations per cycle; and the flush of a file of about 1 MB to the card (the
// identity records, the dictionary, the file job writing it through a temporary name).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/reporting/ProductionReportingThread.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapAllocations.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace P = regid::Production;

struct SReporting {
  SReporting() {
    host::SetSystemRoot(host::testing::MakeTemporaryFolder("production-reporting-bench"));
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 2);
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting, 2);
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "Roller 5", eLogNever);
    WriteUShort(ESection::eProduction, P::FileFlushRateSeconds, 60000, eLogNever);
    WriteUShort(ESection::eProduction, P::KZQLatency, 1, eLogNever);
    registry.Set(ESection::eProduction, P::ProductionReportingStatus, true);
    registry.Set(ESection::eProduction, P::SendFilesToServer, false);
    reporting::SProductionReportingServices services;
    services.m_strVersion = "1.0";
    services.m_publishJob = [](CThreadedJob* job) {
      job->Run();
      delete job;
    };
    thread = std::make_unique<reporting::CProductionReportingThread>(nullptr, 0xE7F, std::move(services));
    thread->BeginThread();
    status->SetAccuracy(4, 5);
    for (int i = 0; i < 64; ++i) pool[i] = Make(i);
  }
  ~SReporting() { thread->EndThread(); }

  std::shared_ptr<CCompactorMachinePosition> Make(int i) {
    auto p = std::make_shared<CCompactorMachinePosition>(0);
    p->LeftPosition = {0.5 * (i % 7), 0.3 * i, 100 + 0.01 * i};
    p->RightPosition = {2 + 0.5 * (i % 7), 0.3 * i, 100};
    p->m_nMachineGear = 1 + i % 3;
    p->m_anCompaction[0] = static_cast<int16_t>(30 + i % 9);
    p->m_anCompaction[1] = static_cast<int16_t>(800 + 5 * (i % 11));
    p->m_anCompactionState[1] = i % 4;
    return p;
  }
  // The next position of the lane, stamped 100 ms on and recorded in the history as the
  // position calculation records it.
  std::shared_ptr<const CMachinePosition> Next() {
    clock.Advance(100);
    const CCompactorMachinePosition& model = *pool[n++ % 64];
    auto p = std::make_shared<CCompactorMachinePosition>(clock.Now());
    p->LeftPosition = model.LeftPosition;
    p->RightPosition = model.RightPosition;
    p->m_bGNSSDetailsPresent = 1;
    p->m_nLeftPositionType = 4;
    p->m_nMachineGear = model.m_nMachineGear;
    std::copy(std::begin(model.m_anCompaction), std::end(model.m_anCompaction), p->m_anCompaction);
    p->m_anCompactionState[1] = model.m_anCompactionState[1];
    p->SetStatus(status);
    RecordMachinePosition(p);
    return p;
  }

  CDrivenTickClock clock{10000};
  CMachineTestRegistry registry{32};
  std::shared_ptr<CMachinePositionStatus> status = std::make_shared<CMachinePositionStatus>();
  std::shared_ptr<CCompactorMachinePosition> pool[64];
  std::unique_ptr<reporting::CProductionReportingThread> thread;
  unsigned n = 0;
};

// The positions are made beforehand, outside the timing, so the timed part is the thread's own
// cycle; the history keeps only the newest two, so each is recorded just before its cycle.
void BM_PositionCycleAllTriggers(benchmark::State& state) {
  SReporting r;
  for (int i = 0; i < 512; ++i) r.thread->ProcessMessage(r.Next());  // the file's buffer has grown
  unsigned long long allocations = 0;
  int64_t cycles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto position = r.Next();
    const auto before = bench_heap::HeapAllocations();
    state.ResumeTiming();
    r.thread->ProcessMessage(position);
    state.PauseTiming();
    allocations += bench_heap::HeapAllocations() - before;
    ++cycles;
    state.ResumeTiming();
  }
  state.counters["allocations_per_cycle"] = static_cast<double>(allocations) / static_cast<double>(cycles);
}
BENCHMARK(BM_PositionCycleAllTriggers)->Unit(benchmark::kMicrosecond);

// About 1 MB of records in the open file, then the flush that puts it on the card.
void BM_FlushOneMegabyte(benchmark::State& state) {
  SReporting r;
  for (auto _ : state) {
    state.PauseTiming();
    while (r.thread->GetFilePosition() < 1000000) r.thread->ProcessMessage(r.Next());
    state.ResumeTiming();
    benchmark::DoNotOptimize(r.thread->FlushOutput());
    state.PauseTiming();
    r.thread->TakeUpWriteStatus();
    std::filesystem::remove_all(host::GetSystemRoot() + "/.Pass-Data");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}
BENCHMARK(BM_FlushOneMegabyte)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
