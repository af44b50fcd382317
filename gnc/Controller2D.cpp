/*
 * Turns channel errors into cylinder velocities, with one PID controller per gain category. The
 * base Compute steps channels that are active and finite, gives other present channels a valid
 * zero, and leaves absent ones invalid. The decoupling class runs that first, then treats the
 * first two outputs as elevation and cross slope, pairs them in time and mixes them onto two
 * cylinders. Activation and blade rotation arrive by subscription between calls and are kept in
 * members for the next Compute.
 */
#include "gnc/Controller2D.h"

#include <cmath>

#include "gnc/Engine.h"
#include "host/mfc/String.h"

namespace GNC {

// The unit key is set up in the store by this call, while another name is merely looked up, so a
// misspelt setting stays unbound and is not created.
store::CKeyID<double> FindMasterGain(store::CAppSettings& store, const std::string& name) {
  // An unbound key (no name, or a name the store does not hold) reads 0: the channel stays still.
  store::CKeyID<double> key;
  if (name == kUnitMasterGainKey)
    key.Initialise(store, name, store::MakeKeyAttributes(1.0, 1.0, 1.0, kNoValue, kNoValue));
  else if (!name.empty())
    key.Find(store, name);
  return key;
}

namespace {

// The decoupling ratio; NaN when x = y or x = -y (to rounding), where it has no meaning.
double Ratio(double numerator, double denominator, double x, double y) {
  // The limit scales with x and y: for x = y = 0.5, x - y is 0 and fails against 1e-9. The negated
  // comparison also catches a NaN denominator, and an infinite x from a spacing of 0.
  if (!(std::fabs(denominator) > 1e-9 * (std::fabs(x) + std::fabs(y)))) return std::nan("");
  return numerator / denominator;
}

}  // namespace

CCTL_2D::CCTL_2D(CEngine* engine, const std::vector<CGainCategory>& categories,
                 const std::vector<std::string>& masterGainKeys, store::CAppSettings& store)
    : CControllerBase(engine),
      m_store(store),
      m_vecCategories(categories),
      m_vecActive(categories.size(), false),
      m_vecDemand(categories.size(), 0.0) {
  // Controllers are stored in category order, so one index serves the category, controller, error
  // and output of a channel. A missing master gain name counts as empty.
  for (size_t i = 0; i < m_vecCategories.size(); ++i) {
    auto controller = std::make_shared<CLegacyPIDController>(static_cast<int>(i));
    const std::string name = i < masterGainKeys.size() ? masterGainKeys[i] : std::string();
    LoadGainCategory(m_vecCategories[i], FindMasterGain(store, name), *controller);
    m_vecControllers.push_back(std::move(controller));
  }
  for (size_t i = 0; i < m_vecControllers.size(); ++i) {
    const CLegacyPIDController& controller = *m_vecControllers[i];
    const CPIDGains& g = controller.GetGains();
    // The log shows effective gains: a KP of 2 with a master gain of 0.5 is written as 1.
    const double master = controller.GetMasterGain();
    CString line;
    line.Format("GNC Channel %d gains category (%S) : (%lf,%lf,%lf) -(%lf,%lf,%lf)", static_cast<int>(i),
                m_vecCategories[i].m_strName.c_str(), master * g.m_dPositiveKP, master * g.m_dPositiveKI,
                master * g.m_dPositiveKD, master * g.m_dNegativeKP, master * g.m_dNegativeKI, master * g.m_dNegativeKD);
    if (m_pEngine) m_pEngine->Log(CEngine::eLogInformation, line.str());
    if (!controller.GetMasterGainKey().IsBound() && m_pEngine) {
      // Its gains are scaled by 0: say why the channel will not move.
      line.Format("GNC Channel %d has no master gain setting (%s)", static_cast<int>(i),
                  i < masterGainKeys.size() ? masterGainKeys[i].c_str() : "");
      m_pEngine->Log(CEngine::eLogError, line.str());
    }
  }
}

double CCTL_2D::StepChannel(CLegacyPIDController& controller, const CChannelError2D& error) {
  return controller.Step(error.m_dMeasurementPeriod, error.m_dError, false);
}

// Both casts are unchecked, so the caller must pass CControlErrors2D and CActuatorVelocities. The
// loop ends at the shortest list, and outputs beyond it stay invalid.
void CCTL_2D::Compute(const CEstimatesBase& /*estimates*/, const CControlErrorBase& errors,
                      CActuatorVelocityBase& velocities) {
  auto& out = static_cast<CActuatorVelocities&>(velocities).m_vecChannels;
  const auto& in = static_cast<const CControlErrors2D&>(errors).m_vecChannels;
  for (CChannelVelocity& velocity : out) velocity = {0.0, false, 0.0};
  for (size_t i = 0; i < m_vecCategories.size() && i < in.size() && i < out.size(); ++i) {
    const CChannelError2D& error = in[i];
    if (error.m_nState == eChannelAbsent) {
      // Nothing is written: the valve keeps the command before, and so does the demand.
      m_vecActive[i] = false;
      continue;
    }
    const bool bFinite = std::isfinite(error.m_dError) && std::isfinite(error.m_dMeasurementPeriod);
    double velocity = 0.0;
    if (error.m_nState == eChannelActive && bFinite) {
      // A channel coming back to active starts afresh: nothing wound up before drives now.
      if (!m_vecActive[i]) m_vecControllers[i]->Reset();
      velocity = StepChannel(*m_vecControllers[i], error);
      m_vecActive[i] = true;
      // A finite error can still overflow in the controller. Clearing the active flag makes the
      // next good sample reset it, so an infinite sum is not carried on.
      if (!std::isfinite(velocity)) {
        velocity = 0.0;
        m_vecActive[i] = false;
      }
    } else {
      m_vecActive[i] = false;
    }
    m_vecDemand[i] = velocity;
    // Valid even when the velocity is 0, because a valid zero stops the valve while an invalid
    // entry leaves it moving as before.
    out[i] = {velocity, true, std::isfinite(error.m_dMeasurementTime) ? error.m_dMeasurementTime : 0.0};
  }
}

// The keys of all categories go into one change set and are committed together. Master gains are
// not touched.
void CCTL_2D::RestoreDefaultGains() {
  store::CChangeSet changeSet;
  for (const CGainCategory& category : m_vecCategories)
    for (const store::CKeyID<double>& key : category.m_keys) key.SetToDefault(&changeSet);
  changeSet.Commit();
}

std::string CCTL_2D::Describe() const {
  std::string text;
  for (size_t i = 0; i < m_vecControllers.size(); ++i) {
    CString line;
    line.Format("\nGNC Channel %d gains category : %S", static_cast<int>(i), m_vecCategories[i].m_strName.c_str());
    text += line.str() + m_vecControllers[i]->Describe();
  }
  return text;
}

CCTL_2D_Decoupling::CCTL_2D_Decoupling(CEngine* engine, const std::vector<CGainCategory>& categories,
                                       const std::vector<std::string>& masterGainKeys, int side, double aFrameDistance,
                                       double cylinderSpacing, int rotationSensorId, store::CAppSettings& store)
    : CCTL_2D(engine, categories, masterGainKeys, store),
      m_nSide(side),
      m_dAFrameDistance(aFrameDistance),
      m_dCylinderSpacing(cylinderSpacing),
      m_activationSubscription(kActuatorActivationKey, [this](const CActuatorActivationState& state) {
        // Marks a valve whose bit goes from set to clear: from state 3 to 1, the second valve gets
        // a pending stop. The old state is needed for this, so it is overwritten last.
        for (unsigned side = 0; side < 2; ++side)
          if ((m_nActivation & (1u << side)) && !(state.m_nState & (1u << side))) m_bStopPending[side] = true;
        m_nActivation = state.m_nState;
      }) {
  if (m_pEngine)
    for (int gain = 0; gain < 6; ++gain)
      m_masterGains[gain] = FindMasterGain(store, m_pEngine->GetApplicationParameters().m_strMasterGainKeys[gain]);
  // Identifier 0 means no rotation sensor; m_rotation then keeps its initial value.
  if (rotationSensorId != 0)
    m_pRotationSubscription = std::make_unique<CKeyedSubscription<CSensorDataAngle>>(
        rotationSensorId, [this](const CSensorDataAngle& sample) { m_rotation = sample; });
}

void CCTL_2D_Decoupling::Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
                                 CActuatorVelocityBase& velocities) {
  CCTL_2D::Compute(estimates, errors, velocities);
  auto& out = static_cast<CActuatorVelocities&>(velocities).m_vecChannels;
  if (out.size() < 2 || GetChannelCount() < 2) {
    for (CChannelVelocity& velocity : out) velocity = {0.0, false, 0.0};
    return;
  }
  // Copied because the output list is cleared and rewritten further down.
  const CChannelVelocity o0 = out[0];
  const CChannelVelocity o1 = out[1];
  // Pair the elevation output (A) with the cross-slope output (B) when they are close in time;
  // the differences are signed, so an older fresh output always pairs.
  double a = 0.0;
  // If the other channel's latest output is too old to pair, both values stay 0 and the mixed
  // terms command no motion.
  double b = 0.0;
  if (o0.m_bValid) {
    if (o0.m_dMeasurementTime - m_latest[1].m_dMeasurementTime < kPairingWindow) {
      a = o0.m_dVelocity;
      b = m_latest[1].m_dVelocity;
    }
    m_latest[0] = o0;
  }
  // When both outputs are fresh, this block sees the elevation just stored above, so a pair within
  // the window consists of the two new values.
  if (o1.m_bValid) {
    if (o1.m_dMeasurementTime - m_latest[0].m_dMeasurementTime < kPairingWindow) {
      b = o1.m_dVelocity;
      a = m_latest[0].m_dVelocity;
    }
    m_latest[1] = o1;
  }
  double c0 = 0.0, c1 = 0.0;
  bool f0 = false, f1 = false;
  using Valves = CActuatorActivationState;
  // Masked to the two valve bits, so other bits in the state cannot affect the comparisons.
  const unsigned state = m_nActivation & Valves::eFirstAndSecond;
  // With a single valve active there is nothing to mix: it follows elevation on the controlled
  // side, or slope on the other. Slope acts with opposite signs on the two cylinders: an output of
  // 0.1 at gain 1 gives -0.1 on the first and 0.1 on the second.
  if (state == Valves::eFirstValve) {
    if (m_nSide == 0) {
      c0 = MasterGain(eGainLift) * o0.m_dVelocity;
      f0 = o0.m_bValid;
    } else {
      c0 = -MasterGain(eGainTilt) * o1.m_dVelocity;
      f0 = o1.m_bValid;
    }
  } else if (state == Valves::eSecondValve) {
    if (m_nSide == 1) {
      c1 = MasterGain(eGainRight) * o0.m_dVelocity;
      f1 = o0.m_bValid;
    } else {
      c1 = MasterGain(eGainTilt) * o1.m_dVelocity;
      f1 = o1.m_bValid;
    }
  } else if (state == Valves::eFirstAndSecond) {
    f0 = o0.m_bValid;
    f1 = o1.m_bValid;
    // At rotation 0, y is 0 and the ratio is 1, so elevation moves both cylinders alike. With
    // spacing 2, A-frame distance 6 and an angle of 0.5 rad, x is about 0.439 and y 0.040, giving
    // a ratio near 0.83 for side 0 and its inverse, 1.20, for side 1.
    const double x = std::cos(m_rotation.m_dAngle) / m_dCylinderSpacing;
    const double y = std::sin(m_rotation.m_dAngle) / (2.0 * m_dAFrameDistance);
    if (m_nSide == 0) {
      const double ratio = Ratio(x - y, x + y, x, y);
      c0 = MasterGain(eGainLeft) * a;
      c1 = MasterGain(eGainDecoupling) * ratio * a + MasterGain(eGainTilt) * b;
      f0 = f0 || o1.m_bValid;
    } else {
      const double ratio = Ratio(x + y, x - y, x, y);
      c0 = MasterGain(eGainDecoupling) * ratio * a - MasterGain(eGainTilt) * b;
      c1 = MasterGain(eGainRight) * a;
      f1 = f1 || o0.m_bValid;
    }
  }
  // A ratio that is not finite (x = -y or x = y, a spacing or A-frame distance of 0) or any other
  // non-finite term holds its cylinder.
  if (!std::isfinite(c0)) c0 = 0.0;
  if (!std::isfinite(c1)) c1 = 0.0;
  // The mixed commands may combine samples of different ages, so they carry the engine's present
  // time.
  const double now = m_pEngine ? m_pEngine->Now() : 0.0;
  for (CChannelVelocity& velocity : out) velocity = {0.0, false, 0.0};
  if (f0) out[0] = {c0, true, now};
  if (f1) out[1] = {c1, true, now};
  // A withdrawn valve may get no command from the mixing above, and would then keep its last one.
  // It is sent one valid zero, and the flag is cleared so that this happens once per withdrawal.
  for (size_t side = 0; side < 2; ++side) {
    if (m_bStopPending[side] && !out[side].m_bValid) out[side] = {0.0, true, now};
    m_bStopPending[side] = false;
  }
}

std::string CCTL_2D_Decoupling::Describe() const {
  CString text;
  text.Format("\n\nCross-coupling parameters:\n\tLeft = %lf\n\tRight = %lf\n\tSlope = %lf\n\tDecoupling = %lf",
              MasterGain(eGainLeft), MasterGain(eGainRight), MasterGain(eGainTilt), MasterGain(eGainDecoupling));
  return text.str() + CCTL_2D::Describe();
}

}  // namespace GNC
