/*
 * Turns machine positions into screen polygons and draws them in the colours chosen here.
 * OnMachinePosition keeps the newest usable tips, heading and terrain point; Draw converts the
 * tips to pixels, places the symbol at their midpoint, derives the blade markers from them and
 * then paints. Placement depends on the scales set by OnViewChanged and on the validity flags,
 * which decide between shifting the existing polygons and building them from templates. World
 * coordinates are kept beside the integer ones so that SetIntegerSpace can convert them again when
 * the integer space changes.
 */
#include "Kelvor/views/PlanViewVehicleArtist.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;
constexpr double kDefaultWidth = 3.133;

// The warning sign's templates, in twelfths of the scaling width.
constexpr CIntegerPoint kWarningA[] = {{-6, -14}, {0, -2}, {6, -14}};
constexpr CIntegerPoint kWarningB[] = {{-4, -13}, {0, -4}, {4, -13}};
constexpr CIntegerPoint kWarningC[] = {{1, -5}, {1, -10}, {-1, -10}, {-1, -5}};
constexpr CIntegerPoint kWarningD[] = {{1, -11}, {1, -13}, {-1, -13}, {-1, -11}};
constexpr const CIntegerPoint* kWarningTemplates[] = {kWarningA, kWarningB, kWarningC, kWarningD};
// Point counts paired by index with kWarningTemplates; the constructor sizes m_aWarning from them,
// so both arrays must change together.
constexpr int kWarningSizes[] = {3, 3, 4, 4};

// A quotient of thousandths rounded half away from zero.
int32_t RoundThousandths(int64_t value) {
  // Integer division truncates toward zero, so the half is added with the sign of the value: 1500
  // gives 2, 1499 gives 1 and -1500 gives -2.
  return static_cast<int32_t>((value >= 0 ? value + 500 : value - 500) / 1000);
}

bool IsKnown(double value) { return value != kNoValue; }

}  // namespace

CPlanViewVehicleArtist::CPlanViewVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                               const CVehicleArtistConfig& config, uint8_t symbolWidth,
                                               double minimumScale)
    : CVehicleArtist(canvas, trace, config), m_nSymbolWidth(symbolWidth), m_dMinimumScale(minimumScale) {
  m_bShowTerrain = config.m_bSupportsTerrainPosition && config.m_bShowTerrainPosition;
  // BuildPolygon writes by index and never grows its target, so the polygons need their full size
  // beforehand.
  for (int i = 0; i < 4; ++i) m_aWarning[i].resize(kWarningSizes[i]);
  for (CPixels* list : {&m_bar, &m_focus, &m_other, &m_terrain, &m_aTicks[0], &m_aTicks[1]}) list->reserve(4);
  const RECT canvasRect = GetCanvasRect();
  m_dScreenWidth = canvasRect.right - canvasRect.left;
  ReloadDimensions();
}

CPlanViewVehicleArtist::~CPlanViewVehicleArtist() = default;

// The constructor also calls this, and there the call reaches this class's version, not a derived
// override. The pixel scales are not touched here; OnViewChanged derives them from
// m_dScalingWidth.
void CPlanViewVehicleArtist::ReloadDimensions() {
  if (m_config.m_refresh) m_config.m_refresh(m_config);
  if (m_config.m_bBucketIsBlade) {
    m_dScalingWidth = m_config.m_dMachineWidth;
    m_dBladeWidth = m_config.m_dBucketWidth;
  } else {
    m_dScalingWidth = m_dBladeWidth = m_config.m_dBladeWidth;
  }
  // The negated comparison rejects NaN as well as zero, negative and vanishingly small widths.
  const auto invalid = [](double width) { return !IsKnown(width) || !(width >= 1e-9); };
  if (invalid(m_dScalingWidth) || invalid(m_dBladeWidth)) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "Plan View Vehicle Artist: Invalid blade and/or vehicle width in registry, using default");
    // Both widths are replaced even if just one is invalid, so the symbol and the blade stay in
    // proportion.
    m_dScalingWidth = m_dBladeWidth = kDefaultWidth;
  }
  UpdateFocusRatios();
}

// Only the pointer is stored, so the point array must outlive the artist. Once the five slots are
// used, a further template replaces the one in the last slot.
CPlanViewVehicleArtist::CPixels& CPlanViewVehicleArtist::AddTemplate(const CIntegerPoint* points, int count) {
  const int slot = std::min(m_nTemplates, kSymbolSlots - 1);
  if (m_nTemplates < kSymbolSlots) ++m_nTemplates;
  m_apTemplates[slot] = points;
  m_anTemplateSizes[slot] = count;
  m_aSymbol[slot].resize(count);
  m_bSymbolValid = false;
  return m_aSymbol[slot];
}

void CPlanViewVehicleArtist::ShowWarningSign(bool show) {
  m_bWarningShown = show;
  // MoveSymbol skips the sign's polygons while it is hidden, so they may lie at an old anchor or
  // heading when it comes on.
  if (show) m_bWarningNeedsRebuild = true;
}

void CPlanViewVehicleArtist::OnViewChanged() {
  // View units are 0.0001 m: 100 units per pixel is 0.01 m per pixel, or 100 pixels per metre.
  const double pixelsPerMetre = 1 / (GetView().GetUnitsPerPixel() * 0.0001);
  // Pixels per template unit. A 4 m width over 20 template units at 100 pixels per metre gives 20.
  m_dSymbolScale = m_dScalingWidth / m_nSymbolWidth * pixelsPerMetre;
  m_bScaleClamped = !(m_dSymbolScale > m_dMinimumScale);
  if (m_bScaleClamped) m_dSymbolScale = m_dMinimumScale;
  // The sign has its own floor: a 3 m width at 100 pixels per metre gives 25, but at 4 pixels per
  // metre the result of 1 is raised to 1.9.
  m_dMarkerScale = std::max(1.9, pixelsPerMetre * m_dScalingWidth / 12);
  const RECT& screen = GetView().GetScreenRect();
  m_dScreenWidth = screen.right - screen.left;
  m_bSymbolValid = false;
}

// Turns template axes (y forward) into screen axes (y down). With s = 0 and c = 1000 the scaled
// point (0, 10) lands at (0, -10), straight up; with s = 1000 and c = 0 it lands at (10, 0), so
// positive angles turn clockwise. The 64-bit products leave room for the factor of 1000.
void CPlanViewVehicleArtist::BuildPolygon(CPixels& target, const CIntegerPoint* points, int count, double scale, int s,
                                          int c, const CIntegerPoint& anchor) {
  for (int i = 0; i < count; ++i) {
    const int64_t sx = static_cast<int32_t>(scale * points[i].x + 0.5);
    const int64_t sy = static_cast<int32_t>(scale * points[i].y + 0.5);
    const int64_t x = s * sy + c * sx;
    const int64_t y = s * sx - c * sy;
    target[i] = anchor + CIntegerPoint{RoundThousandths(x), RoundThousandths(y)};
  }
}

void CPlanViewVehicleArtist::BuildSymbol(const CIntegerPoint& anchor, int step, int steps) {
  // Subtracting the view's rotation keeps the symbol right relative to the ground when the plan
  // itself is turned.
  const double angle = kFullTurn * step / steps - GetView().GetRotationAngle();
  const int s = static_cast<int>(std::sin(angle) * 1000);
  const int c = static_cast<int>(std::cos(angle) * 1000);
  for (int slot = 0; slot < m_nTemplates; ++slot)
    BuildPolygon(m_aSymbol[slot], m_apTemplates[slot], m_anTemplateSizes[slot], m_dSymbolScale, s, c, anchor);
  if (m_bWarningShown) {
    for (int i = 0; i < 4; ++i)
      BuildPolygon(m_aWarning[i], kWarningTemplates[i], kWarningSizes[i], m_dMarkerScale, s, c, anchor);
    m_bWarningNeedsRebuild = false;
  }
  m_bSymbolValid = true;
}

// Adds whole pixels to points that are already rounded, so repeated moves add no rounding error to
// the shape.
void CPlanViewVehicleArtist::MoveSymbol(const CIntegerPoint& offset) {
  for (int slot = 0; slot < m_nTemplates; ++slot)
    for (CIntegerPoint& point : m_aSymbol[slot]) point += offset;
  if (m_bWarningShown)
    for (CPixels& polygon : m_aWarning)
      for (CIntegerPoint& point : polygon) point += offset;
}

void CPlanViewVehicleArtist::PlaceSymbol(const CIntegerPoint& anchor) {
  double heading = m_dHeading;
  // Lifts a negative heading by one turn: a quarter turn left becomes three quarters, step 48 of
  // 64.
  if (heading < 0) heading += kFullTurn;
  // The step count depends on m_dSymbolScale, which changes in OnViewChanged; that also clears
  // m_bSymbolValid, so steps from the two grids are never taken as equal.
  const int steps = m_dSymbolScale < 2 ? 64 : 128;
  const int step = static_cast<int>(heading * steps / kFullTurn + 0.5);
  if (step == m_nLastStep && m_bSymbolValid && !m_bWarningNeedsRebuild)
    MoveSymbol(anchor - m_lastAnchor);
  else
    BuildSymbol(anchor, step, steps);
  m_nLastStep = step;
  // Must match the position of the polygons just built or moved, because the next offset is
  // measured from it.
  m_lastAnchor = anchor;
}

void CPlanViewVehicleArtist::BuildBladeShapes(const CIntegerPoint& left, const CIntegerPoint& right) {
  // One eighth of the blade, pointing from the right tip to the left, and p is the same length at
  // right angles. For tips (100, 200) and (180, 200), a is (-10, 0) and p is (0, 10), so the bar
  // covers y 200 to 210. Below 8 pixels in both directions the division gives zero and the bar
  // shrinks to a line.
  const CIntegerPoint a{(left.x - right.x) / 8, (left.y - right.y) / 8};
  const CIntegerPoint p{a.y, -a.x};
  m_bar.assign({left, left + p, right + p, right});

  m_aTicks[0].clear();
  m_aTicks[1].clear();
  C3DCoord first, second;
  if (GetFocusPoints(&first, &second)) {
    const CIntegerPoint e = GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(first.x, first.y));
    // The repeated point makes a triangle without area, which draws as a line from e to e + p.
    m_aTicks[0].assign({e, e, e + p});
    if (IsKnown(second.x) && IsKnown(second.y)) {
      const CIntegerPoint f = GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(second.x, second.y));
      m_aTicks[1].assign({f, f, f + p});
    }
  }

  // Cleared first so that a focus value outside 0 to 2 leaves no square from an earlier frame.
  m_focus.clear();
  m_other.clear();
  switch (m_nBladeFocus) {
    case 0:
      m_focus.assign({left, left + p, left + p - a, left - a});
      if (m_config.m_bShowOtherAntenna) m_other.assign({right, right + p, right + p + a, right + a});
      break;
    case 1:
      m_focus.assign({right, right + p, right + p + a, right + a});
      if (m_config.m_bShowOtherAntenna) m_other.assign({left, left + p, left + p - a, left - a});
      break;
    case 2: {
      // Starts half a square from the midpoint so that the square is centred: in the example above
      // p0.x is 145 and p0 + a is 135, around 140.
      const CIntegerPoint p0{(left.x + right.x) / 2 - (left.x - right.x) / 16,
                             (left.y + right.y) / 2 - (left.y - right.y) / 16};
      m_focus.assign({p0, p0 + p, p0 + a + p, p0 + a});
      break;
    }
    default: break;
  }
}

void CPlanViewVehicleArtist::DrawPixels(CDC& dc, const CPixels& pixels, int pen, int brush, int width, bool filled) {
  if (pixels.empty()) return;
  SelectPenAndBrush(dc, pen, brush, width);
  if (filled)
    DrawPolygon(dc, pixels.data(), static_cast<int>(pixels.size()));
  else
    DrawPolyline(dc, pixels.data(), static_cast<int>(pixels.size()));
  RestorePenAndBrush(dc);
}

void CPlanViewVehicleArtist::Draw(CDC& dc) {
  if (m_leftTip.x == CIntegerPoint::kNoValue || !m_pStatus) return;
  const CMachinePositionStatus& status = *m_pStatus;
  // Low accuracy is enough only with m_bLAGuidance set, while the excavator class is drawn with
  // any position at all.
  const bool visible = status.IsHighAccuracy() || (m_config.m_bLAGuidance && status.IsAtLeastLowAccuracy()) ||
                       (IsExcavatorClass() && !status.IsNoPosition());
  if (!visible) return;

  const CIntegerPoint left = GetView().IntegerToScreen(m_leftTip);
  const CIntegerPoint right = GetView().IntegerToScreen(m_rightTip);
  PlaceSymbol({left.x + (right.x - left.x) / 2, left.y + (right.y - left.y) / 2});
  BuildBladeShapes(left, right);

  m_terrain.clear();
  if (m_bShowTerrain && IsKnown(m_dTerrainX) && IsKnown(m_dTerrainY)) {
    const CIntegerPoint t = GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(m_dTerrainX, m_dTerrainY));
    const double dx = left.x - right.x, dy = left.y - right.y;
    // Half the side, so the square is about an eighth of the blade length: 80 pixels give h = 5
    // and a 10 pixel square. The floor of 1 keeps it from vanishing.
    const int h = std::max(1, static_cast<int>(std::sqrt(dx * dx + dy * dy)) / 16);
    m_terrain.assign({{t.x - h, t.y + h}, {t.x + h, t.y + h}, {t.x + h, t.y - h}, {t.x - h, t.y - h}});
  }

  DrawSymbol(dc);
  DrawPixels(dc, m_terrain, kBlack, kYellow, 1);

  if (m_bWarningShown) {
    // Counts drawn frames, not time: the sign is absent on frames 1 and 2, present on 3 and 4,
    // then the count restarts.
    ++m_nBlinkCounter;
    if (m_nBlinkCounter > 2) {
      DrawPixels(dc, m_aWarning[0], kBlack, kRed, 1);
      DrawPixels(dc, m_aWarning[1], kYellow, kYellow, 1);
      DrawPixels(dc, m_aWarning[2], kBlack, kBlack, 1);
      DrawPixels(dc, m_aWarning[3], kBlack, kBlack, 1);
    }
    if (m_nBlinkCounter >= 4) m_nBlinkCounter = 0;
  }
}

void CPlanViewVehicleArtist::OnMachinePosition(const std::shared_ptr<const CMachinePosition>& position) {
  UpdateMachinePosition(position);
  // A null position still reaches UpdateMachinePosition, but the tips, heading and terrain point
  // held here stay as they were.
  if (!position) return;
  if (IsKnown(position->MachOrientation)) m_dHeading = position->MachOrientation;
  const C3DCoord& l = position->LeftPosition;
  const C3DCoord& r = position->RightPosition;
  m_dLeftTipX = l.x;
  m_dLeftTipY = l.y;
  m_dRightTipX = r.x;
  m_dRightTipY = r.y;
  m_dCentreX = position->CentrePosition.x;
  m_dCentreY = position->CentrePosition.y;
  const bool tipsKnown = IsKnown(l.x) && IsKnown(l.y) && IsKnown(l.z) && IsKnown(r.x) && IsKnown(r.y) && IsKnown(r.z);
  // If any tip coordinate, height included, is unknown or the centre is invalid, the previous
  // integer tips remain in use.
  if (tipsKnown && !(position->CentrePosition == CMachinePosition::kInvalidPoint)) {
    m_leftTip = GetIntegerSpace().WorldToInteger(l.x, l.y);
    m_rightTip = GetIntegerSpace().WorldToInteger(r.x, r.y);
    m_centre = GetIntegerSpace().WorldToInteger(m_dCentreX, m_dCentreY);
  }
  if (m_bShowTerrain && IsKnown(position->TerrainPosition.x) && IsKnown(position->TerrainPosition.y)) {
    m_dTerrainX = position->TerrainPosition.x;
    m_dTerrainY = position->TerrainPosition.y;
  }
}

// Integer points have meaning only within their space. They are converted again if the new space
// contains the machine, otherwise dropped, and Draw then paints nothing until a position with
// known tips arrives.
bool CPlanViewVehicleArtist::SetIntegerSpace(const CIntegerSpace& space) {
  const bool held = m_leftTip.x != CIntegerPoint::kNoValue;
  if (held && space.ContainsWorldRect(GetWorldBounds())) {
    // Converts through the argument because the new space is not stored until the end.
    m_leftTip = space.WorldToInteger(m_dLeftTipX, m_dLeftTipY);
    m_rightTip = space.WorldToInteger(m_dRightTipX, m_dRightTipY);
    m_centre = space.WorldToInteger(m_dCentreX, m_dCentreY);
  } else {
    m_leftTip = m_rightTip = m_centre = {CIntegerPoint::kNoValue, CIntegerPoint::kNoValue};
    m_dLeftTipX = m_dLeftTipY = m_dRightTipX = m_dRightTipY = m_dCentreX = m_dCentreY = kNoValue;
  }
  StoreIntegerSpace(space);
  return true;
}

CIntegerRect& CPlanViewVehicleArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  if (m_leftTip.x == CIntegerPoint::kNoValue) return bounds;
  CIntegerRect pixels;
  for (int slot = 0; slot < m_nTemplates; ++slot)
    for (const CIntegerPoint& point : m_aSymbol[slot]) pixels.IncludePoint(point);
  if (!pixels.empty) {
    // All four corners are converted because a turned view maps the pixel box to a tilted one,
    // which two opposite corners would not enclose.
    for (const CIntegerPoint& corner :
         {CIntegerPoint{pixels.left, pixels.top}, CIntegerPoint{pixels.right, pixels.top},
          CIntegerPoint{pixels.left, pixels.bottom}, CIntegerPoint{pixels.right, pixels.bottom}})
      bounds.IncludePoint(GetView().ScreenToInteger(corner));
  }
  bounds.IncludePoint(m_leftTip);
  bounds.IncludePoint(m_rightTip);
  return bounds;
}
