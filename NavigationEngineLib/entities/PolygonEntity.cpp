/*
 * Implements a closed ring: drawing, offset copies, reading from a record, and questions about the
 * direction its vertices run. The vertices live in the base class, while the extent is a cached
 * rectangle that has to be refreshed whenever they change. Because the last vertex repeats the
 * first, the orientation code treats a ring of n stored vertices as n - 1 distinct corners.
 */
#include "NavigationEngineLib/entities/PolygonEntity.h"

#include <algorithm>
#include <utility>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/storage/SimpleStream.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"

void CPolygonEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  SelectEntityPen(artist, dc, GetColour(), GetUsageMark() == kNoColour ? GetLineWidth() : 2);
  // A brush is selected only for a filled polygon, and the same test guards the restore below, so
  // the two calls stay paired.
  if (m_bFilled) artist.SelectBrush(dc, GetFillColour());
  artist.DrawPolygonEntity(dc, *this);
  if (m_bFilled) artist.RestoreBrush(dc);
}

CGraphicalEntity* CPolygonEntity::CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                                   double endDirection) const {
  auto* copy = new CPolygonEntity;
  copy->m_vecPoints = m_vecPoints;
  // The copy is put into travel order before it is offset, so that the start and end directions
  // apply to the ends as travelled. Only the vertices are carried over; colour, width and fill are
  // those of a new polygon.
  if (IsReversed()) copy->ReversePoints(0, copy->GetPointCount() - 1);
  copy->OffsetVertices(offset.m_nHorizontalOffset, startDirection, endDirection);
  copy->UpdateExtent();
  return copy;
}

void CPolygonEntity::UpdateExtent() {
  // Starting from an empty rectangle lets the extent shrink as well as grow.
  m_extent = CIntegerRect{};
  for (const CIntegerPoint& p : m_vecPoints) m_extent.IncludePoint(p);
}

LWKReadError::ERR CPolygonEntity::ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) {
  uint8_t header[22];  // width, colour, fill colour, flags, extent (bytes 4-19), vertex count (20-21)
  if (!stream.Read(header, sizeof header)) return LWKReadError::eFileInvalid;
  // Assembles a signed little-endian value. The bytes are widened to uint32_t first, since
  // shifting a promoted int by 24 could reach its sign bit; FE FF FF FF gives -2.
  auto field = [&header](int at) {
    return static_cast<int32_t>(uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 | uint32_t{header[at + 2]} << 16 |
                                uint32_t{header[at + 3]} << 24);
  };
  const int n = header[20] | header[21] << 8;
  // An abort and a refused allocation keep their own status; every other failure is a bad file.
  if (const auto status = ReadPoints(abort, stream, n, GetStationing(), GetElevations(), GetCrossSlopeList());
      status != LWKReadError::eNoError)
    return status == LWKReadError::eReadAborted || status == LWKReadError::eOutOfMemory ? status
                                                                                        : LWKReadError::eFileInvalid;
  // The header's values are applied only after the vertex block has been read, so a failed read
  // returns before changing colour, width or fill.
  SetColour(ColourFromFileCode(header[1]));
  SetLineWidth(header[0]);
  SetFillColour(ColourFromFileCode(header[2]));
  SetFilled((header[3] & 0x02) != 0);
  const CIntegerRect stored = CIntegerRect::FromCorners({field(4), field(8)}, {field(12), field(16)});
  m_extent = ExtentOfRecord(stored, "CPolygonEntity");
  return LWKReadError::eNoError;
}

const CIntegerPoint* CPolygonEntity::GetEndPoint(bool first) const {
  if (m_vecPoints.empty()) return nullptr;
  // The pointer refers into the vertex vector and becomes invalid when that vector reallocates.
  return first ? &m_vecPoints.front() : &m_vecPoints.back();
}

// Finds the lowest corner, the rightmost one on a tie, and takes the sign of the turn there, which
// at such an extreme corner matches the ring's direction even if the ring is concave. For (0,0),
// (4,0), (4,4), (0,4), (0,0) the corner is (4,0), and 4 * 4 - 0 * 4 = 16 means counterclockwise
// with y upwards. A zero product gives false.
bool CPolygonEntity::IsCounterClockwise() const {
  const int n = GetPointCount();
  if (n < 3) return false;
  int lowest = 0;
  // Stops at n - 2 because vertex n - 1 repeats vertex 0; this also keeps lowest + 1 a valid
  // index.
  for (int i = 1; i <= n - 2; ++i) {
    const CIntegerPoint& p = m_vecPoints[static_cast<size_t>(i)];
    const CIntegerPoint& best = m_vecPoints[static_cast<size_t>(lowest)];
    if (p.y < best.y || (p.y == best.y && p.x > best.x)) lowest = i;
  }
  const CIntegerPoint& r = m_vecPoints[static_cast<size_t>(lowest)];
  // The neighbour before vertex 0 is n - 2, as n - 1 is the same corner again.
  const CIntegerPoint& prev = m_vecPoints[static_cast<size_t>(lowest == 0 ? n - 2 : lowest - 1)];
  const CIntegerPoint& next = m_vecPoints[static_cast<size_t>(lowest + 1)];
  const double ax = static_cast<double>(r.x) - prev.x, ay = static_cast<double>(r.y) - prev.y;
  const double bx = static_cast<double>(next.x) - prev.x, by = static_cast<double>(next.y) - prev.y;
  return ax * by - ay * bx > 0;
}

// Swaps at most n / 2 pairs from the two ends inwards. The second condition stops at the middle,
// so a large n cannot swap pairs back. With five vertices and n = 5, A B C D A becomes A D C B A.
void CPolygonEntity::ReverseVertexOrder(int n) {
  const int last = GetPointCount() - 1;
  for (int i = 0; i < n / 2 && i < last - i; ++i)
    std::swap(m_vecPoints[static_cast<size_t>(i)], m_vecPoints[static_cast<size_t>(last - i)]);
}
