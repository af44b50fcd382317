/*
 * Turns total-station, tilt, compass and gyro readings into a machine frame, a heading and two
 * mould points. The waiting state gives way at the first sample, the orientation state averages
 * three target positions and has the owner solve them, and the running state filters readings as
 * they arrive and solves when CalculateSolution is called. Handlers therefore only collect; a
 * solution uses what they last stored. Whatever must outlive a transition, such as the yaw filter
 * and the tracked-target flag, is kept by the owner, since each state object is discarded.
 */
#include "Kavren/kerb/KerbPositioningStates.h"

#include <cmath>

#include "Kavren/kerb/CoordText.h"
#include "Kavren/kerb/OrientationKalmanFilter.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/SwitchedTarget.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "gnc/BladeBasisSolver.h"

namespace kavren {
namespace CKerbAndGutterSensorSetStates {

namespace {

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The double-precision marker 1e308 is finite, so the magnitude test is needed besides isfinite.
bool IsPresent(double value) { return std::isfinite(value) && std::fabs(value) < 1e300; }

void PublishFlashingMessage(uint32_t identifier, bool show) {
  (new CMessage<CQM_FlashingMessageData>(
       MakePooled<CQM_FlashingMessageData>(identifier, static_cast<uint8_t>(show ? 1 : 0), std::string())))
      ->Publish();
}

const char* SubStateName(int32_t state) {
  switch (state) {
    case CPositioningCalcOrientationState::eRear: return "eRear";
    case CPositioningCalcOrientationState::eFront: return "eFront";
    default: return "eRearAgain";
  }
}

// Rounding can leave the variance of nearly equal samples slightly below zero; the clamp keeps
// sqrt from returning NaN.
C3DCoord StandardDeviation(const CAveraging3DCoordBuffer& buffer) {
  const C3DCoord v = buffer.GetVariance();
  return {std::sqrt(std::max(v.x, 0.0)), std::sqrt(std::max(v.y, 0.0)), std::sqrt(std::max(v.z, 0.0))};
}

// The sample rate given to the low-pass filters below; their cutoffs hold only if samples come at
// about this rate.
constexpr double kEpochRate = 10.0;  // Hz

}  // namespace

// ---- waiting for start ----

CPositioningWaitForStartState::CPositioningWaitForStartState(CKerbPositioningStateOwner& set) : CPositioningState(set) {
  PublishFlashingMessage(kStartFlashingMessage, true);
  // The orientation begins with the rear target, so the flag is set to rear before the first
  // sample can arrive.
  m_set.SetFrontTargetTracked(false);
}

CPositioningWaitForStartState::~CPositioningWaitForStartState() {
  PublishFlashingMessage(kStartFlashingMessage, false);
}

// The sample only triggers the transition and its position is not used. This object has ended when
// the call returns.
void CPositioningWaitForStartState::OnTotalStationData(const CQYJSensorData&) { m_set.EnterCalculatingOrientation(); }

// ---- calculating orientation ----

CPositioningCalcOrientationState::CPositioningCalcOrientationState(CKerbPositioningStateOwner& set)
    : CPositioningState(set) {
  LogSubState("Constructed");
  PublishFlashingMessage(kCalculatingOrientationFlashingMessage, true);
  (new CMessage<CSwitchedTarget>(MakePooled<CSwitchedTarget>(0)))->Publish();
}

CPositioningCalcOrientationState::~CPositioningCalcOrientationState() {
  PublishFlashingMessage(kCalculatingOrientationFlashingMessage, false);
}

void CPositioningCalcOrientationState::LogSubState(const char* event) const {
  WriteTraceIfEnabled(Level(eTraceInfo), "State Init - Event: %s caused transition to substate: %s", event,
                      SubStateName(m_eSubState));
}

void CPositioningCalcOrientationState::OnCrossSlope(double crossSlope) {
  CPositioningState::OnCrossSlope(crossSlope);
  if (IsPresent(crossSlope)) m_measured.m_crossSlope.AddMeasurement(crossSlope);
}

void CPositioningCalcOrientationState::OnPitch(double pitch) {
  CPositioningState::OnPitch(pitch);
  if (IsPresent(pitch)) m_measured.m_pitch.AddMeasurement(pitch);
}

void CPositioningCalcOrientationState::OnCompassHeading(double heading) {
  if (!IsPresent(heading)) return;
  // Brings the heading within half a turn of the running mean, so that readings either side of
  // zero average properly: with a mean of 6.2, a heading of 0.1 is added as about 6.38.
  if (m_measured.m_compass.m_dwCount > 0) heading = WrapAngle(heading, m_measured.m_compass.GetMean() - M_PI);
  m_measured.m_compass.AddMeasurement(heading);
}

void CPositioningCalcOrientationState::OnGyroRates(double, double crossSlopeRate, double yawRate) {
  if (IsPresent(yawRate)) m_measured.m_yawGyro.AddMeasurement(yawRate);
  if (IsPresent(crossSlopeRate)) m_measured.m_crossSlopeGyro.AddMeasurement(crossSlopeRate);
}

void CPositioningCalcOrientationState::OnTotalStationData(const CQYJSensorData& data) {
  // At least one sample is required and fractions are cut off: a setting of 0 gives 1, and 5.7
  // gives 5.
  const DWORD n = static_cast<DWORD>(std::max(1.0, GetPavingKeys().YawSamplesToAverage.GetValue()));
  // Once the three averages are complete, further samples are dropped until CalculateSolution has
  // used them.
  if (m_bReady) return;
  switch (m_eSubState) {
    case eRear:
      m_rear.AddMeasurement(data.m_target);
      if (m_rear.m_dwCount == n) {
        // Asked for on exactly the n-th sample; from the next one on, samples go into the front
        // average.
        m_set.SwitchToTarget(true);
        m_eSubState = eFront;
        WriteTraceIfEnabled(Level(eTraceInfo), "Rear position %s stddev:%s", KerbCoordText(m_rear.GetMean()).c_str(),
                            KerbCoordText(StandardDeviation(m_rear)).c_str());
      }
      break;
    case eFront:
      m_front.AddMeasurement(data.m_target);
      if (m_front.m_dwCount == n) {
        // The rear mean just measured serves as the expected place for finding the rear target
        // again.
        m_set.SwitchToTargetAt(false, m_rear.GetMean());
        m_eSubState = eRearAgain;
        WriteTraceIfEnabled(Level(eTraceInfo), "Front position %s stddev:%s", KerbCoordText(m_front.GetMean()).c_str(),
                            KerbCoordText(StandardDeviation(m_front)).c_str());
      }
      break;
    case eRearAgain: {
      if (m_rearAgain.m_dwCount >= n) return;
      m_rearAgain.AddMeasurement(data.m_target);
      if (m_rearAgain.m_dwCount != n) return;
      WriteTraceIfEnabled(Level(eTraceInfo), "Rear position again %s stddev:%s",
                          KerbCoordText(m_rearAgain.GetMean()).c_str(),
                          KerbCoordText(StandardDeviation(m_rearAgain)).c_str());
      CPavingKeys& k = GetPavingKeys();
      // The solve needs at least one pitch and one cross slope; without them the averages would be
      // empty.
      if (m_measured.m_pitch.m_dwCount == 0 || m_measured.m_crossSlope.m_dwCount == 0) {
        LogSubState("No slope/pitch data ***FAILED***");
        m_set.StateFailed();
        return;
      }
      if (k.YawUseCompass.Get() && m_measured.m_compass.m_dwCount == 0) {
        WriteTraceIfEnabled(Level(eTraceError), "No compass data during initial orientation calculation!");
        m_set.StateFailed();
        return;
      }
      // The distance between the two rear means shows whether the machine stood still. If it moved
      // too far, the front and rear positions do not belong to one pose, and the measurement
      // starts over in a fresh state.
      const double moved = Distance(m_rearAgain.GetMean(), m_rear.GetMean());
      if (moved > k.KerbRearTargetStrikePointTolerance.GetValue()) {
        WriteTraceIfEnabled(Level(eTraceWarning), "Target positions have moved by %s, restarting search",
                            std::to_string(moved).c_str());
        m_set.EnterCalculatingOrientation();
        return;
      }
      m_measured.m_rearMean = m_rear.GetMean();
      m_measured.m_frontMean = m_front.GetMean();
      m_measured.m_rearAgainMean = m_rearAgain.GetMean();
      m_bReady = true;
      break;
    }
  }
}

bool CPositioningCalcOrientationState::CalculateSolution(C3DSolution& solution) {
  // False here only means that samples are still being collected; it is not reported as a failure.
  if (!m_bReady) return false;
  if (!m_set.SolveInitialOrientation(m_measured, solution)) {
    m_set.StateFailed();
    return false;
  }
  const CMachineFrame& frame = solution.m_frames[0];
  const C3DCoord& x = frame.m_xAxis;
  const C3DCoord& y = frame.m_yAxis;
  // The angle of each axis above the horizontal: an x axis of (0, 0.8, 0.6) gives atan(0.6 / 0.8),
  // about 0.64.
  const double crossSlope = std::atan(x.z / std::sqrt(x.x * x.x + x.y * x.y));
  const double pitch = std::atan(y.z / std::sqrt(y.x * y.x + y.y * y.y));
  m_set.PublishPositioningDiagnostics(solution, crossSlope, pitch, 0, 0, 0);
  m_set.StateSucceeded();  // this state ends here
  // Only the caller's solution is left to use; no member may be touched after the transition
  // above.
  return true;
}

// ---- running ----

CPositioningCalcState::CPositioningCalcState(CKerbPositioningStateOwner& set) : CPositioningState(set) {
  CPavingKeys& k = GetPavingKeys();
  const double xsCutoff = k.KerbPositioningStateXSlopeCutoff.GetValue();
  const double pitchCutoff = k.KerbPositioningStatePitchCutoff.GetValue();
  // A cutoff of 0 switches the filter off, and CalculateSolution then falls back on the latest
  // reading. The position filters have no such switch.
  m_bHasCrossSlopeFilter = xsCutoff != 0;
  m_bHasPitchFilter = pitchCutoff != 0;
  if (m_bHasCrossSlopeFilter) InitialiseLowPassFilter(&m_crossSlopeFilter, xsCutoff, kEpochRate);
  if (m_bHasPitchFilter) InitialiseLowPassFilter(&m_pitchFilter, pitchCutoff, kEpochRate);
  InitialiseLowPassFilter(&m_positionX, k.KerbPositionCutoff.GetValue(), kEpochRate);
  InitialiseLowPassFilter(&m_positionY, k.KerbPositionCutoff.GetValue(), kEpochRate);
  // Multiplied by 0.001, so 100 becomes 0.1; this is the time step passed to the filters in
  // OnGyroRates.
  m_dReportingPeriod = k.KerbAngleSensorHandler.RequiredReportingRate.Get() * 0.001;
  // The last yaw is only a starting value: the consumed flag begins as true, so it is not passed
  // to the yaw filter as a compass measurement.
  m_dCompassHeading = set.GetLastYaw();
  // Running starts with the sample that completed the orientation: without another within the
  // time-out the orientation is measured again.
  m_noDataTimer.Start(GetCurrentTickCount(), kNoDataTimeoutMs);
}

C3DCoord CPositioningCalcState::GetFilteredPosition() const {
  if (!m_bPositionStarted) return {1e308, 1e308, 1e308};
  // Only x and y are smoothed; the height is that of the latest sample.
  return {GetLowPassOutput(m_positionX), GetLowPassOutput(m_positionY), m_latest.m_sensor.z};
}

void CPositioningCalcState::OnTotalStationData(const CQYJSensorData& data) {
  m_noDataTimer.Start(GetCurrentTickCount(), kNoDataTimeoutMs);
  m_latest = data;
  m_bHasLatest = true;
  const C3DCoord& q = data.m_sensor;
  if (IsPresent(q.x) && IsPresent(q.y)) {
    const double dx = GetLowPassOutput(m_positionX) - q.x;
    const double dy = GetLowPassOutput(m_positionY) - q.y;
    // A jump of more than 0.5 m (0.25 is its square) restarts the filters at the new point, so the
    // output does not creep across the gap. A move of 0.3 m in x and 0.3 m in y gives 0.18 and is
    // filtered normally.
    if (!m_bPositionStarted || dx * dx + dy * dy > 0.25) {
      ResetLowPassFilter(&m_positionX, q.x);
      ResetLowPassFilter(&m_positionY, q.y);
      m_bPositionStarted = true;
    }
    ApplyLowPassFilter(&m_positionX, q.x);
    ApplyLowPassFilter(&m_positionY, q.y);
  }
  if (!GetPavingKeys().YawUseCompass.Get()) m_set.UpdateYawWithTrack(data);
}

void CPositioningCalcState::OnCrossSlope(double crossSlope) {
  if (m_bHasCrossSlopeFilter && IsPresent(crossSlope)) {
    // Starting at the first reading avoids a slow climb from the filter's initial output.
    if (!m_bCrossSlopeFilterStarted) ResetLowPassFilter(&m_crossSlopeFilter, crossSlope);
    m_bCrossSlopeFilterStarted = true;
    ApplyLowPassFilter(&m_crossSlopeFilter, crossSlope);
  }
  // Stored even when absent, so that CalculateSolution sees the gap and refuses to solve on an old
  // filter output.
  m_dLatestCrossSlope = crossSlope;
}

void CPositioningCalcState::OnPitch(double pitch) {
  if (m_bHasPitchFilter && IsPresent(pitch)) {
    if (!m_bPitchFilterStarted) ResetLowPassFilter(&m_pitchFilter, pitch);
    m_bPitchFilterStarted = true;
    ApplyLowPassFilter(&m_pitchFilter, pitch);
  }
  m_dLatestPitch = pitch;
}

void CPositioningCalcState::OnCompassHeading(double heading) {
  if (IsPresent(heading)) {
    // Removes the mounting offset and brings the result into [0, 2 pi): 0.1 less an offset of 0.3
    // is -0.2, which becomes about 6.08.
    heading = std::fmod(heading - GetPavingKeys().YawCompassOffsetAngle.GetValue(), 2 * M_PI);
    if (heading < 0) heading += 2 * M_PI;
  } else {
    heading = 1e308;
  }
  m_dCompassHeading = heading;
  m_bCompassConsumed = false;
}

// Gyro readings set the pace of both orientation filters. The latest cross slope is passed in with
// each of them, but a compass heading only once: later calls pass 1e308 until a new heading
// arrives, so one reading is not counted several times.
void CPositioningCalcState::OnGyroRates(double, double crossSlopeRate, double) {
  CPavingKeys& k = GetPavingKeys();
  if (C3x3OrientationKalmanFilter* filter = m_set.GetCrossSlopeFilter(); filter && IsPresent(m_dLatestCrossSlope))
    filter->UpdateWithAngle(m_dLatestCrossSlope, k.XslopeAngleMeasurementVariance.GetValue(), crossSlopeRate,
                            m_dReportingPeriod);
  if (k.YawUseCompass.Get()) {
    m_set.UpdateYawWithCompass(m_bCompassConsumed ? 1e308 : m_dCompassHeading,
                               k.YawAngleMeasurementVarianceCompass.GetValue(), m_dReportingPeriod);
    m_bCompassConsumed = true;
  }
}

void CPositioningCalcState::OnHeartbeat(DWORD tick) {
  // The checks must stay exclusive: after either transition this object has ended, and its other
  // timer may not be read.
  if (m_noDataTimer.HasExpired(tick)) {
    WriteTraceIfEnabled(Level(eTraceWarning), "No total station data for %u ms", kNoDataTimeoutMs);
    m_set.EnterCalculatingOrientation();
  } else if (m_solverFailureTimer.HasExpired(tick)) {
    m_set.StateFailed();
  }
}

void CPositioningCalcState::PublishDiagnostics(const C3DSolution& solution) {
  m_set.PublishPositioningDiagnostics(solution, m_dFilteredCrossSlope, m_dFilteredPitch, m_dLatestCrossSlope,
                                      m_latest.m_dwMeasurementTime, m_latest.GetTimeStamp());
}

bool CPositioningCalcState::CalculateSolution(C3DSolution& solution) {
  double s = m_dLatestCrossSlope;
  // The owner's orientation filter takes precedence, then the low-pass filter, then the raw
  // reading. If the orientation filter has no angle, the slope becomes absent and the solve fails,
  // with no fallback to the others.
  if (C3x3OrientationKalmanFilter* filter = m_set.GetCrossSlopeFilter())
    s = filter->GetAngle() < 1e300 ? WrapAngle(filter->GetAngle(), -M_PI) : 1e308;
  else if (m_bCrossSlopeFilterStarted)
    s = GetLowPassOutput(m_crossSlopeFilter);
  const double p = m_bPitchFilterStarted ? GetLowPassOutput(m_pitchFilter) : m_dLatestPitch;
  // Kept before the solve is tried, so the diagnostics show these values even when it fails.
  m_dFilteredCrossSlope = s;
  m_dFilteredPitch = p;

  const double h = m_set.GetYawFilter().GetAngle();
  CBladeBasis basis;
  // An absent heading (the yaw filter lost its state) is a failed solve, not a frame; so is a
  // heading carried on by a stale gyro or, where the compass gives it, without the compass, and a
  // frame on a stale tilt.
  const bool headingInputs = m_set.IsYawRateFresh() && (!GetPavingKeys().YawUseCompass.Get() || m_set.IsCompassFresh());
  const bool inputs = headingInputs && m_set.IsTiltFresh();
  // The solver is last in the chain, so it runs only when the inputs are fresh and present. The
  // heading is turned into a level vector measured from the y axis: 0 gives (0, 1) and pi/2 gives
  // (1, 0).
  const bool solved = inputs && IsPresent(m_dLatestCrossSlope) && IsPresent(m_dLatestPitch) && IsPresent(h) &&
                      IsPresent(s) && IsPresent(p) && m_bPositionStarted &&
                      SolveFromHeading(m_set.GetBodyBasisSolver(), C3DCoord{std::sin(h), std::cos(h), 0}, p, s, &basis);
  if (!solved) {
    // Only the first failure in a row arms the timer and writes the trace; arming it again each
    // time would keep it from ever expiring.
    if (!m_solverFailureTimer.IsArmed()) {
      if (!inputs)
        WriteTraceIfEnabled(Level(eTraceWarning), "No solution: the %s data are stale",
                            !m_set.IsYawRateFresh() ? "gyro" : (headingInputs ? "tilt" : "compass"));
      m_solverFailureTimer.Start(GetCurrentTickCount(), kSolverFailureTimeoutMs);
    }
    return false;
  }
  // A solve ends the run of failures, so the next one gets the full time-out again.
  m_solverFailureTimer.Disarm();
  // Checked before anything is written, so an unusable axis leaves the caller's solution as it
  // was.
  for (const C3DCoord* axis : {&basis.m_x, &basis.m_y, &basis.m_z})
    if (!IsPresent(axis->x) || !IsPresent(axis->y) || !IsPresent(axis->z)) return false;
  if (solution.m_frames.empty()) solution.m_frames.resize(1);
  CMachineFrame& frame = solution.m_frames[0];
  frame.m_origin = GetFilteredPosition();
  frame.m_xAxis = basis.m_x;
  frame.m_yAxis = basis.m_y;
  frame.m_zAxis = basis.m_z;
  solution.m_dHeading = h;

  const std::shared_ptr<const CCalibrationMeasureupSolution>& m = m_set.GetMeasureup();
  // Without a measure-up the mast directions and mould points are unknown. The frame and heading
  // have already been written when this returns false.
  if (!m) return false;
  m_set.SetTrackedMastDirection(
      RotateByFrame(frame, m_set.IsFrontTargetTracked() ? m->m_frontMastDirection : m->m_rearMastDirection));
  // Read before UpdateSpeed receives this solution's mould exit point below, so the speed reported
  // rests on earlier points.
  solution.m_dSpeed = m_set.GetSpeed();
  solution.m_points[kKerbMoldBackPoint] = ApplyFrame(frame, m->m_moldBackPoint);
  solution.m_points[kKerbMoldExitPoint] = ApplyFrame(frame, m->m_moldExit);
  solution.m_bDirection = m_set.GetYawFilter().IsReversed();
  m_set.UpdateSpeed(solution.m_points[kKerbMoldExitPoint]);
  return true;
}

}  // namespace CKerbAndGutterSensorSetStates
}  // namespace kavren
