/*
 * Takes a snapshot of the excavator's settings and, as a separate step, turns stored calibration
 * observations into sensor zero offsets. ReadExcavatorConfiguration fills one structure through
 * small lookup helpers that give kNoValue or an empty set for a missing entry, so gaps reach the
 * caller as data and not as errors. The machine facts are read first because a later dimension
 * read depends on them. The offset methods use no settings themselves: the caller hands them
 * observations and lengths, normally from such a snapshot. No state is held here between calls, so
 * a changed setting shows only in the next snapshot.
 */
#include "Kelvor/position/ExcavatorConfiguration.h"

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/ArmModuleCalibration.h"
#include "Kelvor/position/KV655Calibration.h"
#include "SharedLib/trace/Trace.h"
#include "settings/KeySet.h"

namespace {

// A missing key gives kNoValue, which keeps "not configured" distinct from a stored 0.
double StoreDouble(const char* name) {
  store::CKeyID<double> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : kNoValue;
}

// Takes the name without its prefix: Hex("StickLength_BG") looks up
// Machine.Dimensions.Hex.StickLength_BG.
double Hex(const char* name) { return StoreDouble((std::string("Machine.Dimensions.Hex.") + name).c_str()); }

// The section key is tested before it is dereferenced. Without the key or the entry the set is
// empty, which SensorZeroOffset later turns into an offset of 0.
CKV655CalibrationObservations Observations(const CRegEntryID& id) {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  return key && HasSettingsEntry(ESection::eDimensions, id) ? key->GetKV655CalibrationObservations(id)
                                                            : CKV655CalibrationObservations{};
}

// The entry's presence is tested first, so an absent one gives kNoValue whatever ReadDouble would
// return for it.
double DimensionDouble(const CRegEntryID& id) {
  return HasSettingsEntry(ESection::eDimensions, id) ? ReadDouble(ESection::eDimensions, id) : kNoValue;
}

}  // namespace

// Writes into a structure that already holds its defaults, and d must not be null. Each entry is
// tested on its own, so with only the mode stored, recording stays off and the threshold stays
// 0.1.
void ReadTerrainRecording(CExcavatorDimensions* d) {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* coverage = registry ? registry->GetCoverageRegKey() : nullptr;
  if (!coverage) return;
  if (coverage->GetBoolEntry(regid::Coverage::TerrainRecordingOnStatus))
    d->m_bTerrainRecordingOn = coverage->GetBool(regid::Coverage::TerrainRecordingOnStatus);
  if (coverage->GetByteEntry(regid::Coverage::TerrainRecordingMode))
    d->m_nTerrainRecordingMode = coverage->GetByte(regid::Coverage::TerrainRecordingMode);
  if (coverage->GetDoubleEntry(regid::Coverage::TerrainArmReachVelocityThreshold))
    d->m_dTerrainReachThreshold = coverage->GetDouble(regid::Coverage::TerrainArmReachVelocityThreshold);
}

// The prefix carries no trailing dot. Child "3" of Machine.Dimensions.Hex.N7W3BoomCalibration
// gives the record prefix Machine.Dimensions.Hex.N7W3BoomCalibration.3. to which the field names
// are added. A record lacking a field is still kept, with kNoValue in that place, so the result
// has one observation per child key.
CArmModuleObservations ReadArmModuleObservations(const std::string& prefix) {
  // Every stored group is read, in the store's order, so that a table with a gap in its numbering
  // (an edited or imported backup) keeps all its observations.
  CArmModuleObservations observations;
  for (const std::string& child : store::ListChildKeyNames(store::GetAppSettings(), prefix)) {
    const std::string record = prefix + "." + child + ".";
    CArmModuleObservation o;
    o.m_dReading = StoreDouble((record + "SensorReading").c_str());
    o.m_dHeight = StoreDouble((record + "HeightMeasurement").c_str());
    o.m_dBodyPitch = StoreDouble((record + "BodyPitchReading").c_str());
    observations.push_back(o);
  }
  return observations;
}

CExcavatorConfiguration ReadExcavatorConfiguration() {
  CExcavatorConfiguration c;
  CExcavatorMachineFacts& f = c.m_facts;
  f.m_bHasVABoom = IsExcavatorVABoom();
  f.m_bBackhoeWithExtendableStick = HasExtendableStick();
  f.m_b2DSetup = !Is3DSystem();
  const int mast = GetMastSensorType();
  // A 2D set-up clears both this and the total station flag, whatever mast sensor type is stored.
  // In 3D, type 2 sets this one and type 3 the other; any other type leaves both false.
  f.m_bGNSSSetup = !f.m_b2DSetup && (mast == 1 || mast == 2);
  f.m_bTotalStationSetup = !f.m_b2DSetup && mast == 3;
  f.m_bDualAntenna = IsDualGNSS();
  f.m_bSingleSensor = IsSingleGNSSOrTotalStation();
  f.m_bRotationGuidanceOn = IsExcavatorRotationGuidanceOn();
  f.m_bRotationGuidanceFull = IsExcavatorRotationGuidanceFull();
  f.m_bLaserAugmentation = IsLaserAugmentedSystem();
  f.m_bLaserCatcherConfigured = ReadStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled") != 0;
  // Needs all three conditions, while the configured flag above follows the machine setting alone.
  // A 3D machine with both settings on therefore has it configured but not enabled.
  f.m_bLaserCatcherEnabled =
      f.m_b2DSetup && f.m_bLaserCatcherConfigured && ReadStoreInt("Display.VGSettings.Hex.LaserCatcherEnabled") != 0;

  CExcavatorDimensions& d = c.m_dimensions;
  d.m_nArmSensorType = ReadByte(ESection::eDimensions, regid::Dimensions::ArmSensorType);
  d.m_nBodySensorType = ReadByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor);
  d.m_nBodySensorOrientation = ReadStoreInt("Machine.Dimensions.Hex.BodySensorOrientation");
  // The body sensor angles are stored outside the Hex group, so they need the full key name.
  d.m_dBodyPitchCalibration = StoreDouble("Machine.KV635.KV635PitchCalibrationAngle");
  d.m_dBodyRollCalibration = StoreDouble("Machine.KV635.KV635RollCalibrationAngle");
  d.m_dHalfBoomPivotWidth = Hex("HalfBoomPivotWidth");
  d.m_dCounterweightDistance = Hex("DistanceToCounterweigh");
  d.m_dBoomPivotLateralOffset = Hex("BoomPivotLateralOffset");
  d.m_dBoomPivotReachOffset = Hex("BoomPivotReachOffset");
  d.m_masterAntennaOffset = GetMastTopToPhaseCentre(1);
  d.m_slaveAntennaOffset = GetMastTopToPhaseCentre(2);
  d.AB = Hex("BoomLength_AB");
  // Without a VA boom these two lengths stay kNoValue even if the store still holds values for
  // them.
  if (f.m_bHasVABoom) {
    d.AB1 = Hex("BoomLength_AB1");
    d.B1B = Hex("BoomLength_B1B");
  }
  d.BG = Hex("StickLength_BG");
  d.BL = Hex("LaserCatcherLength_BL");
  d.LM = Hex("LaserCatcherLength_LM");
  d.DG = Hex("ControlLength3_DG");
  d.DF = Hex("ControlLength2_DF");
  d.FH = Hex("LinkLength_FH");
  d.CD = Hex("BucketRam_CD");
  d.ED = Hex("ControlLength1_ED");
  d.CECalibration = Hex("BucketRamCalibration_CE");
  d.FGCalibration = Hex("ControlLength4_FGCalibration");
  d.BJCalibration = Hex("BJ_WithCalibrationBucket");
  d.HGExtension = Hex("HG_Extension_ForCalibrationBucket");
  d.GJCalibration = Hex("BucketLength_GJ_ForCalibrationBucket");
  d.HGCalibration = Hex("StickBucket_HG_ForCalibrationBucket");
  d.m_dEStickExtended = DimensionDouble(regid::Dimensions::EStickExtendedLength_BG);
  d.m_dEStickRange = DimensionDouble(regid::Dimensions::EStickExtensionRange);
  d.m_dEStickRetractedCalibration = DimensionDouble(regid::Dimensions::EStickRetractedCalibration);
  d.m_dEStickExtendedCalibration = DimensionDouble(regid::Dimensions::EStickExtendedCalibration);
  d.m_dLinkPivotAccelerationLimit = DimensionDouble(regid::Dimensions::LinkPivotAccelerationLimit_05Nov2007);
  // Packs four flags into one number: stick and bucket inverted, boom and VA boom not, gives 2 + 4
  // = 6. The bit positions must match those listed at the member's declaration.
  d.m_uInvertBits = (ReadBool(ESection::eDimensions, regid::Dimensions::BoomCalibrateInvert) ? 1u : 0u) |
                    (ReadBool(ESection::eDimensions, regid::Dimensions::kStickCalibrateInvert) ? 2u : 0u) |
                    (ReadBool(ESection::eDimensions, regid::Dimensions::BucketCalibrateInvert) ? 4u : 0u) |
                    (ReadBool(ESection::eDimensions, regid::Dimensions::VABoomCalibrateInvert) ? 8u : 0u);
  // Both these sets and the module tables below are read whatever m_nArmSensorType says; the
  // choice between them is left to the user of the snapshot.
  d.m_boomObservations = Observations(regid::Dimensions::KV655BoomCalibration);
  d.m_boomVAObservations = Observations(regid::Dimensions::KV655BoomCalibration_VA);
  d.m_vaBoomObservations = Observations(regid::Dimensions::KV655VABoomCalibration);
  d.m_stickObservations = Observations(regid::Dimensions::KV655StickCalibration);
  d.m_bucketObservations = Observations(regid::Dimensions::KV655BucketCalibration);
  d.m_moduleBoomObservations = ReadArmModuleObservations("Machine.Dimensions.Hex.N7W3BoomCalibration");
  d.m_moduleStickObservations = ReadArmModuleObservations("Machine.Dimensions.Hex.N7W3StickCalibration");
  d.m_moduleBucketObservations = ReadArmModuleObservations("Machine.Dimensions.Hex.N7W3BucketCalibration");
  d.m_dCabRotationZero = StoreDouble("Operation.VGSettings.2DBench.2dHexRotationBenchOffset");
  d.m_nArmPositionsRequiredAverageTime = ReadStoreInt("Machine.Dimensions.Hex.ArmPositionsRequiredAverageTime");
  ReadTerrainRecording(&d);
  d.m_nLaserReceiverPosition = ReadByte(ESection::eLaserReceiver, regid::LaserReceiver::LaserReceiverPosition);

  // The bucket's values are fetched even when the name is empty, so this flag is what tells
  // whether a bucket was chosen.
  c.m_bBucketSelected = !ReadStoreText("Machine.Dimensions.Hex.ExcavatorBucketName").empty();
  c.m_bucket = GetCurrentExcavatorBucket().GetValues();
  return c;
}

// Without readings the sensor's angle stands as it is; readings that give no angle (a pin distance
// changed under them) are logged by the computation and leave the sensor uncalibrated too.
double CArmSensorCalibration::SensorZeroOffset(const CKV655CalibrationObservations& observations,
                                               const char* sensorName, double memberLength, bool invert) {
  if (observations.m_observations.empty()) return 0;
  // The outcome of the computation is not tested here, so this starting value is what is returned
  // if no angle is written. Zero means the reading is used unshifted.
  double angle = 0;
  kv655::ComputeCalibrationAngle(observations, memberLength, invert, sensorName, &angle);
  return angle;
}

// Without observations the module's readings stand as they are; with observations of which
// none gives an offset there is no offset, and so no arm angle to guide with.
double CArmSensorCalibration::ModuleBoomOffset(const CArmModuleObservations& observations, double ab) {
  // Starts at kNoValue, unlike the angle in SensorZeroOffset, so that a computation that writes
  // nothing is not mistaken for a true offset of 0. The empty case returns 0 before this value can
  // be seen.
  double offset = kNoValue;
  if (observations.empty()) return 0;
  n7w3::ComputeBoomOffset(observations, ab, &offset);
  return offset;
}

// Follows the same rule as the boom offset: 0 for an empty table, kNoValue when no offset results.
// It needs both the boom length and the stick length, in that order; two swapped doubles would
// compile unnoticed.
double CArmSensorCalibration::ModuleStickOffset(const CArmModuleObservations& observations, double ab, double bg) {
  double offset = kNoValue;
  if (observations.empty()) return 0;
  n7w3::ComputeStickOffset(observations, ab, bg, &offset);
  return offset;
}

// Works from the ram's maximum length in place of the arm lengths. A caller must test for kNoValue
// before adding the result to a reading, since 1e308 would swamp it.
double CArmSensorCalibration::ModuleBucketEncoderOffset(const CArmModuleObservations& observations,
                                                        double maxRamLength) {
  double offset = kNoValue;
  if (observations.empty()) return 0;
  n7w3::ComputeBucketOffset(observations, maxRamLength, &offset);
  return offset;
}
