/*
 * Places and draws machines in profile, in two families. Machines with a fixed figure are laid
 * between the blade focus and an anchor point turned by the pitch, while excavators and backhoe
 * loaders are drawn part by part between measured joints. In both, UpdateFromSection stores points
 * in metres and converts them to the integer space, SetIntegerSpace converts the stored metres
 * again, and Draw maps the integers to pixels. A section that cannot be used sets m_bNoData, which
 * empties the bounds and stops drawing until a usable one arrives. The function at the end chooses
 * the artist for a machine class.
 */
#include "Kelvor/views/ProfileMachineArtists.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"

namespace {

// Looks at the first coordinate of each tip; the heights are taken as present whenever it is.
bool HasTips(const CSectionDesignEntities& section) {
  return section.m_dLeftTip[0] != kNoValue && section.m_dRightTip[0] != kNoValue;
}

// The point the blade focus stands on: the left tip, the right tip or their middle (metres).
void FocusPoint(const CSectionDesignEntities& section, int focus, double sign, double* x, double* y) {
  // The sign mirrors x and leaves the height alone. With tips at x = 1 and 3, focus 2 and sign -1
  // the point is at x = -2. A focus other than 1 or 2 means the left tip.
  const double* l = section.m_dLeftTip;
  const double* r = section.m_dRightTip;
  if (focus == 1) {
    *x = r[0] * sign;
    *y = r[1];
  } else if (focus == 2) {
    *x = (l[0] + r[0]) / 2 * sign;
    *y = (l[1] + r[1]) / 2;
  } else {
    *x = l[0] * sign;
    *y = l[1];
  }
}

// The vector turned by the angle; a no-value angle leaves it as it is.
void Turn(double x, double y, double angle, double* ox, double* oy) {
  if (angle == kNoValue) {
    *ox = x;
    *oy = y;
    return;
  }
  // A positive angle turns the x axis towards the y axis: (1, 0) turned by pi/2 becomes (0, 1).
  const double c = std::cos(angle), s = std::sin(angle);
  *ox = x * c - y * s;
  *oy = x * s + y * c;
}

// The differences are taken in double, so far-apart points cannot overflow 32 bits. For example,
// 110 about 100 with k = 2 gives 120.
CIntegerPoint ScaleAbout(const CIntegerPoint& p, const CIntegerPoint& centre, double k) {
  return {static_cast<int32_t>(std::lround(centre.x + (double(p.x) - centre.x) * k)),
          static_cast<int32_t>(std::lround(centre.y + (double(p.y) - centre.y) * k))};
}

// Reasons that block guidance but still let an excavator be drawn.
bool IsDrawableForExcavator(const CMachinePositionStatus* status, bool healthy) {
  // A healthy status is accepted before the pointer is looked at, so a null status matters only
  // when the caller has already found it not drawable.
  if (healthy) return true;
  if (!status) return false;
  const int reason = status->GetStatusMessageId();
  return reason == 16 || (reason >= 47 && reason <= 54);
}

}  // namespace

// ---- Figure artists

CCrossSectionGenericMachineArtist::CCrossSectionGenericMachineArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                                     const CVehicleArtistConfig& config,
                                                                     const CCrossSectionVehicleConfig& section)
    : CCrossSectionVehicleArtist(canvas, trace, config, section) {}

// Needs the figure getters to work, so it is called from the constructor of the class that owns
// the table. Dimensions come last because they use the corners found here.
void CCrossSectionGenericMachineArtist::BuildFigures() {
  const int count = GetFigureCount();
  m_vecFigures.assign(count, {});
  int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (int i = 0; i < count; ++i) {
    const CIntegerPoint* points = GetFigurePoints(i);
    const int n = GetFigurePointCount(i);
    // This copy gives each buffer its size. The contents are overwritten with pixels at every
    // draw, while the template is always read from GetFigurePoints.
    m_vecFigures[i].assign(points, points + n);
    for (int j = 0; j < n; ++j) {
      minX = std::min(minX, points[j].x);
      maxX = std::max(maxX, points[j].x);
      minY = std::min(minY, points[j].y);
      maxY = std::max(maxY, points[j].y);
    }
  }
  // The figures have y pointing down, as on the screen. The corners are used in the integer space,
  // where y points up, so their y is negated.
  m_corners[0] = {minX, -minY};
  m_corners[1] = {maxX, -minY};
  m_corners[2] = {maxX, -maxY};
  m_corners[3] = {minX, -maxY};
  ReadDimensions();
}

void CCrossSectionGenericMachineArtist::ReadDimensions() {
  CCrossSectionVehicleArtist::ReadDimensions();
  if (m_vecFigures.empty()) return;  // before BuildFigures
  // The reference length ties metres to template units. The ripper distance is preferred, then the
  // blade height, then 1 m; each length must be paired with its own unit count or the figure gets
  // the wrong size.
  double length = kNoValue;
  int32_t units = GetBladeReferenceUnits();
  if (m_section.m_dRipperBackFromBlade != kNoValue) {
    length = m_section.m_dRipperBackFromBlade;
    units = GetRipperReferenceUnits();
  }
  // Written as a negated comparison so that NaN fails it too, along with zero and negative
  // lengths. The no-value marker is tested separately because it need not be small.
  if (!(length >= 1e-9) || length == kNoValue) {
    length = m_section.m_dBladeHeight;
    units = GetBladeReferenceUnits();
  }
  if (!(length >= 1e-9) || length == kNoValue) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "Profile Vehicle Artist: Invalid registry blade height; using default of %.15lg", 1.0);
    length = 1;
  }
  m_dReferenceLength = length;
  // Both sides grow tenfold, so the scale is unchanged: 1.2 m for 40 units becomes 12 m for 400.
  // With the anchor farther away, rounding it to whole pixels disturbs the angle and size less.
  m_dReferenceX = 10 * length;
  m_nReferenceUnits = 10 * units;
  const double width = double(m_corners[1].x) - m_corners[0].x;
  // Tells how many times the figure's width fits into the reference distance. With 400 units and a
  // figure 200 wide it is 2, so an anchor 60 pixels away means a figure 30 pixels wide.
  m_dUnitsPerWidth = width != 0 ? std::fabs(m_nReferenceUnits / width) : 1.0;
}

bool CCrossSectionGenericMachineArtist::UpdateFromSection(
    const std::shared_ptr<const CSectionDesignEntities>& section) {
  // The cast is used only as a test: a section of another kind is treated like a missing one.
  if (!section || !HasTips(*section) || !dynamic_cast<const CProfileDesignEntities*>(section.get())) {
    m_bNoData = true;
    return false;
  }
  FocusPoint(*section, m_nBladeFocus, m_dSideSign, &m_dFocusX, &m_dFocusY);
  double dx = 0, dy = 0;
  // The reference distance lies along the machine's own axis, so turning it by the pitch tilts the
  // whole figure about the focus.
  Turn(m_dReferenceX, 0, section->m_dMachinePitch, &dx, &dy);
  m_dAnchorX = m_dFocusX + dx;
  m_dAnchorY = m_dFocusY + dy;
  m_focus = GetIntegerSpace().WorldToInteger(m_dFocusX, m_dFocusY);
  m_anchor = GetIntegerSpace().WorldToInteger(m_dAnchorX, m_dAnchorY);
  m_bNoData = false;
  // The points are kept even if this is false, so bounds remain available for a machine that is
  // not being drawn.
  return IsStatusDrawable();
}

bool CCrossSectionGenericMachineArtist::SetIntegerSpace(const CIntegerSpace& space) {
  // Starting from metres keeps rounding errors from adding up over repeated changes of space. The
  // new space is used directly because it is stored only afterwards.
  if (!m_bNoData) {
    m_focus = space.WorldToInteger(m_dFocusX, m_dFocusY);
    m_anchor = space.WorldToInteger(m_dAnchorX, m_dAnchorY);
  }
  StoreIntegerSpace(space);
  return true;
}

// Gives the box around the four turned corners, which for a pitched machine can be larger than the
// figure. It ignores the status and the minimum size that drawing applies. The returned reference
// is the caller's own argument.
CIntegerRect& CCrossSectionGenericMachineArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  if (m_bNoData || m_nReferenceUnits == 0) return bounds;
  CIntegerPoint corners[4];
  TransformPolygon(m_focus.x, m_focus.y, m_anchor.x, m_anchor.y, 4, m_corners, corners, m_nReferenceUnits);
  for (const CIntegerPoint& p : corners) bounds.IncludePoint(p);
  return bounds;
}

CIntegerRect CCrossSectionGenericMachineArtist::GetZoomToMachineRect() {
  CIntegerRect bounds;
  GetIntegerBounds(bounds);
  bounds.ScaleAboutCentre(2.0, 2.0);
  return bounds;
}

bool CCrossSectionGenericMachineArtist::TransformFigures() {
  if (m_nReferenceUnits == 0) return false;
  const double unitsPerPixel = std::max<int32_t>(1, GetView().GetUnitsPerPixel());
  // A local copy is stretched, so the stored anchor, and with it the bounds, keep the true scale.
  CIntegerPoint anchor = m_anchor;
  const double dx = double(anchor.x) - m_focus.x, dy = double(anchor.y) - m_focus.y;
  const double width = std::fabs(dx) / unitsPerPixel / m_dUnitsPerWidth;
  // The width is measured along the machine's own axis when the machine stands steeply: the
  // horizontal width of an upright machine is 0, and scaling by it would blow the figure up.
  const double along = std::hypot(dx, dy) / unitsPerPixel / m_dUnitsPerWidth;
  // The focus stays fixed and the anchor moves away along the same line: at half the minimum k is
  // 2 and the figure doubles. The test for a positive length avoids dividing by zero.
  if (width < kMinimumPixels && along < kMinimumPixels && along > 0) {
    const double k = kMinimumPixels / along;
    anchor = {static_cast<int32_t>(std::lround(m_focus.x + dx * k)),
              static_cast<int32_t>(std::lround(m_focus.y + dy * k))};
  }
  const CIntegerPoint f = GetView().IntegerToScreen(m_focus);
  const CIntegerPoint a = GetView().IntegerToScreen(anchor);
  for (int i = 0; i < static_cast<int>(m_vecFigures.size()); ++i) {
    std::vector<CIntegerPoint>& figure = m_vecFigures[i];
    const int expected = GetFigurePointCount(i);
    // TransformPolygon writes the expected number of points into the buffer, so a smaller buffer
    // would be overrun.
    if (static_cast<int>(figure.size()) != expected) {
      WriteCategoryTrace(GetTraceCategory(), eTraceFatal, "TransformScreenPolygon figure %d size mismatch: %d %d", i,
                         static_cast<int>(figure.size()), expected);
      return false;
    }
    TransformPolygon(f.x, f.y, a.x, a.y, expected, GetFigurePoints(i), figure.data(), m_nReferenceUnits);
  }
  return true;
}

void CCrossSectionGenericMachineArtist::Draw(CDC& dc) {
  if (m_bNoData || !IsStatusDrawable() || !TransformFigures()) return;
  int pen = kOutlineOnly, brush = kOutlineOnly;
  bool selected = false;
  for (int i = 0; i < static_cast<int>(m_vecFigures.size()); ++i) {
    int figurePen = 0, figureBrush = 0;
    const bool filled = GetFigureStyle(i, &figurePen, &figureBrush);
    // Colours are selected again only when they change, and the previous selection is restored
    // first. An unfilled figure does not care about the brush, so it can keep the one in place.
    if (figurePen != pen || (filled && figureBrush != brush)) {
      if (selected) RestorePenAndBrush(dc);
      SelectPenAndBrush(dc, figurePen, figureBrush, 1);
      selected = true;
      pen = figurePen;
      brush = figureBrush;
    }
    const std::vector<CIntegerPoint>& figure = m_vecFigures[i];
    if (filled)
      DrawPolygon(dc, figure.data(), static_cast<int>(figure.size()));
    else
      DrawPolyline(dc, figure.data(), static_cast<int>(figure.size()));
  }
  RestorePenAndBrush(dc);
}

CCrossSectionFigureTableArtist::CCrossSectionFigureTableArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                               const CVehicleArtistConfig& config,
                                                               const CCrossSectionVehicleConfig& section,
                                                               const SProfileFigureTable& table)
    : CCrossSectionGenericMachineArtist(canvas, trace, config, section), m_table(table) {
  // Waits until this class has its table: virtual calls made in the base constructor would not
  // reach this class yet.
  BuildFigures();
}

bool CCrossSectionFigureTableArtist::GetFigureStyle(int figure, int* pen, int* brush) const {
  *pen = 0;
  *brush = m_table.m_pFigures[figure].m_nColour;
  // The brush is set even for an outline, so the caller must go by the return value to tell
  // whether to fill.
  return *brush != kOutlineOnly;
}

// ---- Excavator and backhoe loader

CCrossSectionArmMachineArtist::CCrossSectionArmMachineArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                             const CVehicleArtistConfig& config,
                                                             const CCrossSectionVehicleConfig& section, bool backhoe)
    : CCrossSectionVehicleArtist(canvas, trace, config, section), m_bBackhoe(backhoe), m_vecScratch(32) {
  // An unknown dimension counts as 0. A width of 0 makes the two base points coincide, which
  // ComputeJointPixels handles.
  const double h = m_section.m_dBoomPivotHeight == kNoValue ? 0 : m_section.m_dBoomPivotHeight;
  const double o = m_section.m_dBoomPivotCentreOffset == kNoValue ? 0 : m_section.m_dBoomPivotCentreOffset;
  const double w = m_config.m_dMachineWidth == kNoValue ? 0 : m_config.m_dMachineWidth;
  if (backhoe) {
    // Offsets run from the boom pivot to the ends of the body. A backhoe 2 m wide gets -0.65 and
    // -4.45.
    m_adFrontOffset[0] = -0.65;
    m_adRearOffset[0] = -1.9 * w - 0.65;
  } else {
    // An excavator 3 m wide with a centre offset of 0.5 gets 1.9 and -2.9, so its body is 1.6
    // widths long.
    m_adFrontOffset[0] = 0.8 * w - o;
    m_adRearOffset[0] = -0.8 * w - o;
  }
  m_adFrontOffset[1] = m_adRearOffset[1] = -h;
}

bool CCrossSectionArmMachineArtist::UpdateFromSection(const std::shared_ptr<const CSectionDesignEntities>& section) {
  if (!section || !HasTips(*section)) {
    m_bNoData = true;
    return false;
  }
  const auto& pairs = section->m_adExcavatorPairs;
  // Without its joints (a section built from a position that carries none) the arm cannot be
  // placed: nothing is drawn rather than an arm reaching to the edge of the space.
  const bool twoPiece = !m_bBackhoe && m_config.m_bTwoPieceBoom;
  // A one-piece boom needs pairs 0, 3 and 4, a two-piece boom 1, 2, 3 and 4. A backhoe is always
  // treated as one-piece.
  for (const int pair : {twoPiece ? 1 : 0, twoPiece ? 2 : 0, 3, 4}) {
    if (pairs[pair][0] == kNoValue || pairs[pair][1] == kNoValue) {
      m_bNoData = true;
      return false;
    }
  }
  const double sign = m_dSideSign;
  const double pivotX = pairs[4][0] * sign, pivotY = pairs[4][1];
  const double pitch = section->m_dMachinePitch;
  double dx = 0, dy = 0;
  Turn(m_adRearOffset[0], m_adRearOffset[1], pitch, &dx, &dy);
  m_adWorld[eRearBase][0] = pivotX + dx;
  m_adWorld[eRearBase][1] = pivotY + dy;
  Turn(m_adFrontOffset[0], m_adFrontOffset[1], pitch, &dx, &dy);
  m_adWorld[eFrontBase][0] = pivotX + dx;
  m_adWorld[eFrontBase][1] = pivotY + dy;
  const auto joint = [&](int index, EJoint target) {
    m_adWorld[target][0] = pairs[index][0] * sign;
    m_adWorld[target][1] = pairs[index][1];
  };
  // The pairs carry joint 1 (the boom end), joints 2 and 3 (a variable-angle boom's intermediate
  // joint and boom end), joint 4 (the bucket pivot) and the boom pivot.
  if (twoPiece) {
    joint(1, eIntermediate);
    joint(2, eBoomEnd);
  } else {
    joint(0, eBoomEnd);
    // The intermediate joint takes the boom end's place, so every joint holds a valid point and
    // later loops need no special case.
    m_adWorld[eIntermediate][0] = m_adWorld[eBoomEnd][0];
    m_adWorld[eIntermediate][1] = m_adWorld[eBoomEnd][1];
  }
  joint(3, eBucketPivot);
  FocusPoint(*section, m_nBladeFocus, sign, &m_adWorld[eBucketTip][0], &m_adWorld[eBucketTip][1]);
  ConvertJoints();
  // The groups are bits 0 to 2 for the boom, 3 to 5 for the stick, 6 to 8 and 12 for the bucket,
  // and 14 to 16 for the second boom. A value of 0x10 therefore marks only the stick.
  const uint32_t bits = static_cast<uint32_t>(section->m_nExcavatorValue);
  m_bBoomFault = (bits & 0x7u) != 0;
  m_bStickFault = (bits & 0x38u) != 0;
  m_bBucketFault = (bits & (0x1C0u | 0x1000u)) != 0;
  m_bSecondBoomFault = (bits & 0x1C000u) != 0;
  m_bNoData = false;
  return IsStatusDrawable();
}

void CCrossSectionArmMachineArtist::ConvertJoints() {
  for (int i = 0; i < eJointCount; ++i)
    m_joints[i] = GetIntegerSpace().WorldToInteger(m_adWorld[i][0], m_adWorld[i][1]);
}

bool CCrossSectionArmMachineArtist::SetIntegerSpace(const CIntegerSpace& space) {
  // Stored first, because ConvertJoints takes the space from the artist and would otherwise use
  // the old one.
  StoreIntegerSpace(space);
  if (!m_bNoData) ConvertJoints();
  return true;
}

CIntegerRect& CCrossSectionArmMachineArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  if (m_bNoData) return bounds;
  // Three joints span the box: the tip, one end of the body and the top of the boom. For an
  // excavator the end is the front, so its rear may lie outside.
  bounds.IncludePoint(m_joints[eBucketTip]);
  bounds.IncludePoint(m_joints[m_bBackhoe ? eRearBase : eFrontBase]);
  bounds.IncludePoint(m_joints[!m_bBackhoe && m_config.m_bTwoPieceBoom ? eIntermediate : eBoomEnd]);
  return bounds;
}

CIntegerRect CCrossSectionArmMachineArtist::GetZoomToMachineRect() {
  CIntegerRect bounds;
  GetIntegerBounds(bounds);
  if (bounds.empty) return bounds;
  if (!m_bBackhoe) bounds.ScaleAboutCentre(1.2, 1.2);
  // Symmetric about the middle between the bucket tip and the front of the body.
  const int64_t middle = (int64_t{m_joints[eBucketTip].x} + m_joints[eFrontBase].x) / 2;
  // The wider side sets both halves. With the tip at 100, the front at 300 and bounds of 80 to
  // 340, the middle is 200, half is 140 and the result is 60 to 340.
  const int64_t half = std::max(middle - bounds.left, int64_t{bounds.right} - middle);
  bounds.left = CIntegerPoint::Wrap(middle - half);
  bounds.right = CIntegerPoint::Wrap(middle + half);
  return bounds;
}

void CCrossSectionArmMachineArtist::ComputeJointPixels(CIntegerPoint* pixels) const {
  for (int i = 0; i < eJointCount; ++i) pixels[i] = GetView().IntegerToScreen(m_joints[i]);
  const CIntegerPoint front = pixels[eFrontBase];
  // Only the horizontal length of the body is measured, not the arm.
  const int distance = std::abs(pixels[eFrontBase].x - pixels[eRearBase].x);
  if (distance >= kMinimumPixels) return;
  if (distance > 0) {
    const double k = kMinimumPixels / distance;
    // Every joint moves away from the front by the same factor, so arm and body keep their
    // proportions and stay joined.
    for (int i = 0; i < eJointCount; ++i)
      if (i != eFrontBase) pixels[i] = ScaleAbout(pixels[i], front, k);
    return;
  }
  // Base points that coincide (a machine width of 0) give the body its minimum length behind the
  // front, without scaling the arm by an infinite factor.
  pixels[eRearBase] = {front.x - static_cast<int32_t>(kMinimumPixels), front.y};
}

// The unit is the template length laid between the two points: with 1000 units over 50 pixels, one
// unit is 0.05 pixels. The scratch buffer grows to the largest figure and is reused.
void CCrossSectionArmMachineArtist::DrawPart(CDC& dc, const SProfileFigureTable& table, const CIntegerPoint& from,
                                             const CIntegerPoint& to, int32_t unit, bool highlighted) {
  for (int i = 0; i < table.m_nCount; ++i) {
    const SProfileFigure& figure = table.m_pFigures[i];
    if (static_cast<int>(m_vecScratch.size()) < figure.m_nCount) m_vecScratch.resize(figure.m_nCount);
    TransformPolygon(from.x, from.y, to.x, to.y, figure.m_nCount, figure.m_pPoints, m_vecScratch.data(), unit);
    SelectPartColours(dc, highlighted, figure.m_nColour);
    DrawPolygon(dc, m_vecScratch.data(), figure.m_nCount);
  }
}

void CCrossSectionArmMachineArtist::Draw(CDC& dc) {
  if (m_bNoData || !IsDrawableForExcavator(m_pStatus.get(), IsStatusDrawable())) return;
  namespace f = profile_figures;
  CIntegerPoint p[eJointCount];
  ComputeJointPixels(p);
  // Later parts cover earlier ones: here the stick ends on top, while for the backhoe the body is
  // drawn last and covers the foot of the boom.
  if (!m_bBackhoe) {
    DrawPart(dc, f::kExcavatorBucket, p[eBucketPivot], p[eBucketTip], 1000, m_bBucketFault);
    DrawPart(dc, f::kExcavatorBody, p[eRearBase], p[eFrontBase], 1000, false);
    // The boom starts at the pivot that the body figure shows.
    CIntegerPoint pivot;
    TransformPolygon(p[eRearBase].x, p[eRearBase].y, p[eFrontBase].x, p[eFrontBase].y, 1,
                     f::kExcavatorBody.m_pFigures[2].m_pPoints, &pivot, 1000);
    const bool twoPiece = m_config.m_bTwoPieceBoom;
    DrawPart(dc, f::kExcavatorBoom, pivot, p[twoPiece ? eIntermediate : eBoomEnd], 1000, m_bBoomFault);
    if (twoPiece) DrawPart(dc, f::kExcavatorSecondBoom, p[eIntermediate], p[eBoomEnd], 1000, m_bSecondBoomFault);
    DrawPart(dc, f::kExcavatorStick, p[eBoomEnd], p[eBucketPivot], 1000, m_bStickFault);
  } else {
    DrawPart(dc, f::kBackhoeBucket, p[eBucketPivot], p[eBucketTip], 1000, m_bBucketFault);
    CIntegerPoint pivot;
    // The pivot is the first point of the body's first figure. It must use the same base points
    // and the same 1064 units as the body below, or the boom would start beside it.
    TransformPolygon(p[eRearBase].x, p[eRearBase].y, p[eFrontBase].x, p[eFrontBase].y, 1,
                     f::kBackhoeBody.m_pFigures[0].m_pPoints, &pivot, 1064);
    DrawPart(dc, f::kBackhoeBoom, pivot, p[eBoomEnd], 1000, m_bBoomFault);
    DrawPart(dc, f::kBackhoeStick, p[eBoomEnd], p[eBucketPivot], 1000, m_bStickFault);
    DrawPart(dc, f::kBackhoeBody, p[eRearBase], p[eFrontBase], 1064, false);
  }
  RestorePartColours(dc);
}

// ---- Choice by machine class

std::unique_ptr<CCrossSectionVehicleArtist> CreateProfileMachineArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                                       const CVehicleArtistConfig& config,
                                                                       const CCrossSectionVehicleConfig& section) {
  // The blade angle matters only for the dozer classes and the conveyor's place only for the
  // miller; elsewhere these flags do not affect the choice.
  switch (config.m_nMachineClass) {
    case eDozer:
    case eKWOBLTTT:
      if (config.m_bAngleBlade)
        return std::make_unique<CCrossSectionAngleBladeDozerArtist>(canvas, trace, config, section);
      return std::make_unique<CCrossSectionDozerArtist>(canvas, trace, config, section);
    case eGrader: return std::make_unique<CCrossSectionGraderArtist>(canvas, trace, config, section);
    case eExcavator: return std::make_unique<CCrossSectionExcavatorArtist>(canvas, trace, config, section);
    case eScraper: return std::make_unique<CCrossSectionScraperArtist>(canvas, trace, config, section);
    case eTowedScraper: return std::make_unique<CCrossSectionTowedScraperArtist>(canvas, trace, config, section);
    case eCarryAllScraper: return std::make_unique<CCrossSectionCarryallScraperArtist>(canvas, trace, config, section);
    case eRubberTyreDozer: return std::make_unique<CCrossSectionRubberTireDozerArtist>(canvas, trace, config, section);
    case eWheelLoader: return std::make_unique<CCrossSectionWheelLoaderArtist>(canvas, trace, config, section);
    case eWheelTractor: return std::make_unique<CCrossSectionWheelTractorArtist>(canvas, trace, config, section);
    case eSoilCompactor:
    case eAsphaltCompactor: return std::make_unique<CCrossSectionCompactorArtist>(canvas, trace, config, section);
    case eForemansTruck: return std::make_unique<CCrossSectionSupervisorsTruckArtist>(canvas, trace, config, section);
    case eMillerPlaner:
      if (config.m_bConveyorAtFront)
        return std::make_unique<CCrossSectionFrontConveyorMillerPlanerArtist>(canvas, trace, config, section);
      return std::make_unique<CCrossSectionRearConveyorMillerPlanerArtist>(canvas, trace, config, section);
    case eBackhoeLoader: return std::make_unique<CCrossSectionBackhoeLoaderArtist>(canvas, trace, config, section);
    // A class without a figure of its own gets the generic one, so the result is never null.
    default: return std::make_unique<CCrossSectionGenericArtist>(canvas, trace, config, section);
  }
}
