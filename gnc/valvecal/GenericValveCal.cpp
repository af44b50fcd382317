/*
 * Measures how fast a blade moves at up to 13 valve commands per direction and saves the table.
 * One state machine does the work: Tick supplies time, time-outs and repeated drives, OnBladeAngle
 * feeds readings through OnSensorData and OnSample into the sample window, and both report what
 * they see through Event. A run prepares the sensor, fixes the travel limits, searches the
 * smallest moving command up and then down, measures full speed both ways and sweeps the remaining
 * commands. Entry points refresh m_dwNow first, because drives, states and time-outs are stamped
 * with it. Normally the outcome is reported once the restored sensor confirms.
 */
#include "gnc/valvecal/GenericValveCal.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "settings/registry/Registry.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/SensorSections.h"

namespace {

namespace C = regid::Controls;

constexpr double kHalfTurn = 3.14159265358979323846;
constexpr double kDegrees = 180.0 / kHalfTurn;
// Radians, about 0.46 degrees. The searches raise the window's threshold above this for a drifting
// blade and for the clearance drive.
constexpr double kMovementThreshold = 0.008;
constexpr DWORD kSettleTimeoutMs = 15000;
constexpr DWORD kFinishTimeoutMs = 10000;
constexpr DWORD kResendMs = 50;
constexpr int kTopStep = 31;
// Indices into the 32 command slots, strongest command first. Entry 0 is slot 31, measured by the
// full-speed states; the sweep takes entries 1 to 12 and measures each one raising, then lowering.
constexpr int kStepOrder[13] = {31, 27, 23, 19, 15, 11, 9, 7, 5, 3, 2, 1, 0};
constexpr int kLastStepIndex = 11;  // a lower sweep beyond it has measured every step

void Info(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign in it is not read as a format a second
  // time. Text beyond 511 characters is cut off.
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text);
}

// Turns a computed time into a drive time from 0 to kMaxDriveMs. NaN and infinity are caught
// before the cast, whose result would otherwise be undefined; the fraction is dropped.
DWORD Clamp(double ms) {
  if (!std::isfinite(ms) || ms >= CGenericValveCalBase::kMaxDriveMs) return CGenericValveCalBase::kMaxDriveMs;
  return ms <= 0 ? 0 : static_cast<DWORD>(ms);
}

}  // namespace

// Each registry key is optional: when one is absent, its fields keep the defaults of
// CValveCalSettings.
CValveCalSettings ReadValveCalSettings(const CRegistry& registry) {
  CValveCalSettings s;
  if (const CKelvorRegKey* c = registry.GetControlsRegKey()) {
    s.m_bRefineMinValveSpeed = c->GetBool(C::RefineMinValveSpeed);
    s.m_bRefineTimeMultiplier = c->GetByte(C::RefineMinValveSpeedTimeMultiplier);
    s.m_bDebug = c->GetBool(C::DebugValveCal);
    s.m_bMaxLeftValveCommand = c->GetByte(C::MaxLeftValveCommand);
    s.m_bMaxRightValveCommand = c->GetByte(C::MaxRightValveCommand);
    s.m_bTrials = c->GetByte(C::NumberValveCalTrials);
    s.m_bValveModule = c->GetByte(C::ValveModule);
    s.m_bAuxValveModule = c->GetByte(C::AuxValveModule);
    s.m_bLeftProgrammableValve = c->GetByte(C::LeftProgrammableValveNumber);
    s.m_bRightProgrammableValve = c->GetByte(C::RightProgrammableValveNumber);
    s.m_bAuxProgrammableValve = c->GetByte(C::AuxProgrammableValveNumber);
  }
  if (const CKelvorRegKey* kv83 = registry.GetKV83RegKey())
    s.m_wReportingRateMs = kv83->GetByte(regid::KV83::ValveCalibrationReportingRate);
  if (const CKelvorRegKey* tilt = registry.GetKV755TiltRegKey()) {
    s.m_bWindowSize = tilt->GetByte(regid::KV755Tilt::VCalSensorWindowSize);
    s.m_dwMinSettlingMs = tilt->GetULong(regid::KV755Tilt::VCalSensorMinSettlingTime);
  }
  const CRegistryMachineFacts& facts = GetRegistryMachineFacts();
  // The tilt valve of a lift-and-tilt blade turns it: its speeds are stored as angular rates,
  // which is how the dozer managers read the tilt table back.
  s.m_bAngularSpeed = facts.HasLiftAndTiltValves(registry);
  // With two lift valves both lifts are measured as the blade's slope, which falls as the left
  // cylinder rises: the left lift's readings are turned round so that raising reads as rising.
  s.m_bLeftSensorInverted = facts.HasTwoLiftValves(registry);
  return s;
}

// ---------------------------------------------------------------------------------------------

CGenericValveCalBase::CGenericValveCalBase(const CCANCalibrateValveRequest& request, const CValveCalSettings& settings,
                                           CValveCalServices services, WORD reportingRateMs, unsigned windowSize,
                                           WORD settlingMs)
    : m_wReportingRate(reportingRateMs),
      m_settings(settings),
      m_services(std::move(services)),
      m_bMask(request.m_bValveMask),
      m_dRange(request.m_dRange),
      m_dLever(request.m_dLeverLength),
      m_window(windowSize, settlingMs, kMovementThreshold) {
  m_record.Clear();
  // Now() calls this hook without a check, so it has to be filled before the first use further
  // down.
  if (!m_services.now) m_services.now = [] { return GetCurrentTickCount(); };
  const bool aux = m_bMask == eAuxValveBit;
  const bool left = m_bMask == eLeftValveBit;
  const BYTE module = aux ? settings.m_bAuxValveModule : settings.m_bValveModule;
  // Only module 6 takes its channel numbers from the settings. The others use fixed channels: 1
  // left, 2 right, 3 auxiliary.
  if (module == 6) {
    m_nChannel = aux ? settings.m_bAuxProgrammableValve
                     : (left ? settings.m_bLeftProgrammableValve : settings.m_bRightProgrammableValve);
  } else {
    m_nChannel = aux ? 3 : (left ? 1 : 2);
  }
  m_bMaxCommand = aux ? 250 : (left ? settings.m_bMaxLeftValveCommand : settings.m_bMaxRightValveCommand);
  // The settings may hold up to 255; the cap keeps the top command of every valve at 250 or below.
  m_bMaxCommand = std::min<BYTE>(m_bMaxCommand, 250);
  m_bInverted = (settings.m_wValvesToInvert & m_bMask) != 0;
  m_bTrials = std::max<BYTE>(settings.m_bTrials, 1);
  // RefineSettle multiplies the step wait by this. A stored 0 would make the wait 0 and let the
  // command climb on almost every tick, and 1 would not slow the refined search at all.
  m_bRefineMultiplier = std::max<BYTE>(settings.m_bRefineTimeMultiplier, 2);
  m_dwNow = Now();
  m_dwLastReading = m_dwNow;
}

CGenericValveCalBase::~CGenericValveCalBase() = default;

DWORD CGenericValveCalBase::Now() { return m_services.now(); }

void CGenericValveCalBase::Debug(const char* format, ...) const {
  if (!m_settings.m_bDebug) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text);
}

const char* CGenericValveCalBase::GetStateName(int state) {
  // The settle after a soft-limit seek is logged under the seek's name.
  if (state == eVCalStateSeekSoftLimitSettle) state = eVCalStateSeekSoftLimit;
  switch (state) {
// Expands the state list into one case per state, so the logged names follow the enumeration
// without a second table to maintain.
#define QK_VCAL_STATE_NAME(name, code) \
  case name: return #name;
    QK_VCAL_STATES(QK_VCAL_STATE_NAME)
#undef QK_VCAL_STATE_NAME
    default: return "Unhandled case!";
  }
}

// The time-out counts from this entry, and 0 means the state has none. The sample window and the
// running drive are left alone, so callers empty or start them themselves where the new state
// needs it.
void CGenericValveCalBase::SetState(EVCalState state, DWORD timeoutMs, EVCalEvent event) {
  Debug("---VCAL--- State Change: This State: %s (%d) => Next State: %s (%d), Event %u, CalibrationDirection %u",
        GetStateName(m_eState), m_eState, GetStateName(state), state, event, static_cast<unsigned>(m_nDirection));
  Debug("-------------------------------------------------");
  m_eState = state;
  m_dwStateEntry = m_dwNow;
  m_dwStateTimeout = timeoutMs;
}

// Without a controls hook the answer is no, so such a run can send stops only. All three
// conditions are read anew on each call, since the operator may change them in the middle of a
// drive.
bool CGenericValveCalBase::ControlsAllowDriving() const {
  if (!m_services.controls) return false;
  const CValveCalControls controls = m_services.controls();
  return controls.m_nMode == 3 && (controls.m_bModeMask & m_bMask) != 0 && controls.m_nInterlock != 5;
}

// ---- Building blocks ----

void CGenericValveCalBase::SendDrive(int command, int kind) {
  // Kind 0 is a stop, 1 raises and 2 lowers. Every new drive passes this check, so no state
  // handler has to repeat it.
  if (kind != 0 && !ControlsAllowDriving()) {
    // Never a drive the controls do not allow: a stop goes out instead and the next tick cancels.
    command = 0;
    kind = 0;
  }
  if (kind == 0) {
    m_nDriveCode = 1;
    m_nCommand = 0;
  } else {
    const bool raise = kind == 1;
    // Inversion swaps the code, not the meaning of kind: with m_bInverted set, kind 1 gives true
    // != true, hence the lower code. Limits and directions elsewhere keep working in terms of
    // blade movement.
    m_nDriveCode = (raise != m_bInverted) ? CValveCalibrationData::kDriveRaise : CValveCalibrationData::kDriveLower;
    m_nCommand = std::clamp(command, 0, 255);
  }
  // Channel, code, command and kind are remembered because Tick repeats the last drive from them.
  m_nLastKind = kind;
  CValveDriveContainer drive;
  drive.Append(CValveDriveEntry{m_nChannel, m_nDriveCode, m_nCommand, 0});
  drive.m_dwDriveTimeoutMs = kDriveTimeoutMs;
  if (m_services.sendDrive) m_services.sendDrive(drive);
  m_dwLastSend = m_dwNow;
}

double CGenericValveCalBase::Average() const {
  // The 0 returned for an empty window looks like a real position, so positions have to be read
  // before the window is emptied.
  if (m_window.IsEmpty()) {
    Debug("---VCAL--- Buffer Size ZERO! Cannot find average...");
    return 0;
  }
  const double average = m_window.GetAverage();
  Debug("---VCAL--- Position (averaged) is %f", average * kDegrees);
  return average;
}

// Starts a measured drive. The start position must be averaged before the window is emptied, and
// the window is emptied so that readings from before the drive do not count towards its movement
// or settling.
void CGenericValveCalBase::StartDrive(DWORD time, int command, int kind) {
  m_dStart = Average();
  m_dwDriveTime = std::min(time, kMaxDriveMs);
  m_window.Empty();
  SendDrive(command, kind);
  m_dwDriveStart = m_dwNow;
}

// Keeps the time that really passed, since the end is noticed only on a tick or sample: a 200 ms
// drive stopped after 207 ms is divided by 207. A soft limit can also end a drive early, which
// makes the logged timing error negative.
void CGenericValveCalBase::StopDrive() {
  SendDrive(0, 0);
  m_window.Empty();
  m_dwTimeTaken = m_dwNow - m_dwDriveStart;
  Debug("---VCAL--- Valve drive complete. Timing error %d(ms), desired Time %u(ms), time actually taken %u(ms)",
        static_cast<int>(m_dwTimeTaken - m_dwDriveTime), m_dwDriveTime, m_dwTimeTaken);
}

// The distance is signed, positive for upward movement, and runs from the average before
// StartDrive to the average after the blade has settled. It therefore includes whatever the blade
// still moved after the stop.
void CGenericValveCalBase::Measure() {
  m_dCurrent = Average();
  m_dDistance = m_dCurrent - m_dStart;
  Debug("---VCAL--- Distance Travelled %f(deg), (%f -> %f)", m_dDistance * kDegrees, m_dStart * kDegrees,
        m_dCurrent * kDegrees);
}

// Fits the settle limit to the sensor's noise, at two standard deviations. Settling states call
// this on their time-out, so a reading too noisy for the old limit can still settle instead of
// failing the run. The small constants keep the limit above zero when all samples are equal.
void CGenericValveCalBase::UpdateSettleLimit() {
  if (!m_window.IsFull()) return;
  m_window.SetSettleLimit(2 * m_window.GetStandardDeviation() + 1e-12 + 1e-9);
}

// The travel extends upward from where the blade stands now, with 5 % kept free at both ends.
// Starting at 0.1 rad with a range of 0.5 rad, the limits are 0.125 and 0.575 rad.
void CGenericValveCalBase::SetSoftLimits() {
  const double a = Average();
  m_dTravelStart = a;
  m_dLower = a + 0.05 * m_dRange;
  m_dUpper = a + m_dRange - 0.05 * m_dRange;
}

// Only the limit ahead of the movement counts: a raise that ends below the lower limit still
// passes, and so does a lowering that ends above the upper one.
bool CGenericValveCalBase::InLimits(int direction) const {
  if (direction == 1) {
    if (m_dCurrent <= m_dUpper) return true;
    Debug("---VCAL--- Current position out of limits: currentPos %f, upperLimit %f, calDirection %u",
          m_dCurrent * kDegrees, m_dUpper * kDegrees, static_cast<unsigned>(direction));
    return false;
  }
  if (direction == 2 && m_dCurrent >= m_dLower) return true;
  Debug("---VCAL--- Current position out of limits: currentPos %f, lowerLimit %f, calDirection %u",
        m_dCurrent * kDegrees, m_dLower * kDegrees, static_cast<unsigned>(direction));
  return false;
}

// Scales the last drive linearly to the proposed time: 0.02 rad in 200 ms predicts 0.03 rad for
// 300 ms, which must fit between the current position and the limit ahead. With no last time there
// is nothing to scale, and the answer is no.
bool CGenericValveCalBase::RoomForDrive(double lastDistance, DWORD lastTime, DWORD proposed, int direction) const {
  Debug("---VCAL--- Checking the next position: lastDelta %f(deg), lastTimeTaken %u, proposedTime %u",
        lastDistance * kDegrees, lastTime, proposed);
  if (lastTime == 0) return false;
  const double estimate = std::fabs(lastDistance * proposed / lastTime);
  double span = 0;
  if (direction == 1) {
    span = m_dUpper - m_dCurrent;
    Debug("---VCAL--- Checking the next position: currentPos %f(deg), upperLimit %f(deg)", m_dCurrent * kDegrees,
          m_dUpper * kDegrees);
  } else {
    span = m_dCurrent - m_dLower;
    Debug("---VCAL--- Checking the next position: currentPos %f(deg), lowerLimit %f(deg)", m_dCurrent * kDegrees,
          m_dLower * kDegrees);
  }
  return span >= estimate;
}

void CGenericValveCalBase::DriveToPosition(double delta, double speed, int command, int kind) {
  // A speed of zero or one not measured gives the longest drive, never an unbounded one.
  const double perMs = std::fabs(speed) / 1000;
  DWORD time =
      perMs > 0 && std::isfinite(perMs) ? Clamp(std::floor(std::fabs(delta) * 0.9 / perMs + 0.5)) : kMaxDriveMs;
  Debug("---VCAL--- Drive to desired Position : delta %f(deg) %f(deg/s) %u %u(ms)", delta * kDegrees, speed * kDegrees,
        static_cast<unsigned>(command), time);
  time = time <= 100 ? 0 : time - 100;
  Debug(
      "---VCAL--- Initiate drive to desired position: currentPos %f(deg), calDir %u, driveDir %u, "
      "desiredDriveTime %u(ms)",
      m_dCurrent * kDegrees, static_cast<unsigned>(m_nDirection), static_cast<unsigned>(kind), time);
  m_dwDriveTime = time;
  SendDrive(command, kind);
  m_dwDriveStart = m_dwNow;
  m_window.Empty();
}

bool CGenericValveCalBase::RepositionToLimit(int direction) {
  const double distance = direction == 1 ? m_dUpper - m_dCurrent : m_dCurrent - m_dLower;
  // Written as a negated comparison so that NaN also means no movement. On false nothing is sent
  // and the old drive time stays; a caller that enters a seek state anyway leaves it on the next
  // drive-done event, as that time has already run out.
  if (!(distance > 0)) {
    Debug("---VCAL--- Initiate Reposition of blade to limit: Do Not Move Blade!");
    return false;
  }
  Debug("---VCAL--- Initiate Reposition of blade to limit: correctionDirection %u", static_cast<unsigned>(direction));
  const CRaw& top = Raw(direction, kTopStep);
  DriveToPosition(distance, top.m_dSpeed, top.m_bCommand, direction);
  return true;
}

// A raising sweep starts at the lower limit and a lowering one at the upper limit, so the blade
// goes back against the calibration direction.
bool CGenericValveCalBase::ReturnToSweepStart() { return RepositionToLimit(m_nDirection == 1 ? 2 : 1); }

void CGenericValveCalBase::SetCalibrationDriveTime(DWORD time) {
  m_dwCalDriveTime = std::min(time, kMaxDriveMs);
  Debug("---VCAL--- Set new calibration drive time %u(ms)", m_dwCalDriveTime);
}

// The index stops at 12, the last entry of kStepOrder, so it cannot run past the array.
void CGenericValveCalBase::NextStep() {
  if (m_wIndex + 1 < 13) ++m_wIndex;
  Debug("---VCAL--- Inc Command Array Index %u", static_cast<unsigned>(m_wIndex));
}

void CGenericValveCalBase::Progress(BYTE percent) {
  // Kept so that a failure, cancel or time-out can report how far the run had come.
  m_bLastPercent = percent;
  if (m_services.report) m_services.report(eRunning, percent);
}

// Only begins the failure: the valve stops and the sensor is asked to return to its own settings.
// OnFinishingStates reports the outcome when the sensor confirms, or a time-out if it does not.
void CGenericValveCalBase::Fail() {
  SendDrive(0, 0);
  RestoreSensor();
  SetState(eVCalStateFinishingFailure, kFinishTimeoutMs, eVCalNoEvent);
}

void CGenericValveCalBase::Finish(LONG status, DWORD percent) {
  if (m_services.report) m_services.report(status, percent);
  SetState(eVCalStateFinished, 0, eVCalNoEvent);
}

// Spreads 32 commands evenly from the smallest moving command to the maximum: with 33 and 250 the
// spacing is 7, giving 33, 40 and so on up to 250. Both searches must be done first. The speed
// 1e308 marks a slot as not measured, and SaveResults skips it.
void CGenericValveCalBase::BuildSteps() {
  for (int i = 0; i < 32; ++i) {
    Raw(1, i).m_bCommand = static_cast<BYTE>(std::floor((m_bMaxCommand - m_bMinRaise) / 31.0 * i + m_bMinRaise + 0.5));
    Raw(2, i).m_bCommand = static_cast<BYTE>(std::floor((m_bMaxCommand - m_bMinLower) / 31.0 * i + m_bMinLower + 0.5));
    Raw(1, i).m_dSpeed = 1e308;
    Raw(2, i).m_dSpeed = 1e308;
  }
}

void CGenericValveCalBase::RecordSpeed() {
  m_history.push_front({m_dDistance, m_dwTimeTaken});
  // Radians per second: 0.03 rad in 600 ms gives 0.05. A drive without duration keeps the "not
  // measured" mark instead of dividing by zero.
  const double speed = m_dwTimeTaken ? std::fabs(m_dDistance / m_dwTimeTaken) * 1000 : 1e308;
  Raw(m_nDirection, kStepOrder[m_wIndex]).m_dSpeed = speed;
  m_history.clear();
}

// Returns false both when more drives are needed and when it has given up, so the caller has to
// look at m_eState to tell the two apart. The newest drive is at the front of the history.
bool CGenericValveCalBase::LookForMaxSpeed() {
  m_history.push_front({m_dDistance, m_dwTimeTaken});
  Debug("---VCAL--- Looking for max speed - New Data %f(deg), %u(ms)", m_dDistance * kDegrees, m_dwTimeTaken);
  if (m_history.size() < 3) return false;
  const auto [d0, t0] = m_history[0];
  const auto [d1, t1] = m_history[1];
  const auto [d2, t2] = m_history[2];
  // The speed counts only once the newest drive covers a third of the range, as short drives are
  // mostly start-up. If 300 ms moved 0.05 rad and 450 ms moved 0.08 rad, the difference gives 0.03
  // rad in 150 ms, or 0.2 rad/s; the 450 ms drive alone would give only 0.178.
  if (std::fabs(m_dRange / 3) <= std::fabs(d0)) {
    Debug("---VCAL--- Max Speed Found");
    Debug("             time0 %u(ms), angle0 %f(deg)", t0, d0 * kDegrees);
    Debug("             time1 %u(ms), angle1 %f(deg)", t1, d1 * kDegrees);
    Debug("             time2 %u(ms), angle2 %f(deg)", t2, d2 * kDegrees);
    // Differences of successive drives cancel the valve's start-up; equal times fall back to
    // the newest drive alone.
    const double speed01 =
        t0 > t1 ? std::fabs(d0 - d1) * 1000 / (t0 - t1) : std::fabs(d0) * 1000 / std::max<DWORD>(t0, 1);
    const double speed12 = t1 > t2 ? std::fabs(d1 - d2) * 1000 / (t1 - t2) : speed01;
    Debug("---VCAL--- Slope Error->%f%%, slope01->%f(deg/s), slope12->%f(deg/s)",
          speed01 != 0 ? 100 * std::fabs((speed01 - speed12) / speed01) : 0.0, speed01 * kDegrees, speed12 * kDegrees);
    Raw(m_nDirection, kStepOrder[m_wIndex]).m_dSpeed = speed01;
    // The second newest time becomes this direction's drive time for the whole sweep. It was
    // driven at full command within the limits, and weaker commands are expected to travel less in
    // the same time.
    DirectionDriveTime() = std::min(t1, kMaxDriveMs);
    m_history.clear();
    return true;
  }
  // The drives stop growing at kMaxDriveMs, so a slow blade might never cover a third of the
  // range; 32 drives end the attempt.
  if (m_history.size() >= 32) {
    Debug("---VCAL--- Could not find linear slope");
    SendDrive(0, 0);
    RestoreSensor();
    SetState(eVCalStateFinishingFailure, kFinishTimeoutMs, eVCalEventSettled);
  }
  return false;
}

// The fallback when the travel is too short for LookForMaxSpeed: the best average speed of the
// last three drives, start-up included. With fewer than three drives it reports false, and the
// callers then fail the run.
bool CGenericValveCalBase::ApproximateMaxSpeed() {
  if (m_history.size() < 3) return false;
  Debug("---VCAL--- Max Speed Approx");
  double speed = 0;
  for (size_t i = 0; i < 3; ++i)
    if (m_history[i].second) speed = std::max(speed, std::fabs(m_history[i].first * 1000 / m_history[i].second));
  Raw(m_nDirection, kStepOrder[m_wIndex]).m_dSpeed = speed;
  DirectionDriveTime() = std::min(m_history[1].second, kMaxDriveMs);
  m_history.clear();
  return true;
}

// Counts 26 measurements, 13 commands in two directions. Starting from 5 %, each adds 95 / 26,
// about 3.65, so 13 of them show 53 % and all 26 show 100 %.
void CGenericValveCalBase::CountMeasurement() {
  ++m_bMeasurements;
  Progress(static_cast<BYTE>(
      std::min(100.0, std::floor(m_bMeasurements * m_dPercentPerMeasurement + m_bStartPercent + 0.5))));
}

// Runs after each full-speed result. After raising it sets up the same measurement for lowering;
// after lowering it moves to the second entry of kStepOrder and begins the sweep.
void CGenericValveCalBase::NextPass() {
  EVCalState next = eVCalStateInitial;
  if (m_nDirection == 1) {
    SetCalibrationDriveTime(200);
    m_history.clear();
    m_nDirection = 2;
    StartDrive(m_dwLowerDriveTime, Raw(2, 0).m_bCommand, 2);
    next = eVCalStateMaxSpeedPrimeValve;
  } else {
    m_nDirection = 1;
    SetCalibrationDriveTime(m_dwRaiseDriveTime);
    m_history.clear();
    NextStep();
    StartDrive(std::min<DWORD>(m_dwRaiseDriveTime, 1000), Raw(1, 0).m_bCommand, 1);
    next = eVCalStatePrimeValve;
  }
  // This priming drive starts where the last measurement ended, not at the start of the travel.
  // Lack of room is therefore no reason to give up yet, and PrimedWithoutRoom must answer no.
  m_bPrimed = false;
  SetState(next, 0, eVCalEventSettled);
  CountMeasurement();
}

// Drives briefly at the smallest command in the coming direction, so the measured drive does not
// directly follow a movement the other way. It is used after the blade was taken back to the start
// of its travel, which m_bPrimed records.
void CGenericValveCalBase::Prime(EVCalState state) {
  const DWORD time = state == eVCalStatePrimeValve ? std::min<DWORD>(DirectionDriveTime(), 1000) : DirectionDriveTime();
  StartDrive(time, Raw(m_nDirection, 0).m_bCommand, m_nDirection);
  m_bPrimed = true;
  SetState(state, 0, eVCalEventSettled);
}

// True when the blade has already been taken back and the next drive would still overshoot. Going
// back again could not help, so the caller has to settle for what it has measured.
bool CGenericValveCalBase::PrimedWithoutRoom() const {
  return !m_history.empty() && m_bPrimed &&
         !RoomForDrive(m_history.front().first, m_history.front().second, m_dwCalDriveTime, m_nDirection);
}

// Brings the blade down after raising, when the lowering speed is not yet known and
// RepositionToLimit has nothing to calculate a time from. It begins with 200 ms, and the settle
// state doubles the time while there is room.
void CGenericValveCalBase::SpecialSeek() {
  m_dwSpecialDriveTime = 200;
  StartDrive(200, Raw(2, kTopStep).m_bCommand, 2);
  SetState(eVCalStateMaxSpeedSpecialSeekLower, 0, eVCalEventSettled);
}

void CGenericValveCalBase::SaveResults() {
  m_record.Clear();
  for (int direction = 1; direction <= 2; ++direction) {
    Info("---VCAL--- Raw Valve Calibration Results (Command; Velocity) From Pass %d", m_bTrial + 1);
    Info("");
    Info("Direction: %d", direction);
    int entry = 0;
    for (int i = 0; i < 32; ++i) {
      const CRaw& raw = Raw(direction, i);
      // Exact comparison works because the mark is the same literal that BuildSteps and
      // RecordSpeed store. Skipped slots leave no gap, as entry advances only for measured ones,
      // and commands end up in ascending order.
      if (raw.m_dSpeed == 1e308) continue;
      Info("%u;%f", static_cast<unsigned>(raw.m_bCommand), raw.m_dSpeed);
      Info("");
      const bool angular = m_settings.m_bAngularSpeed && m_bMask == eRightValveBit;
      // The stored speed is a whole number, either in units of 0.0001 rad/s or, through the lever,
      // in mm/s. For 0.05 rad/s that is 500, or 100 with a 2 m lever. The clamp below keeps large
      // values from wrapping in the 16-bit field.
      const double code =
          angular ? std::floor(raw.m_dSpeed * 10000 + 0.5) : std::floor(raw.m_dSpeed * m_dLever * 1000 + 0.5);
      m_record.SetCommand(entry, direction, raw.m_bCommand);
      m_record.SetSpeed(entry, direction, static_cast<WORD>(std::clamp(code, 0.0, 65535.0)));
      ++entry;
    }
  }
  m_record.SetCount(13);
  m_record.UpdateMaxima();
  if (m_services.saveCalibration) m_services.saveCalibration(m_bMask, m_record, static_cast<LONG>(std::time(nullptr)));
}

// ---- Events ----

void CGenericValveCalBase::Start() {
  m_bStarted = true;
  m_dwNow = Now();
  Event(eVCalEventStart);
}

void CGenericValveCalBase::Cancel() {
  Debug("--- VCAL --- Calibration CANCEL (state %u)", static_cast<unsigned>(m_eState));
  m_dwNow = Now();
  SendDrive(0, 0);
  // Relies on the order of the state enumeration: everything from here on is finishing or
  // finished. The stop still goes out, but an outcome already decided is not turned into a cancel.
  if (m_eState >= eVCalStateFinishingFailure) return;
  // The sensor goes back to its own reporting in every state, so the cancel reports cancelled
  // once it confirms.
  RestoreSensor();
  SetState(eVCalStateFinishingCancel, kFinishTimeoutMs, eVCalNoEvent);
}

void CGenericValveCalBase::OnBladeAngle(double angle, int, DWORD) {
  // A reading that is not finite is dropped before the time of the last reading is updated, so a
  // sensor sending nothing else counts as silent and Tick stops the run.
  if (!std::isfinite(angle)) return;
  m_dwNow = Now();
  m_dwLastReading = m_dwNow;
  OnSensorData(angle);
}

bool CGenericValveCalBase::Tick() {
  m_dwNow = Now();
  // The comparisons rely on the order of the states. Silence is checked from the sensor's settling
  // onwards, permission to drive only from the first search, because nothing is driven before it.
  if (m_eState >= eVCalStatePrepareSensorForCalSettle && m_eState <= eVCalStatePlaceBladeAtLowerLimit) {
    const bool driving = m_eState >= eVCalStateDetermineMinRaiseValveSpeed;
    if (driving && !ControlsAllowDriving()) {
      Info("---VCAL--- The controls no longer allow the calibration drive (state %d) - cancelled", m_eState);
      Cancel();
    } else if (m_dwNow - m_dwLastReading > static_cast<DWORD>(kSilentPeriods) * m_wReportingRate) {
      Info("---VCAL--- No sensor reading for %u ms (state %d) - stopped", m_dwNow - m_dwLastReading, m_eState);
      Fail();
    }
  }
  // Unsigned subtraction stays right when the tick counter wraps: a start 5 ms before the wrap and
  // a now 5 ms after it give 10. The event repeats while no newer drive is running, so states that
  // do not wait for a drive must ignore it.
  if (m_dwDriveTime < m_dwNow - m_dwDriveStart) Event(eVCalEventDriveDone);
  Event(eVCalEventTick);
  if (m_dwStateTimeout != 0 && m_dwNow - m_dwStateEntry > m_dwStateTimeout) {
    // Cleared before the event so that it fires once per state entry. Clearing it afterwards would
    // wipe out the time-out of a state the handler has just entered.
    m_dwStateTimeout = 0;
    Event(eVCalEventTimeout);
  }
  // A reference later than now would make the unsigned differences in the searches huge and
  // trigger a step at once, so it is pulled back to now.
  if (static_cast<LONG>(m_dwTimeoutReference - m_dwNow) > 0) m_dwTimeoutReference = m_dwNow;
  // Repeats the last drive, stops included, when nothing was sent for more than 50 ms, because
  // each message carries only a limited drive time-out. Permission is checked again, so a drive is
  // not kept alive after the controls withdraw it.
  if (m_dwNow - m_dwLastSend > kResendMs) {
    CValveDriveContainer drive;
    drive.Append(CValveDriveEntry{m_nChannel, m_nDriveCode, m_nCommand, 0});
    drive.m_dwDriveTimeoutMs = kDriveTimeoutMs;
    if (m_nLastKind != 0 && !ControlsAllowDriving()) {
      SendDrive(0, 0);
    } else {
      if (m_services.sendDrive) m_services.sendDrive(drive);
      m_dwLastSend = m_dwNow;
    }
  }
  return m_eState == eVCalStateFinished;
}

void CGenericValveCalBase::OnSample(DWORD time, double position) {
  m_dwNow = Now();
  // Must come before the sample is added: stopping the drive empties the window, and this reading
  // then becomes the first one after the stop.
  if (m_dwDriveTime < m_dwNow - m_dwDriveStart) Event(eVCalEventDriveDone);
  m_window.Add(time, position);
  if (m_eState == eVCalStateFinished) return;
  // "Behind" is the end where the current sweep starts, "ahead" the end it moves towards. While
  // raising, a position below the lower limit is behind, which is how a seek back to the start
  // knows it has arrived.
  if (position < m_dLower) Event(m_nDirection == 1 ? eVCalEventSoftLimitBehind : eVCalEventSoftLimitAhead);
  if (position > m_dUpper) Event(m_nDirection == 2 ? eVCalEventSoftLimitBehind : eVCalEventSoftLimitAhead);
  // The searches for the minimum commands run before any sweep: they end where the blade
  // leaves the requested travel, so the valve is never held against an end stop.
  if (m_eState == eVCalStateDetermineMinRaiseValveSpeed || m_eState == eVCalStateMinRaiseValveSpeedIncreaseClearance ||
      m_eState == eVCalStateDetermineMinLowerValveSpeed) {
    // With a start of 0.1 rad and a range of 0.5 rad, the search ends above 0.575 or below 0.075
    // rad. The return is needed because Fail has changed the state and the events below belong to
    // the old one.
    if (position > m_dUpper || position < m_dTravelStart - 0.05 * m_dRange) {
      Info("---VCAL--- The blade left the calibration travel while searching (state %d) - stopped", m_eState);
      Fail();
      return;
    }
  }
  // The handler of the first event may change the state and empty the window, so settling is
  // tested afterwards on what is left and goes to the state then in force.
  if (m_window.HasMoved()) Event(eVCalEventMoved);
  if (m_window.HasSettled()) Event(eVCalEventSettled);
}

// Routes by the current state, and each handler ignores events its state does not expect. A
// handler may change the state, so two events of one tick can reach different handlers.
void CGenericValveCalBase::Event(EVCalEvent event) {
  switch (m_eState) {
    case eVCalStateInitial:
    case eVCalStatePrepareSensorForCal:
    case eVCalStatePrepareSensorForCalSettle:
    case eVCalStateDetermineInitialPosition: OnInitial(event); break;
    case eVCalStateDetermineMinRaiseValveSpeed:
    case eVCalStateMinRaiseValveSpeedIncreaseClearance:
    case eVCalStateMinRaiseSpeedSettle:
    case eVCalStateDetermineMinRaiseValveSpeedRefineSettle:
    case eVCalStateDetermineMinLowerValveSpeed:
    case eVCalStateMinLowerSpeedSettle:
    case eVCalStateDetermineMinLowerValveSpeedRefineSettle: OnSearchStates(event); break;
    case eVCalStateMaxSpeedDrive:
    case eVCalStateMaxSpeedSettle:
    case eVCalStateMaxSpeedSeekSoftLimit:
    case eVCalStateMaxSpeedSeekSoftLimitSettle:
    case eVCalStateMaxSpeedPrimeValve:
    case eVCalStateMaxSpeedPrimeValveSettle:
    case eVCalStateMaxSpeedSpecialSeekLower:
    case eVCalStateMaxSpeedSpecialSeekLowerSettle: OnMaxSpeedStates(event); break;
    case eVCalStateDrive:
    case eVCalStateSettle:
    case eVCalStateSeekSoftLimit:
    case eVCalStateSeekSoftLimitSettle:
    case eVCalStatePrimeValve:
    case eVCalStatePrimeValveSettle:
    case eVCalStatePlaceBladeAtLowerLimit: OnSweepStates(event); break;
    default: OnFinishingStates(event); break;
  }
}

void CGenericValveCalBase::OnInitial(EVCalEvent event) {
  switch (m_eState) {
    case eVCalStateInitial:
      if (event != eVCalEventStart) return;
      SendDrive(0, 0);
      // The state changes before the sensor is set up, so that its confirmation finds the state
      // that waits for it.
      SetState(eVCalStatePrepareSensorForCal, kFinishTimeoutMs, event);
      StartSensor();
      break;
    case eVCalStatePrepareSensorForCal:
      if (event == eVCalEventSensorStarted) {
        m_bMinRaise = m_bMinLower = m_bLargestTried = 0;
        m_window.Empty();
        m_dwTimeoutReference = m_dwNow;
        SetState(eVCalStatePrepareSensorForCalSettle, 2000, event);
      } else if (event == eVCalEventTimeout) {
        Finish(eTimedOut, m_bLastPercent);
      }
      break;
    case eVCalStatePrepareSensorForCalSettle:
      if (event != eVCalEventTimeout) return;
      Progress(1);
      SetState(eVCalStateDetermineInitialPosition, 0, event);
      break;
    case eVCalStateDetermineInitialPosition:
      // The 7.5 seconds count from the sensor's confirmation, so they include the 2 second
      // settling state. If the window is not full by then, another 7.5 seconds begin.
      if (event != eVCalEventTick || m_dwNow - m_dwTimeoutReference <= 7500) return;
      m_dwTimeoutReference = m_dwNow;
      if (!m_window.IsFull()) return;
      // The blade has not been driven yet, so the spread of the window is pure sensor noise, and
      // its average is the bottom of the travel from which the soft limits are built.
      UpdateSettleLimit();
      SetSoftLimits();
      Progress(2);
      m_nDirection = 1;
      SetState(eVCalStateDetermineMinRaiseValveSpeed, kSearchTimeoutMs, event);
      break;
    default: break;
  }
}

void CGenericValveCalBase::SearchMinimum(bool raise) {
  // Each command is held for m_dwStepWait so that a slow blade has time to show movement before a
  // stronger one is tried. The first command sent is one step above zero.
  if (m_dwNow - m_dwTimeoutReference <= m_dwStepWait) return;
  BYTE& minimum = raise ? m_bMinRaise : m_bMinLower;
  minimum = static_cast<BYTE>(std::min(minimum + m_bStep, 255));
  m_dwTimeoutReference = m_dwNow;
  // Refining later lowers the minimum again; the strongest command tried is kept for the clearance
  // drive.
  if (raise) m_bLargestTried = std::max(m_bLargestTried, minimum);
  // The minimum has to stay below the maximum, otherwise BuildSteps would have no range of
  // commands to spread.
  if (minimum >= m_bMaxCommand) {
    Info("---VCAL--- The blade did not move up to the maximum command %u", static_cast<unsigned>(m_bMaxCommand));
    Fail();
    return;
  }
  Progress(raise ? 2 : 4);
  SendDrive(minimum, m_nDirection);
}

// Goes back for a finer search around the command found. With a step of 2, a wait of 1000 ms, a
// multiplier of 2 and a command of 20, the search resumes from 8 in steps of 1 every 2000 ms.
// Commands below 13 restart at 0, so the byte cannot wrap.
void CGenericValveCalBase::RefineSettle(bool raise) {
  if (m_window.HasMoved()) {
    m_window.Empty();
    return;
  }
  m_bStep = static_cast<BYTE>(m_bStep / 2);
  m_dwStepWait *= m_bRefineMultiplier;
  BYTE& minimum = raise ? m_bMinRaise : m_bMinLower;
  minimum = minimum < 13 ? 0 : static_cast<BYTE>(minimum - 12);
  m_dwTimeoutReference = m_dwNow;
  SetState(raise ? eVCalStateDetermineMinRaiseValveSpeed : eVCalStateDetermineMinLowerValveSpeed, kSearchTimeoutMs,
           eVCalEventSettled);
}

void CGenericValveCalBase::OnSearchStates(EVCalEvent event) {
  switch (m_eState) {
    case eVCalStateDetermineMinRaiseValveSpeed:
      if (event == eVCalEventTick) {
        SearchMinimum(true);
      } else if (event == eVCalEventMoved) {
        if (m_bMinRaise == 0) {
          // A blade that drifts without a command: ask for more movement before calling it moved.
          m_window.SetMovementThreshold(m_window.GetMovementThreshold() * 2);
          m_window.Empty();
        } else if (m_settings.m_bRefineMinValveSpeed && m_bStep >= 2) {
          SendDrive(0, 0);
          m_window.SetMovementThreshold(kMovementThreshold);
          m_window.Empty();
          SetState(eVCalStateDetermineMinRaiseValveSpeedRefineSettle, kSettleTimeoutMs, event);
        } else {
          m_bStep = 2;
          m_dwStepWait = 1000;
          // The blade must rise by a clear margin, 0.04 rad or half the range if that is less. The
          // lowering search then has travel to use before OnSample stops it just below the
          // starting point.
          m_window.SetMovementThreshold(std::min(0.04, m_dRange / 2));
          m_window.Empty();
          Progress(3);
          SetState(eVCalStateMinRaiseValveSpeedIncreaseClearance, kSettleTimeoutMs, event);
        }
      } else if (event == eVCalEventTimeout) {
        Info("---VCAL--- The minimum raise command search took too long");
        Fail();
      }
      break;
    case eVCalStateMinRaiseValveSpeedIncreaseClearance:
      if (event == eVCalEventTick) {
        // Drives with the strongest command of the search, not the refined minimum, which may
        // barely move the blade.
        SendDrive(m_bLargestTried, m_nDirection);
      } else if (event == eVCalEventMoved) {
        SendDrive(0, 0);
        m_window.SetMovementThreshold(kMovementThreshold);
        m_window.Empty();
        SetState(eVCalStateMinRaiseSpeedSettle, kSettleTimeoutMs, event);
      } else if (event == eVCalEventTimeout) {
        Info("---VCAL--- The raise clearance drive took too long");
        Fail();
      }
      break;
    case eVCalStateMinRaiseSpeedSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
      } else if (event == eVCalEventSettled) {
        // Settled but displaced means the blade came to rest somewhere new. The window starts
        // again, so the next search is not set off by movement left over from the last drive.
        if (m_window.HasMoved()) {
          m_window.Empty();
          return;
        }
        m_dwTimeoutReference = m_dwNow;
        m_nDirection = 2;
        m_bStep = 2;
        m_dwStepWait = 1000;
        Progress(4);
        SetState(eVCalStateDetermineMinLowerValveSpeed, kSearchTimeoutMs, event);
      }
      break;
    case eVCalStateDetermineMinRaiseValveSpeedRefineSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
      } else if (event == eVCalEventSettled) {
        RefineSettle(true);
      }
      break;
    case eVCalStateDetermineMinLowerValveSpeed:
      if (event == eVCalEventTick) {
        SearchMinimum(false);
      } else if (event == eVCalEventMoved) {
        // Movement before any lowering command is drift, so the threshold doubles here as in the
        // raising search.
        if (m_bMinLower == 0) {
          m_window.SetMovementThreshold(m_window.GetMovementThreshold() * 2);
          m_window.Empty();
          return;
        }
        // Unlike the raising search, both branches stop at once: no clearance drive follows on the
        // way down.
        SendDrive(0, 0);
        if (m_settings.m_bRefineMinValveSpeed && m_bStep > 1) {
          m_window.SetMovementThreshold(kMovementThreshold);
          m_window.Empty();
          SetState(eVCalStateDetermineMinLowerValveSpeedRefineSettle, kSettleTimeoutMs, event);
        } else {
          m_window.Empty();
          Progress(5);
          SetState(eVCalStateMinLowerSpeedSettle, kSettleTimeoutMs, event);
        }
      } else if (event == eVCalEventTimeout) {
        Info("---VCAL--- The minimum lower command search took too long");
        Fail();
      }
      break;
    case eVCalStateMinLowerSpeedSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
      } else if (event == eVCalEventSettled) {
        if (m_window.HasMoved()) {
          m_window.Empty();
          return;
        }
        m_bStartPercent = m_bLastPercent;
        // The count restarts for each trial, so the progress shown goes back when a further trial
        // begins.
        m_bMeasurements = 0;
        m_dPercentPerMeasurement = (100.0 - m_bStartPercent) / 26;
        // Both minimum commands are known only now, and the drives below take their commands from
        // these slots.
        BuildSteps();
        SetCalibrationDriveTime(200);
        m_history.clear();
        m_nDirection = 1;
        m_wIndex = 0;
        m_bLimitLeft = false;
        // Full-speed measurement starts upward with 200 ms. The blade is near the bottom of its
        // travel, so raising has the most room.
        StartDrive(m_dwCalDriveTime, m_bMaxCommand, 1);
        Progress(6);
        SetState(eVCalStateMaxSpeedDrive, 0, event);
      }
      break;
    case eVCalStateDetermineMinLowerValveSpeedRefineSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
      } else if (event == eVCalEventSettled) {
        RefineSettle(false);
      }
      break;
    default: break;
  }
}

void CGenericValveCalBase::OnMaxSpeedStates(EVCalEvent event) {
  switch (m_eState) {
    case eVCalStateMaxSpeedDrive:
    case eVCalStateMaxSpeedPrimeValve:
    case eVCalStateMaxSpeedSpecialSeekLower:
      if (event != eVCalEventDriveDone) return;
      StopDrive();
      SetState(SettleAfter(m_eState), kSettleTimeoutMs, event);
      break;
    case eVCalStateMaxSpeedSeekSoftLimit:
      // A seek ends when its calculated time is over or when the blade passes the limit it heads
      // for, whichever comes first. The limit protects against a time based on too low a speed.
      if (event != eVCalEventDriveDone && event != eVCalEventSoftLimitBehind) return;
      if (event == eVCalEventSoftLimitBehind) Debug("---VCAL--- Seek Limits Exceeded");
      StopDrive();
      SetState(eVCalStateMaxSpeedSeekSoftLimitSettle, kSettleTimeoutMs, event);
      break;
    case eVCalStateMaxSpeedSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
        return;
      }
      if (event != eVCalEventSettled) return;
      Measure();
      if (InLimits(m_nDirection)) {
        m_bLimitLeft = false;
        if (LookForMaxSpeed()) {
          NextPass();
          return;
        }
        // LookForMaxSpeed has already begun the failure when the state differs; going on would
        // start a new drive in a failing run.
        if (m_eState != eVCalStateMaxSpeedSettle) return;  // no linear slope: failed
        // Each drive is half as long again as the last: 200, 300, 450, 675 ms. The unequal times
        // are what lets LookForMaxSpeed take differences.
        SetCalibrationDriveTime(m_dwCalDriveTime * 3 / 2);
        // Without room the blade goes back first, and the history is kept, so drives already
        // measured still count after the return.
        if (RoomForDrive(m_dDistance, m_dwTimeTaken, m_dwCalDriveTime, m_nDirection)) {
          StartDrive(m_dwCalDriveTime, m_bMaxCommand, m_nDirection);
          SetState(eVCalStateMaxSpeedDrive, 0, event);
        } else if (m_nDirection == 2) {
          if (ReturnToSweepStart()) {
            SetState(eVCalStateMaxSpeedSeekSoftLimit, 0, event);
          } else {
            Info("---VCAL--- Error Condition ");
            Fail();
          }
        } else {
          Debug("---VCAL--- Driving to limit using special reposition");
          SpecialSeek();
        }
      } else if (m_bLimitLeft) {
        // Leaving the limits twice running, with a return in between, shows that the travel is too
        // short for this drive time. The speed is then estimated from the drives already in the
        // history.
        if (!ApproximateMaxSpeed()) {
          Fail();
          return;
        }
        NextPass();
      } else {
        // The first overshoot is not recorded as a measurement; the blade returns and the same
        // drive time is tried once more.
        m_bLimitLeft = true;
        if (m_nDirection == 2) {
          ReturnToSweepStart();
          SetState(eVCalStateMaxSpeedSeekSoftLimit, 0, event);
        } else {
          SpecialSeek();
        }
      }
      break;
    case eVCalStateMaxSpeedSeekSoftLimitSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
      } else if (event == eVCalEventSettled) {
        Measure();
        // The start of the travel has been reached, so a priming drive comes next and the measured
        // drive after it.
        Prime(eVCalStateMaxSpeedPrimeValve);
      }
      break;
    case eVCalStateMaxSpeedPrimeValveSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
        return;
      }
      if (event != eVCalEventSettled) return;
      Measure();
      if (PrimedWithoutRoom()) {
        Debug("---VCAL--- WARNING - Bounds too small for current valve move");
        if (!ApproximateMaxSpeed()) {
          Fail();
          return;
        }
        NextPass();
        return;
      }
      StartDrive(m_dwCalDriveTime, m_bMaxCommand, m_nDirection);
      SetState(eVCalStateMaxSpeedDrive, 0, event);
      break;
    case eVCalStateMaxSpeedSpecialSeekLowerSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
        return;
      }
      if (event != eVCalEventSettled) return;
      Measure();
      if (InLimits(2)) {
        // Drives of 200, 400, 800 ms bring the blade down quickly while each predicted distance
        // still fits above the lower limit.
        m_dwSpecialDriveTime = std::min(m_dwSpecialDriveTime * 2, kMaxDriveMs);
        if (RoomForDrive(m_dDistance, m_dwTimeTaken, m_dwSpecialDriveTime, 2)) {
          Debug("---VCAL--- SpecialLowerDriveTime %u(ms)", m_dwSpecialDriveTime);
          StartDrive(m_dwSpecialDriveTime, Raw(2, kTopStep).m_bCommand, 2);
          SetState(eVCalStateMaxSpeedSpecialSeekLower, 0, event);
        } else {
          Debug("---VCAL--- Final Special Reposition Drive");
          // The last special drive is the only lowering speed known at this point, and it is good
          // enough to time the final approach. With no duration the speed is 0, and
          // DriveToPosition takes its longest drive.
          const double speed = m_dwTimeTaken ? std::fabs(m_dDistance) / m_dwTimeTaken * 1000 : 0;
          DriveToPosition(m_dCurrent - m_dLower, speed, Raw(2, kTopStep).m_bCommand, 2);
          SetState(eVCalStateMaxSpeedSeekSoftLimit, 0, event);
        }
      } else {
        // The blade is already below the lower limit, so there is nothing left to seek.
        Prime(eVCalStateMaxSpeedPrimeValve);
      }
      break;
    default: break;
  }
}

void CGenericValveCalBase::OnSweepStates(EVCalEvent event) {
  switch (m_eState) {
    case eVCalStateDrive:
    case eVCalStatePrimeValve:
      if (event != eVCalEventDriveDone) return;
      StopDrive();
      SetState(SettleAfter(m_eState), kSettleTimeoutMs, event);
      break;
    case eVCalStateSeekSoftLimit:
      if (event != eVCalEventDriveDone && event != eVCalEventSoftLimitBehind) return;
      if (event == eVCalEventSoftLimitBehind) Debug("---VCAL--- Seek Limits Exceeded");
      StopDrive();
      SetState(eVCalStateSeekSoftLimitSettle, kSettleTimeoutMs, event);
      break;
    case eVCalStateSettle: {
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
        return;
      }
      if (event != eVCalEventSettled) return;
      Measure();
      if (InLimits(m_nDirection)) {
        m_bLimitLeft = false;
        RecordSpeed();
        // Each command is measured raising and then lowering, which brings the blade back towards
        // the start before the next weaker command.
        if (m_nDirection == 1) {
          m_nDirection = 2;
          SetCalibrationDriveTime(m_dwLowerDriveTime);
          m_history.clear();
        } else if (m_wIndex > kLastStepIndex) {
          SaveResults();
          RepositionToLimit(2);
          SetState(eVCalStatePlaceBladeAtLowerLimit, kFinishTimeoutMs, event);
          CountMeasurement();
          UpdateSettleLimit();
          return;
        } else {
          m_nDirection = 1;
          SetCalibrationDriveTime(m_dwRaiseDriveTime);
          m_history.clear();
          NextStep();
        }
        StartDrive(std::min<DWORD>(DirectionDriveTime(), 1000), Raw(m_nDirection, 0).m_bCommand, m_nDirection);
        // The blade was not taken back to the start of its travel, so this priming drive does not
        // count for PrimedWithoutRoom.
        m_bPrimed = false;
        SetState(eVCalStatePrimeValve, 0, event);
        CountMeasurement();
      } else {
        if (m_bLimitLeft) {
          SetCalibrationDriveTime(DirectionDriveTime());
          m_history.clear();
        }
        // An overshoot is thrown away: the blade returns to the start of this direction and the
        // same command is measured again.
        m_bLimitLeft = true;
        ReturnToSweepStart();
        SetState(eVCalStateSeekSoftLimit, 0, event);
      }
      UpdateSettleLimit();
      break;
    }
    case eVCalStateSeekSoftLimitSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
      } else if (event == eVCalEventSettled) {
        Measure();
        Prime(eVCalStatePrimeValve);
      }
      break;
    case eVCalStatePrimeValveSettle:
      if (event == eVCalEventTimeout) {
        UpdateSettleLimit();
        return;
      }
      if (event != eVCalEventSettled) return;
      Measure();
      if (PrimedWithoutRoom()) {
        Info("---VCAL--- Error Condition");
        Fail();
        return;
      }
      // The drive time stays the same for the whole direction; only the command changes from step
      // to step.
      StartDrive(m_dwCalDriveTime, Raw(m_nDirection, kStepOrder[m_wIndex]).m_bCommand, m_nDirection);
      SetState(eVCalStateDrive, 0, event);
      break;
    case eVCalStatePlaceBladeAtLowerLimit:
      // A time-out also counts as the end here, because the table is already saved and the
      // position is only tidying up.
      if (event != eVCalEventTimeout && event != eVCalEventDriveDone && event != eVCalEventSoftLimitBehind) return;
      if (event == eVCalEventSoftLimitBehind) Debug("---VCAL--- Place blade at lower limit - limits exceeded");
      StopDrive();
      ++m_bTrial;
      if (m_bTrial >= m_bTrials) {
        RestoreSensor();
        SetState(eVCalStateFinishingSuccess, kFinishTimeoutMs, event);
      } else {
        Progress(2);
        m_dwTimeoutReference = m_dwNow;
        m_nDirection = 1;
        m_bStep = 2;
        m_dwStepWait = 1000;
        // A further trial searches both minimum commands from zero again but keeps the soft limits
        // of the first one.
        m_bMinRaise = m_bMinLower = m_bLargestTried = 0;
        SetState(eVCalStateDetermineMinRaiseValveSpeed, kSearchTimeoutMs, event);
      }
      break;
    default: break;
  }
}

void CGenericValveCalBase::OnFinishingStates(EVCalEvent event) {
  if (m_eState < eVCalStateFinishingFailure || m_eState > eVCalStateFinishingCancel) return;
  // Applies to each outcome: even a run that saved its table is reported as timed out when the
  // sensor does not confirm its restored settings.
  if (event == eVCalEventTimeout) {
    Info("---VCAL--- ReportTimeout");
    Finish(eTimedOut, m_bLastPercent);
    return;
  }
  if (event != eVCalEventSensorRestored) return;
  // The state entered by Fail, Cancel or the last trial carries the outcome until this point. Only
  // success reports 100 %; the others repeat the last progress shown.
  switch (m_eState) {
    case eVCalStateFinishingFailure:
      Info("---VCAL--- ReportFailure");
      Finish(eFailed, m_bLastPercent);
      break;
    case eVCalStateFinishingSuccess:
      Info("---VCAL--- ReportSuccess");
      Finish(eSucceeded, 100);
      break;
    default:
      Info("---VCAL--- ReportCancel");
      Finish(eCancelled, m_bLastPercent);
      break;
  }
}

// ---------------------------------------------------------------------------------------------

CGenericValveCalKV755::CGenericValveCalKV755(const CCANCalibrateValveRequest& request, CKV755DeviceHandler* sensor,
                                             const CValveCalSettings& settings, CValveCalServices services)
    : CGenericValveCalBase(request, settings, std::move(services),
                           static_cast<WORD>(std::clamp<int>(settings.m_wReportingRateMs, 20, 255)),
                           std::max<unsigned>(settings.m_bWindowSize, 2),
                           static_cast<WORD>(std::min<DWORD>(settings.m_dwMinSettlingMs, 5000))),
      m_pSensor(sensor),
      m_bInvertReading(settings.m_bLeftSensorInverted && request.m_bValveMask == eLeftValveBit) {
  Info("---VCAL--- Starting KV755 valve calibration: reportingRate %d (ms), dataBufferLength %d, settlingTime %d (ms)",
       static_cast<int>(m_wReportingRate), static_cast<int>(std::max<unsigned>(settings.m_bWindowSize, 2)),
       static_cast<int>(std::min<DWORD>(settings.m_dwMinSettlingMs, 5000)));
  Debug("---VCAL--- Valve Calibration Started. Passed calibration limits of %f(deg)", request.m_dRange * kDegrees);
}

CGenericValveCalKV755::~CGenericValveCalKV755() {
  // Whatever the state, the valve rests and the sensor reports as before.
  if (GetState() != eVCalStateFinished) Cancel();
  // Does nothing if Cancel has already asked for it. It matters when the run finished because the
  // sensor never started, since that path does not restore the filter.
  RestoreSensor();
}

void CGenericValveCalKV755::StartSensor() {
  Info("--- VCAL --- KV755 Hardware Initialisation Begin");
  if (m_pSensor) {
    const CKV755DeviceHandler::CFilter& filter = m_pSensor->GetFilter();
    // The values are copied before the filter is changed, because filter refers to the handler's
    // own settings.
    m_dwSavedPeriod = filter.m_dwPeriodMs;
    m_dSavedLagGain = filter.m_dLagDerivativeGain;
    m_dSavedMaximumRate = filter.m_dMaximumRate;
    m_dSavedCutoff = filter.m_dCutoff;
    m_pSensor->ConfigureFilter(m_wReportingRate, 0, 0, 0);
  }
  // Set even without a sensor handler; the next reading then counts as the confirmation.
  m_ePhase = eSensorStarting;
}

void CGenericValveCalKV755::RestoreSensor() {
  // Makes repeated calls harmless and skips a sensor that was never set up, whose saved values
  // would mean nothing.
  if (m_ePhase == eSensorIdle || m_ePhase == eSensorRestoring || m_ePhase == eSensorRestored) return;
  Info("--- VCAL --- KV755 Hardware Reinitialisation Begin");
  if (m_pSensor) m_pSensor->ConfigureFilter(m_dwSavedPeriod, m_dSavedLagGain, m_dSavedMaximumRate, m_dSavedCutoff);
  m_ePhase = eSensorRestoring;
}

void CGenericValveCalKV755::OnSensorData(double angle) {
  const double position = m_bInvertReading ? -angle : angle;
  switch (m_ePhase) {
    // The first reading after a change of settings serves as the confirmation only and is not
    // measured.
    case eSensorStarting:
      m_ePhase = eSensorRunning;
      Info("*** KV755 Hardware Initialisation Complete");
      Event(eVCalEventSensorStarted);
      break;
    case eSensorRunning:
      // Samples are stamped with a clock that advances one reporting period per reading, not with
      // the arrival time, so delays in delivery do not distort the times in the window.
      OnSample(m_dwSampleClock, position);
      m_dwSampleClock += m_wReportingRate;
      break;
    case eSensorRestoring:
      m_ePhase = eSensorRestored;
      Info("*** KV755 Hardware Reinitialisation Complete");
      Event(eVCalEventSensorRestored);
      break;
    case eSensorIdle:
    case eSensorRestored: break;
  }
}

// ---------------------------------------------------------------------------------------------

CValveCalServices MakeProgramValveCalServices(const CAutomaticValveCalibrationStart& start) {
  CValveCalServices services;
  services.sendDrive = [](const CValveDriveContainer& drive) {
    // Synchronous, so the valve modules act within this cycle.
    (new CMessage<CValveDriveContainer>(
         std::shared_ptr<const CValveDriveContainer>(MakePooled<CValveDriveContainer>(drive))))
        ->PublishSynchronous();
  };
  // The request is captured by copy, since the hook is called long after start has gone.
  services.report = [request = start.m_pRequest](LONG status, DWORD percent) {
    PublishProgressResponse(request, percent, status);
  };
  services.saveCalibration = [](int mask, const CValveCalibrationData& record, LONG time) {
    // Looked up when saving, not when the run starts; without a registry the hook returns false.
    CRegistry* registry = GetRegistry();
    return registry && registry->SetValveCalibration(mask, record, time);
  };
  services.now = [] { return GetCurrentTickCount(); };
  // Without a controls interface the hook stays empty. ControlsAllowDriving then refuses, and the
  // run cancels when it reaches the first search. The captured pointer must stay valid for as long
  // as the hooks are used.
  if (CControlsStateInterface* controls = start.m_pControls) {
    services.controls = [controls] {
      return CValveCalControls{controls->GetOperatingMode(), controls->GetModeValveMask(),
                               controls->GetInterlockState()};
    };
  }
  return services;
}

void RegisterAutomaticValveCalibration(
    std::function<CValveCalServices(const CAutomaticValveCalibrationStart&)> services,
    std::function<CValveCalSettings()> settings) {
  // Both arguments may be empty functions; the program's own hooks and the registry's settings are
  // used in their place. The settings are read at each start, so a change applies to the next run.
  SetAutomaticValveCalibrationFactory(
      [services,
       settings](const CAutomaticValveCalibrationStart& start) -> std::unique_ptr<CAutomaticValveCalibration> {
        const auto* request = dynamic_cast<const CCANCalibrateValveRequest*>(start.m_pRequest.get());
        // Exactly one valve is allowed: a mask of 3 or 5, naming two valves, is refused, because a
        // run has a single channel and a single table.
        const bool maskOk =
            request && (request->m_bValveMask == 1 || request->m_bValveMask == 2 || request->m_bValveMask == 4);
        // The range must be above 0 and below half a turn. NaN and infinity are refused too, as
        // the limits and speeds are calculated from these values.
        const bool rangeOk = request && std::isfinite(request->m_dRange) && request->m_dRange > 0 &&
                             request->m_dRange < kHalfTurn && std::isfinite(request->m_dLeverLength);
        if (!maskOk || !rangeOk) {
          Info("---VCAL--- Calibration request refused: valve mask %d, range %f",
               request ? static_cast<int>(request->m_bValveMask) : -1, request ? request->m_dRange : 0.0);
          return nullptr;
        }
        CValveCalSettings values;
        if (settings) {
          values = settings();
        } else if (const CRegistry* registry = GetRegistry()) {
          values = ReadValveCalSettings(*registry);
        }
        CValveCalServices hooks = services ? services(start) : MakeProgramValveCalServices(start);
        return std::make_unique<CGenericValveCalKV755>(*request, start.m_pSensor, values, std::move(hooks));
      });
}
