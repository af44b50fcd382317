#include "Kelvor/position/2DHexMachinePositionCalculator.h"

C2DHexMachinePositionCalculator::C2DHexMachinePositionCalculator(CCollaborators collaborators,
                                                                 std::shared_ptr<CArmSensorCalibration> calibration,
                                                                 CExcavatorDeviceParts devices)
    : CExcavatorMachinePositionCalculator(std::move(collaborators), std::move(calibration), std::move(devices)) {
  OnConfigurationChanged();
  LoadMachineDimensions();
}

void C2DHexMachinePositionCalculator::LoadMachineDimensions() {
  // The offsets are read with the rest of the configuration, which the calculator base re-reads
  // on every configuration change before this step.
  CExcavatorMachinePositionCalculator::LoadMachineDimensions();
  m_bodyBaseline = GetInvalidCoord();
  m_boomPivotOffset = GetInvalidCoord();
  const double lateral = m_config.m_dimensions.m_dBoomPivotLateralOffset;
  const double reach = m_config.m_dimensions.m_dBoomPivotReachOffset;
  if (lateral == kNoValue || reach == kNoValue) return;
  m_boomPivotOffset = {lateral, reach, 0};
}
