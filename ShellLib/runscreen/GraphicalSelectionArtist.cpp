/*
 * Draws a crosshair cursor over the canvas, with an optional label beside it and, while measuring,
 * a line and distance to a reference point. The cursor is kept in world coordinates and turned
 * into pixels only for drawing, so it stays on its place in the world when the view changes.
 * Keyboard movement runs through AddVelocity, which sets a direction, and UpdateMotion, which must
 * be called repeatedly to advance the cursor with growing speed; both move it through MoveBy.
 */
#include "ShellLib/runscreen/GraphicalSelectionArtist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/units/Utilities.h"
#include "host/gdi/Gdi.h"

namespace {

constexpr int kMeasuringColour = 9;
constexpr int kBlack = 0;
constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;  // format 37

// An unfilled font slot falls back to the stock GUI font, so callers always have a font to select.
HFONT FontOrDefault(int slot) {
  HFONT font = GetFontSlot(slot);
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

// The top speed is in pixels per second. The ramp in UpdateMotion starts at 5 and gains 20 each
// second, so it reaches 40 after 1.75 s and 72 after 3.35 s.
CGraphicalSelectionArtist::CGraphicalSelectionArtist(CCanvasUnion* canvas, TraceCategory* trace, int distanceUnitKind)
    : CNonThreadedForegroundArtist(canvas, trace), m_nMaximumSpeed(GetControlBoxType() == 3 ? 72 : 40) {
  SetDistanceUnits(distanceUnitKind);
}

CIntegerRect& CGraphicalSelectionArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = GetView().GetVisibleRect();
  return bounds;
}

bool CGraphicalSelectionArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

void CGraphicalSelectionArtist::SetDistanceUnits(int unitKind) {
  CDistanceUnitsDescriptor descriptor;
  MakeDistanceUnitsDescriptor(unitKind, false, &descriptor);
  // The kind is kept beside the label and factor because DrawDistance picks the number of decimals
  // by it.
  m_nDistanceUnitKind = unitKind;
  m_strDistanceUnitLabel = descriptor.m_strLabel;
  m_dDistanceUnitFactor = descriptor.m_dFactor;
}

void CGraphicalSelectionArtist::SetCursorPoint(double x, double y) {
  m_dCursorX = x;
  m_dCursorY = y;
}

void CGraphicalSelectionArtist::SetReferencePoint(double x, double y, double z) {
  m_dReferenceX = x;
  m_dReferenceY = y;
  m_dReferenceZ = z;
}

bool CGraphicalSelectionArtist::HasReference() const {
  // The height plays no part. A reference outside the integer space counts as none, which hides
  // both the measuring line and the distance.
  return m_dReferenceX != kNoValue && m_dReferenceY != kNoValue &&
         GetIntegerSpace().ContainsWorldPoint(m_dReferenceX, m_dReferenceY);
}

// ---- Keyboard movement

void CGraphicalSelectionArtist::MoveBy(int dx, int dy) {
  // Undo the view's quarter turns: the pixel vector in the unturned screen.
  int64_t x = dx, y = dy;
  GetView().UnrotateVector(x, y);
  const double metresPerPixel = GetView().GetUnitsPerPixel() * CIntegerSpace::kUnit;
  m_dCursorX += x * metresPerPixel;
  // Subtracted because screen y grows downwards and world y upwards.
  m_dCursorY -= y * metresPerPixel;
}

void CGraphicalSelectionArtist::AddVelocity(int dx, int dy) {
  const int beforeX = m_nVelocityX, beforeY = m_nVelocityY;
  // Steps add up: +1 and later -1 on an axis bring it back to rest. Motion ends only when both
  // axes are at zero.
  m_nVelocityX += dx;
  m_nVelocityY += dy;
  if (m_nVelocityX == 0 && m_nVelocityY == 0) {
    m_dwMotionStart = 0;
    return;
  }
  // Starting from rest moves one step at once, so even a short press has an effect, and starts
  // both clocks that UpdateMotion reads.
  if (beforeX == 0 && beforeY == 0) {
    m_dwMotionStart = m_dwLastMove = GetCurrentTickCount();
    MoveBy(m_nVelocityX, m_nVelocityY);
  } else if (beforeX == 0) {
    // An axis joining a motion under way also gets its first step at once, but the clocks run on,
    // so the speed already gained is kept.
    MoveBy(m_nVelocityX, 0);
  } else if (beforeY == 0) {
    MoveBy(0, m_nVelocityY);
  }
}

void CGraphicalSelectionArtist::StopMotion() {
  m_nVelocityX = m_nVelocityY = 0;
  m_dwMotionStart = 0;
}

bool CGraphicalSelectionArtist::UpdateMotion() {
  if (m_nVelocityX == 0 && m_nVelocityY == 0) return false;
  const DWORD now = GetCurrentTickCount();
  const double moving = (now - m_dwMotionStart) / 1000.0;
  const double speed = std::min<double>(m_nMaximumSpeed, 5 + 20 * moving);
  const double distance = speed * ((now - m_dwLastMove) / 1000.0);
  // Less than a pixel is left to build up, since m_dwLastMove stays unchanged. From rest, 100 ms
  // gives 7 px/s * 0.1 s = 0.7 and no move; 140 ms gives 7.8 * 0.14 = 1.09 and a move of one
  // pixel.
  if (distance < 1) return false;
  const int pixels = static_cast<int>(distance);
  MoveBy(pixels * m_nVelocityX, pixels * m_nVelocityY);
  m_dwLastMove = now;
  return true;
}

// ---- Drawing

CIntegerPoint CGraphicalSelectionArtist::CursorPixel() const {
  return GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(m_dCursorX, m_dCursorY));
}

CIntegerRect CGraphicalSelectionArtist::GetCursorRect() {
  const CIntegerPoint p = CursorPixel();
  // The margin of 10 pixels is applied on the screen and converted back, so it is the same at each
  // zoom. The area holds the centre box but not the full length of the hairlines.
  return CIntegerRect::FromCorners(GetView().ScreenToInteger({p.x - 10, p.y - 10}),
                                   GetView().ScreenToInteger({p.x + 10, p.y + 10}));
}

void CGraphicalSelectionArtist::Draw(CDC& dc) {
  const CIntegerSpace& space = GetIntegerSpace();
  // A cursor outside the space is moved to the space's origin for good, before any conversion to
  // pixels.
  if (!space.ContainsWorldPoint(m_dCursorX, m_dCursorY)) SetCursorPoint(space.GetOriginX(), space.GetOriginY());
  const CIntegerPoint p = CursorPixel();
  const RECT canvas = GetCanvasRect();

  // Drawn first, so that the box and hairlines lie over the end of the line.
  if (m_bMeasuring && HasReference()) {
    const CIntegerPoint line[2] = {p, GetView().IntegerToScreen(space.WorldToInteger(m_dReferenceX, m_dReferenceY))};
    SelectPen(&dc, kMeasuringColour, 1);
    DrawPolyline(dc, line, 2);
    RestorePen(&dc);
    CommitDirtyRect();
  }

  DrawEdge(dc, RECT{p.x - 5, p.y - 5, p.x + 5, p.y + 5}, EDGE_BUMP, BF_RECT);

  SelectPen(&dc, kBlack, 1);
  const CIntegerPoint up[2] = {{p.x, canvas.top}, {p.x, p.y - 5}};
  // The hairlines stop at the box. The lower one ends at p.y + 4 because a RECT's bottom is
  // exclusive: with p.y = 100 the box covers rows 95 to 104. The right one does the same in x.
  const CIntegerPoint down[2] = {{p.x, canvas.bottom}, {p.x, p.y + 5 - 1}};
  DrawPolyline(dc, up, 2);
  DrawPolyline(dc, down, 2);
  CommitDirtyRect();
  const CIntegerPoint left[2] = {{canvas.left, p.y}, {p.x - 5, p.y}};
  const CIntegerPoint right[2] = {{canvas.right, p.y}, {p.x + 5 - 1, p.y}};
  DrawPolyline(dc, left, 2);
  DrawPolyline(dc, right, 2);
  RestorePen(&dc);
  CommitDirtyRect();

  if (m_bLabelShown && !m_strLabel.empty()) DrawLabel(dc, p);
  if (m_bMeasuring) DrawDistance(dc);
}

void CGraphicalSelectionArtist::DrawLabel(CDC& dc, const CIntegerPoint& p) {
  const RECT canvas = GetCanvasRect();
  const int cx = (canvas.left + canvas.right) / 2, cy = (canvas.top + canvas.bottom) / 2;
  // The label goes on the side facing the canvas centre. Within kLabelHysteresis of the centre
  // neither test holds and the last side is kept, so the label does not jump to and fro when the
  // cursor hovers there.
  if (p.x > cx + kLabelHysteresis) m_bLabelLeft = true;
  if (p.x < cx - kLabelHysteresis) m_bLabelLeft = false;
  if (p.y > cy + kLabelHysteresis) m_bLabelAbove = true;
  if (p.y < cy - kLabelHysteresis) m_bLabelAbove = false;

  // The font must be selected before measuring, since the extent depends on it.
  SelectFont(dc, FontOrDefault(kLabelFont));
  SIZE extent{0, 0};
  GetTextExtentPoint32(dc.GetSafeHdc(), m_strLabel.c_str(), static_cast<int>(m_strLabel.size()), &extent);
  RECT box;
  // The offsets leave a gap of 10 pixels on either side. For a 60 by 16 text at (300, 200), the
  // box spans 226 to 290 and 172 to 190 when left and above, or 310 to 374 and 210 to 228 when
  // right and below.
  box.left = m_bLabelLeft ? p.x - extent.cx - 14 : p.x + 10;
  box.top = m_bLabelAbove ? p.y - (extent.cy + 12) : p.y + 10;
  box.right = box.left + extent.cx + 4;
  box.bottom = box.top + extent.cy + 2;
  SelectPen(&dc, kBlack, 1);
  DrawRectangle(dc, box);
  DrawText(dc, CString(m_strLabel.c_str()), RECT{box.left + 2, box.top + 1, box.right - 2, box.bottom - 1},
           kCentredLine);
  RestorePen(&dc);
  RestoreFont(dc);
  CommitDirtyRect();
}

void CGraphicalSelectionArtist::DrawDistance(CDC& dc) {
  if (!HasReference()) return;
  // Horizontal distance only; the reference height is not used.
  const double d = std::hypot(m_dCursorX - m_dReferenceX, m_dCursorY - m_dReferenceY);
  const RECT canvas = GetCanvasRect();
  const RECT box{canvas.left + 10, canvas.bottom - 30, canvas.left + 80, canvas.bottom - 10};
  SelectPen(&dc, kBlack, 1);
  DrawRectangle(dc, box);
  char text[64];
  // Metres get two decimals and other units one, with the label directly after the number. A label
  // too long for the buffer is cut off.
  std::snprintf(text, sizeof(text), "%.*f%s", m_nDistanceUnitKind == eMetres ? 2 : 1, d * m_dDistanceUnitFactor,
                m_strDistanceUnitLabel.c_str());
  SelectFont(dc, FontOrDefault(kDistanceFont));
  DrawText(dc, CString(text), box, kCentredLine);
  RestoreFont(dc);
  RestorePen(&dc);
  CommitDirtyRect();
}
