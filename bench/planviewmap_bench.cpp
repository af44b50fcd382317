// The plan-view map's display cycle at 800x480 over generated linework (10,000 and 100,000
// vertices in local pages across 20 km): the handling of a new machine position and the frame
// drawn after it, steady (the machine inside the margins), during an automatic pan step (every
// frame pans, so the background is drawn again), zoomed out to 25 km and turned a quarter turn.
// Each reports the p50 and p99 of a cycle (goal p99 under 20 ms, a tenth of the 200 ms cycle),
// the heap allocations of a warm cycle (goal 0) and the p99 time the cycle waited for the
// window's lock while a stand-in for the UI thread painted at 60 Hz. A second group rebuilds and
// draws a new section of the section views' design artist (goal under 2 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "HeapAllocations.h"
#include "Kelvor/views/CrossSectionDesignArtist.h"
#include "Kelvor/views/PagedLineworkArtist.h"
#include "Kelvor/views/PlanViewMap.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "NavigationEngineLib/testing/NoPagesScheme.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr double kSiteMetres = 20000;
constexpr int kPages = 20;
constexpr int kVerticesPerLine = 100;
constexpr uint32_t kScheme = 7;

class CBenchMap : public CPlanViewMap {
 public:
  using CPlanViewMap::CPlanViewMap;
  void ThreadBody() override {}
};

std::shared_ptr<const CMachinePosition> Position(double x, double y, double heading) {
  auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
  position->LeftPosition = {x - 1.5, y, 100};
  position->RightPosition = {x + 1.5, y, 100};
  position->CentrePosition = {x, y, 100};
  position->m_fourthPoint = {x, y, 100};
  position->MachOrientation = heading;
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(4, 5);
  position->SetStatus(std::move(status));
  return position;
}

// Wandering polylines spread over the site, in pages of channel 1.
std::vector<std::shared_ptr<const CPagedLineworkEntities>> GenerateLinework(int vertices) {
  std::mt19937 random(42);
  std::uniform_real_distribution<double> place(-kSiteMetres / 2, kSiteMetres / 2);
  std::uniform_real_distribution<double> step(-3, 3);
  std::vector<std::shared_ptr<const CPagedLineworkEntities>> pages;
  const int linesPerPage = std::max(1, vertices / kVerticesPerLine / kPages);
  const CIntegerSpace space;
  for (int page = 0; page < kPages; ++page) {
    auto store = std::make_unique<CGraphicalEntityStore>(6, false);
    for (int line = 0; line < linesPerPage; ++line) {
      auto* entity = new CPolylineEntity();
      double x = place(random), y = place(random);
      // Every fourth line runs through the machine's neighbourhood, so that the steady view has
      // linework in it too.
      if (line % 4 == 0) {
        x = step(random) * 20;
        y = step(random) * 20;
      }
      for (int v = 0; v < kVerticesPerLine; ++v) {
        entity->AddPoint(space.WorldToInteger(x, y));
        x += step(random) + 2;
        y += step(random);
      }
      entity->UpdateExtent();
      store->AddEntity(entity);
    }
    CPageKey key;
    key.x = static_cast<int16_t>(page);
    key.kind = ePageLineworkTile;
    pages.push_back(std::make_shared<CPagedLineworkEntities>(key, std::move(store), space, 1, kScheme));
  }
  return pages;
}

// Paints the map's picture the way the UI thread does, about 60 times a second.
class CPainter {
 public:
  explicit CPainter(CPlanViewMap& map) : m_map(map), m_thread([this] { Run(); }) {}
  ~CPainter() {
    m_bStop = true;
    m_thread.join();
  }

 private:
  void Run() {
    while (!m_bStop) {
      {
        std::lock_guard<CCriticalSection> guard(*m_map.GetSharedLock());
        m_map.Paint(nullptr, CRect(0, 0, kWidth, kHeight));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  CPlanViewMap& m_map;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

struct CBenchSetup {
  explicit CBenchSetup(int vertices) {
    host::GetScreen().Resize(kWidth, kHeight);
    m_registry.BuildSections(24, false);
    SetApplicationRegistry(&m_registry);
    CKelvorRegKey* planView = GetPlanViewRegKey();
    planView->SetBool(regid::PlanView::UseAutoPan, true, 0);
    planView->SetBool(regid::PlanView::RotateEnabled, true, 0);
    planView->SetInt(regid::PlanView::RotateThreshold, 60, 0);
    planView->SetByte(regid::PlanView::AutoPanMargin, 5, 0);
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_pMap = std::make_unique<CBenchMap>(m_hStart, false, SPlanViewMachine{23, true, false, 0});
    m_pMap->SetSize(kWidth, kHeight);
    m_pMap->InitialiseCanvas();
    m_pMap->OnScreenWindowMessage(m_hControl, CRect(0, 0, kWidth, kHeight));
    m_pMap->ProcessMessage(std::make_shared<const CPagingSchemeMessage>(std::make_shared<CNoPagesScheme>(1000), 1));
    GetPagingSchemeMessageTracker()->RecordScheme(1, kScheme);
    for (const auto& page : GenerateLinework(vertices)) m_pMap->ProcessLineworkEntry(page);
    GetPagingSchemeMessageTracker()->RecordScheme(1, 0);
  }
  ~CBenchSetup() {
    SetEvent(m_hStart);
    m_pMap->Start();
    m_pMap->Die(10000);
    m_pMap.reset();
    host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
    SetApplicationRegistry(nullptr);
  }

  CDrivenTickClock m_clock;
  CTemporaryHive m_hive;
  CRegistry m_registry;
  HANDLE m_hStart = nullptr;
  HDC m_hControl = nullptr;
  std::unique_ptr<CBenchMap> m_pMap;
};

// Steady: the machine creeps inside the margins. The others pan on every cycle: at the 50 m
// view, zoomed out to 25 km, and at the 50 m view turned a quarter turn.
enum EScene { eSteady, ePanning, ePanningZoomedOut, ePanningRotated };

double Percentile(std::vector<double>& samples, double fraction) {
  if (samples.empty()) return 0;
  const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}

void BM_MapCycle(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  const auto scene = static_cast<EScene>(state.range(1));
  CBenchSetup setup(vertices);
  CPlanViewMap& map = *setup.m_pMap;
  const double heading = scene == ePanningRotated ? 1.5707963 : 0;
  map.ProcessMessage(Position(0, 0, heading));
  map.RunDisplayStep();
  if (scene == ePanningZoomedOut) map.CentreOn(0, 0, 12500);
  // Each pan step leaves the window: 60 m at the 50 m view, 9 km at the 25 km view.
  const double step = scene == eSteady ? 0.02 : scene == ePanningZoomedOut ? 9000 : 60;
  CPainter painter(map);
  std::vector<double> cycles, waits;
  cycles.reserve(1 << 16);
  waits.reserve(1 << 16);
  // A warm cycle first, so that what the first frame sets up is not counted.
  for (int warm = 0; warm < 4; ++warm) {
    setup.m_clock.Advance(200);
    map.ProcessMessage(Position(0, 0.01 * warm, heading));
    map.RunDisplayStep();
  }
  const unsigned long long startAllocations = bench_heap::HeapAllocations();
  unsigned long long positionAllocations = 0;
  int i = 0;
  for (auto _ : state) {
    setup.m_clock.Advance(200);
    const double y = scene == ePanningZoomedOut ? step * (i % 2) : step * (i % 50);
    // The position comes from its publisher; its allocation is not the map's.
    const unsigned long long before = bench_heap::HeapAllocations();
    std::shared_ptr<const CMachinePosition> position = Position(0, y, heading);
    positionAllocations += bench_heap::HeapAllocations() - before;
    const auto start = Clock::now();
    { std::lock_guard<CCriticalSection> guard(*map.GetSharedLock()); }
    const auto locked = Clock::now();
    map.ProcessMessage(position);
    map.RunDisplayStep();
    const auto end = Clock::now();
    if (cycles.size() < cycles.capacity()) {
      cycles.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      waits.push_back(std::chrono::duration<double, std::micro>(locked - start).count());
    }
    ++i;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - startAllocations - positionAllocations;
  state.counters["pages"] =
      static_cast<double>(map.GetLineworkArtist()->GetPages(CPagedLineworkArtist::kLocalPages).size());
  state.counters["p50_ms"] = Percentile(cycles, 0.5);
  state.counters["p99_ms"] = Percentile(cycles, 0.99);
  state.counters["lock_wait_p99_us"] = Percentile(waits, 0.99);
  state.counters["allocations_per_cycle"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_MapCycle)
    ->ArgNames({"vertices", "scene"})
    ->Args({10000, eSteady})
    ->Args({100000, eSteady})
    ->Args({10000, ePanning})
    ->Args({100000, ePanning})
    ->Args({10000, ePanningZoomedOut})
    ->Args({100000, ePanningZoomedOut})
    ->Args({10000, ePanningRotated})
    ->Args({100000, ePanningRotated})
    ->Unit(benchmark::kMillisecond);

// A road-like section: 41 vertices across 40 m with side slopes on both sides.
std::shared_ptr<CSectionDesignEntities> NewSection(DWORD stamp, double lift) {
  auto section = std::make_shared<CSectionDesignEntities>(stamp);
  section->m_dHeading = 0;
  section->m_dDesignAzimuth = 0;
  CSectionPolyline part;
  for (int i = -20; i <= 20; ++i) part.AddDesignPoint(i, lift + 0.02 * std::abs(i) + 0.001 * (stamp % 7));
  section->m_Polylines.push_back(part);
  return section;
}

void BM_NewSectionRebuiltAndDrawn(benchmark::State& state) {
  host::GetScreen().Resize(kWidth, kHeight);
  CTemporaryHive hive;
  CRegistry registry;
  registry.BuildSections(24, false);
  SetApplicationRegistry(&registry);
  CDC window;
  window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
  {
    CCanvasUnion canvas(&window, CRect(0, 0, kWidth, kHeight));
    CCrossSectionDesignArtist artist(&canvas, nullptr, true);
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    view.FitRect(CIntegerRect::FromCorners({-250000, -50000}, {250000, 50000}));
    artist.SetView(view);
    CDC& dc = canvas.GetCompositeDC();
    DWORD stamp = 1;
    std::vector<std::shared_ptr<CSectionDesignEntities>> sections;
    for (int i = 0; i < 64; ++i) sections.push_back(NewSection(stamp++, 0.01 * i));
    size_t next = 0;
    for (auto _ : state) {
      artist.SetSection(sections[next]);
      next = (next + 1) % sections.size();
      artist.Draw(dc);
    }
  }
  host::DeleteScreenDC(window.Detach());
  SetApplicationRegistry(nullptr);
}
BENCHMARK(BM_NewSectionRebuiltAndDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
