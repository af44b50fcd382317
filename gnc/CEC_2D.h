#pragma once
// The control-error calculators of 2D machines. Each channel whose estimate is valid this cycle
// and whose valve is in automatic gets the error target - estimate (state active); the others
// read "absent" with a zero error. A channel that leaves automatic, whose target or estimate is not
// finite, or whose estimate went stale while in automatic reads "hold", on which the controller
// writes a zero velocity. A feedback sensor that repeats its reading bit for bit for more than
// kFrozenLimit while its channel's controller drives is stale too: the channel holds once and
// stays out of control until the reading changes. The frozen sensor is announced
// (CFeedbackFrozen) when it freezes and again when its reading moves. Channel 0 is the lift (grader: left lift),
// channel 1 the slope (right lift).

#include "gnc/SensorDataDeviation.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

class CControlErrors2D;
class CEstimates2D;

class CCEC_2D : public CControlErrorCalculatorBase {
 public:
  static constexpr int kMaxChannels = 16;
  static constexpr double kFrozenLimit = 1.0;  // seconds
  explicit CCEC_2D(CEngine* engine);

  void Calculate(const CEstimatesBase& estimates, CControlErrorBase& errors) override;
  void OnActuatorActivation(unsigned activation) override;
  virtual double GetTarget(int channel) const = 0;
  virtual bool IsChannelActive(unsigned activation, int channel) const = 0;

  unsigned GetActivationState() const { return m_nActivation; }
  int GetFocusTip() const { return m_nFocusTip; }

 private:
  void OnActivationNotification(const CActuatorActivationState& state);
  // A channel in automatic whose last valid estimate is older than three of its periods (at most
  // 0.3 s) holds once.
  bool WentStale(int channel, double now);
  // Whether the channel's feedback is frozen: its reading has stayed the same for more than
  // kFrozenLimit while the channel's controller drove, or it froze so and has not changed since.
  // Channels of the same reading freeze with it.
  bool IsFrozen(int channel, const CEstimates2D& estimates, double now);
  // Whether the channel froze and its reading has not moved since; a reading that moved ends the
  // freeze, whether or not the channel is in automatic.
  bool StaysFrozen(int channel, const CEstimates2D& estimates);
  void Announce(int channel, bool frozen);

  unsigned m_nActivation = 0;
  unsigned m_nPreviousActivation = 0;
  int m_nFocusTip = 0;
  double m_dLastValid[kMaxChannels] = {};   // engine time of the channel's last valid estimate
  double m_dLastPeriod[kMaxChannels] = {};  // its sample period
  bool m_bStaleHeld[kMaxChannels] = {};
  double m_dDrivenSince[kMaxChannels] = {};  // engine time the controller began driving; 0 not driving
  double m_dFrozenAt[kMaxChannels] = {};     // the steady-since time of the frozen reading; 0 none
  bool m_bFrozenHeld[kMaxChannels] = {};
  int m_nFrozenSensor[kMaxChannels] = {};  // the hub id of the frozen reading's sensor; 0 none
  CKeyedSubscription<CActuatorActivationState> m_activationListener;
  CKeyedSubscription<CFocusTip> m_focusListener;
};

class CCEC_2D_LiftTilt_LiftTilt : public CCEC_2D {
 public:
  using CCEC_2D::CCEC_2D;
  double GetTarget(int channel) const override;
  bool IsChannelActive(unsigned activation, int channel) const override;
};

class CCEC_2D_LiftOnly_LiftTilt : public CCEC_2D {
 public:
  using CCEC_2D::CCEC_2D;
  double GetTarget(int channel) const override;
  bool IsChannelActive(unsigned activation, int channel) const override;
};

class CCEC_2D_TiltOnly_LiftTilt : public CCEC_2D {
 public:
  using CCEC_2D::CCEC_2D;
  double GetTarget(int channel) const override;
  bool IsChannelActive(unsigned activation, int channel) const override;
};

class CCEC_2D_LiftLift_LiftLift : public CCEC_2D {
 public:
  using CCEC_2D::CCEC_2D;
  double GetTarget(int channel) const override;
  bool IsChannelActive(unsigned activation, int channel) const override;
};

// side: 0 the elevation sensor is on the left, 1 on the right, 2 neither.
class CCEC_2D_LiftTilt_LiftLift : public CCEC_2D {
 public:
  CCEC_2D_LiftTilt_LiftLift(CEngine* engine, int side) : CCEC_2D(engine), m_nSide(side) {}
  double GetTarget(int channel) const override;
  bool IsChannelActive(unsigned activation, int channel) const override;

 private:
  int m_nSide;
};

class CCEC_2D_LiftOnly_LiftLift : public CCEC_2D {
 public:
  CCEC_2D_LiftOnly_LiftLift(CEngine* engine, int side) : CCEC_2D(engine), m_nSide(side) {}
  double GetTarget(int channel) const override;
  bool IsChannelActive(unsigned activation, int channel) const override;

 private:
  int m_nSide;
};

class CCEC_2D_TiltOnly_LiftLift : public CCEC_2D {
 public:
  using CCEC_2D::CCEC_2D;
  double GetTarget(int channel) const override;
  bool IsChannelActive(unsigned activation, int channel) const override;
};

}  // namespace GNC
