/*
 * Shows the pitch and roll of the newest machine position as a bubble in a round level and as two
 * slope bars. ProcessMessage hands the angles to the artist, which clamps and stores them, and
 * invalidates the canvas; the thread loop then redraws, and Draw reads the stored values. The
 * geometry sits in free functions that take plain numbers and touch no window. Missing angles pass
 * through the clamp unchanged, and the bars and the bubble then treat them in their own ways.
 * Positions have no effect until OnInitialise has made the artist.
 */
#include "Kelvor/views/LevelView.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/trace/Trace.h"
#include "host/gdi/GdiObject.h"

namespace level {

namespace {

constexpr double kRightAngle = 1.5707963267948966;
// Palette indexes.
constexpr int kBlack = 0;
constexpr int kLevelPen = 18;
constexpr int kLevelBrush = 10;
constexpr int kTextFont = 17;
constexpr UINT kNotAvailable = 20005;
constexpr int kBubbleRadius = 10;

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace

// The no-value 1e308 is itself a finite number, so isfinite alone would let it through as an
// angle.
bool IsMissing(double radians) { return radians == kNoValue || !std::isfinite(radians); }

double ClampLevelAngle(double radians) {
  // The no-value and a value that is not finite are kept as they came: neither is a reading, and
  // the bubble tells the two apart.
  if (IsMissing(radians)) return radians;
  // A reading of 2.0 becomes 1.5708. This also keeps the product in LevelBarOffset within about
  // the bar's length before it is converted to int.
  return std::clamp(radians, -kRightAngle, kRightAngle);
}

SLevelLayout ComputeLevelLayout(int left, int right, int height, double pixelAspect) {
  SLevelLayout l;
  const int a = static_cast<int>(height * 0.35);
  // The aspect stretches the horizontal radius so that the level looks round on pixels that are
  // not square: 143 at an aspect of 1.2 gives 172.
  const int b = static_cast<int>(a * pixelAspect + 0.5);
  const int cx = static_cast<int>((right - left) * 0.5);
  // The centre lies above the middle to leave room for the roll bar and its text. At height 410
  // the radius is 143 and the centre 172, so the level ends at 315, the bar at 352 and its text
  // box at 377.
  const int cy = static_cast<int>(height * 0.42);
  l.m_nVerticalRadius = a;
  l.m_nHorizontalRadius = b;
  l.m_nCentreX = cx;
  l.m_nCentreY = cy;
  l.m_level = RECT{cx - b, cy - a, cx + b, cy + a};
  l.m_inner = RECT{l.m_level.left + b / 2, l.m_level.top + a / 2, l.m_level.right - b / 2, l.m_level.bottom - a / 2};
  const int pitch[4] = {cx + b + 10, cy - a, cy, 2 * a};
  const int roll[4] = {cx - b, cy + a + 10, cx, 2 * b};
  std::copy(pitch, pitch + 4, l.m_anPitchBar);
  std::copy(roll, roll + 4, l.m_anRollBar);
  l.m_nCornerRadius = height / 22;
  l.m_nBarThickness = height / 15;
  return l;
}

int LevelBarOffset(int length, int cornerRadius, double radians) {
  if (IsMissing(radians)) return 0;
  // Keeps the indicator away from the rounded ends. With length 286 and corner 18 the limit is
  // 133, so 45 degrees, which comes to 143, stops at 133. std::clamp needs a limit of at least 0,
  // so the bar must not be shorter than its corner radius.
  const int limit = (length - cornerRadius - 1) / 2;
  const int offset = static_cast<int>(std::trunc(length * 0.5 / kFullScale * radians + 0.5));
  return std::clamp(offset, -limit, limit);
}

bool LevelBubbleCentre(const RECT& box, double pitch, double roll, double pixelAspect, POINT* centre) {
  // An angle that is not finite is unknown: no bubble, rather than one that reads level in it.
  // Only the no-value counts as 0 when the other angle has a value.
  if (!std::isfinite(pitch) || !std::isfinite(roll)) return false;
  if (pitch == kNoValue && roll == kNoValue) return false;
  if (pitch == kNoValue) pitch = 0;
  if (roll == kNoValue) roll = 0;
  const double width = box.right - box.left, height = box.bottom - box.top;
  double dx = width * 0.5 / kFullScale * roll;
  double dy = height * 0.5 / kFullScale * pitch;
  const double theta = std::atan2(dy, dx);
  // The distance from the centre to the level's edge, less the bubble's own radius, both taken at
  // theta. In a box of 286 by 286 with aspect 1 this is 143 - 10 = 133, so a pitch of 45 degrees
  // moves the bubble 133 instead of 143 and it touches the edge from inside.
  const double limit = Length(std::cos(theta) * width / 2, std::sin(theta) * height / 2) -
                       Length(pixelAspect * kBubbleRadius * std::cos(theta), kBubbleRadius * std::sin(theta));
  if (Length(dx, dy) > limit) {
    dx = limit * std::cos(theta);
    dy = limit * std::sin(theta);
  }
  centre->x = static_cast<LONG>((box.left + box.right) / 2 + dx);
  // Screen y grows downwards, so subtracting dy moves the bubble up for a positive pitch.
  centre->y = static_cast<LONG>((box.top + box.bottom) / 2 - dy);
  return true;
}

CLevelArtist::CLevelArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CNonThreadedForegroundArtist(canvas, trace), m_dAspect(GetPixelAspect()) {}

void CLevelArtist::SetValues(double pitch, double roll) {
  m_dPitch = ClampLevelAngle(pitch);
  m_dRoll = ClampLevelAngle(roll);
}

CIntegerRect& CLevelArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = GetView().GetVisibleRect();
  return bounds;
}

bool CLevelArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

std::string CLevelArtist::FormatBarValue(double radians, int slopeUnits) {
  if (IsMissing(radians)) return LoadResourceString(kNotAvailable);
  Formatters::Slope slope(static_cast<ESlopeUnits>(slopeUnits));
  // The text drops the sign; the side of the bar's centre on which the indicator lies gives the
  // direction. At the 90 degree clamp the result is huge but finite, because the double is
  // slightly below the true right angle.
  return slope.Format(std::fabs(std::tan(radians))) + " " + GetSlopeUnitSymbol(slopeUnits);
}

void CLevelArtist::Draw(CDC& dc) {
  const RECT canvas = GetCanvasRect();
  const SLevelLayout layout = ComputeLevelLayout(canvas.left, canvas.right, canvas.bottom - canvas.top, m_dAspect);
  const RECT& level = layout.m_level;
  SelectPenAndBrush(dc, kLevelPen, kLevelBrush, 1);
  dc.Ellipse(&level);
  RestorePenAndBrush(dc);
  // The bubble goes between the filled disc and the outlines. Drawn earlier, the disc would cover
  // it; drawn later, it would hide the cross lines.
  DrawBubble(dc, level);

  SelectPen(&dc, kBlack, 1);
  // The hollow brush lets the two ellipses below be drawn as outlines without wiping out the
  // bubble.
  HGDIOBJ oldBrush = ::SelectObject(dc.GetSafeHdc(), ::GetStockObject(NULL_BRUSH));
  dc.Ellipse(&level);
  dc.Ellipse(&layout.m_inner);
  const int a = layout.m_nVerticalRadius, b = layout.m_nHorizontalRadius;
  dc.MoveTo(layout.m_nCentreX, layout.m_nCentreY - a);
  dc.LineTo(layout.m_nCentreX, layout.m_nCentreY + a - 1);
  dc.MoveTo(layout.m_nCentreX - b, layout.m_nCentreY);
  dc.LineTo(layout.m_nCentreX + b - 1, layout.m_nCentreY);
  ::SelectObject(dc.GetSafeHdc(), oldBrush);
  RestorePen(&dc);

  // Read on each draw, so a changed unit shows at the next redraw without the artist being told.
  const int units = ReadDisplayUnitsKey("Display.Units.Crossfall", 0);
  DrawBar(dc, layout, true, m_dPitch, units);
  DrawBar(dc, layout, false, m_dRoll, units);
  AddDirtyRect(level);
}

void CLevelArtist::DrawBar(CDC& dc, const SLevelLayout& layout, bool vertical, double value, int slopeUnits) {
  const int* bar = vertical ? layout.m_anPitchBar : layout.m_anRollBar;
  const int left = bar[0], top = bar[1], centre = bar[2], length = bar[3];
  const int thickness = layout.m_nBarThickness, corner = layout.m_nCornerRadius;
  const RECT box =
      vertical ? RECT{left, top, left + thickness, top + length} : RECT{left, top, left + length, top + thickness};
  SelectPenAndBrush(dc, kBlack, kLevelBrush, 1);
  dc.RoundRect(box.left, box.top, box.right, box.bottom, corner, corner);
  RestorePenAndBrush(dc);
  // A missing value skips just the indicator; the empty bar and its text are still drawn.
  if (!IsMissing(value)) {
    const int offset = LevelBarOffset(length, corner, value);
    SelectPen(&dc, kBlack, 2);
    if (vertical) {
      // Subtracted for the same reason as in LevelBubbleCentre, so bar and bubble move the same
      // way; roll is added, since x grows to the right.
      dc.MoveTo(box.left, centre - offset);
      dc.LineTo(box.right, centre - offset);
    } else {
      dc.MoveTo(centre + offset, box.top);
      dc.LineTo(centre + offset, box.bottom);
    }
    RestorePen(&dc);
  }
  const RECT textBox = vertical ? RECT{box.right + 5, box.top, box.right + 100, box.bottom}
                                : RECT{box.left, box.bottom + 5, box.right, box.bottom + 25};
  SelectFont(&dc, kTextFont);
  dc.SetBkMode(TRANSPARENT);
  DrawText(dc, CString(FormatBarValue(value, slopeUnits).c_str()), textBox,
           vertical ? DT_SINGLELINE | DT_VCENTER | DT_LEFT : DT_SINGLELINE | DT_CENTER | DT_TOP);
  RestoreFont(dc);
  // Both rectangles are marked in full, so the marked area does not depend on how long the text is
  // or where the indicator stands.
  AddDirtyRect(box);
  AddDirtyRect(textBox);
}

void CLevelArtist::DrawBubble(CDC& dc, const RECT& box) {
  POINT centre{};
  if (!LevelBubbleCentre(box, m_dPitch, m_dRoll, m_dAspect, &centre)) return;
  const int rx = static_cast<int>(m_dAspect * kBubbleRadius + 0.5), ry = kBubbleRadius;
  // Made anew for each draw. It is selected out again before DeleteObject, which cannot delete a
  // brush that is still in a DC.
  HBRUSH brush = ::CreateSolidBrush(RGB(0, 191, 255));
  HGDIOBJ oldBrush = ::SelectObject(dc.GetSafeHdc(), brush);
  SelectPen(&dc, kBlack, 1);
  dc.Ellipse(centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry);
  RestorePen(&dc);
  ::SelectObject(dc.GetSafeHdc(), oldBrush);
  ::DeleteObject(brush);
  SelectPenAndBrush(dc, kBlack, kBlack, 1);
  // GDI leaves out the right and bottom edges, so this is a dot of 3 by 3 pixels around the
  // centre.
  dc.Rectangle(centre.x - 1, centre.y - 1, centre.x + 2, centre.y + 2);
  RestorePenAndBrush(dc);
  AddDirtyRect(box);
}

CLevelView::CLevelView(HANDLE startEvent) : CSubscribingObject(startEvent, false, false) {}

void CLevelView::OnSize(int width, int height) {
  CSubscribingObject::OnSize(width, height);
  OnWindowRectChanged();
}

void CLevelView::OnInitialise() {
  CSubscribingObject::OnInitialise();
  // A repeated call keeps the first artist instead of adding a second one to the window.
  if (m_pArtist) return;
  m_pArtist = new CLevelArtist(GetCanvas(), nullptr);
  AddArtist(m_pArtist, kForeground);
  EnsureVisible(0, 0);
}

void CLevelView::ThreadBody() {
  // Without a canvas the thread ends here, after one error trace.
  if (!InitialiseCanvas()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Could not initialise Level View display");
    return;
  }
  while (!IsStopRequested()) {
    // Waits up to 200 ms but returns early for a message. RedrawIfRequired runs after either
    // outcome.
    if (WaitAndProcessMessages(kWaitMs, kWaitReturnOnMessage)) ProcessNextMessage();
    // A stop may be requested during the wait or while a message is handled; this check avoids one
    // more redraw before the loop ends.
    if (IsStopRequested()) break;
    RedrawIfRequired();
  }
}

// These events change nothing in the level, which depends on machine positions alone.
void CLevelView::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>>) {}

void CLevelView::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  // A position that comes before OnInitialise is dropped, not kept; the next one sets the angles.
  if (!position || !m_pArtist) return;
  m_pArtist->SetValues(position->MachinePitch, position->MachineRoll);
  InvalidateCanvas(false);
}

}  // namespace level
