/*
 * Turns vectors by summing a frame's axes scaled by the vector's components, and chains frames by
 * turning the inner one's axes and origin the same way. Absence is a marker value found by exact
 * comparison. The other functions build directions from a slope or a dot product, with explicit
 * branches for degenerate input.
 */
#include "gnc/Frame3D.h"

#include <cmath>

namespace GNC {

CFrame IdentityFrame() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

CFrame InvalidFrame() {
  const C3DCoord n = GetInvalidCoord();
  return {n, n, n, n};
}

bool IsFrameValid(const CFrame& frame) {
  for (const C3DCoord* c : {&frame.m_origin, &frame.m_xAxis, &frame.m_yAxis, &frame.m_zAxis})
    if (c->x == kNoValue || c->y == kNoValue || c->z == kNoValue) return false;
  return true;
}

CFrame TranslationFrame(const C3DCoord& point) {
  CFrame frame = IdentityFrame();
  frame.m_origin = point;
  return frame;
}

C3DCoord RotateByFrame(const CFrame& frame, const C3DCoord& v) {
  return frame.m_xAxis * v.x + frame.m_yAxis * v.y + frame.m_zAxis * v.z;
}

CFrame ComposeFrames(const CFrame& a, const CFrame& b) {
  // Tested before any arithmetic, because sums and products with the 1e308 marker may no longer
  // equal it and the result would then pass as valid.
  if (!IsFrameValid(a) || !IsFrameValid(b)) return InvalidFrame();
  return {a.m_origin + RotateByFrame(a, b.m_origin), RotateByFrame(a, b.m_xAxis), RotateByFrame(a, b.m_yAxis),
          RotateByFrame(a, b.m_zAxis)};
}

void SetSlopeAndNormalise(C3DCoord* v, double angle) {
  const double h = std::hypot(v->x, v->y);
  if (h > 1e-9) {
    v->z = std::tan(angle) * h;
    v->Normalise();
  } else {
    v->z = 0.0;
  }
}

C3DCoord UnitOrSelf(const C3DCoord& v) {
  C3DCoord u = v;
  u.Normalise();
  return u;
}

bool SolveUnitVectorForDot(const C3DCoord& v, double z, double value, bool orientationChoice, C3DCoord* r) {
  // The unknown paired with the larger of |v.x|, |v.y| (coefficient P) follows from the dot
  // product once the other (coefficient Q) is a root W of
  // (P^2 + Q^2) W^2 - 2 t Q W + (t^2 + P^2 (z^2 - 1)) = 0, t = value - v.z z.
  const bool xLarger = std::fabs(v.x) > std::fabs(v.y);
  // Dividing by the larger component limits rounding error in U; P is 0 only for a v with no
  // horizontal part.
  const double P = xLarger ? v.x : v.y, Q = xLarger ? v.y : v.x;
  if (P == 0) return false;
  const double t = value - v.z * z;
  const double a = P * P + Q * Q;
  const double disc = 4 * t * t * Q * Q - 4 * a * (t * t + P * P * (z * z - 1));
  // The negated test also stops a NaN.
  if (!(disc >= 0)) return false;
  auto make = [&](double W) {
    const double U = (t - Q * W) / P;
    return xLarger ? C3DCoord{U, W, z} : C3DCoord{W, U, z};
  };
  if (disc == 0) {
    *r = make(t * Q / a);
    return true;
  }
  // For v = (0, 1, 0), z = 0, value = 0: disc = 4 and plus is (1, 0, 0). Its cross term is -1, so
  // orientation choice takes the other root, (-1, 0, 0).
  const C3DCoord plus = make((2 * t * Q + std::sqrt(disc)) / (2 * a));
  if (!orientationChoice || v.x * plus.y - v.y * plus.x >= 0) {
    *r = plus;
    return true;
  }
  *r = make((2 * t * Q - std::sqrt(disc)) / (2 * a));
  return true;
}

}  // namespace GNC
