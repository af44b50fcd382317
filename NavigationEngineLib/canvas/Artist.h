#pragma once
// A drawing layer of a canvas union (CanvasUnion.h): a visible flag and what the canvas asks of
// it each frame. The canvas holds artists without owning them; their owner removes an artist
// from the canvas before deleting it. Every call comes from the thread that renders the canvas,
// under the canvas lock.
//
// Order of calls in one frame, for a visible artist of the backmost and foreground layers:
// ClearDirtyRects, Draw, CollectDirtyRects; background artists only Draw when the background is
// rebuilt. AfterFrame follows every frame for the backmost layer, ResetCanvas when the canvas
// discards the backmost bitmaps.

#include "SharedLib/numeric/IntegerRect.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CDC;
class CQM_MultiRect;

class CArtist {
 public:
  explicit CArtist(bool visible = true) : m_bVisible(visible) {}
  virtual ~CArtist() = default;

  virtual void SetVisible(bool visible) { m_bVisible = visible; }
  bool IsVisible() const { return m_bVisible; }

  // After the view moved, zoomed or turned: a chance to recompute cached pixel geometry.
  virtual void OnViewChanged() {}
  // Adds the pixel rectangles the last Draw touched to the target set.
  virtual void CollectDirtyRects(CQM_MultiRect& target) = 0;
  // Keeps what has been drawn since the last commit among the rectangles to report.
  virtual void CommitDirtyRect() = 0;
  // Forgets every rectangle; called before each Draw.
  virtual void ClearDirtyRects() = 0;
  // Whether the artist's bounds count in the extents its window fits the view to.
  virtual bool ContributesToExtents() const = 0;
  // Writes the artist's bounds in integer units into `bounds` and returns it.
  virtual CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) = 0;
  // False when the artist cannot show its data in the new space.
  virtual bool SetIntegerSpace(const CIntegerSpace& space) = 0;
  virtual void Draw(CDC& dc) = 0;
  virtual void AfterFrame() {}
  // The canvas cleared the artist's own bitmap: what it drew there is gone.
  virtual void ResetCanvas() {}

 protected:
  bool m_bVisible;
};
