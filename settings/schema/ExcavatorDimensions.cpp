/*
 * Declares the excavator dimensions in two places: registry entries below the key passed in, and
 * "Machine.Dimensions.Hex." keys in the process's settings store. Tables hold names, defaults and
 * bounds, and short functions walk them. DeclareExcavatorDimensionEntries sets the order: the
 * first store key, the measure-up entries, then the registry table row by row, with further store
 * keys slotted in behind certain rows. Those slots are counts into the store key table, so the
 * order of its rows and the counts must be changed together. The measure-up can also be declared
 * on its own, with a boom pivot x chosen by the caller.
 */
#include "settings/schema/ExcavatorDimensions.h"

#include <iterator>
#include <string>

#include "SharedLib/numeric/Transform.h"
#include "settings/KeyID.h"
#include "settings/schema/DimensionsEntryIDs.h"

namespace regid::Dimensions {
// The string is the name an entry is stored under, so changing it makes the code look for a
// different entry and a value saved before is no longer found. The tables below hold the addresses
// of these objects, and store key placements are matched by address, not by name.
CRegEntryID LeftMeasureupDefault("LeftMeasureupDefault");
CRegEntryID LeftMeasureupMast("LeftMeasureupMast");
CRegEntryID LeftMeasureupMastOffset("LeftMeasureupMastOffset");
CRegEntryID LeftMeasureupCentreOfRotation("LeftMeasureupCentreOfRotation");
CRegEntryID LeftMeasureupBoomPivotRHS("LeftMeasureupBoomPivotRHS");
CRegEntryID LeftMeasureupBucketTipCentre("LeftMeasureupBucketTipCentre");
CRegEntryID LeftMeasureupPitch("LeftMeasureupPitch");
CRegEntryID LeftMeasureupRoll("LeftMeasureupRoll");
CRegEntryID RightMeasureupDefault("RightMeasureupDefault");
CRegEntryID RightMeasureupMast("RightMeasureupMast");
CRegEntryID RightMeasureupMastOffset("RightMeasureupMastOffset");
CRegEntryID RightMeasureupCentreOfRotation("RightMeasureupCentreOfRotation");
CRegEntryID RightMeasureupBoomPivotRHS("RightMeasureupBoomPivotRHS");
CRegEntryID RightMeasureupBucketTipCentre("RightMeasureupBucketTipCentre");
CRegEntryID RightMeasureupPitch("RightMeasureupPitch");
CRegEntryID RightMeasureupRoll("RightMeasureupRoll");

CRegEntryID Single3DGPSCORFromSensors("Single3DGPSCORFromSensors");
CRegEntryID Single3DQYJCORFromSensors("Single3DQYJCORFromSensors");
CRegEntryID GPSMachineMeasurementRotationTolerance("GPSMachineMeasurementRotationTolerance");
// The number at the end is part of the stored name and has to stay as it is.
CRegEntryID GPSMachineMeasurementSingleRotationRMSTolerance_20081118(
    "GPSMachineMeasurementSingleRotationRMSTolerance_20081118");
CRegEntryID GPSMachineMeasurementSingleRotationAddThreshold("GPSMachineMeasurementSingleRotationAddThreshold");
CRegEntryID GPSMachineMeasurementSingleRotationBufferToUseRotation(
    "GPSMachineMeasurementSingleRotationBufferToUseRotation");
CRegEntryID GPSMachineMeasurementSingleRotationNumber("GPSMachineMeasurementSingleRotationNumber");
CRegEntryID GPSMachineMeasurementSingleRotationMinArc("GPSMachineMeasurementSingleRotationMinArc");
CRegEntryID QYJMachineMeasurementSingleMinCount("QYJMachineMeasurementSingleMinCount");
CRegEntryID QYJMachineMeasurementSingleMaxVariance("QYJMachineMeasurementSingleMaxVariance");
CRegEntryID QYJMachineMeasurementSingleMaxMovement("QYJMachineMeasurementSingleMaxMovement");
CRegEntryID QYJMachineMeasurementSingleRotationRMSTolerance_20081118(
    "QYJMachineMeasurementSingleRotationRMSTolerance_20081118");
CRegEntryID QYJMachineMeasurementSingleRotationAddThreshold("QYJMachineMeasurementSingleRotationAddThreshold");
CRegEntryID QYJMachineMeasurementSingleRotationRequiredArc("QYJMachineMeasurementSingleRotationRequiredArc");
CRegEntryID QYJMachineMeasurementSingleRotationMinArc("QYJMachineMeasurementSingleRotationMinArc");
CRegEntryID QYJMachineMeasurementSingleRotationBufferToUseRotation(
    "QYJMachineMeasurementSingleRotationBufferToUseRotation");
CRegEntryID QYJMachineMeasurementSingleRotationRequiredSwings("QYJMachineMeasurementSingleRotationRequiredSwings");
CRegEntryID EStickExtendedLength_BG("EStickExtendedLength_BG");
CRegEntryID EStickExtensionRange("EStickExtensionRange");
// BladeHeight is defined with the other machine types' dimensions (DimensionsSection.cpp).
CRegEntryID LinkPivotAccelerationLimit_05Nov2007("LinkPivotAccelerationLimit_05Nov2007");
CRegEntryID ArmSensorType("ArmSensorType");
// The stored name has a hyphen, which a C++ identifier cannot have, so the two spellings differ.
CRegEntryID Y_Series("Y-Series");
CRegEntryID ExcavatorBodySensor("ExcavatorBodySensor");
CRegEntryID ExcavatorLaserCatcherInvert("ExcavatorLaserCatcherInvert");
CRegEntryID ExcavatorRotationSensor("ExcavatorRotationSensor");
CRegEntryID KV655BoomCalibration("KV655BoomCalibration");
// Not the same entry as KV655VABoomCalibration below: the names are alike, but each is declared
// and stored separately.
CRegEntryID KV655BoomCalibration_VA("KV655BoomCalibration_VA");
CRegEntryID BoomCalibrateInvert("BoomCalibrateInvert");
CRegEntryID KV655VABoomCalibration("KV655VABoomCalibration");
CRegEntryID VABoomCalibrateInvert("VABoomCalibrateInvert");
CRegEntryID KV655StickCalibration("KV655StickCalibration");
// The leading k belongs to the stored name too, unlike in the other CalibrateInvert entries.
CRegEntryID kStickCalibrateInvert("kStickCalibrateInvert");
CRegEntryID KV655BucketCalibration("KV655BucketCalibration");
CRegEntryID BucketCalibrateInvert("BucketCalibrateInvert");
CRegEntryID N7W3StickPotMountedOnRight("N7W3StickPotMountedOnRight");
CRegEntryID EStickRetractedCalibration("EStickRetractedCalibration");
CRegEntryID EStickExtendedCalibration("EStickExtendedCalibration");
}  // namespace regid::Dimensions

namespace {

namespace D = regid::Dimensions;

// Attitude of the default measure-up (radians): heading, then about body x, then about body y.
constexpr double kMeasureupHeading = 1;
// The two tilt angles equal the defaults in the Pitch (0.02) and Roll (0.01) rows of the
// measure-up table. Change them together, or the default points and the default angles describe
// different attitudes.
constexpr double kMeasureupXAngle = 0.02;
constexpr double kMeasureupYAngle = 0.01;

// The x of the boom pivot the excavator entries are declared with (metres).
constexpr double kBoomPivotX = 0.038;

// Tells DeclareMeasureupEntries which parts of a row's m_value to read and which type of entry to
// declare.
enum class EMeasureup {
  Flag,         // bool, m_value.x
  Point,        // coord, m_value as it stands
  TurnedPoint,  // coord, m_value turned by the default measure-up attitude
  BoomPivot,    // coord, (caller's x, 0, 0) turned by the default attitude
  Angle,        // double, m_value.x, warning within +-pi/4, valid within +-pi/2
};

// One measure-up entry. A single coordinate serves all kinds: a flag or an angle uses x and leaves
// y and z at 0, and a BoomPivot row ignores the value because its x comes from the caller.
struct MeasureupRow {
  CRegEntryID* m_pID;
  EMeasureup m_kind;
  C3DCoord m_value;
};

// Both sides share the centre of rotation, boom pivot and bucket tip; only the masts differ.
const MeasureupRow kMeasureupRows[] = {
    {&D::LeftMeasureupDefault, EMeasureup::Flag, {1, 0, 0}},
    {&D::LeftMeasureupMast, EMeasureup::TurnedPoint, {-1.003, -1.934, 1.3745}},
    {&D::LeftMeasureupMastOffset, EMeasureup::Point, {0, 0, 0.1245}},
    {&D::LeftMeasureupCentreOfRotation, EMeasureup::TurnedPoint, {-0.1153, -0.1123, 1.3495}},
    {&D::LeftMeasureupBoomPivotRHS, EMeasureup::BoomPivot, {0, 0, 0}},
    {&D::LeftMeasureupBucketTipCentre, EMeasureup::TurnedPoint, {0, 8.2467, -1.5797}},
    {&D::LeftMeasureupPitch, EMeasureup::Angle, {0.02, 0, 0}},
    {&D::LeftMeasureupRoll, EMeasureup::Angle, {0.01, 0, 0}},
    {&D::RightMeasureupDefault, EMeasureup::Flag, {1, 0, 0}},
    {&D::RightMeasureupMast, EMeasureup::TurnedPoint, {-1.5494, 0.0197, 1.3548}},
    {&D::RightMeasureupMastOffset, EMeasureup::Point, {0, 0, 0.1245}},
    {&D::RightMeasureupCentreOfRotation, EMeasureup::TurnedPoint, {-0.1153, -0.1123, 1.3495}},
    {&D::RightMeasureupBoomPivotRHS, EMeasureup::BoomPivot, {0, 0, 0}},
    {&D::RightMeasureupBucketTipCentre, EMeasureup::TurnedPoint, {0, 8.2467, -1.5797}},
    {&D::RightMeasureupPitch, EMeasureup::Angle, {0.02, 0, 0}},
    {&D::RightMeasureupRoll, EMeasureup::Angle, {0.01, 0, 0}},
};

// The default depends on the control box, which is known only while the section is built, so the
// table holds this function instead of a number. Type 2 gives 0 and any other type gives 1; both
// lie within the row's limits of 0 to 3.
SchemaNumber ExcavatorBodySensorDefault(CSectionBuildContext& context) { return context.ControlBoxType() == 2 ? 0 : 1; }

// Limits takes the warning range first and the valid range second: a rotation RMS tolerance of
// 0.005 is outside 0.01 to 0.1 but inside 0.001 to 1, so it is valid with a warning. Rows are
// declared from top to bottom. An entry named in kStoreKeyPlacements must stay in this table,
// because its store keys are declared when the loop reaches that row.
const SchemaRow kExcavatorRows[] = {
    {&D::Single3DGPSCORFromSensors, ERegType::Bool, 1},
    {&D::Single3DQYJCORFromSensors, ERegType::Bool, 0},
    {&D::GPSMachineMeasurementRotationTolerance, ERegType::Byte, 2, Limits(0, 180, 0, 180)},
    {&D::GPSMachineMeasurementSingleRotationRMSTolerance_20081118, ERegType::Double, 0.025,
     Limits(0.01, 0.1, 0.001, 1)},
    {&D::GPSMachineMeasurementSingleRotationAddThreshold, ERegType::Double, 0.035, Limits(0, 1, 0, 0.1)},
    {&D::GPSMachineMeasurementSingleRotationBufferToUseRotation, ERegType::Int32, 15, Limits(1, 50, 10, 30)},
    {&D::GPSMachineMeasurementSingleRotationNumber, ERegType::Int32, 4, Limits(1, 10, 1, 20)},
    {&D::GPSMachineMeasurementSingleRotationMinArc, ERegType::Double, 20, Limits(10, 60, 0, 360)},
    {&D::QYJMachineMeasurementSingleMinCount, ERegType::Int32, 30, Limits(1, 100, 5, 60)},
    {&D::QYJMachineMeasurementSingleMaxVariance, ERegType::Double, 0.02, Limits(0.01, 0.1, 0.001, 1)},
    {&D::QYJMachineMeasurementSingleMaxMovement, ERegType::Double, 0.02, Limits(0.01, 0.1, 0.001, 1)},
    {&D::QYJMachineMeasurementSingleRotationRMSTolerance_20081118, ERegType::Double, 0.025,
     Limits(0.01, 0.1, 0.001, 1)},
    {&D::QYJMachineMeasurementSingleRotationAddThreshold, ERegType::Double, 0.035, Limits(0, 1, 0, 0.1)},
    {&D::QYJMachineMeasurementSingleRotationRequiredArc, ERegType::Double, 230, Limits(10, 340, 0, 360)},
    {&D::QYJMachineMeasurementSingleRotationMinArc, ERegType::Double, 20, Limits(10, 60, 0, 360)},
    {&D::QYJMachineMeasurementSingleRotationBufferToUseRotation, ERegType::Int32, 15, Limits(1, 50, 10, 30)},
    {&D::QYJMachineMeasurementSingleRotationRequiredSwings, ERegType::Int32, 4, Limits(1, 10, 1, 20)},
    {&D::EStickExtendedLength_BG, ERegType::Double, 5.7, Limits(1, 20, 0.001, 100)},
    {&D::EStickExtensionRange, ERegType::Double, 2, Limits(0.5, 20, 0.001, 100)},
    {&D::BladeHeight, ERegType::Double, 0.75, Limits(0.02, 6, 0.001, 100)},
    {&D::LinkPivotAccelerationLimit_05Nov2007, ERegType::Double, 12, Limits(0, 25, 0, 100)},
    {&D::ArmSensorType, ERegType::Byte, 1, Limits(1, 2, 1, 2)},
    {&D::Y_Series, ERegType::Bool, 0},
    {&D::ExcavatorBodySensor, ERegType::Byte, Rule(ExcavatorBodySensorDefault), Limits(0, 3, 0, 3)},
    {&D::ExcavatorLaserCatcherInvert, ERegType::Bool, 0},
    {&D::ExcavatorRotationSensor, ERegType::Byte, 0, Limits(0, 2, 0, 2)},
    {&D::KV655BoomCalibration, ERegType::KV655, kEmptyDefault},
    {&D::KV655BoomCalibration_VA, ERegType::KV655, kEmptyDefault},
    {&D::BoomCalibrateInvert, ERegType::Bool, 1},
    {&D::KV655VABoomCalibration, ERegType::KV655, kEmptyDefault},
    {&D::VABoomCalibrateInvert, ERegType::Bool, 1},
    {&D::KV655StickCalibration, ERegType::KV655, kEmptyDefault},
    {&D::kStickCalibrateInvert, ERegType::Bool, 1},
    {&D::KV655BucketCalibration, ERegType::KV655, kEmptyDefault},
    {&D::BucketCalibrateInvert, ERegType::Bool, 1},
    {&D::N7W3StickPotMountedOnRight, ERegType::Bool, 0},
    {&D::EStickRetractedCalibration, ERegType::NullableDouble, kNoValueDefault, Limits(-1, 100, -1, 100)},
    {&D::EStickExtendedCalibration, ERegType::NullableDouble, kNoValueDefault, Limits(-1, 100, -1, 100)},
};

// Selects the CKeyID type a store key is declared with. On/off settings such as
// LaserCatcherEnabled are Int keys without bounds.
enum class EStoreKey { Double, Int, Text };

// One key below "Machine.Dimensions.Hex.": lengths in metres; kOpen is no default (a nullable
// key), no bound or no warning bound.
struct StoreKeyRow {
  // The name without its prefix, which DeclareStoreKey puts in front.
  const char* m_pszName;
  EStoreKey m_type;
  // Also carries the defaults and bounds of Int keys; a double holds each 32-bit integer exactly,
  // including the upper bound 2147483647. Text rows do not use the number columns.
  double m_default;
  // The valid range stands before the warning range here, the reverse of Limits in the registry
  // table. BoomLength_AB, for example, is valid from 0.001 to 100 and warns outside 2 to 20.
  double m_min;
  double m_max;
  double m_warnLow;
  double m_warnHigh;
};

constexpr double kOpen = kNoValue;

// The row order is significant: kStoreKeyPlacements cuts this table into consecutive groups by
// count alone. A row added, removed or moved across a group border needs the counts adjusted as
// well.
constexpr StoreKeyRow kStoreKeyRows[] = {
    {"HalfBoomPivotWidth", EStoreKey::Double, kOpen, -100, 100, -2, 2},
    {"BoomPivotLateralOffset", EStoreKey::Double, kOpen, -100, 100, -10, 10},
    {"BoomPivotReachOffset", EStoreKey::Double, kOpen, -100, 100, -50, 50},
    {"RangePoleHeight", EStoreKey::Double, kOpen, 0, 100, 0, 3},
    {"DistanceToCounterweigh", EStoreKey::Double, kOpen, 0, 20, kOpen, kOpen},
    {"BoomLength_AB", EStoreKey::Double, kOpen, 0.001, 100, 2, 20},
    {"BoomLength_AB1", EStoreKey::Double, kOpen, 0.001, 100, 1, 20},
    {"BoomLength_B1B", EStoreKey::Double, kOpen, 0.001, 100, 1, 20},
    {"StickLength_BG", EStoreKey::Double, kOpen, 0.001, 100, 1, 20},
    {"LaserCatcherLength_BL", EStoreKey::Double, kOpen, -100, 100, -20, 20},
    {"LaserCatcherLength_LM", EStoreKey::Double, kOpen, -100, 100, -10, 10},
    {"BucketRam_CD", EStoreKey::Double, kOpen, 0.001, 100, 1, 4},
    {"ControlLength1_ED", EStoreKey::Double, kOpen, 0.001, 100, 0, 1},
    {"BucketRamMin_CE", EStoreKey::Double, 2.145, 0.001, 100, 1, 4},
    {"BucketRamMax_CE", EStoreKey::Double, 3.45, 0.001, 100, 1.6, 4},
    {"BucketRamCalibration_CE", EStoreKey::Double, kOpen, 0.001, 100, 1.6, 4},
    {"ControlLength2_DF", EStoreKey::Double, kOpen, 0.001, 100, 0, 1},
    {"ControlLength3_DG", EStoreKey::Double, kOpen, 0.001, 100, 0, 1},
    {"LinkLength_FH", EStoreKey::Double, kOpen, 0.001, 100, 0, 1},
    {"ControlLength4_FGCalibration", EStoreKey::Double, kOpen, 0.001, 100, 0, 1.3},
    {"BucketEncoderCountsPerMetre", EStoreKey::Double, 3628, 1500, 10000, 1500, 4500},
    {"BJ_WithCalibrationBucket", EStoreKey::Double, kOpen, 0.001, 100, 0.001, 20},
    {"StickBucket_HG_ForCalibrationBucket", EStoreKey::Double, kOpen, 0.001, 100, 0, 2},
    {"HG_Extension_ForCalibrationBucket", EStoreKey::Double, kOpen, -100, 100, -2, 2},
    {"BucketLength_GJ_ForCalibrationBucket", EStoreKey::Double, kOpen, 0.001, 100, 0.3, 6},
    {"ExcavatorBucketName", EStoreKey::Text, 0, kOpen, kOpen, kOpen, kOpen},
    {"BoomPivotHeight_BC", EStoreKey::Double, kOpen, 0, 100, 0, 10},
    {"BoomPivotCentreOffset_AC", EStoreKey::Double, 0.75, 0, 100, 0, 10},
    {"MachineWidth", EStoreKey::Double, kOpen, 0.001, 100, 1, 10},
    {"ArmPositionsRequiredAverageTime", EStoreKey::Int, 10, 0, 2147483647, kOpen, kOpen},
    {"BodySensorOrientation", EStoreKey::Int, 0, 0, 4, kOpen, kOpen},
    {"LaserCatcherEnabled", EStoreKey::Int, 0, kOpen, kOpen, kOpen, kOpen},
    {"CabRotationEnabled", EStoreKey::Int, 0, kOpen, kOpen, kOpen, kOpen},
};

// Where the store keys go between the registry entries: the next m_count keys of the table
// follow the entry m_pAfter (null: ahead of the measure-up).
struct StoreKeyPlacement {
  const CRegEntryID* m_pAfter;
  size_t m_count;
};

// The counts add up from the top. Row 0 goes ahead of the measure-up, rows 1 to 10 follow the
// required swings, 11 to 28 the stick extension range, 29 the link pivot limit, 30 and 31 the body
// sensor, and 32 the laser catcher invert. Keeping the entries in the order of kExcavatorRows
// makes the store keys come out in table order.
constexpr StoreKeyPlacement kStoreKeyPlacements[] = {
    {nullptr, 1},
    {&D::QYJMachineMeasurementSingleRotationRequiredSwings, 10},
    {&D::EStickExtensionRange, 18},
    {&D::LinkPivotAccelerationLimit_05Nov2007, 1},
    {&D::ExcavatorBodySensor, 2},
    {&D::ExcavatorLaserCatcherInvert, 1},
};

// Evaluated by the compiler, so the check below costs nothing at run time.
constexpr size_t PlacedKeyCount() {
  size_t n = 0;
  for (const StoreKeyPlacement& placement : kStoreKeyPlacements) n += placement.m_count;
  return n;
}
// Here 1 + 10 + 18 + 1 + 2 + 1 = 33 rows. The sum is what is compared, so moving a key from one
// group to the next means lowering one count and raising the other.
static_assert(PlacedKeyCount() == std::size(kStoreKeyRows), "every store key has one place");

// Declares one row in the process's store. The CKeyID objects are local because they are needed
// just for the Initialise call; the declaration itself stays with the store.
void DeclareStoreKey(const StoreKeyRow& row) {
  store::CAppSettings& settings = store::GetAppSettings();
  // The row "BoomLength_AB" becomes "Machine.Dimensions.Hex.BoomLength_AB".
  const std::string name = std::string("Machine.Dimensions.Hex.") + row.m_pszName;
  switch (row.m_type) {
    case EStoreKey::Double: {
      store::CKeyID<double> key;
      key.Initialise(settings, name,
                     store::MakeKeyAttributes(row.m_default, row.m_min, row.m_max, row.m_warnLow, row.m_warnHigh));
      break;
    }
    case EStoreKey::Int: {
      store::CKeyID<int> key;
      key.Initialise(settings, name,
                     store::MakeKeyAttributes(row.m_default, row.m_min, row.m_max, row.m_warnLow, row.m_warnHigh));
      break;
    }
    // A text key starts as an empty string and has no range, so the row's numbers are left out.
    case EStoreKey::Text: {
      store::CKeyID<std::string> key;
      key.Initialise(settings, name, store::MakeTextKeyAttributes(std::string()));
      break;
    }
  }
}

// Declares the group of store keys that belongs behind the given entry, or the group ahead of the
// measure-up for null. An entry without a placement matches nothing, and the call then does
// nothing.
void DeclareStoreKeysAfter(const CRegEntryID* entry) {
  // Index of the first table row of the placement being looked at.
  size_t first = 0;
  for (const StoreKeyPlacement& placement : kStoreKeyPlacements) {
    if (placement.m_pAfter == entry)
      for (size_t i = first; i < first + placement.m_count; ++i) DeclareStoreKey(kStoreKeyRows[i]);
    // Moves on for each placement, matched or not, since a group's start is the sum of the counts
    // before it. For EStickExtensionRange that is 1 + 10 = 11, so rows 11 to 28 are declared.
    first += placement.m_count;
  }
}

}  // namespace

// Declares the left and right measure-up entries on the key. The caller's boomPivotX, in metres,
// goes into the boom pivot of both sides; everything else comes from the table.
void DeclareMeasureupEntries(CKelvorRegKey* key, CSectionBuildContext& context, double boomPivotX) {
  // Built once and used for all turned points. Since they share one attitude, the distances
  // between mast, centre of rotation, boom pivot and bucket tip stay as the table gives them.
  const Transform4 attitude = BuildTransformFromAngles(kMeasureupHeading, kMeasureupXAngle, kMeasureupYAngle);
  const double pi = SchemaPi();
  for (const MeasureupRow& row : kMeasureupRows) {
    switch (row.m_kind) {
      case EMeasureup::Flag: {
        // A flag or angle is wrapped in a row of its own and passed as an array of one, so it is
        // declared through DeclareRows like the rows of the registry table.
        const SchemaRow flag{row.m_pID, ERegType::Bool, row.m_value.x};
        DeclareRows(key, context, {&flag, 1});
        break;
      }
      case EMeasureup::Angle: {
        // Warns beyond about 0.785 rad (45 degrees) and is invalid beyond about 1.571 rad (90
        // degrees). The limits are the same for each angle, so they are formed here and not kept
        // in the table.
        const SchemaRow angle{row.m_pID, ERegType::Double, row.m_value.x, Limits(-pi / 4, pi / 4, -pi / 2, pi / 2)};
        DeclareRows(key, context, {&angle, 1});
        break;
      }
      // Coordinates are added to the key directly, with a default but no limits. The mast offsets
      // take this path and keep their 0.1245 along z, unturned.
      case EMeasureup::Point:
        key->AddEntry<C3DCoord>(*row.m_pID, row.m_value);
        break;
      case EMeasureup::TurnedPoint:
        key->AddEntry<C3DCoord>(*row.m_pID, TransformPoint(attitude, row.m_value));
        break;
      case EMeasureup::BoomPivot:
        // The pivot lies on the x axis before the turn; afterwards its default generally has parts
        // along the other axes too.
        key->AddEntry<C3DCoord>(*row.m_pID, TransformPoint(attitude, C3DCoord{boomPivotX, 0, 0}));
        break;
    }
  }
}

// Declares the whole excavator part of the section. The key receives the registry entries, while
// the store keys go to the process's store whatever key is passed.
void DeclareExcavatorDimensionEntries(CKelvorRegKey* key, CSectionBuildContext& context) {
  // Null selects the group that precedes the measure-up, which is HalfBoomPivotWidth alone.
  DeclareStoreKeysAfter(nullptr);
  DeclareMeasureupEntries(key, context, kBoomPivotX);
  for (const SchemaRow& row : kExcavatorRows) {
    // Rows go in one at a time, not as a whole table, so that store keys can be declared between
    // two entries.
    DeclareRows(key, context, {&row, 1});
    // Does nothing for rows without a placement. After ExcavatorBodySensor it declares
    // BodySensorOrientation and LaserCatcherEnabled, before the loop reaches
    // ExcavatorLaserCatcherInvert.
    DeclareStoreKeysAfter(row.m_pID);
  }
}
