#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/DimensionConverter.h"
#include "settings/access/SettingsAccessors.h"

CDimensionConverterInputs ReadDimensionConverterInputs(int verticalGuidanceMethod) {
  namespace d = regid::Dimensions;
  using S = CDimensionConverterInputs;
  CDimensionConverterInputs in;
  in.m_dBladeWidth = GetMachineDimension(d::BladeWidth);
  in.m_dMinimumBladeToPitchAngle = GetMachineDimension(d::MinimumBladeToPitchAngle);
  in.m_dCuttingEdgeDepth = GetMachineDimension(d::CuttingEdgeDepth);
  in.m_dCuttingEdgeAngle = GetMachineDimension(d::CuttingEdgeAngle);
  for (int i = 0; i < S::kBoltHoles; ++i) {
    in.m_aMasts[S::eLeft][i] = {GetMachineDimension(d::LeftMastTopHeightAboveBolts_n[i]),
                                GetMachineDimension(d::LeftAntennaInFromBladeTip_n[i]),
                                GetMachineDimension(d::LeftAntennaBackFromCuttingEdgeBolts_n[i])};
    in.m_aMasts[S::eRight][i] = {GetMachineDimension(d::RightMastTopHeightAboveBolts_n[i]),
                                 GetMachineDimension(d::RightAntennaInFromBladeTip_n[i]),
                                 GetMachineDimension(d::RightAntennaBackFromCuttingEdgeBolts_n[i])};
  }
  in.m_aMasts[S::eCentre][0] = {GetMachineDimension(d::CentreMastTopHeightAboveBolts_1),
                                GetMachineDimension(d::CentreAntennaInFromBladeTip_1),
                                GetMachineDimension(d::CentreAntennaBackFromCuttingEdgeBolts_1)};
  if (const CRegistry* registry = GetRegistry())
    for (int i = 0; i < S::kBoltHoles; ++i) in.m_abBoltHoleDefined[i] = registry->IsBoltHoleDefined(i + 1);
  in.m_nCurrentBoltHole = ReadByte(ESection::eDimensions, d::CurrentBoltHole);
  in.m_nReferenceBoltHole = ReadByte(ESection::eDimensions, d::ReferenceBoltHole);
  in.m_dAFrameDistance = ReadDouble(ESection::eControls, regid::Controls::AFrameDistance);
  in.m_dValvePivotDistance = ReadDouble(ESection::eControls, regid::Controls::ValvePivotDistance);

  in.m_nMastSensorType = GetMastSensorType();
  in.m_nMountingLocation = GetCurrentMastMountingLocation();
  in.m_nCurrentLeftMastType = ReadByte(ESection::eDimensions, d::CurrentLeftMastType);
  in.m_nCurrentRightMastType = ReadByte(ESection::eDimensions, d::CurrentRightMastType);
  in.m_nMachineType = ReadMachineType();
  in.m_dTargetOffset = GetMastTopToTargetOffset();
  in.m_dAntenna1OffsetZ = GetMastTopToPhaseCentre(1).z;
  in.m_dAntenna2OffsetZ = GetMastTopToPhaseCentre(2).z;
  in.m_bAutoControlsPossible = QueryControlsState(0) != 0;
  in.m_nVerticalGuidanceMethod = verticalGuidanceMethod;
  return in;
}
