/*
 * Implements an open chain of segments: drawing, offset copies, grades along the line, reading
 * from a record and crossings with a cut line. Drawing and the crossing search both use the cached
 * extent, so code that changes vertices by index must call UpdateExtent before either. Vertices
 * stay in stored order; the grade methods and the offset copy take account of a reversed travel
 * direction themselves.
 */
#include "NavigationEngineLib/entities/PolylineEntity.h"

#include <algorithm>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/storage/SimpleStream.h"
#include "SharedLib/numeric/Numeric.h"

// A negative count is taken as 0, since converting it to size_t would ask for an enormous vector.
// The extent does not cover the pre-sized vertices yet.
CPolylineEntity::CPolylineEntity(int n) { m_vecPoints.resize(static_cast<size_t>(n > 0 ? n : 0)); }

bool CPolylineEntity::IsEqual(const CGraphicalEntity* other) const {
  if (other == nullptr) return false;
  const auto& o = other->GetPoints();
  const size_t n = m_vecPoints.size();
  if (o.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (m_vecPoints[i] != o[i] && m_vecPoints[i] != o[n - 1 - i]) return false;
  }
  return true;
}

void CPolylineEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  if (GetPointCount() == 0) return;
  SelectOwnPen(artist, dc);
  artist.DrawPolylineEntity(dc, *this, m_extent);
}

CGraphicalEntity* CPolylineEntity::CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                                    double endDirection) const {
  // CreateEmpty is virtual so that the copy has the class of its source; a copy of a
  // CPolylineWithIDEntity gets kNoIdentifier, not the source's identifier.
  CPolylineEntity* copy = CreateEmpty();
  copy->m_vecPoints = m_vecPoints;
  if (IsReversed()) copy->ReversePoints(0, copy->GetPointCount() - 1);
  copy->OffsetVertices(offset.m_nHorizontalOffset, startDirection, endDirection);
  copy->UpdateExtent();
  return copy;
}

int CPolylineEntity::AddPoint(const CIntegerPoint& p) {
  // Growing the extent by the one new vertex is enough here and avoids a pass over the whole
  // chain.
  m_extent.IncludePoint(p);
  return CGraphicalEntity::AddPoint(p);
}

double CPolylineEntity::GetGradeBetween(int i, int j) const {
  // An index outside the chain throws std::out_of_range through at().
  const CIntegerPoint& a = m_vecPoints.at(static_cast<size_t>(i));
  const CIntegerPoint& b = m_vecPoints.at(static_cast<size_t>(j));
  const double length = a.DistanceTo(b);
  // Coinciding vertices would otherwise cause a division by zero.
  if (length == 0) return 0.0;
  const EntityElevationList* list = GetElevations();
  double rise = 0.0;
  // The list can be shorter than the chain, so the larger index is checked before either is used.
  // Stored elevations are in ten-thousandths: values 0 and 5000 at vertices 50 units apart give a
  // rise of 0.5 and a grade of 0.01.
  if (list != nullptr && static_cast<size_t>(std::max(i, j)) < list->size())
    rise = (int64_t{(*list)[static_cast<size_t>(j)]} - (*list)[static_cast<size_t>(i)]) / 10000.0;
  return rise / length;
}

double CPolylineEntity::GetStartGrade() const {
  const int n = GetPointCount();
  if (n < 2) return kNoValue;
  // Travelled backwards, the line starts at its last stored vertex. With four vertices the start
  // grade then runs from 3 to 2 and the end grade from 1 to 0, so a climb in stored order counts
  // as a descent.
  return IsReversed() ? GetGradeBetween(n - 1, n - 2) : GetGradeBetween(0, 1);
}

double CPolylineEntity::GetEndGrade() const {
  const int n = GetPointCount();
  if (n < 2) return kNoValue;
  return IsReversed() ? GetGradeBetween(1, 0) : GetGradeBetween(n - 2, n - 1);
}

void CPolylineEntity::UpdateExtent() {
  m_extent = CIntegerRect{};
  for (const CIntegerPoint& p : m_vecPoints) m_extent.IncludePoint(p);
}

LWKReadError::ERR CPolylineEntity::ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) {
  uint8_t header[21];  // width, colour code, 17 unused, vertex count (bytes 19-20)
  if (!stream.Read(header, sizeof header)) return LWKReadError::eFileInvalid;
  // The count is little-endian, low byte first: 2C 01 means 300 vertices, and 65535 is the most a
  // record can hold.
  const int n = header[19] | header[20] << 8;
  if (const auto status = ReadPoints(abort, stream, n, GetStationing(), GetElevations(), GetCrossSlopeList());
      status != LWKReadError::eNoError)
    return status;
  SetColour(ColourFromFileCode(header[1]));
  SetLineWidth(header[0]);
  // This record brings no rectangle of its own, so the extent comes from the vertices alone.
  UpdateExtent();
  return LWKReadError::eNoError;
}

void CPolylineEntity::CollectSegments(CSectionCutLine& cutLine) const {
  // Skips the segment loop when the rectangles do not overlap; an outdated extent would lose
  // crossings here.
  if (!m_extent.Overlaps(cutLine.GetExtents())) return;
  // Starting at 1 pairs each vertex with the one before it, and a chain of no or one vertex yields
  // no segment.
  for (size_t i = 1; i < m_vecPoints.size(); ++i) cutLine.IntersectSegment(GetID(), m_vecPoints[i - 1], m_vecPoints[i]);
}

const CIntegerPoint* CPolylineEntity::GetEndPoint(bool first) const {
  if (m_vecPoints.empty()) return nullptr;
  // First and last refer to stored order, whatever the travel direction.
  return first ? &m_vecPoints.front() : &m_vecPoints.back();
}
