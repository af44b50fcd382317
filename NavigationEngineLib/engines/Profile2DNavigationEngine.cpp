/*
 * Lays a chain of profile pieces into the plane of a point's y and z and answers heights and
 * horizontal distances against it. The setters only mark the placement as outdated; the next query
 * rebuilds it through Place, which also counts up m_nPlacement. GetDesignElevation leaves the
 * segment it found in the caller's handle and searches again only when the point leaves that
 * segment or the placement has changed.
 */
#include "NavigationEngineLib/engines/Profile2DNavigationEngine.h"

#include <cmath>

#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "NavigationEngineLib/guidance/ProfileLocationHandle.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// Infinities, NaN and magnitudes from kNoValue up, of either sign, count as unknown.
bool Known(double v) { return std::isfinite(v) && std::fabs(v) < kNoValue; }

double Finite(double v) { return Known(v) ? v : kNoValue; }

// The absolute values make the test independent of the direction of travel, and atan2 needs no
// division when dh is 0. A piece (0.1, 2) stands 0.05 rad off vertical and passes; a piece of no
// length has angle 0 and does not.
bool IsNearVertical(double dh, double dv) {
  return std::fabs(kPi / 2 - std::atan2(std::fabs(dv), std::fabs(dh))) <= CProfile2DNavigationEngine::kNearVertical;
}

// The end with the smaller horizontal position goes first, as the range tests in
// GetDesignElevation rely on it. Side 0 lies before the first vertex, 1 between vertices, 2 beyond
// the last.
void SetSegment(CProfileLocationHandle& handle, const std::pair<double, double>& a, const std::pair<double, double>& b,
                int side) {
  handle.m_dX1 = a.first;
  handle.m_dZ1 = a.second;
  handle.m_dX2 = b.first;
  handle.m_dZ2 = b.second;
  handle.m_nSide = side;
}

}  // namespace

CProfile2DNavigationEngine::CProfile2DNavigationEngine() = default;

CProfile2DNavigationEngine::~CProfile2DNavigationEngine() = default;

int CProfile2DNavigationEngine::LoadDesign(const std::string&) { return 0; }

// Asks for the profile anew on each call, so a call made after SetProfile can succeed where an
// earlier one did not.
bool CProfile2DNavigationEngine::ContinueLoading() {
  m_bLoaded = m_pProfile != nullptr;
  return m_bLoaded;
}

std::shared_ptr<CDesignLocationHandle> CProfile2DNavigationEngine::CreateLocationHandle() {
  return std::make_shared<CProfileLocationHandle>();
}

void CProfile2DNavigationEngine::SetProfile(std::shared_ptr<const C2DHexProfile> profile) {
  if (profile == m_pProfile) return;
  m_pProfile = std::move(profile);
  // Only the first piece decides the direction; one with x of 0 counts as running towards
  // positive.
  m_nDirectionSign = m_pProfile && m_pProfile->HasPoints() && m_pProfile->GetPieces().front().x < 0 ? -1 : 1;
  m_bDirty = true;
}

void CProfile2DNavigationEngine::SetMirrored(bool mirrored) {
  if (mirrored == m_bMirrored) return;
  m_bMirrored = mirrored;
  m_bDirty = true;
}

void CProfile2DNavigationEngine::SetAnchorVertexIndex(int index) {
  if (index == m_nAnchorIndex) return;
  m_nAnchorIndex = index;
  m_bDirty = true;
}

void CProfile2DNavigationEngine::SetAnchorPosition(double horizontal, double vertical) {
  if (horizontal == m_dAnchorH && vertical == m_dAnchorV) return;
  m_dAnchorH = horizontal;
  m_dAnchorV = vertical;
  m_bDirty = true;
}

const std::deque<std::pair<double, double>>& CProfile2DNavigationEngine::GetPlacedVertices() {
  if (m_bDirty) Place();
  return m_vertices;
}

int CProfile2DNavigationEngine::GetAnchorQueueIndex() {
  if (m_bDirty) Place();
  return m_nAnchorQueueIndex;
}

// Starts from the profile's first vertex, found by stepping back from the anchor, and adds the
// pieces one by one.
void CProfile2DNavigationEngine::Place() {
  m_vertices.clear();
  m_nAnchorQueueIndex = -1;
  // Cleared before the profile is looked at, so that an engine without one does not rebuild on
  // every query.
  m_bDirty = false;
  ++m_nPlacement;
  if (!m_pProfile) return;
  const std::deque<CProfileVector>& pieces = m_pProfile->GetPieces();
  // Equality is allowed because n pieces have n + 1 vertices. An index outside leaves the base at
  // zero, which puts the first vertex on the anchor.
  const bool inProfile = m_nAnchorIndex >= 0 && static_cast<size_t>(m_nAnchorIndex) <= pieces.size();
  const CProfileVector base =
      inProfile ? m_pProfile->GetOffsetOfFirst(static_cast<size_t>(m_nAnchorIndex)) : CProfileVector{};
  const double e = m_bMirrored ? -1 : 1;
  // Mirroring a profile that runs left makes it run right, so the two cancel out and the vertices
  // are appended as they come.
  const bool reversed = m_bMirrored != (m_nDirectionSign < 0);
  std::pair<double, double> vertex{m_dAnchorH - e * base.x, m_dAnchorV - base.y};
  m_vertices.push_back(vertex);
  for (const CProfileVector& piece : pieces) {
    vertex = {vertex.first + e * piece.x, vertex.second + piece.y};
    // A run towards smaller positions is pushed to the front, which keeps the deque growing
    // horizontally as FindSegment expects.
    if (reversed)
      m_vertices.push_front(vertex);
    else
      m_vertices.push_back(vertex);
  }
  if (!inProfile) return;
  // With 6 vertices and anchor 3, a reversed run has its anchor at 6 - 1 - 3 = 2.
  m_nAnchorQueueIndex = reversed ? static_cast<int>(m_vertices.size()) - 1 - m_nAnchorIndex : m_nAnchorIndex;
  // Summed step by step the anchor vertex may miss the anchor by a rounding; it is the anchor.
  m_vertices[static_cast<size_t>(m_nAnchorQueueIndex)] = {m_dAnchorH, m_dAnchorV};
}

// Reads m_vertices as they are, so Place must have run. Both ends are inclusive and the first
// match wins: at a shared vertex that is the segment on the left.
bool CProfile2DNavigationEngine::FindSegment(double h, CProfileLocationHandle& handle) const {
  for (size_t i = 0; i + 1 < m_vertices.size(); ++i) {
    if (m_vertices[i].first <= h && h <= m_vertices[i + 1].first) {
      SetSegment(handle, m_vertices[i], m_vertices[i + 1], 1);
      return true;
    }
  }
  if (m_vertices.size() < 2) return false;
  const auto& first = m_vertices[0];
  const auto& second = m_vertices[1];
  if (first.first > h) {
    // For a wall from (0, 0) to (0, -2) the extension is (-1, 0) to (0, 0), which gives height 0
    // however far left the point is.
    if (IsNearVertical(second.first - first.first, second.second - first.second))
      SetSegment(handle, {first.first - kExtensionLength, first.second}, first, 0);
    else
      SetSegment(handle, first, second, 0);
    return true;
  }
  const auto& last = m_vertices.back();
  const auto& beforeLast = m_vertices[m_vertices.size() - 2];
  if (IsNearVertical(last.first - beforeLast.first, last.second - beforeLast.second))
    SetSegment(handle, last, {last.first + kExtensionLength, last.second}, 2);
  else
    SetSegment(handle, beforeLast, last, 2);
  return true;
}

double CProfile2DNavigationEngine::GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) {
  if (!m_bLoaded || !m_pProfile || !Known(point.y)) return kNoValue;
  if (m_bDirty) Place();
  const double h = point.y;
  CProfileLocationHandle local;
  // A null handle or one of another type gives null here; the local handle then serves this one
  // call.
  auto* located = dynamic_cast<CProfileLocationHandle*>(handle);
  CProfileLocationHandle& segment = located ? *located : local;
  const bool present = Known(segment.m_dX1) && Known(segment.m_dZ1) && Known(segment.m_dX2) && Known(segment.m_dZ2);
  // For a level extension m_dX1 or m_dX2 is its far end, so a point within that 1 m is searched
  // anew.
  const bool applies = (segment.m_nSide == 1 && segment.m_dX1 <= h && h <= segment.m_dX2) ||
                       (segment.m_nSide == 0 && segment.m_dX1 > h) || (segment.m_nSide == 2 && segment.m_dX2 < h);
  const bool samePlacement =
      segment.m_nPlacement == m_nPlacement && segment.m_dAnchorX == m_dAnchorH && segment.m_dAnchorZ == m_dAnchorV;
  if (!present || !applies || !samePlacement) {
    // The reset drops the old segment, and the placement is noted before the search so that the
    // next call can compare it.
    segment = CProfileLocationHandle();
    segment.m_dAnchorX = m_dAnchorH;
    segment.m_dAnchorZ = m_dAnchorV;
    segment.m_nPlacement = m_nPlacement;
    if (!FindSegment(h, segment)) return kNoValue;
  }
  if (!Known(segment.m_dX1) || !Known(segment.m_dZ1) || !Known(segment.m_dX2) || !Known(segment.m_dZ2)) return kNoValue;
  // Comes before the segment is evaluated. With a wall (0, 0) to (0, -2) and the anchor at its
  // foot, the point (-0.005, -1.995) lies on the level extension at 0, yet gets -2.
  if (std::fabs(h - m_dAnchorH) < kAnchorTolerance && Known(point.z) &&
      std::fabs(point.z - m_dAnchorV) < kAnchorTolerance)
    return m_dAnchorV;
  if (segment.m_dX2 == segment.m_dX1) {
    // A vertical piece has no one height here: the end nearer the point's own height.
    if (!Known(point.z)) return kNoValue;
    return std::fabs(point.z - segment.m_dZ1) <= std::fabs(point.z - segment.m_dZ2) ? segment.m_dZ1 : segment.m_dZ2;
  }
  return Finite(segment.m_dZ1 +
                (segment.m_dZ2 - segment.m_dZ1) / (segment.m_dX2 - segment.m_dX1) * (h - segment.m_dX1));
}

// Uses only the placed pieces; the end extensions do not count here.
double CProfile2DNavigationEngine::GetDistanceToProfile(const C3DCoord& point) {
  if (!m_bLoaded || !m_pProfile || !Known(point.y) || !Known(point.z)) return kNoValue;
  if (m_bDirty) Place();
  const double h = point.y, z = point.z;
  double behind = kNoValue, ahead = kNoValue;
  for (size_t i = 0; i + 1 < m_vertices.size(); ++i) {
    const auto& a = m_vertices[i];
    const auto& b = m_vertices[i + 1];
    if (z < std::min(a.second, b.second) || z > std::max(a.second, b.second)) continue;
    // The horizontal position of the piece at the height z, less h; a level piece at the
    // point's height is under it.
    const double d =
        b.second == a.second ? 0 : a.first + (z - a.second) * (b.first - a.first) / (b.second - a.second) - h;
    if (!Known(d)) continue;
    // Pieces come in horizontal order, so the last negative distance is the nearest behind and the
    // first other one the nearest ahead.
    if (d < 0) {
      behind = d;
      continue;
    }
    ahead = d;
    break;
  }
  // On a tie the crossing ahead is returned.
  if (behind != kNoValue && (ahead == kNoValue || std::fabs(behind) < std::fabs(ahead))) return behind;
  return ahead;
}

void CProfile2DNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord&,
                                                            CDesignLocationHandle*, double) {
  if (m_bDirty) Place();
  section.m_Centre = {0, 0, 0};
  CSectionPolyline polyline;
  for (size_t i = 0; i < m_vertices.size(); ++i) {
    polyline.AddDesignPoint(m_vertices[i].first, m_vertices[i].second);
    // An anchor index of -1 matches no vertex, so all of them then get kVertexStyle.
    polyline.m_vecPoints.back().m_nColour = static_cast<int>(i) == m_nAnchorQueueIndex ? kAnchorStyle : kVertexStyle;
  }
  section.m_Polylines.push_back(std::move(polyline));
}
