#pragma once
// A chain whose segments are cubic curves. The segment from P0 to P1 (chord D of length L) with
// smoothing pair (a, b) holds the points P0 + u*D + L*f(u)*N for u in 0..1, N the unit left-hand
// normal of D and f(u) = a*u - (2a + b)*u^2 + (a + b)*u^3: the curve leaves and meets the chord
// at its ends, with slopes a and b relative to it. A point Q has chord coordinates, with
// w = Q - P0, u = (w.D) / L^2 and v = (D x w) / L^2 (positive on the left of the chord).
//
// The record's extent, which covers the curves, is kept as the cached extent (widened to every
// vertex); UpdateExtent covers the vertices only.

#include <vector>

#include "NavigationEngineLib/entities/PolylineEntity.h"

// The pair (a, b) of one smoothed segment.
using EntitySmoothingPair = std::pair<float, float>;
using EntitySmoothingList = std::vector<EntitySmoothingPair>;

// f(u) of the segment with pair (a, b).
double SmoothedSegmentOffset(double a, double b, double u);

// The signed distance, in chord lengths, from the point (u, v) in chord coordinates to the curve
// of pair (a, b), negative between chord and curve; t receives the curve parameter it is measured
// at. Beyond an end it is the distance to that end, with t held to 0 or 1 unless keep is set.
// 1e308 (t unchanged) when no parameter solves.
double SolveSmoothedOffset(double a, double b, double u, double v, double& t, bool keep);

// Records where the curved segment p0 -> p1 of pair (a, b) crosses the cut line.
void IntersectSmoothedSegment(CSectionCutLine& cutLine, int32_t identifier, const CIntegerPoint& p0,
                              const CIntegerPoint& p1, double a, double b);

class CSmoothedPolylineEntity : public CPolylineEntity {
 public:
  // Pre-sized to n vertices and n - 1 straight pairs (0, 0), which the creator sets.
  explicit CSmoothedPolylineEntity(int n = 0);

  void Draw(CForegroundArtist& artist, CDC* dc) override;
  int64_t GetSquaredDistance(const CIntegerPoint& p) const override;
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  int GetType() const override { return eSmoothedPolyline; }
  // Width byte, colour code, one unused byte, the extent (left, minimum y, right, maximum y as
  // signed 32-bit), the vertex count (unsigned 16-bit); then per vertex x, y, the elevation and
  // cross-slope pair when listed, the smoothing pair of the segment before it (from the second
  // vertex on) and the station when listed.
  LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) override;
  // Records where each curved segment crosses the cut line; a cut line parallel to a chord
  // records nothing for that segment.
  void CollectSegments(CSectionCutLine& cutLine) const override;

  // Pair i belongs to the segment from stored vertex i to i + 1.
  const EntitySmoothingList& GetSmoothing() const { return m_vecSmoothing; }
  // For tests: the program's entities take their smoothing from ReadRecord.
  void SetSmoothing(int segment, const EntitySmoothingPair& pair) {
    m_vecSmoothing.at(static_cast<size_t>(segment)) = pair;
  }

 private:
  EntitySmoothingList m_vecSmoothing;
};
