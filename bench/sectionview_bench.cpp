// The section views at 800x480: one display pass that finds a new section in the latest-message
// store, rebuilds the design entities and the machine from it and draws the frame (goal under
// 2 ms), for the cross-section view with its blade and the profile view with a dozer. The design
// is a road section of 60 vertices with side slopes at both ends. Under a 3D method the
// cross-section also marks where loaded linework crosses the section line: 10,000 or 100,000
// vertices of 3D linework in one set, polylines of 100 vertices on a 1 km grid.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "Kelvor/views/CrossSectionDesignArtist.h"
#include "Kelvor/views/SectionView.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;

class CBenchSectionView : public CSectionView {
 public:
  CBenchSectionView(HANDLE start, bool cross) : CSectionView(start, false), m_bCross(cross) {}
  bool IsCrossSectionView() const override { return m_bCross; }
  bool IsSplitView() const override { return false; }
  SSectionViewMachine ReadMachine() const override { return {23, false, false, false, false, false}; }
  std::string GetThreadName() const override { return "BenchSectionView"; }
  DWORD GetThreadNumber() const override { return 10; }
  void ThreadBody() override {}
  void SaveWorldRect() override {}

 private:
  const bool m_bCross;
};

// A road across the machine: a crowned carriageway, kerbs and side slopes, the blade on it.
template <class T>
std::shared_ptr<T> RoadSection(double shift) {
  auto section = std::make_shared<T>();
  section->m_bEmpty = false;
  section->m_nTimeStamp = GetCurrentTickCount();
  section->m_dLeftTip[0] = -1.5 + shift;
  section->m_dLeftTip[1] = 0.05;
  section->m_dRightTip[0] = 1.6 + shift;
  section->m_dRightTip[1] = 0.02;
  section->m_dMachinePitch = 0.02;
  CSectionPolyline road;
  for (int i = 0; i < 60; ++i) {
    const double x = -15 + i * 0.5 + shift;
    road.AddDesignPoint(x, -0.02 * std::fabs(x) + 0.05 * std::sin(i * 0.7));
  }
  road.AddRay(-15 + shift, -0.3, kPi + 0.4);
  road.AddRay(14.5 + shift, -0.29, -0.4);
  section->m_Polylines.push_back(road);
  return section;
}

struct CBenchViews {
  CBenchViews() {
    host::GetScreen().Resize(kWidth, kHeight);
    m_registry.BuildSections(23, false);
    SetApplicationRegistry(&m_registry);
    GetNavigationRegKey()->SetByte(regid::Navigation::Model, 1, eLogNever);
    GetDimensionsRegKey()->SetDouble(regid::Dimensions::BladeHeight, 1.2, eLogNever);
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
  }
  ~CBenchViews() {
    host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
    SetApplicationRegistry(nullptr);
  }
  std::unique_ptr<CBenchSectionView> Open(bool cross, CSectionView::CLoadedLineworkSource linework) {
    auto view = std::make_unique<CBenchSectionView>(m_hStart, cross);
    view->SetLoadedLinework(std::move(linework));
    view->SetSize(kWidth, kHeight);
    view->InitialiseCanvas();
    view->OnScreenWindowMessage(m_hControl, CRect(0, 0, kWidth, kHeight));
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, 5);
    view->ProcessMessage(std::shared_ptr<const CMachinePositionStatus>(status));
    view->UpdateStatus();
    view->RunDisplayPass();
    return view;
  }
  void End(CBenchSectionView& view) {
    SetEvent(m_hStart);
    view.Start();
    view.Die(10000);
  }

  CDrivenTickClock m_clock;
  CTemporaryHive m_hive;
  CRegistry m_registry;
  HANDLE m_hStart = nullptr;
  HDC m_hControl = nullptr;
};

constexpr uint32_t kLineworkScheme = 7;

// The 3D linework of one design: polylines of 100 vertices, each 50 m long east, zigzagging 1 m,
// 20 m apart in both directions from (0, 0), in the loaded scheme of channel 1.
std::shared_ptr<const CPagedLineworkSets> Loaded3DLinework(int vertices, uint32_t scheme) {
  constexpr int kPerLine = 100;
  constexpr int32_t kUnits = 10000;
  auto store = std::make_unique<CGraphicalEntityStore>(6, true);
  const int lines = vertices / kPerLine;
  const int perRow = 1000 / 20;
  for (int i = 0; i < lines; ++i) {
    const int32_t x0 = (i % perRow) * 20 * kUnits;
    const int32_t y0 = (i / perRow) * 20 * kUnits;
    auto* line = new CPolylineWithIDEntity(i);
    for (int v = 0; v < kPerLine; ++v) line->AddPoint({x0 + v * kUnits / 2, y0 + (v % 2) * kUnits});
    line->UpdateExtent();
    store->AddEntity(line);
  }
  CPageKey key;
  key.kind = ePage3DLinework;
  auto sets = std::make_shared<CPagedLineworkSets>();
  sets->push_back(std::make_shared<CPagedLineworkEntities>(key, std::move(store), CIntegerSpace(), 1, scheme));
  return sets;
}

template <class T>
void NewSectionPass(benchmark::State& state, bool cross, std::shared_ptr<const CPagedLineworkSets> linework = {}) {
  CBenchViews views;
  std::shared_ptr<CFakeVerticalGuidanceMachine> machine;
  if (linework) {
    DeclareVerticalGuidanceSettingsKeys();
    machine = std::make_shared<CFakeVerticalGuidanceMachine>();
    machine->m_b3DSystem = true;
    SetVerticalGuidanceMachine(machine);
    CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DTips, nullptr);
    GetPagingSchemeMessageTracker()->RecordScheme(1, kLineworkScheme);
  }
  std::unique_ptr<CBenchSectionView> view = views.Open(cross, [&linework] { return linework; });
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    views.m_clock.Advance(100);
    // The machine creeps along the section, so each frame differs; with linework the section line
    // runs north through the grid's first rows.
    auto section = RoadSection<T>(0.01 * (step++ % 200));
    if (linework) {
      section->m_Centre = {505 + 0.01 * (step % 200), 10, 0};
      section->m_dDirection = 0;
    }
    KeepAsLatest<T>(section);
    state.ResumeTiming();
    view->RunDisplayPass();
  }
  if (view->GetStatusMode() != CThreadedGraphicalDisplayWindow::kStatusPicture) state.SkipWithError("nothing drawn");
  if (linework && view->GetDesignArtist()->GetMarkers().size() < 2) state.SkipWithError("no linework marked");
  KeepAsLatest<T>(nullptr);
  views.End(*view);
  if (machine) {
    SetVerticalGuidanceMachine(nullptr);
    GetPagingSchemeMessageTracker()->RecordScheme(1, 0);
  }
}

void BM_CrossSectionNewSection(benchmark::State& state) { NewSectionPass<CCrossSectionDesignEntities>(state, true); }
BENCHMARK(BM_CrossSectionNewSection)->Unit(benchmark::kMicrosecond);

void BM_CrossSectionNewSectionOverLoadedLinework(benchmark::State& state) {
  NewSectionPass<CCrossSectionDesignEntities>(state, true,
                                              Loaded3DLinework(static_cast<int>(state.range(0)), kLineworkScheme));
}
BENCHMARK(BM_CrossSectionNewSectionOverLoadedLinework)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ProfileNewSection(benchmark::State& state) { NewSectionPass<CProfileDesignEntities>(state, false); }
BENCHMARK(BM_ProfileNewSection)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
