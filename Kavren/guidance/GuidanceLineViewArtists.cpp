/*
 * Draws the cursor and the high and low point markers of a guidance line over the plan view. Both
 * artists carry points from the line's integer space through world coordinates into the view's
 * space, then to screen pixels. The cursor converts in Update and keeps the result for Draw, while
 * the markers are converted afresh at every Draw.
 */
#include "Kavren/guidance/GuidanceLineViewArtists.h"

#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/GuidanceLineViewPosition.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"

namespace kavren {

CIntegerRect& CGuidanceLineViewCursorArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  return bounds;
}

// The stored point is in units of the old space, so it has to be worked out again. The result is
// true even when no point lies in the new space.
bool CGuidanceLineViewCursorArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  Update();
  return true;
}

void CGuidanceLineViewCursorArtist::SetPosition(std::shared_ptr<const CGuidanceLineViewPosition> position) {
  m_pPosition = std::move(position);
  m_bHasPoint = false;
  SetVisible(m_pPosition != nullptr);
  Update();
}

// Draw uses the point of the last Update, so a position that has moved since shows at its new
// place only after another call. Clearing the flag first means every early return leaves the
// cursor undrawn, not at a stale point.
bool CGuidanceLineViewCursorArtist::Update() {
  m_bHasPoint = false;
  if (!m_pPosition || !m_pPosition->GetLine()) return false;
  CIntegerPoint own;
  if (!m_pPosition->GetPoint(own)) return false;
  // The line keeps the space it was built in; the cursor is drawn in the view's.
  double x = 0, y = 0;
  m_pPosition->GetLine()->GetIntegerSpace().IntegerToWorld(own, &x, &y);
  if (!GetIntegerSpace().ContainsWorldPoint(x, y)) return false;
  m_point = GetIntegerSpace().WorldToInteger(x, y);
  m_bHasPoint = true;
  return true;
}

// Both coordinates are 1e308 while there is no point to report.
void CGuidanceLineViewCursorArtist::GetWorldPosition(double& x, double& y) const {
  x = y = 1e308;
  if (m_bHasPoint) GetIntegerSpace().IntegerToWorld(m_point, &x, &y);
}

void CGuidanceLineViewCursorArtist::Draw(CDC& dc) {
  if (!m_bHasPoint) return;
  const CIntegerPoint p = GetView().IntegerToScreen(m_point);
  // A polyline does not close itself, so the first corner is repeated as the fifth point. Offsets
  // of 2 either side of the centre span 5 pixels.
  const CIntegerPoint square[] = {
      {p.x - 2, p.y - 2}, {p.x + 2, p.y - 2}, {p.x + 2, p.y + 2}, {p.x - 2, p.y + 2}, {p.x - 2, p.y - 2}};
  SelectPen(&dc, kColour, 1);
  DrawPolyline(dc, square, 5);
  RestorePen(&dc);
}

CIntegerRect& CGuidanceLineViewPointsArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  return bounds;
}

bool CGuidanceLineViewPointsArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

void CGuidanceLineViewPointsArtist::Draw(CDC& dc) {
  if (!m_pPoints) return;
  const CIntegerRect& visible = GetView().GetVisibleRect();
  // High points first, then the low points over them.
  for (const int kind : {CGuidanceLineViewPoints::eHighPoint, CGuidanceLineViewPoints::eLowPoint}) {
    SelectPenAndBrush(dc, kind == CGuidanceLineViewPoints::eHighPoint ? kHighColour : kLowColour,
                      kind == CGuidanceLineViewPoints::eHighPoint ? kHighColour : kLowColour, 1);
    for (const auto& [element, pointKind] : m_pPoints->GetPoints()) {
      if (pointKind != kind || element == nullptr) continue;
      // The element's end is in the line's space; the diamond goes where it lies in the view's.
      double x = 0, y = 0;
      m_pPoints->GetIntegerSpace().IntegerToWorld(element->GetEndPoint(), &x, &y);
      if (!GetIntegerSpace().ContainsWorldPoint(x, y)) continue;
      const CIntegerPoint end = GetIntegerSpace().WorldToInteger(x, y);
      // The comparison is in integer units, before the change to pixels. A point exactly on the
      // edge of the visible rectangle is left out too.
      if (visible.empty || end.x <= visible.left || end.x >= visible.right || end.y <= visible.top ||
          end.y >= visible.bottom)
        continue;
      const CIntegerPoint p = GetView().IntegerToScreen(end);
      const CIntegerPoint diamond[] = {{p.x - kDiamondPixels, p.y},
                                       {p.x, p.y - kDiamondPixels},
                                       {p.x + kDiamondPixels, p.y},
                                       {p.x, p.y + kDiamondPixels}};
      DrawPolygon(dc, diamond, 4);
    }
    RestorePenAndBrush(dc);
  }
}

}  // namespace kavren
