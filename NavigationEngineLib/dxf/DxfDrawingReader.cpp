/*
 * Turns the entity callbacks of the DXF parser into calls of the Draw operations, with points put
 * through one scale-and-offset transform. A handler for a single entity selects the record's layer
 * first, because both the visibility test and the by-layer colour read the layer selected last. An
 * LWPOLYLINE arrives whole and is walked at once, while a POLYLINE is gathered from a header and
 * its vertices into members and is drawn and dropped at its sequence end. Both kinds end in one
 * segment walk that splits the vertex list into straight runs and bulged segments.
 */
#include "NavigationEngineLib/dxf/DxfDrawingReader.h"

#include <cmath>
#include <cstdlib>

#include "NavigationEngineLib/dxf/DxfExtrude.h"
#include "SharedLib/numeric/Numeric.h"

namespace Plimvar {

namespace {

// Both ends are inclusive. The rows of the table do not overlap, so their order does not affect
// the result, and a new row must keep it that way.
struct SColourRange {
  int32_t first;
  int32_t last;
  int32_t index;
};

// DXF colour numbers to palette indices, one range a row.
// clang-format off
constexpr SColourRange kColourRanges[] = {
    {0, 0, 0},
    {7, 7, 0},
    {1, 1, 9},
    {2, 2, 10},
    {3, 3, 7},
    {4, 4, 6},
    {5, 5, 5},
    {6, 6, 8},
    {8, 8, 3},
    {9, 9, 2},
    {10, 14, 9},
    {15, 19, 15},
    {20, 49, 9},
    {50, 69, 10},
    {70, 89, 16},
    {90, 94, 7},
    {95, 99, 13},
    {100, 109, 7},
    {110, 129, 12},
    {150, 169, 12},
    {130, 132, 6},
    {133, 139, 12},
    {140, 149, 6},
    {170, 173, 5},
    {174, 179, 11},
    {180, 209, 11},
    {210, 229, 8},
    {230, 249, 15},
    {250, 250, 0},
    {251, 253, 3},
    {254, 255, 2},
};
// clang-format on

bool IsWorldZ(const double extrusion[3]) { return extrusion[0] == 0 && extrusion[1] == 0 && extrusion[2] == 1; }

}  // namespace

int32_t DxfPaletteIndex(int32_t colour) {
  // Widening to 64 bits before taking the absolute value keeps the lowest int32_t in range. Colour
  // -3 becomes 3 and gives index 7.
  const int64_t m = std::llabs(static_cast<int64_t>(colour));
  for (const SColourRange& range : kColourRanges) {
    if (m >= range.first && m <= range.last) return range.index;
  }
  // The rows cover 0 to 255 without a gap, so just 256 and above get here.
  return 0;
}

bool DxfBulgeToArc(double ax, double ay, double bx, double by, double bulge, CDxfPoint& start, CDxfPoint& end,
                   CDxfPoint& centre) {
  // A NaN or infinite bulge is refused as well, which makes the segment walk draw a straight line
  // for it.
  if (bulge == 0 || !std::isfinite(bulge)) return false;
  // The bulge is the tangent of a quarter of the sweep, so bulge 1 gives a half circle and 0.4142
  // a quarter circle.
  const double theta = std::fmod(4.0 * std::atan(std::fabs(bulge)), kTwoPi);
  if (std::fabs(theta) < 1e-8 || std::fabs(theta - kTwoPi) < 1e-8) return false;
  const double mx = (ax + bx) / 2;
  const double my = (ay + by) / 2;
  // This equals half the cotangent of half the sweep: the distance from the chord's midpoint to
  // the centre, in chord lengths. It is 0 for a half circle and negative for a larger sweep, which
  // moves the centre to the other side of the chord. The sweep test above keeps the divisor from
  // being 0.
  const double k = std::cos(theta / 2) / std::sqrt(std::fabs(2.0 * (1.0 - std::cos(theta))));
  // From (0,0) to (2,0) with bulge 0.4142, k is 0.5 and the centre is (1,1). With bulge -0.4142
  // the centre is (1,-1) and the ends are swapped, so the arc still runs counter-clockwise from
  // start to end.
  if (bulge > 0) {
    start.x = ax, start.y = ay;
    end.x = bx, end.y = by;
    centre.x = mx - k * (by - ay);
    centre.y = my + k * (bx - ax);
  } else {
    start.x = bx, start.y = by;
    end.x = ax, end.y = ay;
    centre.x = mx + k * (by - ay);
    centre.y = my - k * (bx - ax);
  }
  return true;
}

// ---- CDxfLayerMap ----

void CDxfLayerMap::Add(const CDxf_LAYER& layer) {
  // Either of the two low flag bits hides the layer, even when it is switched on.
  const bool frozen = (layer.m_nFlags & 0x3) != 0;
  m_mapLayers.emplace(layer.m_strName, SLayer{layer.m_nColour, layer.m_bOn && !frozen});
}

void CDxfLayerMap::Select(const std::string& name) {
  const auto found = m_mapLayers.find(name);
  // The pointer stays valid when more layers are added, since a std::map does not move its
  // elements. Null stands for a name that is not in the table.
  m_pSelected = found == m_mapLayers.end() ? nullptr : &found->second;
}

// ---- CBaseDXFReader ----

CBaseDXFReader::CBaseDXFReader(const char* path, uint32_t bufferSize, CDxfFontHolder* defaultFont,
                               int32_t twoDimensional, int32_t format, double scale, double originY, double originX,
                               uint8_t sameDirection)
    : CDxfReader(path, bufferSize, twoDimensional, format),
      m_pDefaultFont(defaultFont),
      m_dScale(scale),
      m_dOriginY(originY),
      m_dOriginX(originX),
      m_nSameDirection(sameDirection) {
  // Runs once per reader, because the call may flip the sign of the scale in place and a second
  // call would flip it back.
  UpdateTransform();
}

CBaseDXFReader::~CBaseDXFReader() = default;

// With direction flag 0 the scale and both offsets change sign, which negates the transformed x
// and y. With scale 2 and origin 10, x = 3 gives -4 in the same direction and 4 otherwise.
// Negating both axes is a half turn and not a mirror image, so counter-clockwise arcs stay
// counter-clockwise.
void CBaseDXFReader::UpdateTransform() {
  m_dOffsetX = m_dOriginX;
  m_dOffsetY = m_dOriginY;
  if (m_nSameDirection == 0) {
    m_dOffsetX = -m_dOriginX;
    m_dOffsetY = -m_dOriginY;
    m_dScale = -m_dScale;
  }
}

void CBaseDXFReader::SetScale(double scale) {
  if (scale != 0) m_dScale = scale;
}

CDxfPoint CBaseDXFReader::TransformPoint(const CDxfPoint& point) const {
  // Starting from a copy carries z through unscaled.
  CDxfPoint out = point;
  out.x = m_dScale * point.x - m_dOffsetX;
  out.y = m_dScale * point.y - m_dOffsetY;
  return out;
}

void CBaseDXFReader::TransformPoint2D(double out[2], const double in[2]) const {
  out[0] = m_dScale * in[0] - m_dOffsetX;
  out[1] = m_dScale * in[1] - m_dOffsetY;
}

CDxfPoint CBaseDXFReader::GetExtentsMin() const {
  const CDxfPoint point = CDxfReader::GetExtentsMin();
  // An all-zero corner is returned as it is; the transform would turn it into the negated offsets.
  if (point.x == 0 && point.y == 0 && point.z == 0) return point;
  return TransformPoint(point);
}

CDxfPoint CBaseDXFReader::GetExtentsMax() const {
  const CDxfPoint point = CDxfReader::GetExtentsMax();
  if (point.x == 0 && point.y == 0 && point.z == 0) return point;
  return TransformPoint(point);
}

int32_t CBaseDXFReader::EntityColour(const CDxfBaseEntity& record) {
  // Layer colours go through the same mapping as entity colours. The record's layer must already
  // be selected, or a by-layer record takes the colour of an earlier one.
  return MapColour(record.HasOwnColour() ? record.m_nColour : GetLayerColour());
}

// ---- Simple entities ----

void CBaseDXFReader::OnPoint(const CDxfPointEntity& record, uint32_t& error) {
  SelectLayer(record);
  // On a hidden layer the handler returns without writing to the error code.
  if (!IsLayerVisible()) return;
  error = DrawPoint(TransformPoint(record.m_position), EntityColour(record));
}

void CBaseDXFReader::OnLine(const CDxfLineEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible()) return;
  error = DrawLine(TransformPoint(record.m_start), TransformPoint(record.m_end), EntityColour(record));
}

void CBaseDXFReader::OnLine2D(const CDxf2DLineEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible()) return;
  CDxfPoint from;
  CDxfPoint to;
  double out[2];
  TransformPoint2D(out, record.m_dStart);
  from.x = out[0], from.y = out[1];
  TransformPoint2D(out, record.m_dEnd);
  to.x = out[0], to.y = out[1];
  error = DrawLine(from, to, EntityColour(record));
}

void CBaseDXFReader::OnCircle(const CDxfCircleEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible()) return;
  // Written as a negated comparison so that a NaN radius is rejected too. The extrusion must be
  // exactly (0,0,1) for the circle to be drawn.
  if (!(std::fabs(record.m_dRadius) > 0.001) || !IsWorldZ(record.m_dExtrusion)) return;
  CDxfPoint onCircle = record.m_centre;
  // The radius travels as a point on the circle, so the transform scales it without a separate
  // step. With scale 2 and no offset, centre (1,1) and radius 3 become centre (2,2) and point
  // (8,2), a radius of 6.
  onCircle.x += record.m_dRadius;
  error = DrawCircle(TransformPoint(onCircle), TransformPoint(record.m_centre), EntityColour(record));
}

void CBaseDXFReader::OnCircle2D(const CDxf2DCircleEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible()) return;
  if (!(std::fabs(record.m_dRadius) > 0.001) || !IsWorldZ(record.m_dExtrusion)) return;
  const double onCircle[2] = {record.m_dCentre[0] + record.m_dRadius, record.m_dCentre[1]};
  double out[2];
  CDxfPoint point;
  CDxfPoint centre;
  TransformPoint2D(out, onCircle);
  point.x = out[0], point.y = out[1];
  TransformPoint2D(out, record.m_dCentre);
  centre.x = out[0], centre.y = out[1];
  error = DrawCircle(point, centre, EntityColour(record));
}

// Angles are in radians. Equal angles, a tiny radius or another extrusion draw nothing and return
// 0, which counts as success.
uint32_t CBaseDXFReader::DrawArcEntity(double cx, double cy, double cz, double radius, double startAngle,
                                       double endAngle, const CDxfBaseEntity& record) {
  if (!(std::fabs(endAngle - startAngle) > 1e-8) || !(std::fabs(radius) > 0.001) || !IsWorldZ(record.m_dExtrusion)) {
    return 0;
  }
  const CDxfPoint centre(cx, cy, cz);
  CDxfPoint start(cx + radius * std::cos(startAngle), cy + radius * std::sin(startAngle), cz);
  CDxfPoint end(cx + radius * std::cos(endAngle), cy + radius * std::sin(endAngle), cz);
  // The difference is normalised first because an arc that crosses angle 0 can have its end below
  // its start: 350 to 10 degrees differs by -340 but sweeps 20.
  const bool smallSweep = NormaliseAngle(endAngle - startAngle) < kPi;
  return DrawArc(TransformPoint(start), TransformPoint(end), TransformPoint(centre), smallSweep, EntityColour(record));
}

void CBaseDXFReader::OnArc(const CDxfArcEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible()) return;
  error = DrawArcEntity(record.m_centre.x, record.m_centre.y, record.m_centre.z, record.m_dRadius, record.m_dStartAngle,
                        record.m_dEndAngle, record);
}

void CBaseDXFReader::OnArc2D(const CDxf2DArcEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible()) return;
  // The 2D kinds carry no z; the drawing transform leaves z alone, so 0 stays 0.
  error = DrawArcEntity(record.m_dCentre[0], record.m_dCentre[1], 0, record.m_dRadius, record.m_dStartAngle,
                        record.m_dEndAngle, record);
}

// The order lists corner indices and repeats the first one to close the outline. The count may not
// exceed 5, the size of the local array.
uint32_t CBaseDXFReader::DrawPlanar(const CDxfPoint* corners, const int* order, int count,
                                    const CDxfBaseEntity& record) {
  CDxfPoint points[5];
  for (int i = 0; i < count; ++i) points[i] = TransformPoint(corners[order[i]]);
  return DrawPolyline(static_cast<uint32_t>(count), points, EntityColour(record));
}

void CBaseDXFReader::OnSolid(const CDxfSolidEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible() || record.m_nCornerCount < 4) return;
  // The last two corners are stored crosswise, so 3 comes before 2. For (0,0), (1,0), (0,1), (1,1)
  // this follows the square's edge, where plain order would draw a bow tie.
  static constexpr int kOrder[] = {0, 1, 3, 2, 0};
  error = DrawPlanar(record.m_corners, kOrder, 5, record);
}

void CBaseDXFReader::OnTrace(const CDxfTraceEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible() || record.m_nCornerCount < 4) return;
  // The same outline as for a solid, walked in the opposite direction.
  static constexpr int kOrder[] = {0, 2, 3, 1, 0};
  error = DrawPlanar(record.m_corners, kOrder, 5, record);
}

void CBaseDXFReader::On3DFace(const CDxf3DFaceEntity& record, uint32_t& error) {
  SelectLayer(record);
  if (!IsLayerVisible() || record.m_nCornerCount < 3) return;
  // Corners past the fourth are ignored, which keeps the count within the local array and within
  // the ring that DrawFace builds.
  const int count = record.m_nCornerCount >= 4 ? 4 : 3;
  CDxfPoint corners[4];
  for (int i = 0; i < count; ++i) corners[i] = TransformPoint(record.m_corners[i]);
  error = DrawFace(corners, count, EntityColour(record));
}

uint32_t CBaseDXFReader::DrawFace(const CDxfPoint* corners, int count, int32_t colour) {
  CDxfPoint ring[5];
  for (int i = 0; i < count; ++i) ring[i] = corners[i];
  // The ring has room for 4 corners and this closing one, so the count must be 3 or 4.
  ring[count] = corners[0];
  return DrawPolyline(static_cast<uint32_t>(count + 1), ring, colour);
}

// ---- Polylines ----

CDxfPoint CBaseDXFReader::ToDrawing(const CDxfPoint& object, const SWalkSpace& space) const {
  // Object coordinates are turned into world coordinates by the extrusion first; the drawing scale
  // and offset apply to the result.
  CDxfPoint world =
      space.flat ? ObjectToWorld2D(object.x, object.y, space.extrusion) : ObjectToWorld(object, space.extrusion);
  if (space.flat) world.z = 0;
  CDxfPoint drawn = TransformPoint(world);
  if (space.planView) drawn.z = 0;
  return drawn;
}

// The list must not be empty, as the segment count would wrap around; the callers pass at least
// two vertices. A bulge belongs to the segment that leaves its vertex, so the last entry's bulge
// is not read. Four vertices with bulges 0, 0, 1, 0 give one polyline through the first three and
// an arc from the third to the fourth.
uint32_t CBaseDXFReader::WalkSegments(const std::vector<SWalkVertex>& vertices, const SWalkSpace& space,
                                      int32_t colour) {
  const size_t n = vertices.size() - 1;
  std::vector<CDxfPoint> run;
  size_t i = 0;
  while (i < n) {
    run.clear();
    while (i < n && vertices[i].bulge == 0) run.push_back(ToDrawing(vertices[i++].point, space));
    if (!run.empty()) {
      // The vertex that stopped the run is also the end of its last straight segment, so it is
      // added here without advancing the index; the bulged segment that may follow starts from it.
      run.push_back(ToDrawing(vertices[i].point, space));
      const uint32_t result = DrawPolyline(static_cast<uint32_t>(run.size()), run.data(), colour);
      if (result != 0) return result;
    }
    while (i + 1 <= n && vertices[i].bulge != 0) {
      const SWalkVertex& a = vertices[i];
      const SWalkVertex& b = vertices[i + 1];
      // Advancing before the skip below keeps the loop moving when arcs are not drawn.
      ++i;
      if (!space.arcsDrawn) continue;
      CDxfPoint start;
      CDxfPoint end;
      CDxfPoint centre;
      uint32_t result = 0;
      if (DxfBulgeToArc(a.point.x, a.point.y, b.point.x, b.point.y, a.bulge, start, end, centre)) {
        // Start and centre at the first vertex's height, the end at the second's.
        const bool forward = a.bulge > 0;
        // With a negative bulge the arc starts at the second vertex, so the two heights swap along
        // with the ends.
        start.z = forward ? a.point.z : b.point.z;
        end.z = forward ? b.point.z : a.point.z;
        centre.z = a.point.z;
        // A plane seen from below mirrors the arc; the conversion keeps it counter-clockwise.
        if (space.flat) {
          ArcObjectToWorld2D(centre, start, end, space.extrusion);
          start.z = end.z = centre.z = 0;
        } else {
          ArcObjectToWorld(centre, start, end, space.extrusion);
        }
        start = TransformPoint(start);
        end = TransformPoint(end);
        centre = TransformPoint(centre);
        // Bulge 1 is a sweep of exactly half a turn, so a magnitude below 1 means a small sweep. A
        // half circle counts as not small, as it does for ARC entities.
        result = DrawArc(start, end, centre, std::fabs(a.bulge) < 1, colour);
      } else {
        // Reached when the bulge is too slight, too near a full turn or not finite; the chord is
        // drawn instead.
        result = DrawLine(ToDrawing(a.point, space), ToDrawing(b.point, space), colour);
      }
      if (result != 0) return result;
    }
  }
  return 0;
}

void CBaseDXFReader::DrawLwPolyline(const CDxfLWPolylineEntity& record, uint32_t& error, bool nonUniform) {
  if (record.m_vecVertices.size() < 2) return;
  SelectLayer(record);
  if (!IsLayerVisible()) return;
  const int32_t colour = EntityColour(record);
  std::vector<SWalkVertex> vertices;
  vertices.reserve(record.m_vecVertices.size() + 1);
  for (size_t i = 0; i < record.m_vecVertices.size(); ++i) {
    // The bulge list may be shorter than the vertex list; vertices beyond its end start straight
    // segments.
    const double bulge = i < record.m_vecBulges.size() ? record.m_vecBulges[i] : 0.0;
    vertices.push_back({CDxfPoint(record.m_vecVertices[i].x, record.m_vecVertices[i].y, record.m_dElevation), bulge});
  }
  // Closing repeats the first vertex at the end, so a closed triangle has four entries and three
  // segments, the last one using the third vertex's bulge.
  if ((record.m_nFlags & 1) != 0) vertices.push_back(vertices.front());
  // Arcs need an extrusion along the z axis, up or down. With any other one, bulged segments are
  // left out while the straight runs are still drawn.
  const bool arcs =
      !nonUniform && record.m_dExtrusion[0] == 0 && record.m_dExtrusion[1] == 0 && record.m_dExtrusion[2] != 0;
  error = WalkSegments(vertices, SWalkSpace{record.m_dExtrusion, false, false, arcs}, colour);
}

bool CBaseDXFReader::ChargeVertex(size_t bytes, size_t count, uint32_t& error) {
  // The count is the number already held, taken before the new vertex is added. The limit is
  // tested first, so a vertex refused by it is not charged.
  if (count >= kMaxPolylineVertices || !m_vertexCharge.Add(bytes)) {
    error = kDxfOutOfMemory;
    return false;
  }
  return true;
}

// Clears both polyline kinds together, so at most one header is held and the shared vertex count
// always belongs to it.
void CBaseDXFReader::ClosePolyline() {
  m_bInPolyline = false;
  m_nVertexCount = 0;
  m_pPolyline.reset();
  m_pPolyline2D.reset();
  m_vecVertices3D = {};
  m_vecVertices2D = {};
  m_vertexCharge.Reset();
}

void CBaseDXFReader::OnPolyline(const CDxfPolylineStart& record, uint32_t&) {
  // A header before the SEQEND of the previous one replaces it and its vertices.
  ClosePolyline();
  m_bInPolyline = true;
  // The header is copied because its layer, colour, flags and extrusion are not used until the
  // sequence end.
  m_pPolyline = std::make_unique<CDxfPolylineStart>(record);
}

void CBaseDXFReader::OnPolyline2D(const CDxf2DPolylineStart& record, uint32_t&) {
  ClosePolyline();
  m_bInPolyline = true;
  m_pPolyline2D = std::make_unique<CDxf2DPolylineStart>(record);
}

void CBaseDXFReader::OnVertex(const CDxfPolylineVertex& record, uint32_t& error) {
  // A vertex outside a polyline, and a spline frame control point, add nothing.
  if (!m_bInPolyline || m_pPolyline == nullptr || (record.m_nFlags & 16) != 0) return;
  // Charged before the list grows; on refusal the vertex is dropped and the error code is set.
  if (!ChargeVertex(sizeof(Vertex3D), m_vecVertices3D.size(), error)) return;
  m_vecVertices3D.push_back({record.m_location.x, record.m_location.y, record.m_location.z, record.m_dBulge});
  ++m_nVertexCount;
}

void CBaseDXFReader::OnVertex2D(const CDxf2DPolylineVertex& record, uint32_t& error) {
  // The header test also turns away a 2D vertex that follows a header of the other kind.
  if (!m_bInPolyline || m_pPolyline2D == nullptr || (record.m_nFlags & 16) != 0) return;
  if (!ChargeVertex(sizeof(Vertex2D), m_vecVertices2D.size(), error)) return;
  m_vecVertices2D.push_back({record.m_dX, record.m_dY, record.m_dBulge});
  ++m_nVertexCount;
}

void CBaseDXFReader::FlushPolyline(const CDxfSequenceEnd&, uint32_t& error, bool nonUniform) {
  // Two vertices are the least that form a segment, and they also make the access to the front
  // vertex and the segment count valid.
  if (m_bInPolyline && m_pPolyline != nullptr && m_nVertexCount >= 2) {
    // The layer comes from the saved header and is selected only now, as other records may have
    // changed the selection since.
    SelectLayer(*m_pPolyline);
    if (IsLayerVisible()) {
      const int32_t colour = EntityColour(*m_pPolyline);
      std::vector<SWalkVertex> vertices;
      vertices.reserve(m_vecVertices3D.size() + 1);
      for (const Vertex3D& v : m_vecVertices3D) vertices.push_back({CDxfPoint(v.x, v.y, v.z), v.bulge});
      if ((m_pPolyline->m_nFlags & 1) != 0) vertices.push_back(vertices.front());
      const double* extrusion = m_pPolyline->m_dExtrusion;
      const bool arcs = !nonUniform && extrusion[0] == 0 && extrusion[1] == 0 && extrusion[2] != 0;
      error = WalkSegments(vertices, SWalkSpace{extrusion, false, true, arcs}, colour);
    }
  }
  // Runs on every path, whether the polyline was drawn, hidden, too short or failed, so nothing
  // carries over into the next one.
  ClosePolyline();
}

void CBaseDXFReader::FlushPolyline2D(const CDxf2DSequenceEnd&, uint32_t& error, bool nonUniform) {
  if (m_bInPolyline && m_pPolyline2D != nullptr && m_nVertexCount >= 2) {
    SelectLayer(*m_pPolyline2D);
    if (IsLayerVisible()) {
      const int32_t colour = EntityColour(*m_pPolyline2D);
      std::vector<SWalkVertex> vertices;
      vertices.reserve(m_vecVertices2D.size() + 1);
      for (const Vertex2D& v : m_vecVertices2D) vertices.push_back({CDxfPoint(v.x, v.y, 0), v.bulge});
      if ((m_pPolyline2D->m_nFlags & 1) != 0) vertices.push_back(vertices.front());
      const double* extrusion = m_pPolyline2D->m_dExtrusion;
      const bool arcs = !nonUniform && extrusion[0] == 0 && extrusion[1] == 0 && extrusion[2] != 0;
      // The flat setting converts points by x and y alone and puts arcs at height 0 too.
      error = WalkSegments(vertices, SWalkSpace{extrusion, true, true, arcs}, colour);
    }
  }
  ClosePolyline();
}

}  // namespace Plimvar
