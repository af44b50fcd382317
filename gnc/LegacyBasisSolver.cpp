/*
 * Builds a right-handed set of blade axes by one of two routes. Without a baseline, the right axis
 * comes from rotation and cross slope; with one, the measured baseline is matched to the antenna
 * offset and cross slope is not used. In both, a given blade pitch fixes the forward axis, and
 * otherwise the up axis is made perpendicular to the machine's forward direction. The offset must
 * be set before a baseline solve.
 */
#include "gnc/LegacyBasisSolver.h"

#include <algorithm>
#include <cmath>

#include "gnc/Frame3D.h"

namespace GNC {

namespace {

bool Has(double v) { return v != kNoValue; }

bool NormaliseOrFail(C3DCoord* v) { return Length(*v) >= 1e-9 && v->Normalise(); }

}  // namespace

void CLegacyBasisSolver::SetAntennaOffsetDifference(const C3DCoord& delta) {
  m_delta = delta;
  if (!Has(delta.x) || !Has(delta.y) || !Has(delta.z) || delta.x == 0) {
    m_dK1 = m_dK2 = kNoValue;
    return;
  }
  // The factor cancels the part of the baseline that is not along X. For delta (4, 3, 0), m_dK1 =
  // 5 * 3 / 4 = 3.75; with g = 4X + 3Y and V = 0.8Y - 0.6X, g - 3.75V = 6.25X, which normalises to
  // X.
  m_dK1 = std::hypot(delta.x, delta.y) * delta.y / delta.x;
  m_dK2 = std::hypot(delta.x, delta.z) * delta.z / delta.x;
}

bool CLegacyBasisSolver::Solve(C3DCoord* xOut, C3DCoord* yOut, C3DCoord* zOut) {
  // Angles filled in here and below stay in the members, even if the solve fails, so the next call
  // takes them as given unless the caller sets them again.
  if (!Has(m_dRotation)) m_dRotation = 0.0;
  C3DCoord f = m_forward;
  if (IsCoordInvalid(f)) return false;
  if (Has(m_dMachinePitch))
    SetSlopeAndNormalise(&f, m_dMachinePitch);
  else
    m_dMachinePitch = std::asin(std::clamp(f.z, -1.0, 1.0));
  if (m_dRotation == 0.0 && !Has(m_dBladePitch)) m_dBladePitch = m_dMachinePitch;
  const double h = std::hypot(f.x, f.y);
  if (h < 1e-9) return false;
  const double gx = f.x / h, gy = f.y / h, tau = f.z / h;
  C3DCoord X, Y, Z;
  if (IsCoordInvalid(m_baseline)) {
    const double A = m_dRotation + kHalfPi;
    const double c = Has(m_dCrossSlope) ? m_dCrossSlope : 0.0;
    // Solves X . f = cos A for the horizontal part of X; if no such angle exists, A itself serves
    // as the horizontal angle.
    double u = (std::cos(A) - std::sin(c) * f.z) / (h * std::cos(c));
    double lambda;
    if (std::fabs(u) < 1) {
      lambda = std::acos(u);
    } else {
      lambda = A;
      u = std::cos(A);
    }
    // The unit vector with vertical component sin c at angle A to f, on the right of f.
    X = {std::cos(c) * (u * gx + std::sin(lambda) * gy), std::cos(c) * (u * gy - std::sin(lambda) * gx), std::sin(c)};
    if (!Has(m_dBladePitch)) {
      // Y becomes the part of f perpendicular to X, already of unit length since Z and X are
      // perpendicular unit vectors.
      Z = Cross(X, f);
      if (!NormaliseOrFail(&Z)) return false;
      Y = Cross(Z, X);
    } else {
      if (!SolveUnitVectorForDot(X, std::sin(m_dBladePitch), 0.0, true, &Y)) return false;
      Z = Cross(X, Y);
    }
  } else {
    if (!SolveWithBaseline(gx, gy, tau, &X, &Y, &Z)) return false;
    if (!SolveUnitVectorForDot(X, f.z, std::cos(m_dRotation + kHalfPi), true, &f)) return false;
  }
  if (Length(Cross(X, f)) < 1e-9) return false;
  // One NaN or infinity makes the whole sum non-finite. The outputs are written only after this
  // test.
  if (!std::isfinite(X.x + X.y + X.z + Y.x + Y.y + Y.z + Z.x + Z.y + Z.z)) return false;
  *xOut = X;
  *yOut = Y;
  *zOut = Z;
  return true;
}

bool CLegacyBasisSolver::SolveWithBaseline(double gx, double gy, double tau, C3DCoord* xOut, C3DCoord* yOut,
                                           C3DCoord* zOut) const {
  const C3DCoord& b = m_baseline;
  const double dy = m_delta.y, dz = m_delta.z;
  if (!Has(m_dBladePitch)) {
    // The up axis: a unit vector perpendicular to f whose dot product with b is dz.
    const double t = b.x * gy - b.y * gx;
    const double u = b.z - tau * (gx * b.x + gy * b.y);
    const double w = 1 + tau * tau;
    double alpha, beta;
    if (std::fabs(u) < 1e-5) {
      beta = t == 0 ? 0.0 : dz / t;
      if (beta * beta > 1) return false;
      alpha = std::sqrt((1 - beta * beta) / w);
    } else {
      // Substitutes alpha = (dz - beta t) / u into w alpha^2 + beta^2 = 1. The branch above
      // handles a u too small to divide by.
      const double qa = u * u + w * t * t, qb = -2 * dz * t * w, qc = dz * dz * w - u * u;
      const double disc = qb * qb - 4 * qa * qc;
      if (!(disc > 0)) return false;
      const double betaPlus = (-qb + std::sqrt(disc)) / (2 * qa), betaMinus = (-qb - std::sqrt(disc)) / (2 * qa);
      const double alphaPlus = (dz - betaPlus * t) / u, alphaMinus = (dz - betaMinus * t) / u;
      // Of the two up axes, the one with the larger vertical component is kept.
      if (alphaMinus > alphaPlus) {
        alpha = alphaMinus;
        beta = betaMinus;
      } else {
        alpha = alphaPlus;
        beta = betaPlus;
      }
    }
    if (std::fabs(alpha) < 0.0001) return false;
    const C3DCoord Z{-tau * alpha * gx + beta * gy, -tau * alpha * gy - beta * gx, alpha};
    const C3DCoord g = b - Z * dz;
    C3DCoord V = Cross(Z, g);
    if (!NormaliseOrFail(&V) || !Has(m_dK1)) return false;
    C3DCoord X = g - V * m_dK1;
    if (!NormaliseOrFail(&X)) return false;
    *xOut = X;
    *yOut = Cross(Z, X);
    *zOut = Z;
    return true;
  }
  C3DCoord Y;
  if (!SolveUnitVectorForDot(b, std::sin(m_dBladePitch), dy, true, &Y)) return false;
  const C3DCoord g = b - Y * dy;
  C3DCoord V = Cross(Y, g);
  if (!NormaliseOrFail(&V) || !Has(m_dK2)) return false;
  // The sign is opposite to the m_dK1 case because Y x g leans towards -Z, where Z x g leans
  // towards +Y.
  C3DCoord X = g + V * m_dK2;
  if (!NormaliseOrFail(&X)) return false;
  *xOut = X;
  *yOut = Y;
  *zOut = Cross(X, Y);
  return true;
}

}  // namespace GNC
