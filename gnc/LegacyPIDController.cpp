/*
 * Turns an error and a time step into one channel's output. Step updates the stored error,
 * filtered derivative and integral, then hands them to the inherited Compute, which works with the
 * gains and limits overridden here. The gain getters choose by the sign of the stored error, so it
 * must be set before a gain is read. The 3D dozer variant reuses Step and replaces the derivative
 * gain.
 */
#include "gnc/LegacyPIDController.h"

#include <algorithm>
#include <cmath>

#include "host/mfc/String.h"

namespace GNC {

namespace {

double Sign(double value) { return value > 0.0 ? 1.0 : (value < 0.0 ? -1.0 : 0.0); }

}  // namespace

CLegacyPIDController::CLegacyPIDController(int channel) : CPIDController(channel) {
  InitialiseLowPassFilter(&m_derivativeFilter, 0.0, 0.0);
}

void CLegacyPIDController::SetDerivativeFilter(double cutoff, double samplingFrequency) {
  m_dDerivativeFilterCutoff = cutoff;
  m_dDerivativeFilterSamplingFreq = samplingFrequency;
  ConfigureLowPassFilter(&m_derivativeFilter, cutoff, samplingFrequency);
  ResetLowPassFilter(&m_derivativeFilter, m_dDerivative);
}

double CLegacyPIDController::GetProportionalGain() const {
  return GetMasterGain() * (m_dError >= 0.0 ? m_gains.m_dPositiveKP : m_gains.m_dNegativeKP);
}

double CLegacyPIDController::GetDerivativeGain() const {
  return GetMasterGain() * (m_dError >= 0.0 ? m_gains.m_dPositiveKD : m_gains.m_dNegativeKD);
}

double CLegacyPIDController::GetIntegralGain() const {
  return GetMasterGain() * (m_dError >= 0.0 ? m_gains.m_dPositiveKI : m_gains.m_dNegativeKI);
}

void CLegacyPIDController::AdjustTerms(double& p, double& d, double& i) const {
  // P is lifted first because the cap on D uses the lifted value: with a minimum of 0.05 and I =
  // 0, P = 0.02 becomes 0.05 and D may reach 0.05.
  if (std::fabs(p) <= m_dMinProportionalLimit) p = Sign(p) * m_dMinProportionalLimit;
  if (std::fabs(d) < m_dMinDerivativeLimit)
    d = 0.0;
  else if (std::fabs(d) > std::fabs(p + i))
    d = Sign(d) * std::fabs(p + i);
}

double CLegacyPIDController::LimitOutput(double value) const {
  if (m_dMaxVelocityLimit != 0.0 && std::fabs(value) > m_dMaxVelocityLimit) return Sign(value) * m_dMaxVelocityLimit;
  return value;
}

void CLegacyPIDController::BoundIntegral() {
  // The integral term may not exceed what the output may: without this it winds up while the
  // blade is held or saturated and drives on long after the error has gone.
  const double bound = m_dMaxVelocityLimit > 0.0 ? m_dMaxVelocityLimit : kFixedIntegralBound;
  // The stored integral has no gain in it, so the bound is divided by the gain: a limit of 0.4 and
  // a gain of 2 hold it to 0.2. A zero gain cannot divide and takes the bound itself.
  const double gain = std::fabs(GetIntegralGain());
  const double held = gain > 0.0 && std::isfinite(gain) ? bound / gain : bound;
  m_dIntegral = std::clamp(m_dIntegral, -held, held);
}

double CLegacyPIDController::Step(double dt, double error, bool ignoreDeadband) {
  if (!std::isfinite(error) || std::isnan(dt)) {
    // Nothing non-finite is kept: the next finite step starts afresh.
    m_bFirstSample = true;
    m_dOutput = 0.0;
    return m_dOutput;
  }
  m_dError = error;
  // Without an earlier sample or a usable time step there is no difference quotient. Seeding the
  // filter and the previous value with this error makes the next derivative start from here.
  if (m_bFirstSample || dt <= 0.0 || !std::isfinite(dt)) {
    m_dDerivative = 0.0;
    m_dIntegral = 0.0;
    ResetLowPassFilter(&m_derivativeFilter, error);
    m_dPreviousFilteredError = error;
    m_bFirstSample = false;
  } else {
    const double filtered = ApplyLowPassFilter(&m_derivativeFilter, error);
    m_dDerivative = (filtered - m_dPreviousFilteredError) / dt;
    m_dIntegral += dt * error;
    BoundIntegral();
    m_dPreviousFilteredError = filtered;
  }
  double output = Compute(m_dError, m_dDerivative, m_dIntegral);
  // The deadband blanks the output alone; the integral has already grown above and counts once the
  // error leaves the band.
  if (!std::isfinite(output) || (IsInDeadband(error) && !ignoreDeadband)) output = 0.0;
  m_dOutput = output;
  return m_dOutput;
}

std::string CLegacyPIDController::Describe() const {
  CString text;
  // The arguments run Kp, Ki, Kd to match the text, while CPIDGains declares KP, KD, KI.
  text.Format(
      "\nGNC PID controller, channel %d\n\n\tMaster gain: %lf\n\tRaise Kp: %lf, Ki: %lf, Kd: %lf\n\tLower Kp: %lf, "
      "Ki: %lf, Kd: %lf\n\tDeadband centre to boundary: %lf\n\tMinimum proportional limit: %lf, minimum "
      "derivative limit: %lf\n\tMaximum velocity: %lf\n\tDerivative filter cut-off: %lf Hz, sampling frequency: "
      "%lf Hz\n",
      GetChannel(), GetMasterGain(), m_gains.m_dPositiveKP, m_gains.m_dPositiveKI, m_gains.m_dPositiveKD,
      m_gains.m_dNegativeKP, m_gains.m_dNegativeKI, m_gains.m_dNegativeKD, m_dDeadbandCentreToBoundary,
      m_dMinProportionalLimit, m_dMinDerivativeLimit, m_dMaxVelocityLimit, m_dDerivativeFilterCutoff,
      m_dDerivativeFilterSamplingFreq);
  return text.str();
}

void CLegacyPIDControllerDozer3D::SetGains3D(const CPIDGains& gains, double interceptRaise, double interceptLower,
                                             double slopeRaise, double slopeLower) {
  SetGains(gains);
  m_dInterceptRaise = interceptRaise;
  m_dInterceptLower = interceptLower;
  m_dSlopeRaise = slopeRaise;
  m_dSlopeLower = slopeLower;
}

double CLegacyPIDControllerDozer3D::Step3D(double dt, double error, double speed, bool ignoreDeadband) {
  // Stored before Step because GetDerivativeGain reads it during that step.
  m_dSpeed = speed;
  return Step(dt, error, ignoreDeadband);
}

double CLegacyPIDControllerDozer3D::GetDerivativeGain() const {
  return GetError() >= 0.0 ? m_dInterceptRaise + m_dSpeed * m_dSlopeRaise
                           : m_dInterceptLower + m_dSpeed * m_dSlopeLower;
}

}  // namespace GNC
