#pragma once
// A circular arc running clockwise (decreasing angle) about a centre: stored vertex 0 is the
// start point, 1 the end point, 2 the centre; the radius is the distance from the centre to the
// start point. When start and end coincide the small-sweep flag tells a tiny arc (set) from a
// full turn (clear). The extent is cached; it covers the curve, not the centre.
//
// CCircleEntity is a full circle: vertices 0 and 1 are the same point on it, 2 is the centre.

#include "NavigationEngineLib/entities/GraphicalEntity.h"

class CArcEntity : public CGraphicalEntity {
 public:
  CArcEntity();
  // The argument order is the readers': end point first.
  CArcEntity(const CIntegerPoint& end, const CIntegerPoint& start, const CIntegerPoint& centre, bool smallSweep);

  void Draw(CForegroundArtist& artist, CDC* dc) override;
  int64_t GetSquaredDistance(const CIntegerPoint& p) const override;
  // The direction value at each end of travel: the radius angle there (plus pi when reversed,
  // since travel then runs counter-clockwise), in [-pi, pi).
  double GetEndDirection() const override;
  double GetStartDirection() const override;
  int GetPointCount() const override { return 1; }
  // Both ends moved by the offset along their directions, about the same centre: a positive
  // offset shrinks a clockwise arc. The direction arguments are not used.
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  int GetType() const override { return eArc; }
  int GetColour() const override { return m_nColour; }
  void SetColour(int colour) override { m_nColour = colour; }
  int32_t GetLineWidth() const override { return m_nLineWidth; }
  void SetLineWidth(int32_t width) override { m_nLineWidth = width; }
  CIntegerRect GetExtent() const override { return m_extent; }
  void UpdateExtent() override;
  bool GetOverlap(const CIntegerRect& rect) const override { return m_extent.Overlaps(rect); }
  // Width byte, colour code, one unused byte, the extent (left, minimum y, right, maximum y),
  // the centre; a vertex block of 2 (elevations and cross slopes when listed, never stations),
  // 12 unused bytes, then the start and end stations when listed.
  LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) override;
  void CollectSegments(CSectionCutLine& cutLine) const override;
  const CIntegerPoint* GetEndPoint(bool first) const override { return &m_vecPoints[first ? 0 : 1]; }
  void TranslateExtent(const CIntegerPoint& offset) override { m_extent.Offset(offset.x, offset.y); }

  // The angles (GetPointAngle) of the start and of the end point.
  void GetAngles(double& start, double& end) const;
  double GetRadius() const { return m_vecPoints[0].DistanceTo(m_vecPoints[2]); }
  const CIntegerPoint& GetCentre() const { return m_vecPoints[2]; }
  bool IsSmallSweep() const { return m_bSmallSweep; }

  // The angle of q - c in (-pi, pi], exact on the axes; a point on the centre gives -pi/2.
  static double GetPointAngle(const CIntegerPoint& q, const CIntegerPoint& c);

 protected:
  CIntegerRect m_extent;

 private:
  int m_nColour = 0;
  int32_t m_nLineWidth = 1;
  bool m_bSmallSweep = false;
};

class CCircleEntity : public CArcEntity {
 public:
  CCircleEntity() = default;
  CCircleEntity(const CIntegerPoint& centre, int32_t radius);

  // (|p - c| - radius) squared.
  int64_t GetSquaredDistance(const CIntegerPoint& p) const override;
  double GetEndDirection() const override { return 1e308; }
  double GetStartDirection() const override { return 1e308; }
  // A circle about the same centre, its radius grown by the offset; directions and reversal do
  // not matter.
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  int GetType() const override { return eCircle; }
  // Width byte, colour code, one unused byte, the centre, the radius (32-bit float, design
  // units). A radius that is not a number or puts the circle outside the integer range makes
  // the record invalid.
  LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) override;
  const CIntegerPoint* GetEndPoint(bool) const override { return nullptr; }
};
