#pragma once
// CDXFBackdropArtist: the plan view's DXF backdrops, a global and a local drawing, each a store
// shared with every other subscriber of the drawing. The stores are never converted: they stay in
// the space their reader built them in, and the artist draws and searches them through the offset
// into its own space (ForeignSpace.h). All calls come from the plan view's display thread.

#include <memory>

#include "NavigationEngineLib/backdrops/DXFEntities.h"
#include "ShellLib/runscreen/ForeignSpace.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGuidableGraphicalEntityList;

// A DXF drawing as its reader publishes it: the store, which drawing it is and the space its
// entities are in. Read-only once published.
using CDXFEntitySet = CDXFEntities;

class CDXFBackdropArtist : public CNonThreadedBackgroundArtist {
 public:
  using CNonThreadedBackgroundArtist::CNonThreadedBackgroundArtist;
  ~CDXFBackdropArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  // A set without a store is ignored; one of a kind already loaded replaces it.
  void LoadBackdrop(const std::shared_ptr<const CDXFEntitySet>& set);
  void UnloadLocalBackdrop();
  void UnloadBackdrops();
  // Integer units of the artist's space; kind 1 when the local drawing is strictly nearer, else 0;
  // 1e308 without a drawing.
  double DistanceToNearest(const CIntegerPoint& point, int32_t radius, int* kind);
  // The first point of the point entity found in the rectangle, the nearer to its centre of the
  // two drawings' (a tie to the local one); the no-value point when neither has one.
  CIntegerPoint NearestPointInRect(const CIntegerRect& rect);
  // From the global (0) or the local (1) drawing; null without it. The entities are in the
  // drawing's own space. The caller owns the list.
  CGuidableGraphicalEntityList* GetGuidableList(const CIntegerPoint& point, int kind);

  const std::shared_ptr<const CDXFEntitySet>& GetBackdrop(int kind) const { return m_aSets[kind]; }

 private:
  void Release(int kind, const char* line);
  void UpdateSpaces();

  std::shared_ptr<const CDXFEntitySet> m_aSets[2];
  CForeignSpace m_aSpaces[2];
  CIntegerRect m_bounds;
};
