#pragma once
// CPlanViewGuidanceElementArtist: the design element chosen for guidance (the "ElementID"
// setting), drawn black, and its copy moved sideways by the horizontal offset ("HOffset"), drawn
// red. The element is looked up in the design's polylines, and ids 1000 and 1001 also in the
// second set. All calls come from the plan view's display thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGraphicalEntityStore;

struct CGuidanceElementPoint {
  double x = 0, y = 0;      // metres
  double m_dDirection = 0;  // radians, clockwise from north
};
struct CGuidanceElementPolyline {
  int32_t m_nElementID = 0;
  std::vector<CGuidanceElementPoint> m_vecPoints;
};
using CGuidanceElementPolylines = std::vector<CGuidanceElementPolyline>;

class CPlanViewGuidanceElementArtist : public CNonThreadedBackgroundArtist {
 public:
  static constexpr int32_t kNoElement = 0x7FFFFFFF;

  // Reads the horizontal offset.
  CPlanViewGuidanceElementArtist(CCanvasUnion* canvas, TraceCategory* trace);
  ~CPlanViewGuidanceElementArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  void SetElement(int32_t id);
  void HorizontalOffsetChanged();
  void SetDesignPolylines(std::shared_ptr<const CGuidanceElementPolylines> polylines);
  void SetSecondPolylines(std::shared_ptr<const CGuidanceElementPolylines> polylines);
  void SetShowOffset(bool show);
  void Clear();

  double GetHorizontalOffset() const { return m_dHorizontalOffset; }
  int32_t GetElement() const { return m_nElement; }
  const CGraphicalEntityStore* GetElementStore() const { return m_pElement.get(); }
  const CGraphicalEntityStore* GetOffsetStore() const { return m_pOffset.get(); }

 private:
  static bool IsSpecial(int32_t id) { return id >= 0x7FFFFFFD; }
  static bool IsSecondSetElement(int32_t id) { return id == 1000 || id == 1001; }
  void Rebuild(bool withElement);
  void UpdateBounds();

  std::shared_ptr<const CGuidanceElementPolylines> m_pDesign;
  std::shared_ptr<const CGuidanceElementPolylines> m_pSecond;
  std::unique_ptr<CGraphicalEntityStore> m_pElement;
  std::unique_ptr<CGraphicalEntityStore> m_pOffset;
  CIntegerRect m_bounds;
  int32_t m_nElement = kNoElement;
  double m_dHorizontalOffset = 0;
  bool m_bShowOffset = true;
};
