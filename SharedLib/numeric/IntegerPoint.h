#pragma once
// A point of an integer drawing space: signed 32-bit x and y in units of 0.0001 world units,
// relative to the space's origin (IntegerSpace.h). Sums and differences wrap as 32-bit values;
// conversions from double truncate toward zero; squared lengths and dot products are formed in
// 64 bits so that they cannot overflow.

#include <cmath>
#include <cstdint>
#include <cstdlib>

struct CIntegerPoint {
  // Both coordinates of the no-value point: a world point that the space cannot hold converts
  // to it.
  static constexpr int32_t kNoValue = 2147483647;

  int32_t x = 0;
  int32_t y = 0;

  constexpr CIntegerPoint() = default;
  constexpr CIntegerPoint(int32_t px, int32_t py) : x(px), y(py) {}

  CIntegerPoint operator+(const CIntegerPoint& other) const {
    return {Wrap(int64_t{x} + other.x), Wrap(int64_t{y} + other.y)};
  }
  CIntegerPoint operator-(const CIntegerPoint& other) const {
    return {Wrap(int64_t{x} - other.x), Wrap(int64_t{y} - other.y)};
  }
  CIntegerPoint operator+=(const CIntegerPoint& other) { return *this = *this + other; }
  CIntegerPoint operator-=(const CIntegerPoint& other) { return *this = *this - other; }
  // Each coordinate multiplied and truncated toward zero.
  CIntegerPoint operator*(double factor) const { return {Truncate(x * factor), Truncate(y * factor)}; }
  bool operator==(const CIntegerPoint&) const = default;

  static constexpr CIntegerPoint NoValue() { return {kNoValue, kNoValue}; }
  constexpr bool IsNoValue() const { return x == kNoValue && y == kNoValue; }

  // Both |dx| and |dy| at most the tolerance.
  bool IsWithin(const CIntegerPoint& other, int64_t tolerance) const {
    return std::llabs(int64_t{x} - other.x) <= tolerance && std::llabs(int64_t{y} - other.y) <= tolerance;
  }
  int64_t SquaredDistanceTo(const CIntegerPoint& other) const {
    const int64_t dx = int64_t{x} - other.x, dy = int64_t{y} - other.y;
    return dx * dx + dy * dy;
  }
  int64_t SquaredLength() const { return int64_t{x} * x + int64_t{y} * y; }
  double SquaredLengthAsDouble() const { return static_cast<double>(SquaredLength()); }
  double DistanceTo(const CIntegerPoint& other) const {
    return std::hypot(static_cast<double>(int64_t{x} - other.x), static_cast<double>(int64_t{y} - other.y));
  }
  double Length() const { return std::hypot(static_cast<double>(x), static_cast<double>(y)); }
  double Dot(const CIntegerPoint& other) const {
    return static_cast<double>(int64_t{x} * other.x + int64_t{y} * other.y);
  }
  // Moves by `length` integer units along the angle (radians, counter-clockwise from +x).
  void MovePolar(double angle, double length) {
    x = Wrap(int64_t{x} + Truncate(std::cos(angle) * length));
    y = Wrap(int64_t{y} + Truncate(std::sin(angle) * length));
  }

  // The 32-bit value of a 64-bit sum, wrapped.
  static constexpr int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
  // Toward zero; a value outside the 32-bit range (or not a number) gives 0 instead of undefined
  // behaviour.
  static int32_t Truncate(double value) { return IsInRange(value) ? static_cast<int32_t>(value) : 0; }
  // Whether the value truncates to a 32-bit integer (false for not a number).
  static constexpr bool IsInRange(double value) { return value > -2147483649.0 && value < 2147483648.0; }
};
