#pragma once
// GNC::CCTL_2D_Autotune: the 2D dozer controller of an automatic gain search. One channel, the
// one the autotune request names, runs through the autotune procedure: while the procedure
// moves the blade it commands that channel directly, otherwise the channel's PID runs on the
// strike it hands back, restarting from a first sample each time it takes over. Every other
// channel stays still (a valid zero) for the length of the run, so only the tuned axis moves.
//
// Progress and the outcome go out as CAutotuneProgress under kAutotuneProgressKey. New gains are
// written into the tuned channel's gain category in one change set, and its master gain set to
// 1, only when all six lie inside their settings' limits; otherwise the run counts as failed and
// no key changes. A run also fails, with the channel stopped, when no new strike has come for
// three sample periods (at most CEngine::kWatchdogLimit) or a strike is not finite, so a run whose
// sensor fell silent never drives again when it comes back.

#include <memory>
#include <string>
#include <vector>

#include "gnc/AutotuneProcedure.h"
#include "gnc/Controller2D.h"
#include "gnc/MachineDescription.h"

namespace GNC {

class CCTL_2D_Autotune : public CCTL_2D, public CAutotuneResultInterface {
 public:
  // elevationSensor is the sensor of the tuned channel (its kind picks the parameters); scale is
  // the length that turns the lift parameters into those of a slope channel (0, or 20000 or more,
  // counts as 1). The tuned channel is read from the request under CAutotuneRequests::kRunKey.
  CCTL_2D_Autotune(CEngine* engine, const std::vector<CGainCategory>& categories,
                   const std::vector<std::string>& masterGainKeys, const CSensorRecord& elevationSensor, double scale,
                   store::CAppSettings& store = store::GetAppSettings());
  ~CCTL_2D_Autotune() override;

  void Tick(double now) override;
  void Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
               CActuatorVelocityBase& velocities) override;
  double StepChannel(CLegacyPIDController& controller, const CChannelError2D& error) override;
  void OnAutotuneResult(const CAutotuneResult& result) override;
  void OnAutotuneProgress(int percent) override;

  // The procedure's parameters for an elevation sensor kind (9 angle, 11 and 12 laser) and
  // channel; false for a kind that has none.
  static bool ParametersFor(int sensorKind, int channel, double scale, CAutotuneParameters* parameters);

  int GetTunedChannel() const { return m_nTunedChannel; }
  double GetScale() const { return m_dScale; }
  // Null when the request or the sensor kind cannot be tuned.
  const CAutotuneProcedure* GetProcedure() const { return m_pProcedure.get(); }

 private:
  void Publish(int state, int value) const;
  double StrikeLimit() const;

  double m_dScale;
  int m_nTunedChannel = -1;
  int m_nSensorKind;
  std::unique_ptr<CAutotuneProcedure> m_pProcedure;
  bool m_bHandOver = true;
  bool m_bRefusalReported = false;
  double m_dLastStrikeTime = 0.0;         // engine time of the newest strike, 0 before the first
  double m_dLastStrikeMeasurement = 0.0;  // its measurement time
  double m_dStrikePeriod = 0.0;
};

}  // namespace GNC
