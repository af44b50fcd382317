/*
 * Implements a marker that has one vertex, kept in the base class's vertex vector. The constructor
 * puts that vertex in place, and the drawing, distance and extent code then relies on index 0
 * being there, so reading a record has to keep it even on failure.
 */
#include "NavigationEngineLib/entities/PointEntity.h"

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/storage/SimpleStream.h"

CPointEntity::CPointEntity(const CIntegerPoint& p) {
  m_vecPoints = {p};
  SetConnectable(false);
}

void CPointEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  SelectEntityPen(artist, dc, GetColour(), 1);
  artist.DrawPointEntity(dc, *this);
}

int64_t CPointEntity::GetSquaredDistance(const CIntegerPoint& p) const {
  const CIntegerPoint& q = m_vecPoints[0];
  // The coordinates are widened to 64 bits before subtracting so that distant points cannot
  // overflow. The segment has no length, which leaves the distance to the vertex itself: from (10,
  // 10) to (13, 14) the offset passed is (3, 4).
  return SquaredDistanceToRelativeSegment(0, 0, int64_t{p.x} - q.x, int64_t{p.y} - q.y);
}

LWKReadError::ERR CPointEntity::ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) {
  uint8_t header[2];  // colour code, unused
  if (!stream.Read(header, sizeof header)) return LWKReadError::eFileInvalid;
  // A point's vertex carries no attribute values, whatever lists the entity has.
  if (const auto status = ReadPoints(abort, stream, 1, nullptr, nullptr, nullptr); status != LWKReadError::eNoError) {
    // Restores the single vertex after a failed read, because GetExtent, GetOverlap and
    // GetSquaredDistance index it without a check.
    m_vecPoints.resize(1);
    return status;
  }
  SetColour(ColourFromFileCode(header[0]));
  SetConnectable(false);
  return LWKReadError::eNoError;
}
