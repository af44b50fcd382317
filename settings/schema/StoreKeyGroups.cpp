/*
 * Declares groups of keys in the application key store from tables that give each key's name,
 * type, default, limits and warning limits. Each public function hands one table to
 * DeclareStoreKeys, which turns a row into key attributes and initialises a key of the matching
 * value type. Nothing is kept here between calls, so a group can be declared again at any rebuild.
 * The YF735 group differs: it depends on the stored machine type and builds its rows at run time.
 */
#include "settings/schema/StoreKeyGroups.h"

#include <span>

#include "SharedLib/numeric/Numeric.h"
#include "settings/KeyID.h"

using namespace store;

namespace {

// A nullable double also stores 1e308 ("not set") over a default that is a number.
enum class EKeyType { Int, Double, NullableDouble, Text };

// One store key: "open" bounds are kNoValue. Integer keys take their default and limits as
// doubles like the double keys.
struct StoreKeyRow {
  // The rows use string literals, so the pointer stays valid for the whole run, even for rows in a
  // local array.
  const char* m_pszName;
  // Selects both the value type of the key and the way its attributes are built, so it must fit
  // the type with which other code opens the key.
  EKeyType m_type;
  // Not used for text keys. In a double key kNoValue here means that the key starts out as not
  // set.
  double m_default;
  double m_min;
  double m_max;
  // Warning limits are separate from the valid limits: a value between the two is allowed but
  // unusual. Where both pairs are equal, no value is valid and outside the warning limits at once.
  double m_minWarning;
  double m_maxWarning;
};

// A short name for the limit columns. It is the same constant that some rows use as a default,
// where it means "not set" instead of "no limit".
constexpr double kOpen = kNoValue;

// The minimum rotations are whole degrees from 20 to 355, unlike the radians used for angles
// elsewhere. The last row is text, so its 0 and open limits only fill the columns and never reach
// the store.
const StoreKeyRow kCircleFitKeys[] = {
    {"Machine.Hex.CircleFit.NoGuidanceAddPointThreshold", EKeyType::Double, 0.25, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ConvergeAddPointThreshold", EKeyType::Double, 0.035, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.GuidanceAddPointThreshold", EKeyType::Double, 0.035, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ConvergeToSolutionRadiusRatio", EKeyType::Double, 10, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.GuidanceToSolutionRadiusRatio", EKeyType::Double, 1.625, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ConvergeMinPointCount", EKeyType::Int, 7, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.SolutionMinPointCount", EKeyType::Int, 18, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.CORMaxPointCount", EKeyType::Int, 512, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.GPSAbsoluteMinRadiusTolerance", EKeyType::Double, 0.04, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.GPSRadiusToAccuracyRatio", EKeyType::Double, 0.8, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.GPSFineMinRotationDegrees", EKeyType::Int, 90, 20, 355, kOpen, kOpen},
    {"Machine.Hex.CircleFit.GPSMediumMinRotationDegrees", EKeyType::Int, 90, 20, 355, kOpen, kOpen},
    {"Machine.Hex.CircleFit.GPSCoarseMinRotationDegrees", EKeyType::Int, 60, 20, 355, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ZWJFineRadiusTolerance", EKeyType::Double, 0.04, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ZWJMediumRadiusTolerance", EKeyType::Double, 0.04, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ZWJCoarseRadiusTolerance", EKeyType::Double, 0.1, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ZWJFineMinRotationDegrees", EKeyType::Int, 90, 20, 355, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ZWJMediumMinRotationDegrees", EKeyType::Int, 90, 20, 355, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ZWJCoarseMinRotationDegrees", EKeyType::Int, 60, 20, 355, kOpen, kOpen},
    {"Machine.Hex.CircleFit.GuidanceFilterCutoff", EKeyType::Double, 0.1, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.ClearSolverFilterLength", EKeyType::Int, 11, 0, 100, kOpen, kOpen},
    {"Machine.Hex.CircleFit.MeasureupCORDistanceThreshold", EKeyType::Double, 0.03, kOpen, kOpen, kOpen, kOpen},
    {"Machine.Hex.CircleFit.LastCORPositionBuffer", EKeyType::Text, 0, kOpen, kOpen, kOpen, kOpen},
};

// The warning limits repeat the valid limits, so these dimensions have no range of their own that
// only warns. The default 0 lies inside every range, also those that start at 0. The two "Temp."
// rows are integers without limits.
const StoreKeyRow kKWOBLDimensionKeys[] = {
    {"Machine.Dimensions.KWOBL.GPSAntennaHeightToBottomOfTrack", EKeyType::Double, 0, 0, 64.255, 0, 64.255},
    {"Machine.Dimensions.KWOBL.GPSAntennaBackFromTrackPivotPoint", EKeyType::Double, 0, -32.127, 32.128, -32.127, 32.128},
    {"Machine.Dimensions.KWOBL.GPSAntennaInFromOutsideEdgeOfLeftTrack", EKeyType::Double, 0, 0, 64.255, 0, 64.255},
    {"Machine.Dimensions.KWOBL.MachineWidthTrackToTrack", EKeyType::Double, 0, 0, 64.255, 0, 64.255},
    {"Machine.Dimensions.KWOBL.BrackentideVZQLeftPosition", EKeyType::Double, 0, 0, 64.255, 0, 64.255},
    {"Machine.Dimensions.KWOBL.BrackentideVZQRightPosition", EKeyType::Double, 0, 0, 64.255, 0, 64.255},
    {"Machine.Dimensions.KWOBL.DistanceBetweenLiftRams", EKeyType::Double, 0, 0, 64.255, 0, 64.255},
    {"Machine.Dimensions.KWOBL.MeasureUpChassisPitch", EKeyType::Double, 0, -65.534, 65.534, -65.534, 65.534},
    {"Machine.Dimensions.KWOBL.MeasureUpChassisRoll", EKeyType::Double, 0, -65.534, 65.534, -65.534, 65.534},
    {"Temp.Dimensions.KWOBL.MachineNameChanged", EKeyType::Int, 0, kOpen, kOpen, kOpen, kOpen},
    {"Temp.Dimensions.KWOBL.BladeWearChanged", EKeyType::Int, 0, kOpen, kOpen, kOpen, kOpen},
};

// The vertical guidance settings that the lift sensor handlers read and write: the laser and
// sonic offsets of each side (none = not set), the sonic bench setpoints, and the sonic model
// last seen on each side.
const StoreKeyRow kVerticalGuidanceKeys[] = {
    {"Operation.VGSettings.General.LeftLaserReferenceOffset", EKeyType::Double, kNoValue, kOpen, kOpen, kOpen, kOpen},
    {"Operation.VGSettings.General.RightLaserReferenceOffset", EKeyType::Double, kNoValue, kOpen, kOpen, kOpen, kOpen},
    {"Operation.VGSettings.General.LeftSonicReferenceOffset", EKeyType::Double, kNoValue, kOpen, kOpen, kOpen, kOpen},
    {"Operation.VGSettings.General.RightSonicReferenceOffset", EKeyType::Double, kNoValue, kOpen, kOpen, kOpen, kOpen},
    {"Operation.VGSettings.General.LeftLaserLiftVerticalOffset", EKeyType::NullableDouble, 0, kOpen, kOpen, kOpen,
     kOpen},
    {"Operation.VGSettings.General.RightLaserLiftVerticalOffset", EKeyType::NullableDouble, 0, kOpen, kOpen, kOpen,
     kOpen},
    {"Operation.VGSettings.General.LeftSonicLiftVerticalOffset", EKeyType::NullableDouble, 0, kOpen, kOpen, kOpen,
     kOpen},
    {"Operation.VGSettings.General.RightSonicLiftVerticalOffset", EKeyType::NullableDouble, 0, kOpen, kOpen, kOpen,
     kOpen},
    {"Operation.VGSettings.General.LeftSonicBenchSetpoint", EKeyType::Double, kNoValue, kOpen, kOpen, kOpen, kOpen},
    {"Operation.VGSettings.General.RightSonicBenchSetpoint", EKeyType::Double, kNoValue, kOpen, kOpen, kOpen, kOpen},
    {"Operation.VGSettings.General.LastSeenSonicTypeLeft", EKeyType::Int, 0, kOpen, kOpen, kOpen, kOpen},
    {"Operation.VGSettings.General.LastSeenSonicTypeRight", EKeyType::Int, 0, kOpen, kOpen, kOpen, kOpen},
};

// The laser receiver handler's keys of each side. The saved bench holds 1e308 after a data loss.
const StoreKeyRow kLaserReceiverKeys[] = {
    {"Machine.VJ7x5.Left.LastSavedBenchAbsoluteStrikeHeight", EKeyType::NullableDouble, 0, kOpen, kOpen, kOpen, kOpen},
    {"Machine.VJ7x5.Left.ErrorCountInterval", EKeyType::Int, 3000, kOpen, kOpen, kOpen, kOpen},
    {"Machine.VJ7x5.Left.GoodStrikeThreshold", EKeyType::Int, 0, 0, 100, kOpen, kOpen},
    {"Machine.VJ7x5.Left.BadStrikeThreshold", EKeyType::Int, 10, 0, 100, kOpen, kOpen},
    {"Machine.VJ7x5.Right.LastSavedBenchAbsoluteStrikeHeight", EKeyType::NullableDouble, 0, kOpen, kOpen, kOpen, kOpen},
    {"Machine.VJ7x5.Right.ErrorCountInterval", EKeyType::Int, 3000, kOpen, kOpen, kOpen, kOpen},
    {"Machine.VJ7x5.Right.GoodStrikeThreshold", EKeyType::Int, 0, 0, 100, kOpen, kOpen},
    {"Machine.VJ7x5.Right.BadStrikeThreshold", EKeyType::Int, 10, 0, 100, kOpen, kOpen},
};

// The default -1 is also the lower limit and means none; it cannot be mistaken for a real
// identifier or data byte, which start at 0. The upper limits are the largest 29-bit extended CAN
// identifier and the largest byte. A double holds 0x1FFFFFFF exactly, so passing it through the
// row loses nothing.
const StoreKeyRow kGNSSReceiverKeys[] = {
    {"Machine.GNSSReceiver.RestartFrameIdentifier", EKeyType::Int, -1, -1, 0x1FFFFFFF, kOpen, kOpen},
    {"Machine.GNSSReceiver.RestartFrameData", EKeyType::Int, -1, -1, 255, kOpen, kOpen},
};

// The limits 0 and 1 make the integer key act as a bool.
const StoreKeyRow kTotalStationKeys[] = {
    {"Machine.ZWJ.DeviceHandler.bEnableQYJAutoSearch", EKeyType::Int, 1, 0, 1, kOpen, kOpen},
};

constexpr BYTE kExcavator = 25;

// Takes the rows one by one in table order: build the attributes, mark them nullable if needed,
// then initialise the key. The attributes have to be complete by then, because Initialise receives
// them together with the name.
void DeclareStoreKeys(CAppSettings& store, std::span<const StoreKeyRow> rows) {
  for (const StoreKeyRow& row : rows) {
    // Text has no numeric default or range, so it gets blank attributes instead of the numbers in
    // its row.
    CKeyAttributes attributes = row.m_type == EKeyType::Text ? InitialiseKeyAttributes()
                                                             : MakeKeyAttributes(row.m_default, row.m_min, row.m_max,
                                                                                 row.m_minWarning, row.m_maxWarning);
    // Works on the attributes made from the row, so default and limits are kept and only the
    // permission to hold "not set" is added.
    if (row.m_type == EKeyType::NullableDouble) attributes = CopyKeyAttributes(attributes, true);
    // Has no default branch: a new EKeyType without a case here would leave its rows undeclared at
    // run time. The CKeyID objects are temporaries; the declared key stays in the store after they
    // are gone.
    switch (row.m_type) {
      case EKeyType::Int:
        CKeyID<int>().Initialise(store, row.m_pszName, attributes);
        break;
      case EKeyType::Double:
      // Both kinds are stored as double and differ only in the attributes made above.
      case EKeyType::NullableDouble: CKeyID<double>().Initialise(store, row.m_pszName, attributes); break;
      case EKeyType::Text:
        CKeyID<std::string>().Initialise(store, row.m_pszName, attributes);
        break;
    }
  }
}

}  // namespace

// The array becomes a span that carries its length, so a new row in the table is declared without
// a change here.
void DeclareCircleFitStoreKeys(CAppSettings& store) { DeclareStoreKeys(store, kCircleFitKeys); }

void DeclareKWOBLDimensionStoreKeys(CAppSettings& store) { DeclareStoreKeys(store, kKWOBLDimensionKeys); }

// The reference offsets and bench setpoints start as not set. The lift vertical offsets start at 0
// but may later be stored as not set, which is why they are nullable.
void DeclareVerticalGuidanceStoreKeys(CAppSettings& store) { DeclareStoreKeys(store, kVerticalGuidanceKeys); }

// Both sides have the same four keys with equal defaults, so a change to one side's rows normally
// belongs in the other's too. Strike thresholds run from 0 to 100, with 0 for good and 10 for bad
// strikes.
void DeclareLaserReceiverStoreKeys(CAppSettings& store) { DeclareStoreKeys(store, kLaserReceiverKeys); }

void DeclareGNSSReceiverStoreKeys(CAppSettings& store) { DeclareStoreKeys(store, kGNSSReceiverKeys); }

void DeclareTotalStationStoreKeys(CAppSettings& store) { DeclareStoreKeys(store, kTotalStationKeys); }

void DeclareYF735StoreKeys(CSectionBuildContext& context, CAppSettings& store) {
  // Returns before anything is declared, so on other types a lookup of these names finds no key
  // from this function.
  if (context.StoredMachineType() != kExcavator) return;
  // The angle limits come from pi as the schema computes it, so they are only known at run time.
  const double pi = SchemaPi();
  // The rows live only during this call, which is enough because DeclareStoreKeys has read them
  // all when it returns. An angle of 1.0 is valid, below pi / 2 or about 1.571, but lies outside
  // the warning limit of about 0.785. The averaging counts start at 1, so 0 is out of range.
  const StoreKeyRow rows[] = {
      {"Machine.YF735.YF735PitchCalibrationAngle", EKeyType::Double, 0, -pi / 2, pi / 2, -pi / 4, pi / 4},
      {"Machine.YF735.YF735RollCalibrationAngle", EKeyType::Double, 0, -pi / 2, pi / 2, -pi / 4, pi / 4},
      {"Machine.YF735.YF735PitchMeasurementsToAverage", EKeyType::Int, 5, 1, 255, 1, 255},
      {"Machine.YF735.YF735RollMeasurementsToAverage", EKeyType::Int, 5, 1, 255, 1, 255},
  };
  DeclareStoreKeys(store, rows);
}
