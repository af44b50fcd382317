// The excavator calculator's cycle: the inputs of the cycle, the sensor statuses and flags, the
// body attitude and the position record.

#include <cmath>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/position/AntennaPositionDetails.h"
#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/RotationSolver.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

// The no-value marker is finite, so the finiteness test alone would let it through.
bool Has(double value) { return value != kNoValue && std::isfinite(value); }
double FromDegrees(double degrees) { return degrees * kPi / 180.0; }
TraceHandle InfoTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// Marks a speed that could not be computed. CalculatePosition compares with this same constant and
// then leaves the record's velocities alone.
constexpr float kNoSpeed = 1e38f;

}  // namespace

// Fills the live position inputs from either the total station or the GNSS receivers. It relies on
// the resets PrepareCycleInputs made just before: the total station branch sets no baseline, so
// that stays invalid, and a time stamp of 0 is replaced there afterwards.
void CExcavatorMachinePositionCalculator::TakeMasterPosition() {
  const CExcavatorMachineFacts& f = m_config.m_facts;
  if (f.m_bTotalStationSetup) {
    const CQYJSensorData& station = GetTotalStationRecord();
    m_dwCycleTime = station.GetTimeStamp();
    m_dwDeviceTime = station.m_dwMeasurementTime;
    m_masterPosition = station.m_sensor;
  } else {
    const CGPSPositionData& master = GetGNSS().GetFirst();
    m_dwCycleTime = master.GetTimeStamp();
    m_dwDeviceTime = master.m_dwReceiverTime;
    m_masterPosition = master.m_position;
    m_baseline = GetGNSS().GetBaseline();
    // The receiver's height as the last 3D bench tied it to the entered elevation (the averaged
    // bench form takes the receiver as it measures).
    const double adjustment =
        m_collaborators.bench.benchHeightAdjustment ? m_collaborators.bench.benchHeightAdjustment() : 0.0;
    // The bound of 1e300 keeps out the marker 1e308, which is finite and would otherwise be added
    // to the height. Only the master position is shifted; the baseline was taken over unchanged.
    if (!IsCoordInvalid(m_masterPosition) && std::isfinite(adjustment) && std::fabs(adjustment) < 1e300)
      m_masterPosition.z += adjustment;
  }
  if (f.m_bLaserAugmentation) {
    // This reads the receiver's record again, so the bench adjustment added to the master position
    // above is not contained in the laser antenna's position.
    m_laserAntenna = m_config.m_dimensions.m_nLaserReceiverPosition == 0 ? GetGNSS().GetFirst().m_position
                                                                         : GetGNSS().GetSecond().m_position;
  }
  m_dLaserHeight = m_pLaser ? m_pLaser->GetLaserHeight() : kNoValue;
}

// Replaces the live position by the means collected during averaging or a bench. Without at least
// one sample from both antennas nothing is written to the position, and the values reset by
// PrepareCycleInputs stand. Both times are the current tick, since a mean has no single measuring
// moment.
void CExcavatorMachinePositionCalculator::TakeAveragedMasterPosition() {
  m_dwCycleTime = m_dwDeviceTime = GetCurrentTickCount();
  const CExcavatorMachineFacts& f = m_config.m_facts;
  if (f.m_bGNSSSetup && m_masterAveraged.m_average.m_dwCount > 0 && m_slaveAveraged.m_average.m_dwCount > 0) {
    const C3DCoord master = m_masterAveraged.m_average.GetMean(), slave = m_slaveAveraged.m_average.GetMean();
    // The baseline points from master to slave; taking it from the two means keeps it consistent
    // with the master position stored next.
    m_baseline = slave - master;
    m_masterPosition = master;
    if (f.m_bLaserAugmentation) m_laserAntenna = m_config.m_dimensions.m_nLaserReceiverPosition == 0 ? master : slave;
  }
  // The laser height of a bench: the mean of the strike cluster that holds the latest laser
  // value (the first cluster without one).
  m_dLaserHeight = kNoValue;
  const CBinnedAveragingBuffer& bins = m_laserAveraged.m_binnedAverage;
  if (m_laserAveraged.GetStatus() == eSensorDataAveraged && bins.GetBinCount() > 0) {
    // Index 0 stays in force when there is no live laser value, which selects the first cluster.
    size_t index = 0;
    double distance = kNoValue;
    if (Has(m_laserLive.m_dValue)) bins.FindNearestBinByMean(m_laserLive.m_dValue, &index, &distance);
    m_dLaserHeight = bins.GetBinMean(index);
    const double compensation = m_pLaser ? m_pLaser->GetOffsetCompensation() : kNoValue;
    // Both values are tested because adding the no-value marker would give a huge height; a
    // missing compensation leaves the cluster mean as it is.
    if (Has(m_dLaserHeight) && Has(compensation)) m_dLaserHeight += compensation;
  }
}

// Changes the records it is given, so the callers pass copies and the receivers' own records keep
// their figures.
void CExcavatorMachinePositionCalculator::ClearUnfixedPrecisions(CGPSPositionData* first, CGPSPositionData* second) {
  // A position of type 2 or less carries no usable precision figures.
  for (CGPSPositionData* record : {first, second}) {
    if (record->m_nQuality <= 2) record->m_wErrorEstimate1 = record->m_wErrorEstimate2 = 4095;
  }
}

void CExcavatorMachinePositionCalculator::PublishAntennaPair() {
  // Returns before the two records are copied when nobody listens.
  if (!HasSubscribers<CAntennaPositionDetails>()) return;
  // Two receivers' readings of different moments would give a baseline the machine never had; a
  // single sensor has no pair to match.
  if (!m_config.m_facts.m_bSingleSensor && GetGNSS().GetPairGap() > 2) return;
  CGPSPositionData first = GetGNSS().GetFirst(), second = GetGNSS().GetSecond();
  ClearUnfixedPrecisions(&first, &second);
  (new CMessage<CAntennaPositionDetails>(MakePooled<CAntennaPositionDetails>(first, second, 1.0)))->Publish();
}

// Resets every input of the cycle and then fills it by one of three routes. A normal cycle takes
// live position and live arm angles, averaging takes the averaged position with live arm angles,
// and a bench takes both averaged. The resets must come first, because the routes write only what
// their sources provide and the previous cycle's values would otherwise survive.
void CExcavatorMachinePositionCalculator::PrepareCycleInputs(DWORD now, bool benchFlag) {
  const CExcavatorMachineFacts& f = m_config.m_facts;
  if (!benchFlag && f.m_bGNSSSetup) {
    CGPSPositionData first = GetGNSS().GetFirst(), second = GetGNSS().GetSecond();
    ClearUnfixedPrecisions(&first, &second);
    if (f.m_bDualAntenna) {
      m_gnss.SetAccuracyEstimates(first, second);
    } else {
      m_gnss.SetAccuracyEstimates(first);
    }
  }
  // The position starts as the valid point (0, 0, 0) while baseline and laser antenna start as
  // invalid, so a missing source shows in those two but not in the position.
  m_masterPosition = GetZeroCoord();
  m_baseline = GetInvalidCoord();
  m_laserAntenna = GetInvalidCoord();
  m_dLaserHeight = kNoValue;
  m_angles = CArmAngles();
  m_joints = CJointAngles();
  m_dwCycleTime = now;
  m_dwDeviceTime = 0;
  const bool averaging = m_bGNSSAveraging || m_bTotalStationAveraging;
  if (!benchFlag && !averaging) {
    // A 2D setup has no position source; its positions are relative to a local origin.
    if (f.m_b2DSetup) {
      m_dwCycleTime = GetCurrentTickCount();
      m_masterPosition = GetZeroCoord();
    } else {
      TakeMasterPosition();
    }
    ReadLiveArmAngles();
  } else {
    TakeAveragedMasterPosition();
    if (benchFlag) {
      ReadAveragedArmAngles();
    } else {
      ReadLiveArmAngles();
    }
  }
  if (f.m_bBackhoeWithExtendableStick) UpdateEStickLength();
  // The cycle time must be settled first, because a missing device time falls back on it.
  if (m_dwCycleTime == 0) m_dwCycleTime = GetCurrentTickCount();
  if (m_dwDeviceTime == 0) m_dwDeviceTime = m_dwCycleTime;

  m_fHorizontalSpeed = m_fVerticalSpeed = kNoSpeed;
  if (!f.m_b2DSetup && !IsCoordInvalid(m_masterPosition) && !IsCoordInvalid(m_previousMaster)) {
    // Unsigned subtraction gives the right gap across a counter wrap: from 0xFFFFFFF0 to 0x10 is
    // 32.
    const DWORD dt = m_dwDeviceTime - m_dwPreviousDeviceTime;
    // Zero would divide by zero, and a gap of a second or more gives no current speed. For
    // example, 0.05 m in 100 ms is 0.05 / 100 * 1000 = 0.5 m/s.
    if (dt >= 1 && dt <= 999) {
      const double dx = m_masterPosition.x - m_previousMaster.x, dy = m_masterPosition.y - m_previousMaster.y;
      m_fHorizontalSpeed = static_cast<float>(std::sqrt(dx * dx + dy * dy) / dt * 1000.0);
      m_fVerticalSpeed = static_cast<float>((m_masterPosition.z - m_previousMaster.z) / dt * 1000.0);
    }
  }
  // Stored on every cycle, including an invalid position, so the cycle after a dropout has no
  // speed either.
  m_previousMaster = m_masterPosition;
  m_dwPreviousDeviceTime = m_dwDeviceTime;
}

// Finds the body's rotation in one of two ways. With a usable baseline, the baseline as mounted on
// the body is turned onto the measured one, which supplies the heading, and the sensors add the
// tilt. Without it both tilts are needed, and a heading can come only from the cab rotation.
// Combinations that fit neither give the no-solution transform.
Transform4 CExcavatorMachinePositionCalculator::BuildAttitude(bool baselineHeading, bool dualPitch, bool dualRoll,
                                                              bool singlePitch, bool singleRoll,
                                                              double cabRotation) const {
  const double p = m_angles.bodyPitch, r = m_angles.bodyRoll;
  Transform4 t = NoSolutionTransform();
  if (baselineHeading) {
    // Normalise changes its object in place, so it works on a copy of the member.
    C3DCoord b = m_bodyBaseline;
    b.Normalise();
    // The caller sets baselineHeading only for a length above zero, which the division below
    // depends on.
    const double distance = Length(m_baseline);
    const C3DCoord m = m_baseline * (1.0 / distance);
    // The landed builders name the body pitch "roll" (the y axis's tilt) and the cross tilt
    // "pitch" or "slope" (the x axis's).
    if (dualPitch && dualRoll) return OrientToPointFromRollAndSlope(b, m, p, r);
    if (singlePitch && singleRoll) return OrientToPointFromRollAndPitch(b, m, p, r);
    // Reached when the roll is absent or was switched off by the caller in favour of the baseline.
    // A baseline with no pitch reading gives no solution, even if a roll is there.
    if (dualPitch) return SolveSlopeRotationFromPoint(b, m, p);
    if (singlePitch) return SolvePitchRotationFromPoint(b, m, p);
    return t;
  }
  if (dualPitch && dualRoll) {
    t = RotationFromRollAndSlope(p, r);
  } else if (singlePitch && singleRoll) {
    t = RotationFromRollAndPitch(p, r);
  } else {
    return t;
  }
  // Without settings the method is -1, which counts as different from 12.
  const int method = m_collaborators.pSettings ? m_collaborators.pSettings->GetVerticalGuidanceMethod() : -1;
  if (Has(m_dCabRotationZero) && method != 12 && !HasNoValueElement(t)) {
    // Once a cab rotation zero is set, a missing rotation voids the whole attitude instead of
    // leaving a heading of zero. The caller passes no value outside a 2D setup.
    if (!Has(cabRotation)) return NoSolutionTransform();
    RotateTransformAboutVertical(&t, cabRotation);
  }
  return t;
}

// Runs one cycle: inputs, sensor statuses, body attitude, joint angles, then the arm chain down to
// the bucket. Each stage reads members the earlier ones wrote, so the order is fixed. It returns
// null only when the body baseline (3D) or the boom pivot offset (2D) is missing. In other cases
// it returns a record, though the arm chain may have been left out, and the statuses tell how far
// to rely on it.
std::shared_ptr<CMachinePosition> CExcavatorMachinePositionCalculator::CalculatePosition(DWORD now,
                                                                                         CMachinePositionStatus& status,
                                                                                         bool benchFlag) {
  const CExcavatorMachineFacts& f = m_config.m_facts;
  const CExcavatorDimensions& d = m_config.m_dimensions;
  const CExcavatorBucketValues& bucket = m_config.m_bucket;
  m_bDefaultArmAngle = false;
  PrepareCycleInputs(now, benchFlag);
  UpdateSensorStatuses(status);
  // These exits come after UpdateSensorStatuses, which has already reported the missing
  // dimensions, so the caller gets the reason along with the null.
  if (!f.m_b2DSetup && IsCoordInvalid(m_bodyBaseline)) return nullptr;
  if (f.m_b2DSetup && IsCoordInvalid(m_boomPivotOffset)) return nullptr;

  std::shared_ptr<CExcavatorMachinePosition> record = MakePooled<CExcavatorMachinePosition>(m_dwCycleTime);
  record->m_anExcavatorState[0] = static_cast<int32_t>(m_uSensorFlags);
  record->m_anExcavatorState[1] =
      (m_bGNSSAveraging && m_bGNSSAveragedComplete) || (m_bTotalStationAveraging && m_bTotalStationAveragedComplete);

  // Attitude sources.
  const bool baselinePresent = !f.m_b2DSetup && !IsCoordInvalid(m_baseline);
  if (baselinePresent) record->InterAntennaDistance = Length(m_baseline);
  if (baselinePresent && status.IsHighAccuracy() && m_fHorizontalSpeed != kNoSpeed) {
    record->VelocityHorizontalSize = m_fHorizontalSpeed;
    record->VelocityVerticalSize = m_fVerticalSpeed;
  }
  const bool baselineHeading = baselinePresent && record->InterAntennaDistance > 0;
  const CGPSPositionData& slave = GetGNSS().GetSecond();
  const double limit = GetGNSS().GetAccuracyLimit();
  // Decides whether the slave antenna is accurate enough to give the roll. The error estimates are
  // scaled by 1000 before the comparison, so 25 counts as 0.025 against the limit.
  const bool baselineRoll = baselineHeading && GetGNSS().GetFirst().m_nQuality >= 3 && slave.m_nQuality >= 4 &&
                            slave.m_wErrorEstimate1 / 1000.0 < limit && slave.m_wErrorEstimate2 / 1000.0 < limit;
  const int t = d.m_nBodySensorType;
  // Types 0 and 3 count as dual, 1 and 2 as single, so the dual and single flags are never true
  // together.
  const bool dualPitch = Has(m_angles.bodyPitch) && (t == 0 || t == 3);
  bool dualRoll = Has(m_angles.bodyRoll) && (t == 0 || t == 3);
  const bool singlePitch = Has(m_angles.bodyPitch) && (t == 1 || t == 2);
  bool singleRoll = Has(m_angles.bodyRoll) && (t == 1 || t == 2);
  // The sensor's roll is dropped in favour of the one the two antennas give. BuildAttitude then
  // takes its pitch-only branch, which works because baselineRoll implies baselineHeading.
  if (f.m_bDualAntenna && baselineRoll) dualRoll = singleRoll = false;

  const int method = m_collaborators.pSettings ? m_collaborators.pSettings->GetVerticalGuidanceMethod() : -1;
  // Zero in 2D makes the later turn harmless where full rotation guidance is off; in 3D the value
  // stays absent.
  double cabRotation = f.m_b2DSetup ? 0.0 : kNoValue;
  if (f.m_b2DSetup && f.m_bRotationGuidanceFull && Has(m_dCabRotationZero) && method != 12)
    cabRotation = m_angles.cabRotation;
  m_attitude = BuildAttitude(baselineHeading, dualPitch, dualRoll, singlePitch, singleRoll, cabRotation);

  const C3DCoord angles = GetTransformAngles(m_attitude);
  // A single pitch sensor's reading is used directly; otherwise the pitch comes from the solved
  // attitude.
  ComputeJointAngles(singlePitch ? m_angles.bodyPitch : angles.x);
  record->MachinePitch = angles.x;
  record->MachineRoll = angles.y;
  record->MachOrientation = angles.z;
  // Neither the antennas nor a sensor gave a roll here, so the angle taken from the transform is
  // withheld from the record.
  if (f.m_bDualAntenna && !baselineRoll && !dualRoll && !singleRoll) record->MachineRoll = kNoValue;
  m_axisX = GetTransformColumn(m_attitude, 0);
  m_axisY = GetTransformColumn(m_attitude, 1);
  m_axisZ = GetTransformColumn(m_attitude, 2);
  record->VelocityAzimuth = record->MachOrientation;
  if (!Has(record->MachOrientation)) status.ReportSensorStatus(ePosSensorMachineOrientation, 13);

  // Missing readings take defaults; the statuses say why, and the record is kept out of use.
  const int arm = d.m_nArmSensorType;
  double boom = m_joints.boom, va = m_joints.vaBoom, stick = m_joints.stick, bucketJoint = m_joints.bucket;
  // The default angle is flagged in every case, but the status is reported only when the sensor
  // itself delivered nothing, since a joint angle can also be missing for other reasons.
  if (!Has(boom)) {
    boom = FromDegrees(80);
    m_bDefaultArmAngle = true;
    if ((arm == 1 && !m_aStores[eBoomStore].IsValid()) || (arm == 2 && !Has(m_armModule.m_dBoomAngle)))
      status.ReportSensorStatus(ePosSensorBoom, 50);
  }
  if (f.m_bHasVABoom && !Has(va)) {
    va = FromDegrees(70);
    m_bDefaultArmAngle = true;
    if (arm == 1 && !m_aStores[eVABoomStore].IsValid()) status.ReportSensorStatus(ePosSensorVABoom, 50);
  }
  if (!Has(stick)) {
    stick = FromDegrees(-150);
    m_bDefaultArmAngle = true;
    if ((arm == 1 && !m_aStores[eStickStore].IsValid()) || (arm == 2 && !Has(m_armModule.m_dStickAngle)))
      status.ReportSensorStatus(ePosSensorStick, 50);
  }
  // Without a selected bucket even a measured joint angle is replaced. A known bucket angle is
  // turned into a joint angle by subtracting 160 degrees, so 20 becomes -140; without one the
  // joint stays absent.
  if (!Has(bucketJoint) || !m_config.m_bBucketSelected) {
    bucketJoint = Has(m_dBucketAngle) ? m_dBucketAngle - FromDegrees(160) : kNoValue;
    m_bDefaultArmAngle = true;
    if (!m_config.m_bBucketSelected && !m_bTiltSetupMode) status.ReportSensorStatus(ePosSensorRegistry, 12);
    if (arm == 1 && !m_aStores[eLinkageStore].IsValid()) status.ReportSensorStatus(ePosSensorBucket, 50);
    // With arm type 2, code 50 stands for no encoder reading, and 51 for an encoder reading that
    // did not lead to a usable bucket joint.
    if (arm == 2 && !Has(m_angles.bucketEncoder)) status.ReportSensorStatus(ePosSensorBucket, 50);
    if (arm == 2 && !m_bTiltSetupMode && Has(m_angles.bucketEncoder)) status.ReportSensorStatus(ePosSensorBucket, 51);
  }
  double tilt = m_angles.tilt;
  if (UsesTiltSensor() && !Has(tilt)) {
    // The calibration value stands in for the reading, and the status reports it;
    // m_bDefaultArmAngle is not touched here.
    tilt = bucket.TiltCalibration;
    status.ReportSensorStatus(ePosSensorBucketTilt, 50);
  }
  if (m_uSensorFlags & 0x80) status.ReportSensorStatus(ePosSensorBucket, 49);
  if (f.m_bHasVABoom && (m_uSensorFlags & 0x8000)) status.ReportSensorStatus(ePosSensorVABoom, 49);

  // Both mast vectors start as the body's vertical axis, before the GNSS details are filled in.
  record->LeftMastUnitVector = record->RightMastUnitVector = m_axisZ;
  if (!f.m_b2DSetup && !f.m_bTotalStationSetup) GetGNSS().FillGNSSDetails(*record);
  // Has to follow the sensor reports above, because it reads them: any sensor in use with a status
  // above 2 keeps the laser from updating the status.
  if (m_pLaser && !benchFlag) {
    bool fault = false;
    for (int i = 0; i < ePosSensorCount; ++i)
      fault = fault || (status.IsSensorInUse(i) && status.GetSensorStatus(i) > 2);
    if (!fault) m_pLaser->UpdateStatus(status);
  }
  if (f.m_bLaserCatcherConfigured && (!Has(d.BL) || !Has(d.LM))) status.ReportSensorStatus(ePosSensorRegistry, 10);

  if (!HasArmLengths()) m_bDefaultArmAngle = true;
  // Attitude, position and arm lengths must all be there before the chain runs. Without them the
  // record still goes out with its attitude and status fields, but without outline, slopes or
  // reach.
  if (!HasNoValueElement(m_attitude) && !IsCoordInvalid(m_masterPosition) && HasArmLengths()) {
    ComputeArmChain(m_dwCycleTime, boom, va, stick, bucketJoint, UsesTiltSensor() ? tilt : kNoValue, *record,
                    benchFlag);
    record->AppendOutlinePoint(record->LeftPosition.x, record->LeftPosition.y);
    record->AppendOutlinePoint(record->RightPosition.x, record->RightPosition.y);
    AddOutlinePoints(*record);
    const C3DCoord& l = record->LeftPosition;
    const C3DCoord& r = record->RightPosition;
    // The bearing from left to right edge minus a quarter turn is the way the blade faces. With
    // left at (0, 0) and right at (2, 0), atan2(2, 0) is 90 degrees, so the result is 0, along +y.
    record->BladeOrientation = WrapAngle(std::atan2(r.x - l.x, r.y - l.y) - kHalfPi, 0);
    SetDesignSlopes(m_dwCycleTime, *record);
    ComputeBucketRoll(*record);
    const double dx = record->CentrePosition.x - record->BoomPivotPosition.x;
    const double dy = record->CentrePosition.y - record->BoomPivotPosition.y;
    const double reach = std::sqrt(dx * dx + dy * dy);
    // Recording is hinted while the bucket comes in or moves out by less than a tenth of the
    // threshold per cycle. With a previous reach of 8.00 and a threshold of 0.5, a reach below
    // 8.05 counts. The first cycle has no previous reach and gives 0.
    const bool recording = d.m_bTerrainRecordingOn &&
                           (d.m_nTerrainRecordingMode == 3 || d.m_nTerrainRecordingMode == 5) &&
                           Has(m_dPreviousReach) && reach < m_dPreviousReach + d.m_dTerrainReachThreshold / 10;
    record->m_nControlsHint = recording ? 4 : 0;
    m_dPreviousReach = reach;
  }
  // The same object is kept and returned, so a caller that changes the record changes the stored
  // one too.
  m_pPrevious = record;
  return record;
}

// Reports the state of dimensions, positioning, body sensors and compass, and renews
// m_uSensorFlags. It must run after PrepareCycleInputs, whose angles it tests, and before
// CalculatePosition copies the flags into the record.
void CExcavatorMachinePositionCalculator::UpdateSensorStatuses(CMachinePositionStatus& status) {
  const CExcavatorMachineFacts& f = m_config.m_facts;
  const CExcavatorDimensions& d = m_config.m_dimensions;
  status.SetFlag(m_bTiltSetupMode ? 1 : 0);
  if (IsCoordInvalid(m_boomPivotOffset) ||
      (!f.m_b2DSetup && (IsCoordInvalid(m_bodyBaseline) || !Has(d.m_dCounterweightDistance))))
    status.ReportSensorStatus(ePosSensorRegistry, 10);
  // Without the boom and stick lengths the chain would carry the no-value marker into the tip as
  // a number; the machine's dimensions are invalid as surely as without a boom pivot.
  if (!HasArmLengths()) status.ReportSensorStatus(ePosSensorRegistry, 10);

  // Positioning, from the averaged records while arm positions are averaged.
  const bool averaging = m_bGNSSAveraging || m_bTotalStationAveraging;
  // An invalid position counts as quality 1, whatever type the record claims.
  auto quality = [](const CGPSPositionData& record) {
    return IsCoordInvalid(record.m_position) ? 1 : record.m_nQuality;
  };
  const CGPSPositionData& first = averaging ? m_masterAveraged : GetGNSS().GetFirst();
  const CGPSPositionData& second = averaging ? m_slaveAveraged : GetGNSS().GetSecond();
  CTotalStationState station;
  station.bPresent = f.m_bTotalStationSetup;
  if (station.bPresent) station.nState = GetTotalStationRecord().m_nSearchState;
  m_gnss.ReportPositioningStatus(status, quality(first), quality(second), f.m_bGNSSSetup, station,
                                 f.m_bLaserAugmentation, m_pLaser != nullptr);

  const int t = d.m_nBodySensorType;
  // 3 is above the limit of 2 that CalculatePosition uses to detect a fault before it updates the
  // laser status; 1 is below it.
  auto okOrNoData = [](bool ok) { return ok ? 1 : 3; };
  if (t == 1 || t == 2) {
    status.ReportSensorStatus(ePosSensorMachinePitch,
                              okOrNoData(Has(m_aStores[eBodyPitchStore].m_dValue) && !m_bBodySensorError));
    // Type 1 has its pitch reported but no cross slope.
    if (t == 2)
      status.ReportSensorStatus(ePosSensorBodyCrossSlope,
                                okOrNoData(Has(m_aStores[eBodyRollStore].m_dValue) && !m_bBodySensorError));
  } else if (t == 3) {
    status.ReportSensorStatus(ePosSensorBodyPitch, okOrNoData(Has(m_gyro.m_dPitch) && m_gyro.GetStatus() != 1));
    status.ReportSensorStatus(ePosSensorBodyCrossSlope, okOrNoData(Has(m_gyro.m_dRoll) && m_gyro.GetStatus() != 1));
  } else if (t == 0) {
    status.ReportSensorStatus(ePosSensorBodyPitch, okOrNoData(Has(m_dualAxis.m_dPitch)));
    status.ReportSensorStatus(ePosSensorBodyCrossSlope, okOrNoData(Has(m_dualAxis.m_dRoll)));
  }

  if (f.m_bRotationGuidanceFull) {
    // The compass lines are written when the code comes, not on every cycle it stays.
    const int compass = m_bMachineCompassInvalid ? 49 : m_bFactoryCompassInvalid ? 63 : 0;
    if (compass != 0 && compass != m_nLoggedCompassCode) {
      WriteTraceIfEnabled(InfoTrace(), compass == 49 ? "Machine compass calibration is invalid"
                                                     : "Either factory compass calibration is invalid or some other "
                                                       "magnetic sensor error");
    }
    // Stored even when it is 0, so a fault that clears and returns is logged again.
    m_nLoggedCompassCode = compass;
    if (compass != 0) {
      status.ReportSensorStatus(ePosSensorCabRotation, compass);
    } else {
      status.ReportSensorStatus(ePosSensorCabRotation,
                                okOrNoData(Has(m_angles.cabRotation) && m_aStores[eCabRotationStore].GetStatus() != 1));
    }
  }

  const unsigned flags = BuildSensorFlags();
  // The exclusive or picks out a change since the last cycle, so the event goes out once when the
  // tilt becomes implausible (87) and once when it recovers (88). The comparison needs the old
  // flags and must stay ahead of the assignment below.
  if ((flags ^ m_uSensorFlags) & kImplausibleTiltBit) {
    PublishSimpleUIEvent((flags & kImplausibleTiltBit) ? 87 : 88, 0);
  }
  m_uSensorFlags = flags;
  if (flags & 0x1000) status.ReportSensorStatus(ePosSensorBucketTilt, 50);
  // Added to the member after the change test. It does not build up over cycles, because the
  // assignment above replaces all the bits each time.
  if (d.m_nArmSensorType == 2 && !Has(m_angles.bucket)) m_uSensorFlags |= 0x100;
}

// Collects the sensor conditions into one bit set without changing any state, which lets the
// caller compare the result with the previous flags.
unsigned CExcavatorMachinePositionCalculator::BuildSensorFlags() const {
  const CExcavatorMachineFacts& f = m_config.m_facts;
  unsigned flags = 0;
  const int arm = m_config.m_dimensions.m_nArmSensorType;
  auto status = [this](EStore store) { return m_aStores[store].GetStatus(); };
  if (arm == 1) {
    const int boom = status(eBoomStore), stick = status(eStickStore), linkage = status(eLinkageStore);
    if (boom == 3 || boom == 4) flags |= 0x1;
    if (boom == 1) flags |= 0x4;
    if (stick == 3 || stick == 4) flags |= 0x8;
    if (stick == 1) flags |= 0x20;
    // The linkage groups its statuses differently from boom and stick: 4 goes with 1 here, not
    // with 3. The VA boom below follows the linkage.
    if (linkage == 3) flags |= 0x80;
    if (linkage == 1 || linkage == 4) flags |= 0x100;
    flags |= 0x200;
    if (f.m_bHasVABoom) {
      const int va = status(eVABoomStore);
      if (va == 3) flags |= 0x8000;
      if (va == 1 || va == 4) flags |= 0x10000;
    }
  } else if (arm == 2) {
    const int module = m_armModule.GetStatus();
    if (module != 0 && module != 2) {
      // This is 0x200, 0x40, 0x8 and 0x1 together, so boom and stick get the bits that arm type 1
      // uses for statuses 3 and 4. The single angles are not examined in this case.
      flags |= 0x249;
    } else {
      if (!Has(m_armModule.m_dBoomAngle)) flags |= 0x4;
      if (!Has(m_armModule.m_dStickAngle)) flags |= 0x20;
      if (!Has(m_armModule.m_dBucketAngle)) flags |= 0x100;
      flags |= 0x200;
    }
  }
  if (UsesTiltSensor()) {
    if (status(eTiltStore) == 4 || !Has(m_aStores[eTiltStore].m_dValue)) flags |= 0x1000;
    // The implausible bit comes from the solution store and is set independently of the raw tilt
    // reading tested above.
    if (m_aStores[eTiltSolutionStore].m_bFlags & 1) flags |= kImplausibleTiltBit;
  }
  // A value that is present still raises the bit when its store has status 4.
  if (f.m_bBackhoeWithExtendableStick && (status(eEStickStore) == 4 || !Has(m_aStores[eEStickStore].m_dValue)))
    flags |= 0x20000;
  return flags;
}
