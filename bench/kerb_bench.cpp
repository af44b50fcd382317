// The kerb-and-gutter machine's orientation filter: one yaw update of the 3x3 Kalman filter
// (predict, correct with heading and gyro, publish the pooled diagnostics record), as the running
// positioning does once per gyro reading, with a heading and with the gyro alone.
// Goal: the update under 2 µs with no heap allocation once warm.
//
// One running kerb epoch ("KerbEpoch"): a tilt and a gyro reading, then a total-station sample
// that makes the running state's solve, the valve drives of the model 1 machine and the
// navigation values against a two-leg line. Reports the 99th percentile of the time per epoch
// ("p99_us", goal under 500) and the heap allocations per epoch (goal 0; the line guidance's
// per-query element-distance cache allocates today).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/kerb/KerbAndGutterPositioningEngine.h"
#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/kerb/OrientationKalmanFilter.h"
#include "Kavren/kerb/TargetCentre.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/testing/BackgroundSearchSupport.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapAllocations.h"

namespace {

void KalmanUpdate(benchmark::State& state) {
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 4e-4);
  filter.Reset(1.0, 1e-4, 0.01, 1e-6);
  for (int i = 0; i < 100; ++i) filter.UpdateWithAngle(1.0, 1e-4, 0.012, 0.1);  // warm the pools
  const unsigned long long before = bench_heap::HeapAllocations();
  unsigned step = 0;
  for (auto _ : state) {
    // Headings that scatter about a steady course, as a standing machine's compass gives them.
    const double angle = 1.0 + 1e-3 * static_cast<double>(step++ % 7);
    benchmark::DoNotOptimize(filter.UpdateWithAngle(angle, 1e-4, 0.012, 0.1));
  }
  state.counters["allocations/update"] = benchmark::Counter(static_cast<double>(bench_heap::HeapAllocations() - before),
                                                            benchmark::Counter::kAvgIterations);
}
BENCHMARK(KalmanUpdate);

void KalmanUpdateWithoutAngle(benchmark::State& state) {
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 4e-4);
  filter.Reset(1.0, 1e-4, 0.01, 1e-6);
  for (int i = 0; i < 100; ++i) filter.UpdateWithAngle(kNoValue, 1e-4, 0.012, 0.1);
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(filter.UpdateWithAngle(kNoValue, 1e-4, 0.012, 0.1));
  state.counters["allocations/update"] = benchmark::Counter(static_cast<double>(bench_heap::HeapAllocations() - before),
                                                            benchmark::Counter::kAvgIterations);
}
BENCHMARK(KalmanUpdateWithoutAngle);

using namespace kavren;

class CBenchSet : public CKerbAndGutterSensorSet {
 public:
  using CKerbAndGutterSensorSet::CKerbAndGutterSensorSet;
  using CKerbAndGutterSensorSet::UseMeasureupSolution;
};

// The I/O manager's part of an epoch: solve, drive, publish the navigation values.
class CEpochProcessing : public CPositionProcessingHandler {
 public:
  bool ProcessPosition() override {
    if (!m_pSet->CalculateSolution(m_solution)) return false;
    m_pInterface->ProcessSolution(m_solution);
    m_pEngine->PublishNavigationParameters(m_solution);
    ++m_nSolutions;
    return true;
  }
  const void* GetOutputState() override { return m_pInterface->GetOutputState(); }

  CKerbAndGutterSensorSet* m_pSet = nullptr;
  std::shared_ptr<CKerbAndGutterControlSystemInterface> m_pInterface;
  std::shared_ptr<CKerbAndGutterPositioningEngine> m_pEngine;
  C3DSolution m_solution;
  size_t m_nSolutions = 0;
};

C3DCoord Strike(const C3DCoord& centre) {
  return centre + GetTargetCentreCorrection(centre, {0, 0, 1}, {0, 0, 0}) * kTargetCentreOffset;
}

void KerbEpoch(benchmark::State& state) {
  store::CAppSettings store;
  DeclareKeys(store);
  CPavingKeys& keys = GetPavingKeys();
  keys.YawSamplesToAverage.SetValue(3, nullptr);
  keys.YawUseCompass.Set(false, nullptr);
  keys.KerbHasSideshift.Set(false, nullptr);
  CDrivenTickClock clock;
  {
    // A machine facing east on the first leg of the line, 0.3 m to its right.
    auto measureup = std::make_shared<CCalibrationMeasureupSolution>();
    measureup->m_frontTarget = {0.3, 6, 0.1};
    measureup->m_rearMastDirection = measureup->m_frontMastDirection = {0, 0, 1};
    measureup->m_moldExit = {0.3, -1, -2.5};
    measureup->m_moldBackPoint = {0.3, 0.5, -2.5};
    measureup->m_dRearMastLength = -2.5;
    KeepLatestMessage::GetLatest<CCalibrationMeasureupSolution>::GetRecord().m_pMessage = measureup;
    const CMachineFrame truth{{5, -0.3, 1}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}};

    CEpochProcessing processing;
    processing.m_pEngine = std::make_shared<CKerbAndGutterPositioningEngine>();
    auto line = search_testing::MakeLine(1);
    for (CGuidableLineDesign* design :
         {static_cast<CGuidableLineDesign*>(processing.m_pEngine->GetKerbLine().get()),
          static_cast<CGuidableLineDesign*>(processing.m_pEngine->GetKerbSurface().get())})
      design->ProcessMessage(std::shared_ptr<const CGuidableLine>(line));
    processing.m_pInterface = CreateKerbControlInterface(eQuillonQ36, nullptr, processing.m_pEngine);
    for (CGuidableLineDesign* design :
         {static_cast<CGuidableLineDesign*>(processing.m_pEngine->GetKerbLine().get()),
          static_cast<CGuidableLineDesign*>(processing.m_pEngine->GetKerbSurface().get())})
      for (size_t i = 0; i < design->GetHandleCount(); ++i) {
        auto result = std::make_shared<CBestElementResult>(line, line->GetHead(), line->GetLineID());
        result->m_nFirstValue = static_cast<int32_t>(design->GetGuidanceHandle(i)->GetID());
        design->ProcessMessage(std::shared_ptr<const CBestElementResult>(result));
      }
    processing.m_pInterface->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
        CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(133), 0u}));
    CBenchSet set(nullptr, &processing);
    processing.m_pSet = &set;
    set.UseMeasureupSolution(measureup);

    CQYJSensorData sample;
    sample.SetStatus(0);
    sample.m_sensor = truth.m_origin;
    auto epoch = [&](const C3DCoord& measured) {
      clock.Advance(100);
      set.OnTiltData(0, 0, clock.Now());
      set.OnGyroData(0, 0, 0.001, clock.Now());
      sample.SetTimeStamp(clock.Now());
      sample.m_target = measured;
      set.OnTotalStationData(sample);
    };
    const C3DCoord rear = Strike(truth.m_origin);
    const C3DCoord front = Strike(ApplyFrame(truth, measureup->m_frontTarget));
    epoch(rear);
    for (const C3DCoord* p : {&rear, &front, &rear})
      for (int i = 0; i < 3; ++i) epoch(*p);
    for (int i = 0; i < 100; ++i) epoch(rear);  // warm the pools
    if (std::string(set.GetState().GetClassName()) != "CPositioningCalcState") {
      state.SkipWithError("the positioning is not running");
      return;
    }
    std::vector<double> durations;
    durations.reserve(1 << 20);
    const size_t solutionsBefore = processing.m_nSolutions;
    const unsigned long long allocationsBefore = bench_heap::HeapAllocations();
    size_t epochs = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      epoch(rear);
      const auto end = std::chrono::steady_clock::now();
      if (durations.size() < durations.capacity())
        durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      ++epochs;
    }
    const unsigned long long allocations = bench_heap::HeapAllocations() - allocationsBefore;
    std::sort(durations.begin(), durations.end());
    state.counters["p99_us"] =
        durations.empty() ? 0 : durations[std::min(durations.size() - 1, durations.size() * 99 / 100)];
    state.counters["allocs_per_epoch"] = epochs ? static_cast<double>(allocations) / static_cast<double>(epochs) : 0.0;
    state.counters["solutions_per_epoch"] =
        epochs ? static_cast<double>(processing.m_nSolutions - solutionsBefore) / static_cast<double>(epochs) : 0.0;
  }
  KeepLatestMessage::GetLatest<CCalibrationMeasureupSolution>::GetRecord() = {};
  ReleasePavingKeys(store);
}
BENCHMARK(KerbEpoch);

}  // namespace
