#pragma once
// GNC::CPIDController: the core of every channel controller. Compute combines three error terms
// with the gains a subclass gives, lets the subclass adjust the terms and shape the output, and
// publishes the step's diagnostic record under key 0 of the PID diagnostics list. The record has
// no effect on the output: a failing diagnostics subscriber is caught by the list.

#include "gnc/KeyedNotification.h"

namespace GNC {

struct CPIDDebugInfo {
  int m_nChannel = 0;
  double m_dError = 0.0;
  double m_dDerivative = 0.0;
  double m_dProportionalGain = 0.0;
  double m_dDerivativeGain = 0.0;
  double m_dProportionalTerm = 0.0;
  double m_dDerivativeTerm = 0.0;
  double m_dOutput = 0.0;
};

using PIDDebugNotification = CKeyedNotification<CPIDDebugInfo>;
constexpr int kPIDDebugKey = 0;

class CPIDController {
 public:
  explicit CPIDController(int channel) : m_nChannel(channel) {}
  virtual ~CPIDController() = default;
  int GetChannel() const { return m_nChannel; }

  virtual double GetProportionalGain() const = 0;
  virtual double GetDerivativeGain() const = 0;
  virtual double GetIntegralGain() const = 0;
  // The base leaves the terms unchanged.
  virtual void AdjustTerms(double& /*p*/, double& /*d*/, double& /*i*/) const {}
  // The base returns the value.
  virtual double LimitOutput(double value) const { return value; }

 protected:
  double Compute(double error, double derivative, double integral);

 private:
  int m_nChannel;
};

}  // namespace GNC
