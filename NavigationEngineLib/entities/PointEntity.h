#pragma once
// A marker at one vertex, drawn with its own colour at width 1. Points are never connectable,
// have no ends and no offset copy.

#include "NavigationEngineLib/entities/GraphicalEntity.h"

class CPointEntity : public CGraphicalEntity {
 public:
  CPointEntity() : CPointEntity(CIntegerPoint{}) {}
  explicit CPointEntity(const CIntegerPoint& p);

  void Draw(CForegroundArtist& artist, CDC* dc) override;
  int64_t GetSquaredDistance(const CIntegerPoint& p) const override;
  int GetPointCount() const override { return 1; }
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset&, double, double) const override { return nullptr; }
  int GetType() const override { return ePoint; }
  int GetColour() const override { return m_nColour; }
  void SetColour(int colour) override { m_nColour = colour; }
  int32_t GetLineWidth() const override { return 1; }
  CIntegerRect GetExtent() const override { return CIntegerRect::FromCorners(m_vecPoints[0], m_vecPoints[0]); }
  void UpdateExtent() override {}
  // True when the point lies strictly inside the rectangle.
  bool GetOverlap(const CIntegerRect& rect) const override { return rect.ContainsStrictly(m_vecPoints[0]); }
  // Colour code, one unused byte, one vertex (x, y) without attribute values.
  LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) override;
  const CIntegerPoint* GetEndPoint(bool) const override { return nullptr; }
  void TranslateExtent(const CIntegerPoint&) override {}

 private:
  int m_nColour = 0;
};
