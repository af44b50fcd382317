#include "NavigationEngineLib/dxf/DxfExtrude.h"

#include <cmath>
#include <utility>

namespace Plimvar {

void CDxfExtrude::Cross(const double a[3], const double b[3], double out[3]) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

double CDxfExtrude::Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void CDxfExtrude::Multiply(const double matrix[3][3], const double v[3], double out[3]) {
  double result[3];
  for (int row = 0; row < 3; ++row) {
    result[row] = matrix[row][0] * v[0] + matrix[row][1] * v[1] + matrix[row][2] * v[2];
  }
  for (int row = 0; row < 3; ++row) out[row] = result[row];
}

bool CDxfExtrude::Normalise(double v[3]) {
  const double length = Length(v);
  if (!(length > 0) || !std::isfinite(length)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= length;
  return true;
}

void CDxfExtrude::ObjectToWorld(const double extrusion[3], double x, double y, double z, double& worldX, double& worldY,
                                double& worldZ) {
  double n[3] = {extrusion[0], extrusion[1], extrusion[2]};
  // A direction that is not of unit length would scale the object's elevation; a zero one would
  // normalise to NaN and stands for the world Z axis.
  if (!CDxfExtrude::Normalise(n)) {
    worldX = x;
    worldY = y;
    worldZ = z;
    return;
  }
  constexpr double kLimit = 1.0 / 64.0;
  const double w[3] = {0, std::fabs(n[0]) < kLimit && std::fabs(n[1]) < kLimit ? 1.0 : 0.0,
                       std::fabs(n[0]) < kLimit && std::fabs(n[1]) < kLimit ? 0.0 : 1.0};
  double ax[3];
  double ay[3];
  Cross(w, n, ax);
  bool usable = Normalise(ax);
  if (usable) {
    Cross(n, ax, ay);
    usable = Normalise(ay);
  }
  if (!usable) {
    worldX = x;
    worldY = y;
    worldZ = z;
    return;
  }
  const double matrix[3][3] = {{ax[0], ay[0], n[0]}, {ax[1], ay[1], n[1]}, {ax[2], ay[2], n[2]}};
  const double point[3] = {x, y, z};
  double world[3];
  Multiply(matrix, point, world);
  worldX = world[0];
  worldY = world[1];
  worldZ = world[2];
}

CDxfPoint ObjectToWorld2D(double x, double y, const double extrusion[3]) {
  CDxfPoint world;
  double z = 0;
  CDxfExtrude::ObjectToWorld(extrusion, x, y, 0, world.x, world.y, z);
  return world;
}

CDxfPoint ObjectToWorld(const CDxfPoint& point, const double extrusion[3]) {
  CDxfPoint world = point;
  CDxfExtrude::ObjectToWorld(extrusion, point.x, point.y, point.z, world.x, world.y, world.z);
  return world;
}

namespace {

CDxfPoint ConvertArc(CDxfPoint& centre, CDxfPoint& start, CDxfPoint& end, const double extrusion[3], bool flat) {
  const auto convert = [&](CDxfPoint& point) {
    point = flat ? ObjectToWorld2D(point.x, point.y, extrusion) : ObjectToWorld(point, extrusion);
  };
  convert(centre);
  convert(start);
  convert(end);
  // An object plane seen from below (its Z axis pointing down) shows the arc mirrored, turning
  // clockwise: start and end change places so that it runs counter-clockwise again. The chord's
  // direction cannot tell this, as a chord parallel to an axis keeps its signs.
  double n[3] = {extrusion[0], extrusion[1], extrusion[2]};
  if (CDxfExtrude::Normalise(n) && n[2] < 0) std::swap(start, end);
  return centre;
}

}  // namespace

CDxfPoint ArcObjectToWorld2D(CDxfPoint& centre, CDxfPoint& start, CDxfPoint& end, const double extrusion[3]) {
  return ConvertArc(centre, start, end, extrusion, true);
}

CDxfPoint ArcObjectToWorld(CDxfPoint& centre, CDxfPoint& start, CDxfPoint& end, const double extrusion[3]) {
  return ConvertArc(centre, start, end, extrusion, false);
}

}  // namespace Plimvar
