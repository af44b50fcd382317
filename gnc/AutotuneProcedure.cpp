/*
 * Tunes a controller's raise and lower gains by repeated slews, one side at a time, starting from
 * a high Kp and reducing it until the blade no longer overshoots or arrives too fast. Each Step
 * takes the current strike, runs one state of the side under test and returns either an open-loop
 * velocity or the strike for the controller to act on. A trial runs from positioning through a
 * wait for stability and a closed-loop slew to the overshoot check, which repeats the trial,
 * lowers the gains or accepts the side. Tick is a separate watchdog on the time spent in one
 * state. The trial writes to the live controller and master gain setting, so the values found at
 * construction are kept and put back on failure or early destruction.
 */
#include "gnc/AutotuneProcedure.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "gnc/Engine.h"
#include "host/mfc/String.h"

namespace GNC {

namespace {

constexpr const char* kVerboseKey = "Machine.GNC.VerboseAutotuneOutput";

// The attribute makes the compiler check the arguments against the format string: argument 1 is
// the format, and the variable ones start at 2.
__attribute__((format(printf, 1, 2))) std::string Text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  CString text;
  text.FormatV(format, args);
  va_end(args);
  return text.str();
}

// Zero, and also NaN, gives 0, so an exact hit on the target counts as a change of sign in
// PositioningMove.
double Sign(double value) { return value > 0.0 ? 1.0 : (value < 0.0 ? -1.0 : 0.0); }

}  // namespace

CAutotuneProcedure::CAutotuneProcedure(CEngine* engine, CAutotuneResultInterface* result,
                                       const CAutotuneParameters& parameters, CLegacyPIDController& controller,
                                       store::CAppSettings& store)
    : m_pEngine(engine),
      m_pResult(result),
      m_parameters(parameters),
      m_controller(controller),
      m_masterGainKey(controller.GetMasterGainKey()) {
  // Read once here, so a change of the setting during a run has no effect on it.
  store::CKeyID<int> verbose;
  m_bVerbose = verbose.Find(store, kVerboseKey) && verbose.GetValue() != 0;
  // These must be read before the first Step, because BeginSide overwrites the controller's gains
  // and deadband and the master gain.
  m_savedGains = controller.GetGains();
  m_dSavedDeadband = controller.GetDeadbandCentreToBoundary();
  m_dSavedMasterGain = m_masterGainKey.GetValue();
  const CTriple first{parameters.m_dInitialKp, Kd(parameters.m_dInitialKp), 0.0};
  m_candidate[eSideRaise] = first;
  m_candidate[eSideLower] = first;
}

CAutotuneProcedure::~CAutotuneProcedure() {
  // An ended run has already settled the gains in Finish. Restoring here as well would throw away
  // the tuned gains of a successful run.
  if (m_bEnded) return;
  // The owner ends the run: nothing of the trial stays in the controller or the settings.
  RestoreSaved();
  Log(CEngine::eLogInformation, "AT: Aborted - saved gains restored");
}

void CAutotuneProcedure::RestoreSaved() {
  m_controller.SetGains(m_savedGains);
  m_controller.SetDeadband(m_dSavedDeadband);
  SetMasterGain(m_dSavedMasterGain);
}

// Without an engine the clock stands at 0, so every duration measured with it is 0 as well.
double CAutotuneProcedure::Now() const { return m_pEngine ? m_pEngine->Now() : 0.0; }

void CAutotuneProcedure::Log(int level, const std::string& text) const {
  if (m_pEngine) m_pEngine->Log(level, text);
}

// Derives Kd from Kp as coefficient * Kp ^ exponent, so that lowering Kp moves both gains
// together; a derivative switch of exactly 0 turns the derivative part off.
double CAutotuneProcedure::Kd(double kp) const {
  return m_parameters.m_dDerivativeSwitch == 0.0
             ? 0.0
             : m_parameters.m_dKdCoefficient * std::pow(kp, m_parameters.m_dKdExponent);
}

// Raise fills the positive gains and lower the negative ones, in the order Kp, Kd, Ki. Finish
// relies on the same mapping when it turns the saved gains back into triples.
CPIDGains CAutotuneProcedure::CandidateGains() const {
  const CTriple& raise = m_candidate[eSideRaise];
  const CTriple& lower = m_candidate[eSideLower];
  return {raise.m_dKp, raise.m_dKd, raise.m_dKi, lower.m_dKp, lower.m_dKd, lower.m_dKi};
}

// ApplyGains calls this on every gain change, so the setting is written only when it is bound and
// its value really differs.
void CAutotuneProcedure::SetMasterGain(double value) const {
  if (m_masterGainKey.IsBound() && m_masterGainKey.GetValue() != value) m_masterGainKey.SetValue(value, nullptr);
}

// The two limits may be given in either order.
void CAutotuneProcedure::SetLimitBand(double a, double b) {
  m_dUpperLimit = std::max(a, b);
  m_dLowerLimit = std::min(a, b);
}

void CAutotuneProcedure::ApplyGains(bool bReportProgress) {
  m_controller.SetGains(CandidateGains());
  // The master gain is held at 1 during the trial so that the gains being judged are those of the
  // candidate, not scaled by the user's setting.
  SetMasterGain(1.0);
  if (!bReportProgress || !m_pResult) return;
  // Kp falls from the initial to the minimum gain on each side: 0-50 % raise, 50-100 % lower.
  // Where the two are equal there is no way to go, and the side counts as done.
  const double span = m_parameters.m_dInitialKp - m_parameters.m_dMinimumKp;
  // The share of the Kp range still to fall. With an initial gain of 10, a minimum of 2 and a
  // current Kp of 6 it is 4 / 8 = 0.5, reported as 25 % on the raise side and 75 % on the lower
  // side.
  double toGo = span != 0.0 ? (Current().m_dKp - m_parameters.m_dMinimumKp) / span : 0.0;
  if (!std::isfinite(toGo)) toGo = 0.0;
  toGo = std::clamp(toGo, 0.0, 1.0);
  m_pResult->OnAutotuneProgress(static_cast<int>((m_nSide == eSideRaise ? 50.0 : 100.0) - 50.0 * toGo));
}

// Runs one control cycle. The checks on the strike come before the state machine, so a state does
// not see a value that is not finite or is outside an active limit band. A state that gives up
// sets eStateFinish, and the following Step ends the run.
CAutotuneStep CAutotuneProcedure::Step(double x) {
  if (m_bEnded) return {};
  // Each cycle starts as open loop; ControlSlew has to ask for closed loop again every time.
  m_bClosedLoop = false;
  if (!std::isfinite(x)) {
    OpenLoop(0.0);
    Log(CEngine::eLogError, "AT: FAILURE Strike not finite");
    return EndInFailure();
  }
  // The check is off until PositioningMove has first brought the blade into position, since the
  // run may start from outside the band.
  if (m_bLimitCheckOn) {
    if (m_bVerbose) Log(CEngine::eLogInformation, Text("LIMIT CHECK %6.4f", x));
    if (!(x >= m_dLowerLimit && x <= m_dUpperLimit)) {
      Log(CEngine::eLogInformation, "LIMIT CHECK FAILED");
      if (++m_nOutOfLimits >= 2) {
        OpenLoop(0.0);
        Log(CEngine::eLogError, "AT: FAILURE Out of Limits");
        return EndInFailure();
      }
      // One sample outside is tolerated; the blade holds still for it.
      return {};
    }
  }
  switch (m_nState[m_nSide]) {
    case eStateBeginSide: BeginSide(); break;
    case eStatePositioningMove: PositioningMove(x); break;
    case eStateWaitForStability: WaitForStability(x); break;
    case eStateInitialiseMove: InitialiseMove(x); break;
    case eStateControlSlew: ControlSlew(x); break;
    case eStateCheckOvershoot: CheckOvershoot(); break;
    case eStateSideDone: SideDone(); break;
    case eStateFinish: OpenLoop(0.0); return EndInFailure();
    default:
      Log(CEngine::eLogError, Text("AT: FAILURE Bad State: %d", m_nState[m_nSide]));
      m_nState[m_nSide] = eStateFinish;
      break;
  }
  // Reached only by a sample that passed the checks, so the two samples that fail a run must be
  // consecutive.
  m_nOutOfLimits = 0;
  if (m_bEnded) {
    // Both sides were accepted. The result interface may destroy this object: nothing of it is
    // touched after the call.
    const CAutotuneResult result{m_nResult, CandidateGains()};
    CAutotuneResultInterface* report = m_pResult;
    if (report) report->OnAutotuneResult(result);
    return {};
  }
  if (m_bClosedLoop) return {x, true};
  return {m_dCommand, false};
}

// Finish puts the saved gains into the candidates before the result is built, so a failure reports
// the gains now back in force. The ended flag is set before the callback, so a destructor run from
// inside it does not restore a second time. Callers must not touch members after this returns.
CAutotuneStep CAutotuneProcedure::EndInFailure() {
  m_nResult = CAutotuneResult::eFailure;
  m_nState[m_nSide] = eStateFinish;
  Finish();
  m_bEnded = true;
  const CAutotuneResult result{m_nResult, CandidateGains()};
  CAutotuneResultInterface* report = m_pResult;
  if (report) report->OnAutotuneResult(result);
  return {};
}

// Lets the owner end the run for a reason of its own; a run that has already ended is left alone,
// so its result is not reported twice.
void CAutotuneProcedure::Fail(const std::string& reason) {
  if (m_bEnded) return;
  OpenLoop(0.0);
  Log(CEngine::eLogError, reason);
  EndInFailure();
}

void CAutotuneProcedure::BeginSide() {
  const bool bRaise = m_nSide == eSideRaise;
  Log(CEngine::eLogInformation, bRaise ? "AT: VCTUNE Begin Side: Raise" : "AT: VCTUNE Begin Side: Lower");
  m_controller.SetDeadband(m_parameters.m_dTestDeadband);
  SetMasterGain(1.0);
  // Only the side under test drives.
  Current() = {m_parameters.m_dInitialKp, Kd(m_parameters.m_dInitialKp), 0.0};
  // With zero gains the other side cannot drive the blade back after an overshoot and hide it. A
  // result already accepted for that side is kept in m_best.
  m_candidate[1 - m_nSide] = {};
  ApplyGains();
  const CTriple& raise = m_candidate[eSideRaise];
  const CTriple& lower = m_candidate[eSideLower];
  Log(CEngine::eLogInformation, "AT: AutoTune ");
  Log(CEngine::eLogInformation, Text("AT: Raise: Kp:%7.4f Kd:%7.4f Ki:%7.4f", raise.m_dKp, raise.m_dKd, raise.m_dKi));
  Log(CEngine::eLogInformation, Text("AT: Lower: Kp:%7.4f Kd:%7.4f Ki:%7.4f", lower.m_dKp, lower.m_dKd, lower.m_dKi));
  Log(CEngine::eLogInformation, Text("AT: Pivot Distance:%7.3f", m_parameters.m_dPivotDistance));
  Log(CEngine::eLogInformation, Text("AT: Test Dead Band:%7.4f", m_parameters.m_dTestDeadband));
  m_nRetries = 0;
  m_nState[m_nSide] = eStateInitialiseMove;
  OpenLoop(0.0);
}

// Resets everything measured per trial. The retry count is left alone because it spans several
// trials with the same gains.
void CAutotuneProcedure::InitialiseMove(double x) {
  m_dPeak = 0.0;
  m_bDeadbandReached = false;
  m_nStableChecks = 0;
  m_stability.Clear();
  m_dStabilityWaitStart = Now();
  OpenLoop(0.0);
  m_dStart = x;
  // The strike falls when the blade rises, so the raise test first goes to a positive strike,
  // below the target, and then slews upwards to zero. The lower test mirrors this.
  m_dTarget = m_nSide == eSideRaise ? m_parameters.m_dTargetOffset : -m_parameters.m_dTargetOffset;
  m_dMoveStartTime = Now();
  Log(CEngine::eLogInformation,
      Text("AT: Initialize: Starting Position = %7.4f, Target Position = %7.4f, Starting Delta = %7.4f", m_dStart,
           m_dTarget, m_dTarget - m_dStart));
  m_nState[m_nSide] = eStatePositioningMove;
}

void CAutotuneProcedure::PositioningMove(double x) {
  const double d = m_dTarget - x;
  const double band = m_parameters.m_dTestDeadband;
  // Stops near the target or once past it, the sign test catching a blade that jumps the window
  // between two samples. With an offset of 0.1 and a test deadband of 0.005, a raise trial
  // starting at 0 runs at full speed up to 0.075, at half speed to 0.09 and then stops.
  if (Sign(d) != Sign(m_dTarget - m_dStart) || std::fabs(d) < 2.0 * band) {
    OpenLoop(0.0);
    Log(CEngine::eLogInformation, "AT: Moved into slew position");
    m_bLimitCheckOn = true;
    m_stability.Clear();
    m_dStabilityWaitStart = Now();
    m_nState[m_nSide] = eStateWaitForStability;
  } else if (Now() - m_dMoveStartTime > kMoveTimeout) {
    OpenLoop(0.0);
    Log(CEngine::eLogError, "AT: Move Time Out");
    m_nState[m_nSide] = eStateFinish;
  } else {
    double command = -Sign(d) * std::fabs(m_parameters.m_dSlewSpeed);
    if (std::fabs(d) < 5.0 * band) command /= 2.0;
    OpenLoop(command);
    if (m_bVerbose)
      Log(CEngine::eLogInformation, Text("AT: Strike: %6.4f, Delta: %6.4f, Command Velocity: %6.4f", x, d, command));
  }
}

// Judges the spread of the strike and not its size, so a blade resting away from zero still counts
// as stable. The answer is no until the window has filled.
bool CAutotuneProcedure::IsStable(double x) {
  m_stability.AddSample(x);
  if (m_stability.GetSampleCount() < kStabilityWindow) {
    if (m_bVerbose) Log(CEngine::eLogInformation, Text("AT: Stability not checked yet, Error: %6.4lf", x));
    return false;
  }
  const double variance = m_stability.GetVariance();
  if (m_bVerbose) Log(CEngine::eLogInformation, Text("AT: Stability Variance: %10.8lf, Error: %6.4lf", variance, x));
  return variance <= m_parameters.m_dStabilityVarianceLimit;
}

void CAutotuneProcedure::WaitForStability(double x) {
  OpenLoop(0.0);
  if (IsStable(x)) {
    m_bSlewStarted = false;
    m_dSlewStartTime = 0.0;
    m_dDeadbandTime = 0.0;
    Log(CEngine::eLogInformation, "AT: Control Slew");
    m_nState[m_nSide] = eStateControlSlew;
    return;
  }
  // Stability is tested first, so a blade that settles on the very sample that passes the timeout
  // still goes on.
  const double waited = Now() - m_dStabilityWaitStart;
  if (waited > kStabilityTimeout) {
    Log(CEngine::eLogError, Text("AT: FAILURE Time Out on Wait for Stability: Delta = %7.4f, Start = %7.4f", waited,
                                 m_dStabilityWaitStart));
    m_nState[m_nSide] = eStateFinish;
  }
}

// Drives closed loop until the strike first enters the deadband or crosses zero, then commands
// zero and watches how far the blade runs on. The time to that point and the peak beyond zero are
// what CheckOvershoot judges.
void CAutotuneProcedure::ControlSlew(double x) {
  const double sgn = m_nSide == eSideRaise ? 1.0 : -1.0;
  const double band = m_parameters.m_dTestDeadband;
  if (!m_bSlewStarted) {
    m_bSlewStarted = true;
    m_dSlewStartTime = Now();
  }
  const bool bCrossed = sgn * x < 0.0;
  if (std::fabs(x) <= band || bCrossed) {
    if (!m_bDeadbandReached) {
      m_bDeadbandReached = true;
      m_dDeadbandTime = Now();
      Log(CEngine::eLogInformation, Text("AT: Reached Dead Band (%7.4f)", x));
    }
    // Only travel past zero counts as overshoot: in a raise trial a strike of -0.012 gives a peak
    // of 0.012, while stopping short at 0.004 leaves it at 0.
    if (bCrossed && std::fabs(x) > m_dPeak) m_dPeak = std::fabs(x);
  }
  if (!m_bDeadbandReached) {
    m_bClosedLoop = true;
    // Samples taken while the blade is driven are discarded, so the stability window holds only
    // those after the deadband was reached.
    m_stability.Clear();
    m_dStabilityWaitStart = Now();
    return;
  }
  OpenLoop(0.0);
  // The stable checks add up over the trial; an unstable sample in between does not reset the
  // count.
  if (IsStable(x) && ++m_nStableChecks >= kStableChecks) {
    m_nState[m_nSide] = eStateCheckOvershoot;
    Log(CEngine::eLogInformation, Text("AT: Peak Overshoot Done, Latched Value = %6.4f.", m_dPeak));
  }
}

// Lowers Kp according to a, the peak overshoot, or, when there was none, b, the seconds by which
// the slew beat the drive time limit. The change is divided by n + 1; CheckOvershoot passes 0,
// which leaves it whole.
void CAutotuneProcedure::ReduceGains(double a, double b, int n) {
  Log(CEngine::eLogInformation, "AT: Reduce Gains");
  CTriple& current = Current();
  // With a deadband of 0.005, a peak of 0.015 gives f = 0.1. A large overshoot then changes Kp by
  // 0.2875 above 11.7 and by 0.2 otherwise; a smaller overshoot changes it by 0.15.
  const double f = (a - m_parameters.m_dTestDeadband) * 10.0;
  double change;
  if (a > m_parameters.m_dLargeOvershoot) {
    change = current.m_dKp > 11.7 ? std::min(f + 0.1875, 0.75) : std::min(f + 0.1, 0.4);
  } else if (a > 0.0) {
    change = std::min(f + 0.05, 0.2);
  } else if (b >= 0.15) {
    change = 0.4;
  } else {
    // Being 0.02 s too fast gives 20 / 100 = 0.2; from 0.025 s up to 0.15 s the change stays at
    // 0.25.
    change = std::min(1000.0 * b, 25.0) / 100.0;
    Log(CEngine::eLogInformation, Text("AT: Slew Time Reduction %7.4f", change));
  }
  // The floor of 0.1 keeps the search moving when f is negative or the change tiny, so Kp reaches
  // the minimum in a bounded number of trials.
  const double step = std::max(change / (n + 1), 0.1);
  current.m_dKp = std::max(current.m_dKp - step, m_parameters.m_dMinimumKp);
  current.m_dKd = Kd(current.m_dKp);
  current.m_dKi = 0.0;
  ApplyGains();
  Log(CEngine::eLogInformation,
      Text("AT: NEXT GAINS  Kp=%7.4f Kd=%7.4f, Chng=%7.4f", current.m_dKp, current.m_dKd, change));
}

void CAutotuneProcedure::CheckOvershoot() {
  const CAutotuneParameters& p = m_parameters;
  const double slewTime = m_dDeadbandTime - m_dSlewStartTime;
  Log(CEngine::eLogInformation,
      Text("AT: Check for Overshoot, position %7.4f, Drive Time Limit %7.3f", m_dPeak, p.m_dDriveTimeLimit));
  CTriple& current = Current();
  // A trial passes when the overshoot stays within the deadband and the slew was not faster than
  // the drive time limit. A side needs kAcceptingSlews passes in a row, as one miss clears the
  // count.
  if (m_dPeak <= p.m_dTestDeadband && slewTime >= p.m_dDriveTimeLimit) {
    if (++m_nRetries < kAcceptingSlews) {
      Log(CEngine::eLogInformation, "AT: Retry Gains");
      m_nState[m_nSide] = eStateInitialiseMove;
    } else {
      current.m_dKd = p.m_dKdCoefficient * std::pow(current.m_dKp, p.m_dKdExponent);
      m_best[m_nSide] = current;
      m_nState[m_nSide] = eStateSideDone;
      m_nRetries = 0;
    }
  } else {
    m_nRetries = 0;
    ReduceGains(m_dPeak, p.m_dDriveTimeLimit - slewTime, 0);
    m_nState[m_nSide] = eStateInitialiseMove;
  }
  // Overrides the state chosen above: at the minimum gain there is nothing left to reduce, so the
  // side is accepted as it is, without another trial.
  if (current.m_dKp <= p.m_dMinimumKp) {
    current = {p.m_dMinimumKp, p.m_dKdCoefficient * std::pow(p.m_dMinimumKp, p.m_dKdExponent), 0.0};
    m_best[m_nSide] = current;
    ApplyGains();
    m_nState[m_nSide] = eStateSideDone;
    Log(CEngine::eLogInformation, "AT: Minimum Gain Selected");
  }
  OpenLoop(0.0);
  Log(CEngine::eLogInformation, Text("AT: P=%5.1f NoOC=%d Kp=%6.4f Kd=%6.4f Time=%6.3f", m_dPeak * 1000.0, m_nRetries,
                                     current.m_dKp, current.m_dKd, slewTime));
}

void CAutotuneProcedure::SideDone() {
  OpenLoop(0.0);
  if (m_nState[eSideRaise] == eStateSideDone && m_nState[eSideLower] == eStateSideDone) {
    m_nResult = CAutotuneResult::eSuccess;
    Finish();
    m_bEnded = true;
    return;
  }
  // The other side's state is still 0, so the next step begins it.
  m_nSide = 1 - m_nSide;
}

// On success the master gain stays at the 1 that the gains were tuned with; on failure it goes
// back to its saved value together with the gains. The deadband was changed just for the trial and
// is restored either way.
void CAutotuneProcedure::Finish() {
  if (m_nResult == CAutotuneResult::eSuccess) {
    m_candidate[eSideRaise] = m_best[eSideRaise];
    m_candidate[eSideLower] = m_best[eSideLower];
    // No progress from here, because the 100 % that follows is the final report.
    ApplyGains(false);
    if (m_pResult) m_pResult->OnAutotuneProgress(100);
  } else {
    const CPIDGains& g = m_savedGains;
    m_candidate[eSideRaise] = {g.m_dPositiveKP, g.m_dPositiveKD, g.m_dPositiveKI};
    m_candidate[eSideLower] = {g.m_dNegativeKP, g.m_dNegativeKD, g.m_dNegativeKI};
    m_controller.SetGains(m_savedGains);
    SetMasterGain(m_dSavedMasterGain);
  }
  m_controller.SetDeadband(m_dSavedDeadband);
  const CTriple& raise = m_candidate[eSideRaise];
  const CTriple& lower = m_candidate[eSideLower];
  Log(CEngine::eLogInformation, Text("AT: Complete - gains: RAISE(Kp=%6.4f Kd=%6.4f) LOWER(Kp=%6.4f Kd=%6.4f)",
                                     raise.m_dKp, raise.m_dKd, lower.m_dKp, lower.m_dKd));
}

// Ends a run that stays too long in one state. A change of state or side is noticed by comparing
// with the previous call, so the time counts from the first Tick that sees it, on the caller's
// clock t.
void CAutotuneProcedure::Tick(double t) {
  if (m_bEnded) return;
  const int state = m_nState[m_nSide];
  if (state != m_nLastSeenState || m_nSide != m_nLastSeenSide) {
    m_nLastSeenState = state;
    m_nLastSeenSide = m_nSide;
    m_dStateEntryTime = t;
    return;
  }
  if (t - m_dStateEntryTime > kStateTimeout) {
    OpenLoop(0.0);
    Log(CEngine::eLogError, Text("AT: State Time Out %d Direction %d. t = %.15lg, state entry time = %.15lg", state,
                                 m_nSide, t, m_dStateEntryTime));
    EndInFailure();
  }
}

// The velocity is whatever the controller last put out, so it belongs to this strike only if the
// controller has already run for it.
void CAutotuneProcedure::LogClosedLoopStep(double strike) {
  if (!m_bVerbose) return;
  Log(CEngine::eLogInformation, Text("AT:  Time = %7.3f, Strike = %6.4f, Velocity = %8.4f", Now() - m_dSlewStartTime,
                                     strike, m_controller.GetOutput()));
}

}  // namespace GNC
