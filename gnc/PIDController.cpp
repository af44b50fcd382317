/*
 * Runs one control step: the gains are read afresh through virtual calls, and the three products
 * are adjusted, summed and then limited.
 */
#include "gnc/PIDController.h"

namespace GNC {

double CPIDController::Compute(double error, double derivative, double integral) {
  const double kP = GetProportionalGain();
  const double kD = GetDerivativeGain();
  const double kI = GetIntegralGain();
  double p = kP * error;
  double d = kD * derivative;
  double i = kI * integral;
  AdjustTerms(p, d, i);
  const double output = LimitOutput(p + d + i);
  // p and d are published as adjusted; the integral term is left out.
  PIDDebugNotification::Publish(kPIDDebugKey, {m_nChannel, error, derivative, kP, kD, p, d, output});
  return output;
}

}  // namespace GNC
