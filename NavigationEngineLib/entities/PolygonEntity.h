#pragma once
// A closed ring (the last vertex repeats the first), drawn filled with its fill colour or as an
// outline. Its pen keeps the polygon's own colour even in a marked list; only the width becomes 2.

#include "NavigationEngineLib/entities/GraphicalEntity.h"

class CPolygonEntity : public CGraphicalEntity {
 public:
  CPolygonEntity() = default;

  void Draw(CForegroundArtist& artist, CDC* dc) override;
  int GetPointCount() const override { return static_cast<int>(m_vecPoints.size()); }
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  int GetType() const override { return ePolygon; }
  int GetColour() const override { return m_nColour; }
  void SetColour(int colour) override { m_nColour = colour; }
  int32_t GetLineWidth() const override { return m_nLineWidth; }
  void SetLineWidth(int32_t width) override { m_nLineWidth = width; }
  int GetFillColour() const override { return m_bFilled ? m_nFillColour : kNoColour; }
  void SetFillColour(int colour) override { m_nFillColour = colour; }
  void SetFilled(bool filled) override { m_bFilled = filled; }
  CIntegerRect GetExtent() const override { return m_extent; }
  void UpdateExtent() override;
  bool GetOverlap(const CIntegerRect& rect) const override { return m_extent.Overlaps(rect); }
  // Width byte, colour code, fill colour code, flags (bit 1 filled), the extent (left, minimum y,
  // right, maximum y), the vertex count (unsigned 16-bit), the vertex block. The extent taken is
  // the header's grown by every vertex, so that a record whose rectangle misses its vertices is
  // still found where it lies.
  LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) override;
  const CIntegerPoint* GetEndPoint(bool first) const override;
  void TranslateExtent(const CIntegerPoint& offset) override { m_extent.Offset(offset.x, offset.y); }

  bool IsClosed() const { return true; }
  bool IsCounterClockwise() const;
  void ReverseVertexOrder(int n);

 private:
  int m_nFillColour = 0;
  int m_nColour = 0;
  int32_t m_nLineWidth = 1;
  CIntegerRect m_extent;
  bool m_bFilled = true;
};
