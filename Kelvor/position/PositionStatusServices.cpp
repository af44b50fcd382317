/*
 * Gathers the machine facts into one stored record and hands out per-thread copies of it. Refresh
 * fills the stored record from the machine queries; GetFacts copies it and adds the two settings
 * that can change between questions.
 */
#include "Kelvor/position/PositionStatusServices.h"

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

void CProgramPositionStatusServices::Refresh() {
  CPositionStatusFacts facts;
  facts.m_bIs3DSystem = Is3DSystem();
  facts.m_bHas3DPositioning = facts.m_bIs3DSystem;
  // A 3D system that is not GNSS counts as a total station machine; a 2D system is neither.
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
  // The stored record is replaced in one assignment after the last query, without a lock.
  m_facts = facts;
}

const CPositionStatusFacts& CProgramPositionStatusServices::GetFacts() const {
  // Each thread gets its own copy, so no cycle reads an answer another thread is writing.
  thread_local CPositionStatusFacts facts;
  // The copy must come first: it overwrites the whole record, including the two fields set below.
  facts = m_facts;
  facts.m_nGuidanceMethod = CVerticalGuidanceSettings().GetVerticalGuidanceMethod();
  // A design model is set (Model is the loaded design's kind, 0 for none).
  facts.m_bModelSetting = ReadByte(ESection::eNavigation, regid::Navigation::Model) != 0;
  return facts;
}
