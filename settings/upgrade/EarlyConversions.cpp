#include "settings/upgrade/EarlyConversions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegistryHelpers.h"
#include "settings/schema/MachineCodes.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

const char kMachine[] = "Machine";
const char kDimensions[] = "Machine\\Dimensions";
const char kApplication[] = "Machine\\Application";
const char kControls[] = "Machine\\Controls";
const char kGPS[] = "Machine\\GPS";
const char kQYJ[] = "Machine\\QYJ";

constexpr int kBoltHoleCount = 7;
const char* const kSides[] = {"Left", "Right"};

// The machine types of the oldest releases: old MachineType value, the per-type sub-key of
// Machine that held its settings, and the machine type it became.
struct COldMachineType {
  BYTE oldValue;
  const char* subkey;
  BYTE newValue;
};
const COldMachineType kOldMachineTypes[] = {
    {4, "GraderSingleGPS", 24},
    {0, "DozerDualGPS", 23},
    {1, "GraderDualGPS", 24},
    {2, "DozerSingleGPS", 23},
    {3, "MotorScraperSingleGPS", 26},
    {5, "WheelLoaderSingleGPS", 30},
    {6, "MotorScraperDualGPS", 26},
    {7, "Excavator", 25},
    {9, "TowedScraperDualGPS", 27},
    {10, "TowedScraperSingleGPS", 27},
    {11, "WheelLoaderDualGPS", 30},
    {12, "WheelTractorDualGPS", 31},
    {13, "WheelTractorSingleGPS", 31},
    {14, "CompactorDualGPS", 32},
    {15, "CompactorSingleGPS", 32},
    {16, "ForemansTruckSingleGPS", 23},
    {17, "GenericDualGPS", 34},
    {18, "GenericSingleGPS", 34},
    {19, "CarryAllScraperDualGPS", 28},
    {20, "CarryAllScraperSingleGPS", 28},
    {21, "RubberTireDozerDualGPS", 29},
    {22, "RubberTireDozerSingleGPS", 29},
};

bool IsSingleReceiverOldType(BYTE oldValue) {
  static const BYTE kSingle[] = {2, 3, 4, 5, 10, 13, 15, 16, 18, 20, 22};
  return std::find(std::begin(kSingle), std::end(kSingle), oldValue) != std::end(kSingle);
}

std::string Numbered(const char* side, const char* base, int hole) {
  return std::string(side) + base + "_" + std::to_string(hole);
}

double ReadDoubleOrNoValue(const std::string& section, const std::string& name) {
  double value = kNoValue;
  return ReadUpgradeDouble(section, name, &value) ? value : kNoValue;
}

bool ReadMachineType(BYTE* type) { return ReadUpgradeByte(kMachine, "MachineType", type); }

// Where the bolt-hole height correction keeps a height's value from before the correction.
std::string BackupName(const std::string& height) { return height + "_BeforeReceiverOffset"; }

// Lowers one ground-plane height by the receiver's offset (never below 0). The height before
// the correction is kept first and every run corrects from it, so running again gives the same
// result. An unset height (1e308) stays unset.
void LowerGroundPlaneHeight(const std::string& name) {
  double height = 0;
  if (!ReadUpgradeDouble(kDimensions, name, &height)) return;
  double original = 0;
  if (!ReadUpgradeDouble(kDimensions, BackupName(name), &original)) {
    original = height;
    WriteUpgradeDouble(kDimensions, BackupName(name), original);
  }
  if (original == kNoValue) return;
  WriteUpgradeDouble(kDimensions, name, std::max(original - 0.073, 0.0));
}


void LogVector(const char* name, const C3DCoord& v) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
"%s: (%.151g,%.151g,%.151g) Length: %.151g", name, v.x, v.y, v.z, Length(v));
}

const C3DCoord kInvalidCoord{kNoValue, kNoValue, kNoValue};
const C3DCoord kDefaultMastOffset{0, 0, 0.1245};

}  // namespace

bool UpgradeMachineTypeLayout(EUpgradeScope) {
  BYTE oldValue = 40;
  ReadMachineType(&oldValue);
  const COldMachineType* row = nullptr;
  for (const COldMachineType& candidate : kOldMachineTypes)
    if (candidate.oldValue == oldValue) row = &candidate;
  if (!row) return true;

  const std::string machine = GetSettingsKeyPath(kMachine);
  const std::string subkey = machine + "\\" + row->subkey;
  if (RegistryKeyExists(subkey)) CopyRegistryTree(subkey, machine);

  const bool single = IsSingleReceiverOldType(oldValue);
  WriteUpgradeByte(kApplication, "MastSensorType", single ? 2 : 1);
  WriteUpgradeByte(kDimensions, "LeftMastType", 2);
  WriteUpgradeByte(kDimensions, "RightMastType", single ? 0 : 2);
  WriteUpgradeByte(kDimensions, "MastMountingLocation", single ? 4 : 5);

  double pivot = 0;
  if (ReadUpgradeDouble(kControls, "ValvePivotDistance", &pivot) && pivot < 0.1)
    WriteUpgradeDouble(kControls, "ValvePivotDistance", 0.1);

  BYTE controlled = 0;
  const bool pitch = ReadUpgradeByte(kControls, "ControlledValves", &controlled) && controlled != 0;
  WriteUpgradeByte(kApplication, "HasBladePitchSensor", pitch ? 1 : 0);
  WriteUpgradeByte(kApplication, "HasMainFallSensor", 0);
  WriteUpgradeByte(kApplication, "HasBladeCrossSlopeSensor", 0);
  WriteUpgradeByte(kApplication, "HasBladeRotationSensor", 0);

  if (oldValue == 1) {
    static const char* const kHoleValues[] = {"GroundPlaneHeightAboveBolts", "AntennaInFromBladeTip",
                                              "AntennaBackFromCuttingEdgeBolts"};
    for (int hole = 1; hole <= kBoltHoleCount; ++hole) {
      bool defined = false;
      for (const char* side : kSides)
        for (const char* base : kHoleValues)
          defined = defined || ReadDoubleOrNoValue(kDimensions, Numbered(side, base, hole)) != kNoValue;
      WriteUpgradeByte(kDimensions, "BoltHoleDefined_" + std::to_string(hole), defined ? 1 : 0);
    }
  }

  // The new machine type goes in last: until it is written the old value is still there, so an
  // upgrade cut short in this step does all of it again at the next start.
  WriteUpgradeByte(kMachine, "MachineType", row->newValue);
  return true;
}

bool UpgradeBoltHoleDimensions(EUpgradeScope) {
  if (!UpgradeKeyExists(kDimensions)) return true;
  const std::string dimensions = GetSettingsKeyPath(kDimensions);
  static const struct {
    const char* oldName;
    const char* newName;
  } kRenames[] = {
      {"LeftAntennaHeightFromBoltHoles", "LeftGroundPlaneHeightAboveBolts_1"},
      {"LeftAntennaBackFromBoltHoles", "LeftAntennaBackFromCuttingEdgeBolts_1"},
      {"LeftAntennaInFromBladeTip", "LeftAntennaInFromBladeTip_1"},
      {"RightAntennaHeightFromBoltHoles", "RightGroundPlaneHeightAboveBolts_1"},
      {"RightAntennaBackFromBoltHoles", "RightAntennaBackFromCuttingEdgeBolts_1"},
      {"RightAntennaInFromBladeTip", "RightAntennaInFromBladeTip_1"},
  };
  for (const auto& rename : kRenames) CopyRegistryValue(dimensions, rename.oldName, rename.newName);

  double ripper = 0;
  if (ReadUpgradeDouble(kDimensions, "RipperBackFromBlade", &ripper))
    WriteUpgradeDouble(kDimensions, "MachineBodyBackFromBlade", ripper);

  BYTE left = 0, right = 0;
  if (ReadUpgradeByte(kDimensions, "KJ205MeasureupMethodLeft", &left) &&
      ReadUpgradeByte(kDimensions, "KJ205MeasureupMethodRight", &right))
    WriteUpgradeByte(kDimensions, "KJ205MeasureupMethod", left == 1 || right == 1 ? 1 : 0);

  BYTE receiver = 0;
  if (ReadUpgradeByte(kGPS, "UserSelectedReceiver", &receiver) && receiver == 3) {
    for (int hole = 1; hole <= kBoltHoleCount; ++hole)
      for (const char* side : kSides) LowerGroundPlaneHeight(Numbered(side, "GroundPlaneHeightAboveBolts", hole));
  }
  return true;
}

void DiscardBoltHoleHeightBackups() {
  for (int hole = 1; hole <= kBoltHoleCount; ++hole)
    for (const char* side : kSides)
      DeleteUpgradeValue(kDimensions, BackupName(Numbered(side, "GroundPlaneHeightAboveBolts", hole)));
}

bool UpgradeControlledValves(EUpgradeScope) {
  BYTE module = 0;
  if (!UpgradeKeyExists(kControls) || !ReadUpgradeByte(kControls, "ValveModule", &module)) return true;
  if (module == 0)
    WriteUpgradeByte(kControls, "ControlledValves", 0);
  else
    WriteUpgradeByte(kControls, "AuxValveModule", module);
  return true;
}

bool UpgradeCommonApplicationSettings(EUpgradeScope) {
  const std::string application = GetSettingsKeyPath("Common\\Application");
  const std::string coverage = GetSettingsKeyPath("Common\\Coverage");
  for (const char* name : {"TerrainRecordingMode", "TerrainRecordingOnStatus", "CoverageRequiredPasses"})
    CopyRegistryBinary1(application, coverage, name);
  CopyRegistryBinary8(application, coverage, "TerrainRecordSpacing");
  for (const char* name : {"ZXQFileGeneralGridSize", "ZXQFileRadioGridSize", "ZXQFileRipperGridSize",
                           "ZXQFileSizeOfBlock", "AllowBackwardMapLogging", "MappingBetweenVGPoints"})
    CopyRegistryBinary4(application, coverage, name);
  WriteUpgradeDword("Common\\Application", "LogFileSize", 1048576);
  WriteUpgradeByte("Common\\Application", "EnableK7W3OnlyForVelmantic", 0);
  return true;
}

bool UpgradeMastTopHeights(EUpgradeScope) {
  for (int hole = 1; hole <= kBoltHoleCount; ++hole) {
    for (const char* side : kSides) {
      double height = 0;
      if (!ReadUpgradeDouble(kDimensions, Numbered(side, "GroundPlaneHeightAboveBolts", hole), &height) ||
          height == kNoValue)
        continue;
      WriteUpgradeDouble(kDimensions, Numbered(side, "MastTopHeightAboveBolts", hole), std::max(height - 0.012, 0.0));
    }
  }
  return true;
}

namespace {
// Machines that turn on wheels or tyres: their orientation comes from shorter, counted intervals.
}  // namespace

bool UpgradeOrientationIntervals(EUpgradeScope) {
  BYTE type = 0;
  const bool known = ReadMachineType(&type);
  WriteUpgradeDouble(kGPS, "OrientationLowAccuracyIntervalLength", 1.5);
  WriteUpgradeDouble(kGPS, "PitchLowAccuracyIntervalLength", 1.5);
  // Without a machine type there is nothing to choose the interval by; the schema's defaults
  // apply then.
  if (!known) return true;
  if (type == eGrader) {
    WriteUpgradeDouble(kGPS, "OrientationIntervalLength", 0.5);
  } else if (IsWheeledOrCompactorType(type)) {
    WriteUpgradeDouble(kGPS, "OrientationIntervalLength", 0.3);
    WriteUpgradeDword(kGPS, "OrientationIntervalCount", 3);
  }
  return true;
}

bool UpgradeOrientationIntervalLength(EUpgradeScope) {
  BYTE type = 0;
  if (!ReadMachineType(&type)) return true;
  if (type != eGrader && !IsWheeledOrCompactorType(type)) WriteUpgradeDouble(kGPS, "OrientationIntervalLength", 0.5);
  return true;
}

bool UpgradeBoomStickBucketCalibration(EUpgradeScope) {
  if (!UpgradeKeyExists(kDimensions)) return true;
  const std::string dimensions = GetSettingsKeyPath(kDimensions);
  for (const char* part : {"Boom", "Stick", "Bucket"})
    CopyRegistryValue(dimensions, std::string("KV4") + part + "Calibration", std::string("KV655") + part + "Calibration");
  return true;
}

bool UpgradeQYJType(EUpgradeScope) {
  BYTE sensor = 0;
  if (!UpgradeKeyExists(kQYJ) && ReadUpgradeByte(kApplication, "MastSensorType", &sensor) && sensor == 3)
    WriteUpgradeByte(kQYJ, "QYJType", 1);
  return true;
}

bool UpgradeValveModuleType(EUpgradeScope) {
  BYTE module = 0;
  if (UpgradeKeyExists(kControls) && ReadUpgradeByte(kControls, "ValveModule", &module) && module == 1)
    WriteUpgradeByte(kControls, "ValveModule", 5);
  return true;
}

bool UpgradeTerrainAndProductionStatus(EUpgradeScope) {
  BYTE mode = 0;
  if (ReadUpgradeByte("Common\\Coverage", "TerrainRecordingMode", &mode))
    WriteUpgradeByte("Common\\Production", "ProductionReportingStatus", mode != 0 ? 1 : 0);
  return true;
}

bool UpgradeFactoryFitOption(EUpgradeScope) {
  BYTE option = 0;
  if (UpgradeKeyExists(kApplication) && ReadUpgradeByte(kApplication, "FactoryFitOption", &option))
    WriteUpgradeByte(kApplication, "IntelligentCompactionSetting", option != 0 ? 1 : 0);
  return true;
}

bool UpgradeTargetCrossSlopeAdjustment(EUpgradeScope) {
  double adjustment = 0;
  if (UpgradeKeyExists("Common\\Navigation") &&
      ReadUpgradeDouble("Common\\Navigation", "TargetCrossSlopeAdjustment", &adjustment))
    WriteUpgradeDouble("Common\\Navigation", "TargetCrossSlopeAdjustmentGrader", adjustment);
  return true;
}

namespace {
bool IsExcavator() {
  BYTE type = 0;
  return ReadMachineType(&type) && type == eExcavator;
}
}  // namespace

bool UpgradeHalfBoomPivotWidth(EUpgradeScope) {
  BYTE sensor = 0;
  const bool single3D = UpgradeKeyExists(kMachine) && IsExcavator() && UpgradeKeyExists(kApplication) &&
                        ReadUpgradeByte(kApplication, "MastSensorType", &sensor) && (sensor == 2 || sensor == 3);
  if (UpgradeKeyExists(kDimensions)) {
    double width = kNoValue;
    ReadUpgradeDouble(kDimensions, single3D ? "Single3DHalfBoomPivotWidth" : "HalfBoomPivotWidth", &width);
    if (width != kNoValue) WriteUpgradeDouble(kDimensions, "HalfBoomPivotWidth", width);
  }
  DeleteUpgradeValue(kDimensions, "Single3DHalfBoomPivotWidth");
  return true;
}

bool UpgradeAntennaVectorOffsets(EUpgradeScope) {
  if (!IsExcavator()) return true;
  double offset = kNoValue;
  if (!ReadUpgradeDouble(kGPS, "MastTopToDessekOffset", &offset) || offset == kNoValue) offset = 0.085;
  static const struct {
    const char* oldName;
    const char* newName;
  } kPairs[] = {
      {"VectorSingle3DMasterAPCOffset", "VectorSingle3DMasterOffset"},
      {"VectorMasterAPCOffset", "VectorMasterOffset"},
      {"VectorSlaveAPCOffset", "VectorSlaveOffset"},
  };
  for (const auto& pair : kPairs) {
    C3DCoord vector;
    if (ReadUpgradeCoord(kDimensions, pair.oldName, &vector) && !IsInvalidCoord(vector))
      WriteUpgradeCoord(kDimensions, pair.newName, C3DCoord{vector.x, vector.y, vector.z + offset});
    DeleteUpgradeValue(kDimensions, pair.oldName);
  }
  return true;
}

namespace {

void SplitDualReceiverMeasureup() {
  C3DCoord ms, msBackwards, mp, mb;
  double bodyPitch = kNoValue;
  const bool complete = ReadUpgradeCoord(kDimensions, "VectorMS", &ms) &&
                        ReadUpgradeCoord(kDimensions, "VectorMSFacingBackwards", &msBackwards) &&
                        ReadUpgradeCoord(kDimensions, "VectorMP", &mp) && ReadUpgradeCoord(kDimensions, "VectorMB", &mb) &&
                        ReadUpgradeDouble(kDimensions, "BodyPitchWhenMeasured", &bodyPitch);
  C3DCoord masterOffset, slaveOffset;
  const bool hasMasterOffset = ReadUpgradeCoord(kDimensions, "VectorMasterOffset", &masterOffset);
  const bool hasSlaveOffset = ReadUpgradeCoord(kDimensions, "VectorSlaveOffset", &slaveOffset);
  if (complete && !IsInvalidCoord(ms) && !IsInvalidCoord(msBackwards) && !IsInvalidCoord(mp) &&
      !IsInvalidCoord(mb) && bodyPitch != kNoValue) {
    const TraceHandle info{GetDefaultTraceCategory(), eTraceInfo};
    WriteTraceIfEnabled(info, "%s", "Upgrading Dual 3D hex measureup to split format:");
    LogVector("VectorMS", ms);
    if (hasMasterOffset) LogVector("VectorMasterOffset", masterOffset);
    if (hasSlaveOffset) LogVector("VectorSlaveOffset", slaveOffset);
    LogVector("VectorMSFacingBackwards", msBackwards);
    LogVector("VectorMP", mp);
    LogVector("VectorMB", mb);
    WriteTraceIfEnabled(info, "BodyPitchWhenMeasured: %.151g", bodyPitch);

    // The roll is the elevation of the line between the two mast positions.
    const C3DCoord across = ms - msBackwards;
    const double roll = WrapAngle(std::atan2(across.z, std::hypot(across.x, across.y)), -kPi);
    const double pitch = WrapAngle(bodyPitch, -kPi);
    WriteUpgradeByte(kDimensions, "LeftMeasureupDefault", 0);
    WriteUpgradeCoord(kDimensions, "LeftMeasureupMast", C3DCoord{0, 0, 0});
    WriteUpgradeCoord(kDimensions, "LeftMeasureupCentreOfRotation", kInvalidCoord);
    WriteUpgradeCoord(kDimensions, "LeftMeasureupBoomPivotRHS", mp);
    WriteUpgradeCoord(kDimensions, "LeftMeasureupBucketTipCentre", mb);
    WriteUpgradeDouble(kDimensions, "LeftMeasureupPitch", pitch);
    WriteUpgradeDouble(kDimensions, "LeftMeasureupRoll", roll);
    WriteUpgradeByte(kDimensions, "RightMeasureupDefault", 0);
    WriteUpgradeCoord(kDimensions, "RightMeasureupMast", ms);
    WriteUpgradeCoord(kDimensions, "RightMeasureupCentreOfRotation", kInvalidCoord);
    WriteUpgradeCoord(kDimensions, "RightMeasureupBoomPivotRHS", mp);
    WriteUpgradeCoord(kDimensions, "RightMeasureupBucketTipCentre", mb);
    WriteUpgradeDouble(kDimensions, "RightMeasureupPitch", pitch);
    WriteUpgradeDouble(kDimensions, "RightMeasureupRoll", roll);
  } else {
    WriteUpgradeByte(kDimensions, "LeftMeasureupDefault", 1);
    WriteUpgradeByte(kDimensions, "RightMeasureupDefault", 1);
  }
  WriteUpgradeCoord(kDimensions, "LeftMeasureupMastOffset", hasMasterOffset ? masterOffset : kDefaultMastOffset);
  WriteUpgradeCoord(kDimensions, "RightMeasureupMastOffset", hasSlaveOffset ? slaveOffset : kDefaultMastOffset);
}

void SplitSingleReceiverMeasureup() {
  WriteUpgradeByte(kDimensions, "MastMountingLocation", 1);
  WriteUpgradeByte(kDimensions, "LeftMastType", 2);
  WriteUpgradeByte(kDimensions, "RightMastType", 0);
  C3DCoord master, masterOffset, bucketTip, boomPivot, centre;
  double pitch = kNoValue, slope = kNoValue;
  const bool complete = ReadUpgradeCoord(kDimensions, "PositionMaster", &master) &&
                        ReadUpgradeCoord(kDimensions, "VectorSingle3DMasterOffset", &masterOffset) &&
                        ReadUpgradeCoord(kDimensions, "PositionBucketTipCentre", &bucketTip) &&
                        ReadUpgradeCoord(kDimensions, "PositionBoomPivotRHS", &boomPivot) &&
                        ReadUpgradeCoord(kDimensions, "PositionCentreOfRotation", &centre) &&
                        ReadUpgradeDouble(kDimensions, "Single3DBodyPitchWhenMeasured", &pitch) &&
                        ReadUpgradeDouble(kDimensions, "Single3DBodySlopeWhenMeasured", &slope);
  if (!complete || IsInvalidCoord(master) || IsInvalidCoord(masterOffset) || IsInvalidCoord(bucketTip) ||
      IsInvalidCoord(boomPivot) || IsInvalidCoord(centre) || pitch == kNoValue || slope == kNoValue)
    return;
  WriteUpgradeByte(kDimensions, "LeftMeasureupDefault", 0);
  WriteUpgradeCoord(kDimensions, "LeftMeasureupMast", master);
  WriteUpgradeCoord(kDimensions, "LeftMeasureupMastOffset", masterOffset);
  WriteUpgradeCoord(kDimensions, "LeftMeasureupCentreOfRotation", centre);
  WriteUpgradeCoord(kDimensions, "LeftMeasureupBoomPivotRHS", boomPivot);
  WriteUpgradeCoord(kDimensions, "LeftMeasureupBucketTipCentre", bucketTip);
  WriteUpgradeDouble(kDimensions, "LeftMeasureupPitch", WrapAngle(pitch, -kPi));
  WriteUpgradeDouble(kDimensions, "LeftMeasureupRoll", WrapAngle(slope, -kPi));
  WriteUpgradeByte(kDimensions, "RightMeasureupDefault", 0);
  for (const char* name : {"RightMeasureupMast", "RightMeasureupMastOffset", "RightMeasureupCentreOfRotation",
                           "RightMeasureupBoomPivotRHS", "RightMeasureupBucketTipCentre"})
    WriteUpgradeCoord(kDimensions, name, kInvalidCoord);
  WriteUpgradeDouble(kDimensions, "RightMeasureupPitch", kNoValue);
  WriteUpgradeDouble(kDimensions, "RightMeasureupRoll", kNoValue);
}

}  // namespace

bool SplitDual3DHexMeasureup(EUpgradeScope) {
  BYTE sensor = 0;
  if (!IsExcavator() || UpgradeValueExists(kDimensions, "LeftMeasureupMast") || !UpgradeKeyExists(kApplication) ||
      !ReadUpgradeByte(kApplication, "MastSensorType", &sensor) || sensor < 1 || sensor > 3)
    return true;
  if (sensor == 1)
    SplitDualReceiverMeasureup();
  else
    SplitSingleReceiverMeasureup();
  for (const char* name : {"VectorMS", "VectorMasterOffset", "VectorSlaveOffset", "VectorMSFacingBackwards", "VectorMP",
                           "VectorMB", "BodyPitchWhenMeasured", "PositionMaster", "VectorSingle3DMasterOffset",
                           "PositionBucketTipCentre", "PositionBoomPivotRHS", "PositionCentreOfRotation",
                           "Single3DBodyPitchWhenMeasured", "Single3DBodySlopeWhenMeasured"})
    DeleteUpgradeValue(kDimensions, name);
  return true;
}

bool UpgradeValveInversion(EUpgradeScope) {
  WORD mask = 0;
  BYTE flag = 0;
  if (ReadUpgradeByte(kControls, "InvertVMValveDirection", &flag)) {
    if (flag != 0) mask = 3;  // both valves of the main lift
    DeleteUpgradeValue(kControls, "InvertVMValveDirection");
  }
  flag = 0;
  if (ReadUpgradeByte(kControls, "InvertSideshiftValveDirection", &flag)) {
    if (flag != 0) mask |= 4;
    DeleteUpgradeValue(kControls, "InvertSideshiftValveDirection");
  }
  if (mask != 0) WriteUpgradeWord(kControls, "ValvesToInvert", mask);
  return true;
}

bool UpgradeSystemTypeSettings(EUpgradeScope) {
  BYTE existing = 0;
  if (!UpgradeKeyExists(kMachine) || !UpgradeKeyExists(kDimensions) || !UpgradeKeyExists(kApplication) ||
      ReadUpgradeByte(kApplication, "SystemType", &existing))
    return true;
  BYTE type = 0, m = 0, lt = 0, rt = 0, s = 0, mainFall = 0, rotation = 0, crossSlope = 0;
  if (!ReadMachineType(&type) || !ReadUpgradeByte(kDimensions, "MastMountingLocation", &m) ||
      !ReadUpgradeByte(kDimensions, "LeftMastType", &lt) || !ReadUpgradeByte(kDimensions, "RightMastType", &rt) ||
      !ReadUpgradeByte(kApplication, "MastSensorType", &s) ||
      !ReadUpgradeByte(kApplication, "HasMainFallSensor", &mainFall) ||
      !ReadUpgradeByte(kApplication, "HasBladeRotationSensor", &rotation) ||
      !ReadUpgradeByte(kApplication, "HasBladeCrossSlopeSensor", &crossSlope))
    return true;
  const bool left = m == 1 || m == 5 || m == 6 || m == 7;
  const bool centre = m == 3;
  const bool right = m == 2 || m == 5 || m == 6 || m == 7;
  BYTE allow = 0;
  int systemType = -1;  // none
  // The first of left, centre and right that applies gives the system type.
  auto bySide = [&](int leftType, int centreType, int rightType) {
    if (left) systemType = leftType;
    else if (centre) systemType = centreType;
    else if (right) systemType = rightType;
  };
  switch (s) {
    case 0: systemType = type == eGrader && crossSlope != 0 && mainFall != 0 && rotation != 0 ? 32 : 25; break;
    case 1:
      systemType = lt == 3 ? 27 : rt == 3 ? 28 : 0;
      break;
    case 2:
      bySide(lt == 3 ? 29 : 1, lt == 3 ? 31 : 3, rt == 3 ? 30 : 2);
      if (systemType < 0) systemType = 4;
      break;
    case 3: {
      BYTE qyjType = 0;
      if (!UpgradeKeyExists(kQYJ) || !ReadUpgradeByte(kQYJ, "QYJType", &qyjType)) return true;
      if (qyjType == 1) {
        allow = 1;
        bySide(8, 10, 9);
      } else {
        bySide(5, 7, 6);
      }
      break;
    }
    case 4:
      bySide(lt == 3 ? 15 : 12, lt == 3 ? 17 : 14, rt == 3 ? 16 : 13);
      break;
    case 5:
      systemType = 11;
      break;
    default:
      break;
  }
  if (systemType >= 0) WriteUpgradeByte(kApplication, "SystemType", static_cast<BYTE>(systemType));
  WriteUpgradeByte(kApplication, "AllowQYJSupport", allow);
  return true;
}

bool UpgradeMastMountingLocation(EUpgradeScope) {
  if (!UpgradeKeyExists(kMachine) || !UpgradeKeyExists(kDimensions) || !IsExcavator()) return true;
  WriteUpgradeByte(kDimensions, "MastMountingLocation", 5);
  WriteUpgradeByte(kDimensions, "LeftMastType", 2);
  WriteUpgradeByte(kDimensions, "RightMastType", 2);
  return true;
}

bool UpgradeMeasureupMethod(EUpgradeScope) {
  BYTE sensor = 0, method = 0;
  if (!UpgradeKeyExists(kDimensions) || !UpgradeKeyExists(kApplication) ||
      !ReadUpgradeByte(kApplication, "MastSensorType", &sensor) ||
      !ReadUpgradeByte(kDimensions, "KJ205MeasureupMethod", &method) || method != 0)
    return true;
  if (sensor == 1 || sensor == 2) {
    method = 3;
  } else if (sensor == 3) {
    BYTE qyjType = 0;
    if (!ReadUpgradeByte(kQYJ, "QYJType", &qyjType)) return true;
    if (qyjType == 2) method = 4;
  }
  WriteUpgradeByte(kDimensions, "KJ205MeasureupMethod", method);
  return true;
}

bool UpgradeLanguageSetting(EUpgradeScope) {
  static const struct {
    const char* section;
    const char* name;
  } kLanguageValues[] = {{"", "SelectedLanguage"}, {"Common\\Application", "LanguageResource"}};
  for (const auto& value : kLanguageValues) {
    const std::string path = GetSettingsKeyPath(value.section);
    std::string text;
    if (ReadRegistryString(path, value.name, &text)) WriteRegistryString(path, value.name, GetFileNameFromPath(text));
  }
  return true;
}

bool MoveAppSettingsKey(EUpgradeScope) {
  const std::string old = GetSettingsKeyPath("Common\\Application\\AppSettings");
  if (RegistryKeyExists(old)) CopyAllValues(old, GetSettingsKeyPath("Common\\AppSettings"));
  return true;
}
