/*
 * Turns the two blade tips of a cross-section into pixel polygons and paints them.
 * UpdateFromSection keeps the tips twice: as scaled metres, which survive a change of integer
 * space, and as integer points that SetIntegerSpace derives again from those metres. Draw has
 * ComputeGeometry rebuild the polygons for the current view before it paints, so a change of scale
 * needs no separate update. A left tip X of kNoValue is the shared sign for "no blade", tested
 * before the tips are used for bounds, line width or drawing.
 */
#include "Kelvor/views/CrossSectionVehicleArtist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"

namespace {

// One integer unit is a tenth of a millimetre, so a 3.133 m blade is 31330 units wide. Dividing
// metres by this and then by the units per pixel gives pixels.
constexpr double kMetresPerUnit = 0.0001;
// A blade narrower than this many pixels is drawn as the small-scale symbol.
constexpr double kSmallScalePixels = 7;

// Halves go up, also for negative values: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut
// towards zero instead.
int32_t Round(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

CIntegerPoint Add(const CIntegerPoint& p, const CIntegerPoint& q) { return {p.x + q.x, p.y + q.y}; }
CIntegerPoint Sub(const CIntegerPoint& p, const CIntegerPoint& q) { return {p.x - q.x, p.y - q.y}; }
CIntegerPoint Half(const CIntegerPoint& p) { return {p.x / 2, p.y / 2}; }

// A vector shorter than 1e-9 is left as it is, so two coincident tips give a zero direction
// instead of a division by zero.
void Normalise(double* x, double* y) {
  const double length = std::hypot(*x, *y);
  if (length >= 1e-9) {
    *x /= length;
    *y /= length;
  }
}

// The corner order matters to the callers: 0 and 3 lie on the blade's edge, 1 and 2 are the same
// corners moved by r. ComputeGeometry relies on it when it widens a narrow blade.
void Square(CIntegerPoint* out, const CIntegerPoint& p, const CIntegerPoint& r, const CIntegerPoint& s) {
  out[0] = p;
  out[1] = Add(p, r);
  out[2] = Add(Add(p, r), s);
  out[3] = Add(p, s);
}

}  // namespace

// Local x is scaled along the pixel segment and local y along the segment turned by a right angle.
// With the segment (10, 20) to (110, 20) and a unit of 1000, the local point (500, 500) becomes x
// = 10 + 50 and y = 20 - 50, so (60, -30). The products are formed in 64 bits because a coordinate
// times a pixel length can exceed 32 bits. A unit of 0 leaves the output untouched.
void TransformPolygon(int32_t a, int32_t b, int32_t c, int32_t d, int count, const CIntegerPoint* points,
                      CIntegerPoint* output, int32_t unit) {
  if (unit == 0) return;
  const int64_t cx = int64_t{c} - a;
  const int64_t dy = int64_t{d} - b;
  for (int i = 0; i < count; ++i) {
    const int64_t x = points[i].x;
    const int64_t y = points[i].y;
    output[i].x = static_cast<int32_t>(a + (x * cx - (int64_t{b} - d) * y) / unit);
    output[i].y = static_cast<int32_t>(b + (x * dy - y * cx) / unit);
  }
}

CCrossSectionVehicleArtist::CCrossSectionVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                       const CVehicleArtistConfig& config,
                                                       const CCrossSectionVehicleConfig& section)
    : CVehicleArtist(canvas, trace, config), m_section(section) {
  // Written as a negated comparison so that NaN is replaced too. The factor later multiplies
  // heights and divides an excavator's blade height, so it must be positive.
  if (!(m_section.m_dVOE > 0) || m_section.m_dVOE == kNoValue) m_section.m_dVOE = 1;
  // The qualified name makes it plain that this class's version runs: during construction an
  // override in a derived class is not reached.
  CCrossSectionVehicleArtist::ReadDimensions();
  UpdateFocusRatios();
}

void CCrossSectionVehicleArtist::ReadDimensions() {
  // The refresh callback runs first because it may change the configuration that the next lines
  // read.
  if (m_config.m_refresh) m_config.m_refresh(m_config);
  double width = m_config.m_bBucketIsBlade ? m_config.m_dBucketWidth : m_config.m_dBladeWidth;
  if (!(width >= 1e-9) || width == kNoValue) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "Cross Section Vehicle Artist: Invalid registry blade width; using default of %.15lg",
                       kDefaultBladeWidth);
    width = kDefaultBladeWidth;
  }
  m_dBladeWidth = width;
  double height = m_section.m_dBladeHeight;
  // An excavator's height is divided by the exaggeration that ComputeGeometry multiplies in again,
  // so its level blade keeps its true height: 1 m at a factor of 2 is stored as 0.5 and drawn as 1
  // m. kNoValue is left undivided so that the test below still recognises it. The division starts
  // from m_section each time, so repeated reads do not add up.
  if (height != kNoValue && m_section.m_bExcavatorKind) height /= m_section.m_dVOE;
  if (!(height >= 1e-9) || height == kNoValue) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "Cross Section Vehicle Artist: Invalid registry blade height; using default of %.15lg",
                       kDefaultBladeHeight);
    height = kDefaultBladeHeight;
  }
  m_dBladeHeight = height;
  m_dWidthToHeight = m_dBladeWidth / m_dBladeHeight;
  UpdateFocusRatios();
}

// The rectangle has no height; it only gives a horizontal span. For a 3.133 m blade, half is 62660
// units, so the span is 125320 units about the centre of the bounds. Empty bounds are returned
// unchanged, as they have no centre to zoom to.
CIntegerRect CCrossSectionVehicleArtist::GetZoomToMachineRect() {
  CIntegerRect bounds;
  GetIntegerBounds(bounds);
  if (bounds.empty) return bounds;
  const CIntegerPoint centre = bounds.GetCentre();
  const int32_t half = static_cast<int32_t>(2 * m_dBladeWidth / kMetresPerUnit);
  return CIntegerRect::FromCorners({centre.x - half, centre.y}, {centre.x + half, centre.y});
}

// The width is cut to whole units before the multiplication: 3.133 m gives 31330 * 20 = 626600
// units.
int32_t CCrossSectionVehicleArtist::GetExtentsMinimumWidth() const {
  return static_cast<int32_t>(m_dBladeWidth / kMetresPerUnit) * 20;
}

int32_t CCrossSectionVehicleArtist::GetAutoFitMinimumWidth() const {
  return static_cast<int32_t>(m_dBladeWidth / kMetresPerUnit) * 4;
}

// The part fields start at -1, which matches no colour, so the first call selects both a pen and a
// brush. Finish a figure with RestorePartColours, or the device context keeps the last part's
// objects.
void CCrossSectionVehicleArtist::SelectPartColours(CDC& dc, bool highlighted, int colourCode) {
  const int pen = highlighted ? 9 : 0;
  const int brush = highlighted ? 9 : (colourCode == 1 || colourCode == 0 ? colourCode : 10);
  // The first selection of each kind remembers the object it replaced.
  if (pen != m_nPartPen) SelectPen(&dc, pen, 1);
  if (brush != m_nPartBrush) SelectBrush(&dc, brush);
  m_nPartPen = pen;
  m_nPartBrush = brush;
}

// Does nothing when no part was selected. Setting the fields back to -1 makes the next figure
// select its colours afresh.
void CCrossSectionVehicleArtist::RestorePartColours(CDC& dc) {
  if (m_nPartPen < 0) return;
  RestorePenAndBrush(dc);
  m_nPartPen = m_nPartBrush = -1;
}

bool CCrossSectionVehicleArtist::IsStatusDrawable() const { return m_pStatus && m_pStatus->AllowsPositionUse(); }

CCrossSectionVehicleWithBladeArtist::CCrossSectionVehicleWithBladeArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                                         const CVehicleArtistConfig& config,
                                                                         const CCrossSectionVehicleConfig& section)
    : CCrossSectionVehicleArtist(canvas, trace, config, section) {
  m_leftTip = {CIntegerPoint::kNoValue, CIntegerPoint::kNoValue};
  m_rightTip = m_leftTip;
}

// The tips are stored even when the status forbids drawing, and the result then is false; Draw
// tests the status again for itself. A null section, another kind of section or a single missing
// coordinate clears both tips together, so testing the left X is enough elsewhere.
bool CCrossSectionVehicleWithBladeArtist::UpdateFromSection(
    const std::shared_ptr<const CSectionDesignEntities>& section) {
  const auto* cross = dynamic_cast<const CCrossSectionDesignEntities*>(section.get());
  if (cross == nullptr || cross->m_dLeftTip[0] == kNoValue || cross->m_dRightTip[0] == kNoValue ||
      cross->m_dLeftTip[1] == kNoValue || cross->m_dRightTip[1] == kNoValue) {
    m_dLeftTipX = m_dLeftTipY = m_dRightTipX = m_dRightTipY = kNoValue;
    m_leftTip = m_rightTip = {CIntegerPoint::kNoValue, CIntegerPoint::kNoValue};
    return false;
  }
  const double voe = m_section.m_dVOE;
  // The side sign is applied here, so a new sign moves the tips only at the next section. With -1
  // a right tip at 3.133 m lands at -3.133 m, left of a left tip at 0.
  m_dLeftTipX = cross->m_dLeftTip[0] * m_dSideSign;
  m_dLeftTipY = cross->m_dLeftTip[1] * voe;
  m_dRightTipX = cross->m_dRightTip[0] * m_dSideSign;
  m_dRightTipY = cross->m_dRightTip[1] * voe;
  m_leftTip = GetIntegerSpace().WorldToInteger(m_dLeftTipX, m_dLeftTipY);
  m_rightTip = GetIntegerSpace().WorldToInteger(m_dRightTipX, m_dRightTipY);
  return IsStatusDrawable();
}

// The tips are converted again from metres rather than from the old integers, so rounding does not
// build up over several changes of space.
bool CCrossSectionVehicleWithBladeArtist::SetIntegerSpace(const CIntegerSpace& space) {
  if (m_dLeftTipX != kNoValue) {
    m_leftTip = space.WorldToInteger(m_dLeftTipX, m_dLeftTipY);
    m_rightTip = space.WorldToInteger(m_dRightTipX, m_dRightTipY);
  }
  StoreIntegerSpace(space);
  return true;
}

void CCrossSectionVehicleWithBladeArtist::OnViewChanged() {
  if (m_dLeftTipX == kNoValue) return;
  const CWorldRect bounds = GetWorldBounds();
  // Bounds of exactly 20 m still get the two-pixel line; 25 m get one pixel.
  m_nLineWidth = bounds.GetWidth() > 20 ? 1 : 2;
}

CIntegerRect& CCrossSectionVehicleWithBladeArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  if (m_dLeftTipX == kNoValue) return bounds;
  const double k = m_section.m_dVOE / 3;
  const double dx = static_cast<double>(m_leftTip.x) - m_rightTip.x;
  const double dy = static_cast<double>(m_leftTip.y) - m_rightTip.y;
  // The tip-to-tip vector turned by a right angle and scaled by VOE / 3. A level blade of 31330
  // units at a factor of 2 gets 20886 units of height, the fraction being cut off.
  const CIntegerPoint raise{static_cast<int32_t>(-dy * k), static_cast<int32_t>(dx * k)};
  for (const CIntegerPoint& p : {m_leftTip, m_rightTip, Add(m_leftTip, raise), Add(m_rightTip, raise)})
    bounds.IncludePoint(p);
  return bounds;
}

// Needs valid tips and does not test for them; Draw does so beforehand.
void CCrossSectionVehicleWithBladeArtist::ComputeGeometry() {
  const double voe = m_section.m_dVOE;
  const double width = m_dBladeWidth;
  const double height = m_dBladeHeight;
  // At least 1, because every pixel size below is divided by it.
  const double u = std::max<int32_t>(1, GetView().GetUnitsPerPixel());
  // Flips the perpendicular for a mirrored blade, so that the top stays above the cutting edge
  // whichever tip is on the right.
  const int dir = m_rightTip.x > m_leftTip.x ? 1 : -1;
  double ux = static_cast<double>(m_rightTip.x) - m_leftTip.x;
  double uy = static_cast<double>(m_rightTip.y) - m_leftTip.y;
  Normalise(&ux, &uy);
  // The blade's height at right angles to its edge, in metres, with the exaggeration applied to
  // the vertical part only. A level blade 1 m high at a factor of 2 has c = 0 and d = 2, which at
  // 100 units a pixel makes g (0, -200). The minus in g is there because screen y grows downwards.
  const double c = -uy * dir * height;
  const double d = dir * ux * (voe * height);
  double nx = c, ny = d;
  Normalise(&nx, &ny);
  const CIntegerPoint g{static_cast<int32_t>(c / kMetresPerUnit / u), static_cast<int32_t>(-(d / kMetresPerUnit) / u)};
  const CIntegerPoint ls = GetView().IntegerToScreen(m_leftTip);
  const CIntegerPoint rs = GetView().IntegerToScreen(m_rightTip);
  m_blade[0] = ls;
  m_blade[1] = Add(ls, g);
  m_blade[2] = Add(rs, g);
  m_blade[3] = rs;
  // Emptied before the small-scale return, which leaves them empty; lines of an earlier, closer
  // view would otherwise still be drawn.
  m_firstLine.clear();
  m_secondLine.clear();
  // At 5000 units a pixel a 3.133 m blade is 6.3 pixels wide and becomes the symbol; at 100 units
  // it is 313 pixels and is drawn to size.
  m_bSmallScale = width / kMetresPerUnit / u < kSmallScalePixels;
  if (m_bSmallScale) {
    ComputeSmallScale(ls, rs);
    return;
  }
  // The marker's side is half the drawn height or an eighth of the width, whichever is less. For a
  // blade 3.133 m by 1 m at a factor of 2 that is min(1, 0.39) m, or 39 pixels at 100 units a
  // pixel. r runs up the blade and s along it from left to right.
  const double marker = std::min(height * 0.5 * voe, width * 0.125);
  const CIntegerPoint r{static_cast<int32_t>(marker * nx / kMetresPerUnit / u),
                        static_cast<int32_t>(-(marker * ny) / kMetresPerUnit / u)};
  const CIntegerPoint s{static_cast<int32_t>(marker * ux / kMetresPerUnit / u),
                        static_cast<int32_t>(-(marker * uy) / kMetresPerUnit / u)};
  const CIntegerPoint minusS{-s.x, -s.y};
  const bool other = m_section.m_bShowOtherAntenna;
  std::fill(std::begin(m_other), std::end(m_other), CIntegerPoint{});
  switch (m_nBladeFocus) {
    case 1:
      // The right tip's square uses the reversed s so that it grows inwards, over the blade.
      Square(m_focus, rs, r, minusS);
      if (other) Square(m_other, ls, r, s);
      break;
    case 2: {
      const CIntegerPoint middle = Half(Add(ls, rs));
      const CIntegerPoint start = Sub(middle, Half(s));
      Square(m_focus, start, r, s);
      break;
    }
    default:
      Square(m_focus, ls, r, s);
      if (other) Square(m_other, rs, r, minusS);
      break;
  }
  // A blade narrower on screen than its marker is widened to the marker.
  if (std::abs(rs.x - ls.x) < std::abs(m_focus[3].x - m_focus[0].x)) {
    m_blade[0] = m_focus[0];
    m_blade[1] = Add(m_focus[0], g);
    m_blade[2] = Add(m_focus[3], g);
    m_blade[3] = m_focus[3];
    if (other && m_nBladeFocus != 2) {
      // Moves the other square's inner corners onto the focus square's tip edge, to match the
      // blade that was just widened.
      m_other[2].x = m_focus[1].x;
      m_other[3].x = m_focus[0].x;
    }
  }
  C3DCoord first, second;
  // Without focus points both lines stay empty and Draw skips them.
  if (!GetFocusPoints(&first, &second)) return;
  auto line = [&](const C3DCoord& point, std::vector<CIntegerPoint>& target) {
    CIntegerPoint p = GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(point.x, point.y));
    if (m_nLineWidth == 2 && m_nBladeFocus == 0) ++p.x;
    // Each line is twice as long as the marker's side and runs in the same direction up the blade.
    target = {p, {p.x + 2 * r.x, p.y + 2 * r.y}};
  };
  line(first, m_firstLine);
  if (second.x != kNoValue) line(second, m_secondLine);
}

// Builds the symbol from two vectors: bottom along the cutting edge and top up the blade. For a
// level blade k is 1 and m is 7, so bottom is (7, 0). With a width of 3.133 m, a height of 1 m and
// a factor of 2, o is round(7 / 3.133 * 2) = 4 and top is (0, -4).
void CCrossSectionVehicleWithBladeArtist::ComputeSmallScale(const CIntegerPoint& ls, const CIntegerPoint& rs) {
  const double voe = m_section.m_dVOE;
  const bool excavator = m_section.m_bExcavatorKind;
  const double k = (m_dRightTipX - m_dLeftTipX) / m_dBladeWidth;
  int32_t m = Round(k * kSmallScalePixels);
  // Keeps m at two pixels or more in size, for a blade so steep that its horizontal span almost
  // vanishes.
  if (std::abs(m) < 2) m = static_cast<int32_t>(2 * m_dSideSign);
  const double ratio = m_dWidthToHeight > 0 ? m_dWidthToHeight : 1;
  const int32_t o = Round(excavator ? kSmallScalePixels / ratio : kSmallScalePixels / ratio * voe);
  CIntegerPoint bottom, top;
  // Tips at the same X have no finite slope, so this case is kept away from the division below.
  if (k == 0) {
    bottom = {0, -m};
    top = {-(excavator ? o : Round(o * voe)), 0};
  } else {
    const double t = (m_dRightTipY - m_dLeftTipY) / (m_dRightTipX - m_dLeftTipX);
    bottom = {Round(k * m), Round(-t * k * m)};
    top = {Round(-t * k * o), Round(-k * o)};
  }
  // The symbol's length is not the distance between the tips, so only one point can sit where it
  // belongs. The start is chosen so that this is the guided one: left tip, right tip or middle.
  CIntegerPoint start = ls;
  if (m_nBladeFocus == 1)
    start = Sub(rs, bottom);
  else if (m_nBladeFocus == 2)
    start = Sub(Half(Add(ls, rs)), Half(bottom));
  m_blade[0] = start;
  m_blade[1] = Add(start, top);
  m_blade[2] = Add(Add(start, top), bottom);
  m_blade[3] = Add(start, bottom);
  // One-pixel marks at the focus end, reaching towards the inside of the blade.
  const int inward = bottom.x >= 0 ? 1 : -1;
  auto mark = [&](CIntegerPoint* out, const CIntegerPoint& p, int towards) { Square(out, p, {0, -1}, {towards, 0}); };
  std::fill(std::begin(m_other), std::end(m_other), CIntegerPoint{});
  const CIntegerPoint leftEnd = m_blade[0];
  const CIntegerPoint rightEnd = m_blade[3];
  switch (m_nBladeFocus) {
    case 1:
      mark(m_focus, rightEnd, -inward);
      if (m_section.m_bShowOtherAntenna) mark(m_other, leftEnd, inward);
      break;
    case 2: mark(m_focus, Half(Add(leftEnd, rightEnd)), inward); break;
    default:
      mark(m_focus, leftEnd, inward);
      if (m_section.m_bShowOtherAntenna) mark(m_other, rightEnd, -inward);
      break;
  }
}

void CCrossSectionVehicleWithBladeArtist::Draw(CDC& dc) {
  if (m_dLeftTipX == kNoValue || !IsStatusDrawable()) return;
  // Must come before the polygons are used. What is painted later covers what came before: blade,
  // other antenna, focus, then the guidance lines.
  ComputeGeometry();
  SelectPenAndBrush(dc, 3, 3, 1);
  DrawPolygon(dc, m_blade, 4);
  RestorePenAndBrush(dc);
  if (m_section.m_bShowOtherAntenna) {
    SelectPenAndBrush(dc, 6, 6, 1);
    DrawPolygon(dc, m_other, 4);
    RestorePenAndBrush(dc);
  }
  if (m_section.m_bMarkFocus) {
    SelectPenAndBrush(dc, 9, 9, 1);
    DrawPolygon(dc, m_focus, 4);
    RestorePenAndBrush(dc);
  }
  SelectPenAndBrush(dc, 7, 7, m_nLineWidth);
  for (const auto* line : {&m_firstLine, &m_secondLine})
    if (!line->empty()) DrawPolygon(dc, line->data(), static_cast<int>(line->size()));
  RestorePenAndBrush(dc);
}
