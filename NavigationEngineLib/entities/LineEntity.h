#pragma once
// One straight segment: stored vertex 0 to stored vertex 1, with a palette colour and a width in
// pixels. No cached extent: the two vertices are the extent.

#include "NavigationEngineLib/entities/GraphicalEntity.h"

class CLineEntity : public CGraphicalEntity {
 public:
  CLineEntity() : CLineEntity({}, {}) {}
  CLineEntity(const CIntegerPoint& start, const CIntegerPoint& end);

  bool IsEqual(const CGraphicalEntity* other) const override;
  void Draw(CForegroundArtist& artist, CDC* dc) override;
  int64_t GetSquaredDistance(const CIntegerPoint& p) const override;
  // One value at both ends: the travel vector's direction in [-pi, pi); 1e308 for a point.
  double GetEndDirection() const override { return GetDirection(); }
  double GetStartDirection() const override { return GetDirection(); }
  int GetPointCount() const override { return 1; }
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  int GetType() const override { return eLine; }
  int GetColour() const override { return m_nColour; }
  void SetColour(int colour) override { m_nColour = colour; }
  int32_t GetLineWidth() const override { return m_nLineWidth; }
  void SetLineWidth(int32_t width) override { m_nLineWidth = width; }
  double GetStartGrade() const override { return GetGrade(); }
  double GetEndGrade() const override { return GetGrade(); }
  CIntegerRect GetExtent() const override { return CIntegerRect::FromCorners(m_vecPoints[0], m_vecPoints[1]); }
  void UpdateExtent() override {}
  bool GetOverlap(const CIntegerRect& rect) const override { return GetExtent().Overlaps(rect); }
  // Width byte, colour code, one unused byte, then a vertex block of 2.
  LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) override;
  void CollectSegments(CSectionCutLine& cutLine) const override;
  const CIntegerPoint* GetEndPoint(bool first) const override { return &m_vecPoints[first ? 0 : 1]; }
  void TranslateExtent(const CIntegerPoint&) override {}

  void SetEnds(const CIntegerPoint& start, const CIntegerPoint& end) { m_vecPoints = {start, end}; }

 private:
  double GetDirection() const;
  double GetGrade() const;

  int m_nColour = 0;
  int32_t m_nLineWidth = 1;
};
