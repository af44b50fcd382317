/*
 * Loads a triangulated surface in stages and answers height, boundary and section queries from it.
 * LoadDesign reads the header and vertices, then repeated ContinueLoading calls take in the
 * triangles until m_bLoaded is set and the reader is dropped. Height and section queries both go
 * through Locate, which finds the triangle under a world point and keeps its position in the
 * caller's handle, or in the engine's scratch handle, for the next query. Handles and the model's
 * interior points are relative to the model's origin, while callers pass and receive world
 * coordinates.
 */
#include "NavigationEngineLib/engines/TINNavigationEngine.h"

#include <cmath>
#include <map>
#include <new>
#include <tuple>
#include <vector>

#include "NavigationEngineLib/engines/TINSection.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/surface/TINFileReader.h"
#include "NavigationEngineLib/surface/TINModel.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr double kWorldMinimum = -1000000;
constexpr double kWorldMaximum = 15000000;
constexpr int32_t kBoundaryAttributes[3] = {0x7FFFFFFE, 2, 1};

// Both limits are inclusive and apply to either axis, so 15000000 passes and 15000001 does not. A
// NaN fails the comparisons and counts as outside.
bool InWorld(double x, double y) {
  return x >= kWorldMinimum && x <= kWorldMaximum && y >= kWorldMinimum && y <= kWorldMaximum;
}

}  // namespace

CTINNavigationEngine::CTINNavigationEngine() : m_pScratchHandle(std::make_unique<CTINDesignLocationHandle>()) {}

// Defined here because the header only forward-declares the types held by the unique_ptr members,
// and deleting them needs the complete types.
CTINNavigationEngine::~CTINNavigationEngine() = default;

// Called only while m_bLoaded is still false. Clearing both pointers lets LoadDesign's first test
// accept another file.
void CTINNavigationEngine::Unload() {
  m_pReader.reset();
  m_pModel.reset();
}

// Returns 0 on success and 1 on failure, including when a design is already loaded or loading.
// After 0 the triangles are still to come, so Locate finds nothing until ContinueLoading has
// finished.
int CTINNavigationEngine::LoadDesign(const std::string& path) {
  if (m_bLoaded || m_pReader != nullptr || m_pModel != nullptr) return 1;
  m_pReader = std::make_unique<CTINFileReader>();
  if (!m_pReader->ReadHeader(path.c_str())) {
    Unload();
    return 1;
  }
  m_pModel = std::make_unique<CTINModel>();
  m_pReader->SetModelExtents(*m_pModel);
  const CWorldRect& extents = m_pModel->GetExtents();
  if (!InWorld(extents.m_dMinX, extents.m_dMinY) || !InWorld(extents.m_dMaxX, extents.m_dMaxY)) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN Navigation Engine: Design extents too large");
    Unload();
    return 1;
  }
  if (!m_pReader->ReadVertices(*m_pModel)) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN Navigation Engine: Failed to load triangle vertices");
    Unload();
    return 1;
  }
  return 0;
}

// False means failure or nothing to load, and also comes back once the design is loaded, so
// callers check for completion after each true. With 2000 triangles, two calls take 800 each and a
// third takes the remaining 400.
bool CTINNavigationEngine::ContinueLoading() {
  if (m_bLoaded || m_pReader == nullptr || m_pModel == nullptr) return false;
  for (int step = 0; step < kTrianglesPerCall; ++step) {
    if (!m_pReader->ReadNextTriangle(*m_pModel)) {
      // The last triangles, finishing the model and checking it each end a call: on a large
      // surface each of them takes several milliseconds.
      if (m_pReader->AllTrianglesRead()) return true;
      continue;
    }
    // ReadNextTriangle returns true when the reader is finished, whether it succeeded or not, so
    // the error has to be tested before the design is marked as loaded.
    if (m_pReader->HasError()) {
      Unload();
      return false;
    }
    m_bLoaded = true;
    m_pReader.reset();
    Seed(*m_pScratchHandle);
    return true;
  }
  return true;
}

// Puts the handle on triangle 0 at a point inside it, which gives the walk a consistent start.
// Without a model or triangles the handle stays reset, and Locate seeds it again later.
void CTINNavigationEngine::Seed(CTINDesignLocationHandle& handle) const {
  handle.Reset();
  if (m_pModel == nullptr) return;
  if (m_pModel->GetTriangleCount() == 0) return;
  handle.m_nTriangleIndex = 0;
  const C3DCoord inner = m_pModel->GetInteriorPoint(0);
  handle.m_dLastX = inner.x;
  handle.m_dLastY = inner.y;
  handle.m_bInside = true;
  handle.m_bValid = true;
}

uint32_t CTINNavigationEngine::Locate(double x, double y, CDesignLocationHandle* handle,
                                      CTINDesignLocationHandle*& used) {
  used = dynamic_cast<CTINDesignLocationHandle*>(handle);
  if (used == nullptr) used = m_pScratchHandle.get();
  if (!m_bLoaded || m_pModel == nullptr || x == kNoValue || y == kNoValue) return CTINModel::kNoTriangle;
  // A handle made before the load, or reset since, starts again from the first triangle.
  if (used->m_nTriangleIndex >= m_pModel->GetTriangleCount() || !used->m_bValid) Seed(*used);
  return m_pModel->Locate(*used, x, y);
}

double CTINNavigationEngine::GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) {
  CTINDesignLocationHandle* used = nullptr;
  const uint32_t triangle = Locate(point.x, point.y, handle, used);
  if (triangle == CTINModel::kNoTriangle) return kNoValue;
  // The normal is kept in the handle, so repeated queries on one triangle compute it once.
  // Whatever moves the handle to another triangle must clear m_bNormalValid, or the height would
  // come from the old plane.
  if (!used->m_bNormalValid) {
    used->m_normal = m_pModel->GetNormal(triangle);
    used->m_bNormalValid = true;
  }
  return m_pModel->HeightOnPlaneAtWorld(triangle, used->m_normal, point.x, point.y);
}

bool CTINNavigationEngine::GetReferencePoint(C3DCoord& point) {
  if (m_pModel == nullptr || m_pModel->GetTriangleCount() == 0) return false;
  constexpr uint32_t kFirst = 0;
  const C3DCoord inner = m_pModel->GetInteriorPoint(kFirst);
  // The origin is added to x and y only for the result; HeightOnPlane takes the coordinates
  // relative to the origin.
  point = {inner.x + m_pModel->GetOriginX(), inner.y + m_pModel->GetOriginY(),
           m_pModel->HeightOnPlane(kFirst, m_pModel->GetNormal(kFirst), inner.x, inner.y)};
  return true;
}

std::shared_ptr<CDesignLocationHandle> CTINNavigationEngine::CreateLocationHandle() {
  auto handle = std::make_shared<CTINDesignLocationHandle>();
  Seed(*handle);
  return handle;
}

// Without a model, entities comes back null with failed false; running out of memory gives null
// with failed true.
void CTINNavigationEngine::CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) {
  entities.reset();
  failed = false;
  if (m_pModel == nullptr) return;
  try {
    std::vector<CTriangleEdge*> edges;
    m_pModel->CollectBoundaryEdges(edges);
    // The edges not yet on a ring, by their first vertex (x, y, z: the chain joins equal points).
    using Key = std::tuple<double, double, double>;
    const auto key = [](const C3DCoord* v) { return Key{v->x, v->y, v->z}; };
    // A multimap, because rings that touch at a vertex have several edges starting at the same
    // point.
    std::multimap<Key, const CTriangleEdge*> open;
    for (const CTriangleEdge* edge : edges) open.emplace(key(edge->m_pA), edge);
    auto set = std::make_shared<CPlanViewDesignEntities>(0, false);
    const double ox = m_pModel->GetOriginX(), oy = m_pModel->GetOriginY();
    while (!open.empty()) {
      std::vector<const C3DCoord*> chain;
      auto next = open.begin();
      chain.push_back(next->second->m_pA);
      while (next != open.end()) {
        const CTriangleEdge* edge = next->second;
        // The edge pointer is copied out first, since erasing invalidates the iterator. Each edge
        // is used once, so both loops end.
        open.erase(next);
        chain.push_back(edge->m_pB);
        // Edges A-B, B-C and C-A give the chain A, B, C, A: the first point is repeated at the end
        // and closes the ring.
        if (key(chain.back()) == key(chain.front())) break;
        next = open.find(key(edge->m_pB));
      }
      // The size test drops a single edge whose two ends are equal, which would otherwise pass as
      // closed. The edges of a rejected chain are already used up, and the remaining rings are
      // still built.
      if (chain.size() < 3 || key(chain.back()) != key(chain.front())) {
        WriteTraceIfEnabled(Trace(eTraceWarning),
                            "TIN Navigation Engine: Incomplete plan view entity detected - TIN design file may be "
                            "invalid");
        continue;
      }
      CPlanViewPolyline& polyline = set->AddPolyline();
      for (const C3DCoord* v : chain) polyline.m_vecPoints.push_back({v->x + ox, v->y + oy, 0});
      polyline.SetAttributes(kBoundaryAttributes[0], kBoundaryAttributes[1], kBoundaryAttributes[2]);
    }
    entities = std::move(set);
  } catch (const std::bad_alloc&) {
    entities.reset();
    failed = true;
  }
}

void CTINNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                                      CDesignLocationHandle* handle, double halfWidth) {
  // Set before the search, so the kind is 0 even when the centre is off the surface and no
  // polyline is added.
  section.m_nKind = 0;
  CTINDesignLocationHandle* used = nullptr;
  const uint32_t start = Locate(centre.x, centre.y, handle, used);
  if (start == CTINModel::kNoTriangle) return;
  AddTINSectionPolyline(*m_pModel, start, section, centre, halfWidth);
}
