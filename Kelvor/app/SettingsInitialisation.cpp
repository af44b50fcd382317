// The settings step of start-up: refuse or wipe settings of a newer release, import registry
// files, upgrade older settings, build and validate the registry object, make the machine
// configuration consistent and apply the simulation machines and the display-unit overrides.

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "Kelvor/app/AppDependencies.h"
#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/SettingsAccessorServices.h"
#include "Kelvor/app/VerticalGuidanceServices.h"
#include "Kelvor/machine/DeviceRules.h"
#include "Kelvor/machine/MachineDeviceList.h"
#include "Kelvor/machine/MachineRegistryFacts.h"
#include "Kelvor/training/TrainingExcavatorArm.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/trace/Trace.h"
#include "settings/AppSettings.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/RegistryHelpers.h"
#include "settings/dialog/ToolkitChangeSet.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/upgrade/RegistryUpgrader.h"

namespace {

constexpr BYTE kNoStoredMachineType = 40;
constexpr int kConfigurationMachine = 0;
constexpr int kConfigurationOperator = 1;
constexpr int kConfigurationProgramKey = 2;

// The machine type's name in the start-up log; empty for "no machine type" and unknown codes.
const char* MachineTypeName(BYTE type) {
  return IsKnownMachineType(type) && type != eNoMachineType ? GetMachineTypeName(type) : "";
}

bool IsOneOf(BYTE value, std::initializer_list<BYTE> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The settings of the simulation machines, one row a value, grouped by machine. The machines on
// simulated receivers also write their system type, its mast sensor type and its current mast
// mounting (two receivers on the blade: 3D dual GPS; the single-receiver dozer's one in the cab;
// the compactor's one in the centre): a control box whose settings start as another system (type
// 2's sonic 2D dozer) would otherwise simulate receivers for a machine that guides by none. The
// total-station grader tracks one target on its right mast (system type 9) with the tracking
// total station that a radio module on the harness reaches (QYJ type 1).
enum class ESection { eMachineApplication, eDimensions, eControls, eRadio, eCoverage, eKV83, eKV655, eQYJ };
enum class EKind { eBool, eByte, eDouble };
struct SSimulationValue {
  int m_code;
  ESection m_section;
  CRegEntryID* m_id;
  EKind m_kind;
  double m_value;
};

namespace MA = regid::MachineApplication;
namespace D = regid::Dimensions;
namespace C = regid::Controls;
using S = ESection;
using K = EKind;
constexpr int kHole1 = 0;  // array element of bolt hole 1
constexpr int kHole7 = 6;  // array element of bolt hole 7

const BYTE kSimulationMachineTypes[6] = {eDozer, eGrader, eGrader, eDozer, eExcavator, eSoilCompactor};

// clang-format off
const SSimulationValue kSimulationValues[] = {
    {1, S::eMachineApplication, &MA::HasMainFallSensor, K::eBool, 0},
    {1, S::eMachineApplication, &MA::SystemType, K::eByte, 0},
    {1, S::eMachineApplication, &MA::MastSensorType, K::eByte, 1},
    {1, S::eDimensions, &D::CurrentMastMountingLocation, K::eByte, 5},
    {1, S::eMachineApplication, &MA::HasBladeCrossSlopeSensor, K::eBool, 0},
    {1, S::eMachineApplication, &MA::HasBladePitchSensor, K::eBool, 0},
    {1, S::eMachineApplication, &MA::HasBladeRotationSensor, K::eBool, 0},
    {1, S::eControls, &C::ControlledValves, K::eByte, 0},
    {1, S::eDimensions, &D::LeftMastType, K::eByte, 2},
    {1, S::eDimensions, &D::RightMastType, K::eByte, 2},
    {1, S::eDimensions, &D::MastMountingLocation, K::eByte, 5},
    {1, S::eDimensions, &D::VariableBladeAngle, K::eBool, 0},
    {1, S::eDimensions, &D::LeftMastTopHeightAboveBolts_n[kHole1], K::eDouble, 3.423352},
    {1, S::eDimensions, &D::LeftAntennaInFromBladeTip_n[kHole1], K::eDouble, 0.482783},
    {1, S::eDimensions, &D::LeftAntennaBackFromCuttingEdgeBolts_n[kHole1], K::eDouble, 0.616569},
    {1, S::eDimensions, &D::RightMastTopHeightAboveBolts_n[kHole1], K::eDouble, 3.418419},
    {1, S::eDimensions, &D::RightAntennaInFromBladeTip_n[kHole1], K::eDouble, 0.444027},
    {1, S::eDimensions, &D::RightAntennaBackFromCuttingEdgeBolts_n[kHole1], K::eDouble, 0.625649},
    {1, S::eDimensions, &D::BladeHeight, K::eDouble, 1.0},
    {1, S::eDimensions, &D::BladeWidth, K::eDouble, 3.49},
    {1, S::eDimensions, &D::CuttingEdgeDepth, K::eDouble, 0},
    {1, S::eDimensions, &D::CuttingEdgeAngle, K::eDouble, 0},

    {2, S::eMachineApplication, &MA::HasMainFallSensor, K::eBool, 0},
    {2, S::eMachineApplication, &MA::SystemType, K::eByte, 0},
    {2, S::eMachineApplication, &MA::MastSensorType, K::eByte, 1},
    {2, S::eDimensions, &D::CurrentMastMountingLocation, K::eByte, 5},
    {2, S::eMachineApplication, &MA::HasBladeCrossSlopeSensor, K::eBool, 0},
    {2, S::eMachineApplication, &MA::HasBladePitchSensor, K::eBool, 0},
    {2, S::eMachineApplication, &MA::HasBladeRotationSensor, K::eBool, 0},
    {2, S::eControls, &C::ControlledValves, K::eByte, 0},
    {2, S::eDimensions, &D::LeftMastType, K::eByte, 2},
    {2, S::eDimensions, &D::RightMastType, K::eByte, 2},
    {2, S::eDimensions, &D::MastMountingLocation, K::eByte, 5},
    {2, S::eDimensions, &D::CurrentBoltHole, K::eByte, 7},
    {2, S::eDimensions, &D::ReferenceBoltHole, K::eByte, 7},
    {2, S::eDimensions, &D::BoltHoleDefined_n[kHole7], K::eBool, 1},
    {2, S::eDimensions, &D::LeftMastTopHeightAboveBolts_n[kHole7], K::eDouble, 4.776803},
    {2, S::eDimensions, &D::LeftAntennaBackFromCuttingEdgeBolts_n[kHole7], K::eDouble, 0.092008},
    {2, S::eDimensions, &D::LeftAntennaInFromBladeTip_n[kHole7], K::eDouble, -0.265108},
    {2, S::eDimensions, &D::RightMastTopHeightAboveBolts_n[kHole7], K::eDouble, 4.776798},
    {2, S::eDimensions, &D::RightAntennaBackFromCuttingEdgeBolts_n[kHole7], K::eDouble, 0.092031},
    {2, S::eDimensions, &D::RightAntennaInFromBladeTip_n[kHole7], K::eDouble, -0.264981},
    {2, S::eDimensions, &D::BladeHeight, K::eDouble, 1.245729},
    {2, S::eDimensions, &D::BladeWidth, K::eDouble, 7.289381},
    {2, S::eDimensions, &D::CuttingEdgeDepth, K::eDouble, 0},
    {2, S::eDimensions, &D::CuttingEdgeAngle, K::eDouble, 0},
    {2, S::eControls, &C::ValvePivotDistance, K::eDouble, 1.396},
    {2, S::eControls, &C::AFrameDistance, K::eDouble, 2.5},

    {3, S::eMachineApplication, &MA::SystemType, K::eByte, 9},
    {3, S::eMachineApplication, &MA::MastSensorType, K::eByte, 3},
    {3, S::eDimensions, &D::CurrentMastMountingLocation, K::eByte, 2},
    {3, S::eQYJ, &regid::QYJ::QYJType, K::eByte, 1},
    {3, S::eMachineApplication, &MA::HasMainFallSensor, K::eBool, 0},
    {3, S::eMachineApplication, &MA::HasBladeCrossSlopeSensor, K::eBool, 1},
    {3, S::eMachineApplication, &MA::HasBladePitchSensor, K::eBool, 0},
    {3, S::eMachineApplication, &MA::HasBladeRotationSensor, K::eBool, 1},
    {3, S::eControls, &C::ControlledValves, K::eByte, 0},
    {3, S::eRadio, &regid::Radio::MachineRadioType, K::eByte, 2},
    {3, S::eDimensions, &D::LeftMastType, K::eByte, 0},
    {3, S::eDimensions, &D::RightMastType, K::eByte, 2},
    {3, S::eDimensions, &D::MastMountingLocation, K::eByte, 2},
    {3, S::eDimensions, &D::CurrentBoltHole, K::eByte, 7},
    {3, S::eDimensions, &D::ReferenceBoltHole, K::eByte, 7},
    {3, S::eDimensions, &D::BoltHoleDefined_n[kHole7], K::eBool, 1},
    {3, S::eDimensions, &D::LeftMastTopHeightAboveBolts_n[kHole7], K::eDouble, 6.526242},
    {3, S::eDimensions, &D::LeftAntennaBackFromCuttingEdgeBolts_n[kHole7], K::eDouble, 0.019932},
    {3, S::eDimensions, &D::LeftAntennaInFromBladeTip_n[kHole7], K::eDouble, 0.082048},
    {3, S::eDimensions, &D::RightMastTopHeightAboveBolts_n[kHole7], K::eDouble, 7.082246},
    {3, S::eDimensions, &D::RightAntennaBackFromCuttingEdgeBolts_n[kHole7], K::eDouble, 0.019909},
    {3, S::eDimensions, &D::RightAntennaInFromBladeTip_n[kHole7], K::eDouble, 0.395075},
    {3, S::eDimensions, &D::BladeHeight, K::eDouble, 1.245729},
    {3, S::eDimensions, &D::BladeWidth, K::eDouble, 7.57},
    {3, S::eDimensions, &D::CuttingEdgeDepth, K::eDouble, 0},
    {3, S::eDimensions, &D::CuttingEdgeAngle, K::eDouble, 0},
    {3, S::eControls, &C::ValvePivotDistance, K::eDouble, 1.396},
    {3, S::eControls, &C::AFrameDistance, K::eDouble, 2.5},

    {4, S::eMachineApplication, &MA::HasMainFallSensor, K::eBool, 0},
    {4, S::eMachineApplication, &MA::HasBladeCrossSlopeSensor, K::eBool, 0},
    {4, S::eMachineApplication, &MA::HasBladePitchSensor, K::eBool, 0},
    {4, S::eMachineApplication, &MA::HasBladeRotationSensor, K::eBool, 0},
    {4, S::eControls, &C::ControlledValves, K::eByte, 0},
    {4, S::eDimensions, &D::LeftMastType, K::eByte, 0},
    {4, S::eDimensions, &D::RightMastType, K::eByte, 0},
    {4, S::eDimensions, &D::MastMountingLocation, K::eByte, 4},
    {4, S::eMachineApplication, &MA::SystemType, K::eByte, 4},
    {4, S::eMachineApplication, &MA::MastSensorType, K::eByte, 2},
    {4, S::eDimensions, &D::CurrentMastMountingLocation, K::eByte, 4},
    {4, S::eDimensions, &D::VariableBladeAngle, K::eBool, 0},
    {4, S::eDimensions, &D::LeftMastTopHeightAboveBolts_n[kHole1], K::eDouble, 4.30797},
    {4, S::eDimensions, &D::LeftAntennaBackFromCuttingEdgeBolts_n[kHole1], K::eDouble, 5.723033},
    {4, S::eDimensions, &D::LeftAntennaInFromBladeTip_n[kHole1], K::eDouble, 1.818714},
    {4, S::eDimensions, &D::BladeWidth, K::eDouble, 3.657627},

    // Two receivers on the body: "3D Dual GPS" on every control box, whose own default may be a
    // 2D type (a 2D excavator neither loads the last design at start nor guides on a plane).
    {5, S::eMachineApplication, &MA::SystemType, K::eByte, 0},
    {5, S::eMachineApplication, &MA::MastSensorType, K::eByte, 1},
    {5, S::eDimensions, &D::ArmSensorType, K::eByte, 1},
    {5, S::eDimensions, &D::LeftMastType, K::eByte, 2},
    {5, S::eDimensions, &D::RightMastType, K::eByte, 2},
    {5, S::eDimensions, &D::MastMountingLocation, K::eByte, 5},
    {5, S::eMachineApplication, &MA::HasMainFallSensor, K::eBool, 0},
    {5, S::eMachineApplication, &MA::HasBladeCrossSlopeSensor, K::eBool, 0},
    {5, S::eMachineApplication, &MA::HasBladePitchSensor, K::eBool, 0},
    {5, S::eMachineApplication, &MA::HasBladeRotationSensor, K::eBool, 0},
    {5, S::eMachineApplication, &MA::Lightbar, K::eByte, 0},
    {5, S::eDimensions, &D::BoomCalibrateInvert, K::eBool, 0},
    {5, S::eDimensions, &D::kStickCalibrateInvert, K::eBool, 0},
    {5, S::eDimensions, &D::ExcavatorBodySensor, K::eByte, 1},
    {5, S::eDimensions, &D::BucketCalibrateInvert, K::eBool, 0},
    {5, S::eDimensions, &D::LeftMeasureupDefault, K::eBool, 0},
    {5, S::eDimensions, &D::RightMeasureupDefault, K::eBool, 0},
    {5, S::eDimensions, &D::LeftMeasureupPitch, K::eDouble, 0},
    {5, S::eDimensions, &D::LeftMeasureupRoll, K::eDouble, 0},
    {5, S::eDimensions, &D::RightMeasureupPitch, K::eDouble, 0},
    {5, S::eDimensions, &D::RightMeasureupRoll, K::eDouble, 0},
    {5, S::eDimensions, &D::BladeHeight, K::eDouble, 0.5},
    {5, S::eDimensions, &D::GPSMachineMeasurementRotationTolerance, K::eByte, 2},
    {5, S::eDimensions, &D::LinkPivotAccelerationLimit_05Nov2007, K::eDouble, 2.5},
    {5, S::eKV83, &regid::KV83::MeasurementsToAverage, K::eByte, 1},
    {5, S::eKV655, &regid::KV655::TiltMeasurementsToAverage_05Nov2007, K::eByte, 1},

    {6, S::eMachineApplication, &MA::HasMainFallSensor, K::eBool, 0},
    {6, S::eMachineApplication, &MA::HasBladeCrossSlopeSensor, K::eBool, 1},
    {6, S::eMachineApplication, &MA::HasBladePitchSensor, K::eBool, 0},
    {6, S::eMachineApplication, &MA::HasBladeRotationSensor, K::eBool, 0},
    {6, S::eDimensions, &D::MastMountingLocation, K::eByte, 3},
    {6, S::eMachineApplication, &MA::SystemType, K::eByte, 3},
    {6, S::eMachineApplication, &MA::MastSensorType, K::eByte, 2},
    {6, S::eDimensions, &D::CurrentMastMountingLocation, K::eByte, 3},
    {6, S::eDimensions, &D::LeftMastType, K::eByte, 2},
    {6, S::eDimensions, &D::RightMastType, K::eByte, 0},
    {6, S::eCoverage, &regid::Coverage::TerrainRecordingMode, K::eByte, 6},
    {6, S::eMachineApplication, &MA::IntelligentCompactionSetting, K::eByte, 1},
    {6, S::eDimensions, &D::CentreAntennaBackFromCuttingEdgeBolts_1, K::eDouble, 0.0},
    {6, S::eDimensions, &D::CentreMastTopHeightAboveBolts_1, K::eDouble, 3.6},
    {6, S::eDimensions, &D::CentreAntennaInFromBladeTip_1, K::eDouble, 1.1},
    {6, S::eDimensions, &D::BladeWidth, K::eDouble, 2.2},
    {6, S::eDimensions, &D::BladeHeight, K::eDouble, 1.3},
};
// clang-format on

// The excavator simulator's measure-up points (metres, machine frame: x right, y forward, z up),
// the training layout of the schema's defaults: both sides share the centre of rotation, the
// boom pivot and the bucket tip.
struct SMeasureupPoint {
  CRegEntryID* m_id;
  C3DCoord m_point;
};
constexpr double kExcavatorBoomPivotHeight = 2.2;  // metres
const SMeasureupPoint kExcavatorMeasureup[] = {
    {&D::LeftMeasureupMast, {-1.003, -1.934, 1.3745}},
    {&D::LeftMeasureupMastOffset, {0, 0, 0.1245}},
    {&D::LeftMeasureupCentreOfRotation, {-0.1153, -0.1123, 1.3495}},
    {&D::LeftMeasureupBoomPivotRHS, {0, 0.35, 1.6}},
    {&D::LeftMeasureupBucketTipCentre, {0, 8.2467, -1.5797}},
    {&D::RightMeasureupMast, {-1.5494, 0.0197, 1.3548}},
    {&D::RightMeasureupMastOffset, {0, 0, 0.1245}},
    {&D::RightMeasureupCentreOfRotation, {-0.1153, -0.1123, 1.3495}},
    {&D::RightMeasureupBoomPivotRHS, {0, 0.35, 1.6}},
    {&D::RightMeasureupBucketTipCentre, {0, 8.2467, -1.5797}},
};

void ClearDefaultMeasureups(CKelvorRegKey* dimensions) {
  // A side still marked as holding the schema's default measure-up (the training layout, not
  // this machine) must not guide: its points become the null coordinate and its attitude 0
  // until the side is measured up. The rule needs both sides' flags in the section.
  struct SSide {
    CRegEntryID &m_default, &m_mast, &m_boomPivot, &m_bucketTip, &m_centre, &m_offset, &m_pitch, &m_roll;
  };
  const SSide sides[] = {
      {D::LeftMeasureupDefault, D::LeftMeasureupMast, D::LeftMeasureupBoomPivotRHS, D::LeftMeasureupBucketTipCentre,
       D::LeftMeasureupCentreOfRotation, D::LeftMeasureupMastOffset, D::LeftMeasureupPitch, D::LeftMeasureupRoll},
      {D::RightMeasureupDefault, D::RightMeasureupMast, D::RightMeasureupBoomPivotRHS, D::RightMeasureupBucketTipCentre,
       D::RightMeasureupCentreOfRotation, D::RightMeasureupMastOffset, D::RightMeasureupPitch, D::RightMeasureupRoll},
  };
  if (!dimensions->FindEntry(D::LeftMeasureupDefault) || !dimensions->FindEntry(D::RightMeasureupDefault)) return;
  for (const SSide& side : sides) {
    if (!dimensions->GetBool(side.m_default)) continue;
    dimensions->SetBool(side.m_default, false, eLogIfChanged);
    for (CRegEntryID* point : {&side.m_mast, &side.m_boomPivot, &side.m_bucketTip, &side.m_centre, &side.m_offset})
      dimensions->SetCoord(*point, C3DCoord{}, eLogIfChanged);
    dimensions->SetDouble(side.m_pitch, 0.0, eLogIfChanged);
    dimensions->SetDouble(side.m_roll, 0.0, eLogIfChanged);
  }
}

}  // namespace

bool CKelvorApp::ShowNewerSettingsBox() {
  const int answer = ShowMessageBox("Updating Settings", "The settings file is for a more recent version of the software.",
                                    "Press OK to shut down, or press Esc to reset your settings to defaults.\n\nNote: "
                                    "The Control Box may go blank for some time while settings are reset to defaults.");
  return answer != IDOK;
}

void CKelvorApp::WipeSettings() {
  m_settingsState = eSettingsAllReverted;
  AppLog(eTraceInfo, "Registry re-created");
  const std::string root = GetProgramRootKeyPath();
  // A first start has no settings to delete.
  const std::string key = root.substr(0, root.size() - 1);
  if (RegistryKeyExists(key)) DeleteAllSubkeys(key, "Persistent");
}

bool CKelvorApp::InitialiseRegistry() {
  const CKelvorCommandLineInfo& commandLine = *m_pCommandLine;
  const bool simulating = commandLine.m_nSimMachine != 0;
  const std::string root = GetProgramRootKeyPath();
  // The toolkit's dialogs write their settings into this store's change sets.
  store::RegisterToolkitChangeSets();

  if (GetStoredSettingsVersion() > CurrentRegistryVersion) {
    if (!ShowNewerSettingsBox()) return false;
    WipeSettings();
  }

  BYTE storedMachineType = kNoStoredMachineType;
  if (!ReadRegistryBinary1(root + "Machine", "MachineType", &storedMachineType)) storedMachineType = kNoStoredMachineType;

  if (simulating && RegistryKeyExists(root + "Machine")) DeleteAllSubkeys(root + "Machine");

  // A simulated start writes the training machine over the machine section below; the files the
  // user names are imported after it there, so that their settings win over the training defaults.
  if (!simulating)
    for (const std::string& file : commandLine.m_regFiles)
      if (!ImportRegistryFile(file)) return false;

  CRegistryUpgrader upgrader;
  const DWORD upgrade = upgrader.CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll);
  if (!simulating) {
    bool wipe = upgrade == eRegistryNoVersion;
    if (upgrade == eRegistryUpgraded) m_settingsState = eSettingsUpdated;
    if (upgrade == eRegistryNewer) {
      if (!ShowNewerSettingsBox()) return false;
      wipe = true;
    }
    if (wipe) WipeSettings();
  }

  m_pRegistry = std::make_unique<CRegistry>();
  SetApplicationRegistry(m_pRegistry.get());
  RegisterVerticalGuidanceServices();
  RegisterSettingsAccessorServices();
  // The valve layout (which valve calibration values exist, how the calibration stores its
  // speeds) comes from the machine object, which the validation below builds.
  RegisterMachineRegistryFacts();
  DeclareVerticalGuidanceSettingsKeys();
  m_pRegistry->SetProductTexts(static_cast<DWORD>(GetBrandCode()), m_strProduct, m_strManufacturer);
  m_pRegistry->BuildSections(kNoStoredMachineType, true);
  // A simulation machine is written over the settings before they are checked: they are then
  // validated, made consistent and logged for it, not for the machine they held before (a dozer
  // over a box's excavator, say), and its method is one it can run.
  ApplySimulationMachine();
  if (simulating && !commandLine.m_regFiles.empty()) {
    for (const std::string& file : commandLine.m_regFiles)
      if (!ImportRegistryFile(file)) return false;
    // The import replaced the trees whose keys the program holds open: the key objects open them
    // again and read the imported trees (40: the machine type the settings hold).
    const bool keptOpen = AreRegistryKeysKeptOpen();
    CloseAllRegistryKeys(&GetKelvorRootKey());
    if (keptOpen) KeepRegistryKeysOpen();
    m_pRegistry->BuildSections(kNoStoredMachineType, false);
  }
  ValidateRegistry(1);
  // With every section declared, what none of them accounts for (a setting an older release kept,
  // the sections of another machine type) is deleted, each deletion logged. Persistent is kept.
  m_pRegistry->RemoveUnusedRegistryItems();
  // Settings re-created above need no step of their own for the machine-dependent store key
  // groups: the sections just built declared them afresh.

  struct SUnitOverride {
    bool m_bGiven;
    int m_nCode;
    const char* m_pszKey;
  };
  const SUnitOverride overrides[] = {
      {commandLine.m_bDistanceUnits, commandLine.m_nDistanceUnits, "Display.Units.Distance"},
      {commandLine.m_bGradeUnits, commandLine.m_nGradeUnits, "Display.Units.Grade"},
      {commandLine.m_bCrossfallUnits, commandLine.m_nCrossfallUnits, "Display.Units.Crossfall"},
      {commandLine.m_bSpeedUnits, commandLine.m_nSpeedUnits, "Display.Units.Speed"},
      {commandLine.m_bStationUnits, commandLine.m_nStationUnits, "Display.Units.Station"},
      {commandLine.m_bTemperatureUnits, commandLine.m_nTemperatureUnits, "Display.Units.Temperature"},
  };
  for (const SUnitOverride& unit : overrides) {
    if (!unit.m_bGiven) continue;
    store::CKeyID<int> key;
    if (key.Find(store::GetAppSettings(), unit.m_pszKey)) key.SetValue(unit.m_nCode, nullptr);
  }

  if (commandLine.m_bSetup && commandLine.m_strServer.empty()) m_pCommandLine->m_strServer = "LOCALHOST";
  return true;
}

bool CKelvorApp::ImportRegistryFile(const std::string& path) {
  const size_t name = path.find_last_of("\\/");
  const size_t dot = path.find_last_of('.');
  int kind = -1;
  if (dot != std::string::npos && (name == std::string::npos || dot > name)) {
    const std::string extension = path.substr(dot);
    if (strcasecmp(extension.c_str(), ".REG") == 0) kind = kConfigurationProgramKey;
    if (strcasecmp(extension.c_str(), ".MCH") == 0) kind = kConfigurationMachine;
    if (strcasecmp(extension.c_str(), ".DSP") == 0) kind = kConfigurationOperator;
  }
  bool restored = false;
  if (kind >= 0) {
    const CStorageCardActivity reading(eCardActivityFiles);
    restored = RestoreConfiguration(path, true, kind);
  }
  if (!restored) {
    AppLog(eTraceInfo, "Failed to restore registry settings from \"%s\"", path.substr(0, 200).c_str());
    return false;
  }
  return true;
}

void CKelvorApp::ValidateRegistry(int mode) {
  const int result = m_pRegistry->ValidateEntries(true);
  if (result == 1) AppLog(eTraceInfo, "Registry - validate added new values");
  if (result == 2) AppLog(eTraceWarning, "Some registry values are invalid for this version - these will be set to default values");
  // Settings just reverted to their defaults are reported as such, not as partly reset.
  if ((result == 1 || result == 2) && m_settingsState != eSettingsAllReverted) m_settingsState = eSettingsSomeReset;

  // The operator options list is read from the settings when the main window's set-up menu is
  // made, and again at each reload of the log settings.
  for (CKelvorRegKey* key : {m_pRegistry->GetMachineAppSettingsRegKey(), m_pRegistry->GetCommonAppSettingsRegKey(),
                             m_pRegistry->GetOperationAppSettingsRegKey()})
    if (auto* group = dynamic_cast<CArbitraryEntriesRegKey*>(key)) group->Load(store::GetAppSettings(), nullptr);
  MakeMachineConfigurationConsistent(mode);
  RecreateMachine();
  CheckVerticalGuidanceMethod();
}

void CKelvorApp::MakeMachineConfigurationConsistent(int mode) {
  if (mode == 0) return;
  CKelvorRegKey* machine = m_pRegistry->GetMachineApplicationRegKey();
  CKelvorRegKey* dimensions = m_pRegistry->GetDimensionsRegKey();
  CKelvorRegKey* navigation = m_pRegistry->GetNavigationRegKey();
  const BYTE type = m_pRegistry->GetMachineRegKey()->GetByte(regid::Machine::MachineType);
  const BYTE mastSensorType = machine->GetByte(MA::MastSensorType);

  AppLog(eTraceInfo, "Machine Type: %s", MachineTypeName(type));

  // One receiver (location 4) puts the focus on the centre, except on type 38, whose focus then
  // stays as it is; on any other mounting a centre focus stays only where the machine allows it.
  if (dimensions->GetByte(D::MastMountingLocation) == 4) {
    if (type != eKWOBLTTT) navigation->SetByte(regid::Navigation::BladeFocus, 2, eLogIfChanged);
  } else if (navigation->GetByte(regid::Navigation::BladeFocus) == 2) {
    const bool allowed = IsExcavatorFamilyType(type) || (type == eTowedScraper && mastSensorType == eSingleGNSS);
    if (!allowed) navigation->SetByte(regid::Navigation::BladeFocus, 0, eLogIfChanged);
  }

  if (!IsOneOf(type, {eExcavator, eBackhoeLoader, eGrader, eMillerPlaner, eKWOBLTTT})) {
    CKelvorRegKey* controls = m_pRegistry->GetControlsRegKey();
    const BYTE valves = controls->GetByte(C::ControlledValves);
    controls->SetByte(C::ControlledValves, static_cast<BYTE>(valves & ~2), eLogIfChanged);
  }

  if (!IsOneOf(type, {eGrader, eMillerPlaner, eDozer, eRubberTyreDozer})) {
    if (dimensions->GetByte(D::LeftMastType) != 0) dimensions->SetByte(D::LeftMastType, 2, eLogIfChanged);
    if (dimensions->GetByte(D::RightMastType) != 0) dimensions->SetByte(D::RightMastType, 2, eLogIfChanged);
  }

  {
    // The used devices must satisfy what the machine type and system type require.
    const int systemType = machine->GetByte(MA::SystemType);
    CDeviceSet fixed;
    BuildSystemTypeDevices(fixed, type, systemType);
    CDeviceSet used = machine->GetDeviceSet(MA::UsedDevices);
    AppLog(eTraceInfo, "UsedDevices: %s", used.ToText().c_str());
    AppLog(eTraceInfo, "FixedDevices: %s", fixed.ToText().c_str());
    CDeviceSet machineSet;
    BuildMachineDeviceList(machineSet);
    const CDeviceSet required =
        BuildUsedDevices(type, systemType, machine->GetDeviceSet(MA::PresentDevices), machineSet);
    bool satisfied = !used.empty();
    for (const CDeviceEntry& entry : required) satisfied = satisfied && used.Contains(entry.m_nDeviceCode);
    if (!satisfied) {
      machine->SetDeviceSet(MA::UsedDevices, required, eLogIfChanged);
      used = machine->GetDeviceSet(MA::UsedDevices);
      BuildSystemTypeDevices(fixed, type, systemType);
      AppLog(eTraceInfo, "Updated UsedDevices: %s", used.ToText().c_str());
      AppLog(eTraceInfo, "Updated FixedDevices: %s", fixed.ToText().c_str());
    }
  }

  const BYTE currentLocation = dimensions->GetByte(D::CurrentMastMountingLocation);
  const bool threeD = Is3DMastSensorType(mastSensorType);
  const bool autosBlocked = IsBladeControlMachineType(type) && currentLocation >= 1 && currentLocation <= 3 && threeD &&
                            !machine->GetDeviceSet(MA::UsedDevices).Contains(12) &&
                            !(mastSensorType == eSingleGNSS && type == eTowedScraper);
  machine->SetBool(MA::ConfigAllowsAutos, !autosBlocked, eLogIfChanged);

  if (type == eExcavator) {
    dimensions->SetByte(D::LeftMastType, 2, eLogIfChanged);
    dimensions->SetByte(D::RightMastType, 2, eLogIfChanged);
    dimensions->SetByte(D::MastMountingLocation, 5, eLogIfChanged);
  }

  const BYTE lightbar = machine->GetByte(MA::Lightbar);
  if ((lightbar == 1 && !HasExternalLightbarOption()) || (lightbar == 2 && !HasInternalLightbar())) {
    const BYTE fitted = HasExternalLightbarOption() ? 1 : HasInternalLightbar() ? 2 : 0;
    machine->SetByte(MA::Lightbar, fitted, eLogIfChanged);
  }

  if (IsExcavatorFamilyType(type)) ClearDefaultMeasureups(dimensions);
}

void CKelvorApp::PrepareSimulatedMachine(BYTE machineType) {
  CKelvorRegKey* machine = m_pRegistry->GetMachineRegKey();
  WriteRegistryBinary1(GetProgramRootKeyPath() + "Machine", "MachineType", machineType);
  m_pRegistry->BuildSections(machineType, true);
  m_pRegistry->ValidateEntries(false);
  machine = m_pRegistry->GetMachineRegKey();
  machine->ResetToDefaults();
  machine->SetByte(regid::Machine::MachineType, machineType, eLogAlways);
}

void CKelvorApp::ApplySimulationMachine() {
  const int code = m_pCommandLine->m_nSimMachine;
  if (code < 1 || code > 6) return;
  // Hundreds of values are written here at once: their change lines go to the log as one entry.
  CRegistryChangeLogBatch batch;
  PrepareSimulatedMachine(kSimulationMachineTypes[code - 1]);
  m_pRegistry->GetMachineApplicationRegKey()->SetString(MA::MachineName, "SIMULATOR", eLogAlways);

  for (const SSimulationValue& row : kSimulationValues) {
    if (row.m_code != code) continue;
    CKelvorRegKey* key = nullptr;
    switch (row.m_section) {
      case S::eMachineApplication: key = m_pRegistry->GetMachineApplicationRegKey(); break;
      case S::eDimensions: key = m_pRegistry->GetDimensionsRegKey(); break;
      case S::eControls: key = m_pRegistry->GetControlsRegKey(); break;
      case S::eRadio: key = m_pRegistry->GetRadioRegKey(); break;
      case S::eCoverage: key = m_pRegistry->GetCoverageRegKey(); break;
      case S::eKV83: key = m_pRegistry->GetKV83RegKey(); break;
      case S::eKV655: key = m_pRegistry->GetKV655RegKey(); break;
      case S::eQYJ: key = m_pRegistry->GetQYJRegKey(); break;
    }
    switch (row.m_kind) {
      case K::eBool: key->SetBool(*row.m_id, row.m_value != 0, eLogAlways); break;
      case K::eByte: key->SetByte(*row.m_id, static_cast<BYTE>(row.m_value), eLogAlways); break;
      case K::eDouble: key->SetDouble(*row.m_id, row.m_value, eLogAlways); break;
    }
  }
  if (code == 5) {
    CKelvorRegKey* dimensions = m_pRegistry->GetDimensionsRegKey();
    for (const SMeasureupPoint& point : kExcavatorMeasureup) dimensions->SetCoord(*point.m_id, point.m_point, eLogAlways);
    store::CKeyID<int> boomType;
    if (boomType.Find(store::GetAppSettings(), "Machine.Application.Hex.VABoomType") && boomType.GetValue() != 0)
      dimensions->SetBool(D::VABoomCalibrateInvert, false, eLogAlways);
    // The boom pin's height above the ground (the body stands that far below the boom pivot),
    // which the training machine's geometry adds to the boom pivot's measure-up height.
    store::CKeyID<double> boomPivotHeight;
    if (boomPivotHeight.Find(store::GetAppSettings(), "Machine.Dimensions.Hex.BoomPivotHeight_BC"))
      boomPivotHeight.SetValue(kExcavatorBoomPivotHeight, nullptr);
    training::WriteTrainingExcavatorArm();
  }

  m_pRegistry->GetLasersRegKey()->SetBool(regid::Lasers::UsedForGuidance, false, eLogAlways);
  m_pRegistry->GetLaserReceiverRegKey()->SetBool(regid::LaserReceiver::LaserReceiverAttached, false, eLogAlways);
  m_pRegistry->GetRadioRegKey()->SetByte(regid::Radio::Radio, 0, eLogAlways);
  m_pRegistry->GetMachineApplicationRegKey()->SetBool(MA::WirelessCommsEnabled, false, eLogAlways);
  m_pRegistry->GetMachineApplicationRegKey()->SetByte(MA::WirelessCommsRadioType, 0, eLogAlways);
}
