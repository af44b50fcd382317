#pragma once
// The actuator interfaces: velocity demands to valve commands through each valve's calibration
// curves. GNC::CActInt_Generic converts channel j's velocity for command entry j.
// GNC::CActInt_LiftTilt_LiftLift is the grader's two-cylinder form, which follows the actuator
// activation state; its single-channel forms (lift only, tilt only) route the one controlled
// velocity to the valve of the side that is alone in automatic.
//
// A velocity that is not finite commands neutral (a valid zero) instead of reaching the curve,
// whose last point is full speed. When a single-channel grader has both sides or neither in
// automatic it commands both valves zero once, and when automatic moves straight from one side to
// the other the valve it drove gets a zero, so the valve it drove does not keep driving.

#include <utility>
#include <vector>

#include "gnc/Notifications.h"
#include "gnc/Records.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

// (command, velocity) pairs; the velocity is positive, metres (or radians) per second.
using CCalibrationCurve = std::vector<std::pair<double, double>>;

class CActInt_Generic : public CActuatorInterfaceBase {
 public:
  CActInt_Generic(CEngine* engine, int channels);

  // Fills the channel's raise and lower curves from an actuator record's (command, velocity)
  // pairs: positive velocities raise, negative ones lower; pairs with a zero command or
  // velocity, or a value that is not finite, are dropped. Ignored for a channel out of range.
  void LoadCalibration(const std::vector<std::pair<double, double>>& pairs, int channel);
  // The command for a signed velocity, interpolated on the channel's curve for its direction and
  // held to the curve's ends; 0 for 0, an empty curve, a velocity that is not finite or a channel
  // out of range.
  double CommandForVelocity(int channel, double velocity) const;
  void Convert(const CActuatorVelocityBase& velocities, CActuatorCommands& commands) override;
  int GetChannelCount() const { return m_nChannels; }

 protected:
  void ConvertChannels(const std::vector<CChannelVelocity>& velocities, CActuatorCommands& commands) const;

 private:
  struct CChannelCurves {
    CCalibrationCurve m_vecRaise;
    CCalibrationCurve m_vecLower;
  };
  std::vector<CChannelCurves> m_vecChannels;
  int m_nChannels;
};

class CActInt_LiftTilt_LiftLift : public CActInt_Generic {
 public:
  // spacing: the lateral distance of the two lift cylinders, metres.
  CActInt_LiftTilt_LiftLift(CEngine* engine, double spacing);

  unsigned GetActivationState() const { return m_nActivation; }
  unsigned GetPreviousActivationState() const { return m_nPreviousActivation; }

 protected:
  unsigned m_nActivation = CActuatorActivationState::eNoValve;  // bit 0 left in automatic, bit 1 right
  unsigned m_nPreviousActivation = 0;
  double m_dSpacing;

 private:
  CKeyedSubscription<CActuatorActivationState> m_activationSubscription;
};

class CActInt_SingleChannel_LiftLift : public CActInt_LiftTilt_LiftLift {
 public:
  void Convert(const CActuatorVelocityBase& velocities, CActuatorCommands& commands) override;
  // The controlled channel's velocity as a cylinder speed.
  virtual double ToCylinderVelocity(double velocity) const = 0;

 protected:
  CActInt_SingleChannel_LiftLift(CEngine* engine, double spacing, int channel);

 private:
  int m_nChannel;
  std::vector<CChannelVelocity> m_vecRouted;  // the routed velocities, one per valve
  bool m_bStopped = true;                     // both valves were last given zero with no side alone in automatic
  int m_nRoutedValve = -1;                    // the valve last given a non-zero demand; -1 none
};

class CActInt_LiftOnly_LiftLift : public CActInt_SingleChannel_LiftLift {
 public:
  CActInt_LiftOnly_LiftLift(CEngine* engine, double spacing) : CActInt_SingleChannel_LiftLift(engine, spacing, 0) {}
  double ToCylinderVelocity(double velocity) const override { return velocity; }
};

class CActInt_TiltOnly_LiftLift : public CActInt_SingleChannel_LiftLift {
 public:
  CActInt_TiltOnly_LiftLift(CEngine* engine, double spacing) : CActInt_SingleChannel_LiftLift(engine, spacing, 1) {}
  // A slope rate (radians per second) as the speed of the one cylinder that moves; the left
  // cylinder moves the other way.
  double ToCylinderVelocity(double velocity) const override {
    return velocity * m_dSpacing * (m_nActivation == CActuatorActivationState::eFirstValve ? -1.0 : 1.0);
  }
};

}  // namespace GNC
