#pragma once
// The plan view's artist of the second online-guidance element kind: each element is a short
// tick through its first point, turned to the element's direction, in the element's colour. The
// element chosen for online guidance is highlighted by a black copy of its tick and a red copy
// moved sideways by the online-guidance horizontal offset. It also answers the plan view's
// nearest-element and guidable-list queries for these elements. All calls come from the plan
// view's thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGraphicalEntityStore;
class CGuidableGraphicalEntityList;

// One element as the plan view delivers it: its first point holds the position (x, y, metres)
// and the direction (the third value, an azimuth in radians, clockwise from north).
struct CLinearGuidanceElement {
  std::vector<C3DCoord> m_vecPoints;
  int32_t m_nIdentifier = 2147483647;
  int m_nColour = 0;
  // Handed to the tick's entity as its line width.
  int m_nAttribute = 2;
};

class CPruenLLArtist : public CNonThreadedForegroundArtist {
 public:
  static constexpr int kElementKind = 2;
  static constexpr int32_t kNoElement = 2147483647;
  // Where FindNearest's answers come from.
  static constexpr int kSourceKind = 2;

  CPruenLLArtist(CCanvasUnion* canvas, TraceCategory* trace);
  ~CPruenLLArtist() override;

  bool ContributesToExtents() const override { return false; }
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  // The guidable list the element store builds from the element nearest to the point; null
  // without a store. The caller owns it.
  virtual CGuidableGraphicalEntityList* GetGuidableList(const CIntegerPoint& point);
  // The distance (integer units) to the nearest element, 1e308 without a store.
  virtual double FindNearest(const CIntegerPoint& point, int* sourceKind, int32_t* element, int32_t searchLimit);

  // Data of another kind is ignored; null data leaves no element store.
  void SetElements(int kind, const std::shared_ptr<const std::vector<CLinearGuidanceElement>>& elements);
  // The highlight is built by the next SetElements.
  void SetSelectedElement(int32_t identifier);
  // Reads the horizontal offset again.
  void ReloadOffset();
  void ClearStores();

  double GetHorizontalOffset() const { return m_dHorizontalOffset; }
  const CGraphicalEntityStore* GetElementStore() const { return m_pElements.get(); }
  const CGraphicalEntityStore* GetHighlightStore() const { return m_pHighlight.get(); }
  const CGraphicalEntityStore* GetOffsetStore() const { return m_pOffset.get(); }

 private:
  void UpdateBounds();

  std::unique_ptr<CGraphicalEntityStore> m_pElements;
  std::unique_ptr<CGraphicalEntityStore> m_pHighlight;
  std::unique_ptr<CGraphicalEntityStore> m_pOffset;
  int32_t m_nSelected = kNoElement;
  double m_dHorizontalOffset = 0;
  CIntegerRect m_bounds;
};
