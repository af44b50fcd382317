// The machine facts and settings of the standard calculator, read from the machine object and
// the settings registry.

#include <cmath>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/StandardMachinePositionCalculator.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace {

// Turns degrees into radians. The mast leans and the dip thresholds are stored in degrees, while
// std::tan and the calculator settings take radians.
constexpr double kDegrees = kPi / 180.0;

// The unit vector of (sign tan(lean in), -tan(lean back), 1) of the current bolt hole.
C3DCoord MastUnitVector(bool left, int boltHole) {
  namespace d = regid::Dimensions;
  // Bolt holes count from 1 and the register arrays from 0, so hole 1 reads element 0. There is no
  // range check here: the caller must pass 1 to kBoltHoleCount.
  const int i = boltHole - 1;
  const double in =
      GetMachineDimension(left ? d::LeftUW755LeanInFromBladeTip_n[i] : d::RightUW755LeanInFromBladeTip_n[i]);
  const double back = GetMachineDimension(left ? d::LeftUW755LeanBack_n[i] : d::RightUW755LeanBack_n[i]);
  // With either lean unset, the mast counts as upright. Without this test kNoValue would go into
  // the tangent as if it were an angle.
  if (in == kNoValue || back == kNoValue) return {0, 0, 1};
  // Only the sideways part changes sign between the sides. A left mast leaning 10 degrees in and 5
  // back gives (0.176, -0.087, 1), about (0.173, -0.086, 0.981) once normalised; the right mast
  // gives the same with a negative x.
  C3DCoord v{(left ? 1.0 : -1.0) * std::tan(in * kDegrees), -std::tan(back * kDegrees), 1.0};
  v.Normalise();
  return v;
}

}  // namespace

CStandardMachineFacts ReadStandardMachineFacts() {
  CStandardMachineFacts facts;
  facts.m_nMastSensorType = GetMastSensorType();
  facts.m_nMachineType = ReadMachineType();
  facts.m_bLaserAugmentation = IsLaserAugmentedSystem();
  facts.m_bHasCrossSlopeSensor = HasBladeCrossSlopeSensor();
  facts.m_bHasBladePitchSensor = HasBladePitchSensor();
  facts.m_bHasRotationSensor = HasBladeRotationSensor();
  facts.m_bUsesPitchSensor = HasMainFallSensor();
  facts.m_bHasBladeOnGroundSensor = HasBladeOnGroundSensor();
  facts.m_bUsesBladePitchSensor = IsUsingBladePitchSensor();
  facts.m_bUsesMainFallSensor = IsUsingMainFallSensor();
  facts.m_bLeftElectricMast = IsLeftMastUW755();
  facts.m_bRightElectricMast = IsRightMastUW755();
  facts.m_bLeftMastFitted = IsLeftMastFitted();
  facts.m_bRightMastFitted = IsRightMastFitted();
  facts.m_bHasQJ655Mast = HasQJ655Mast();
  facts.m_bRightMastQJ655 = IsRightMastQJ655();
  // Has3DSensor is asked of the object being filled, so this line stays below the assignments
  // above. Mounting location 4 without a 3D sensor does not count as body mounted.
  facts.m_bBodyMounted = facts.Has3DSensor() && GetCurrentMastMountingLocation() == 4;
  // 31 and 30 are the kinds under which the device set registers its blade pitch and blade slope
  // handlers. The flags are inverted: true means the device is not OK.
  facts.m_bBladePitchDeviceMissing = !IsDeviceOk(31);
  facts.m_bCrossSlopeDeviceMissing = !IsDeviceOk(30);
  if (GetSectionKey(ESection::eControls))
    facts.m_bValveModule8 = ReadByte(ESection::eControls, regid::Controls::ValveModule) == 8;
  if (GetSectionKey(ESection::eQYJ)) facts.m_nQYJType = ReadByte(ESection::eQYJ, regid::QYJ::QYJType);
  // Without a registry the side code keeps its initial value.
  if (const CRegistry* registry = GetRegistry())
    facts.m_nMastSideCode = GetRegistryMachineFacts().GetMastSideCode(*registry);
  // The rotation flag and the height flag below are functions, not values: each call asks for the
  // current machine again, so they follow changes made after the facts were read. The shared
  // pointer holds the machine during the call, and with no machine the answer is false.
  facts.m_rotationFlag = [] {
    std::shared_ptr<const CMachine> machine = GetMachine();
    return machine && machine->m_bladeAngleVariable.Get();
  };
  facts.m_singleSideHeightSuppressed = [] {
    std::shared_ptr<const CMachine> machine = GetMachine();
    return machine && machine->m_ovalTracks.Get();
  };
  facts.m_isDeviceRequired = [](int device) { return GetMachineFeatureState(device) == 2; };
  return facts;
}

// Leaves both fields as they are when there is no registry or no coverage key, so the caller's
// defaults survive.
void ReadTerrainRecording(CStandardCalculatorSettings* settings) {
  const CRegistry* registry = GetRegistry();
  const CKelvorRegKey* coverage = registry ? registry->GetCoverageRegKey() : nullptr;
  if (!coverage) return;
  settings->m_bTerrainRecordingOn = coverage->GetBool(regid::Coverage::TerrainRecordingOnStatus);
  settings->m_nTerrainRecordingMode = coverage->GetByte(regid::Coverage::TerrainRecordingMode);
}

CStandardCalculatorSettings ReadStandardCalculatorSettings(const CStandardMachineFacts& facts) {
  namespace d = regid::Dimensions;
  namespace c = regid::Controls;
  CStandardCalculatorSettings settings;
  // Each section is looked up before it is read; when one is absent, its settings keep the values
  // the structure starts with.
  if (GetSectionKey(ESection::eDimensions)) {
    settings.m_dMachineFrontForwardOfBlade = ReadDouble(ESection::eDimensions, d::MachineFrontForwardOfBlade);
    settings.m_dMachineBodyBackFromBlade = ReadDouble(ESection::eDimensions, d::MachineBodyBackFromBlade);
    int hole = 1;
    // Only grader family machines store a current bolt hole. Other types use hole 1, the first
    // element of the lean arrays.
    const bool perHole = IsGraderFamilyType(facts.m_nMachineType);
    if (perHole) hole = ReadByte(ESection::eDimensions, d::CurrentBoltHole);
    // A stored hole of 0, or one past the count, would index outside the lean arrays. The mast
    // vectors then keep their initial values.
    const bool valid = hole >= 1 && hole <= d::kBoltHoleCount;
    if (facts.Has3DSensor() && facts.m_nMachineType != eKWOBLTTT && valid) {
      settings.m_leftMastUnitVector = MastUnitVector(true, hole);
      settings.m_rightMastUnitVector = MastUnitVector(false, hole);
    }
  }
  if (GetSectionKey(ESection::eControls)) {
    settings.m_dSpeedFilterCutoff = ReadDouble(ESection::eControls, c::MachineSpeedFilterCutoff_05Nov2007);
    // Stored in degrees and kept in radians: 3 becomes about 0.0524.
    settings.m_dHighDipThreshold = ReadDouble(ESection::eControls, c::HighRotationDipReductionThreshold) * kDegrees;
    settings.m_dLowDipThreshold = ReadDouble(ESection::eControls, c::LowRotationDipReductionThreshold) * kDegrees;
    settings.m_bDipHighLowMethod = ReadBool(ESection::eControls, c::RotationDipReductionHighLowMethod);
    // This is the plain setting; the receiver check after this block can still turn it off.
    settings.m_bDipReductionEnabled = ReadBool(ESection::eControls, c::BladeSlopeDipReduction);
    // The entry must exist and hold 1; any other value, or no entry, gives false.
    settings.m_bControlsRollSource = HasSettingsEntry(ESection::eControls, c::ControlsRollSource_05Nov2007) &&
                                     ReadByte(ESection::eControls, c::ControlsRollSource_05Nov2007) == 1;
  }
  // Dip reduction serves only a single receiver or a total station.
  if (!facts.IsOneReceiver() && !facts.IsTotalStation()) settings.m_bDipReductionEnabled = false;
  if (GetSectionKey(ESection::eCommonApplication))
    settings.m_bUseBladeRollInAutos =
        ReadBool(ESection::eCommonApplication, regid::CommonApplication::UseBladeRollInAutos);
  if (facts.m_nMachineType == eGeneric && GetSectionKey(ESection::eGPS))
    settings.m_bUseFixedPitch = ReadBool(ESection::eGPS, regid::GPS::UseFixedPitch);
  // Any stored position other than 1 gives true.
  if (facts.m_bLaserAugmentation && GetSectionKey(ESection::eLaserReceiver))
    settings.m_bLaserReceiverPosition =
        ReadByte(ESection::eLaserReceiver, regid::LaserReceiver::LaserReceiverPosition) != 1;
  // The 3D bench's sample limits; without an entry the schema's default stays.
  if (HasSettingsEntry(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation))
    settings.m_dBenchMaximumTiltDeviation = ReadDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation);
  if (HasSettingsEntry(ESection::eGPS, regid::GPS::BenchMaximum3DPosDeviation))
    settings.m_benchMaximum3DPosDeviation = ReadCoord(ESection::eGPS, regid::GPS::BenchMaximum3DPosDeviation);
  if (HasSettingsEntry(ESection::eLaserReceiver, regid::LaserReceiver::BenchMaximumStrikeDeviation))
    settings.m_dBenchMaximumStrikeDeviation =
        ReadDouble(ESection::eLaserReceiver, regid::LaserReceiver::BenchMaximumStrikeDeviation);
  ReadTerrainRecording(&settings);
  if (GetSectionKey(ESection::eKV755Tilt))
    settings.m_dBOGThreshold = ReadDouble(ESection::eKV755Tilt, regid::KV755Tilt::BOGThresholdValue);
  return settings;
}
