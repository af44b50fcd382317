#pragma once
// Turns the dual-axis tilt sensor's readings into the machine's axes, from how the sensor is
// mounted: the direction its connector faces (the orientation code) and whether it is upside
// down.
//
// Mounted with its connector facing back the sensor's axes are the machine's: channel A is the
// pitch (nose up positive), channel B the cross slope. Any other mounting is that sensor turned
// about the vertical axis by a quarter turn per step: connector left reads the machine's cross
// slope on A and its negative pitch on B, connector front reads both negated, connector right
// reads the negative cross slope on A and the pitch on B. Upside down is a further half turn
// about the machine's forward axis: the cross slope, its rate and the yaw rate change sign, the
// pitch and its rate do not. The gyro's pitch and cross-slope rates turn exactly as the two
// angles do, so they stay the angles' rates; the yaw rate does not depend on the turn.
//
// Code 3 has no mounting (the set-up pages offer 0, 1, 2 and 4); it and any other unknown code
// are taken as connector back, with an error in the log, so the readings keep coming.
//
// Angles in radians, rates in radians per second; 1e308 (absent) stays absent.

#include "Kavren/settings/PavingKeys.h"

namespace kavren {

// The orientation the sensor set uses for the setting: −1 (automatic) is 1 (connector left) on
// models 2 and 3 with a non-zero mould side, 4 (right) on those models otherwise, and 0 (back)
// on any other model; any other setting is itself.
EDualAxisSensorOrientation ResolveMountingOrientation(int setting, int machineModel, bool mouldSide);

// How a mounting maps the two horizontal channels: which input each output takes and its sign.
class CMountingTurn {
 public:
  CMountingTurn() = default;
  CMountingTurn(EDualAxisSensorOrientation orientation, bool upsideDown);

  EDualAxisSensorOrientation GetOrientation() const { return m_eOrientation; }
  bool IsUpsideDown() const { return m_bUpsideDown; }

 protected:
  // (a, b) in sensor axes to (pitch, cross slope) in machine axes.
  void Turn(double a, double b, double& pitch, double& crossSlope) const;
  double Yaw(double rate) const;

 private:
  EDualAxisSensorOrientation m_eOrientation = static_cast<EDualAxisSensorOrientation>(0);
  bool m_bUpsideDown = false;
  bool m_bSwap = false;
  int m_nPitchSign = 1;
  int m_nCrossSign = 1;
};

class CDualAxisOrientationConverter : public CMountingTurn {
 public:
  using CMountingTurn::CMountingTurn;
  // The raw channels A and B to (pitch, cross slope).
  void Convert(double channelA, double channelB, double& pitch, double& crossSlope) const {
    Turn(channelA, channelB, pitch, crossSlope);
  }
};

class CGyroOrientationConverter : public CMountingTurn {
 public:
  using CMountingTurn::CMountingTurn;
  // The raw pitch, roll and yaw rates to (pitch rate, cross-slope rate, yaw rate).
  void Convert(double rawPitchRate, double rawRollRate, double rawYawRate, double& pitchRate, double& crossSlopeRate,
               double& yawRate) const {
    Turn(rawPitchRate, rawRollRate, pitchRate, crossSlopeRate);
    yawRate = Yaw(rawYawRate);
  }
};

}  // namespace kavren
