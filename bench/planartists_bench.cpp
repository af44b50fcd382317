// The plan view's background artists on an 800x480 canvas: a redraw of paged linework with
// 100,000 vertices in view (goal under 10 ms), and the heap allocations a warm frame of each
// artist makes (goal 0).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "HeapAllocations.h"
#include "Kelvor/runscreen/RenderingContext.h"
#include "Kelvor/views/CoverageArtist.h"
#include "Kelvor/views/CoverageLegendArtist.h"
#include "Kelvor/views/CoverageServices.h"
#include "Kelvor/views/DXFBackdropArtist.h"
#include "Kelvor/views/GraphicalGuidanceArtist.h"
#include "Kelvor/views/LaserArtist.h"
#include "Kelvor/views/PagedLineworkArtist.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/testing/NoPagesScheme.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// Times one artist's Draw at a time into the canvas's composite device context. CBenchView
// supplies the screen, canvas, view and integer space; each case builds an artist over them, gives
// it its content once and then draws the same frame repeatedly. Frames runs that loop for the
// cases, except coverage, which needs a second call per frame. The bench object is declared before
// the artist, so the canvas outlives the artist that was given its pointer.
constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kTileMetres = 100;
constexpr int kTilesAcross = 4;
// Three rows of 100 m cover the view's 240 m, with the lowest row reaching 60 m below its bottom
// edge.
constexpr int kTilesDown = 3;
constexpr int kVertices = 100000;
constexpr int kVerticesPerLine = 50;

// The view shows 0.5 m a pixel with world (0, 0) at the top-left pixel: 400 m by 240 m, twelve
// tiles of wandering polylines.
struct CBenchView {
  CBenchView() {
    host::GetScreen().Resize(kWidth, kHeight);
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    // World integers run at 10,000 to the metre, so 5000 a pixel is 0.5 m and the 800 pixels span
    // 4,000,000 units.
    m_view.SetUnitsPerPixel(5000);
  }
  ~CBenchView() {
    // The canvas was built on m_window's address, so it goes first. Detach then hands back the
    // device context for the host to delete and leaves m_window holding no handle when its own
    // destructor runs.
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
  }
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  CViewportTransform m_view;
  CIntegerSpace m_space;
};

// Builds one page of random polylines. Column and row count tiles from world (0, 0) with y
// upwards, so the rows in view are negative: column 1, row -3 has its left edge at 1000000 and its
// top at -2000000. The generator comes in by reference, so each tile continues the sequence
// instead of repeating the one before.
std::shared_ptr<const CPagedLineworkEntities> Tile(int column, int row, int vertices, std::mt19937& random) {
  auto store = std::make_unique<CGraphicalEntityStore>(6, false);
  std::uniform_int_distribution<int32_t> step(-20000, 20000);  // up to 2 m between vertices
  const int32_t left = column * kTileMetres * 10000, top = (row + 1) * kTileMetres * 10000;
  // Whole lines are added until the count is reached, so it is rounded up: 8,333 vertices asked
  // for become 167 lines of 50, or 8,350, and the twelve tiles hold 100,200.
  for (int done = 0; done < vertices; done += kVerticesPerLine) {
    auto* line = new CPolylineEntity();
    CIntegerPoint at{left + 500000 + (done * 7919) % 900000, top - 500000 - (done * 104729) % 900000};
    for (int i = 0; i < kVerticesPerLine; ++i) {
      line->AddPoint(at);
      // Each step is clamped to the tile's square, so a line that wanders to an edge runs along it
      // instead of drifting into the neighbouring tile.
      at.x = std::clamp(at.x + step(random), left, left + kTileMetres * 10000);
      at.y = std::clamp(at.y + step(random), top - kTileMetres * 10000, top);
    }
    line->UpdateExtent();
    store->AddEntity(line);
  }
  CPageKey key;
  key.x = static_cast<int16_t>(column);
  key.y = static_cast<int16_t>(row);
  key.kind = ePageLineworkTile;
  return std::make_shared<CPagedLineworkEntities>(key, std::move(store), CIntegerSpace(), 1, 1);
}

void FillPages(CPagedLineworkArtist& artist) {
  // The scheme is given the same tile size that Tile uses for its coordinates; the two must agree
  // for a page's key to match the ground its lines cover.
  artist.ProcessPagingScheme(std::make_shared<CPagingSchemeMessage>(std::make_shared<CNoPagesScheme>(kTileMetres), 1));
  // The fixed seed gives the same linework on each run, which keeps timings comparable.
  std::mt19937 random(7);
  CLineworkSelection selection;
  for (int column = 0; column < kTilesAcross; ++column)
    for (int row = -kTilesDown; row < 0; ++row)
      artist.ProcessPageMessage(Tile(column, row, kVertices / (kTilesAcross * kTilesDown), random), selection, false);
}

// Draws four frames before reading the allocation counter, so buffers and caches that an artist
// sets up on first use are left out of the figure. The total is divided by the iterations, so an
// allocation made in just some frames shows up as a fraction.
void Frames(benchmark::State& state, CNonThreadedArtist& artist, CDC& dc) {
  for (int warm = 0; warm < 4; ++warm) artist.Draw(dc);
  const unsigned long long start = bench_heap::HeapAllocations();
  for (auto _ : state) artist.Draw(dc);
  state.counters["allocations_per_frame"] =
      static_cast<double>(bench_heap::HeapAllocations() - start) / static_cast<double>(state.iterations());
}

void BM_PagedLineworkRedraw(benchmark::State& state) {
  CBenchView bench;
  CPagedLineworkArtist artist(bench.m_pCanvas.get(), nullptr);
  artist.SetIntegerSpace(bench.m_space);
  artist.SetView(bench.m_view);
  FillPages(artist);
  Frames(state, artist, bench.m_pCanvas->GetCompositeDC());
}
BENCHMARK(BM_PagedLineworkRedraw)->Unit(benchmark::kMillisecond);

// An alignment of 200 segments across the view with its offset line beside it.
void BM_GuidanceFrame(benchmark::State& state) {
  CBenchView bench;
  CGraphicalGuidanceArtist artist(bench.m_pCanvas.get(), nullptr);
  artist.SetIntegerSpace(bench.m_space);
  artist.SetView(bench.m_view);
  auto store = std::make_shared<CGraphicalEntityStore>(2, true);
  // Each segment is 2 m long, so 200 of them span the view's 400 m. The ends alternate between y =
  // -120 m and -119 m, around mid-height, and each segment starts where the last one ended:
  // segment 0 ends and segment 1 starts at (20000, -1190000).
  for (int i = 0; i < 200; ++i) {
    auto* line = new CPolylineEntity();
    line->AddPoint({i * 20000, -1200000 + (i % 2) * 10000});
    line->AddPoint({(i + 1) * 20000, -1200000 + ((i + 1) % 2) * 10000});
    line->UpdateExtent();
    store->AddEntity(line);
  }
  // The built list is a raw pointer, wrapped here so that its ownership passes to the artist's
  // call.
  artist.SetHorizontalAlignment(
      std::unique_ptr<CGuidableGraphicalEntityList>(store->BuildGuidableListOfEverything(true)), bench.m_space);
  artist.UpdateStyles();
  Frames(state, artist, bench.m_pCanvas->GetCompositeDC());
}
BENCHMARK(BM_GuidanceFrame);

// The legend of passes (bands and markers) or of cut/fill (hatched bands), caption and all.
void BM_CoverageLegendFrame(benchmark::State& state) {
  CTemporaryHive hive;
  CRegistry registry;
  registry.BuildSections(24, false);
  // The registry has to be installed before GetCoverageRegKey is used below, and it is uninstalled
  // only after the inner scope has destroyed the legend.
  SetApplicationRegistry(&registry);
  // The benchmark's argument is the recording mode, written before the legend is built so that the
  // legend never sees another mode.
  GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, static_cast<BYTE>(state.range(0)), eLogNever);
  {
    CBenchView bench;
    CCoverageLegendArtist legend(bench.m_pCanvas.get(), nullptr);
    legend.SetView(bench.m_view);
    Frames(state, legend, bench.m_pCanvas->GetCompositeDC());
  }
  SetApplicationRegistry(nullptr);
}
BENCHMARK(BM_CoverageLegendFrame)->Arg(1)->Arg(5);

// A frame of the coverage artist with its context in place and nothing new from the renderer.
void BM_CoverageFrame(benchmark::State& state) {
  // Overrides just the open grid's extent; the rest of the services keep the base class's
  // behaviour.
  struct COpenGrid : CCoverageServices {
    CWorldRect GetOpenCoverageGridExtent() const override { return CWorldRect(0, 0, 100, 100); }
  } grid;
  // Registers the address of a local, so it must be cleared before this function returns; that
  // happens after the inner scope has destroyed the artist.
  SetCoverageServices(&grid);
  {
    CBenchView bench;
    CCoverageArtist artist(bench.m_pCanvas.get(), nullptr, 0);
    artist.SetView(bench.m_view);
    CDC& dc = bench.m_pCanvas->GetCompositeDC();
    // Frames is not used here because each Draw must be followed by AfterFrame, in the warm-up as
    // well as in the measured loop.
    for (int warm = 0; warm < 4; ++warm) {
      artist.Draw(dc);
      artist.AfterFrame();
    }
    const unsigned long long start = bench_heap::HeapAllocations();
    for (auto _ : state) {
      artist.Draw(dc);
      artist.AfterFrame();
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench_heap::HeapAllocations() - start) / static_cast<double>(state.iterations());
  }
  SetCoverageServices(nullptr);
}
BENCHMARK(BM_CoverageFrame);

// A DXF backdrop of 2,000 short polylines across the view.
void BM_BackdropFrame(benchmark::State& state) {
  CBenchView bench;
  CDXFBackdropArtist artist(bench.m_pCanvas.get(), nullptr);
  artist.SetIntegerSpace(bench.m_space);
  artist.SetView(bench.m_view);
  auto set = std::make_shared<CDXFEntitySet>();
  set->m_pStore = std::make_shared<CGraphicalEntityStore>(0, false);
  for (int i = 0; i < 2000; ++i) {
    auto* line = new CPolylineEntity();
    // The multiplications and remainders scatter the lines over 400 m by 240 m, the same way on
    // each run: i = 1000 starts at x = 3919000, y = -1529000. The largest product, 1999 x 104729,
    // is about 209 million and fits in an int. y is negated because the view extends downwards
    // from 0.
    const int32_t x = (i * 7919) % 4000000, y = -((i * 104729) % 2400000);
    // Each line is a shallow V, 6 m wide and 2 m deep, which is 12 by 4 pixels at this scale.
    line->AddPoint({x, y});
    line->AddPoint({x + 30000, y - 20000});
    line->AddPoint({x + 60000, y});
    line->UpdateExtent();
    set->m_pStore->AddEntity(line);
  }
  artist.LoadBackdrop(set);
  Frames(state, artist, bench.m_pCanvas->GetCompositeDC());
}
BENCHMARK(BM_BackdropFrame);

// The pulsing laser beacon in the middle of the view.
void BM_LaserFrame(benchmark::State& state) {
  CBenchView bench;
  // The callback stands in for the transmitter's position source: 200 m east and -120 m north is
  // the centre of the 400 m by 240 m view, and true reports that a position is available.
  CLaserArtist artist(bench.m_pCanvas.get(), nullptr, [](double* e, double* n) {
    *e = 200;
    *n = -120;
    return true;
  });
  artist.SetIntegerSpace(bench.m_space);
  artist.SetView(bench.m_view);
  // Done once before the frames, so the loop measures drawing and not the position lookup made
  // here.
  artist.ReadTransmitterPosition();
  Frames(state, artist, bench.m_pCanvas->GetCompositeDC());
}
BENCHMARK(BM_LaserFrame);

}  // namespace

BENCHMARK_MAIN();
