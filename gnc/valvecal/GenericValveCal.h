#pragma once
// The automatic valve calibration: measures which blade speed each command of one valve gives, in
// both directions, by driving the valve itself and watching the blade through an angle sensor, and
// stores the result as that valve's calibration record. The owner starts it, feeds it every
// reading of the measuring sensor, ticks it once per control cycle on the I/O manager thread and
// deletes it once Tick reports it finished.
//
// In outline: put the sensor into calibration reporting; wait for a steady reading and fix soft
// limits inside the requested travel; find the smallest raise and lower commands that move the
// blade; build 32 command steps per direction up to the maximum command; find the speed at the
// top step; measure 13 of the steps in alternating raise and lower sweeps between the soft limits;
// save; repeat for the configured number of trials; restore the sensor; report.
//
// It drives only while the controls allow it: in valve calibration mode, for a valve in that
// mode's mask and with the machine interlock not forbidding automatic control. Losing that, a
// sensor that stops reporting, a state that lasts too long or leaving the requested travel stops
// the valve at once. Every drive lasts at most kMaxDriveMs, every command sent carries a drive
// time-out of kDriveTimeoutMs (the valve module stops a valve that nothing renews), and the
// destructor stops the valve and restores the sensor.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "devices/framework/ValveDriveContainer.h"
#include "gnc/ValvePIDController.h"
#include "gnc/valvecal/CANCalibrateValveRequest.h"
#include "gnc/valvecal/ValveCalSampleWindow.h"
#include "settings/registry/ValveCalibrationData.h"

class CRegistry;
class CKV755DeviceHandler;

// The calibration's states and their codes (the log shows both). The searches for the minimum
// commands are 10 to 22, the top-step speed 30 to 37, the sweeps 40 to 50, the finish 60 to 63;
// each drive state is followed by its settle state.
#define QK_VCAL_STATES(X)                                  \
  X(eVCalStateInitial, 0)                                  \
  X(eVCalStatePrepareSensorForCal, 1)                      \
  X(eVCalStatePrepareSensorForCalSettle, 2)                \
  X(eVCalStateDetermineInitialPosition, 3)                 \
  X(eVCalStateDetermineMinRaiseValveSpeed, 10)             \
  X(eVCalStateMinRaiseValveSpeedIncreaseClearance, 11)     \
  X(eVCalStateMinRaiseSpeedSettle, 12)                     \
  X(eVCalStateDetermineMinRaiseValveSpeedRefineSettle, 13) \
  X(eVCalStateDetermineMinLowerValveSpeed, 20)             \
  X(eVCalStateMinLowerSpeedSettle, 21)                     \
  X(eVCalStateDetermineMinLowerValveSpeedRefineSettle, 22) \
  X(eVCalStateMaxSpeedDrive, 30)                           \
  X(eVCalStateMaxSpeedSettle, 31)                          \
  X(eVCalStateMaxSpeedSeekSoftLimit, 32)                   \
  X(eVCalStateMaxSpeedSeekSoftLimitSettle, 33)             \
  X(eVCalStateMaxSpeedPrimeValve, 34)                      \
  X(eVCalStateMaxSpeedPrimeValveSettle, 35)                \
  X(eVCalStateMaxSpeedSpecialSeekLower, 36)                \
  X(eVCalStateMaxSpeedSpecialSeekLowerSettle, 37)          \
  X(eVCalStateDrive, 40)                                   \
  X(eVCalStateSettle, 41)                                  \
  X(eVCalStateSeekSoftLimit, 42)                           \
  X(eVCalStateSeekSoftLimitSettle, 43)                     \
  X(eVCalStatePrimeValve, 44)                              \
  X(eVCalStatePrimeValveSettle, 45)                        \
  X(eVCalStatePlaceBladeAtLowerLimit, 50)                  \
  X(eVCalStateFinishingFailure, 60)                        \
  X(eVCalStateFinishingSuccess, 61)                        \
  X(eVCalStateFinishingCancel, 62)                         \
  X(eVCalStateFinished, 63)

// The settings and machine facts the calibration reads at construction.
struct CValveCalSettings {
  bool m_bRefineMinValveSpeed = true;
  BYTE m_bRefineTimeMultiplier = 10;
  bool m_bDebug = false;
  BYTE m_bMaxLeftValveCommand = 250;
  BYTE m_bMaxRightValveCommand = 250;
  BYTE m_bTrials = 1;
  BYTE m_bValveModule = 0;
  BYTE m_bAuxValveModule = 0;
  BYTE m_bLeftProgrammableValve = 1;
  BYTE m_bRightProgrammableValve = 2;
  BYTE m_bAuxProgrammableValve = 3;
  WORD m_wReportingRateMs = 40;
  BYTE m_bWindowSize = 15;
  DWORD m_dwMinSettlingMs = 500;
  // Machine configuration: valves to invert, the left angle sensor mounted inverted, and speeds
  // of the right valve stored as angular speeds.
  WORD m_wValvesToInvert = 0;
  bool m_bLeftSensorInverted = false;
  bool m_bAngularSpeed = false;
};
// From the Controls, KV83 and KV755 tilt sections, and from the machine facts the angular speed
// of a lift-and-tilt machine and the inverted left-lift reading of a two-lift machine; the valves
// to invert stay at their default (the program adds them).
CValveCalSettings ReadValveCalSettings(const CRegistry& registry);

// What the controls allow at the moment of asking.
struct CValveCalControls {
  int m_nMode = 0;       // controls operating mode; 3 is valve calibration
  BYTE m_bModeMask = 0;  // valves of that mode
  int m_nInterlock = 5;  // machine interlock state; 5 forbids automatic control
};

struct CValveCalServices {
  // Publishes one drive container synchronously.
  std::function<void(const CValveDriveContainer&)> sendDrive;
  // Progress and outcome of the request: (status, percent).
  std::function<void(LONG status, DWORD percent)> report;
  std::function<bool(int mask, const CValveCalibrationData&, LONG time)> saveCalibration;
  std::function<DWORD()> now;
  // None: the controls never allow a drive.
  std::function<CValveCalControls()> controls;
};

class CGenericValveCalBase : public CAutomaticValveCalibration {
 public:
  static constexpr DWORD kDriveTimeoutMs = 300;
  static constexpr DWORD kMaxDriveMs = 5000;
  // Without a reading for this many reporting periods the calibration fails.
  static constexpr int kSilentPeriods = 5;
  // The minimum-command searches end by this time; they step at most 250 commands.
  static constexpr DWORD kSearchTimeoutMs = 300000;

  enum EStatus : LONG { eSucceeded = 0, eFailed = 1, eCancelled = 2, eTimedOut = 3, eRunning = 13 };
  enum EVCalState : int {
#define QK_VCAL_STATE(name, code) name = code,
    QK_VCAL_STATES(QK_VCAL_STATE)
#undef QK_VCAL_STATE
  };
  // What the current state is told; eVCalNoEvent marks a state change that no event caused.
  enum EVCalEvent : unsigned {
    eVCalNoEvent = 0,
    eVCalEventStart = 1,
    eVCalEventTick = 2,
    eVCalEventTimeout = 3,  // the state's time-out passed
    eVCalEventMoved = 4,    // the sample window has moved
    eVCalEventSettled = 5,  // the sample window has settled
    eVCalEventDriveDone = 6,
    eVCalEventSoftLimitAhead = 7,   // a soft limit passed on the side the sweep moves towards
    eVCalEventSoftLimitBehind = 8,  // a soft limit passed on the opposite side
    eVCalEventSensorStarted = 9,
    eVCalEventSensorRestored = 10,
  };

  CGenericValveCalBase(const CCANCalibrateValveRequest& request, const CValveCalSettings& settings,
                       CValveCalServices services, WORD reportingRateMs, unsigned windowSize, WORD settlingMs);
  ~CGenericValveCalBase() override;

  // ---- CAutomaticValveCalibration ----
  void Start() override;
  void Cancel() override;
  bool Step(DWORD) override { return Tick(); }
  void OnBladeAngle(double angle, int status, DWORD time) override;

  virtual bool Tick();
  virtual void OnSensorData(double angle) = 0;

  int GetState() const { return m_eState; }
  static const char* GetStateName(int state);
  double GetLowerSoftLimit() const { return m_dLower; }
  double GetUpperSoftLimit() const { return m_dUpper; }
  int GetDriveChannel() const { return m_nChannel; }
  const CValveCalibrationData& GetRecord() const { return m_record; }

 protected:
  virtual void StartSensor() = 0;
  virtual void RestoreSensor() = 0;

  // One sample of the running sensor (time on the sample clock).
  void OnSample(DWORD time, double position);
  void Event(EVCalEvent event);
  DWORD Now();
  void Debug(const char* format, ...) const;

  WORD m_wReportingRate;
  CValveCalSettings m_settings;
  DWORD m_dwLastReading = 0;  // program clock of the newest reading

 private:
  struct CRaw {
    BYTE m_bCommand = 0;
    double m_dSpeed = 1e308;
  };
  using CHistory = std::deque<std::pair<double, DWORD>>;  // (distance, time taken), newest first

  void SetState(EVCalState state, DWORD timeoutMs, EVCalEvent event);
  // A drive state's settle state follows it.
  static EVCalState SettleAfter(EVCalState drive) { return static_cast<EVCalState>(drive + 1); }
  bool ControlsAllowDriving() const;
  void SendDrive(int command, int kind);
  void StartDrive(DWORD time, int command, int kind);
  void StopDrive();
  void Measure();
  void UpdateSettleLimit();
  void SetSoftLimits();
  bool InLimits(int direction) const;
  bool RoomForDrive(double lastDistance, DWORD lastTime, DWORD proposed, int direction) const;
  void DriveToPosition(double delta, double speed, int command, int kind);
  bool RepositionToLimit(int direction);
  bool ReturnToSweepStart();
  void SetCalibrationDriveTime(DWORD time);
  void NextStep();
  void Progress(BYTE percent);
  void Fail();
  void Finish(LONG status, DWORD percent);
  void BuildSteps();
  void RecordSpeed();
  bool LookForMaxSpeed();
  bool ApproximateMaxSpeed();
  void NextPass();
  void CountMeasurement();
  void Prime(EVCalState state);
  void SpecialSeek();
  // A primed valve whose last drive would not fit before the soft limit.
  bool PrimedWithoutRoom() const;
  void SearchMinimum(bool raise);
  void RefineSettle(bool raise);
  void SaveResults();
  double Average() const;
  DWORD& DirectionDriveTime() { return m_nDirection == 1 ? m_dwRaiseDriveTime : m_dwLowerDriveTime; }
  CRaw& Raw(int direction, int step) { return m_raw[direction == 1 ? 0 : 1][step]; }

  void OnInitial(EVCalEvent event);
  void OnSearchStates(EVCalEvent event);
  void OnMaxSpeedStates(EVCalEvent event);
  void OnSweepStates(EVCalEvent event);
  void OnFinishingStates(EVCalEvent event);

  CValveCalServices m_services;
  BYTE m_bMask;
  double m_dRange;
  double m_dLever;
  EVCalState m_eState = eVCalStateInitial;
  double m_dUpper = 0, m_dLower = 0;
  double m_dTravelStart = 0;  // rest position where the travel begins
  DWORD m_dwNow = 0, m_dwTimeoutReference = 0, m_dwStateEntry = 0, m_dwStateTimeout = 0, m_dwLastSend = 0;
  BYTE m_bLastPercent = 0, m_bStartPercent = 0;
  double m_dPercentPerMeasurement = 0;
  BYTE m_bMeasurements = 0;
  BYTE m_bMinRaise = 0, m_bMinLower = 0;
  DWORD m_dwRaiseDriveTime = 200, m_dwLowerDriveTime = 200;
  int m_nDirection = 0;
  int m_nLastKind = 0;
  CValveCalibrationData m_record{};
  CValveCalSampleWindow m_window;
  int m_nChannel = 1;
  int m_nDriveCode = 1;
  int m_nCommand = 0;
  WORD m_wIndex = 0;
  double m_dStart = 0, m_dCurrent = 0, m_dDistance = 0;
  DWORD m_dwDriveStart = 0, m_dwTimeTaken = 0, m_dwDriveTime = 0xFFFFFFFF, m_dwCalDriveTime = 200,
        m_dwSpecialDriveTime = 200;
  bool m_bLimitLeft = false, m_bPrimed = false;
  BYTE m_bTrials = 1, m_bTrial = 0;
  BYTE m_bMaxCommand = 250;
  BYTE m_bStep = 2;
  DWORD m_dwStepWait = 1000;
  BYTE m_bLargestTried = 0;
  BYTE m_bRefineMultiplier = 10;
  bool m_bInverted = false;
  bool m_bStarted = false;
  CHistory m_history;
  CRaw m_raw[2][32];
};

// The calibration measured by a KV755 blade angle sensor.
class CGenericValveCalKV755 : public CGenericValveCalBase {
 public:
  // The sensor may be null (tests); then only the readings given to OnSensorData are seen.
  CGenericValveCalKV755(const CCANCalibrateValveRequest& request, CKV755DeviceHandler* sensor,
                        const CValveCalSettings& settings, CValveCalServices services);
  // Stops the valve and restores a sensor still in calibration reporting.
  ~CGenericValveCalKV755() override;

  // Where the sensor stands in its calibration reporting.
  enum ESensorPhase : int {
    eSensorIdle = 0,
    eSensorStarting = 1,   // asked to report at the calibration rate, no reading yet
    eSensorRunning = 2,    // its readings are the calibration's samples
    eSensorRestoring = 3,  // asked to report as before, no reading yet
    eSensorRestored = 4,
  };

  void OnSensorData(double angle) override;
  ESensorPhase GetSensorPhase() const { return m_ePhase; }

 protected:
  void StartSensor() override;
  void RestoreSensor() override;

 private:
  CKV755DeviceHandler* m_pSensor;
  ESensorPhase m_ePhase = eSensorIdle;
  DWORD m_dwSampleClock = 0;
  bool m_bInvertReading;
  // The sensor's own reporting, put back by RestoreSensor.
  DWORD m_dwSavedPeriod = 0;
  double m_dSavedLagGain = 0, m_dSavedMaximumRate = 0, m_dSavedCutoff = 0;
};

// The program's drive, report, store, clock and the controls state of the start.
CValveCalServices MakeProgramValveCalServices(const CAutomaticValveCalibrationStart& start);

// Makes the program's calibrations (without a services hook, the program's): the request must be a
// CCANCalibrateValveRequest with a valve mask of 1, 2 or 4 and a travel range in (0, pi); anything else is refused with
// status 1.
void RegisterAutomaticValveCalibration(
    std::function<CValveCalServices(const CAutomaticValveCalibrationStart&)> services,
    std::function<CValveCalSettings()> settings = {});
