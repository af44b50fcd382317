#pragma once
// The controllers of the 2D blade systems. GNC::CCTL_2D runs one legacy PID controller per
// channel with the gains of the channel's category. GNC::CCTL_2D_Decoupling is the grader variant
// for one elevation sensor and a cross-slope sensor: it drives both lift cylinders and
// compensates the cross-slope change a lift movement causes.
//
// Nothing non-finite is commanded: a channel whose error, time step or result is not finite
// holds (a valid zero velocity) and its controller restarts, as it does whenever its channel
// returns to active, so no integral or derivative of an earlier activation drives again. A grader
// side that leaves automatic gets a zero velocity once.

#include <memory>
#include <string>
#include <vector>

#include "gnc/GainCategory.h"
#include "gnc/LegacyPIDController.h"
#include "gnc/Notifications.h"
#include "gnc/Records.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

// The master gain setting of a channel; the unit key is declared on first use. An unbound key
// (no name, or a name the store does not hold) reads 0: the channel stays still.
store::CKeyID<double> FindMasterGain(store::CAppSettings& store, const std::string& name);

class CCTL_2D : public CControllerBase {
 public:
  // Channel i uses categories[i] and the master gain setting named masterGainKeys[i] (the
  // pipeline's channel keys; a missing name leaves the channel's gain at 0).
  CCTL_2D(CEngine* engine, const std::vector<CGainCategory>& categories, const std::vector<std::string>& masterGainKeys,
          store::CAppSettings& store = store::GetAppSettings());

  void Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
               CActuatorVelocityBase& velocities) override;
  void RestoreDefaultGains() override;
  bool IsDrivingChannel(size_t channel) const override {
    return channel < m_vecDemand.size() && m_vecDemand[channel] != 0.0;
  }
  std::string Describe() const override;
  virtual double StepChannel(CLegacyPIDController& controller, const CChannelError2D& error);

  size_t GetChannelCount() const { return m_vecCategories.size(); }
  const CLegacyPIDController& GetChannelController(size_t channel) const { return *m_vecControllers[channel]; }

 protected:
  store::CAppSettings& m_store;
  std::vector<std::shared_ptr<CLegacyPIDController>> m_vecControllers;
  std::vector<CGainCategory> m_vecCategories;
  std::vector<bool> m_vecActive;    // the channel stepped its controller in the last cycle
  std::vector<double> m_vecDemand;  // each channel's own velocity in force, before any coupling
};

class CCTL_2D_Decoupling : public CCTL_2D {
 public:
  // side 1 when the elevation sensor is right of the blade centre; lengths in metres; the
  // rotation sensor's identifier, 0 when the blade has none (the rotation then stays 0).
  CCTL_2D_Decoupling(CEngine* engine, const std::vector<CGainCategory>& categories,
                     const std::vector<std::string>& masterGainKeys, int side, double aFrameDistance,
                     double cylinderSpacing, int rotationSensorId,
                     store::CAppSettings& store = store::GetAppSettings());

  void Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
               CActuatorVelocityBase& velocities) override;
  std::string Describe() const override;

  // How far apart (seconds) the elevation and cross-slope outputs may be to be paired.
  static constexpr double kPairingWindow = 0.3;

 private:
  enum EMasterGain { eGainLift = 0, eGainTilt = 1, eGainLeft = 2, eGainRight = 3, eGainDecoupling = 5 };
  double MasterGain(EMasterGain gain) const { return m_masterGains[gain].GetValue(); }

  CSensorDataAngle m_rotation;
  int m_nSide;
  double m_dAFrameDistance;
  double m_dCylinderSpacing;
  CChannelVelocity m_latest[2];
  unsigned m_nActivation = CActuatorActivationState::eNoValve;
  // A side that left automatic: its cylinder gets a valid zero in the next cycle that gives it
  // nothing, so no drive it had stays in force.
  bool m_bStopPending[2] = {false, false};
  store::CKeyID<double> m_masterGains[6];  // the parameter block's keys: lift, tilt, left, right, auxiliary, decoupling
  std::unique_ptr<CKeyedSubscription<CSensorDataAngle>> m_pRotationSubscription;
  CKeyedSubscription<CActuatorActivationState> m_activationSubscription;
};

// The setting of the master gain that is always 1.
inline constexpr const char* kUnitMasterGainKey = "Temp.GNC.One";

}  // namespace GNC
