// The plan view over the training sample site: a redraw of the backdrop while the view pans
// after the machine, with contour lines of the sample mound as the backdrop. The contours are
// traced at a fine interval across the mound's triangles (read from the sample site's surface
// file with the program's reader) until they hold 100,000 vertices. Goals: under 20 ms a frame,
// and no heap allocation in a warm frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HeapAllocations.h"
#include "Kelvor/views/DXFBackdropArtist.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/surface/TINFileReader.h"
#include "NavigationEngineLib/surface/TINModel.h"
#include "host/file/SystemRoot.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr size_t kVertices = 100000;
constexpr int32_t kUnitsPerMetre = 10000;  // the integer space's 0.1 mm
constexpr int32_t kUnitsPerPixel = 1000;   // 10 cm a pixel: an 80 m by 48 m view

struct CContours {
  std::vector<std::vector<CIntegerPoint>> m_lines;
  size_t m_nVertices = 0;
  CIntegerRect m_bounds;
};

// One contour level through every triangle it crosses, chained across shared edges into lines,
// in an integer space whose origin is the surface's (whose vertices are kept about it).
void TraceLevel(const CTINModel& model, double level, CContours* out) {
  struct CSegment {
    uint64_t m_anEdges[2];  // the edges by their two vertex numbers, the lower first
    CIntegerPoint m_aPoints[2];
    bool m_bUsed = false;
  };
  std::vector<CSegment> segments;
  std::multimap<uint64_t, size_t> byEdge;
  for (uint32_t t = 0; t < model.GetTriangleCount(); ++t) {
    const CTINTriangleRecord& record = model.GetRecord(t);
    CSegment segment;
    int found = 0;
    for (int k = 0; k < 3 && found < 2; ++k) {
      const uint32_t va = record.m_anVertex[k], vb = record.m_anVertex[(k + 1) % 3];
      const C3DCoord& a = model.GetVertex(va);
      const C3DCoord& b = model.GetVertex(vb);
      if ((a.z < level) == (b.z < level)) continue;
      const double f = (level - a.z) / (b.z - a.z);
      segment.m_anEdges[found] = uint64_t{std::min(va, vb)} << 32 | std::max(va, vb);
      segment.m_aPoints[found] = {static_cast<int32_t>(std::lround((a.x + f * (b.x - a.x)) * kUnitsPerMetre)),
                                  static_cast<int32_t>(std::lround((a.y + f * (b.y - a.y)) * kUnitsPerMetre))};
      ++found;
    }
    if (found != 2) continue;
    for (int end = 0; end < 2; ++end) byEdge.emplace(segment.m_anEdges[end], segments.size());
    segments.push_back(segment);
  }
  // The segment across the other side of an edge, not yet on a line.
  auto next = [&](uint64_t edge, size_t from) -> size_t {
    auto [first, last] = byEdge.equal_range(edge);
    for (auto it = first; it != last; ++it)
      if (it->second != from && !segments[it->second].m_bUsed) return it->second;
    return segments.size();
  };
  for (size_t s = 0; s < segments.size(); ++s) {
    if (segments[s].m_bUsed) continue;
    std::vector<CIntegerPoint> line{segments[s].m_aPoints[0], segments[s].m_aPoints[1]};
    segments[s].m_bUsed = true;
    uint64_t edge = segments[s].m_anEdges[1];
    for (size_t at = s, n; (n = next(edge, at)) < segments.size(); at = n) {
      CSegment& following = segments[n];
      following.m_bUsed = true;
      const int enter = following.m_anEdges[0] == edge ? 0 : 1;
      line.push_back(following.m_aPoints[1 - enter]);
      edge = following.m_anEdges[1 - enter];
    }
    out->m_nVertices += line.size();
    out->m_lines.push_back(std::move(line));
  }
}

// Contours of the sample mound, finer and finer until there are enough vertices.
CContours MoundContours() {
  CContours contours;
  std::string root = (std::filesystem::temp_directory_path() / "quenrix-samplesite-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) return contours;
  std::filesystem::copy_file(std::string(QUENRIX_SAMPLE_SITE_DIR) + "/sample-mound.VQY", root + "/mound.VQY");
  const std::string savedRoot = host::GetSystemRoot();
  host::SetSystemRoot(root);
  CTINFileReader reader;
  auto model = std::make_unique<CTINModel>();
  bool read = reader.ReadHeader("\\mound.VQY") && reader.SetModelExtents(*model) && reader.ReadVertices(*model);
  while (read && !reader.ReadNextTriangle(*model)) {
  }
  host::SetSystemRoot(savedRoot);
  std::filesystem::remove_all(root);
  if (!read || reader.HasError()) return contours;

  double low = 1e308, high = -1e308;
  const CChunkedArray<C3DCoord>& vertices = *model->GetVertices();
  for (size_t i = 0; i < vertices.GetCount(); ++i) {
    low = std::min(low, vertices[i].z);
    high = std::max(high, vertices[i].z);
  }
  for (int levels = 64; contours.m_nVertices < kVertices; levels *= 2) {
    contours = CContours();
    for (int i = 1; i < levels; ++i) TraceLevel(*model, low + (high - low) * i / levels, &contours);
  }
  return contours;
}

void BM_PlanViewAutoPanOverMoundContours(benchmark::State& state) {
  static const CContours contours = MoundContours();
  if (contours.m_nVertices < kVertices) {
    state.SkipWithError("the sample mound could not be read");
    return;
  }
  host::GetScreen().Resize(kWidth, kHeight);
  CDC window;
  window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
  {
    CCanvasUnion canvas(&window, CRect(0, 0, kWidth, kHeight));
    CDXFBackdropArtist artist(&canvas, nullptr);
    auto set = std::make_shared<CDXFEntitySet>();
    set->m_pStore = std::make_shared<CGraphicalEntityStore>(0, false);
    CIntegerRect bounds;
    for (const std::vector<CIntegerPoint>& points : contours.m_lines) {
      auto* line = new CPolylineEntity();
      for (const CIntegerPoint& p : points) line->AddPoint(p);
      line->UpdateExtent();
      set->m_pStore->AddEntity(line);
    }
    artist.SetIntegerSpace(CIntegerSpace());
    artist.LoadBackdrop(set);
    artist.GetIntegerBounds(bounds);
    // The machine drives east across the mound at 2 m/s; at 10 frames a second the view that
    // follows it moves 20 cm, two pixels, a frame, and turns back at the mound's far side.
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    view.SetUnitsPerPixel(kUnitsPerPixel);
    const int32_t viewWidth = kWidth * kUnitsPerPixel, viewHeight = kHeight * kUnitsPerPixel;
    const int32_t centreY = (bounds.top + bounds.bottom) / 2;
    int32_t x = bounds.left, step = 2 * kUnitsPerPixel;
    auto pan = [&] {
      x += step;
      if (x + viewWidth > bounds.right || x < bounds.left) step = -step;
      view.SetOrigin({x, centreY + viewHeight / 2});
      artist.SetView(view);
    };
    CDC& dc = canvas.GetCompositeDC();
    for (int warm = 0; warm < 8; ++warm) {
      pan();
      artist.Draw(dc);
    }
    const unsigned long long start = bench_heap::HeapAllocations();
    for (auto _ : state) {
      pan();
      artist.Draw(dc);
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench_heap::HeapAllocations() - start) / static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(contours.m_nVertices);
    // QUENRIX_BENCH_SCREEN=<file.png> keeps the last frame, to look at what was measured.
    if (const char* keep = std::getenv("QUENRIX_BENCH_SCREEN")) {
      CRect all(0, 0, kWidth, kHeight);
      dc.FillSolidRect(&all, RGB(255, 255, 255));
      artist.Draw(dc);
      ::BitBlt(window, 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
      host::GetScreen().SaveAsPng(keep);
    }
  }
  host::DeleteScreenDC(window.Detach());
}
BENCHMARK(BM_PlanViewAutoPanOverMoundContours)->Unit(benchmark::kMillisecond);

}  // namespace
