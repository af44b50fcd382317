#pragma once
// One of the program's excavator calculators, with the configuration the test gives instead of
// the settings (the measure-ups still come from the registry) or, without one, the settings' own;
// its dimension step is run again once the test's configuration is in place.

#include <memory>
#include <optional>

#include "Kelvor/position/ExcavatorConfiguration.h"
#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"

template <class Calculator>
class CConfiguredExcavator : public Calculator {
 public:
  using CCollaborators = typename Calculator::CCollaborators;
  explicit CConfiguredExcavator(CCollaborators collaborators,
                                std::optional<CExcavatorConfiguration> configuration = std::nullopt)
      : Calculator(std::move(collaborators)), m_configuration(std::move(configuration)) {
    if (m_configuration) Reconfigure(*m_configuration);
  }

  // What a configuration change does: the configuration step, then the dimension step.
  void Reconfigure(const CExcavatorConfiguration& configuration) {
    m_configuration = configuration;
    this->OnConfigurationChanged();
    this->LoadMachineDimensions();
  }
  using Calculator::AddOutlinePoints;
  using Calculator::CalculatePosition;
  const C3DCoord& GetBodyBaseline() const { return this->m_bodyBaseline; }
  const C3DCoord& GetBoomPivotOffset() const { return this->m_boomPivotOffset; }

 protected:
  CExcavatorConfiguration ReadConfiguration() override {
    return m_configuration ? *m_configuration : Calculator::ReadConfiguration();
  }

 private:
  std::optional<CExcavatorConfiguration> m_configuration;
};
