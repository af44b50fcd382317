/*
 * Maps integer points to screen pixels and back. Going out, a point is taken relative to the
 * origin, divided by the scale, flipped in y and turned with the cached offsets; coming back, the
 * turn is undone about the screen's half sizes and the offsets are not read. The public setters
 * change one input and then refresh what is derived from it, ending with the visible rectangle.
 * Sums are made in 64 bits and wrapped to 32 when stored.
 */
#include "SharedLib/numeric/ViewportTransform.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "SharedLib/numeric/Numeric.h"

namespace {

// The 32-bit value of a 64-bit result, wrapped as every integer-space sum is.
int32_t Wrap(int64_t value) { return CIntegerPoint::Wrap(value); }

// Half the width and height of a pixel rectangle, integer division.
int32_t HalfWidth(const RECT& r) { return Wrap((int64_t{r.right} - r.left) / 2); }
int32_t HalfHeight(const RECT& r) { return Wrap((int64_t{r.bottom} - r.top) / 2); }

}  // namespace

CViewportTransform::CViewportTransform() = default;

CIntegerPoint CViewportTransform::IntegerToScreen(const CIntegerPoint& point) const {
  // The y sign changes after the division, so truncation acts alike on both axes: 250 and -250 at
  // 100 units per pixel give 2 and 2.
  CIntegerPoint pixel(Wrap((int64_t{point.x} - m_origin.x) / m_nUnitsPerPixel),
                      Wrap(-((int64_t{point.y} - m_origin.y) / m_nUnitsPerPixel)));
  RotateToScreen(pixel);
  return pixel;
}

void CViewportTransform::RotateToScreen(CIntegerPoint& pixel) const {
  const int64_t sx = pixel.x, sy = pixel.y;
  switch (m_nQuadrant) {
    case 1: pixel = {Wrap(m_nOffsetX + sy), Wrap(m_nOffsetY - sx)}; break;
    case 2: pixel = {Wrap(m_nOffsetX - sx), Wrap(m_nOffsetY - sy)}; break;
    case 3: pixel = {Wrap(m_nOffsetX - sy), Wrap(m_nOffsetY + sx)}; break;
    // In quadrant 0 both offsets are 0, so the pixel is already right.
    default: break;
  }
}

void CViewportTransform::TransformPoints(CIntegerPoint* points, int count) const {
  for (int i = 0; i < count; ++i) points[i] = IntegerToScreen(points[i]);
}

void CViewportTransform::CopyAndTransformPoints(CIntegerPoint* destination, const CIntegerPoint* source,
                                                int count) const {
  // A negative count would put the end before the start, so it is raised to 0. The destination
  // must not begin inside the source range, as std::copy requires.
  std::copy(source, source + std::max(count, 0), destination);
  TransformPoints(destination, count);
}

std::pair<float, float> CViewportTransform::VectorToScreen(const CIntegerPoint& vector) const {
  // A vector has no position, so neither origin nor offsets enter, and the float division keeps
  // the fraction that points lose.
  const float fx = static_cast<float>(vector.x) / static_cast<float>(m_nUnitsPerPixel);
  const float fy = -static_cast<float>(vector.y) / static_cast<float>(m_nUnitsPerPixel);
  switch (m_nQuadrant) {
    case 1: return {fy, -fx};
    case 2: return {-fx, -fy};
    case 3: return {-fy, fx};
    default: return {fx, fy};
  }
}

CIntegerPoint CViewportTransform::ScreenToInteger(const CIntegerPoint& pixel) const {
  // The same truncated halves built the offsets, so the turn cancels exactly. In quadrant 1 on 480
  // by 272, pixel (124, 366) gives (-116, 230), turned back (-230, -116), and with the halves
  // added (10, 20).
  const int64_t hw = HalfWidth(m_rcRotatedScreen), hh = HalfHeight(m_rcRotatedScreen);
  int64_t x = pixel.x - hw, y = pixel.y - hh;
  UnrotateVector(x, y);
  x += hw;
  y += hh;
  return {Wrap(m_nUnitsPerPixel * x + m_origin.x), Wrap(m_origin.y - m_nUnitsPerPixel * y)};
}

void CViewportTransform::UnrotateVector(int64_t& x, int64_t& y) const {
  switch (m_nQuadrant) {
    // The pair is complete before tie assigns it, so y still gets the old x.
    case 1: std::tie(x, y) = std::pair<int64_t, int64_t>(-y, x); break;
    case 2: std::tie(x, y) = std::pair<int64_t, int64_t>(-x, -y); break;
    case 3: std::tie(x, y) = std::pair<int64_t, int64_t>(y, -x); break;
    default: break;
  }
}

void CViewportTransform::UpdateVisibleRect() {
  // Quarter turns keep the sides parallel to the axes, so two opposite corners are enough.
  m_visibleRect = CIntegerRect::FromCorners(ScreenToInteger({m_rcScreen.left, m_rcScreen.top}),
                                            ScreenToInteger({m_rcScreen.right, m_rcScreen.bottom}));
}

void CViewportTransform::SetScreenRect(const RECT& rect) {
  m_rcScreen = rect;
  // Both updates below read the half sizes of this rectangle, so it must be set first.
  m_rcRotatedScreen = rect;
  UpdateRotationOffsets();
  UpdateVisibleRect();
}

void CViewportTransform::SetMatrix(int quadrant) {
  static constexpr int32_t kMatrix[4][4] = {{0, 1, 0, 1}, {1, 0, -1, 0}, {0, -1, 0, -1}, {-1, 0, 1, 0}};
  // The remainder keeps the sign of the dividend, so 4 is added to keep the table index in 0 to 3:
  // -1 becomes 3.
  m_nQuadrant = ((quadrant % 4) + 4) % 4;
  m_nSin = kMatrix[m_nQuadrant][0];
  m_nCos = kMatrix[m_nQuadrant][1];
  m_nMinusSin = kMatrix[m_nQuadrant][2];
  m_nCos2 = kMatrix[m_nQuadrant][3];
}

void CViewportTransform::UpdateRotationOffsets() {
  const int64_t hw = HalfWidth(m_rcRotatedScreen), hh = HalfHeight(m_rcRotatedScreen);
  // The constant part of a turn about (hw, hh). Quadrant 1 on 480 by 272 gives 240 - 136 = 104 and
  // 136 + 240 = 376.
  m_nOffsetX = Wrap((1 - m_nCos) * hw - m_nSin * hh);
  m_nOffsetY = Wrap((1 - m_nCos) * hh + m_nSin * hw);
}

void CViewportTransform::SetRotationQuadrant(int quadrant) {
  // The offsets are made from the sine and cosine set here, so this comes first.
  SetMatrix(quadrant);
  UpdateRotationOffsets();
  UpdateVisibleRect();
}

bool CViewportTransform::SetRotationForHeading(double heading, double hysteresisDegrees) {
  // The no-value (or anything not finite) turns nothing; reducing it would never end.
  if (!std::isfinite(heading) || heading == kNoValue) return false;
  const double h = kPi * hysteresisDegrees / 180.0;
  double d = std::fmod(heading - m_nQuadrant * kHalfPi, kTwoPi);
  if (d < 0) d += kTwoPi;
  // d is the angle from the current quarter, in [0, 2 pi), so a small turn the other way shows up
  // near 2 pi and the band is tested at both ends.
  if (!(d > h && d < kTwoPi - h)) return false;
  // Adding an eighth of a turn makes floor round to the nearest quarter; 350 degrees gives 4,
  // which the next line folds to 0.
  const int64_t quarter = static_cast<int64_t>(std::floor((heading + kPi / 4) / kHalfPi));
  SetRotationQuadrant(static_cast<int>(((quarter % 4) + 4) % 4));
  return true;
}

bool CViewportTransform::RotateForHeadingAbout(double heading, const CIntegerPoint& pivot, double hysteresisDegrees) {
  // Taken before the turn, since afterwards the pivot would map to another pixel.
  const CIntegerPoint pixel = IntegerToScreen(pivot);
  // The no-value must stay unreduced: fmod would make it an ordinary angle that
  // SetRotationForHeading could not recognise.
  if (heading != kNoValue && std::isfinite(heading)) {
    heading = std::fmod(heading, kTwoPi);
    if (heading < 0) heading += kTwoPi;
  }
  if (!SetRotationForHeading(heading, hysteresisDegrees)) return false;
  const CIntegerPoint q = ScreenToInteger(pixel);
  // ScreenToInteger adds the origin unscaled, so moving the origin by the pivot's error brings the
  // pivot back under its old pixel. The visible rectangle made during the turn used the old origin
  // and is made again.
  m_origin = m_origin + (pivot - q);
  UpdateVisibleRect();
  return true;
}

void CViewportTransform::FitRect(const CIntegerRect& rect) {
  constexpr int64_t kMinimumSize = 10000;  // 1 m
  const int64_t width = std::max<int64_t>(int64_t{rect.right} - rect.left, kMinimumSize);
  const int64_t height = std::max<int64_t>(int64_t{rect.bottom} - rect.top, kMinimumSize);
  // The box turned by minus the rotation: a quarter turn either way swaps its sides.
  const bool turned = (m_nQuadrant % 2) != 0;
  const int64_t bw = turned ? height : width, bh = turned ? width : height;
  const int64_t cx = int64_t{rect.left} / 2 + rect.right / 2, cy = int64_t{rect.top} / 2 + rect.bottom / 2;
  // The box is laid out on the unturned screen; a turn about the centre keeps it centred. Integer
  // y grows upwards, so the largest y, named bottom here, belongs to the top row of pixels.
  const int64_t left = cx - bw / 2, top = cy - bh / 2;
  const int64_t bottom = top + bh;

  const int64_t screenWidth = int64_t{m_rcRotatedScreen.right} - m_rcRotatedScreen.left;
  const int64_t screenHeight = int64_t{m_rcRotatedScreen.bottom} - m_rcRotatedScreen.top;
  if (screenWidth <= 0 || screenHeight <= 0) {
    // A window not sized yet: nothing to divide by. The scale stays; the box's corner is put at
    // the origin so that the next fit after sizing starts near it.
    m_origin = {Wrap(left), Wrap(bottom)};
    UpdateVisibleRect();
    return;
  }
  // Rounded up, so that the whole box shows.
  const auto ceilDiv = [](int64_t a, int64_t b) { return (a + b - 1) / b; };
  int64_t unitsPerPixel = ceilDiv(bw, screenWidth);
  int64_t originX = left, originY = bottom;
  // The scale that fits the width is tried first. If the height does not fit at that scale, the
  // height decides, and the larger scale leaves spare width to share between the two sides.
  if (bh > unitsPerPixel * screenHeight) {
    unitsPerPixel = ceilDiv(bh, screenHeight);
    originX = left + (bw - unitsPerPixel * screenWidth) / 2;
  } else {
    originY = bottom - (bh - unitsPerPixel * screenHeight) / 2;
  }
  // The scale is a divisor elsewhere, so it must never be 0.
  m_nUnitsPerPixel = static_cast<int32_t>(std::clamp<int64_t>(unitsPerPixel, 1, 2147483647));
  m_origin = {Wrap(originX), Wrap(originY)};
  UpdateVisibleRect();
}

double CViewportTransform::GetRotationAngle() const { return m_nQuadrant * kHalfPi; }

void CViewportTransform::SetUnitsPerPixel(int32_t unitsPerPixel) {
  m_nUnitsPerPixel = std::max(unitsPerPixel, 1);
  UpdateVisibleRect();
}

void CViewportTransform::SetOrigin(const CIntegerPoint& origin) {
  m_origin = origin;
  UpdateVisibleRect();
}
