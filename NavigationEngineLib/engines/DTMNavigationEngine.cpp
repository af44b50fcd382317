/*
 * Interpolates elevations and cross-sections on a regular grid of nodes read from a file, and
 * builds its boundary. LoadDesign takes the header, then repeated ContinueLoading calls read the
 * nodes in batches and feed the boundary generator until m_bLoaded is set. Position queries use
 * ToGrid to turn a world position into distances u across the columns and v along the rows, then
 * read the nodes around it. Elevations and sections share one rule: a cell splits along A-D if
 * both those corners have elevations, otherwise along B-C. kNoValue marks a missing elevation
 * throughout.
 */
#include "NavigationEngineLib/engines/DTMNavigationEngine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/surface/DTMBoundaryGenerator.h"
#include "NavigationEngineLib/surface/PackedElevationGrid.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The most points one side of a section takes.
constexpr size_t kMaxSidePoints = 51;

struct CPlanPoint {
  double x, y, z;
};

// The height at (x, y) of the plane through the three points, with the third as its base.
double PlaneHeight(const CPlanPoint& a, const CPlanPoint& d, const CPlanPoint& third, double x, double y) {
  // Tested before the subtractions, which would turn kNoValue into a meaningless but
  // ordinary-looking height.
  if (a.z == kNoValue || d.z == kNoValue || third.z == kNoValue) return kNoValue;
  const double ax = a.x - third.x, ay = a.y - third.y, az = a.z - third.z;
  const double dx = d.x - third.x, dy = d.y - third.y, dz = d.z - third.z;
  // The plane's normal is the cross product of the two edges from the third point; nz is zero when
  // the points are in line in plan. With third (0, 0, 10), a (1, 0, 11) and d (0, 1, 12) the
  // normal is (-1, -2, 1), so (0.5, 0.5) gives 10 + 1.5 = 11.5.
  const double nx = ay * dz - az * dy, ny = az * dx - ax * dz, nz = ax * dy - ay * dx;
  if (nz == 0) return kNoValue;
  return third.z - ((y - third.y) * ny + (x - third.x) * nx) / nz;
}

// The projection of (x, y) - from on the direction of the azimuth.
double Projection(const CPlanPoint& from, double azimuth, double x, double y) {
  // Only the sign matters to GetDesignElevation: turning the azimuth a quarter from a diagonal
  // makes it tell which side of that diagonal the point is on.
  return std::sin(azimuth) * (x - from.x) + std::cos(azimuth) * (y - from.y);
}

// Clockwise from the y axis, hence x as the first argument: a point due east gives pi/2.
double Azimuth(const CPlanPoint& from, const CPlanPoint& to) { return std::atan2(to.x - from.x, to.y - from.y); }

}  // namespace

CDTMNavigationEngine::CDTMNavigationEngine() = default;

CDTMNavigationEngine::~CDTMNavigationEngine() {
  // The generator refers to the header and the grid.
  m_pBoundary.reset();
}

// Leaves all four pointers null, which LoadDesign requires before it accepts a file again.
void CDTMNavigationEngine::Unload() {
  m_pBoundary.reset();
  m_pReader.reset();
  m_pGrid.reset();
  m_pHeader.reset();
}

int CDTMNavigationEngine::LoadDesign(const std::string& path) {
  // An engine holding any part of a design refuses another and keeps what it has.
  if (m_bLoaded || m_pHeader != nullptr || m_pGrid != nullptr || m_pReader != nullptr) return 1;
  m_pReader = std::make_unique<CDTMFileReader>(path);
  if (m_pReader->Open()) {
    std::optional<CDTMHeader> header = m_pReader->ReadHeader();
    // The reader refuses a grid of fewer than two columns or rows and spacings that are not
    // positive numbers; the cell arithmetic below relies on it.
    if (header && header->m_nColumns >= 2 && header->m_nRows >= 2 && header->m_dColumnSpacing > 0 &&
        header->m_dRowSpacing > 0 && std::isfinite(header->m_dColumnSpacing) && std::isfinite(header->m_dRowSpacing)) {
      m_pHeader = std::make_unique<CDTMHeader>(*header);
      return 0;
    }
  }
  // Dropping the reader after a failure lets LoadDesign be tried again.
  m_pReader.reset();
  return 1;
}

// True means the batch went well, whether or not more remains; m_bLoaded tells the two apart.
// False follows a read failure, which unloads everything, but also a call made after loading has
// finished.
bool CDTMNavigationEngine::ContinueLoading() {
  if (m_bLoaded || m_pHeader == nullptr || m_pReader == nullptr) return false;
  for (int node = 0; node < kNodesPerCall; ++node) {
    double z = kNoValue;
    const bool finished = m_pReader->ReadNextElevation(m_pGrid, z);
    if (m_pReader->GetReason() != eDTMReadOK || m_pGrid == nullptr) {
      m_pReader->Close();
      Unload();
      return false;
    }
    // Created only after the first node is read, because the generator needs the grid that the
    // read must have provided.
    if (m_pBoundary == nullptr) m_pBoundary = std::make_unique<CDTMBoundaryGenerator>(*m_pHeader, *m_pGrid);
    // Nodes without elevation are reported too, so the generator gets one entry for each node
    // read.
    m_pBoundary->AddPoint(z != kNoValue);
    if (!finished) continue;
    m_pReader->Close();
    m_bLoaded = true;
    // One fine spacing is enough to turn the diagonals off. This affects the points WalkSide
    // collects, not the triangles GetDesignElevation uses.
    if (m_pHeader->m_dColumnSpacing <= kDiagonalSpacing || m_pHeader->m_dRowSpacing <= kDiagonalSpacing) {
      WriteTraceIfEnabled(Trace(eTraceWarning),
                          "DTM Navigation Engine: Grid spacing is less than %.3f m; grid diagonal points will be "
                          "omitted from cross-section.",
                          kDiagonalSpacing);
      m_bDiagonals = false;
    }
    m_pReader.reset();
    return true;
  }
  // The batch ran out before the last node; the next call carries on from here.
  return true;
}

// Both results are distances from the origin node, not cell counts. With rotation 0, a point 3
// east and 4 north of the origin gives u = 3 and v = 4.
void CDTMNavigationEngine::ToGrid(double x, double y, double& u, double& v) const {
  const double theta = WrapAngle(m_pHeader->m_dRotation, -kPi);
  const double across = WrapAngle(m_pHeader->m_dRotation - kHalfPi, -kPi);
  const double dx = x - m_pHeader->m_dOriginEasting, dy = y - m_pHeader->m_dOriginNorthing;
  v = std::sin(theta) * dx + std::cos(theta) * dy;
  // Negating the projection on rotation - pi/2 makes u grow towards rotation + pi/2, the direction
  // of increasing columns.
  u = -(std::sin(across) * dx + std::cos(across) * dy);
}

void CDTMNavigationEngine::ToWorld(double u, double v, double& x, double& y) const {
  // GetPoint takes columns and rows, hence the divisions by the spacings.
  m_pHeader->GetPoint(u / m_pHeader->m_dColumnSpacing, v / m_pHeader->m_dRowSpacing, x, y);
}

CDTMNavigationEngine::CNode CDTMNavigationEngine::Node(uint32_t column, uint32_t row) const {
  CNode node;
  m_pHeader->GetPoint(column, row, node.x, node.y);
  // Nodes are stored row by row: with 5 columns, column 2 of row 3 is index 17. Nothing is checked
  // here, so callers must keep both numbers inside the grid.
  node.z = m_pGrid->GetElevation(row * m_pHeader->m_nColumns + column);
  return node;
}

// Leaves the reason for its answer in m_nQueryStatus.
double CDTMNavigationEngine::GetDesignElevation(const C3DCoord& point, CDesignLocationHandle*) {
  if (!m_bLoaded || m_pGrid == nullptr) {
    m_nQueryStatus = eDTMNoGrid;
    return kNoValue;
  }
  double u = 0, v = 0;
  ToGrid(point.x, point.y, u, v);
  m_nQueryStatus = eDTMOutsideGrid;
  // Written as negated comparisons so that NaN coordinates are refused too.
  if (!(v >= 0) || !(u >= 0)) return kNoValue;
  // Kept as doubles until the range test has passed, so a far-off point cannot overflow the
  // unsigned conversion. With 5 columns 10 apart, u = 39.9 gives cell 3, the last one, and u = 40
  // gives 4 and is outside.
  const double ci = std::trunc(u / m_pHeader->m_dColumnSpacing);
  const double cj = std::trunc(v / m_pHeader->m_dRowSpacing);
  // On the last column or row line the point is outside: its cell would have no far corners.
  if (ci > double(m_pHeader->m_nColumns) - 2 || cj > double(m_pHeader->m_nRows) - 2) return kNoValue;
  const uint32_t i = static_cast<uint32_t>(ci), j = static_cast<uint32_t>(cj);
  // The order is A, B, C, D: A at the cell's origin, B one column on, C one row on, D opposite A.
  const CNode nodes[4] = {Node(i, j), Node(i + 1, j), Node(i, j + 1), Node(i + 1, j + 1)};
  const CPlanPoint a{nodes[0].x, nodes[0].y, nodes[0].z}, b{nodes[1].x, nodes[1].y, nodes[1].z},
      c{nodes[2].x, nodes[2].y, nodes[2].z}, d{nodes[3].x, nodes[3].y, nodes[3].z};
  // The A-D split first; its triangle on P's side.
  const bool besideC = Projection(a, Azimuth(a, d) - kHalfPi, point.x, point.y) >= 0;
  double z = PlaneHeight(a, d, besideC ? c : b, point.x, point.y);
  if (z == kNoValue) {
    // The B-C split avoids a missing A or D.
    const bool besideD = Projection(b, Azimuth(b, c) + kHalfPi, point.x, point.y) >= 0;
    // This helps only where A or D is missing. If the first split failed for want of B or C, this
    // one fails as well, since both are ends of its diagonal.
    z = PlaneHeight(b, c, besideD ? d : a, point.x, point.y);
  }
  m_nQueryStatus = z == kNoValue ? eDTMNodeWithoutElevation : eDTMElevationFound;
  return z;
}

// The result is true even without a header, so it is the kNoValue coordinates that show there is
// no position.
bool CDTMNavigationEngine::GetReferencePoint(C3DCoord& point) {
  if (m_pHeader == nullptr) {
    point = {kNoValue, kNoValue, kNoValue};
    return true;
  }
  point = {m_pHeader->m_dOriginEasting, m_pHeader->m_dOriginNorthing, kNoValue};
  if (m_pGrid == nullptr) return true;
  // Takes the first node with an elevation, in storage order; if there is none, the grid origin
  // without elevation stands.
  for (uint32_t index = 0; index < m_pGrid->GetPointCount(); ++index) {
    if (!m_pGrid->HasValue(index)) continue;
    const CNode node = Node(index % m_pHeader->m_nColumns, index / m_pHeader->m_nColumns);
    point = {node.x, node.y, node.z};
    break;
  }
  return true;
}

void CDTMNavigationEngine::CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) {
  entities.reset();
  failed = false;
  // The boundary is built once: the generator goes with it.
  if (m_pBoundary == nullptr) return;
  try {
    auto set = std::make_shared<CPlanViewDesignEntities>(0, false);
    m_pBoundary->Generate(*set);
    entities = std::move(set);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  // Dropped after a failure as well, so a later call returns no entities with failed false instead
  // of trying again.
  m_pBoundary.reset();
}

// Returns 0 without a loaded grid, 1 outside it, 2 off the grid lines, 3 where a needed node has
// no elevation and 4 when z is found. For all but 4, z is kNoValue.
int CDTMNavigationEngine::GridLineValue(double u, double v, double& z) const {
  z = kNoValue;
  if (!m_bLoaded || m_pGrid == nullptr) return 0;
  const double cs = m_pHeader->m_dColumnSpacing, rs = m_pHeader->m_dRowSpacing;
  // Unlike in GetDesignElevation, the last column and row lines count as inside, because a grid
  // line needs no cell beyond it.
  if (u < 0 || v < 0 || u > cs * (m_pHeader->m_nColumns - 1) || v > rs * (m_pHeader->m_nRows - 1)) return 1;
  const double s = u / cs, t = v / rs;
  const double is = std::round(s), it = std::round(t);
  // A computed crossing seldom lands exactly on a whole number. With a spacing of 10 the tolerance
  // is 0.0001 of a cell, or 0.001 in distance.
  const bool onColumn = std::fabs(s - is) < cs / 100000, onRow = std::fabs(t - it) < rs / 100000;
  const auto value = [&](double column, double row, double& out) {
    if (column < 0 || row < 0 || column > m_pHeader->m_nColumns - 1 || row > m_pHeader->m_nRows - 1) return 1;
    out = Node(static_cast<uint32_t>(column), static_cast<uint32_t>(row)).z;
    return out == kNoValue ? 3 : 4;
  };
  // Uses the rounded numbers, so 2.99999 reads column 3 and not column 2.
  if (onColumn && onRow) return value(is, it, z);
  double first = 0, second = 0;
  int result = 0;
  if (onColumn) {
    // On a column line the height runs between the nodes of the rows below and above: at t = 2.25
    // between heights 10 and 14 it is 10 + 0.25 * 4 = 11. If either node has no elevation there is
    // no height.
    const double below = std::floor(t);
    if ((result = value(is, below, first)) != 4) return result;
    if (below == t) {
      z = first;
      return 4;
    }
    if ((result = value(is, below + 1, second)) != 4) return result;
    z = first + (t - below) * (second - first);
    return 4;
  }
  if (onRow) {
    const double left = std::floor(s);
    if ((result = value(left, it, first)) != 4) return result;
    if (left == s) {
      z = first;
      return 4;
    }
    if ((result = value(left + 1, it, second)) != 4) return result;
    z = first + (s - left) * (second - first);
    return 4;
  }
  WriteTraceIfEnabled(Trace(eTraceFatal), "X and Y offset indicate a point *not* on a DTM grid line");
  return 2;
}

// Collects the points of one side, nearest first, as pairs of distance and height. (du, dv) must
// be a unit vector for t to be a distance. The centre itself is left to the caller.
void CDTMNavigationEngine::WalkSide(double u0, double v0, double du, double dv, double halfWidth,
                                    std::vector<std::pair<double, double>>& points) const {
  const double cs = m_pHeader->m_dColumnSpacing, rs = m_pHeader->m_dRowSpacing;
  // Past this length the side holds more crossings than it keeps.
  const double length = std::min(halfWidth, (kMaxSidePoints + 2) * std::max(cs, rs) * 2);
  // Also stops a NaN half width before it can reach the loop bounds below.
  if (!(length > 0)) return;
  // A crossing: its distance along the side, and which kind (0 a grid line, 1 an A-D diagonal,
  // 2 a B-C diagonal).
  std::vector<std::pair<double, int>> crossings;
  // Where start + step * t passes a whole number, in cell units.
  const auto lines = [&](double start, double step, int kind) {
    // The side runs parallel to these lines and crosses none; dividing by the step would give huge
    // distances.
    if (std::fabs(step) < 1e-12) return;
    const double end = start + step * length;
    // The range is rounded outwards and the test on t trims it. From 0.5 with step 0.1 and length
    // 20, k runs from 0 to 3, giving t = -5, 5, 15 and 25, of which 5 and 15 stay.
    for (double k = std::floor(std::min(start, end)); k <= std::ceil(std::max(start, end)); ++k) {
      const double t = (k - start) / step;
      if (t > 1e-12 && t <= length) crossings.push_back({t, kind});
    }
  };
  // In cell units the grid lines fall on whole numbers, while t remains a distance along the side.
  const double s0 = u0 / cs, t0 = v0 / rs, ds = du / cs, dt = dv / rs;
  lines(s0, ds, 0);  // column lines
  lines(t0, dt, 0);  // row lines
  if (m_bDiagonals) {
    lines(s0 - t0, ds - dt, 1);  // A-D diagonals: s - t whole
    lines(s0 + t0, ds + dt, 2);  // B-C diagonals: s + t whole
  }
  // At equal distances the lower kind sorts first, so a node is valued as part of a grid line
  // before any diagonal through it.
  std::sort(crossings.begin(), crossings.end());
  double last = -1;
  for (const auto& [t, kind] : crossings) {
    if (points.size() >= kMaxSidePoints) return;
    if (t - last < 1e-9) continue;  // a node where several lines meet
    const double u = u0 + t * du, v = v0 + t * dv;
    double z = kNoValue;
    if (kind == 0) {
      // Result 3 still becomes a point, with z left at kNoValue, so that the section breaks there.
      const int result = GridLineValue(u, v, z);
      if (result == 1) return;  // the grid's edge
      if (result == 2) continue;
    } else {
      const double s = u / cs, r = v / rs;
      // The last column and row are excluded because the cell needs nodes i + 1 and j + 1.
      if (s < 0 || r < 0 || s >= m_pHeader->m_nColumns - 1 || r >= m_pHeader->m_nRows - 1) return;
      const uint32_t i = static_cast<uint32_t>(s), j = static_cast<uint32_t>(r);
      const double za = Node(i, j).z, zb = Node(i + 1, j).z, zc = Node(i, j + 1).z, zd = Node(i + 1, j + 1).z;
      const bool alongAD = za != kNoValue && zd != kNoValue;
      // Only the diagonal the cell is split along counts.
      if (kind == 1 && alongAD) {
        z = za + (s - i) * (zd - za);
      } else if (kind == 2 && !alongAD && zb != kNoValue && zc != kNoValue) {
        // B is at the cell's lower row and C at its upper one, so the height runs with the row
        // fraction.
        z = zb + (r - j) * (zc - zb);
      } else {
        // The surface does not bend at the diagonal that is not the split, so no point is needed
        // there.
        continue;
      }
    }
    // Advanced only for a point that is kept, so a skipped crossing does not suppress a valid one
    // at the same place.
    last = t;
    points.push_back({t, z});
  }
}

void CDTMNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                                      CDesignLocationHandle*, double halfWidth) {
  section.m_nKind = 0;
  if (!m_bLoaded || m_pGrid == nullptr) return;
  double u0 = 0, v0 = 0;
  ToGrid(centre.x, centre.y, u0, v0);
  if (!(u0 >= 0) || !(v0 >= 0)) return;
  // The section's direction in grid distances: u grows along rotation + pi/2, v along rotation.
  const double walk = section.m_dDirection - m_pHeader->m_dRotation;
  // A section pointing along the grid's rotation has walk 0 and runs purely along v; a quarter
  // turn more runs along u.
  const double du = std::sin(walk), dv = std::cos(walk);
  std::vector<std::pair<double, double>> left, right;
  WalkSide(u0, v0, -du, -dv, halfWidth, left);
  WalkSide(u0, v0, du, dv, halfWidth, right);
  // Far left to far right through the centre; a point without elevation breaks the line.
  std::vector<std::pair<double, double>> all;
  // The left side was walked outwards with positive distances, so it is reversed and negated:
  // crossings at 2 and 7 become -7 and -2.
  for (auto it = left.rbegin(); it != left.rend(); ++it) all.push_back({-it->first, it->second});
  // GetDesignElevation overwrites the status, which must go on describing the last elevation query
  // and not this section's centre.
  const int status = m_nQueryStatus;
  all.push_back({0, GetDesignElevation(centre, nullptr)});
  m_nQueryStatus = status;
  all.insert(all.end(), right.begin(), right.end());
  CSectionPolyline polyline;
  for (const auto& [along, z] : all) {
    if (z != kNoValue) {
      polyline.AddDesignPoint(along, z);
      continue;
    }
    // The emptiness test keeps several missing points in a row from adding empty polylines.
    if (!polyline.m_vecPoints.empty()) section.m_Polylines.push_back(std::move(polyline));
    polyline = CSectionPolyline();
  }
  // The last stretch has no gap after it to store it, so it is added here.
  if (!polyline.m_vecPoints.empty()) section.m_Polylines.push_back(std::move(polyline));
}
