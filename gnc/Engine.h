#pragma once
// GNC::CEngine: the blade control pipeline of one machine. Its five components (SE, CEC, CTL,
// ACT_INT, ADC) and their records are built by a machine definition beside the running pipeline
// and swapped in whole, so a failed build never leaves old and new components mixed. Everything
// runs on the GNC I/O manager thread; the engine takes no lock.
//
// Whatever the engine drives stops: an active channel commands neutral once when no fresh
// estimate came within three sample periods (at most kWatchdogLimit), when an epoch is late, when
// a step throws or a listener fails, and on re-initialisation, Reset and destruction. Neutral is a
// list of zero commands made with the pipeline, so stopping needs no allocation.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gnc/ApplicationParameters.h"
#include "gnc/Records.h"
#include "gnc/SubSystemBase.h"
#include "gnc/TimeSource.h"

namespace GNC {

class CDesign3DInterface;
class CHorizontalGuidanceReader;
class CMachineDefinition;

// What a machine definition builds; the engine swaps it in whole.
struct CPipeline {
  CPipeline();
  ~CPipeline();
  CPipeline(CPipeline&&) noexcept;
  CPipeline& operator=(CPipeline&&) noexcept;

  std::unique_ptr<CStateEstimatorBase> m_pSE;
  std::unique_ptr<CControlErrorCalculatorBase> m_pCEC;
  std::unique_ptr<CControllerBase> m_pCTL;
  std::unique_ptr<CActuatorInterfaceBase> m_pActInt;
  std::unique_ptr<CApplicationDataCalculatorBase> m_pADC;
  std::unique_ptr<CControlErrorBase> m_pControlErrors;
  std::unique_ptr<CActuatorVelocityBase> m_pVelocities;
  std::unique_ptr<CActuatorCommands> m_pCommands;
  std::shared_ptr<CEstimatesBase> m_pEstimates;
  std::shared_ptr<CEstimates3D> m_pEstimates3D;
  std::unique_ptr<CMachineDefinition> m_pDefinition;
  std::vector<std::string> m_vecMasterGainKeys;  // one setting name per controller channel
  int m_nDividers[4] = {1, 1, 1, 1};             // SE, CEC, CTL, ACT_INT
};

class CEngine {
 public:
  using LogCallback = std::function<void(int level, const std::string& text)>;
  enum ELogLevel { eLogInformation = 0, eLogError = 1, eLogWarning = 2 };
  static constexpr int kActuatorCommandKey = 0;
  static constexpr double kWatchdogLimit = 0.3;  // seconds

  CEngine(double cyclePeriod, double tolerancePercent, std::shared_ptr<CTimeSource> timeSource, LogCallback log);
  ~CEngine();
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;

  bool Initialise(const CMachineDefinition& definition, const CApplicationParameters& parameters);
  void Reset();
  void SetApplicationParameters(const CApplicationParameters& parameters) { m_parameters = parameters; }
  void RunCycle();
  void RunControlAndActuation();
  bool CheckCycleTiming();
  std::string DescribeComponents() const;

  bool IsInitialised() const { return m_bInitialised; }
  double Now() const { return m_pTimeSource->Now(); }
  const CApplicationParameters& GetApplicationParameters() const { return m_parameters; }
  // The 3D design the 3D estimators and control errors use; null for none.
  void SetDesign(std::shared_ptr<CDesign3DInterface> design) { m_pDesign = std::move(design); }
  const CDesign3DInterface* GetDesign() const { return m_pDesign.get(); }
  // Where the offline design reads the newest horizontal guidance; null for none.
  void SetHorizontalGuidanceReader(std::shared_ptr<CHorizontalGuidanceReader> reader) {
    m_pGuidanceReader = std::move(reader);
  }
  const CHorizontalGuidanceReader* GetHorizontalGuidanceReader() const { return m_pGuidanceReader.get(); }
  const CMachineDefinition* GetMachineDefinition() const { return m_pipeline.m_pDefinition.get(); }
  // The setting name of a controller channel's master gain; empty beyond the list.
  std::string GetChannelMasterGainKey(size_t channel) const;
  void Log(int level, const std::string& text) const;

  // Read access for tests and the application data side.
  const CPipeline& GetPipeline() const { return m_pipeline; }
  CEstimatesBase* GetEstimates() const { return m_pipeline.m_pEstimates.get(); }

 private:
  // Sends the neutral list when the last published list drove anything (or always, when forced),
  // and makes it the stored last list.
  void StopActuators(bool always);
  void RunControlAndActuationSteps();
  bool Due(int step);
  void PublishCommands();
  void SwapPipeline(CPipeline&& pipeline);
  double WatchdogLimit() const;

  double m_dCyclePeriod;
  double m_dLateThreshold;
  double m_dLastTickTime = 0.0;
  double m_dCycleStartTime = 0.0;
  double m_dStepTimes[4] = {0.0, 0.0, 0.0, 0.0};
  int m_nCountdowns[4] = {1, 1, 1, 1};
  double m_dLastEstimateTime = 0.0;  // when the SE last gave a valid estimate
  bool m_bFreshEstimate = false;     // a valid estimate came since the watchdog last stopped the drives
  bool m_bDriving = false;           // some valve's last command is non-zero
  // Per command entry, the last command published for it: an entry not marked valid leaves its
  // valve on the command before, so a list that moves one valve does not stop another.
  std::vector<double> m_vecInForce;
  std::shared_ptr<CTimeSource> m_pTimeSource;
  LogCallback m_fnLog;
  bool m_bInitialised = false;
  CPipeline m_pipeline;
  CActuatorCommandList m_vecNeutral;
  CApplicationParameters m_parameters;
  std::shared_ptr<CDesign3DInterface> m_pDesign;
  std::shared_ptr<CHorizontalGuidanceReader> m_pGuidanceReader;
};

}  // namespace GNC
