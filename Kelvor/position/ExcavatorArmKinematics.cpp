// The excavator calculator's arm kinematics: sensor readings to joint angles, the arm chain from
// the boom foot to the bucket tips, the laser catcher, the tilt axis and the bucket's roll.

#include <algorithm>
#include <cmath>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/ExcavatorMessages.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/VirtualTick.h"

namespace {

// A value can be absent in two ways, as the kNoValue sentinel or as a NaN or infinity. Both are
// rejected here so that neither enters the trigonometry below.
bool Has(double value) { return value != kNoValue && std::isfinite(value); }
bool IsUsable(int status) { return status == 0 || status == 5 || status == 19; }

// Reading of a store: its corrected value when its status is 0.
double LiveValue(const CTypicalSensorData& store) {
  return store.GetStatus() == eSensorDataValid ? store.m_dValue : kNoValue;
}

// An average without measurements gives kNoValue even when the status is accepted, so GetMean is
// called only when there is something to average.
double AveragedValue(const CTypicalSensorData& store) {
  const int status = store.GetStatus();
  return (status == 0 || status == 2) && store.m_average.m_dwCount > 0 ? store.m_average.GetMean() : kNoValue;
}

// The sign is turned before the offset comes off: 0.5 inverted with an offset of 0.1 gives -0.6. A
// missing offset counts as 0, while a missing value stays missing.
double Adjust(double value, bool invert, double offset) {
  if (!Has(value)) return kNoValue;
  return (invert ? -value : value) - (Has(offset) ? offset : 0);
}

C3DCoord Normalised(C3DCoord v) {
  v.Normalise();
  return v;
}

// v turned about the unit axis by the angle (right-handed).
C3DCoord RotateAbout(const C3DCoord& v, const C3DCoord& axis, double angle) {
  // Rodrigues' rotation formula. The axis must have length 1, otherwise the result is scaled as
  // well as turned.
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

// The component of v perpendicular to the unit axis.
C3DCoord Perpendicular(const C3DCoord& v, const C3DCoord& axis) { return v - axis * Dot(v, axis); }

}  // namespace

// The arm moves in the plane of m_axisY and m_axisZ: angle 0 points along m_axisY and pi/2 along
// m_axisZ. The axes must be up to date before the arm chain is computed.
C3DCoord CExcavatorMachinePositionCalculator::Dir(double angle) const {
  return m_axisY * std::cos(angle) + m_axisZ * std::sin(angle);
}

C3DCoord CExcavatorMachinePositionCalculator::Body(const C3DCoord& v) const {
  return m_axisX * v.x + m_axisY * v.y + m_axisZ * v.z;
}

// Pitch, roll, tilt, cab rotation and the arm module's angles are written only when their source
// has status 0; otherwise m_angles keeps what it held. The separate arm sensors of type 1 differ:
// a reading without status 0 overwrites its angle with kNoValue.
void CExcavatorMachinePositionCalculator::ReadLiveArmAngles() {
  const CExcavatorDimensions& d = m_config.m_dimensions;
  const int t = d.m_nBodySensorType;
  // The pitch store comes first for every type but 0. For type 3 the gyro is only the fallback
  // when that store is not valid.
  if (t != 0 && m_aStores[eBodyPitchStore].GetStatus() == 0)
    m_angles.bodyPitch = m_aStores[eBodyPitchStore].m_dValue;
  else if (t == 0 && m_dualAxis.GetStatus() == 0)
    m_angles.bodyPitch = m_dualAxis.m_dPitch;
  else if (t == 3 && m_gyro.GetStatus() == 0)
    m_angles.bodyPitch = m_gyro.m_dPitch;
  // Roll has its own store only with type 2. Type 1 matches no branch, so its roll is left as it
  // was.
  if (t == 2 && m_aStores[eBodyRollStore].GetStatus() == 0)
    m_angles.bodyRoll = m_aStores[eBodyRollStore].m_dValue;
  else if (t == 0 && m_dualAxis.GetStatus() == 0)
    m_angles.bodyRoll = m_dualAxis.m_dRoll;
  else if (t == 3 && m_gyro.GetStatus() == 0)
    m_angles.bodyRoll = m_gyro.m_dRoll;

  const bool va = m_config.m_facts.m_bHasVABoom;
  const unsigned bits = d.m_uInvertBits;
  if (d.m_nArmSensorType == 1) {
    m_angles.boom = Adjust(LiveValue(m_aStores[eBoomStore]), bits & 1, m_dBoomOffset);
    if (va) m_angles.vaBoom = Adjust(LiveValue(m_aStores[eVABoomStore]), bits & 8, m_dVABoomOffset);
    m_angles.stick = Adjust(LiveValue(m_aStores[eStickStore]), bits & 2, m_dStickOffset);
    m_angles.bucket = Adjust(LiveValue(m_aStores[eLinkageStore]), bits & 4, m_dLinkageOffset);
  } else if (d.m_nArmSensorType == 2 && m_armModule.GetStatus() == 0) {
    auto plus = [](double v, double o) { return Has(v) ? v + (Has(o) ? o : 0) : kNoValue; };
    m_angles.boom = plus(m_armModule.m_dBoomAngle, m_dModuleBoomOffset);
    m_angles.stick = plus(m_armModule.m_dStickAngle, m_dModuleStickOffset);
    m_angles.bucketEncoder = m_armModule.m_dBucketAngle;
    // Without a converter or an encoder reading the bucket angle is not touched. The offset is
    // added to the length before conversion, because the length-to-angle relation is not linear.
    if (m_pEncoder && Has(m_angles.bucketEncoder)) {
      const double length = m_angles.bucketEncoder + (Has(m_dBucketEncoderOffset) ? m_dBucketEncoderOffset : 0);
      m_angles.bucket = m_pEncoder->AngleFromLengthInCounts(length);
    }
  }
  if (UsesTiltSensor() && m_aStores[eTiltStore].GetStatus() == 0) m_angles.tilt = m_aStores[eTiltStore].m_dValue;
  if (m_config.m_facts.m_bRotationGuidanceFull && m_aStores[eCabRotationStore].GetStatus() == 0) {
    const double value = m_aStores[eCabRotationStore].m_dValue;
    m_angles.cabRotation = Has(value) ? value - (Has(m_dCabRotationZero) ? m_dCabRotationZero : 0) : kNoValue;
  }
}

// Counterpart of ReadLiveArmAngles for averaged data, writing the same m_angles. Pitch and roll
// demand status 2 here, while the arm and tilt channels also accept status 0.
void CExcavatorMachinePositionCalculator::ReadAveragedArmAngles() {
  const CExcavatorDimensions& d = m_config.m_dimensions;
  const int t = d.m_nBodySensorType;
  auto mean = [](const CAveragingDoubleBuffer& b) { return b.m_dwCount > 0 ? b.GetMean() : kNoValue; };
  const CTypicalSensorData& pitch = m_aAveraged[eBodyPitchStore];
  const CTypicalSensorData& roll = m_aAveraged[eBodyRollStore];
  if (t != 0 && pitch.GetStatus() == 2)
    m_angles.bodyPitch = mean(pitch.m_average);
  else if (t == 0 && m_dualAxisAveraged.GetStatus() == 2)
    m_angles.bodyPitch = mean(m_dualAxisAveraged.m_pitchAverage);
  else if (t == 3 && m_gyroAveraged.GetStatus() == 2)
    m_angles.bodyPitch = mean(m_gyroAveraged.m_pitchAverage);
  if (t == 2 && roll.GetStatus() == 2)
    m_angles.bodyRoll = mean(roll.m_average);
  else if (t == 0 && m_dualAxisAveraged.GetStatus() == 2)
    m_angles.bodyRoll = mean(m_dualAxisAveraged.m_rollAverage);
  else if (t == 3 && m_gyroAveraged.GetStatus() == 2)
    m_angles.bodyRoll = mean(m_gyroAveraged.m_rollAverage);

  const unsigned bits = d.m_uInvertBits;
  if (d.m_nArmSensorType == 1) {
    m_angles.boom = Adjust(AveragedValue(m_aAveraged[eBoomStore]), bits & 1, m_dBoomOffset);
    if (m_config.m_facts.m_bHasVABoom)
      m_angles.vaBoom = Adjust(AveragedValue(m_aAveraged[eVABoomStore]), bits & 8, m_dVABoomOffset);
    m_angles.stick = Adjust(AveragedValue(m_aAveraged[eStickStore]), bits & 2, m_dStickOffset);
    m_angles.bucket = Adjust(AveragedValue(m_aAveraged[eLinkageStore]), bits & 4, m_dLinkageOffset);
  } else if (d.m_nArmSensorType == 2) {
    const int status = m_armModuleAveraged.GetStatus();
    if (status == 0 || status == 2) {
      auto plus = [](double v, double o) { return Has(v) ? v + (Has(o) ? o : 0) : kNoValue; };
      m_angles.boom = plus(mean(m_armModuleAveraged.m_boomAverage), m_dModuleBoomOffset);
      m_angles.stick = plus(mean(m_armModuleAveraged.m_stickAverage), m_dModuleStickOffset);
      m_angles.bucketEncoder = mean(m_armModuleAveraged.m_bucketAverage);
      if (m_pEncoder && Has(m_angles.bucketEncoder)) {
        const double length = m_angles.bucketEncoder + (Has(m_dBucketEncoderOffset) ? m_dBucketEncoderOffset : 0);
        m_angles.bucket = m_pEncoder->AngleFromLengthInCounts(length);
      }
    }
  }
  if (UsesTiltSensor()) {
    const int status = m_aAveraged[eTiltStore].GetStatus();
    // The tilt comes from the store's m_dValue, not from a mean taken here as for the other
    // channels.
    if (status == 0 || status == 2) m_angles.tilt = m_aAveraged[eTiltStore].m_dValue;
  }
}

// The extension slides along a line that need not pass through B and G, so the effective length is
// the hypotenuse over m_dPerpendicular. A disabled E-stick or an unusable reading counts as
// retracted: extension 0 and length BG.
void CExcavatorMachinePositionCalculator::UpdateEStickLength() {
  const CTypicalSensorData& encoder = m_aStores[eEStickStore];
  if (m_eStick.m_bEnabled && IsUsable(encoder.GetStatus()) && Has(encoder.m_dValue)) {
    m_eStick.m_dExtension = encoder.m_dValue * m_eStick.m_dScale + m_eStick.m_dOffset;
    const double along = m_eStick.m_dExtension + m_eStick.m_dAlong;
    m_eStick.m_dEffectiveLength = std::sqrt(along * along + m_eStick.m_dPerpendicular * m_eStick.m_dPerpendicular);
  } else {
    m_eStick.m_dExtension = 0;
    m_eStick.m_dEffectiveLength = m_config.m_dimensions.BG;
  }
}

// Turns absolute sensor angles into angles relative to the previous link. The differences
// telescope: summed along the chain, boom, VA boom and stick give the stick's own angle less
// pitchReference, which is what ComputeArmChain relies on. Type 2 angles are passed on as they
// are.
void CExcavatorMachinePositionCalculator::ComputeJointAngles(double pitchReference) {
  const CExcavatorDimensions& d = m_config.m_dimensions;
  const bool va = m_config.m_facts.m_bHasVABoom;
  m_joints = CJointAngles();
  if (d.m_nArmSensorType == 1) {
    const double s = m_angles.stick, l = m_angles.bucket;
    double h = kNoValue;
    const double gh = m_config.m_bucket.LengthGH;
    if (Has(s) && Has(l) && Has(d.DG) && Has(d.DF) && Has(d.FH) && Has(gh)) {
      const double beta = s - (m_dDGB + kPi);  // the direction from G to D
      // DG along beta plus DF along l is the vector from G to F, with components o and sy and
      // length u.
      const double o = d.DG * std::cos(beta) + d.DF * std::cos(l);
      const double sy = d.DG * std::sin(beta) + d.DF * std::sin(l);
      const double u = std::sqrt(o * o + sy * sy);
      // A u of 0 would divide by zero below, and a u longer than GH plus FH cannot close the
      // triangle. In both cases h stays kNoValue, and so does the bucket joint.
      if (u > 0 && !(gh + d.FH < u)) {
        // y is the part of GH along GF and z the part across it. With gh 0.4, FH 0.5 and u 0.6, y
        // is 0.27 / 1.2 = 0.225 and z is about 0.331.
        const double y = (gh * gh + u * u - d.FH * d.FH) / (2 * u);
        // Negative when GH and FH differ by more than u; the square root would then be NaN.
        if (gh * gh - y * y >= 0) {
          const double z = std::sqrt(gh * gh - y * y);
          // Two positions of H close the triangle. The signs of z choose the one turned clockwise
          // from GF in the Y-Z plane.
          h = std::atan2((y * sy - z * o) / u, (y * o + z * sy) / u);
        }
      }
    }
    auto diff = [](double a, double b) { return Has(a) && Has(b) ? a - b : kNoValue; };
    m_joints.boom = diff(m_angles.boom, pitchReference);
    if (va) m_joints.vaBoom = diff(m_angles.vaBoom, m_angles.boom);
    m_joints.stick = diff(s, va ? m_angles.vaBoom : m_angles.boom);
    m_joints.bucket = diff(h, s);
  } else if (d.m_nArmSensorType == 2) {
    m_joints.boom = m_angles.boom;
    m_joints.stick = m_angles.stick;
    m_joints.bucket = m_angles.bucket;
  }
}

// Walks from the boom foot to the bucket tips, with a, b, c and d as the boom, VA boom, stick and
// bucket joints and e as the tilt. Only e is tested for absence, so the others must be real
// angles; b matters only with a VA boom.
void CExcavatorMachinePositionCalculator::ComputeArmChain(DWORD time, double a, double b, double c, double d, double e,
                                                          CExcavatorMachinePosition& record, bool benchFlag) {
  const CExcavatorDimensions& dims = m_config.m_dimensions;
  const CExcavatorBucketValues& bucket = m_config.m_bucket;
  C3DCoord origin = m_masterPosition;
  if (m_pLaser) {
    m_pLaser->UpdateGeometry(m_dLaserHeight, m_laserAntenna, m_axisX, m_axisY, m_axisZ);
    // The height is corrected at the origin, before the first point is derived, so the whole arm
    // shifts together. A bench keeps the uncorrected height.
    if (!benchFlag) origin.z = m_pLaser->ApplyCorrection(origin.z);
  }
  record.BoomPivotPosition = origin + Body(m_boomPivotOffset);
  C3DCoord stickPivot;
  double theta;
  if (m_config.m_facts.m_bHasVABoom) {
    record.VABoomPivotPosition = record.BoomPivotPosition + Dir(a) * dims.AB1;
    stickPivot = record.VABoomPivotPosition + Dir(a + b) * dims.B1B;
    theta = a + b;
  } else {
    stickPivot = record.BoomPivotPosition + Dir(a) * dims.AB;
    theta = a;
  }
  record.StickPivotPosition = stickPivot;
  C3DCoord stickBase = stickPivot;
  if (m_config.m_facts.m_bBackhoeWithExtendableStick) {
    record.EStick = m_eStick.m_dEffectiveLength;
    // c is added by hand because theta does not include the stick joint until after this block.
    // The stick base moves by the extension, and BG is then laid off from the moved base.
    stickBase = stickPivot + Dir(theta + c + m_eStick.m_dAngle) * m_eStick.m_dExtension;
  }
  theta += c;
  const C3DCoord g = stickBase + Dir(theta) * dims.BG;
  record.BucketPivotPosition = g;

  if (Has(dims.BL) && Has(dims.LM)) {
    // BL is the hypotenuse and LM the offset square to the stick. When LM exceeds BL the root is
    // NaN, so the record gets no catcher point and no sample is taken.
    const double f = std::sqrt(dims.BL * dims.BL - dims.LM * dims.LM);
    if (std::isfinite(f)) {
      record.StickLaserCatcherPosition = stickBase + Dir(theta) * f + Dir(theta + kHalfPi) * dims.LM;
      RunCatcherSampleStep(record.StickLaserCatcherPosition);
    }
  }

  // The bucket joint points from G to H, and m_dBucketAngle leads from there to J. The linkage
  // position adds it back, which gives theta + d again.
  const double phi = theta + d - m_dBucketAngle;
  C3DCoord tip = g + Dir(phi) * bucket.LengthGJ;
  record.BucketLinkagePosition = g + Dir(phi + m_dBucketAngle) * bucket.LengthGH;
  C3DCoord cross = m_axisX;
  if (Has(e) && Has(m_dTiltPointAngle)) {
    const C3DCoord t = g + Dir(theta + d - m_dTiltPointAngle) * m_dTiltPointDistance;
    record.TiltBucketPivotPosition = t;
    // The axis is square to both the body's X axis and the line from the tilt pivot to the tip.
    const C3DCoord axis = Normalised(Cross(m_axisX, tip - t));
    record.KL = axis;
    cross = SolveTiltAxis(axis, e, time, record.BucketLinkagePosition, benchFlag);
    // With no tilt, cross is still m_axisX and w comes out as the original direction from t to the
    // tip, so the tip does not move. Otherwise the tip swings about the axis at the unchanged
    // distance r.
    const C3DCoord w = Normalised(Cross(axis, cross));
    const double r = Length(tip - t);
    tip = t + w * r;
  }
  record.CentrePosition = tip;
  const double half = bucket.Width / 2;
  record.LeftPosition = tip - cross * half;
  record.RightPosition = tip + cross * half;
}

void CExcavatorMachinePositionCalculator::RunCatcherSampleStep(const C3DCoord& point) {
  const CTypicalSensorData& store = m_aStores[eLaserCatcherStore];
  // The magnitude test keeps the cast within the range of int. The fraction is cut off, so 4.7
  // becomes 4 and is then treated as 3.
  int code = Has(store.m_dValue) && std::fabs(store.m_dValue) < 1e9 ? static_cast<int>(store.m_dValue) : 0;
  if (code == 2 || code == 4) code = 3;
  const DWORD time = store.GetTimeStamp();
  // The new sample is stored before the old one is dropped, so the history needs room for three
  // entries although two are kept.
  m_aCatcherHistory[m_nCatcherSamples++] = {code, point, time};
  while (m_nCatcherSamples > 2) {
    m_aCatcherHistory[0] = m_aCatcherHistory[1];
    m_aCatcherHistory[1] = m_aCatcherHistory[2];
    --m_nCatcherSamples;
  }
  bool agreed = true;
  for (int i = 0; i < m_nCatcherSamples && agreed; ++i) {
    const CCatcherSample& sample = m_aCatcherHistory[i];
    // Compares the newest sample with the kept ones: same code, at most 1000 ms older and within
    // 0.02 of the point. The unsigned difference survives a wrap of the tick counter.
    agreed = sample.nCode == code && time - sample.dwTime <= 1000 && Distance(sample.point, point) <= 0.02;
  }
  // Tested after the history has been updated, so sampling goes on while the catcher is disabled.
  // Code 2 is then posted on each call.
  if (!m_config.m_facts.m_bLaserCatcherEnabled) {
    PostBeeperLaserCatcherEvent(2, 0);
    return;
  }
  if (!agreed || m_nCatcherSamples != 2) return;
  if (code == 1 || code == 5) {
    PostBeeperLaserCatcherEvent(0, 0);
  } else if (code == 3) {
    m_catcherPoint = point;
    m_dwCatcherPointTime = GetCurrentTickCount();
    PostBeeperLaserCatcherEvent(1, 0);
    PublishConfigurationChange(69, 0);
  } else {
    PostBeeperLaserCatcherEvent(2, 0);
  }
}

// Returns the bucket's cross axis turned by the last accepted tilt, which is not necessarily this
// reading. The solution store is stamped valid in every call; m_bFlags tells whether the present
// reading was implausible.
C3DCoord CExcavatorMachinePositionCalculator::SolveTiltAxis(const C3DCoord& axis, double tilt, DWORD time,
                                                            const C3DCoord& linkPivot, bool benchFlag) {
  // Rounding can carry the component just past 1, where asin gives NaN.
  const double rho = std::asin(std::clamp(m_axisX.z, -1.0, 1.0));
  const C3DCoord up = Perpendicular(m_axisZ, axis), vertical = Perpendicular({0, 0, 1}, axis);
  double a = 0;
  if (Length(up) >= 1e-9 && Length(vertical) >= 1e-9) a = C3DCoord::AngleBetween(up, vertical);
  const double calibration = Has(m_config.m_bucket.TiltCalibration) ? m_config.m_bucket.TiltCalibration : 0;
  // a is the body's lean about the tilt axis and takes its sign from rho. It is removed because
  // the sensor's reading includes that lean.
  double t = tilt - (rho < 0 ? -a : a) - calibration;
  // Folds by half a turn: 2.0 becomes 2.0 - pi, about -1.14.
  if (std::fabs(t) > kHalfPi) t = WrapAngle(t + kPi, -kPi);
  const bool smooth = IsLinkPivotSmooth(time, linkPivot);
  const bool implausible = !smooth || std::fabs(axis.z) > 0.939 || (std::fabs(t) > 1.22 && std::fabs(t) < 1.92);
  CTypicalSensorData& solution = m_aStores[eTiltSolutionStore];
  solution.SetStatus(eSensorDataValid);
  solution.SetTimeStamp(time);
  solution.m_bFlags = implausible ? 1 : 0;
  if (!implausible || benchFlag) {
    m_dAcceptedTilt = t;
    m_dwAcceptedTiltTime = GetCurrentTickCount();
  }
  solution.m_dValue = m_dAcceptedTilt;
  return RotateAbout(m_axisX, axis, -m_dAcceptedTilt);
}

// Judges smoothness from the pivot's accelerations. The first call only records a reference and
// answers false; calls within 0.17 s of the reference return the previous verdict and leave the
// reference alone, so short cycles add up to a usable interval.
bool CExcavatorMachinePositionCalculator::IsLinkPivotSmooth(DWORD time, const C3DCoord& linkPivot) {
  if (!m_bLinkPivotSeen) {
    m_bLinkPivotSeen = true;
    m_lastLinkPivot = linkPivot;
    m_dwLastLinkPivotTime = time;
    return false;
  }
  const double dt = static_cast<DWORD>(time - m_dwLastLinkPivotTime) / 1000.0;
  if (dt > 0.17) {
    const C3DCoord velocity = (linkPivot - m_lastLinkPivot) * (1.0 / dt);
    // A pivot that starts from rest and covers 0.1 in 0.2 s has velocity 0.5 and acceleration 2.5.
    const double acceleration = Length(velocity - m_lastLinkPivotVelocity) / dt;
    m_nLinkPivotIndex = (m_nLinkPivotIndex + 1) % static_cast<int>(m_adLinkPivotAcceleration.size());
    m_adLinkPivotAcceleration[m_nLinkPivotIndex] = acceleration;
    m_lastLinkPivot = linkPivot;
    m_lastLinkPivotVelocity = velocity;
    m_dwLastLinkPivotTime = time;
    const double limit = m_config.m_dimensions.m_dLinkPivotAccelerationLimit;
    // One value at or over the limit fails the check until it is overwritten in the ring. Without
    // a limit every value passes.
    m_bLinkPivotSmooth = std::all_of(m_adLinkPivotAcceleration.begin(), m_adLinkPivotAcceleration.end(),
                                     [limit](double value) { return !Has(limit) || value < limit; });
  }
  return m_bLinkPivotSmooth;
}

void CExcavatorMachinePositionCalculator::ComputeBucketRoll(CExcavatorMachinePosition& record) {
  const C3DCoord& l = record.LeftPosition;
  const C3DCoord& r = record.RightPosition;
  const double dx = r.x - l.x, dy = r.y - l.y;
  // Negated so that a right tip lower than the left gives a positive roll: 0.1 lower over a run of
  // 1.0 gives about 0.0997. The horizontal run makes the result independent of heading.
  record.BladeRoll = -std::atan2(r.z - l.z, std::sqrt(dx * dx + dy * dy));
  record.FilteredBladeRoll = FilterBladeRoll(record.BladeRoll);
}
