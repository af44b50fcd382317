#pragma once
// CPlanViewDesignArtist: the design's plan-view lines, in two stores the artist builds and owns
// (the design and a second design of kind 1), drawn first then second, and searched for the
// entity nearest to a point. All calls come from the plan view's display thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGraphicalEntityStore;
class CGuidableGraphicalEntityList;

// The design's polylines as the design publishes them, in world metres.
struct CDesignPolyline {
  int32_t m_nElementID = 0x7FFFFFFE;
  int m_nColour = 0;
  int32_t m_nLineWidth = 1;
  std::vector<C3DCoord> m_vecPoints;
};
struct CDesignPolylines {
  int m_nKind = 0;
  std::vector<CDesignPolyline> m_vecPolylines;
};

// A store of kind 2 with one polyline entity (with its element id) per record, each point
// converted with the space ((0, 0) without one).
std::unique_ptr<CGraphicalEntityStore> BuildPolylineStore(const CDesignPolylines& polylines,
                                                          const CIntegerSpace* space);

class CPlanViewDesignArtist : public CNonThreadedBackgroundArtist {
 public:
  static constexpr int kSourceKind = 2;

  using CNonThreadedBackgroundArtist::CNonThreadedBackgroundArtist;
  ~CPlanViewDesignArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  // Integer units; 1e308 without a store.
  virtual double FindNearest(const CIntegerPoint& point, int* kind, int32_t* element, int32_t radius);
  // From the store the last FindNearest answered from; null without a store. The caller owns it.
  virtual CGuidableGraphicalEntityList* GetGuidableList(const CIntegerPoint& point, int32_t limit);

  void SetDesign(const CDesignPolylines* polylines);
  // A set of another kind than 1 is ignored; null clears the second store.
  void SetSecondDesign(const CDesignPolylines* polylines);
  void ClearDesign();
  CIntegerPoint NearestPointInRect(const CIntegerRect& rect);

  const CGraphicalEntityStore* GetDesignStore() const { return m_pDesign.get(); }
  const CGraphicalEntityStore* GetSecondDesignStore() const { return m_pSecond.get(); }

 private:
  void UpdateBounds();

  std::unique_ptr<CGraphicalEntityStore> m_pDesign;
  std::unique_ptr<CGraphicalEntityStore> m_pSecond;
  bool m_bNearestInSecond = false;
  CIntegerRect m_bounds;
};
