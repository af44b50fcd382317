/*
 * Turns each cycle's channel estimates into control errors with a state of active, hold or absent.
 * Calculate does the work per channel, while the derived classes supply the target and say which
 * activation bits put a channel in automatic. A change of activation takes a second path: it
 * overwrites the errors at once and reruns control without waiting for an estimate. Both paths
 * share the activation word, and the per-channel arrays remember between cycles when a channel was
 * last valid, driven, frozen or held.
 */
#include "gnc/CEC_2D.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "gnc/Engine.h"
#include "gnc/Notifications.h"
#include "gnc/Records.h"

namespace GNC {

namespace {

CChannelError2D ErrorWithState(int state) {
  CChannelError2D error;
  error.m_nState = state;
  return error;
}

// For activation 2, bit 1 gives (2 >> 1) & 1 = 1 and bit 0 gives 0.
bool Bit(unsigned activation, int bit) { return (activation >> bit) & 1u; }

// No blade target lies a thousand kilometres away; a larger one is the store's 1e308 "no value"
// marker or a corrupt value, and must not reach the valve curve, whose last point is full speed.
constexpr double kMaxTargetMagnitude = 1e6;

}  // namespace

// The listeners are the last members declared, so the state their callbacks write is initialised
// before they subscribe and outlives them on destruction.
CCEC_2D::CCEC_2D(CEngine* engine)
    : CControlErrorCalculatorBase(engine),
      m_activationListener(kActuatorActivationKey,
                           [this](const CActuatorActivationState& s) { OnActivationNotification(s); }),
      m_focusListener(kFocusTipKey, [this](const CFocusTip& tip) { m_nFocusTip = tip.m_nTip; }) {}

void CCEC_2D::OnActivationNotification(const CActuatorActivationState& state) {
  // Calculate reads m_nActivation, so it is stored first. The errors are then rewritten before
  // control runs, so that a channel leaving automatic has its hold in place for that run.
  m_nActivation = static_cast<unsigned>(state.m_nState);
  OnActuatorActivation(m_nActivation);
  if (m_pEngine) m_pEngine->RunControlAndActuation();
}

void CCEC_2D::OnActuatorActivation(unsigned activation) {
  auto* errors = m_pEngine ? dynamic_cast<CControlErrors2D*>(m_pEngine->GetPipeline().m_pControlErrors.get()) : nullptr;
  if (errors) {
    const int channels = static_cast<int>(std::min<size_t>(errors->m_vecChannels.size(), kMaxChannels));
    for (int i = 0; i < channels; ++i) {
      // Compares the previous activation with the new one. Going from 3 to 1 on a lift and tilt
      // dozer, channel 1 gets a hold; channel 0 is still in automatic but reads absent until its
      // next estimate, so an old error is not acted on twice.
      const bool bLeft = IsChannelActive(m_nPreviousActivation, i) && !IsChannelActive(activation, i);
      errors->m_vecChannels[static_cast<size_t>(i)] = ErrorWithState(bLeft ? eChannelHold : eChannelAbsent);
    }
  }
  // Updated even when there are no 2D errors to write, so the next change is compared with the
  // right state.
  m_nPreviousActivation = activation;
}

bool CCEC_2D::WentStale(int channel, double now) {
  // With a period of 0.05 s the limit is 0.15 s; long periods are capped by the watchdog limit.
  const double limit = std::min(3.0 * m_dLastPeriod[channel], CEngine::kWatchdogLimit);
  // A last valid time of 0 means the channel has had no estimate yet, so there is nothing to go
  // stale. Once the hold has been given this answers false, and the channel reads absent until a
  // valid estimate clears the flag.
  if (m_bStaleHeld[channel] || m_dLastValid[channel] == 0.0 || now - m_dLastValid[channel] <= limit) return false;
  m_bStaleHeld[channel] = true;
  return true;
}

void CCEC_2D::Announce(int channel, bool frozen) {
  // The id is copied before it is cleared, because the message that ends a freeze must still name
  // the sensor. An id of 0 publishes nothing.
  const int sensor = m_nFrozenSensor[channel];
  if (!frozen) m_nFrozenSensor[channel] = 0;
  if (sensor != 0) FeedbackFrozenNotification::Publish(kFeedbackFrozenKey, CFeedbackFrozen{sensor, frozen});
}

bool CCEC_2D::StaysFrozen(int channel, const CEstimates2D& estimates) {
  if (m_dFrozenAt[channel] == 0.0) return false;
  // Exact comparison is intended: m_dFrozenAt is a copy of this same field, so any difference
  // means that the steady time restarted.
  if (estimates.m_vecChannels[static_cast<size_t>(channel)].m_dSteadySince == m_dFrozenAt[channel]) return true;
  m_dFrozenAt[channel] = 0.0;  // the reading moved: the sensor is live again
  m_bFrozenHeld[channel] = false;
  Announce(channel, false);
  return false;
}

bool CCEC_2D::IsFrozen(int channel, const CEstimates2D& estimates, double now) {
  // This must come first. A frozen channel is held and its controller stops driving, so the
  // driving test below would otherwise release it while the reading is still stuck.
  if (StaysFrozen(channel, estimates)) return true;
  const CChannelEstimate2D& estimate = estimates.m_vecChannels[static_cast<size_t>(channel)];
  const double steady = estimate.m_dSteadySince;
  const CControllerBase* controller = m_pEngine ? m_pEngine->GetPipeline().m_pCTL.get() : nullptr;
  if (!controller || !controller->IsDrivingChannel(static_cast<size_t>(channel))) {
    // The driving clock restarts after a pause, so separate short movements do not add up to a
    // freeze.
    m_dDrivenSince[channel] = 0.0;
    return false;
  }
  if (m_dDrivenSince[channel] == 0.0) m_dDrivenSince[channel] = now;
  // Both the steady reading and the driving must have lasted longer than the limit. Steady since
  // 5.0 and driven since 7.5, the channel is not frozen at 8.2 (0.7 s) but is at 8.6 (1.1 s).
  if (steady == 0.0 || now - std::max(steady, m_dDrivenSince[channel]) <= kFrozenLimit) return false;
  // A channel made of the same frozen reading (the estimators say so by its steady-since time)
  // is frozen with it, whether or not its own valve drove.
  for (int other = 0; other < estimates.m_nChannels && other < kMaxChannels; ++other) {
    if (other == channel ||
        (estimates.IsValid(other) && estimates.m_vecChannels[static_cast<size_t>(other)].m_dSteadySince == steady)) {
      // m_bFrozenHeld is left alone, so another channel frozen here still gets its own single hold
      // when Calculate next handles it in automatic.
      m_dFrozenAt[other] = steady;
      m_nFrozenSensor[other] = estimate.m_nSteadySensor;
      Announce(other, true);
    }
  }
  // Logged once per freeze, since later cycles return at the StaysFrozen test.
  if (m_pEngine)
    m_pEngine->Log(CEngine::eLogWarning,
                   "GNC channel " + std::to_string(channel) + " feedback frozen while driven: channel held");
  return true;
}

void CCEC_2D::Calculate(const CEstimatesBase& estimates, CControlErrorBase& errors) {
  const auto* e = dynamic_cast<const CEstimates2D*>(&estimates);
  auto* out = dynamic_cast<CControlErrors2D*>(&errors);
  if (!e || !out) return;
  const double now = m_pEngine ? m_pEngine->Now() : 0.0;
  for (int i = 0; i < e->m_nChannels; ++i) {
    if (i >= kMaxChannels) throw std::out_of_range("bitset");
    if (static_cast<size_t>(i) >= out->m_vecChannels.size()) return;
    // Every channel handled starts as absent and is written at the end of the loop, so no error
    // survives from the cycle before.
    CChannelError2D error = ErrorWithState(eChannelAbsent);
    const CChannelEstimate2D& estimate = e->m_vecChannels[static_cast<size_t>(i)];
    const bool bActive = IsChannelActive(m_nActivation, i);
    // Recorded for channels outside automatic too, so that staleness is counted from the true last
    // estimate when automatic begins.
    if (e->IsValid(i)) {
      m_dLastValid[i] = now;
      // A missing or non-positive period counts as 0.1 s, because a limit of zero would make the
      // channel stale at once.
      m_dLastPeriod[i] = estimate.m_dMeasurementPeriod > 0.0 ? estimate.m_dMeasurementPeriod : 0.1;
      m_bStaleHeld[i] = false;
    }
    // Called for its effect alone: a reading that moves while the channel is in manual ends the
    // freeze and announces it.
    if (!bActive && e->IsValid(i)) StaysFrozen(i, *e);
    if (bActive && e->IsValid(i) && IsFrozen(i, *e, now)) {
      // The first cycle of a frozen reading holds, so the controller stops the valve; the channel
      // then reads absent and its valve stays where the hold left it.
      if (!m_bFrozenHeld[i]) error.m_nState = eChannelHold;
      m_bFrozenHeld[i] = true;
    } else if (bActive && e->IsValid(i)) {
      const double value = GetTarget(i) - estimate.m_dValue;
      // Both tests are needed. A NaN or infinity on either side makes the difference non-finite,
      // but 1e308 - 0.04 is finite and is caught by the magnitude alone.
      if (std::isfinite(value) && std::fabs(GetTarget(i)) < kMaxTargetMagnitude) {
        error.m_dError = value;
        error.m_nState = eChannelActive;
        error.m_dMeasurementTime = estimate.m_dMeasurementTime;
        error.m_dMeasurementPeriod = estimate.m_dMeasurementPeriod;
      } else {
        error.m_nState = eChannelHold;
      }
    } else if (bActive && (!std::isfinite(estimate.m_dValue) || WentStale(i, now))) {
      // Reached without a valid estimate. A non-finite value holds on every such cycle and is
      // tested first, so it does not use up the single hold that WentStale grants.
      error.m_nState = eChannelHold;
    }
    out->m_vecChannels[static_cast<size_t>(i)] = error;
  }
}

double CCEC_2D_LiftTilt_LiftTilt::GetTarget(int channel) const {
  const CApplicationParameters& p = m_pEngine->GetApplicationParameters();
  return channel == 0 ? p.m_dLiftTarget : channel == 1 ? p.m_dSlopeTarget : 0.0;
}
bool CCEC_2D_LiftTilt_LiftTilt::IsChannelActive(unsigned activation, int channel) const {
  return (channel == 0 || channel == 1) && Bit(activation, channel);
}

double CCEC_2D_LiftOnly_LiftTilt::GetTarget(int channel) const {
  // Channel 1 gets the lift target too, but IsChannelActive refuses that channel, so the value
  // does not become an error.
  return channel == 0 || channel == 1 ? m_pEngine->GetApplicationParameters().m_dLiftTarget : 0.0;
}
bool CCEC_2D_LiftOnly_LiftTilt::IsChannelActive(unsigned activation, int channel) const {
  return channel == 0 && Bit(activation, 0);
}

double CCEC_2D_TiltOnly_LiftTilt::GetTarget(int channel) const {
  return channel == 0 || channel == 1 ? m_pEngine->GetApplicationParameters().m_dSlopeTarget : 0.0;
}
bool CCEC_2D_TiltOnly_LiftTilt::IsChannelActive(unsigned activation, int channel) const {
  return channel == 1 && Bit(activation, 1);
}

double CCEC_2D_LiftLift_LiftLift::GetTarget(int channel) const {
  const CApplicationParameters& p = m_pEngine->GetApplicationParameters();
  return channel == 0 ? p.m_dLiftTarget : channel == 1 ? p.m_dRightLiftTarget : 0.0;
}
bool CCEC_2D_LiftLift_LiftLift::IsChannelActive(unsigned activation, int channel) const {
  return (channel == 0 || channel == 1) && Bit(activation, channel);
}

double CCEC_2D_LiftTilt_LiftLift::GetTarget(int channel) const {
  const CApplicationParameters& p = m_pEngine->GetApplicationParameters();
  return channel == 0 ? p.m_dLiftTarget : channel == 1 ? p.m_dSlopeTarget : 0.0;
}
bool CCEC_2D_LiftTilt_LiftLift::IsChannelActive(unsigned activation, int channel) const {
  // Without a sensor side no channel can be active. The test also keeps 1 - m_nSide from becoming
  // a negative shift.
  if (m_nSide != 0 && m_nSide != 1) return false;
  // The lift follows the valve on the sensor's side and the slope the opposite one. With side 1,
  // activation 2 makes the lift active and activation 1 the slope.
  if (channel == 0) return Bit(activation, m_nSide);
  if (channel == 1) return Bit(activation, 1 - m_nSide);
  return false;
}

double CCEC_2D_LiftOnly_LiftLift::GetTarget(int channel) const {
  return channel == 0 ? m_pEngine->GetApplicationParameters().m_dLiftTarget : 0.0;
}
bool CCEC_2D_LiftOnly_LiftLift::IsChannelActive(unsigned activation, int channel) const {
  if (channel != 0) return false;
  // The whole word is compared, not one bit, so activation 3 (both valves in automatic) leaves the
  // lift inactive.
  return (m_nSide == 0 && activation == 1u) || (m_nSide == 1 && activation == 2u);
}

double CCEC_2D_TiltOnly_LiftLift::GetTarget(int channel) const {
  return channel == 1 ? m_pEngine->GetApplicationParameters().m_dSlopeTarget : 0.0;
}
bool CCEC_2D_TiltOnly_LiftLift::IsChannelActive(unsigned activation, int channel) const {
  // Either valve can correct the slope, so one bit is enough.
  return channel == 1 && (Bit(activation, 0) || Bit(activation, 1));
}

}  // namespace GNC
