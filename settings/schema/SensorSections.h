#pragma once
// The position sensor sections below Machine: the GNSS receivers and the total station
// (Machine\GPS, Machine\QYJ), the laser receiver, and one section per angle, rotation, mast and
// encoder sensor model. Several blocks and defaults depend on the stored machine type; the
// excavator-only sections (KV635, PB83) are empty on every other machine.

#include "settings/RegKey.h"
#include "settings/schema/SchemaRow.h"

void DeclareGPSSection(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareQYJSection(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareLaserReceiverSection(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareKV83Section(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareKV655Section(CKelvorRegKey* key, CSectionBuildContext& context);
// Also declares the two calibration angle keys "Machine.KV635.*CalibrationAngle" of the key store.
void DeclareKV635Section(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareKV755TiltSection(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareWQ755Section(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareQJ655Section(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareUW755Section(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclarePB83Section(CKelvorRegKey* key, CSectionBuildContext& context);

// Names of the two key-store keys of the body pitch and roll sensor's calibration (radians).
inline constexpr const char* kKV635PitchCalibrationAngleKey = "Machine.KV635.KV635PitchCalibrationAngle";
inline constexpr const char* kKV635RollCalibrationAngleKey = "Machine.KV635.KV635RollCalibrationAngle";

namespace regid::GPS {
extern CRegEntryID GPSCommPort;
extern CRegEntryID GPSDiagnosticsLoggingFrequencyInSeconds;
extern CRegEntryID GPSFixedBaselineTest;
extern CRegEntryID KJ205SlaveKQRID;
extern CRegEntryID KJ205DefaultElevationMask;
extern CRegEntryID KJ225DefaultElevationMask;
extern CRegEntryID MinimumSatellitesForPDOPCalculation;
extern CRegEntryID SkyPlotDataRequestIntervalInSeconds;
extern CRegEntryID SkyPlotRedrawOnReceiverLLHDeltaAngles;
extern CRegEntryID SkyPlotRedrawOnReceiverLLHDeltaHeight;
extern CRegEntryID SkyPlotAlmanacMaximumAgeDays;
extern CRegEntryID SkyPlotAlmanacWarningAgeDays;
extern CRegEntryID GlonassSatellitesUserIncluded;
extern CRegEntryID KJ2x5ErrorStatsFilterLength;
extern CRegEntryID KJ2x5ContinuousLowAccuracyDetectionFilterLength;
extern CRegEntryID KQRsOnGPSBus;
extern CRegEntryID PitchIntervalLength;
extern CRegEntryID PitchLowAccuracyIntervalLength;
extern CRegEntryID PitchIntervalCount;
extern CRegEntryID PitchBuffer;
extern CRegEntryID OrientationIntervalLength;
extern CRegEntryID OrientationIntervalCount;
extern CRegEntryID OrientationLowAccuracyIntervalLength;
extern CRegEntryID MaxOrientationIntervalLength;
extern CRegEntryID OrientationBuffer;
extern CRegEntryID DirectionIsForwards;
extern CRegEntryID DirectionIsLocked;
extern CRegEntryID OrientationBufferGearDirConflictsAllowed;
extern CRegEntryID LowAccPositionIndex;
extern CRegEntryID UseFixedPitch;
extern CRegEntryID AntennaType;
extern CRegEntryID GPSAccuracyCurrentMode;
extern CRegEntryID GPSAccuracyFineSigmaLimit;
extern CRegEntryID GPSAccuracyMediumLimit;
extern CRegEntryID GPSAccuracyCoarseLimit;
extern CRegEntryID GPSAccuracySingleHexMeasureLimit;
extern CRegEntryID GPSSingleHexCORRMSLimit;
extern CRegEntryID GPSAccuracyFineAllowsAuto;
extern CRegEntryID GPSAccuracyMediumAllowsAuto;
extern CRegEntryID GPSAccuracyCoarseAllowsAuto;
extern CRegEntryID GPSAccuracyCoarseAllowsSBAS;
extern CRegEntryID GPSAccuracyErrorStatsScaleFactor;
extern CRegEntryID GPSAccuracyErrorStatsScaleFactor_KJ225;
extern CRegEntryID GPSAccuracyErrorStatsMaxMillisecAge;
extern CRegEntryID GPSTrackingLoopIsLowDynamics;
extern CRegEntryID GPSDualStaticBaseline;
extern CRegEntryID EnableQYJAutoSearch;
extern CRegEntryID SearchWindowWidth;
extern CRegEntryID SearchWindowHeight;
extern CRegEntryID LastSearchWindowTop;
extern CRegEntryID LastSearchWindowBottom;
extern CRegEntryID LastSearchWindowLeft;
extern CRegEntryID LastSearchWindowRight;
extern CRegEntryID FullSearchWindowTop;
extern CRegEntryID FullSearchWindowBottom;
extern CRegEntryID FullSearchWindowLeft;
extern CRegEntryID FullSearchWindowRight;
extern CRegEntryID ModifiedSearchWindowTimeoutInSeconds;
extern CRegEntryID BacksightTimeoutInSeconds;
extern CRegEntryID QYJLockedOnTimeoutInMillisecs;
extern CRegEntryID MastTopToQYJOffset;
extern CRegEntryID MastTopToLurdoOffset;
extern CRegEntryID QYJPrismConstant;
extern CRegEntryID AutoFindTimeout;
extern CRegEntryID TrackingOkTimeout;
extern CRegEntryID TargetFoundTimeout;
extern CRegEntryID SyncTimeInterval;
extern CRegEntryID BatteryLevelTimeInterval;
extern CRegEntryID StartRequestTimeout;
extern CRegEntryID LastQYJStationCoord;
extern CRegEntryID LastQYJStationInstHeight;
extern CRegEntryID TimeoutOnWaitingForRadioSync;
extern CRegEntryID MastTopToDessekOffset;
extern CRegEntryID MastTopToQWKHousingOffset;
extern CRegEntryID MastTopToQWKBottomOffset;
extern CRegEntryID MastTopToMeasureUpToolOffset;
extern CRegEntryID BenchMaximumTiltDeviation;
extern CRegEntryID BenchMaximum3DPosDeviation;
extern CRegEntryID BenchMaximumCEDeviation;
extern CRegEntryID MissingPositionAllowance;
extern CRegEntryID GPSRecordingOn;
extern CRegEntryID BenchHeightAdjustment;
}  // namespace regid::GPS

namespace regid::QYJ {
extern CRegEntryID QYJType;
extern CRegEntryID QYJAccuracyMode;
}  // namespace regid::QYJ

namespace regid::LaserReceiver {
extern CRegEntryID LaserReceiverAttached;
extern CRegEntryID LaserReceiverPosition;
extern CRegEntryID TopOfLaserToMastTop;
extern CRegEntryID LaserReceiverHeight;
extern CRegEntryID LaserReceiverEdgeTolerance;
extern CRegEntryID BenchMaximumStrikeDeviation;
extern CRegEntryID OrientationClockwiseFromNorth;
}  // namespace regid::LaserReceiver

namespace regid::KV83 {
extern CRegEntryID CalibrationRotationTolerance;
extern CRegEntryID PitchSensorCornerFrequency;
extern CRegEntryID ValveCalibrationCornerFrequency;
extern CRegEntryID ValveCalibrationReportingRate;
extern CRegEntryID MeasurementsToAverage;
extern CRegEntryID ValveCalSensitivity;
extern CRegEntryID ValveCalAnalysisWindowSize;
extern CRegEntryID ValveCalMeasurementsToAverage;
}  // namespace regid::KV83

namespace regid::KV655 {
extern CRegEntryID FilterBadPackets;
extern CRegEntryID TiltMeasurementsToAverage_05Nov2007;
extern CRegEntryID BoomFilterMaxDelta;
extern CRegEntryID BoomFilterDampingFactor_05Nov2007;
extern CRegEntryID BoomFilterAveragingRatio_05Nov2007;
extern CRegEntryID VABoomFilterMaxDelta;
extern CRegEntryID VABoomFilterDampingFactor_05Nov2007;
extern CRegEntryID VABoomFilterAveragingRatio_05Nov2007;
extern CRegEntryID StickFilterMaxDelta;
extern CRegEntryID StickFilterDampingFactor_05Nov2007;
extern CRegEntryID StickFilterAveragingRatio_05Nov2007;
extern CRegEntryID BucketFilterMaxDelta;
extern CRegEntryID BucketFilterDampingFactor_05Nov2007;
extern CRegEntryID BucketFilterAveragingRatio_05Nov2007;
extern CRegEntryID KV655NoDataTimeout;
}  // namespace regid::KV655

namespace regid::KV635 {
extern CRegEntryID KV635PitchMeasurementsToAverage;
extern CRegEntryID KV635RollMeasurementsToAverage;
}  // namespace regid::KV635

namespace regid::KV755Tilt {
extern CRegEntryID TiltCalibrationValue;
extern CRegEntryID VCalSensorWindowSize;
extern CRegEntryID VCalSensorMinSettlingTime;
extern CRegEntryID KV755BladeSlopeReportingRateMs;
extern CRegEntryID BladePitchStandardDeviationWhenStationary;
extern CRegEntryID MaximumBladePitchDeltaBeforeWarning;
extern CRegEntryID AlwaysUseBladePitchForMoldboardRoll;
extern CRegEntryID MainfallSensorInverted;
extern CRegEntryID GraderBOGFunctionInstance;
extern CRegEntryID BOGThresholdValue;
extern CRegEntryID KV755FilterCutOffFreq_05Nov2007;
extern CRegEntryID KV755MaxRateOfChangeDegPerSec_05Nov2007;
extern CRegEntryID KV755LagDervGain_05Nov2007;
extern CRegEntryID KV755LagDervFilterCutOffFreq_05Nov2007;
}  // namespace regid::KV755Tilt

namespace regid::WQ755 {
extern CRegEntryID RotationSensorInverted;
}  // namespace regid::WQ755

namespace regid::UW755 {
extern CRegEntryID LeftElectricMastExtensionAtBottom;
extern CRegEntryID RightElectricMastExtensionAtBottom;
extern CRegEntryID MaxQYJEMExtension;
extern CRegEntryID MaxGPSEMExtension;
extern CRegEntryID MaxLaserEMExtension_20070508;
}  // namespace regid::UW755

namespace regid::QJ655 {
extern CRegEntryID LeftQJ655StrikeHeightAt1DBench;
extern CRegEntryID RightQJ655StrikeHeightAt1DBench;
extern CRegEntryID PublishAugmentationCorrection;
}  // namespace regid::QJ655

namespace regid::PB83 {
extern CRegEntryID BoomEncoderLookupTable;
extern CRegEntryID StickEncoderLookupTable;
}  // namespace regid::PB83
