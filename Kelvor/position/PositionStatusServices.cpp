#include "Kelvor/position/PositionStatusServices.h"

#include "Kelvor/machine/MachineQueries.h"

void CProgramPositionStatusServices::Refresh() {
  CPositionStatusFacts facts;
  facts.m_bIs3DSystem = Is3DSystem();
  facts.m_bHas3DPositioning = facts.m_bIs3DSystem;
  facts.m_bIsTotalStationMachine = facts.m_bIs3DSystem && !IsGNSSSystem();
  facts.m_bUsesBladeCrossSlopeSensor = IsUsingBladeCrossSlopeSensor();
  facts.m_bUsesBladePitchSensor = IsUsingBladePitchSensor();
  facts.m_bUsesMainfallSensor = IsUsingMainFallSensor();
  facts.m_bUsesBladeRotationSensor = IsUsingBladeRotationSensor();
  facts.m_bHasTwoGNSSReceivers = IsDualGNSS();
  facts.m_bHasBladeOnGroundSensor = HasBladeOnGroundSensor();
  facts.m_bIsExcavator = IsExcavatorFamily();
  facts.m_nExcavatorBodySensor = GetExcavatorBodySensor();
  facts.m_bFullRotationGuidance = IsExcavatorRotationGuidanceFull();
  facts.m_bHasVABoom = IsExcavatorVABoom();
  facts.m_bHasLaserAugmentation = IsLaserAugmentedSystem();
  facts.m_abElectricMast[0] = IsLeftMastUW755();
  facts.m_abElectricMast[1] = IsRightMastUW755();
  facts.m_nMastSensorType = GetMastSensorType();
  m_facts = facts;
}
