/*
 * Turns successive target positions into a heading. Each Estimate call forms a raw velocity from
 * the step since the last position, low-pass filters it to judge the speed, and takes the azimuth
 * of the raw step, corrected on a curve through Rotate2. The last position and both filters carry
 * over between calls, so positions must come in time order until Reset.
 */
#include "Kavren/kerb/TrackHeadingEstimator.h"

#include <cmath>

#include "Kavren/kerb/OrientationMatrix.h"

namespace {

constexpr double kVelocityFilterRate = 10.0;  // Hz

}  // namespace

CTrackHeadingEstimator::CTrackHeadingEstimator(double cutoff, double minimumSpeed, double maximumDistance,
                                               double offsetX, double offsetY)
    : m_dOffsetX(offsetX),
      m_dOffsetY(offsetY),
      m_dCutoff(cutoff),
      m_dMaximumDistanceSquared(maximumDistance * maximumDistance),
      m_dMinimumSpeed(minimumSpeed) {
  InitialiseLowPassFilter(&m_velocityX, cutoff, kVelocityFilterRate);
  InitialiseLowPassFilter(&m_velocityY, cutoff, kVelocityFilterRate);
}

void CTrackHeadingEstimator::Reset(double heading) {
  m_dLastX = m_dLastY = kNoValue;
  m_dHeading = heading;
  m_dCurvatureCorrection = 0;
  InitialiseLowPassFilter(&m_velocityX, m_dCutoff, kVelocityFilterRate);
  InitialiseLowPassFilter(&m_velocityY, m_dCutoff, kVelocityFilterRate);
  m_dSpeed = 0;
}

double CTrackHeadingEstimator::Estimate(double x, double y, double dt, double heading, double curvature,
                                        double controlPointOffset, double speed) {
  m_dHeading = kNoValue;
  m_dSpeed = 0;
  const double dx = x - m_dLastX, dy = y - m_dLastY;
  // A step over no time has no velocity; it only moves the path on.
  if (m_dLastX != kNoValue && dx * dx + dy * dy < m_dMaximumDistanceSquared && dt > 0) {
    const double vx = dx / dt, vy = dy / dt;
    const double fx = ApplyLowPassFilter(&m_velocityX, vx);
    const double fy = ApplyLowPassFilter(&m_velocityY, vy);
    m_dSpeed = std::sqrt(fx * fx + fy * fy);
    // The fabs lets a reversing machine pass too; the azimuth is then that of the backward step.
    if (fx != kNoValue && fy != kNoValue &&
        std::fabs(std::sin(heading) * fx + std::cos(heading) * fy) * m_dSpeed > m_dMinimumSpeed) {
      const double azimuth = std::atan2(vx, vy);
      double result = azimuth;
      if (std::fabs(curvature) < 1e-9) {
        m_dCurvatureCorrection = 0;
      } else {
        const double rho = -1.0 / curvature;
        // Curvature 0.05, speed 1 and dt 0.1 give -0.0025, so theta is about -0.005 rad: 0.1 m of
        // arc on a 20 m radius.
        const double halfChord = -0.5 * curvature * speed * dt;
        const double quarter = -0.25 * curvature * controlPointOffset;
        // A step longer than the path's diameter has no arc: no corrected heading.
        if (std::fabs(halfChord) <= 1.0) {
          const double theta = 2.0 * std::asin(halfChord);
          const double phi = std::fabs(quarter) <= 1.0 ? std::asin(quarter) : 0.0;
          CVector2 offset;
          offset(0, 0) = m_dOffsetX;
          offset(1, 0) = m_dOffsetY;
          CVector2 u1 = Rotate2(-phi, offset);
          // With rho taken off x, the rotation by -theta turns about the point (rho, 0) instead of
          // the followed point.
          u1(0, 0) -= rho;
          const CVector2 u2 = Rotate2(-theta, u1);
          const double beta = std::atan2(u2(0, 0) - u1(0, 0), u2(1, 0) - u1(1, 0));
          m_dCurvatureCorrection = (phi + theta) - beta;
          result = azimuth + m_dCurvatureCorrection;
        } else {
          result = kNoValue;
        }
      }
      // kNoValue is itself a finite number, so isfinite alone would not catch it.
      if (result != kNoValue && std::isfinite(result)) m_dHeading = result;
    }
  }
  // Stored even after a rejected step, so after a jump the next step is measured from the new
  // place.
  m_dLastX = x;
  m_dLastY = y;
  return m_dHeading;
}
