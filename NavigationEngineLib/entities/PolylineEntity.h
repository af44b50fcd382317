#pragma once
// An open chain of straight segments with a palette colour, a width in pixels and a cached
// extent, which AddPoint keeps current and UpdateExtent recomputes after vertices change by index.
// CPolylineWithIDEntity adds an identifier (the plan view's own overlays).

#include "NavigationEngineLib/entities/GraphicalEntity.h"

class CPolylineEntity : public CGraphicalEntity {
 public:
  // Pre-sized to n vertices, which the creator sets.
  explicit CPolylineEntity(int n = 0);

  bool IsEqual(const CGraphicalEntity* other) const override;
  void Draw(CForegroundArtist& artist, CDC* dc) override;
  int GetPointCount() const override { return static_cast<int>(m_vecPoints.size()); }
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  int GetType() const override { return ePolyline; }
  int GetColour() const override { return m_nColour; }
  void SetColour(int colour) override { m_nColour = colour; }
  int32_t GetLineWidth() const override { return m_nLineWidth; }
  void SetLineWidth(int32_t width) override { m_nLineWidth = width; }
  int AddPoint(const CIntegerPoint& p) override;
  double GetStartGrade() const override;
  double GetEndGrade() const override;
  CIntegerRect GetExtent() const override { return m_extent; }
  void UpdateExtent() override;
  bool GetOverlap(const CIntegerRect& rect) const override { return m_extent.Overlaps(rect); }
  // Width byte, colour code, 17 unused bytes, the vertex count (unsigned 16-bit), the vertex block.
  LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) override;
  void CollectSegments(CSectionCutLine& cutLine) const override;
  const CIntegerPoint* GetEndPoint(bool first) const override;
  void TranslateExtent(const CIntegerPoint& offset) override { m_extent.Offset(offset.x, offset.y); }

  // Elevation change (design units) per integer unit between stored vertices i and j; 0 without
  // elevations or when the two coincide.
  double GetGradeBetween(int i, int j) const;

  void SetPoint(int index, const CIntegerPoint& p) { m_vecPoints.at(static_cast<size_t>(index)) = p; }

 protected:
  // A new empty entity of this class, for offset copies.
  virtual CPolylineEntity* CreateEmpty() const { return new CPolylineEntity; }

  CIntegerRect m_extent;

 private:
  int m_nColour = 0;
  int32_t m_nLineWidth = 1;
};

class CPolylineWithIDEntity : public CPolylineEntity {
 public:
  explicit CPolylineWithIDEntity(int32_t identifier, int n = 0) : CPolylineEntity(n), m_nID(identifier) {}

  void SetID(int32_t identifier) override { m_nID = identifier; }
  int32_t GetID() const override { return m_nID; }

 protected:
  CPolylineEntity* CreateEmpty() const override { return new CPolylineWithIDEntity(kNoIdentifier); }

 private:
  int32_t m_nID;
};
