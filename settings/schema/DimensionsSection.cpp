/*
 * Builds the list of Dimensions entries for one machine type and hands it to DeclareRows table by
 * table. The identifiers are defined first, the constant row tables point at them, and
 * DeclareDimensionsSection picks the tables by the stored machine type. Defaults and limits that
 * depend on the machine, the control box or the language units are worked out from the build
 * context, while the others are plain numbers in the rows. The order of calls and of rows sets the
 * order of the entries, so moving a row moves the entry in the section.
 */
#include "settings/schema/DimensionsSection.h"

#include <vector>

#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineCodes.h"

// The seven elements of a bolt-hole family, "<base>_1" to "<base>_7".
#define QK_BOLT_HOLES(base)                                                                           \
  {                                                                                                   \
    CRegEntryID(base "_1"), CRegEntryID(base "_2"), CRegEntryID(base "_3"), CRegEntryID(base "_4"),   \
        CRegEntryID(base "_5"), CRegEntryID(base "_6"), CRegEntryID(base "_7")                        \
  }

namespace regid::Dimensions {

// The quoted text is the name that the declared entry reports, so the text matters outside the
// code and the variable name does not.
CRegEntryID MachineFrontForwardOfBlade("MachineFrontForwardOfBlade");
CRegEntryID MachineBodyBackFromBlade("MachineBodyBackFromBlade");
CRegEntryID KJ205MeasureupMethod("KJ205MeasureupMethod");
CRegEntryID LeftMastType("LeftMastType");
CRegEntryID RightMastType("RightMastType");
CRegEntryID CurrentLeftMastType("CurrentLeftMastType");
CRegEntryID CurrentRightMastType("CurrentRightMastType");
CRegEntryID MastMountingLocation("MastMountingLocation");
CRegEntryID CurrentMastMountingLocation("CurrentMastMountingLocation");

CRegEntryID ConveyorAtFront("ConveyorAtFront");
CRegEntryID OvalTracks("OvalTracks");

CRegEntryID CurrentBoltHole("CurrentBoltHole");
CRegEntryID ReferenceBoltHole("ReferenceBoltHole");
CRegEntryID BladeHeight("BladeHeight");
CRegEntryID BladeWidth("BladeWidth");
CRegEntryID CuttingEdgeDepth("CuttingEdgeDepth");
CRegEntryID CuttingEdgeAngle("CuttingEdgeAngle");
CRegEntryID MinimumBladeToPitchAngle("MinimumBladeToPitchAngle");
CRegEntryID BladeWidthTolerance("BladeWidthTolerance");
CRegEntryID VariableBladeAngle("VariableBladeAngle");
CRegEntryID LinkedElevationOffsetAdjustment("LinkedElevationOffsetAdjustment");

// Element 0 carries the suffix "_1" and element 6 the suffix "_7". The macro always writes seven
// initialisers and pastes the suffix onto a string literal, so a change of kBoltHoleCount has to
// be made in the macro as well.
CRegEntryID BoltHoleDefined_n[kBoltHoleCount] = QK_BOLT_HOLES("BoltHoleDefined");
CRegEntryID LeftMastTopHeightAboveBolts_n[kBoltHoleCount] = QK_BOLT_HOLES("LeftMastTopHeightAboveBolts");
CRegEntryID LeftAntennaBackFromCuttingEdgeBolts_n[kBoltHoleCount] = QK_BOLT_HOLES("LeftAntennaBackFromCuttingEdgeBolts");
CRegEntryID LeftAntennaInFromBladeTip_n[kBoltHoleCount] = QK_BOLT_HOLES("LeftAntennaInFromBladeTip");
CRegEntryID RightMastTopHeightAboveBolts_n[kBoltHoleCount] = QK_BOLT_HOLES("RightMastTopHeightAboveBolts");
CRegEntryID RightAntennaBackFromCuttingEdgeBolts_n[kBoltHoleCount] =
    QK_BOLT_HOLES("RightAntennaBackFromCuttingEdgeBolts");
CRegEntryID RightAntennaInFromBladeTip_n[kBoltHoleCount] = QK_BOLT_HOLES("RightAntennaInFromBladeTip");
CRegEntryID LeftUW755LeanInFromBladeTip_n[kBoltHoleCount] = QK_BOLT_HOLES("LeftUW755LeanInFromBladeTip");
CRegEntryID LeftUW755LeanBack_n[kBoltHoleCount] = QK_BOLT_HOLES("LeftUW755LeanBack");
CRegEntryID RightUW755LeanInFromBladeTip_n[kBoltHoleCount] = QK_BOLT_HOLES("RightUW755LeanInFromBladeTip");
CRegEntryID RightUW755LeanBack_n[kBoltHoleCount] = QK_BOLT_HOLES("RightUW755LeanBack");
CRegEntryID CenterUW755LeanInFromBladeTip_n[kBoltHoleCount] = QK_BOLT_HOLES("CenterUW755LeanInFromBladeTip");
CRegEntryID CenterUW755LeanBack_n[kBoltHoleCount] = QK_BOLT_HOLES("CenterUW755LeanBack");
CRegEntryID LinkedCalibrationOffset_n[kBoltHoleCount] = QK_BOLT_HOLES("LinkedCalibrationOffset");

// These are single identifiers, not families, so the "_1" is written out by hand to match the
// names of the hole 1 entries.
CRegEntryID CentreMastTopHeightAboveBolts_1("CentreMastTopHeightAboveBolts_1");
CRegEntryID CentreAntennaBackFromCuttingEdgeBolts_1("CentreAntennaBackFromCuttingEdgeBolts_1");
CRegEntryID CentreAntennaInFromBladeTip_1("CentreAntennaInFromBladeTip_1");

CRegEntryID RipperBackFromBlade("RipperBackFromBlade");
CRegEntryID RipperWidth("RipperWidth");
CRegEntryID RipperOffset("RipperOffset");

}  // namespace regid::Dimensions

#undef QK_BOLT_HOLES

namespace {

using namespace regid::Dimensions;

// Only the chassis GNSS dozer (type 38) starts with the front 1 m ahead of the blade; the other
// types start at 0.
SchemaNumber MachineFrontDefault(CSectionBuildContext& c) { return c.StoredMachineType() == eKWOBLTTT ? 1 : 0; }
SchemaNumber MachineBodyBackDefault(CSectionBuildContext& c) { return c.StoredMachineType() == eKWOBLTTT ? 4 : 0; }
// Shared by MastMountingLocation and CurrentMastMountingLocation, so both start at the same place:
// 0 with control box type 2, otherwise 5.
SchemaNumber MastMountingLocationDefault(CSectionBuildContext& c) { return c.ControlBoxType() == 2 ? 0 : 5; }
// A Grader starts without a current bolt hole (255 is no value), a mill at hole 7.
SchemaNumber CurrentBoltHoleDefault(CSectionBuildContext& c) {
  // Only kBoltHoleHead uses this rule, so the type is a Grader or a mill here. The 255 lies
  // outside the row's limits of 1 to 12 and is accepted because the row is a NullableByte.
  return c.StoredMachineType() == eMillerPlaner ? 7 : 255;
}
// Used by the single-position list alone. Type 38 has its own VariableBladeAngle row with a fixed
// 0 and never gets here.
SchemaNumber VariableBladeAngleDefault(CSectionBuildContext& c) { return c.StoredMachineType() == eGeneric ? 1 : 0; }
// Scrapers cut deep: their cutting-edge depth warns only above 15 m.
SchemaLimits SingleCuttingEdgeDepthLimits(CSectionBuildContext& c) {
  const BYTE type = c.StoredMachineType();
  const bool scraper = IsScraperFamilyType(type);
  // Only the upper warning bound moves; the accepted range stays 0 to 100. A depth of 15 therefore
  // passes without a warning on a scraper, while a Dozer accepts it but warns, since 15 is above
  // 0.3.
  return Limits(0, scraper ? 15 : 0.3, 0, 100);
}

// Limits takes the warning range first and the accepted range second. BladeHeight with Limits(0.2,
// 6, 0.001, 100), for instance, accepts 0.1 with a warning and refuses 0.0005. Where both pairs
// are equal, as for the mast types, a value is either fine or refused.
const SchemaRow kEveryMachine[] = {
    {&MachineFrontForwardOfBlade, ERegType::Double, Rule(MachineFrontDefault), Limits(0, 100, 0, 100)},
    {&MachineBodyBackFromBlade, ERegType::Double, Rule(MachineBodyBackDefault), Limits(0, 100, 0, 100)},
    {&KJ205MeasureupMethod, ERegType::Byte, 1, Limits(0, 4, 0, 4)},
    {&LeftMastType, ERegType::Byte, 2, Limits(0, 4, 0, 4)},
    {&RightMastType, ERegType::Byte, 2, Limits(0, 4, 0, 4)},
    {&CurrentLeftMastType, ERegType::Byte, 2, Limits(0, 4, 0, 4)},
    {&CurrentRightMastType, ERegType::Byte, 2, Limits(0, 4, 0, 4)},
    {&MastMountingLocation, ERegType::Byte, Rule(MastMountingLocationDefault), Limits(0, 7, 0, 7)},
    {&CurrentMastMountingLocation, ERegType::Byte, Rule(MastMountingLocationDefault), Limits(0, 7, 0, 7)},
};

// Declared for the mill only, ahead of its bolt-hole list.
const SchemaRow kConveyor[] = {
    {&ConveyorAtFront, ERegType::Bool, 1},
};

// Goes ahead of the single-position list for a Dozer and for unknown types. Type 38 has an
// OvalTracks row in its own list instead.
const SchemaRow kOvalTracks[] = {
    {&OvalTracks, ERegType::Bool, 0},
};

// The head of the bolt-hole list; the per-hole rows follow it.
const SchemaRow kBoltHoleHead[] = {
    {&CurrentBoltHole, ERegType::NullableByte, Rule(CurrentBoltHoleDefault), Limits(1, 12, 1, 12)},
    {&ReferenceBoltHole, ERegType::Byte, 7, Limits(1, 12, 1, 12)},
    {&BladeHeight, ERegType::Double, 0.5, Limits(0.2, 6, 0.001, 100)},
    {&BladeWidth, ERegType::Double, 0, Limits(0, 15, 0, 100)},
    {&CuttingEdgeDepth, ERegType::Double, 0, Limits(0, 0.5, 0, 100)},
    {&CuttingEdgeAngle, ERegType::Double, 0, Limits(-90, 90, -90, 90)},
    {&MinimumBladeToPitchAngle, ERegType::Double, 30, Limits(0, 90, 0, 90)},
    {&BladeWidthTolerance, ERegType::Double, 0.1, Limits(0.01, 3, 0, 100)},
};

// One bolt-hole position: the rows of hole i name element i of each family.
struct BoltHoleRow {
  // Points at element 0 of a family. DeclareBoltHoles indexes it up to kBoltHoleCount - 1, so it
  // has to be an array of that length; the address of a lone identifier would be read past its
  // end.
  CRegEntryID* m_pFamily;
  ERegType m_type;
  // Applies to all seven holes alike; a row cannot give one hole a default of its own.
  SchemaDefault m_default;
  SchemaLimits m_limits;
};

// The order of these fourteen rows is the order of the entries within each hole.
// LeftMastTopHeightAboveBolts is row 1, so for hole 4 it lands at index 17 + 3 * 14 + 1 = 60 of a
// Grader's entries, counted from 0.
const BoltHoleRow kBoltHole[] = {
    {BoltHoleDefined_n, ERegType::Bool, 0, kNoLimits},
    {LeftMastTopHeightAboveBolts_n, ERegType::NullableDouble, kNoValueDefault, Limits(0, 20, 0, 100)},
    {LeftAntennaBackFromCuttingEdgeBolts_n, ERegType::NullableDouble, kNoValueDefault, Limits(-5, 10, -100, 100)},
    {LeftAntennaInFromBladeTip_n, ERegType::NullableDouble, kNoValueDefault, Limits(-3, 5, -100, 100)},
    {RightMastTopHeightAboveBolts_n, ERegType::NullableDouble, kNoValueDefault, Limits(0, 20, 0, 100)},
    {RightAntennaBackFromCuttingEdgeBolts_n, ERegType::NullableDouble, kNoValueDefault, Limits(-5, 10, -100, 100)},
    {RightAntennaInFromBladeTip_n, ERegType::NullableDouble, kNoValueDefault, Limits(-3, 5, -100, 100)},
    {LeftUW755LeanInFromBladeTip_n, ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {LeftUW755LeanBack_n, ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {RightUW755LeanInFromBladeTip_n, ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {RightUW755LeanBack_n, ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {CenterUW755LeanInFromBladeTip_n, ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {CenterUW755LeanBack_n, ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {LinkedCalibrationOffset_n, ERegType::NullableDouble, kNoValueDefault, Limits(-100, 100, -100, 100)},
};

// Reuses element 0 of the families, so hole 1 has the same entry names as on a bolt-hole machine,
// but some limits differ: the antenna distance in from the blade tip warns below 0 here and below
// -3 there, and BladeHeight warns below 0.02 instead of 0.2. CuttingEdgeDepth carries kNoLimits
// because SingleCuttingEdgeDepthLimits supplies its limits when the row is declared.
const SchemaRow kSinglePosition[] = {
    {&LeftUW755LeanInFromBladeTip_n[0], ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {&LeftUW755LeanBack_n[0], ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {&RightUW755LeanInFromBladeTip_n[0], ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {&RightUW755LeanBack_n[0], ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {&CenterUW755LeanInFromBladeTip_n[0], ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {&CenterUW755LeanBack_n[0], ERegType::Double, 0, Limits(-5, 5, -45, 45)},
    {&VariableBladeAngle, ERegType::Bool, Rule(VariableBladeAngleDefault)},
    {&LeftMastTopHeightAboveBolts_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(0, 20, 0, 100)},
    {&LeftAntennaBackFromCuttingEdgeBolts_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(-5, 10, -100, 100)},
    {&LeftAntennaInFromBladeTip_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(0, 5, -100, 100)},
    {&RightMastTopHeightAboveBolts_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(0, 20, 0, 100)},
    {&RightAntennaBackFromCuttingEdgeBolts_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(-5, 10, -100, 100)},
    {&RightAntennaInFromBladeTip_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(0, 5, -100, 100)},
    {&CentreMastTopHeightAboveBolts_1, ERegType::NullableDouble, kNoValueDefault, Limits(0, 20, 0, 100)},
    {&CentreAntennaBackFromCuttingEdgeBolts_1, ERegType::NullableDouble, kNoValueDefault, Limits(-5, 10, -100, 100)},
    {&CentreAntennaInFromBladeTip_1, ERegType::NullableDouble, kNoValueDefault, Limits(0, 5, -100, 100)},
    {&BladeHeight, ERegType::Double, 0.5, Limits(0.02, 6, 0.001, 100)},
    {&BladeWidth, ERegType::Double, 0, Limits(0, 15, 0, 100)},
    {&LinkedCalibrationOffset_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(-100, 100, -100, 100)},
    {&LinkedElevationOffsetAdjustment, ERegType::Double, 0, Limits(-100, 100, -100, 100)},
    {&CuttingEdgeDepth, ERegType::Double, 0, kNoLimits, 0, SingleCuttingEdgeDepthLimits},
    {&CuttingEdgeAngle, ERegType::Double, 0, Limits(0, 90, -90, 90)},
    {&MinimumBladeToPitchAngle, ERegType::Double, 30, Limits(0, 90, 0, 90)},
};

// The first row of the tail depends on the list before it.
const SchemaRow kBoltHoleTailHead[] = {
    {&LinkedElevationOffsetAdjustment, ERegType::Double, 0, Limits(-100, 100, -100, 100)},
};
// The two tail heads mirror each other. The bolt-hole head already holds BladeWidthTolerance and
// the single-position list already holds LinkedElevationOffsetAdjustment, so each tail head adds
// the one its list lacks and neither entry is declared twice.
const SchemaRow kSinglePositionTailHead[] = {
    {&BladeWidthTolerance, ERegType::Double, 0.1, Limits(0.01, 3, 0, 100)},
};
// RipperWidth starts at 2.5 m with metric units and at 8 feet otherwise, stored in metres: 8 /
// 3.28083989501 is about 2.4384.
const SchemaRow kTail[] = {
    {&RipperBackFromBlade, ERegType::Double, 0, Limits(-100, 100, -100, 100)},
    {&RipperWidth, ERegType::Double, Units(2.5, 8), Limits(0.1, 100, 0.1, 100)},
    {&RipperOffset, ERegType::Double, 0, Limits(-100, 100, -100, 100)},
};

// Dozer with chassis GNSS and arm sensors: the blade and the measured left mast position.
const SchemaRow kDozerChassisGnssList[] = {
    {&BladeHeight, ERegType::Double, 1.03, Limits(0, 6, 0, 100)},
    {&BladeWidth, ERegType::Double, 3.05, Limits(0, 15, 0, 100)},
    {&CuttingEdgeDepth, ERegType::Double, 0.065, Limits(0, 0.5, 0, 100)},
    {&CuttingEdgeAngle, ERegType::Double, 0.035, Limits(-90, 90, -90, 90)},
    {&RipperBackFromBlade, ERegType::Double, 5, Limits(-100, 100, -100, 100)},
    {&VariableBladeAngle, ERegType::Bool, 0},
    {&OvalTracks, ERegType::Bool, 0},
    {&LeftMastTopHeightAboveBolts_n[0], ERegType::NullableDouble, 2.463, Limits(0, 20, 0, 100)},
    {&LeftAntennaBackFromCuttingEdgeBolts_n[0], ERegType::NullableDouble, 0.305, Limits(-5, 10, -100, 100)},
    {&LeftAntennaInFromBladeTip_n[0], ERegType::NullableDouble, 1.495, Limits(0, 5, -100, 100)},
    {&RightMastTopHeightAboveBolts_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(0, 20, 0, 100)},
    {&RightAntennaBackFromCuttingEdgeBolts_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(-5, 10, -100, 100)},
    {&RightAntennaInFromBladeTip_n[0], ERegType::NullableDouble, kNoValueDefault, Limits(0, 5, -100, 100)},
};

// Expands the fourteen family rows into 7 * 14 = 98 plain rows. The hole is the outer loop, so all
// entries of hole 1 come before those of hole 2; swapping the loops would group the entries by
// family instead.
void DeclareBoltHoles(CKelvorRegKey* key, CSectionBuildContext& context) {
  std::vector<SchemaRow> rows;
  rows.reserve(kBoltHoleCount * std::size(kBoltHole));
  for (int hole = 0; hole < kBoltHoleCount; ++hole)
    for (const BoltHoleRow& row : kBoltHole)
      rows.push_back(SchemaRow{&row.m_pFamily[hole], row.m_type, row.m_default, row.m_limits});
  // The vector ends with this call, but the identifiers its rows point to are globals and outlive
  // it.
  DeclareRows(key, context, rows);
}

}  // namespace

void DeclareDimensionsSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  // Comes before any branch, which keeps the common entries at indexes 0 to 8 whatever the type.
  DeclareRows(key, context, kEveryMachine);

  const BYTE type = context.StoredMachineType();
  // Returns before kTail, so an excavator gets no RipperWidth or RipperOffset from here.
  if (IsExcavatorFamilyType(type)) {
    DeclareExcavatorDimensionEntries(key, context);
    return;
  }
  // Has to return before the general branch, which would otherwise treat type 38 as a
  // single-position machine. Its list already holds BladeHeight, OvalTracks and
  // RipperBackFromBlade, so adding the other tables or the tail would declare those a second time.
  if (type == eKWOBLTTT) {
    DeclareRows(key, context, kDozerChassisGnssList);
    return;
  }
  if (type == eGrader || type == eMillerPlaner) {
    // The conveyor row is the only difference in the list of entries between the two bolt-hole
    // machines: 119 for the Grader, 120 for the mill.
    if (type == eMillerPlaner) DeclareRows(key, context, kConveyor);
    DeclareRows(key, context, kBoltHoleHead);
    DeclareBoltHoles(key, context);
    DeclareRows(key, context, kBoltHoleTailHead);
  } else {
    // An unknown type such as 0 or 255 falls through to here and is handled like a Dozer. Known
    // types such as 26 skip the row and end up with 36 entries instead of 37.
    if (type == eDozer || !IsKnownMachineType(type)) DeclareRows(key, context, kOvalTracks);
    DeclareRows(key, context, kSinglePosition);
    DeclareRows(key, context, kSinglePositionTailHead);
  }
  // Reached by the bolt-hole and single-position branches only. For a Grader the sum is 9 + 8 + 98
  // + 1 + 3 = 119 entries.
  DeclareRows(key, context, kTail);
}
