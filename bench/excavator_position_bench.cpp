// One cycle of the excavator position calculator on a 2D excavator with a dual-axis body sensor,
// separate boom, stick and linkage sensors and a tilting bucket: the arm chain, the tilt solve,
// the statuses, the not-a-number check, the history push and the publication to a listener.
// The readings change every cycle (the arm swings, the tilt moves) so that every branch of the
// chain runs. Over 100,000 cycles 100 ms apart it reports the median, 99th percentile and largest
// cycle time ("p50_us", "p99_us", "max_us") and the heap allocations per cycle after the warm-up
// ("heap_per_cycle", counted at the C library, which operator new also goes through).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/position/testing/TestExcavatorCalculator.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapAllocations.h"

namespace {

using C = CExcavatorMachinePositionCalculator;

class CPositionCounter : public CMessageInterface {
 public:
  CPositionCounter() { SubscribeToMessage<CMachinePosition>(this); }
  ~CPositionCounter() override { UnsubscribeFromMessage<CMachinePosition>(this); }
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override { message->DeliverTo(*this); }
  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition>) override { ++m_nPositions; }
  size_t m_nPositions = 0;
};

// The test excavator with a tilting bucket.
CExcavatorConfiguration BenchExcavator() {
  CExcavatorConfiguration c = MakeTestExcavatorConfiguration();
  CExcavatorBucketValues& b = c.m_bucket;
  b.Length_jk = 0.3;
  b.Length_Gi = 0;
  b.Length_Gj = 0.4;
  b.TiltMechanismStyle = 1;
  return c;
}

CTypicalSensorData Reading(int kind, double value, DWORD tick) {
  CTypicalSensorData r(kind, value, 0, 0);
  r.SetTimeStamp(tick);
  return r;
}

void BM_ExcavatorPositionCycle(benchmark::State& state) {
  constexpr int kCycles = 100000;
  constexpr int kWarmUp = 1000;
  CDrivenTickClock clock(100000);
  CScopedPositionStatusFacts facts;
  facts.Facts().m_bHas3DPositioning = false;
  facts.Facts().m_bIs3DSystem = false;
  facts.Facts().m_bIsExcavator = true;
  facts.Facts().m_bIs2DExcavator = true;
  auto settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  settings->Set({13, 0, 0, false, 0});
  C::CCollaborators collaborators;
  collaborators.pSettings = settings;
  CTestExcavatorCalculator calculator(std::move(collaborators), BenchExcavator());
  CPositionCounter listener;
  CHistoryClient* client = RegisterHistoryClient(500, 1000);

  std::vector<double> durations;
  durations.reserve(kCycles);
  unsigned long long heapBefore = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCycles + kWarmUp; ++i) {
      if (i == kWarmUp) heapBefore = bench_heap::HeapAllocations();
      clock.Advance(100);
      const DWORD now = clock.Now();
      const double swing = std::sin(i * 0.01);
      CPitchRollSensorData body(44, 0.02, -0.01, 0, 0, now);
      body.m_eUpdatedChannel = 2;
      calculator.OnDualAxisRecord(body);
      calculator.OnTypicalRecord(C::eBoomStore, Reading(36, 0.5 + 0.1 * swing, now));
      calculator.OnTypicalRecord(C::eStickStore, Reading(39, -1.4 + 3.141592653589793 + 0.1 * swing, now));
      calculator.OnTypicalRecord(C::eLinkageStore, Reading(41, -1.4 - 0.1 * swing, now));
      calculator.OnTypicalRecord(C::eTiltStore, Reading(42, 0.3 * swing, now));
      const auto start = std::chrono::steady_clock::now();
      calculator.CalculateAndPublish(now);
      const auto end = std::chrono::steady_clock::now();
      if (i >= kWarmUp) durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  const double heapCalls = static_cast<double>(bench_heap::HeapAllocations() - heapBefore);
  std::sort(durations.begin(), durations.end());
  state.counters["p50_us"] = durations[durations.size() / 2];
  state.counters["p99_us"] = durations[durations.size() * 99 / 100];
  state.counters["max_us"] = durations.back();
  state.counters["heap_per_cycle"] = heapCalls / kCycles;
  state.counters["positions"] = static_cast<double>(listener.m_nPositions);
  state.counters["tilt_taken"] = calculator.GetStore(C::eTiltSolutionStore).m_bFlags == 0 ? 1 : 0;
  UnregisterHistoryClient(client);
}
BENCHMARK(BM_ExcavatorPositionCycle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
