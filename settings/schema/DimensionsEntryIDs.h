#pragma once
// The entry identifiers of Machine\Dimensions that every machine type shares (the excavator
// entries have theirs in ExcavatorDimensions.h). Defined with the rows that declare them
// (DimensionsSection.cpp); the excavator list declares BladeHeight too.

#include "settings/schema/SchemaRow.h"

namespace regid::Dimensions {

// Blade bolt-hole positions: element i of a _n family is hole i + 1 ("..._1" to "..._7").
inline constexpr int kBoltHoleCount = 7;

// Every machine type.
extern CRegEntryID MachineFrontForwardOfBlade;
extern CRegEntryID MachineBodyBackFromBlade;
extern CRegEntryID KJ205MeasureupMethod;
extern CRegEntryID LeftMastType;
extern CRegEntryID RightMastType;
extern CRegEntryID CurrentLeftMastType;
extern CRegEntryID CurrentRightMastType;
extern CRegEntryID MastMountingLocation;
extern CRegEntryID CurrentMastMountingLocation;

// Ahead of the lists of some machine types.
extern CRegEntryID ConveyorAtFront;
extern CRegEntryID OvalTracks;

// Blade entries (each machine type declares its own subset, limits and defaults).
extern CRegEntryID CurrentBoltHole;
extern CRegEntryID ReferenceBoltHole;
extern CRegEntryID BladeHeight;
extern CRegEntryID BladeWidth;
extern CRegEntryID CuttingEdgeDepth;
extern CRegEntryID CuttingEdgeAngle;
extern CRegEntryID MinimumBladeToPitchAngle;
extern CRegEntryID BladeWidthTolerance;
extern CRegEntryID VariableBladeAngle;
extern CRegEntryID LinkedElevationOffsetAdjustment;

// Per bolt-hole position.
extern CRegEntryID BoltHoleDefined_n[kBoltHoleCount];
extern CRegEntryID LeftMastTopHeightAboveBolts_n[kBoltHoleCount];
extern CRegEntryID LeftAntennaBackFromCuttingEdgeBolts_n[kBoltHoleCount];
extern CRegEntryID LeftAntennaInFromBladeTip_n[kBoltHoleCount];
extern CRegEntryID RightMastTopHeightAboveBolts_n[kBoltHoleCount];
extern CRegEntryID RightAntennaBackFromCuttingEdgeBolts_n[kBoltHoleCount];
extern CRegEntryID RightAntennaInFromBladeTip_n[kBoltHoleCount];
extern CRegEntryID LeftUW755LeanInFromBladeTip_n[kBoltHoleCount];
extern CRegEntryID LeftUW755LeanBack_n[kBoltHoleCount];
extern CRegEntryID RightUW755LeanInFromBladeTip_n[kBoltHoleCount];
extern CRegEntryID RightUW755LeanBack_n[kBoltHoleCount];
extern CRegEntryID CenterUW755LeanInFromBladeTip_n[kBoltHoleCount];
extern CRegEntryID CenterUW755LeanBack_n[kBoltHoleCount];
extern CRegEntryID LinkedCalibrationOffset_n[kBoltHoleCount];

// The centre mast of single-position machines (hole 1 only).
extern CRegEntryID CentreMastTopHeightAboveBolts_1;
extern CRegEntryID CentreAntennaBackFromCuttingEdgeBolts_1;
extern CRegEntryID CentreAntennaInFromBladeTip_1;

// Ripper.
extern CRegEntryID RipperBackFromBlade;
extern CRegEntryID RipperWidth;
extern CRegEntryID RipperOffset;

}  // namespace regid::Dimensions
