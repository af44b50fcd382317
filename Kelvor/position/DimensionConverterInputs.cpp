/*
 * Gathers one snapshot of the dimensions, mast types, sensor offsets and control state that a
 * conversion works from. Values come from the settings and machine queries at the moment of the
 * call, except the vertical guidance method, which the caller supplies. Nothing is judged here:
 * undeclared mast dimensions are marked absent, and the converter decides whether that matters for
 * the machine.
 */
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/DimensionConverter.h"
#include "SharedLib/numeric/Numeric.h"
#include "settings/access/SettingsAccessors.h"

CDimensionConverterInputs ReadDimensionConverterInputs(int verticalGuidanceMethod) {
  namespace d = regid::Dimensions;
  using S = CDimensionConverterInputs;
  CDimensionConverterInputs in;
  in.m_dBladeWidth = GetMachineDimension(d::BladeWidth);
  in.m_dMinimumBladeToPitchAngle = GetMachineDimension(d::MinimumBladeToPitchAngle);
  in.m_dCuttingEdgeDepth = GetMachineDimension(d::CuttingEdgeDepth);
  in.m_dCuttingEdgeAngle = GetMachineDimension(d::CuttingEdgeAngle);
  // A machine declares the positions of the holes it uses only: the others stay unknown.
  const auto dimension = [](const CRegEntryID& id) {
    // The entry is looked up before it is read, so an undeclared dimension becomes the absent
    // marker that Validate tests for.
    return HasSettingsEntry(ESection::eDimensions, id) ? GetMachineDimension(id) : kNoValue;
  };
  // Index i holds hole i + 1, which is why the converter reads index hole - 1.
  for (int i = 0; i < S::kBoltHoles; ++i) {
    in.m_aMasts[S::eLeft][i] = {dimension(d::LeftMastTopHeightAboveBolts_n[i]),
                                dimension(d::LeftAntennaInFromBladeTip_n[i]),
                                dimension(d::LeftAntennaBackFromCuttingEdgeBolts_n[i])};
    in.m_aMasts[S::eRight][i] = {dimension(d::RightMastTopHeightAboveBolts_n[i]),
                                 dimension(d::RightAntennaInFromBladeTip_n[i]),
                                 dimension(d::RightAntennaBackFromCuttingEdgeBolts_n[i])};
  }
  // Fills the first slot only; the centre slots for holes 2 to 7 keep their absent defaults.
  in.m_aMasts[S::eCentre][0] = {dimension(d::CentreMastTopHeightAboveBolts_1),
                                dimension(d::CentreAntennaInFromBladeTip_1),
                                dimension(d::CentreAntennaBackFromCuttingEdgeBolts_1)};
  // Without a registry the flags stay false, and a grader that needs a bolt hole then reports
  // invalid dimensions.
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
  // Matters only to 2D electric masts, whose heights ComputeTips applies under method 10.
  in.m_nVerticalGuidanceMethod = verticalGuidanceMethod;
  return in;
}
