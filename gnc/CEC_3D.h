#pragma once
// The control errors of 3D machines: the blade pose of the 3D estimator against the engine's 3D
// design at focus points on the blade. The dozer gives lift, tilt and pitch at the blade frame's
// origin; the grader the left and right lift at the lift cylinders (both sides in automatic) or
// the blade tips (one side), and the sideshift towards the guidance line.
//
// Channel states follow the valves in automatic: 0 active, 1 in the first calculation after a
// valve left automatic (the controller stops it), 2 otherwise. Nothing here lets a channel steer
// by what it cannot see: a blade pose that this cycle did not refresh, or that stands on no valid
// heading (status below 2), holds every active channel, and so does a design frame the design
// cannot give for that channel (an invalid plane point, no recent guidance for the sideshift).

#include "gnc/Notifications.h"
#include "gnc/Records.h"
#include "gnc/SensorDataDeviation.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

class CDesign3DInterface;

class CCEC_3D : public CControlErrorCalculatorBase {
 public:
  explicit CCEC_3D(CEngine* engine);

  void Calculate(const CEstimatesBase& estimates, CControlErrorBase& errors) override;
  void OnActuatorActivation(unsigned activation) override { m_nActivation = activation; }
  virtual void SetFocusPoints(const C3DCoord&, const C3DCoord&, const C3DCoord&) {}
  // Focus 1 the translation to the point, focus 2 invalid.
  void SetSingleFocusPoint(const C3DCoord& point);
  virtual void CalculateWithoutDesign(CControlErrors3D& errors, double time, double period);
  virtual void CalculateWithDesign(CControlErrors3D& errors, const CImplementPose& body, const CImplementPose& blade,
                                   const CDesign3DInterface& design, double time, double period) = 0;

  // 0 active, 1 just left automatic, 2 not in automatic.
  int ChannelState(int channel) const;
  unsigned GetActivationState() const { return m_nActivation; }
  int GetFocusTip() const { return m_nFocusTip; }

 protected:
  static CFrame ComposeFocusFrame(const CFrame& blade, const CFrame& focus);
  // Lift along the design normal, tilt and pitch of the blade's up axis to the design's axes.
  static void SinglePointErrors(double* lift, double* tilt, double* pitch, const CFrame pair[2]);
  // Every active channel held with a zero error: the pose cannot be steered by this cycle.
  void HoldAll(CControlErrors3D& errors, double time, double period);

  CFrame m_focus1;
  CFrame m_focus2;
  unsigned m_nActivation = 0;
  unsigned m_nPreviousActivation = 0;
  int m_nFocusTip = eFocusTipNone;

 private:
  CKeyedSubscription<CActuatorActivationState> m_activationListener;
  CKeyedSubscription<CFocusTip> m_focusListener;
};

class CCEC_3DDozer : public CCEC_3D {
 public:
  explicit CCEC_3DDozer(CEngine* engine);
  void CalculateWithDesign(CControlErrors3D& errors, const CImplementPose& body, const CImplementPose& blade,
                           const CDesign3DInterface& design, double time, double period) override;
};

class CCEC_3DGrader : public CCEC_3D {
 public:
  static constexpr const char* kThresholdGPSKey = "Machine.GNC.3DGraderGains.SlopeErrorThreshold_GPS";
  static constexpr const char* kThresholdSingleKey = "Machine.GNC.3DGraderGains.SlopeErrorThreshold_KV755";

  // spacing: of the lift cylinders; width: of the blade (metres, taken as absolute values).
  CCEC_3DGrader(CEngine* engine, double spacing, double width, bool singleSensor);
  void OnActuatorActivation(unsigned activation) override;
  void SetFocusPoints(const C3DCoord& left, const C3DCoord& right, const C3DCoord& sideshift) override;
  void CalculateWithoutDesign(CControlErrors3D& errors, double time, double period) override;
  void CalculateWithDesign(CControlErrors3D& errors, const CImplementPose& body, const CImplementPose& blade,
                           const CDesign3DInterface& design, double time, double period) override;

  double GetSlopeErrorThreshold() const { return m_dSlopeErrorThreshold; }
  const CFrame& GetFocus(int which) const { return which == 0 ? m_focus1 : which == 1 ? m_focus2 : m_sideshift; }

 private:
  void UpdateFocusPoints();
  void Finish(CControlErrors3D& errors, double time, double period);

  double m_dSpacing;
  double m_dWidth;
  double m_dSlopeErrorThreshold;
  CFrame m_sideshift;
};

}  // namespace GNC
