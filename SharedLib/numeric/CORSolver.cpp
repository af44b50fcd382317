#include "SharedLib/numeric/CORSolver.h"

#include <algorithm>
#include <cmath>

CirclePlane FitPlaneToPoints(const CORPointBuffer& points) {
  CirclePlane plane;
  if (points.size() <= 2) return plane;
  const C3DCoord& origin = points.front();
  double sxx = 0, sxy = 0, sx = 0, syy = 0, sy = 0, sxz = 0, syz = 0, sz = 0;
  for (const C3DCoord& p : points) {
    C3DCoord d = p - origin;
    sxx += d.x * d.x;
    sxy += d.x * d.y;
    sx += d.x;
    syy += d.y * d.y;
    sy += d.y;
    sxz += d.x * d.z;
    syz += d.y * d.z;
    sz += d.z;
  }
  double n = static_cast<double>(points.size());
  const double m[9] = {sxx, sxy, sx, sxy, syy, sy, sx, sy, n};
  double inverse[9];
  // Points along one line (in plan) fix no plane; their sums' rounding must not make one.
  if (IsNormalMatrixSingular(m) || !InvertMatrix3(m, inverse)) return plane;
  plane.m_dA = inverse[0] * sxz + inverse[1] * syz + inverse[2] * sz;
  plane.m_dB = inverse[3] * sxz + inverse[4] * syz + inverse[5] * sz;
  plane.m_dC = inverse[6] * sxz + inverse[7] * syz + inverse[8] * sz;
  plane.m_origin = origin;
  return plane;
}

CCORSolver::CCORSolver(double expectedRadius)
    : m_lastPosition(GetInvalidCoord()), m_centre(GetInvalidCoord()), m_dExpectedRadius(expectedRadius) {}

void CCORSolver::Reset() {
  ReportProgress(0);
  m_points.clear();
  m_centre = GetInvalidCoord();
  m_circle = FittedCircle{};
  m_plane = CirclePlane{};
  m_dResidual = kNoValue;
  m_dCoverage = kNoValue;
  m_dRadiusError = kNoValue;
  m_dFilteredRadiusError = kNoValue;
  // Last, so that a derived solver that logs its state change sees the cleared fit.
  SetState(eNoGuidance);
}

void CCORSolver::SetPlaneNormal(const C3DCoord& normal) {
  // A normal without a vertical component describes no plane that a swing can lie in.
  if (IsCoordInvalid(normal) || !(std::fabs(normal.z) >= kSmallValue)) {
    m_bFitPlane = true;
    return;
  }
  if (m_points.empty()) return;
  m_bFitPlane = false;
  m_plane.m_dA = -normal.x / normal.z;
  m_plane.m_dB = -normal.y / normal.z;
  m_plane.m_dC = 0;
  m_plane.m_origin = m_points.back();
}

void CCORSolver::LoadPoints(const std::vector<C3DCoord>& points) {
  m_points.set_capacity(std::max(points.size(), m_points.capacity()));
  m_points.assign(points.begin(), points.end());
  if (m_points.empty()) return;
  Fit(true);
  SetState(eGuidance);
}

C3DCoord CCORSolver::GetCentreWithOffset() const {
  if (IsCoordInvalid(m_centre)) return m_centre;
  return {m_centre.x, m_centre.y, m_centre.z + m_dHeightOffset};
}

const char* CCORSolver::GetStateName() const {
  switch (m_nState) {
    case eNoGuidance: return "NoGuidance";
    case eConverging: return "Converging";
    case eGuidance: return "Guidance";
    default: return "UNKNOWN STATE!";
  }
}

void CCORSolver::Fit(bool withCoverage) {
  m_centre = GetInvalidCoord();
  m_dResidual = kNoValue;
  // A fit that stops early must not leave the previous circle and coverage standing in for it.
  m_circle = FittedCircle{};
  if (withCoverage) m_dCoverage = kNoValue;
  if (m_bFitPlane) m_plane = FitPlaneToPoints(m_points);
  if (m_plane.m_dA == kNoValue || m_plane.m_dB == kNoValue || m_plane.m_dC == kNoValue) return;

  // c is the plane's height at its origin: it moves the origin onto the plane, while the
  // directions within the plane follow from the slopes a and b alone.
  C3DCoord origin = m_plane.m_origin + C3DCoord{0, 0, m_plane.m_dC};
  C3DCoord u = GetPlaneFirstAxis(m_plane.m_dA, m_plane.m_dB, 0);
  C3DCoord v = GetPlaneSecondAxis(m_plane.m_dA, m_plane.m_dB, 0);
  std::vector<Point2D>& flat = m_flat;
  flat.clear();
  for (const C3DCoord& p : m_points) {
    C3DCoord d = p - origin;
    flat.push_back({Dot(d, u), Dot(d, v)});
  }
  m_circle = FitCircleToPoints(flat);
  if (m_circle.m_dRadius == kNoValue || m_circle.m_dCentreX == kNoValue || m_circle.m_dCentreY == kNoValue) return;
  m_centre = origin + u * m_circle.m_dCentreX + v * m_circle.m_dCentreY;
  m_dResidual = CircleResidual(flat, m_circle.m_dCentreX, m_circle.m_dCentreY, m_circle.m_dRadius);
  if (withCoverage) m_dCoverage = AngularCoverage(flat, m_circle.m_dCentreX, m_circle.m_dCentreY, &m_directions);
}

bool CCORSolver::AppendSpaced(const C3DCoord& position, double spacing) {
  if (!m_points.empty() && !(Distance(position, m_points.back()) > spacing)) return false;
  // Room for one more than the limit, so that the newest is added before the oldest goes.
  const size_t room = static_cast<size_t>(std::max(m_nMaximumPoints, 0)) + 1;
  if (m_points.capacity() < room || m_points.size() == m_points.capacity())
    m_points.set_capacity(std::max(room, m_points.size() + 1));
  m_points.push_back(position);
  while (static_cast<int64_t>(m_points.size()) > m_nMaximumPoints && !m_points.empty()) m_points.pop_front();
  return true;
}

void CCORSolver::AddPosition(const C3DCoord& position) {
  m_lastPosition = position;
  switch (m_nState) {
    case eNoGuidance: AddInNoGuidance(position); break;
    case eConverging: AddInConverging(position); break;
    case eGuidance: AddInGuidance(position); break;
    default: break;
  }
}

void CCORSolver::AddInNoGuidance(const C3DCoord& position) {
  if (!AppendSpaced(position, m_dNoGuidanceSpacing)) return;
  if (static_cast<int64_t>(m_points.size()) <= m_nMinimumFitCount) return;
  // The collection slides with the minimum count until a first fit matches the expected radius.
  m_points.pop_front();
  Fit(true);
  if (m_circle.m_dRadius == kNoValue || IsCoordInvalid(m_centre)) {
    m_dRadiusError = kNoValue;
    return;
  }
  m_dRadiusError = std::fabs(Distance(position, m_centre) - m_dExpectedRadius);
  if (m_dRadiusError < m_dRadiusTolerance) SetState(eConverging);
}

void CCORSolver::AddInConverging(const C3DCoord& position) {
  if (!(std::fabs(Distance(m_centre, position) - m_dExpectedRadius) < m_dRadiusTolerance)) {
    Reset();
    return;
  }
  if (!AppendSpaced(position, m_dConvergingSpacing)) return;
  Fit(true);
  if (m_circle.m_dRadius == kNoValue || m_dCoverage == kNoValue) {
    Reset();
    return;
  }
  m_dRadiusError = std::fabs(m_circle.m_dRadius - m_dExpectedRadius);
  if (m_dCoverage >= m_dRequiredCoverage && m_dRadiusError < m_dRadiusAccuracyLimit &&
      static_cast<int64_t>(m_points.size()) > m_nMinimumGuidanceCount) {
    SetState(eGuidance);
    // A derived solver may refuse Guidance (its own last check failed and reset it): the bar must
    // not then show a finished fit.
    if (m_nState != eGuidance) return;
    ReportProgress(1);
    if (m_pRadiusErrorFilter) {
      RestartLowPassFilter(m_pRadiusErrorFilter.get());
      ResetLowPassFilter(m_pRadiusErrorFilter.get(), m_dRadiusError);
    }
    return;
  }
  // Guidance is announced by the 1 above, never by a fraction that reaches it.
  double fraction = m_dRequiredCoverage > 0 ? m_dCoverage / m_dRequiredCoverage : 0.95;
  ReportProgress(std::min(fraction, 0.95));
}

void CCORSolver::AddInGuidance(const C3DCoord& position) {
  m_dRadiusError = std::fabs(Distance(position, m_centre) - m_dExpectedRadius);
  m_dFilteredRadiusError =
      m_pRadiusErrorFilter ? ApplyLowPassFilter(m_pRadiusErrorFilter.get(), m_dRadiusError) : m_dRadiusError;
  if (!(m_dFilteredRadiusError < m_dFilteredErrorLimit)) {
    Reset();
    return;
  }
  if (!AppendSpaced(position, m_dGuidanceSpacing)) return;
  Fit(true);
  if (m_circle.m_dRadius == kNoValue || m_dCoverage == kNoValue ||
      !(std::fabs(m_circle.m_dRadius - m_dExpectedRadius) <= m_dRadiusAccuracyLimit))
    Reset();
}
