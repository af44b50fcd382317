#pragma once
// COrientationFilterData: what an orientation Kalman filter published after its last reset or
// update, for the positioning diagnostics. Radians and radians per second.

class COrientationFilterData {
 public:
  double m_dMeasuredAngle = 0;  // the angle measurement used (the prediction when there was none)
  double m_dRate = 0;           // the estimated angular rate
  double m_dP00 = 0;            // covariance of angle and rate: P[0][0], P[0][1], P[1][0], P[1][1]
  double m_dP01 = 0;
  double m_dP10 = 0;
  double m_dP11 = 0;
  double m_dBias = 0;   // the estimated gyro bias
  double m_dAngle = 0;  // the angle estimate, not yet brought into [0, 2 pi)
};
