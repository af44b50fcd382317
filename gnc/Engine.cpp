/*
 * Runs a control pipeline from estimates through control errors and velocities to actuator
 * commands, and publishes those to listeners. Initialise must succeed before anything runs; after
 * that RunCycle works the steps, while CheckCycleTiming separately looks for late ticks and old
 * estimates. The two meet in the freshness and driving flags: PublishCommands zeroes commands
 * without a fresh estimate and records whether anything drives, and StopActuators uses that record
 * to send neutral once. The neutral list belongs to the current pipeline, so a stop must come
 * before a swap.
 */
#include "gnc/Engine.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "gnc/ActuatorCommandNotification.h"
#include "gnc/EngineSettingsKeys.h"
#include "gnc/MachineDefinition.h"
#include "host/mfc/String.h"

namespace GNC {

// Defined here because the header only forward-declares CMachineDefinition, and destroying or
// moving its unique_ptr needs the complete type.
CPipeline::CPipeline() = default;
CPipeline::~CPipeline() = default;
CPipeline::CPipeline(CPipeline&&) noexcept = default;
CPipeline& CPipeline::operator=(CPipeline&&) noexcept = default;

namespace {

enum EStep { eStepSE = 0, eStepCEC = 1, eStepCTL = 2, eStepActInt = 3 };

// The arguments go to a printf-style format, so strings must be passed as c_str().
template <typename... Args>
std::string Format(const char* format, Args... args) {
  CString text;
  text.Format(format, args...);
  return text.str();
}

}  // namespace

CEngine::CEngine(double cyclePeriod, double tolerancePercent, std::shared_ptr<CTimeSource> timeSource, LogCallback log)
    : m_dCyclePeriod(cyclePeriod),
      m_dLateThreshold((1.0 + tolerancePercent / 100.0) * cyclePeriod),
      m_pTimeSource(timeSource ? std::move(timeSource) : std::make_shared<CTimeSource>()),
      m_fnLog(std::move(log)) {
  // Whatever builds the pipeline, its components find the engine keys declared.
  RegisterEngineSettingsKeys();
}

CEngine::~CEngine() { StopActuators(true); }

void CEngine::Log(int level, const std::string& text) const {
  if (m_fnLog) m_fnLog(level, text);
}

// Reset stops and empties the old pipeline before the new one is built, so definition must not be
// the object GetMachineDefinition returns. The pipeline keeps its own clone, and a null clone, a
// false result or an exception all count as a failed build.
bool CEngine::Initialise(const CMachineDefinition& definition, const CApplicationParameters& parameters) {
  Reset();
  m_parameters = parameters;
  CPipeline built;
  built.m_pDefinition = definition.Clone();
  bool bBuilt = false;
  if (built.m_pDefinition) {
    try {
      bBuilt = built.m_pDefinition->CreateComponents(*this, built);
    } catch (...) {
      bBuilt = false;
    }
  }
  Log(eLogInformation, Format("GNC Components %s,%s,%s,%s,%s", ComponentName(built.m_pSE.get()).c_str(),
                              ComponentName(built.m_pCEC.get()).c_str(), ComponentName(built.m_pCTL.get()).c_str(),
                              ComponentName(built.m_pActInt.get()).c_str(), ComponentName(built.m_pADC.get()).c_str()));
  // A failed build is dropped whole: nothing of it, and nothing of the old pipeline, commands.
  SwapPipeline(bBuilt ? std::move(built) : CPipeline());
  m_bInitialised = bBuilt;
  return m_bInitialised;
}

void CEngine::Reset() {
  StopActuators(true);
  m_bInitialised = false;
  SwapPipeline(CPipeline());
  Log(eLogInformation, "GNC Initialisation");
}

// Replaces the neutral list as well, after which the old actuator ids can no longer be stopped;
// Reset therefore stops them first. Countdowns of 1 make every step due on its first call.
void CEngine::SwapPipeline(CPipeline&& pipeline) {
  m_pipeline = std::move(pipeline);
  for (int& countdown : m_nCountdowns) countdown = 1;
  m_vecNeutral.clear();
  if (m_pipeline.m_pCommands) {
    m_vecNeutral = m_pipeline.m_pCommands->m_vecCommands;
    for (CActuatorCommand& command : m_vecNeutral) command = {command.m_nActuatorId, 0.0, true};
  }
  m_vecInForce.assign(m_vecNeutral.size(), 0.0);
  m_bDriving = false;
  m_bFreshEstimate = false;
  m_dLastEstimateTime = 0.0;
}

std::string CEngine::GetChannelMasterGainKey(size_t channel) const {
  return channel < m_pipeline.m_vecMasterGainKeys.size() ? m_pipeline.m_vecMasterGainKeys[channel] : std::string();
}

// With a divider of 3 the step runs on calls 1, 4 and 7. Callers test this last, after the null
// checks, so a step with missing parts does not use up its countdown.
bool CEngine::Due(int step) {
  if (--m_nCountdowns[step] > 0) return false;
  m_nCountdowns[step] = m_pipeline.m_nDividers[step] > 0 ? m_pipeline.m_nDividers[step] : 1;
  m_dStepTimes[step] = Now();
  return true;
}

// A period of 0.05 s gives 0.15 s, one of 0.2 s is capped at 0.3 s, and a zero or non-finite
// period falls back to the cap.
double CEngine::WatchdogLimit() const {
  const double period = m_pipeline.m_pEstimates ? m_pipeline.m_pEstimates->GetMeasurementPeriod() : 0.0;
  if (!std::isfinite(period) || period <= 0.0) return kWatchdogLimit;
  return std::min(3.0 * period, kWatchdogLimit);
}

void CEngine::RunCycle() {
  try {
    m_dCycleStartTime = Now();
    CPipeline& p = m_pipeline;
    if (p.m_pSE && p.m_pEstimates && Due(eStepSE)) {
      // Clearing first keeps the last sample from passing as a new one when the estimator has
      // nothing to add.
      p.m_pEstimates->Clear();
      p.m_pSE->Estimate(*p.m_pEstimates);
      if (p.m_pEstimates->HasValidEstimate()) {
        m_dLastEstimateTime = m_dStepTimes[eStepSE];
        m_bFreshEstimate = true;
      }
    }
    if (p.m_pCEC && p.m_pEstimates && p.m_pControlErrors && Due(eStepCEC))
      p.m_pCEC->Calculate(*p.m_pEstimates, *p.m_pControlErrors);
    RunControlAndActuationSteps();
    if (p.m_pADC && p.m_pEstimates && p.m_pEstimates3D) {
      p.m_pADC->Calculate(*p.m_pEstimates, *p.m_pEstimates3D);
      if (p.m_pControlErrors) p.m_pADC->OnControlErrors(*p.m_pControlErrors);
    }
  } catch (const std::exception& e) {
    Log(eLogError, Format("GNC cycle failed: %s", e.what()));
    StopActuators(false);
  } catch (...) {
    Log(eLogError, "GNC cycle failed");
    StopActuators(false);
  }
}

// Runs the last two steps without a new estimate. It shares their countdowns with RunCycle, so
// calls to either bring the next due run closer.
void CEngine::RunControlAndActuation() {
  try {
    RunControlAndActuationSteps();
  } catch (...) {
    Log(eLogError, "GNC control step failed");
    StopActuators(false);
  }
}

void CEngine::RunControlAndActuationSteps() {
  CPipeline& p = m_pipeline;
  if (p.m_pCTL && p.m_pEstimates && p.m_pControlErrors && p.m_pVelocities && Due(eStepCTL))
    p.m_pCTL->Compute(*p.m_pEstimates, *p.m_pControlErrors, *p.m_pVelocities);
  if (p.m_pActInt && p.m_pVelocities && p.m_pCommands && Due(eStepActInt)) {
    p.m_pActInt->Convert(*p.m_pVelocities, *p.m_pCommands);
    PublishCommands();
  }
}

// Driving is judged over the commands in force, not just this list: if valve 0 gets 0 while valve
// 1 is not marked valid and still stands at 5, the engine counts as driving and a later stop is
// still sent.
void CEngine::PublishCommands() {
  CActuatorCommandList& commands = m_pipeline.m_pCommands->m_vecCommands;
  bool bAnyValid = false;
  bool bDrives = false;
  // Without an estimate inside the watchdog limit nothing drives: a stale or absent estimate holds.
  const bool bFresh = m_bFreshEstimate && Now() - m_dLastEstimateTime <= WatchdogLimit();
  for (size_t i = 0; i < commands.size(); ++i) {
    CActuatorCommand& command = commands[i];
    if (!command.m_bValid) continue;
    bAnyValid = true;
    if (!std::isfinite(command.m_dCommand) || !bFresh) command.m_dCommand = 0.0;
    if (i < m_vecInForce.size()) m_vecInForce[i] = command.m_dCommand;
  }
  for (double inForce : m_vecInForce) bDrives = bDrives || inForce != 0.0;
  if (!bAnyValid) return;
  const bool bDelivered = CActuatorCommandNotification::Publish(kActuatorCommandKey, commands);
  // Cleared so that an entry the actuator interface skips next time is not sent again.
  for (CActuatorCommand& command : commands) command.m_bValid = false;
  m_bDriving = bDrives;
  // Some listener may have missed the list, so neutral is forced even if the list held only zeros.
  if (!bDelivered) {
    Log(eLogError, "GNC actuator command listener failed");
    StopActuators(true);
  }
}

// Clearing the flag before publishing is what makes repeated unforced stops send a single list.
// Without command entries there is nothing to send.
void CEngine::StopActuators(bool always) {
  if (m_vecNeutral.empty() || !(always || m_bDriving)) return;
  m_bDriving = false;
  std::fill(m_vecInForce.begin(), m_vecInForce.end(), 0.0);
  CActuatorCommandNotification::Publish(kActuatorCommandKey, m_vecNeutral);
}

bool CEngine::CheckCycleTiming() {
  if (!m_bInitialised) return false;
  const double now = Now();
  if (m_dLastTickTime != 0.0) {
    // Lateness is counted beyond the period: with 0.1 s and 50 percent the threshold is 0.15 s, so
    // an interval must exceed 0.25 s. The first tick has no predecessor and is not judged.
    const double late = now - m_dLastTickTime - m_dCyclePeriod;
    if (late > m_dLateThreshold) {
      Log(eLogWarning, Format("GNC Arythmea %.15lg s", late));
      m_bFreshEstimate = false;
      StopActuators(false);
    }
  }
  // Catches estimates that stop while ticks stay punctual; PublishCommands cannot, as it may no
  // longer be called.
  if (m_bDriving && now - m_dLastEstimateTime > WatchdogLimit()) {
    m_bFreshEstimate = false;
    StopActuators(false);
  }
  m_dLastTickTime = now;
  CPipeline& p = m_pipeline;
  try {
    if (p.m_pSE) p.m_pSE->Tick(m_dLastTickTime);
    if (p.m_pCEC) p.m_pCEC->Tick(m_dLastTickTime);
    if (p.m_pCTL) p.m_pCTL->Tick(m_dLastTickTime);
    if (p.m_pActInt) p.m_pActInt->Tick(m_dLastTickTime);
    if (p.m_pADC) p.m_pADC->Tick(m_dLastTickTime);
  } catch (...) {
    Log(eLogError, "GNC tick failed");
    StopActuators(false);
  }
  return true;
}

std::string CEngine::DescribeComponents() const {
  const CPipeline& p = m_pipeline;
  std::string text = Format("GNC Components \n\tSE: %s\n\tCEC: %s\n\tCTL: %s\n\tACT_INT: %s\n\tADC: %s\n",
                            ComponentName(p.m_pSE.get()).c_str(), ComponentName(p.m_pCEC.get()).c_str(),
                            ComponentName(p.m_pCTL.get()).c_str(), ComponentName(p.m_pActInt.get()).c_str(),
                            ComponentName(p.m_pADC.get()).c_str());
  const CSubSystemBase* components[] = {p.m_pSE.get(), p.m_pCEC.get(), p.m_pCTL.get(), p.m_pActInt.get(),
                                        p.m_pADC.get()};
  for (const CSubSystemBase* component : components)
    if (component) text += component->Describe();
  return text;
}

}  // namespace GNC
