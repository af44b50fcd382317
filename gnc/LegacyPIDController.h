#pragma once
// GNC::CLegacyPIDController: the feedback law of one 2D control channel. Raise gains apply while
// the error is zero or positive, lower gains while it is negative; every gain is scaled by the
// latest value of the channel's master gain setting at each step. The derivative is taken of the
// low-pass filtered error. The integral is held so that its term never exceeds the velocity limit
// (kFixedIntegralBound when there is none), and a step whose error or time step is not finite
// answers 0 and restarts the controller, so nothing non-finite is kept or commanded.

#include <string>

#include "SharedLib/numeric/LowPassFilter.h"
#include "gnc/PIDController.h"
#include "settings/KeyID.h"

namespace GNC {

struct CPIDGains {
  double m_dPositiveKP = 0.0;
  double m_dPositiveKD = 0.0;
  double m_dPositiveKI = 0.0;
  double m_dNegativeKP = 0.0;
  double m_dNegativeKD = 0.0;
  double m_dNegativeKI = 0.0;
};

class CLegacyPIDController : public CPIDController {
 public:
  // The largest integral term, in output units, when there is no velocity limit.
  static constexpr double kFixedIntegralBound = 1.0;

  explicit CLegacyPIDController(int channel);

  void SetGains(const CPIDGains& gains) { m_gains = gains; }
  const CPIDGains& GetGains() const { return m_gains; }
  void SetDeadband(double value) { m_dDeadbandCentreToBoundary = value; }
  double GetDeadbandCentreToBoundary() const { return m_dDeadbandCentreToBoundary; }
  void SetMinProportionalLimit(double value) { m_dMinProportionalLimit = value; }
  void SetMinDerivativeLimit(double value) { m_dMinDerivativeLimit = value; }
  void SetMaxVelocityLimit(double value) { m_dMaxVelocityLimit = value; }
  // Cut-off and sampling frequency in Hz; the filter starts from the current derivative.
  void SetDerivativeFilter(double cutoff, double samplingFrequency);
  void SetMasterGainKey(const store::CKeyID<double>& key) { m_masterGainKey = key; }
  store::CKeyID<double> GetMasterGainKey() const { return m_masterGainKey; }
  double GetMasterGain() const { return m_masterGainKey.GetValue(); }

  // The next step is a first step: no derivative, no integral.
  void Reset() { m_bFirstSample = true; }
  // dt seconds since the last step; the output in the units of the error per second.
  double Step(double dt, double error, bool ignoreDeadband);
  virtual bool IsInDeadband(double error) const { return std::fabs(error) < m_dDeadbandCentreToBoundary; }

  double GetProportionalGain() const override;
  double GetDerivativeGain() const override;
  double GetIntegralGain() const override;
  void AdjustTerms(double& p, double& d, double& i) const override;
  double LimitOutput(double value) const override;

  std::string Describe() const;
  double GetError() const { return m_dError; }
  double GetDerivative() const { return m_dDerivative; }
  double GetIntegral() const { return m_dIntegral; }
  double GetOutput() const { return m_dOutput; }

 private:
  void BoundIntegral();

  bool m_bFirstSample = true;
  CPIDGains m_gains;
  store::CKeyID<double> m_masterGainKey;
  double m_dError = 0.0;
  double m_dDerivative = 0.0;
  double m_dIntegral = 0.0;
  double m_dOutput = 0.0;
  double m_dMinProportionalLimit = 0.0;
  double m_dMinDerivativeLimit = 0.0;
  double m_dMaxVelocityLimit = 0.0;
  double m_dDeadbandCentreToBoundary = 0.0;
  double m_dDerivativeFilterCutoff = 0.0;        // Hz
  double m_dDerivativeFilterSamplingFreq = 0.0;  // Hz
  LowPassFilter m_derivativeFilter;
  double m_dPreviousFilteredError = 0.0;
};

// The 3D dozer's channel law: its derivative gain grows with a speed given at every step, and
// the master gain does not scale it (it still scales the proportional and integral gains).
class CLegacyPIDControllerDozer3D : public CLegacyPIDController {
 public:
  explicit CLegacyPIDControllerDozer3D(int channel) : CLegacyPIDController(channel) {}

  void SetGains3D(const CPIDGains& gains, double interceptRaise, double interceptLower, double slopeRaise,
                  double slopeLower);
  // Stores the speed, then steps.
  double Step3D(double dt, double error, double speed, bool ignoreDeadband);
  double GetDerivativeGain() const override;

 private:
  double m_dSpeed = 0.0;
  double m_dInterceptRaise = 0.0;
  double m_dInterceptLower = 0.0;
  double m_dSlopeRaise = 0.0;
  double m_dSlopeLower = 0.0;
};

}  // namespace GNC
