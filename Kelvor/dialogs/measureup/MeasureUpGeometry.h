#pragma once
// The angle helpers of the measure-up wizards: the difference of two angles, the plan heading of a
// vector, and the tracker that tells whether the machine body has swung round far enough while a
// centre of rotation is measured. Absent values are 1e308.

#include "SharedLib/numeric/Coord.h"

namespace measureup {

// |a - b| with both taken modulo 2 pi, folded into [0, pi]; 1e308 when either is absent.
double AngularDifference(double a, double b);
// The angle of (v.x, v.y) from +y, clockwise, in [0, 2 pi); 1e308 for an absent or zero vector.
double PlanarHeading(const C3DCoord& v);

// The body's rotation since the first direction it was given, in [0, pi].
class CHeadingRotationTracker {
 public:
  // A 2D direction (x, y); a zero or absent vector gives no heading and changes nothing.
  void Update(double x, double y);
  void Reset();
  // Rotation of at least (180 - tolerance) degrees; false, with a warning in the log, while no
  // rotation is known.
  bool HasRotatedEnough(int toleranceDegrees) const;

  double GetStartHeading() const { return m_dStartHeading; }
  double GetRotation() const { return m_dRotation; }

 private:
  double m_dStartHeading = 1e308;
  double m_dRotation = 1e308;
};

// The swings of the body about the centre fitted to its points, from the plan headings of the
// first and the newest point: the swing starts at the first point, its direction is known once
// the body has turned by more than the minimum arc, a turn back by more than that arc reverses
// it, and a swing is complete when it has covered the swing arc. name goes into the log lines.
class CSwingCounter {
 public:
  CSwingCounter() : CSwingCounter(0, kPi, "") {}
  CSwingCounter(double minimumArc, double swingArc, const char* name)
      : m_dMinimumArc(minimumArc), m_dSwingArc(swingArc), m_pszName(name) {}
  // After a fit: false while the start or the direction is still being found; otherwise true
  // with the angle covered by the current swing (radians) and whether a swing just completed.
  bool Update(double firstHeading, double lastHeading, double* progress, bool* completed);
  void Reset();
  int GetSwings() const { return m_nSwings; }
  bool GetDirection() const { return m_bDirection; }

 private:
  double m_dMinimumArc, m_dSwingArc;
  const char* m_pszName;
  bool m_bDirection = false;
  double m_dStart = 1e308, m_dExtreme = 1e308;
  int m_nSwings = 0;
};

// The mean of a page's observations; an observation that is not finite is refused, never
// averaged in.
class CObservationAverage {
 public:
  // False, and nothing added, for a point with a component that is absent or not finite.
  bool Add(const C3DCoord& point);
  void Reset();
  size_t GetCount() const { return m_nCount; }
  // The mean; absent (1e308) before the first observation.
  C3DCoord GetMean() const;

 private:
  size_t m_nCount = 0;
  C3DCoord m_sum;
};

}  // namespace measureup
