// The paving profile view's redraw at 800x480: the design artist walks the main guidance line
// from the machine's element both ways until the elements leave the view (a line of 10,000
// one-metre elements rising and falling), the machine and the scale bar are drawn and the frame
// is copied out. Reports the p50 and p99 of a redraw (goal under 5 ms) with the machine moving
// half a metre along the line each frame, outside and inside the guidance-line view's cursor
// mode (station and high/low labels).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/GuidanceLineViewPosition.h"
#include "Kavren/guidance/ProfileView.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "settings/AppSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

// Drives a profile view from the benchmark's own thread and samples how long each redraw takes.
// The view first gets its integer space, then a generated guidance line, a seeded best element and
// the line's points, with a cursor added when the argument is 1. Each frame publishes a solution
// and hands the latest one to the machine artist before the canvas is invalidated and redrawn. The
// view lives in an inner scope, so it is gone before the device context, the event, the
// latest-value store and the keys are released.
constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kElements = 10000;

// With an empty ThreadBody the view has no loop of its own: messages, invalidation and redraw
// happen where the benchmark calls them, so a redraw can be timed on one thread.
class CBenchProfileView : public kavren::CProfileView {
 public:
  using CProfileView::CProfileView;
  void ThreadBody() override {}
};

// West to east along y = 0 from the space's origin, a vertex a metre, elevations 100 m +- 0.5 m.
std::shared_ptr<const CGuidableLine> MakeLine(const CIntegerSpace& space) {
  CGuidableGraphicalEntityList list(0, false);
  CGraphicalEntity* entity =
      CreateLineworkEntity(eLineworkPolyline, kLineworkHasElevations | kLineworkHasStations, false);
  // The bound is inclusive: 10,001 vertices make 10,000 elements. Coordinates and elevations are
  // integers at 10,000 to the metre, so vertex 3 lies at x = 30000 and has station 3.
  for (int i = 0; i <= kElements; ++i) {
    entity->AddPoint({i * 10000, 0});
    // One full rise and fall takes about 94 m (2 pi x 15). Values stay between 995000 and 1005000,
    // and vertex 0 gets 1000000.
    const int32_t elevation = static_cast<int32_t>((100 + 0.5 * std::sin(i / 15.0)) * 10000);
    EntityElevationList& elevations = *entity->GetElevations();
    EntityStationList& stations = *entity->GetStationing();
    // Leaves one elevation per vertex whether or not AddPoint has already grown the list: a list
    // shorter than i + 1 gets a new value, otherwise its last value is overwritten. The stations
    // below are filled the same way.
    if (elevations.size() < static_cast<size_t>(i + 1))
      elevations.push_back(elevation);
    else
      elevations.back() = elevation;
    if (stations.size() < static_cast<size_t>(i + 1))
      stations.push_back(i);
    else
      stations.back() = i;
  }
  entity->UpdateExtent();
  list.PushBack(entity);
  // Released only once the list has the entity; the pointer is not used after this.
  CGraphicalEntity::Release(entity);
  return std::make_shared<const CGuidableLine>(list, space, 0, true, 0, 0);
}

// Puts the machine "along" metres east of the space's origin, facing east: the y axis points
// forward and climbs 1 cm a metre, the x axis points south, to its right, and the heading is pi /
// 2 clockwise from north. The height stays at 100 m, the middle of the line's rise and fall.
void PublishSolution(const CIntegerSpace& space, double along) {
  auto solution = std::make_shared<C3DSolution>();
  solution->m_frames.resize(1);
  CMachineFrame& frame = solution->m_frames[0];
  frame.m_origin = {space.GetOriginX() + along, static_cast<double>(space.GetOriginY()), 100};
  frame.m_xAxis = {0, -1, 0};
  frame.m_yAxis = {1, 0, 0.01};
  frame.m_zAxis = {0, 0, 1};
  solution->m_points[0] = frame.m_origin;
  solution->m_dHeading = M_PI / 2;
  (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(std::move(solution))))->Publish();
}

// Takes the samples by value because nth_element reorders them. The index is truncated: of 300
// samples, 0.5 picks index 150 and 0.99 picks 297. The min keeps a fraction of 1 on the last
// sample.
double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}

void BM_PavingProfileViewRedraw(benchmark::State& state) {
  const bool cursorMode = state.range(0) != 0;
  host::GetScreen().Resize(kWidth, kHeight);
  store::CAppSettings settings;
  kavren::DeclareKeys(settings);
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  keys.MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  keys.UnitsDistance.SetValue(1, nullptr);
  // The result is dropped: the call is there to have the store in place before solutions are
  // published, and DeleteLatestValueStore below is its counterpart.
  kavren::GetLatestValueStore();
  CDrivenTickClock clock;
  HANDLE start = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HDC control = host::CreateScreenDC(POINT{0, 0}, nullptr);
  {
    const CIntegerSpace space(600000, 5200000);
    const std::shared_ptr<const CGuidableLine> line = MakeLine(space);
    CBenchProfileView view(start);
    view.SetSize(kWidth, kHeight);
    view.InitialiseCanvas();
    view.OnScreenWindowMessage(control, CRect(0, 0, kWidth, kHeight));
    view.ProcessMessage(std::make_shared<const CPlanViewMapIntegerSpace>(space));
    view.ProcessMessage(line);
    kavren::CProfileViewDesignArtist& artist = *view.GetDesignArtist();
    // The design artist's walk needs an element to start from, so it is looked up at 5000.2 m,
    // where the machine's run also starts.
    CBestElementResult seed(line, line->FindBestElement(space.GetOriginX() + 5000.2, space.GetOriginY()),
                            line->GetLineID());
    seed.m_nFirstValue = static_cast<int32_t>(artist.GetHandle()->GetID());
    artist.SetBestElement(seed);
    auto points = std::make_shared<const CGuidanceLineViewPoints>(line);
    view.ProcessMessage(points);
    // Stays null outside the cursor mode, and the frame loop tests the pointer rather than the
    // flag.
    std::shared_ptr<CGuidanceLineViewPosition> cursor;
    if (cursorMode) {
      cursor = std::make_shared<CGuidanceLineViewPosition>(points, line, false);
      cursor->Move(5000);
      view.SetGuidanceLineViewPosition(cursor);
    }
    view.CentreOn(0, 200, 25);
    double along = 5000.2;
    std::vector<double> redraws;
    redraws.reserve(1 << 16);
    for (auto _ : state) {
      clock.Advance(200);
      along += 0.5;
      // Turns back 100 m before the line's end. The 300 registered iterations only reach 5150.2,
      // so this matters for longer runs.
      if (along > kElements - 100) along = 5000.2;
      PublishSolution(space, along);
      if (cursor) cursor->Move(0.5);
      view.GetMachineArtist()->SetSolution(KeepLatestMessage::GetLatest<C3DSolution>(1000).Get());
      // Only invalidation and redraw fall between the two clock readings. The framework's own time
      // per iteration also covers the publication, the cursor's move and SetSolution, so the
      // percentiles are the figures for the redraw.
      const auto begin = Clock::now();
      view.InvalidateCanvas(true);
      view.RedrawIfRequired();
      const auto end = Clock::now();
      if (redraws.size() < redraws.capacity())
        redraws.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    state.counters["p50_ms"] = Percentile(redraws, 0.5);
    state.counters["p99_ms"] = Percentile(redraws, 0.99);
    // Not a count of redraws: it reports what HasPosition() gives after the last frame, to show
    // whether the artist had a position to draw from.
    state.counters["profile_runs"] = static_cast<double>(artist.HasPosition());
  }
  host::DeleteScreenDC(control);
  CloseHandle(start);
  kavren::DeleteLatestValueStore();
  kavren::ClearLatestValues();
  kavren::ReleasePavingKeys(settings);
}

BENCHMARK(BM_PavingProfileViewRedraw)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cursor")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
BENCHMARK_MAIN();
