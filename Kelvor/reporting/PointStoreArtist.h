#pragma once
// The recorded points on the plan view: a filled circle at each point of the point store and,
// in display mode 2 while the view is narrower than RecordedPointsDisplayCutoff metres, the
// point's name beside it (radius 5 pixels with names, 4 without). Nothing is drawn while the
// display mode is 0, the map type is not 8 (recorded points) or there is no point store. All
// calls come from the plan view's drawing thread; the points are a copy taken under the store's
// lock at each frame.

#include <functional>
#include <memory>

#include "ShellLib/runscreen/NonThreadedArtist.h"

namespace reporting {

class CPointStore;

class CPointStoreArtist : public CNonThreadedForegroundArtist {
 public:
  using StoreSource = std::function<std::shared_ptr<CPointStore>()>;

  // A null source takes the program's store (GetPointStore).
  CPointStoreArtist(CCanvasUnion* canvas, TraceCategory* trace, StoreSource source = nullptr);
  ~CPointStoreArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  // What the last frame drew: whether names were shown, and the circle radius.
  bool DrewNames() const { return m_bNames; }
  int GetRadius() const { return m_nRadius; }

 private:
  std::shared_ptr<CPointStore> Store() const;
  int DisplayMode() const;

  StoreSource m_source;
  CIntegerRect m_bounds;  // integer units of what was last drawn; empty when nothing
  bool m_bNames = false;
  int m_nRadius = 0;
};

}  // namespace reporting
