#include "SharedLib/numeric/Geometry.h"

#include <cmath>

double GetPlaneElevation(double x, double y, const C3DCoord& p, const C3DCoord& n) {
  // The plane's z plus 1e308 is 1e308 for every real height.
  if (!(std::fabs(n.z) >= kSmallValue)) return kNoValue;
  return p.z - ((x - p.x) * n.x + (y - p.y) * n.y) / n.z;
}

double GetPlaneHeightOffset(double dx, double dy, const C3DCoord& n) {
  if (!(std::fabs(n.z) >= kSmallValue)) return kNoValue;
  return -(n.x * dx + n.y * dy) / n.z;
}

bool ComputePlaneNormal(const C3DCoord& p1, const C3DCoord& p2, const C3DCoord& p3, C3DCoord* normal) {
  C3DCoord n = Cross(p2 - p1, p3 - p1);
  double length = Length(n);
  if (!(length >= kSmallValue) || !std::isfinite(length)) return false;
  *normal = n * (1.0 / length);
  return true;
}

bool SolveUnitVectorForDot(const C3DCoord& v, double z, double value, bool pickEither, C3DCoord* u) {
  // Horizontal part (x, y): x^2 + y^2 = 1 - z^2 and vx x + vy y = value - vz z, solved for the
  // component along the smaller of vx, vy, the other then following from the dot product.
  double horizontal = 1.0 - z * z;
  double k = value - v.z * z;
  bool swap = std::fabs(v.x) < std::fabs(v.y);
  double big = swap ? v.y : v.x, small = swap ? v.x : v.y;
  if (big == 0) return false;
  double sum = big * big + small * small;
  double discriminant = big * big * (sum * horizontal - k * k);
  if (!(discriminant >= 0)) return false;
  double root = std::sqrt(discriminant);
  C3DCoord candidates[2];
  int count = discriminant == 0 ? 1 : 2;
  for (int i = 0; i < count; ++i) {
    double other = (k * small + (i == 0 ? root : -root)) / sum;
    double along = (k - small * other) / big;
    candidates[i] = swap ? C3DCoord{other, along, z} : C3DCoord{along, other, z};
  }
  if (count == 1 || pickEither) {
    *u = candidates[0];
    return true;
  }
  // v x u is not negative when u lies on the left of v seen from above.
  const C3DCoord& first = candidates[0];
  *u = v.x * first.y - v.y * first.x >= 0 ? first : candidates[1];
  return true;
}

double DistancePointToLine(double dx, double dy, double px, double py, double* footParameter, bool segmentOnly,
                           bool absolute) {
  double l = dx * dx + dy * dy;
  if (l == 0) {
    if (footParameter) *footParameter = 0;
    return std::sqrt(px * px + py * py);
  }
  double t = (dx * px + dy * py) / l;
  if (footParameter) *footParameter = t;
  if (segmentOnly && (t < 0 || t > 1)) return kNoValue;
  double distance = (dy * px - dx * py) / std::sqrt(l);
  return absolute ? std::fabs(distance) : distance;
}

void ProjectOntoDirection(double dx, double dy, double vx, double vy, double* outX, double* outY) {
  double l = dx * dx + dy * dy;
  if (l == 0) {
    *outX = dx;
    *outY = dy;
    return;
  }
  double f = (dx * vx + dy * vy) / l;
  *outX = f * dx;
  *outY = f * dy;
}
