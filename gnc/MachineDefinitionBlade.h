#pragma once
// The blade machine definitions: a dozer or a grader described by its implements, sensors and
// valves. CreateComponents derives the sensor, actuator and control configurations and builds the
// pipeline that fits them (estimator, control errors, controller, actuator interface, application
// data) into the pipeline the engine swaps in. A definition that cannot be built whole (no blade,
// a sensor set no estimator fits, a sensor or lift-cylinder spacing of 0 where the components
// divide by it) fails, and the engine then runs nothing of it.

#include <memory>
#include <string>
#include <vector>

#include "gnc/ControlComponentFactory.h"
#include "gnc/MachineDefinition.h"
#include "gnc/MachineDescription.h"
#include "gnc/Records.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

struct CApplicationParameters;

class CMachineDefinitionBlade : public CMachineDefinition {
 public:
  CMachineDefinitionBlade() = default;
  // Copies the description; the derived lists are rebuilt by CreateComponents.
  CMachineDefinitionBlade(const CMachineDefinitionBlade& other);
  CMachineDefinitionBlade& operator=(const CMachineDefinitionBlade&) = delete;

  bool CreateComponents(CEngine& engine, CPipeline& pipeline) override;

  // The description after CreateComponents.
  const CBladeLayout& GetLayout() const { return m_layout; }

  std::vector<CImplementRecord> m_vecImplements;
  double m_dBladeWidth = 0.0;  // metres

 protected:
  virtual bool IsGrader() const = 0;
  // One key per controller channel, in channel order.
  virtual void SelectChannelMasterGains(const CApplicationParameters& parameters, std::vector<std::string>& keys) const;
  virtual std::unique_ptr<CControlErrorCalculatorBase> CreateControlErrorCalculator(CEngine& engine) const = 0;
  virtual std::unique_ptr<CControlErrorBase> CreateControlErrors() const;
  virtual std::unique_ptr<CControllerBase> CreateController(CEngine& engine,
                                                            const std::vector<std::string>& keys) const = 0;
  virtual std::unique_ptr<CActuatorVelocityBase> CreateActuatorVelocities() const;
  virtual std::unique_ptr<CActuatorInterfaceBase> CreateActuatorInterface(
      CEngine& engine, const std::vector<const CActuatorRecord*>& channels) const;

  CBladeLayout m_layout;

 private:
  bool CreateStateEstimator(CEngine& engine, CPipeline& pipeline);
  bool CreateApplicationDataCalculator(CEngine& engine, CPipeline& pipeline);
  std::vector<const CActuatorRecord*> ChannelActuators() const;
};

class CMachineDefinitionBladeDozer : public CMachineDefinitionBlade {
 public:
  std::unique_ptr<CMachineDefinition> Clone() const override {
    return std::make_unique<CMachineDefinitionBladeDozer>(*this);
  }

 protected:
  bool IsGrader() const override { return false; }
  std::unique_ptr<CControlErrorCalculatorBase> CreateControlErrorCalculator(CEngine& engine) const override;
  std::unique_ptr<CControllerBase> CreateController(CEngine& engine,
                                                    const std::vector<std::string>& keys) const override;
};

class CMachineDefinitionBladeGrader : public CMachineDefinitionBlade {
 public:
  std::unique_ptr<CMachineDefinition> Clone() const override {
    return std::make_unique<CMachineDefinitionBladeGrader>(*this);
  }
  double m_dAFrameDistance = 0.0;  // metres, the setting "AFrameDistance"

 protected:
  bool IsGrader() const override { return true; }
  std::unique_ptr<CControlErrorCalculatorBase> CreateControlErrorCalculator(CEngine& engine) const override;
  std::unique_ptr<CControllerBase> CreateController(CEngine& engine,
                                                    const std::vector<std::string>& keys) const override;
  std::unique_ptr<CActuatorVelocityBase> CreateActuatorVelocities() const override;
  std::unique_ptr<CActuatorInterfaceBase> CreateActuatorInterface(
      CEngine& engine, const std::vector<const CActuatorRecord*>& channels) const override;

 private:
  // 0 the single elevation sensor is on the left (x <= 0), 1 on the right, 2 otherwise.
  int Side() const;
};

}  // namespace GNC
