#pragma once
// CTrackHeadingEstimator: the machine's heading from the path of the tracked target. Successive
// target positions give a velocity (low-pass filtered); once the machine moves forward fast
// enough, the azimuth of the last step is the heading measurement, corrected on a curved path for
// the angle between the target's path and the path of the machine point it is followed from.
// Grid coordinates (x east, y north), metres, seconds, radians; 1e308 is absent.

#include "SharedLib/numeric/LowPassFilter.h"
#include "SharedLib/numeric/Numeric.h"

class CTrackHeadingEstimator {
 public:
  // cutoff: of the velocity filters (Hz, at 10 Hz); minimumSpeed in m/s; maximumDistance: the
  // longest step taken as one sample; (offsetX, offsetY): the target relative to the followed
  // machine point, in machine coordinates.
  CTrackHeadingEstimator(double cutoff, double minimumSpeed, double maximumDistance, double offsetX, double offsetY);

  // Forgets the path: the next position only starts a new one.
  void Reset(double heading);
  // The heading from the step to (x, y) over dt seconds, or 1e308 when the step is too long, the
  // path has just started, the machine is too slow or the correction has no answer. heading: the
  // current heading; curvature: of the path (1/m, positive turning right); controlPointOffset and
  // speed: of the followed point.
  double Estimate(double x, double y, double dt, double heading, double curvature, double controlPointOffset,
                  double speed);

  double GetHeading() const { return m_dHeading; }
  double GetSpeed() const { return m_dSpeed; }
  double GetCurvatureCorrection() const { return m_dCurvatureCorrection; }

 private:
  double m_dHeading = kNoValue;
  double m_dSpeed = 0;
  double m_dCurvatureCorrection = 0;
  double m_dOffsetX;
  double m_dOffsetY;
  LowPassFilter m_velocityX{};
  LowPassFilter m_velocityY{};
  double m_dCutoff;
  double m_dMaximumDistanceSquared;
  double m_dMinimumSpeed;
  // A new estimator starts its path at the origin, a reset one has none.
  double m_dLastX = 0;
  double m_dLastY = 0;
};
