/*
 * Draws the paver across the road as a scaled and tilted symbol anchored at the selected mast,
 * plus an optional short tick square to the screed. GetReferencePoint turns the solution and the
 * settings into the anchor that both the bounds and the drawing use. Draw checks the width, takes
 * the roll from the machine frame, builds the four factors for DrawSymbol and only then tries the
 * tick. Settings are read anew on each call, so a changed mast, width or scale shows at the next
 * drawing.
 */
#include "Kavren/guidance/CrossSectionViewMachineArtist.h"

#include <cmath>

#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/trace/Trace.h"

namespace kavren {

namespace {

// Each row of kPoints holds four x, y pairs. Keep this count equal to the number of rows: C++
// zero-fills missing ones, which would collapse those figures to a point.
constexpr int kFigures = 13;
// clang-format off
const int kPoints[kFigures][8] = {
    {1000, 0, 1000, 400, 0, 400, 0, 0},
    {300, 0, 300, 300, 0, 300, 0, 0},
    {4000, 0, 4000, 500, 1000, 500, 1000, 0},
    {5000, 0, 5000, 400, 4000, 400, 4000, 0},
    {5000, 400, 5000, 800, 4900, 800, 4900, 400},
    {100, 400, 100, 800, 0, 800, 0, 400},
    {1700, 600, 1700, 656, 100, 656, 100, 600},
    {4900, 600, 4896, 660, 3300, 660, 3300, 600},
    {1200, 500, 1200, 600, 1100, 600, 1100, 500},
    {3900, 500, 3900, 600, 3800, 600, 3800, 500},
    {2000, 500, 2000, 700, 1700, 700, 1700, 500},
    {3300, 500, 3300, 700, 3000, 700, 3000, 500},
    {3000, 600, 3000, 700, 2000, 700, 2000, 600},
};
// clang-format on
// Figure 1, the red square at the mast's point, is the focus point.
constexpr int kFocusFigure = 1;
constexpr int kFocusFill = 9;

// 1e308 stands for "no value"; it is finite, so isfinite alone would let it through into the
// arithmetic.
bool IsUsable(double value) { return std::isfinite(value) && value != 1e308; }

}  // namespace

int CAsphaltPaverCrossSection::GetFigureCount() const { return kFigures; }
int CAsphaltPaverCrossSection::GetPointCount(int) const { return 4; }
// The index is not checked, so figure must lie in 0 to 12.
const int* CAsphaltPaverCrossSection::GetPoints(int figure) const { return kPoints[figure]; }

bool CAsphaltPaverCrossSection::GetColours(int figure, int& pen, int& fill) const {
  pen = 0;
  fill = figure == kFocusFigure ? kFocusFill : 0;
  return true;
}

std::string CAsphaltPaverCrossSection::GetFigureName(int figure) const {
  return figure == kFocusFigure ? "focus_point" : "unamed_figure";
}

// A screed line already built keeps the old space's units until the next Draw clears it.
bool CCrossSectionViewMachineArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

// Mast 1 stands on solution point 4 and mast 2 on point 6; an elevation of 100 at scale 2 gives
// (0, 200).
void CCrossSectionViewMachineArtist::GetReferencePoint(double& x, double& y) const {
  x = y = 0;
  if (!m_pSolution) return;
  const int mast = GetPavingKeys().PaverMastSelected.GetValue();
  if (mast != 1 && mast != 2) return;
  const double z = m_pSolution->m_points[mast == 1 ? 4 : 6].z;
  if (IsUsable(z)) y = GetPavingKeys().CrossSectionViewVerticalScale.GetValue() * z;
}

CIntegerRect& CCrossSectionViewMachineArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  double x = 0, y = 0;
  GetReferencePoint(x, y);
  const double width = GetPavingKeys().PaverScreedWidth.GetValue();
  if (!IsUsable(width) || !GetIntegerSpace().ContainsWorldPoint(x, y) ||
      !GetIntegerSpace().ContainsWorldPoint(x + width, y))
    return bounds;
  bounds.AssignNonEmpty(CIntegerRect::FromCorners(GetIntegerSpace().WorldToInteger(x, y),
                                                  GetIntegerSpace().WorldToInteger(x + width, y)));
  // The rectangle always starts out to the right of the mast, even for mast 2. Growing it five
  // times about its centre covers the mirrored paver too: a 5 m screed spans 0 to 5, then -10 to
  // 15.
  bounds.ScaleAboutCentre(5.0, 5.0);
  return bounds;
}

void CCrossSectionViewMachineArtist::Draw(CDC& dc) {
  // Cleared before any early return, so GetScreedLine never reports a line from an earlier
  // drawing.
  m_vecScreedLine.clear();
  if (!m_pSolution) return;
  const CPavingKeys& keys = GetPavingKeys();
  const double width = keys.PaverScreedWidth.GetValue();
  const double scale = keys.CrossSectionViewVerticalScale.GetValue();
  // There are 10000 integer units to a metre: at 500 units a pixel this is 20 pixels a metre, and
  // a 5 m screed is 100 pixels wide.
  const double pixelsPerMetre = 10000.0 / GetView().GetUnitsPerPixel();
  // A screed width without a value, or of nothing, has no size to draw the paver at; a width
  // past the integer range would give pixel coordinates beyond it.
  const double screedPixels = width * pixelsPerMetre;
  if (!IsUsable(width) || !(width > 0) || !CIntegerPoint::IsInRange(width * 10000) || !(screedPixels > 0)) {
    // Only the first of a run of bad widths is logged; a good width resets the flag, so a later
    // failure is logged again.
    if (!m_bInvalidWidth)
      WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                         "Paver not drawn in the cross section: the screed width has no usable value");
    m_bInvalidWidth = true;
    return;
  }
  m_bInvalidWidth = false;

  double rx = 0, ry = 0;
  GetReferencePoint(rx, ry);
  if (!GetIntegerSpace().ContainsWorldPoint(rx, ry)) return;
  const CIntegerPoint r = GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(rx, ry));
  const double b = keys.PaverMastSelected.GetValue() == 2 ? -1 : 1;

  // The roll from the machine frame's across axis.
  double s = 0;
  if (!m_pSolution->m_frames.empty()) {
    const C3DCoord& axis = m_pSolution->m_frames[C3DSolution::kMachineFrame].m_xAxis;
    if (IsUsable(axis.x) && IsUsable(axis.y) && IsUsable(axis.z)) {
      const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
      s = length < 1e-9 ? axis.z : axis.z / length;
    }
  }
  // Rounding can carry s just past 1, and the square root below would then be NaN.
  s = std::fmax(-1.0, std::fmin(1.0, s));
  const double c = std::sqrt(1 - s * s);
  // Dividing by k makes the across vector (A, Y) exactly screedPixels long, however much the
  // vertical scale steepens it. With no roll, scale 2 and 100 pixels, k is 0.01, so A and Z are
  // 100 and Y and X are 0.
  const double k = std::hypot(b * c, scale * b * s) / screedPixels;
  double A = b * c / k, Y = -scale * b * s / k, X = scale * s / k, Z = c / k;
  const double G = std::hypot(A, Y);
  // All four factors grow together, which keeps the symbol's proportions and tilt.
  if (G < kMinimumScreedPixels) {
    const double grow = kMinimumScreedPixels / G;
    A *= grow;
    Y *= grow;
    X *= grow;
    Z *= grow;
  }
  DrawSymbol(dc, m_symbol, r.x, r.y, static_cast<float>(A), static_cast<float>(Y), static_cast<float>(X),
             static_cast<float>(Z));
  if (keys.CrossSectionViewDisplayDesignPlaneApproximations.GetValue()) DrawScreedLine(dc, rx, ry, scale);
}

bool CCrossSectionViewMachineArtist::BuildScreedLine(double rx, double ry, double scale) {
  m_vecScreedLine.clear();
  const C3DCoord& p4 = m_pSolution->m_points[4];
  const C3DCoord& p6 = m_pSolution->m_points[6];
  const C3DCoord& p11 = m_pSolution->m_points[11];
  for (const C3DCoord* p : {&p4, &p6, &p11})
    if (!IsUsable(p->x) || !IsUsable(p->y) || !IsUsable(p->z)) return false;
  const double dx = p6.x - p4.x, dy = p6.y - p4.y, dz = p6.z - p4.z;
  const double span = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(span > 1e-9)) return false;
  // The screed seen across the road: its plan length and its scaled rise from mast to mast.
  const double vx = std::hypot(dx, dy), vy = scale * dz;
  const bool left = GetPavingKeys().PaverMastSelected.GetValue() == 1;
  // The start is always point 4. With mast 2 selected the anchor is point 6, so point 4 lies one
  // screed vector back from it.
  const double sx = left ? rx : rx - vx, sy = left ? ry : ry - vy;
  // Projects point 11 onto the line from point 4 to point 6, as a fraction that is not clamped to
  // the screed. With the masts level and 5 m apart and point 11 at 2 m, along is 0.4: the tick
  // stands at x = 2 for mast 1 and x = -3 for mast 2.
  const double along = (dx * (p11.x - p4.x) + dy * (p11.y - p4.y) + dz * (p11.z - p4.z)) / (span * span);
  const double ex = sx + along * vx, ey = sy + along * vy;
  const double length = std::hypot(vx, vy);
  if (!(length > 1e-9)) return false;
  // A quarter of a view unit at right angles to the drawn screed; vx is never negative, so the
  // tick never points down.
  const double fx = ex - 0.25 * vy / length, fy = ey + 0.25 * vx / length;
  for (const double v : {ex, ey, fx, fy})
    if (!IsUsable(v) || !CIntegerPoint::IsInRange(v * 10000)) return false;
  if (!GetIntegerSpace().ContainsWorldPoint(ex, ey) || !GetIntegerSpace().ContainsWorldPoint(fx, fy)) return false;
  m_vecScreedLine.push_back(GetIntegerSpace().WorldToInteger(ex, ey));
  m_vecScreedLine.push_back(GetIntegerSpace().WorldToInteger(fx, fy));
  return true;
}

void CCrossSectionViewMachineArtist::DrawScreedLine(CDC& dc, double rx, double ry, double scale) {
  if (!BuildScreedLine(rx, ry, scale)) return;
  CIntegerPoint pixels[2];
  GetView().CopyAndTransformPoints(pixels, m_vecScreedLine.data(), 2);
  SelectPen(&dc, kScreedLineColour, 2);
  DrawPolyline(dc, pixels, 2);
  RestorePen(&dc);
}

}  // namespace kavren
