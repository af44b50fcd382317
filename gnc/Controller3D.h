#pragma once
// The controllers of the 3D systems: GNC::CCTL_3DGrader drives the grader's left lift, right lift
// and sideshift, GNC::CCTL_3DDozer the dozer's lift (derivative gain growing with ground speed)
// and tilt. Each loads its channel controllers once from a 3D gain table of double settings,
// held to the same limits as the 2D gains, so no settings file gives a gain outside them; the
// master gains are read at every step.
//
// Active channels step their controller; a held channel gets a valid zero; an absent one no
// output. A channel whose error, period or result is not finite holds, and a controller restarts
// whenever its channel becomes active again, so nothing of an earlier activation drives.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gnc/LegacyPIDController.h"
#include "gnc/MachineDescription.h"
#include "gnc/SubSystemBase.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace GNC {

enum E3DGainParameter {
  e3DPositiveKP,
  e3DNegativeKP,
  e3DPositiveKI,
  e3DNegativeKI,
  e3DPositiveKDStatic,
  e3DNegativeKDStatic,
  e3DDeadband,
  e3DMinProportionalLimit,
  e3DMinDerivativeLimit,
  e3DMaxVelocityLimit,
  e3DDerivativeFilterCutoff,
  e3DDerivativeFilterSamplingFreq,
  e3DPositiveKDDynamic,  // the dozer's lift set only
  e3DNegativeKDDynamic,
  e3DGainParameterCount
};

// One channel's keys, registered in parameter order; a twelve-key set leaves the last two unbound.
struct C3DGainSet {
  std::string m_strPrefix;
  std::array<store::CKeyID<double>, e3DGainParameterCount> m_keys;
  double Value(E3DGainParameter parameter) const;
};

// The defaults of one set: kP both ways, kD static and dynamic both ways, deadband, derivative
// filter cut-off and sampling frequency; everything else 0.
struct C3DGainRow {
  const char* m_pszPrefix;
  double m_dKP, m_dKDStatic, m_dKDDynamic, m_dDeadband, m_dCutoff, m_dSampling;
  bool m_bDynamic;  // the set has the two dynamic derivative keys
};

// Registers the set's keys (with the 2D gains' limits) and returns their handles.
C3DGainSet BuildGainSet(const C3DGainRow& row, store::CAppSettings& store);
// The tables of a sensor configuration (12 two antennas, 13 one antenna, 14 one target); empty
// for any other. The grader's single-sensor sets go by the side the 3D sensor is on.
std::vector<C3DGainSet> GraderGainTable(const CBladeLayout& layout, store::CAppSettings& store);
std::vector<C3DGainSet> DozerGainTable(int sensorConfiguration, store::CAppSettings& store);

class CCTL_3DGrader : public CControllerBase {
 public:
  // table: channel 0, channel 1, sideshift.
  CCTL_3DGrader(CEngine* engine, const std::vector<C3DGainSet>& table, const std::vector<std::string>& masterGainKeys,
                store::CAppSettings& store = store::GetAppSettings());
  void Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
               CActuatorVelocityBase& velocities) override;
  void RestoreDefaultGains() override {}

  const CLegacyPIDController& GetChannelController(int channel) const { return m_controllers[channel]; }
  const C3DGainSet& GetGainSet(int channel) const { return m_sets[static_cast<size_t>(channel)]; }

 private:
  CLegacyPIDController m_controllers[3] = {CLegacyPIDController(0), CLegacyPIDController(1), CLegacyPIDController(2)};
  std::vector<C3DGainSet> m_sets;
  bool m_bWasActive[3] = {false, false, false};
};

class CCTL_3DDozer : public CControllerBase {
 public:
  // table: lift (fourteen keys), tilt.
  CCTL_3DDozer(CEngine* engine, const std::vector<C3DGainSet>& table, const std::vector<std::string>& masterGainKeys,
               store::CAppSettings& store = store::GetAppSettings());
  void Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
               CActuatorVelocityBase& velocities) override;
  void RestoreDefaultGains() override {}

  const CLegacyPIDControllerDozer3D& GetLiftController() const { return m_lift; }
  const CLegacyPIDController& GetTiltController() const { return m_tilt; }

 private:
  CLegacyPIDControllerDozer3D m_lift{0};
  CLegacyPIDController m_tilt{1};
  std::vector<C3DGainSet> m_sets;
  bool m_bWasActive[2] = {false, false};
};

}  // namespace GNC
