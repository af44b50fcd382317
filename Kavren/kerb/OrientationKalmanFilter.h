#pragma once
// The orientation filters of the kerb-and-gutter positioning: a Kalman filter over (angle,
// angular rate, gyro bias) that fuses an angle measurement (compass heading, track heading, tilt
// sensor cross slope) with a rate gyro, which reads rate plus bias. The yaw filter estimates the
// heading (an azimuth, clockwise from grid north), the cross-slope filter the cross slope. Angles
// in radians; 1e308 is absent. Every reset and update publishes a COrientationFilterData.
//
// A measurement is used only when it is there: an absent or non-finite angle, or one given with a
// variance that is not positive, leaves the angle row out of the correction (and so for the gyro
// reading), so a missing measurement never makes the filter more certain. A state that stops
// being finite resets the filter, which then gives no angle until it is reset with a new one.
//
// Used on the I/O manager thread only; no allocation per update beyond the pooled record.

#include <memory>

#include "Kavren/kerb/OrientationMatrix.h"
#include "Kavren/messages/OrientationFilterData.h"
#include "SharedLib/numeric/LowPassFilter.h"

class COrientationKalmanFilterBase {
 public:
  COrientationKalmanFilterBase();
  virtual ~COrientationKalmanFilterBase() = default;

  virtual void Reset(double angle, double angleVariance, double bias, double biasVariance) = 0;
  // One predict-and-correct step of dt seconds with the angle measurement (may be absent) and
  // the gyro reading.
  virtual void Update(double measuredAngle, double angleVariance, double measuredRate, double dt) = 0;

  // Brings the measurement to the estimate's turn, takes a measurement that points more than
  // 120 degrees away as pointing backwards (the machine travels in reverse), updates, and returns
  // the estimate in [0, 2 pi), or 1e308 while the filter has no valid state.
  double UpdateWithAngle(double measuredAngle, double angleVariance, double measuredRate, double dt);

  // The estimate in [0, 2 pi); 1e308 while the filter has no valid state.
  double GetAngle() const;
  // True while most measured angles have pointed backwards.
  bool IsReversed() const { return GetLowPassOutput(m_directionFilter) < 0; }
  // False after the state stopped being finite, until the next reset with a finite angle.
  bool IsValid() const { return m_bValid; }
  const std::shared_ptr<const COrientationFilterData>& GetLastData() const { return m_pLastData; }

 protected:
  void RestartDirectionFilter();
  void Publish(const COrientationFilterData& data);

  double m_dAngle = 0;  // the current estimate, not reduced to one turn
  bool m_bValid = true;

 private:
  LowPassFilter m_directionFilter{};
  std::shared_ptr<const COrientationFilterData> m_pLastData;
};

class C3x3OrientationKalmanFilter : public COrientationKalmanFilterBase {
 public:
  // Process noise of angle, rate and bias (per update, not scaled by dt) and the gyro reading's
  // measurement variance.
  C3x3OrientationKalmanFilter(double qAngle, double qRate, double qBias, double rRate);

  // State (angle, 0, bias) with the angle's variance; an absent bias starts at 0 with a standard
  // deviation of 10 degrees.
  void Reset(double angle, double angleVariance, double bias, double biasVariance) override;
  void Update(double measuredAngle, double angleVariance, double measuredRate, double dt) override;

  const CVector3& GetState() const { return m_x; }
  const CMatrix3x3& GetCovariance() const { return m_P; }

 private:
  // Corrects with the one measurement z = h . x of variance r.
  void CorrectScalar(const CMatrix2x3& H, int row, double z, double r);
  // False, and the filter reset to no valid state, when the state is not finite.
  bool CheckState();

  CVector3 m_x = CVector3::Zero();
  CMatrix3x3 m_P = CMatrix3x3::Zero();
  CMatrix3x3 m_Phi = CMatrix3x3::Identity();
  CMatrix3x3 m_Q = CMatrix3x3::Zero();
  CMatrix2x3 m_H = CMatrix2x3::Zero();
  double m_dRateVariance;
};
