#pragma once
// Up to 64 plane faces (triangles and quadrilaterals) of one colour, close together, as one
// entity of a store: the compact form of a drawing's 3D faces. A face draws, measures and is
// selected as the closed polyline of its corners would (corners in order, back to the first), in
// the group's colour and width 1; the group itself has no ends, so chain walks pass it by.
//
// A search that lands on the group hands out the face nearest its point (GetSelectable): that
// face is then made once as a polyline entity of its own and kept by the group, so that its
// reversed flag and usage mark last, and it is drawn in its mark like any other entity. Faces are
// added while the store is filled; after that the group is only read, by any number of threads.

#include <atomic>
#include <cstdint>
#include <vector>

#include "NavigationEngineLib/entities/GraphicalEntity.h"

class CPolylineEntity;

class CFaceGroupEntity : public CGraphicalEntity {
 public:
  static constexpr int kMaxFaces = 64;

  explicit CFaceGroupEntity(int colour) : m_nColour(colour) {}

  // False when the group is full. `count` is 3 or 4.
  bool AddFace(const CIntegerPoint* corners, int count);
  int GetFaceCount() const { return static_cast<int>(m_vecCorners.size() / 4); }
  // The closed ring of face i: its corners and the first again; the number of points written.
  int GetFaceRing(int face, CIntegerPoint ring[5]) const;
  // Gives back the room the corners grew into beyond what they hold.
  void Compact() { m_vecCorners.shrink_to_fit(); }
  // The bytes the group holds beyond the entity object.
  size_t GetHeldBytes() const { return m_vecCorners.capacity() * sizeof(CIntegerPoint); }

  void Draw(CForegroundArtist& artist, CDC* dc) override;
  int64_t GetSquaredDistance(const CIntegerPoint& p) const override;
  CGraphicalEntity* GetSelectable(const CIntegerPoint& p) override;
  bool IsEqual(const CGraphicalEntity* other) const override { return other == this; }
  int GetPointCount() const override { return 0; }
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset&, double, double) const override { return nullptr; }
  int GetType() const override { return eFaceGroup; }
  int GetColour() const override { return m_nColour; }
  void SetColour(int colour) override;
  int32_t GetLineWidth() const override { return 1; }
  CIntegerRect GetExtent() const override { return m_extent; }
  void UpdateExtent() override;
  bool GetOverlap(const CIntegerRect& rect) const override { return m_extent.Overlaps(rect); }
  LWKReadError::ERR ReadRecord(const EntityAbortCallback&, CSimpleStream&) override {
    return LWKReadError::eUnsupportedEntityType;
  }
  void CollectSegments(CSectionCutLine& cutLine) const override;
  const CIntegerPoint* GetEndPoint(bool) const override { return nullptr; }
  void TranslateExtent(const CIntegerPoint& offset) override;

 protected:
  ~CFaceGroupEntity() override;

 private:
  // The faces handed out so far, by face index.
  struct CSelected {
    std::atomic<CPolylineEntity*> faces[kMaxFaces] = {};
  };

  int NearestFace(const CIntegerPoint& p, int64_t* squared) const;
  CPolylineEntity* MakeFace(int face) const;

  // Four corners a face; a triangle repeats its third corner, with its bit set in m_uTriangles.
  std::vector<CIntegerPoint> m_vecCorners;
  uint64_t m_uTriangles = 0;
  CIntegerRect m_extent;
  int m_nColour;
  std::atomic<CSelected*> m_pSelected{nullptr};
};
