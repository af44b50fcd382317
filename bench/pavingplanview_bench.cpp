// The paving plan view's display cycle at 800x480 while it auto-pans after the machine over a
// design of 100,000 linework vertices (1,000 wandering polylines across 2 km, the design's main
// store): each frame the machine has moved out of the view's margins, so the view pans and the
// linework is drawn again. Reports the p50 and p99 of a cycle (goal p99 under 20 ms) and the heap
// allocations of a warm cycle (goal 0; the solution's own publication is not counted), with the
// scale bar shown and hidden: its label goes through the platform's text drawing, which
// allocates.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "HeapAllocations.h"
#include "Kavren/guidance/PlanViewMap.h"
#include "Kavren/guidance/ScaleArtist.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "settings/AppSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kLines = 1000;
constexpr int kVerticesPerLine = 100;
constexpr double kSiteMetres = 2000;

class CBenchMap : public kavren::CPlanViewMap {
 public:
  using CPlanViewMap::CPlanViewMap;
  void ThreadBody() override {}
};

std::shared_ptr<const CGraphicalEntityStoreMessage> GenerateDesign(const CIntegerSpace& space) {
  std::mt19937 random(42);
  std::uniform_real_distribution<double> place(-kSiteMetres / 2, kSiteMetres / 2);
  std::uniform_real_distribution<double> step(-3, 3);
  auto store = std::make_shared<CGraphicalEntityStore>(4, true);
  for (int line = 0; line < kLines; ++line) {
    auto* entity = new CPolylineEntity();
    double x = place(random), y = place(random);
    // Every tenth line runs along the machine's path, so that every frame has linework in it.
    if (line % 10 == 0) {
      x = step(random) * 20;
      y = -kSiteMetres / 2 + line;
    }
    for (int v = 0; v < kVerticesPerLine; ++v) {
      entity->AddPoint(space.WorldToInteger(space.GetOriginX() + x, space.GetOriginY() + y));
      x += step(random);
      y += step(random) + 2;
    }
    entity->UpdateExtent();
    store->AddEntity(entity);
  }
  return std::make_shared<const CGraphicalEntityStoreMessage>(CGraphicalEntityStoreMessage::eDesignLinework,
                                                              std::move(store));
}

void PublishSolution(double x, double y) {
  auto solution = std::make_shared<C3DSolution>();
  solution->m_frames.resize(1);
  CMachineFrame& frame = solution->m_frames[0];
  frame.m_origin = {x, y, 100};
  frame.m_xAxis = {1, 0, 0};
  frame.m_yAxis = {0, 1, 0};
  frame.m_zAxis = {0, 0, 1};
  solution->m_points[0] = frame.m_origin;
  solution->m_dHeading = 0;
  (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(std::move(solution))))->Publish();
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}

void BM_PavingPlanViewAutoPan(benchmark::State& state) {
  host::GetScreen().Resize(kWidth, kHeight);
  store::CAppSettings settings;
  kavren::DeclareKeys(settings);
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  keys.MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  keys.PlanViewEnableRotation.SetValue(0, nullptr);
  kavren::GetLatestValueStore();
  CDrivenTickClock clock;
  HANDLE start = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HDC control = host::CreateScreenDC(POINT{0, 0}, nullptr);
  {
    CBenchMap map(start);
    map.SetSize(kWidth, kHeight);
    map.InitialiseCanvas();
    map.OnScreenWindowMessage(control, CRect(0, 0, kWidth, kHeight));
    const CIntegerSpace space(600000, 5200000);
    map.ProcessMessage(std::make_shared<const CPlanViewMapIntegerSpace>(space));
    map.ProcessMessage(GenerateDesign(space));
    map.ProcessMessage(std::make_shared<const CCalibrationMeasureupSolution>());
    map.CentreOn(600000, 5200000 - kSiteMetres / 2, 25);
    map.GetScaleArtist()->SetVisible(state.range(0) != 0);
    // Each frame moves the machine 60 m north: past the 50 m view, so every frame pans.
    double y = 5200000 - kSiteMetres / 2;
    for (int warm = 0; warm < 4; ++warm) {
      clock.Advance(200);
      PublishSolution(600000, y += 60);
      map.RunDisplayCycle();
    }
    std::vector<double> cycles;
    cycles.reserve(1 << 16);
    unsigned long long allocations = 0;
    for (auto _ : state) {
      clock.Advance(200);
      if (y > 5200000 + kSiteMetres / 2 - 100) y = 5200000 - kSiteMetres / 2;
      PublishSolution(600000, y += 60);
      const unsigned long long before = bench_heap::HeapAllocations();
      const auto begin = Clock::now();
      map.RunDisplayCycle();
      const auto end = Clock::now();
      allocations += bench_heap::HeapAllocations() - before;
      if (cycles.size() < cycles.capacity())
        cycles.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    state.counters["p50_ms"] = Percentile(cycles, 0.5);
    state.counters["p99_ms"] = Percentile(cycles, 0.99);
    state.counters["allocations_per_cycle"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  }
  host::DeleteScreenDC(control);
  CloseHandle(start);
  kavren::DeleteLatestValueStore();
  kavren::ClearLatestValues();
  kavren::ReleasePavingKeys(settings);
}
BENCHMARK(BM_PavingPlanViewAutoPan)
    ->ArgName("scale_bar")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
