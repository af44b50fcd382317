#pragma once
// GNC::CAutotuneProcedure finds the raise and lower gains of one 2D channel by trial. For each
// side in turn (raise, then lower) it moves the blade open loop to a strike of +offset (raise) or
// -offset (lower), waits until the strike is steady, lets the channel's PID slew it back to zero,
// measures the overshoot and the slew time, and lowers Kp step by step until seven slews in a row
// end without overshoot and no faster than the drive time limit, or Kp reaches its minimum.
// Strikes are in the units of the channel's error, times in seconds of engine time.
//
// Whatever ends a run stops the channel (open loop 0) and puts back what the run changed unless
// it found new gains: the controller's gains and deadband and the channel's master gain setting.
// That holds for every failure (a positioning move or a stability wait over 15 s, two strikes in
// a row outside the limit band, a state unchanged for 180 s, a strike that is not finite, Fail)
// and for destruction mid-run. Once a run has ended, Step answers open loop 0 and reports nothing
// again. The result interface may destroy the procedure from inside OnAutotuneResult.

#include <string>

#include "SharedLib/stats/MovingWindowAverage.h"
#include "gnc/LegacyPIDController.h"
#include "settings/KeyID.h"

namespace GNC {

class CEngine;

// The twelve tuning parameters, in the units of the strike, seconds and the controller's output.
struct CAutotuneParameters {
  double m_dInitialKp = 0.0;               // 1
  double m_dTestDeadband = 0.0;            // 2: also the controller's deadband during the run
  double m_dDriveTimeLimit = 0.0;          // 3: a slew quicker than this is too fast (s)
  double m_dTargetOffset = 0.0;            // 4
  double m_dMinimumKp = 0.0;               // 5
  double m_dKdCoefficient = 0.0;           // 6: Kd = coefficient x Kp^exponent
  double m_dKdExponent = 0.0;              // 7
  double m_dSlewSpeed = 0.0;               // 8: open-loop speed of the positioning move
  double m_dStabilityVarianceLimit = 0.0;  // 9
  double m_dLargeOvershoot = 0.0;          // 10
  double m_dPivotDistance = 0.0;           // 11: logged only
  double m_dDerivativeSwitch = 0.0;        // 12: 0 keeps Kd at 0 while the gains are stepped
};

struct CAutotuneResult {
  enum ECode { eFailure = 0, eSuccess = 1 };
  int m_nCode = eFailure;
  CPIDGains m_gains;  // raise kP, kD, kI, lower kP, kD, kI
};

class CAutotuneResultInterface {
 public:
  virtual ~CAutotuneResultInterface() = default;
  virtual void OnAutotuneResult(const CAutotuneResult& result) = 0;
  virtual void OnAutotuneProgress(int percent) = 0;
};

// What one step asks of the channel: with m_bClosedLoop the channel's PID runs on m_dValue (the
// strike), otherwise m_dValue is the velocity to command.
struct CAutotuneStep {
  double m_dValue = 0.0;
  bool m_bClosedLoop = false;
};

class CAutotuneProcedure {
 public:
  enum ESide { eSideLower = 0, eSideRaise = 1 };
  enum EState {
    eStateBeginSide = 0,
    eStatePositioningMove = 1,
    eStateWaitForStability = 2,
    eStateInitialiseMove = 3,
    eStateControlSlew = 4,
    eStateCheckOvershoot = 5,
    eStateSideDone = 6,
    eStateFinish = 7,
  };
  static constexpr double kMoveTimeout = 15.0;       // s
  static constexpr double kStabilityTimeout = 15.0;  // s
  static constexpr double kStateTimeout = 180.0;     // s
  static constexpr double kDefaultLimit = 0.0889;    // the limit band is +-this until set
  static constexpr unsigned kStabilityWindow = 10;   // samples
  static constexpr int kStableChecks = 10;
  static constexpr int kAcceptingSlews = 7;

  // Saves the controller's gains, deadband and master gain value; the controller, engine and
  // result interface must outlive the procedure.
  CAutotuneProcedure(CEngine* engine, CAutotuneResultInterface* result, const CAutotuneParameters& parameters,
                     CLegacyPIDController& controller, store::CAppSettings& store = store::GetAppSettings());
  ~CAutotuneProcedure();
  CAutotuneProcedure(const CAutotuneProcedure&) = delete;
  CAutotuneProcedure& operator=(const CAutotuneProcedure&) = delete;

  void SetLimitBand(double a, double b);
  CAutotuneStep Step(double strike);
  // The state time-out; t is the engine time of the epoch.
  void Tick(double t);
  // After each closed-loop PID step: the strike and the controller's output, in verbose mode.
  void LogClosedLoopStep(double strike);
  // Ends a run still going as a failure, logging the reason at the error level.
  void Fail(const std::string& reason);
  // Puts back the gains, deadband and master gain the run started from: for an owner that
  // refuses the gains a run found.
  void RestoreSaved();

  bool IsRunning() const { return !m_bEnded; }
  int GetSide() const { return m_nSide; }
  int GetState() const { return m_nState[m_nSide]; }
  const CAutotuneParameters& GetParameters() const { return m_parameters; }
  double GetUpperLimit() const { return m_dUpperLimit; }
  double GetLowerLimit() const { return m_dLowerLimit; }

 private:
  struct CTriple {
    double m_dKp = 0.0;
    double m_dKd = 0.0;
    double m_dKi = 0.0;
  };

  double Now() const;
  void Log(int level, const std::string& text) const;
  CTriple& Current() { return m_candidate[m_nSide]; }
  double Kd(double kp) const;
  CPIDGains CandidateGains() const;
  void SetMasterGain(double value) const;
  // Candidate gains into the controller, master gain 1; reports progress when asked.
  void ApplyGains(bool bReportProgress = true);
  bool IsStable(double strike);
  void ReduceGains(double overshoot, double timeMargin, int retries);
  void BeginSide();
  void InitialiseMove(double strike);
  void PositioningMove(double strike);
  void WaitForStability(double strike);
  void ControlSlew(double strike);
  void CheckOvershoot();
  void SideDone();
  // What the finish state does: the best gains on success, the saved ones otherwise.
  void Finish();
  // Finishes as a failure and reports it; answers the step that ends the run.
  CAutotuneStep EndInFailure();
  void OpenLoop(double command) {
    m_dCommand = command;
    m_bClosedLoop = false;
  }

  CEngine* m_pEngine;
  CAutotuneResultInterface* m_pResult;
  CAutotuneParameters m_parameters;
  CLegacyPIDController& m_controller;
  store::CKeyID<double> m_masterGainKey;
  bool m_bVerbose = false;

  int m_nSide = eSideRaise;
  int m_nState[2] = {eStateBeginSide, eStateBeginSide};
  int m_nLastSeenState = -1;
  int m_nLastSeenSide = -1;
  double m_dStateEntryTime = 0.0;

  CTriple m_candidate[2];  // indexed by side
  CTriple m_best[2];
  CPIDGains m_savedGains;
  double m_dSavedDeadband = 0.0;
  double m_dSavedMasterGain = 0.0;

  double m_dCommand = 0.0;
  bool m_bClosedLoop = false;
  double m_dStart = 0.0;
  double m_dTarget = 0.0;
  double m_dMoveStartTime = 0.0;
  bool m_bSlewStarted = false;
  double m_dSlewStartTime = 0.0;
  double m_dDeadbandTime = 0.0;
  double m_dStabilityWaitStart = 0.0;
  double m_dPeak = 0.0;
  bool m_bDeadbandReached = false;
  int m_nStableChecks = 0;
  int m_nRetries = 0;
  int m_nOutOfLimits = 0;
  bool m_bLimitCheckOn = false;
  CMovingWindowAverage m_stability{kStabilityWindow};
  double m_dUpperLimit = kDefaultLimit;
  double m_dLowerLimit = -kDefaultLimit;
  int m_nResult = CAutotuneResult::eFailure;
  bool m_bEnded = false;
};

}  // namespace GNC
