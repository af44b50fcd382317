/*
 * Tunes the gains of one channel of the 2D dozer controller. The constructor reads the request,
 * picks channel and parameters and builds the procedure; with no procedure the object drives
 * nothing and Tick reports the refusal. In each cycle Compute first ends a run whose strike is not
 * finite, then the base class steps the channels through StepChannel, which hands the strike to
 * the procedure and returns either its velocity or the PID's. Tick passes the time on and watches
 * for strikes that stop coming. The outcome comes back through OnAutotuneResult, which stores the
 * gains or puts the old ones back.
 */
#include "gnc/Controller2DAutotune.h"

#include <algorithm>
#include <cmath>

#include "gnc/AutotuneRequests.h"
#include "gnc/Engine.h"
#include "gnc/Notifications.h"
#include "host/mfc/String.h"

namespace GNC {

bool CCTL_2D_Autotune::ParametersFor(int kind, int channel, double s, CAutotuneParameters* p) {
  if (kind == eSensorAngle) {
    // The angle sensor's block leaves the Kd exponent and the slew speed open: those of the
    // laser block.
    *p = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 2.0, 0.05, 1.0, 1.0, 1.0, 1.0};
    return true;
  }
  if (kind != eSensorLaserMast && kind != eSensorLaser) return false;
  constexpr double kKdCoefficient = 0.011636363636363636;
  if (channel == 0)
    *p = {5.47, 0.002, 0.0, 0.045, 0.78, kKdCoefficient, 2.0, 0.05, 3.24e-6, 0.005, 1.0, 0.0};
  else
    *p = {5.47, 0.002 / s, 0.95, 0.025 / s, 0.78, kKdCoefficient, 2.0, 0.05 / s, 6.48e-6 / (s * s), 0.005 / s, s, 0.0};
  return true;
}

CCTL_2D_Autotune::CCTL_2D_Autotune(CEngine* engine, const std::vector<CGainCategory>& categories,
                                   const std::vector<std::string>& masterGainKeys, const CSensorRecord& elevationSensor,
                                   double scale, store::CAppSettings& store)
    : CCTL_2D(engine, categories, masterGainKeys, store),
      m_dScale(scale == 0.0 || scale >= 20000.0 || !std::isfinite(scale) ? 1.0 : scale),
      m_nSensorKind(elevationSensor.m_nKind) {
  const uint8_t request = CAutotuneRequests::Get(CAutotuneRequests::kRunKey);
  if (request & CAutotuneRequests::kTuneChannel0)
    m_nTunedChannel = 0;
  else if (request & CAutotuneRequests::kTuneChannel1)
    m_nTunedChannel = 1;
  // These blocks do not use the scale, so GetScale reports 1 for them.
  if (m_nSensorKind == eSensorAngle || m_nTunedChannel == 0) m_dScale = 1.0;
  CAutotuneParameters parameters;
  // The test for a negative channel has to come before the casts to size_t. Returning here leaves
  // m_pProcedure null, which the other methods take as nothing to tune.
  if (m_nTunedChannel < 0 || static_cast<size_t>(m_nTunedChannel) >= m_vecControllers.size() ||
      !ParametersFor(m_nSensorKind, m_nTunedChannel, m_dScale, &parameters))
    return;
  m_pProcedure = std::make_unique<CAutotuneProcedure>(m_pEngine, this, parameters,
                                                      *m_vecControllers[static_cast<size_t>(m_nTunedChannel)], store);
  if (m_pEngine) {
    const CApplicationParameters& block = m_pEngine->GetApplicationParameters();
    m_pProcedure->SetLimitBand(block.m_dAutotuneLower, block.m_dAutotuneUpper);
  }
}

CCTL_2D_Autotune::~CCTL_2D_Autotune() {
  // The procedure puts back what a run still going changed while the controllers still exist.
  m_pProcedure.reset();
}

void CCTL_2D_Autotune::Publish(int state, int value) const {
  AutotuneProgressNotification::Publish(kAutotuneProgressKey, {state, value});
}

// A period of 0.1 s gives a limit of 0.3 s. Before a usable period is known, the watchdog limit
// stands alone.
double CCTL_2D_Autotune::StrikeLimit() const {
  if (!std::isfinite(m_dStrikePeriod) || m_dStrikePeriod <= 0.0) return CEngine::kWatchdogLimit;
  return std::min(3.0 * m_dStrikePeriod, CEngine::kWatchdogLimit);
}

void CCTL_2D_Autotune::Tick(double now) {
  if (!m_pProcedure) {
    // Nothing can be tuned: say so once, so the run ends instead of waiting.
    if (!m_bRefusalReported) {
      m_bRefusalReported = true;
      CString line;
      line.Format("AT: FAILURE Channel %d with sensor kind %d cannot be tuned", m_nTunedChannel, m_nSensorKind);
      if (m_pEngine) m_pEngine->Log(CEngine::eLogError, line.str());
      Publish(CAutotuneProgress::eEndedWithoutGains, 0);
    }
    return;
  }
  m_pProcedure->Tick(now);
  // The tick itself may have ended the run, so its state is asked again. A strike time of 0 means
  // none has come yet, and there is nothing to measure from.
  if (m_pProcedure && m_pProcedure->IsRunning() && m_dLastStrikeTime != 0.0 &&
      now - m_dLastStrikeTime > StrikeLimit()) {
    CString line;
    line.Format("AT: FAILURE No new strike for %.3lf s", now - m_dLastStrikeTime);
    m_pProcedure->Fail(line.str());
  }
}

void CCTL_2D_Autotune::Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
                               CActuatorVelocityBase& velocities) {
  // The 2D step holds a channel whose error is not finite without stepping it; a run must end then.
  const auto& in = static_cast<const CControlErrors2D&>(errors).m_vecChannels;
  if (m_pProcedure && m_pProcedure->IsRunning() && m_nTunedChannel >= 0 &&
      static_cast<size_t>(m_nTunedChannel) < in.size()) {
    const CChannelError2D& error = in[static_cast<size_t>(m_nTunedChannel)];
    // Only an active channel counts: an absent one may carry any error without ending the run.
    if (error.m_nState == eChannelActive && !std::isfinite(error.m_dError))
      m_pProcedure->Fail("AT: FAILURE Strike not finite");
  }
  CCTL_2D::Compute(estimates, errors, velocities);
}

double CCTL_2D_Autotune::StepChannel(CLegacyPIDController& controller, const CChannelError2D& error) {
  // The channel number is not passed in, so the tuned channel is recognised by its controller's
  // address.
  const bool bTuned = m_nTunedChannel >= 0 && static_cast<size_t>(m_nTunedChannel) < m_vecControllers.size() &&
                      &controller == m_vecControllers[static_cast<size_t>(m_nTunedChannel)].get();
  if (!bTuned || !m_pProcedure || !m_pProcedure->IsRunning()) return 0.0;
  // A cycle that repeats an old measurement still steps the procedure but does not renew the
  // strike time, so a frozen sensor runs into the limit.
  if (m_dLastStrikeTime == 0.0 || error.m_dMeasurementTime > m_dLastStrikeMeasurement) {
    m_dLastStrikeTime = m_pEngine ? m_pEngine->Now() : 0.0;
    m_dLastStrikeMeasurement = error.m_dMeasurementTime;
    m_dStrikePeriod = error.m_dMeasurementPeriod;
  }
  // The step may end the run, and the result may go out from inside it.
  const CAutotuneStep step = m_pProcedure->Step(error.m_dError);
  if (!step.m_bClosedLoop) {
    m_bHandOver = true;
    return step.m_dValue;
  }
  // Without the reset the PID would take its derivative against a strike from before the move. The
  // flag starts true, so the first closed-loop step resets too.
  if (m_bHandOver) {
    controller.Reset();
    m_bHandOver = false;
  }
  const double velocity = controller.Step(error.m_dMeasurementPeriod, step.m_dValue, false);
  m_pProcedure->LogClosedLoopStep(error.m_dError);
  return velocity;
}

void CCTL_2D_Autotune::OnAutotuneResult(const CAutotuneResult& result) {
  if (result.m_nCode == CAutotuneResult::eFailure) {
    Publish(CAutotuneProgress::eEndedWithoutGains, 0);
    return;
  }
  if (result.m_nCode != CAutotuneResult::eSuccess || m_nTunedChannel < 0) return;
  const CGainCategory& category = m_vecCategories[static_cast<size_t>(m_nTunedChannel)];
  const CPIDGains& g = result.m_gains;
  const double values[] = {g.m_dPositiveKP, g.m_dPositiveKD, g.m_dPositiveKI,
                           g.m_dNegativeKP, g.m_dNegativeKD, g.m_dNegativeKI};
  const EGainParameter keys[] = {eGainPositiveKP, eGainPositiveKD, eGainPositiveKI,
                                 eGainNegativeKP, eGainNegativeKD, eGainNegativeKI};
  // All six gains are checked before the first is written, so a bad sixth gain cannot leave five
  // new ones behind.
  for (size_t i = 0; i < std::size(keys); ++i) {
    const store::CKeyID<double>& key = category.m_keys[keys[i]];
    if (!key.IsBound() || !std::isfinite(values[i]) || !key.IsValueInRange(values[i])) {
      CString line;
      line.Format("AT: FAILURE Tuned gain %s = %.15lg lies outside its limits", GainParameterName(keys[i]), values[i]);
      if (m_pEngine) m_pEngine->Log(CEngine::eLogError, line.str());
      if (m_pProcedure) m_pProcedure->RestoreSaved();
      Publish(CAutotuneProgress::eEndedWithoutGains, 0);
      return;
    }
  }
  {
    store::CChangeSet changeSet;
    for (size_t i = 0; i < std::size(keys); ++i) category.m_keys[keys[i]].SetValue(values[i], &changeSet);
    changeSet.Commit();
  }
  const store::CKeyID<double> master = m_vecControllers[static_cast<size_t>(m_nTunedChannel)]->GetMasterGainKey();
  // Written after the commit and outside the change set; an unbound master key is skipped.
  if (master.IsBound()) master.SetValue(1.0, nullptr);
  Publish(CAutotuneProgress::eEndedWithGains, 0);
}

void CCTL_2D_Autotune::OnAutotuneProgress(int percent) { Publish(CAutotuneProgress::eInProgress, percent); }

}  // namespace GNC
