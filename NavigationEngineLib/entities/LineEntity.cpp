/*
 * Implements a two-vertex segment whose stored order stays fixed while the reversed flag decides
 * the direction of travel. Code here indexes both vertices without checking, so each path that
 * fills them must leave exactly two.
 */
#include "NavigationEngineLib/entities/LineEntity.h"

#include <cmath>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/storage/SimpleStream.h"
#include "SharedLib/numeric/Numeric.h"

CLineEntity::CLineEntity(const CIntegerPoint& start, const CIntegerPoint& end) { m_vecPoints = {start, end}; }

bool CLineEntity::IsEqual(const CGraphicalEntity* other) const {
  if (other == nullptr || other->GetType() != eLine) return false;
  const auto& o = other->GetPoints();
  // Either vertex order matches, and colour and width are not compared.
  return (o[0] == m_vecPoints[0] && o[1] == m_vecPoints[1]) || (o[0] == m_vecPoints[1] && o[1] == m_vecPoints[0]);
}

void CLineEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  SelectOwnPen(artist, dc);
  artist.DrawLineEntity(dc, *this);
}

int64_t CLineEntity::GetSquaredDistance(const CIntegerPoint& p) const {
  // Measured from stored vertex 1 toward vertex 0.
  const CIntegerPoint& a = m_vecPoints[1];
  const CIntegerPoint& b = m_vecPoints[0];
  // The differences are taken in 64 bits, since two 32-bit coordinates can lie further apart than
  // 32 bits hold.
  return SquaredDistanceToRelativeSegment(int64_t{b.x} - a.x, int64_t{b.y} - a.y, int64_t{p.x} - a.x,
                                          int64_t{p.y} - a.y);
}

double CLineEntity::GetDirection() const {
  const CIntegerPoint& from = m_vecPoints[IsReversed() ? 1 : 0];
  const CIntegerPoint& to = m_vecPoints[IsReversed() ? 0 : 1];
  if (from == to) return kNoValue;
  // The quarter turn makes +x travel pi/2. For -x travel the sum is 3pi/2, which wraps to -pi/2.
  return WrapAngle(
      std::atan2(static_cast<double>(int64_t{to.y} - from.y), static_cast<double>(int64_t{to.x} - from.x)) + kHalfPi,
      -kPi);
}

double CLineEntity::GetGrade() const {
  const double length = m_vecPoints[0].DistanceTo(m_vecPoints[1]);
  // Coincident vertices would divide by zero.
  if (length == 0) return 0.0;
  const double e0 = GetElevation(0), e1 = GetElevation(1);
  // If either elevation is missing the line counts as level.
  const double rise = e0 == kNoValue || e1 == kNoValue ? 0.0 : e1 - e0;
  return rise / length;
}

CGraphicalEntity* CLineEntity::CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                                double endDirection) const {
  // Vertices are passed in travel order, so the copy needs no reversed flag and a positive offset
  // falls to the right of travel. Colour and width keep their defaults.
  auto* copy = new CLineEntity(*GetEndPoint(!IsReversed()), *GetEndPoint(IsReversed()));
  copy->OffsetVertices(offset.m_nHorizontalOffset, startDirection, endDirection);
  copy->UpdateExtent();
  return copy;
}

LWKReadError::ERR CLineEntity::ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) {
  uint8_t header[3];  // width, colour code, unused
  if (!stream.Read(header, sizeof header)) return LWKReadError::eFileInvalid;
  if (const auto status = ReadPoints(abort, stream, 2, GetStationing(), GetElevations(), GetCrossSlopeList());
      status != LWKReadError::eNoError) {
    m_vecPoints.resize(2);  // a line always has its two vertices
    return status;
  }
  // Colour and width are set only after the vertices were read, so a failed read leaves the old
  // values.
  SetColour(ColourFromFileCode(header[1]));
  SetLineWidth(header[0]);
  UpdateExtent();
  return LWKReadError::eNoError;
}

void CLineEntity::CollectSegments(CSectionCutLine& cutLine) const {
  // The rectangle test skips the intersection work for lines that lie clear of the cut line.
  if (GetExtent().Overlaps(cutLine.GetExtents())) cutLine.IntersectSegment(GetID(), m_vecPoints[0], m_vecPoints[1]);
}
