#include "gnc/BladeBasisSolver.h"

#include <cmath>

namespace {

bool IsFinite(const C3DCoord& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double Azimuth(const C3DCoord& v) { return NormaliseAngle(kHalfPi - std::atan2(v.y, v.x)); }

}  // namespace

bool SolveConstrainedUnitVector(const C3DCoord& s, double z, double dot, C3DCoord* d) {
  // In the plan view: p . (s.x, s.y) = k and |p|^2 = 1 - z^2. The component along the larger of
  // |s.x| and |s.y| is eliminated through the first condition, so the division stays well
  // conditioned; the other is a root of the quadratic that the second condition gives.
  const bool xLarger = std::fabs(s.x) >= std::fabs(s.y);
  const double large = xLarger ? s.x : s.y;
  const double small = xLarger ? s.y : s.x;
  if (large == 0) return false;
  const double k = dot - s.z * z;
  const double horizontal2 = 1.0 - z * z;
  const double sum = large * large + small * small;
  const double discriminant = large * large * (sum * horizontal2 - k * k);
  if (discriminant < 0 || !std::isfinite(discriminant)) return false;
  const double root = std::sqrt(discriminant);
  auto candidate = [&](double sign) {
    const double other = (k * small + sign * root) / sum;
    const double along = (k - small * other) / large;
    return xLarger ? C3DCoord{along, other, z} : C3DCoord{other, along, z};
  };
  const C3DCoord first = candidate(1.0);
  if (discriminant == 0) {
    *d = first;
    return true;
  }
  *d = s.x * first.y - s.y * first.x >= 0 ? first : candidate(-1.0);
  return true;
}

void SetElevationAngle(C3DCoord* v, double angle) {
  const double horizontal = std::hypot(v->x, v->y);
  v->z = horizontal > kSmallValue ? std::tan(angle) * horizontal : 0.0;
  v->Normalise();
}

void CBladeBasisSolver::SetReference(double a, double b, double c) {
  m_reference = {a, b, c};
  if (a == kNoValue || b == kNoValue || c == kNoValue) {
    m_dK1 = m_dK2 = kNoValue;
    return;
  }
  m_dK1 = std::hypot(a, b) * b / a;
  m_dK2 = std::hypot(a, c) * c / a;
}

int CBladeBasisSolver::Solve(CBladeBasis* output) const {
  if (IsCoordInvalid(m_forward)) return 1;
  C3DCoord forward = m_forward;
  double pitch = m_dMachinePitch;
  if (pitch == kNoValue) {
    pitch = std::asin(forward.z);
  } else {
    SetElevationAngle(&forward, pitch);
  }
  output->m_dMachinePitch = pitch;

  double bladePitch = m_dBladePitch;
  if (m_dRotation == kHalfPi && bladePitch == kNoValue) bladePitch = pitch;

  const double hF = std::hypot(forward.x, forward.y);
  if (!(hF > kSmallValue)) return 1;
  const double hx = forward.x / hF, hy = forward.y / hF;
  output->m_dHeading = Azimuth(forward);

  const int result = m_siteBaseline.x == kNoValue ? SolveOneSensor(forward, hF, hx, hy, bladePitch, output)
                                                  : SolveTwoAntennas(forward, hF, hx, hy, bladePitch, output);
  if (result != 0) return result;

  output->m_normal = Cross(output->m_x, forward);
  if (!output->m_normal.Normalise()) return 1;
  output->m_dBladePitch = std::asin(output->m_y.z);
  const C3DCoord& n = output->m_normal;
  if (std::fabs(n.z) < kSmallValue) {
    output->m_dBladeRoll = kNoValue;
  } else {
    const double rise = -(forward.x * n.y - forward.y * n.x) / n.z;
    output->m_dBladeRoll = std::atan2(rise, std::hypot(forward.x, forward.y));
  }
  // Inputs at the edge of their range (a forward z beyond 1, a tilt of exactly 90 degrees) can
  // leave a not-a-number in a formula that did not fail; such a solve is no solution.
  if (!IsFinite(output->m_x) || !IsFinite(output->m_y) || !IsFinite(output->m_z) || !IsFinite(n) ||
      !std::isfinite(output->m_dHeading) || !std::isfinite(output->m_dBladePitch) ||
      !std::isfinite(output->m_dMachinePitch) ||
      (output->m_dBladeRoll != kNoValue && !std::isfinite(output->m_dBladeRoll))) {
    return 1;
  }
  return 0;
}

int CBladeBasisSolver::SolveOneSensor(const C3DCoord& forward, double hF, double hx, double hy, double bladePitch,
                                      CBladeBasis* output) const {
  // X has the cross slope as its elevation and makes the angle u with the forward vector.
  const double u = kHalfPi + (m_dRotation == kNoValue ? 0.0 : m_dRotation);
  const double v = m_dCrossSlope == kNoValue ? 0.0 : m_dCrossSlope;
  const double cv = std::cos(v), sv = std::sin(v);
  const double A = (std::cos(u) - sv * forward.z) / (cv * hF);
  double beta = u, m = std::cos(u);
  if (std::fabs(A) < 1) {
    beta = std::acos(A);
    m = A;
  }
  const double E = cv * m, C = std::sin(beta) * cv;
  output->m_x = {E * hx + C * hy, E * hy - C * hx, sv};
  if (bladePitch == kNoValue) {
    // Z = X x forward: the forward vector lies in the blade plane.
    const double E2 = E * forward.z - sv * hF;
    output->m_z = {-C * forward.z * hx + E2 * hy, -C * forward.z * hy - E2 * hx, C * hF};
    if (!output->m_z.Normalise()) return 1;
    output->m_y = Cross(output->m_z, output->m_x);
  } else {
    if (!SolveConstrainedUnitVector(output->m_x, std::sin(bladePitch), 0.0, &output->m_y)) return 1;
    output->m_z = Cross(output->m_x, output->m_y);
  }
  return 0;
}

int CBladeBasisSolver::SolveTwoAntennas(C3DCoord& forward, double hF, double hx, double hy, double bladePitch,
                                        CBladeBasis* output) const {
  const C3DCoord& B = m_siteBaseline;
  const double b = m_reference.y, c = m_reference.z;
  if (bladePitch == kNoValue) {
    if (c == kNoValue) return 1;
    // Z is perpendicular to the pitched forward vector, and its component along the baseline is
    // the baseline's blade-frame height c. In the frame (h, right, up) Z = (I, G, F) with
    // I = -F m; of two candidates the more upright one.
    const double q = B.x * hy - B.y * hx;
    const double slope = forward.z / hF;
    const double D = B.z - slope * (hx * B.x + hy * B.y);
    const double C = slope * slope + 1;
    double G = 0, F = 0;
    if (std::fabs(D) < 1e-5) {
      G = q == 0 ? 0.0 : c / q;
      if (G * G > 1) return 1;
      F = std::sqrt((1 - G * G) / C);
    } else {
      const double J = D * D + C * q * q;
      const double P = -2 * C * c * q;
      const double delta = P * P - 4 * J * (C * c * c - D * D);
      if (!(delta > 0)) return 1;
      const double G1 = (std::sqrt(delta) - P) / (2 * J), F1 = (c - G1 * q) / D;
      const double G2 = (-std::sqrt(delta) - P) / (2 * J), F2 = (c - G2 * q) / D;
      if (F1 < F2) {
        G = G2;
        F = F2;
      } else {
        G = G1;
        F = F1;
      }
    }
    if (std::fabs(F) < 1e-4) return 1;
    const double I = -F * slope;
    output->m_z = {I * hx + G * hy, I * hy - G * hx, F};
    // W = B - c Z = a X + b Y; Z x W = a Y - b X, so W - (b / a)(Z x W) lies along X.
    const C3DCoord W = B - output->m_z * c;
    C3DCoord across = Cross(output->m_z, W);
    if (!across.Normalise() || m_dK1 == kNoValue) return 1;
    output->m_x = W - across * m_dK1;
    if (!output->m_x.Normalise()) return 1;
    output->m_y = Cross(output->m_z, output->m_x);
  } else {
    if (b == kNoValue) return 1;
    if (!SolveConstrainedUnitVector(B, std::sin(bladePitch), b, &output->m_y)) return 1;
    // W = B - b Y = a X + c Z; Y x W = c X - a Z, so W + (c / a)(Y x W) lies along X.
    const C3DCoord W = B - output->m_y * b;
    C3DCoord across = Cross(output->m_y, W);
    if (!across.Normalise() || m_dK2 == kNoValue) return 1;
    output->m_x = W + across * m_dK2;
    if (!output->m_x.Normalise()) return 1;
    output->m_z = Cross(output->m_x, output->m_y);
  }
  if (m_dRotation != kNoValue) {
    // The measured rotation fixes the forward vector against the solved blade.
    if (!SolveConstrainedUnitVector(output->m_x, forward.z, std::cos(m_dRotation + kHalfPi), &forward)) return 1;
    output->m_dHeading = Azimuth(forward);
  }
  return 0;
}
