#pragma once
// The system's 3D coordinate (metres) and the vector arithmetic the geometry code builds on.
// The invalid coordinate has all three components 1e308.

#include <cmath>

#include "SharedLib/numeric/Numeric.h"

struct C3DCoord {
  double x = 0;
  double y = 0;
  double z = 0;

  // Scales the vector to unit length; false, and no change, when it is shorter than 1e-9.
  bool Normalise() {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length < 1e-9) return false;
    x /= length;
    y /= length;
    z /= length;
    return true;
  }

  C3DCoord operator+(const C3DCoord& other) const { return {x + other.x, y + other.y, z + other.z}; }
  C3DCoord operator-(const C3DCoord& other) const { return {x - other.x, y - other.y, z - other.z}; }
  C3DCoord operator*(double factor) const { return {x * factor, y * factor, z * factor}; }
  bool operator==(const C3DCoord&) const = default;

  // The angle between two vectors in radians, in [0, pi]; pi/2 when either has zero length.
  static double AngleBetween(const C3DCoord& a, const C3DCoord& b);
  // The angle of the vector above (positive) or below (negative) the x-y plane, in radians;
  // +-pi/2 for a vertical vector, pi/2 for the zero vector.
  static double ElevationAngle(const C3DCoord& v);
};

const C3DCoord& GetZeroCoord();
const C3DCoord& GetInvalidCoord();
void InvalidateCoord(C3DCoord* coord);
// True when any component holds the no-value marker.
bool IsCoordInvalid(const C3DCoord& coord);

inline double Dot(const C3DCoord& a, const C3DCoord& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline C3DCoord Cross(const C3DCoord& a, const C3DCoord& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const C3DCoord& a) { return std::sqrt(Dot(a, a)); }
inline double Distance(const C3DCoord& a, const C3DCoord& b) { return Length(a - b); }
