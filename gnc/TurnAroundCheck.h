#pragma once
// Two small geometric helpers: whether a machine was turned about between two headings (the
// two-position calibrations ask the operator to do so), and the closing angle of a four-bar
// linkage from its side lengths.

// The first heading and the heading change since, in radians; the change is 1e308 while unknown.
struct CTurnAroundCheck {
  double dFirstHeading = 1e308;
  double dHeadingChange = 1e308;

  // True when the heading changed by at least (180 - toleranceDegrees) degrees. Unknown change:
  // false, and the lack of a heading is logged.
  bool IsTurnedAround(unsigned toleranceDegrees) const;
};

// 2 pi - (A3 + (A1 + A2) + offset) with A1 the angle opposite g in the triangle (g, a, b), A2 the
// one opposite e in (e, c, h) and A3 the one opposite f in (f, h, d); 1e308 when any of the three
// triangles cannot exist.
double LinkageRemainingAngle(double a, double b, double c, double d, double e, double f, double g, double h,
                             double offset);
