// The guidable line's two searches on lines of straight, arc and smoothed elements: the guidance
// calculation per epoch of a machine driving along the line at 10 Hz (2 m/s, so 0.2 m an epoch)
// with its handle, and the full best-element search from scratch; the navigation processor's
// whole horizontal guidance of a position on such a line, with its 99th percentile; and one pass
// of the background alignment search (the search and the published result) at a random point
// near the line.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/alignmentsearch/AlignmentBackgroundSearchThread.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/processor/HorizontalGuidance.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

constexpr int32_t kStep = 15000;  // 1.5 m per element

// A smoothed polyline of one span from p0 to p1 with the given slopes.
class CSmoothedSpan : public CSmoothedPolylineEntity {
 public:
  CSmoothedSpan(const CIntegerPoint& p0, const CIntegerPoint& p1, const EntitySmoothingPair& slopes)
      : CSmoothedPolylineEntity(2) {
    m_vecPoints = {p0, p1};
    UpdateExtent();
    SetSmoothing(0, slopes);
  }
};

// A line of n elements after its start point: straight, arc and smoothed in turn, zig-zagging.
std::unique_ptr<CGuidableLine> MakeLine(int n) {
  CGuidableGraphicalEntityList list(0, false);
  CIntegerPoint at{0, 0};
  for (int i = 0; i < n; ++i) {
    const CIntegerPoint next{at.x + kStep, (i % 2) ? 0 : 3000};
    CGraphicalEntity* entity = nullptr;
    switch (i % 3) {
      case 0:
        entity = CreateLineworkEntity(eLineworkPolyline, 0, false);
        entity->AddPoint(at);
        entity->AddPoint(next);
        break;
      case 1: {
        const CIntegerPoint centre{(at.x + next.x) / 2, (at.y + next.y) / 2};
        entity = new CArcEntity({2 * centre.x - at.x, 2 * centre.y - at.y}, at, centre, false);
        break;
      }
      default: entity = new CSmoothedSpan(at, next, {0.1f, -0.1f}); break;
    }
    list.PushBack(entity);
    CGraphicalEntity::Release(entity);
    at = *CGuidableGraphicalEntityList::OrientedEnd(*entity);
  }
  return std::make_unique<CGuidableLine>(list, CIntegerSpace(), 0, false, 0, 0);
}

void BM_CalculateGuidance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::unique_ptr<CGuidableLine> line = MakeLine(n);
  auto handle = line->CreateGuidanceHandle();
  const double length = n * kStep * 0.0001;
  double x = 0.1;
  handle->SetCurrentElement(line->FindBestElement(x, 0.1));
  CGuidableElementLocation location;
  int64_t guided = 0;
  for (auto _ : state) {
    x += 0.2;
    if (x > length - 1) {
      x = 0.1;
      handle->SetCurrentElement(line->FindBestElement(x, 0.1));
    }
    guided += line->CalculateGuidance(handle, x, 0.1, location);
    benchmark::DoNotOptimize(location);
  }
  state.counters["guided"] = benchmark::Counter(static_cast<double>(guided) / state.iterations());
}
BENCHMARK(BM_CalculateGuidance)->Arg(1000)->Arg(10000)->Arg(65535);

void BM_FindBestElement(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::unique_ptr<CGuidableLine> line = MakeLine(n);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> along(0.5, n * kStep * 0.0001 - 0.5), across(-2.0, 2.0);
  state.counters["elements"] = line->GetElementCount();
  for (auto _ : state) {
    double distance = 0;
    benchmark::DoNotOptimize(line->FindBestElement(along(random), across(random), &distance));
  }
}
BENCHMARK(BM_FindBestElement)->Arg(1000)->Arg(10000)->Arg(65535)->Unit(benchmark::kMicrosecond);

void BM_AlignmentSearchPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::shared_ptr<const CGuidableLine> line = MakeLine(n);
  std::mt19937 random(12);
  std::uniform_real_distribution<double> along(0.5, n * kStep * 0.0001 - 0.5), across(-2.0, 2.0);
  auto position = std::make_shared<CMachinePosition>(0);
  CNormalAlignmentBackgroundSearchThread search(
      nullptr, [&position](DWORD) { return std::shared_ptr<const CMachinePosition>(position); },
      CAlignmentSearchSettings());
  search.ProcessMessage(line);
  for (auto _ : state) {
    position->LeftPosition = {along(random), across(random), 0};
    search.RunTurn();
  }
  state.counters["passes"] = benchmark::Counter(search.GetPassCount());
}
BENCHMARK(BM_AlignmentSearchPass)->Arg(65000)->Unit(benchmark::kMicrosecond);

// One position a 10 Hz epoch along the line, blade 3 m wide square to it, focus on its centre;
// p99_us is the 99th percentile of the per-position times.
void BM_HorizontalGuidancePerPosition(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::shared_ptr<const CGuidableLine> line = MakeLine(n);
  CVerticalGuidanceValues values;
  CHorizontalGuidanceInputs inputs;
  inputs.m_pValues = &values;
  inputs.m_dBladeWidth = 3;
  inputs.m_activeLine = {line, line->CreateGuidanceHandle()};
  CHorizontalGuidanceCalculator calculator;
  const double length = n * kStep * 0.0001;
  double x = 0.1;
  inputs.m_activeLine.m_pHandle->SetCurrentElement(line->FindBestElement(x, 0.1));
  std::vector<double> times;
  times.reserve(1 << 20);
  for (auto _ : state) {
    x += 0.2;
    if (x > length - 1) {
      x = 0.1;
      inputs.m_activeLine.m_pHandle->SetCurrentElement(line->FindBestElement(x, 0.1));
    }
    auto position = std::make_shared<CMachinePosition>(0, 2);
    position->LeftPosition = {x, 1.6, 0};
    position->RightPosition = {x, -1.4, 0};
    position->CentrePosition = {x, 0.1, 0};
    position->BladeOrientation = position->VelocityAzimuth = kHalfPi;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(calculator.Compute(inputs, position, true));
    const auto end = std::chrono::steady_clock::now();
    if (times.size() < times.capacity())
      times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  if (!times.empty()) {
    const size_t at = std::min(times.size() - 1, times.size() * 99 / 100);
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(at), times.end());
    state.counters["p99_us"] = times[at];
  }
}
BENCHMARK(BM_HorizontalGuidancePerPosition)->Arg(65000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
