#pragma once
// Test support for the blade control pipeline: a settable clock, a definition that builds what a
// test hands it, an application data calculator that records the estimates of every cycle, and
// sample publishing on the sensor data hub.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "gnc/Engine.h"
#include "gnc/MachineDefinition.h"
#include "gnc/Records.h"
#include "gnc/SensorDataDeviation.h"

namespace GNC::testing {

// The clock of every blade control test: it stands still until the test moves it.
struct CTestTime : CTimeSource {
  explicit CTestTime(double now = 100.0) : m_dNow(now) {}
  double Now() const override { return m_dNow; }
  double m_dNow;
};

// Builds the pipeline with the test's function.
class CFunctionDefinition : public CMachineDefinition {
 public:
  using Builder = std::function<bool(CEngine&, CPipeline&)>;
  explicit CFunctionDefinition(Builder builder) : m_fnBuild(std::move(builder)) {}
  std::unique_ptr<CMachineDefinition> Clone() const override { return std::make_unique<CFunctionDefinition>(*this); }
  bool CreateComponents(CEngine& engine, CPipeline& pipeline) override { return m_fnBuild(engine, pipeline); }

 private:
  Builder m_fnBuild;
};

// Keeps a copy of the 2D estimates of every cycle.
class CRecordingADC : public CApplicationDataCalculatorBase {
 public:
  CRecordingADC(CEngine* engine, std::vector<CEstimates2D>* cycles)
      : CApplicationDataCalculatorBase(engine), m_pCycles(cycles) {}
  void Calculate(const CEstimatesBase& estimates, CEstimates3D&) override {
    if (const auto* e = dynamic_cast<const CEstimates2D*>(&estimates)) m_pCycles->push_back(*e);
  }

 private:
  std::vector<CEstimates2D>* m_pCycles;
};

inline void PublishDeviation(int id, double time, double value) {
  SensorDataDeviationNotification::Publish(id, {time, value, 0.0});
}
inline void PublishAngle(int id, double time, double value) {
  SensorDataAngleNotification::Publish(id, {time, value, 0});
}
inline void PublishActivation(unsigned bits) {
  ActuatorActivationNotification::Publish(kActuatorActivationKey, {bits});
}

}  // namespace GNC::testing
