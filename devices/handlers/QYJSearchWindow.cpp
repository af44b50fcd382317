/*
 * Holds a search window in both gon and radians, builds one around a target and decides what a
 * window reported by the instrument means. The two sets of edges are separate members, so whoever
 * changes one must convert to the other afterwards. MakeModified shows the full path: compute in
 * radians, normalise, convert, round in gon and convert back.
 */
#include "devices/handlers/QYJSearchWindow.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/numeric/Numeric.h"

namespace {

// Half sizes, so a window is at least 1 degree high and 2 degrees wide before clamping.
constexpr double kMinimumVerticalHalf = 0.5 * kPi / 180.0;
constexpr double kMinimumHorizontalHalf = 1.0 * kPi / 180.0;

// Both ends are included, so an edge at exactly a full turn is valid.
bool InTurn(double angle) { return angle != kNoValue && angle >= 0.0 && angle <= kTwoPi; }
// Multiplied before dividing, so that 400 gon is exactly 2 pi and a full turn stays valid.
double ToRadians(double gon) { return gon == kNoValue ? kNoValue : gon * kPi / 200.0; }
double ToGon(double radians) { return radians == kNoValue ? kNoValue : radians * 200.0 / kPi; }

double WrapIntoTurn(double angle) {
  if (angle == kNoValue) return angle;
  double wrapped = std::fmod(angle, kTwoPi);
  // fmod keeps the sign of its argument: -0.1 stays -0.1 and becomes about 6.183 here.
  if (wrapped < 0) wrapped += kTwoPi;
  return wrapped;
}

}  // namespace

CQYJSearchWindow CQYJSearchWindow::FromGon(double top, double bottom, double left, double right) {
  CQYJSearchWindow window;
  window.m_dTopGon = top;
  window.m_dBottomGon = bottom;
  window.m_dLeftGon = left;
  window.m_dRightGon = right;
  window.GonToRadians();
  return window;
}

bool CQYJSearchWindow::IsValid() const {
  return InTurn(m_dTop) && InTurn(m_dBottom) && InTurn(m_dLeft) && InTurn(m_dRight);
}

// Two edges without a value differ by 0 and so count as equal; check IsValid first where that
// matters.
bool CQYJSearchWindow::IsEqualWithin(const CQYJSearchWindow& other, double tolerance) const {
  return std::fabs(m_dTop - other.m_dTop) < tolerance && std::fabs(m_dBottom - other.m_dBottom) < tolerance &&
         std::fabs(m_dLeft - other.m_dLeft) < tolerance && std::fabs(m_dRight - other.m_dRight) < tolerance;
}

void CQYJSearchWindow::GonToRadians() {
  m_dTop = ToRadians(m_dTopGon);
  m_dBottom = ToRadians(m_dBottomGon);
  m_dLeft = ToRadians(m_dLeftGon);
  m_dRight = ToRadians(m_dRightGon);
}

void CQYJSearchWindow::RadiansToGon() {
  m_dTopGon = ToGon(m_dTop);
  m_dBottomGon = ToGon(m_dBottom);
  m_dLeftGon = ToGon(m_dLeft);
  m_dRightGon = ToGon(m_dRight);
}

void CQYJSearchWindow::Normalise() {
  // The vertical edges are clamped to 0 and pi, whereas the horizontal ones wrap round. A top
  // without a value is a large positive number and passes unchanged.
  if (m_dTop < 0) m_dTop = 0;
  if (m_dBottom != kNoValue && m_dBottom > kPi) m_dBottom = kPi;
  m_dLeft = WrapIntoTurn(m_dLeft);
  m_dRight = WrapIntoTurn(m_dRight);
}

void CQYJSearchWindow::Round() {
  // Rounds outwards to 0.01 gon so that the window does not shrink: a top of 12.344 becomes 12.34
  // and a bottom of 12.341 becomes 12.35.
  const auto down = [](double gon) { return gon == kNoValue ? gon : std::floor(gon * 100.0) / 100.0; };
  const auto up = [](double gon) { return gon == kNoValue ? gon : std::ceil(gon * 100.0) / 100.0; };
  m_dTopGon = down(m_dTopGon);
  m_dLeftGon = down(m_dLeftGon);
  m_dBottomGon = up(m_dBottomGon);
  m_dRightGon = up(m_dRightGon);
  if (m_dTopGon < 0) m_dTopGon = 0;
  // Rounding up can carry a bottom edge just past 200 gon, half a turn, so it is limited again.
  if (m_dBottomGon != kNoValue && m_dBottomGon > 200.0) m_dBottomGon = 200.0;
}

bool CQYJSearchWindow::MakeModified(double horizontal, double zenith, double distance, double width, double height) {
  // The distance must exceed an eighth of the width: a width of 2 needs more than 0.25. Written as
  // a negation so that NaN is refused too. On false the window is unchanged.
  if (horizontal == kNoValue || zenith == kNoValue || distance == kNoValue || !(8.0 * distance > width)) return false;
  // A height of 2 gives about 5.7 degrees at distance 10, but only 0.29 at 200, where the minimum
  // of 0.5 takes over.
  const double vertical = std::max(std::atan(height * 0.5 / distance), kMinimumVerticalHalf);
  const double sideways = std::max(std::atan(width * 0.5 / distance), kMinimumHorizontalHalf);
  m_dTop = zenith - vertical;
  m_dBottom = zenith + vertical;
  m_dLeft = horizontal - sideways;
  m_dRight = horizontal + sideways;
  Normalise();
  RadiansToGon();
  Round();
  // Converting back makes the radians match the rounded gon values; without it the two sets would
  // differ slightly.
  GonToRadians();
  return true;
}

EQYJWindowAnswer ClassifyWindowAnswer(const CQYJSearchWindow& full, const CQYJSearchWindow& modified,
                                      const CQYJSearchWindow& instrument) {
  // The tolerance is in radians, about 0.64 gon. The full window is tested first, so it wins when
  // both windows match.
  if (full.IsValid() && full.IsEqualWithin(instrument, 0.01)) return EQYJWindowAnswer::eAlreadyCorrect;
  if (full.IsValid() && modified.IsValid() && modified.IsEqualWithin(instrument, 0.01)) {
    return EQYJWindowAnswer::eSetOurFull;
  }
  // Reached when neither window matches, and also whenever the full window is not valid.
  return EQYJWindowAnswer::eUpdateFull;
}
