#include "settings/schema/SensorSections.h"

#include "settings/KeyID.h"
#include "settings/schema/MachineCodes.h"

// Every identifier's C++ name is its stored value name.
#define SENSOR_REGID(name) CRegEntryID name(#name)

namespace regid::GPS {
SENSOR_REGID(GPSCommPort);
SENSOR_REGID(GPSDiagnosticsLoggingFrequencyInSeconds);
SENSOR_REGID(GPSFixedBaselineTest);
SENSOR_REGID(KJ205SlaveKQRID);
SENSOR_REGID(KJ205DefaultElevationMask);
SENSOR_REGID(KJ225DefaultElevationMask);
SENSOR_REGID(MinimumSatellitesForPDOPCalculation);
SENSOR_REGID(SkyPlotDataRequestIntervalInSeconds);
SENSOR_REGID(SkyPlotRedrawOnReceiverLLHDeltaAngles);
SENSOR_REGID(SkyPlotRedrawOnReceiverLLHDeltaHeight);
SENSOR_REGID(SkyPlotAlmanacMaximumAgeDays);
SENSOR_REGID(SkyPlotAlmanacWarningAgeDays);
SENSOR_REGID(GlonassSatellitesUserIncluded);
SENSOR_REGID(KJ2x5ErrorStatsFilterLength);
SENSOR_REGID(KJ2x5ContinuousLowAccuracyDetectionFilterLength);
SENSOR_REGID(KQRsOnGPSBus);
SENSOR_REGID(PitchIntervalLength);
SENSOR_REGID(PitchLowAccuracyIntervalLength);
SENSOR_REGID(PitchIntervalCount);
SENSOR_REGID(PitchBuffer);
SENSOR_REGID(OrientationIntervalLength);
SENSOR_REGID(OrientationIntervalCount);
SENSOR_REGID(OrientationLowAccuracyIntervalLength);
SENSOR_REGID(MaxOrientationIntervalLength);
SENSOR_REGID(OrientationBuffer);
SENSOR_REGID(DirectionIsForwards);
SENSOR_REGID(DirectionIsLocked);
SENSOR_REGID(OrientationBufferGearDirConflictsAllowed);
SENSOR_REGID(LowAccPositionIndex);
SENSOR_REGID(UseFixedPitch);
SENSOR_REGID(AntennaType);
SENSOR_REGID(GPSAccuracyCurrentMode);
SENSOR_REGID(GPSAccuracyFineSigmaLimit);
SENSOR_REGID(GPSAccuracyMediumLimit);
SENSOR_REGID(GPSAccuracyCoarseLimit);
SENSOR_REGID(GPSAccuracySingleHexMeasureLimit);
SENSOR_REGID(GPSSingleHexCORRMSLimit);
SENSOR_REGID(GPSAccuracyFineAllowsAuto);
SENSOR_REGID(GPSAccuracyMediumAllowsAuto);
SENSOR_REGID(GPSAccuracyCoarseAllowsAuto);
SENSOR_REGID(GPSAccuracyCoarseAllowsSBAS);
SENSOR_REGID(GPSAccuracyErrorStatsScaleFactor);
SENSOR_REGID(GPSAccuracyErrorStatsScaleFactor_KJ225);
SENSOR_REGID(GPSAccuracyErrorStatsMaxMillisecAge);
SENSOR_REGID(GPSTrackingLoopIsLowDynamics);
SENSOR_REGID(GPSDualStaticBaseline);
SENSOR_REGID(EnableQYJAutoSearch);
SENSOR_REGID(SearchWindowWidth);
SENSOR_REGID(SearchWindowHeight);
SENSOR_REGID(LastSearchWindowTop);
SENSOR_REGID(LastSearchWindowBottom);
SENSOR_REGID(LastSearchWindowLeft);
SENSOR_REGID(LastSearchWindowRight);
SENSOR_REGID(FullSearchWindowTop);
SENSOR_REGID(FullSearchWindowBottom);
SENSOR_REGID(FullSearchWindowLeft);
SENSOR_REGID(FullSearchWindowRight);
SENSOR_REGID(ModifiedSearchWindowTimeoutInSeconds);
SENSOR_REGID(BacksightTimeoutInSeconds);
SENSOR_REGID(QYJLockedOnTimeoutInMillisecs);
SENSOR_REGID(MastTopToQYJOffset);
SENSOR_REGID(MastTopToLurdoOffset);
SENSOR_REGID(QYJPrismConstant);
SENSOR_REGID(AutoFindTimeout);
SENSOR_REGID(TrackingOkTimeout);
SENSOR_REGID(TargetFoundTimeout);
SENSOR_REGID(SyncTimeInterval);
SENSOR_REGID(BatteryLevelTimeInterval);
SENSOR_REGID(StartRequestTimeout);
SENSOR_REGID(LastQYJStationCoord);
SENSOR_REGID(LastQYJStationInstHeight);
SENSOR_REGID(TimeoutOnWaitingForRadioSync);
SENSOR_REGID(MastTopToDessekOffset);
SENSOR_REGID(MastTopToQWKHousingOffset);
SENSOR_REGID(MastTopToQWKBottomOffset);
SENSOR_REGID(MastTopToMeasureUpToolOffset);
SENSOR_REGID(BenchMaximumTiltDeviation);
SENSOR_REGID(BenchMaximum3DPosDeviation);
SENSOR_REGID(BenchMaximumCEDeviation);
SENSOR_REGID(MissingPositionAllowance);
SENSOR_REGID(GPSRecordingOn);
SENSOR_REGID(BenchHeightAdjustment);
}  // namespace regid::GPS

namespace regid::QYJ {
SENSOR_REGID(QYJType);
SENSOR_REGID(QYJAccuracyMode);
}  // namespace regid::QYJ

namespace regid::LaserReceiver {
SENSOR_REGID(LaserReceiverAttached);
SENSOR_REGID(LaserReceiverPosition);
SENSOR_REGID(TopOfLaserToMastTop);
SENSOR_REGID(LaserReceiverHeight);
SENSOR_REGID(LaserReceiverEdgeTolerance);
SENSOR_REGID(BenchMaximumStrikeDeviation);
SENSOR_REGID(OrientationClockwiseFromNorth);
}  // namespace regid::LaserReceiver

namespace regid::KV83 {
SENSOR_REGID(CalibrationRotationTolerance);
SENSOR_REGID(PitchSensorCornerFrequency);
SENSOR_REGID(ValveCalibrationCornerFrequency);
SENSOR_REGID(ValveCalibrationReportingRate);
SENSOR_REGID(MeasurementsToAverage);
SENSOR_REGID(ValveCalSensitivity);
SENSOR_REGID(ValveCalAnalysisWindowSize);
SENSOR_REGID(ValveCalMeasurementsToAverage);
}  // namespace regid::KV83

namespace regid::KV655 {
SENSOR_REGID(FilterBadPackets);
SENSOR_REGID(TiltMeasurementsToAverage_05Nov2007);
SENSOR_REGID(BoomFilterMaxDelta);
SENSOR_REGID(BoomFilterDampingFactor_05Nov2007);
SENSOR_REGID(BoomFilterAveragingRatio_05Nov2007);
SENSOR_REGID(VABoomFilterMaxDelta);
SENSOR_REGID(VABoomFilterDampingFactor_05Nov2007);
SENSOR_REGID(VABoomFilterAveragingRatio_05Nov2007);
SENSOR_REGID(StickFilterMaxDelta);
SENSOR_REGID(StickFilterDampingFactor_05Nov2007);
SENSOR_REGID(StickFilterAveragingRatio_05Nov2007);
SENSOR_REGID(BucketFilterMaxDelta);
SENSOR_REGID(BucketFilterDampingFactor_05Nov2007);
SENSOR_REGID(BucketFilterAveragingRatio_05Nov2007);
SENSOR_REGID(KV655NoDataTimeout);
}  // namespace regid::KV655

namespace regid::KV635 {
SENSOR_REGID(KV635PitchMeasurementsToAverage);
SENSOR_REGID(KV635RollMeasurementsToAverage);
}  // namespace regid::KV635

namespace regid::KV755Tilt {
SENSOR_REGID(TiltCalibrationValue);
SENSOR_REGID(VCalSensorWindowSize);
SENSOR_REGID(VCalSensorMinSettlingTime);
SENSOR_REGID(KV755BladeSlopeReportingRateMs);
SENSOR_REGID(BladePitchStandardDeviationWhenStationary);
SENSOR_REGID(MaximumBladePitchDeltaBeforeWarning);
SENSOR_REGID(AlwaysUseBladePitchForMoldboardRoll);
SENSOR_REGID(MainfallSensorInverted);
SENSOR_REGID(GraderBOGFunctionInstance);
SENSOR_REGID(BOGThresholdValue);
SENSOR_REGID(KV755FilterCutOffFreq_05Nov2007);
SENSOR_REGID(KV755MaxRateOfChangeDegPerSec_05Nov2007);
SENSOR_REGID(KV755LagDervGain_05Nov2007);
SENSOR_REGID(KV755LagDervFilterCutOffFreq_05Nov2007);
}  // namespace regid::KV755Tilt

namespace regid::WQ755 {
SENSOR_REGID(RotationSensorInverted);
}  // namespace regid::WQ755

namespace regid::UW755 {
SENSOR_REGID(LeftElectricMastExtensionAtBottom);
SENSOR_REGID(RightElectricMastExtensionAtBottom);
SENSOR_REGID(MaxQYJEMExtension);
SENSOR_REGID(MaxGPSEMExtension);
SENSOR_REGID(MaxLaserEMExtension_20070508);
}  // namespace regid::UW755

namespace regid::QJ655 {
SENSOR_REGID(LeftQJ655StrikeHeightAt1DBench);
SENSOR_REGID(RightQJ655StrikeHeightAt1DBench);
SENSOR_REGID(PublishAugmentationCorrection);
}  // namespace regid::QJ655

namespace regid::PB83 {
SENSOR_REGID(BoomEncoderLookupTable);
SENSOR_REGID(StickEncoderLookupTable);
}  // namespace regid::PB83
#undef SENSOR_REGID

namespace {

using namespace regid;

// Excavator (25) and backhoe loader (37): the machines with boom, stick and bucket sensors and
// without blade sensors.

bool ExcavatorOnly(CSectionBuildContext& context) { return IsExcavatorFamilyType(context.StoredMachineType()); }

// Machine types 32 and 39 are the compactors.
SchemaNumber KQRsOnGPSBusDefault(CSectionBuildContext& context) {
  if (context.IsBrand2()) return 0;
  switch (context.StoredMachineType()) {
    case eExcavator:
    case eSoilCompactor:
    case eBackhoeLoader:
    case eAsphaltCompactor: return 0;
    default:
      return 1;
  }
}

// Interval lengths in metres; 36 is the mill/cold planer and trimmer.
SchemaNumber PitchIntervalLengthDefault(CSectionBuildContext& context) {
  return context.StoredMachineType() == eMillerPlaner ? 0.3 : 0.5;
}
SchemaNumber LowAccuracyIntervalLengthDefault(CSectionBuildContext& context) {
  return context.StoredMachineType() == eMillerPlaner ? 0.9 : 1.5;
}

// Rubber tyre dozer, wheel loader, wheel tractor, compactor and asphalt compactor.
SchemaNumber OrientationIntervalLengthDefault(CSectionBuildContext& context) {
  const BYTE type = context.StoredMachineType();
  return IsWheeledOrCompactorType(type) || type == eMillerPlaner ? 0.3 : 0.5;
}
SchemaNumber OrientationIntervalCountDefault(CSectionBuildContext& context) {
  return IsWheeledOrCompactorType(context.StoredMachineType()) ? 3 : 5;
}

// The supervisor's truck has its own antenna type; 65535 means not chosen.
SchemaNumber AntennaTypeDefault(CSectionBuildContext& context) {
  return context.StoredMachineType() == eForemansTruck ? 85 : 65535;
}

SchemaNumber TrackingLoopIsLowDynamicsDefault(CSectionBuildContext& context) {
  return IsExcavatorFamilyType(context.StoredMachineType()) ? 1 : 0;
}

SchemaNumber MainfallSensorInvertedDefault(CSectionBuildContext& context) { return context.IsBrand2() ? 0 : 1; }

SchemaNumber KV755FilterCutOffDefault(CSectionBuildContext& context) {
  return context.StoredMachineType() == eMillerPlaner ? 0.2995 : 0.8995;
}

// Angles in radians, from the schema's one value of pi.
const double kSchemaPi = SchemaPi();
// One more than a full turn: a search window edge that holds it has never been stored.
const double kNoWindowEdge = 2 * kSchemaPi + 1;
const SchemaLimits kWindowEdgeLimits = Limits(0, kNoWindowEdge, 0, kNoWindowEdge);

// Electric mast extensions and sonic tracer strike heights (metres) share the low bound; the
// strike heights reach 10000 times the mast's high bound.
constexpr double kMastExtensionLow = -10000;
constexpr double kMastExtensionHigh = 10000;
constexpr double kStrikeHeightHigh = kMastExtensionHigh * 10000;

// ---- Machine\GPS ----

const SchemaRow kGPSGeneral[] = {
    {&GPS::GPSCommPort, ERegType::Byte, 3, Limits(1, 6, 1, 6), eJxoPort},
    {&GPS::GPSDiagnosticsLoggingFrequencyInSeconds, ERegType::Int32, 0, Limits(0, 2147483647, 0, 2147483647)},
    {&GPS::GPSFixedBaselineTest, ERegType::Bool, 0},
    {&GPS::KJ205SlaveKQRID, ERegType::Byte, 30, Limits(0, 31, 0, 31)},
    {&GPS::KJ205DefaultElevationMask, ERegType::Byte, 13, Limits(0, 90, 0, 90)},
    {&GPS::KJ225DefaultElevationMask, ERegType::Byte, 10, Limits(0, 90, 0, 90)},
    {&GPS::MinimumSatellitesForPDOPCalculation, ERegType::Byte, 4, Limits(1, 40, 0, 100)},
    {&GPS::SkyPlotDataRequestIntervalInSeconds, ERegType::UInt32, 120, Limits(0, 3600, 0, 36000)},
    {&GPS::SkyPlotRedrawOnReceiverLLHDeltaAngles, ERegType::Double, 1e-05, Limits(0, 3.14, 0, 3.14)},
    {&GPS::SkyPlotRedrawOnReceiverLLHDeltaHeight, ERegType::Double, 1, Limits(0, 1000, 0, 1000)},
    {&GPS::SkyPlotAlmanacMaximumAgeDays, ERegType::UInt16, 200, Limits(0, 1000, 0, 1000)},
    {&GPS::SkyPlotAlmanacWarningAgeDays, ERegType::UInt16, 30, Limits(0, 1000, 0, 1000)},
    {&GPS::GlonassSatellitesUserIncluded, ERegType::Bool, 1},
    {&GPS::KJ2x5ErrorStatsFilterLength, ERegType::Byte, 21, Limits(0, 100, 0, 100)},
    {&GPS::KJ2x5ContinuousLowAccuracyDetectionFilterLength, ERegType::Byte, 11, Limits(0, 100, 0, 100)},
};

const SchemaRow kGPSPitch[] = {
    {&GPS::KQRsOnGPSBus, ERegType::Bool, Rule(KQRsOnGPSBusDefault)},
    {&GPS::PitchIntervalLength, ERegType::Double, Rule(PitchIntervalLengthDefault), Limits(0, 100, 0, 100)},
    {&GPS::PitchLowAccuracyIntervalLength, ERegType::Double, Rule(LowAccuracyIntervalLengthDefault),
     Limits(0, 100, 0, 100)},
    {&GPS::PitchIntervalCount, ERegType::Byte, 5, Limits(3, 255, 2, 255)},
    {&GPS::PitchBuffer, ERegType::CoordList, kEmptyDefault},
};

// Not on excavators and backhoe loaders.
const SchemaRow kGPSOrientation[] = {
    {&GPS::OrientationIntervalLength, ERegType::Double, Rule(OrientationIntervalLengthDefault),
     Limits(0.001, 1, 0, 100)},
    {&GPS::OrientationIntervalCount, ERegType::Byte, Rule(OrientationIntervalCountDefault), Limits(3, 25, 2, 255)},
    {&GPS::OrientationLowAccuracyIntervalLength, ERegType::Double, Rule(LowAccuracyIntervalLengthDefault),
     Limits(0.1, 10, 0, 100)},
    {&GPS::MaxOrientationIntervalLength, ERegType::Double, 10, Limits(1, 100, 0, 100)},
    {&GPS::OrientationBuffer, ERegType::CoordList, kEmptyDefault},
    {&GPS::DirectionIsForwards, ERegType::Bool, 0},
    {&GPS::DirectionIsLocked, ERegType::Bool, 0},
    {&GPS::OrientationBufferGearDirConflictsAllowed, ERegType::Int32, 2, Limits(1, 3, 0, 10000)},
    {&GPS::LowAccPositionIndex, ERegType::Int32, 0},
};

// Generic machines only.
const SchemaRow kGPSGeneric[] = {
    {&GPS::UseFixedPitch, ERegType::Bool, 0},
};

const SchemaRow kGPSAccuracy[] = {
    {&GPS::AntennaType, ERegType::UInt32, Rule(AntennaTypeDefault), Limits(0, 65535, 0, 65535)},
    {&GPS::GPSAccuracyCurrentMode, ERegType::Byte, 1, Limits(0, 2, 0, 2)},
    {&GPS::GPSAccuracyFineSigmaLimit, ERegType::Double, 0.03, Limits(0, 100, 0, 100)},
    {&GPS::GPSAccuracyMediumLimit, ERegType::Double, 0.05, Limits(0, 100, 0, 100)},
    {&GPS::GPSAccuracyCoarseLimit, ERegType::Double, 0.1, Limits(0, 100, 0, 100)},
    {&GPS::GPSAccuracySingleHexMeasureLimit, ERegType::Double, 0.05, Limits(0, 100, 0, 100)},
    {&GPS::GPSSingleHexCORRMSLimit, ERegType::Double, 0.15, Limits(0, 1, 0, 1)},
    {&GPS::GPSAccuracyFineAllowsAuto, ERegType::Bool, 1},
    {&GPS::GPSAccuracyMediumAllowsAuto, ERegType::Bool, 1},
    {&GPS::GPSAccuracyCoarseAllowsAuto, ERegType::Bool, 0},
    {&GPS::GPSAccuracyCoarseAllowsSBAS, ERegType::Bool, 0},
    {&GPS::GPSAccuracyErrorStatsScaleFactor, ERegType::Double, 1, Limits(0.001, 100, 0.001, 100)},
    {&GPS::GPSAccuracyErrorStatsScaleFactor_KJ225, ERegType::Double, 1, Limits(0.001, 100, 0.001, 100)},
    {&GPS::GPSAccuracyErrorStatsMaxMillisecAge, ERegType::UInt32, 1500, Limits(1, 100000, 1, 100000)},
};

// Times in milliseconds unless the name says seconds; offsets in metres.
const SchemaRow kGPSTotalStation[] = {
    {&GPS::GPSTrackingLoopIsLowDynamics, ERegType::Bool, Rule(TrackingLoopIsLowDynamicsDefault)},
    {&GPS::GPSDualStaticBaseline, ERegType::Bool, 0},
    {&GPS::EnableQYJAutoSearch, ERegType::Bool, 1},
    {&GPS::SearchWindowWidth, ERegType::Double, 40, Limits(0.01, 1000, 0.01, 1000)},
    {&GPS::SearchWindowHeight, ERegType::Double, 10, Limits(0.01, 1000, 0.01, 1000)},
    {&GPS::LastSearchWindowTop, ERegType::Double, kNoWindowEdge, kWindowEdgeLimits},
    {&GPS::LastSearchWindowBottom, ERegType::Double, kNoWindowEdge, kWindowEdgeLimits},
    {&GPS::LastSearchWindowLeft, ERegType::Double, kNoWindowEdge, kWindowEdgeLimits},
    {&GPS::LastSearchWindowRight, ERegType::Double, kNoWindowEdge, kWindowEdgeLimits},
    {&GPS::FullSearchWindowTop, ERegType::Double, 0, kWindowEdgeLimits},
    {&GPS::FullSearchWindowBottom, ERegType::Double, kSchemaPi, kWindowEdgeLimits},
    {&GPS::FullSearchWindowLeft, ERegType::Double, 0, kWindowEdgeLimits},
    {&GPS::FullSearchWindowRight, ERegType::Double, 2 * kSchemaPi, kWindowEdgeLimits},
    {&GPS::ModifiedSearchWindowTimeoutInSeconds, ERegType::UInt32, 120, Limits(0, 3600, 0, 3600)},
    {&GPS::BacksightTimeoutInSeconds, ERegType::UInt32, 1800, Limits(0, 36000, 0, 36000)},
    {&GPS::QYJLockedOnTimeoutInMillisecs, ERegType::UInt32, 10000, Limits(0, 999999999, 0, 999999999)},
    {&GPS::MastTopToQYJOffset, ERegType::Double, 0.179, Limits(-1, 1, -1, 1)},
    {&GPS::MastTopToLurdoOffset, ERegType::Double, 0.16397, Limits(-1, 1, -1, 1)},
    {&GPS::QYJPrismConstant, ERegType::Double, 0.002, Limits(-1, 1, -1, 1)},
    {&GPS::AutoFindTimeout, ERegType::UInt32, 600500, Limits(0, 999999999, 0, 999999999)},
    {&GPS::TrackingOkTimeout, ERegType::UInt32, 1500, Limits(0, 999999999, 0, 999999999)},
    {&GPS::TargetFoundTimeout, ERegType::UInt32, 15000, Limits(0, 999999999, 0, 999999999)},
    {&GPS::SyncTimeInterval, ERegType::UInt32, 600300, Limits(0, 999999999, 0, 999999999)},
    {&GPS::BatteryLevelTimeInterval, ERegType::UInt32, 600500, Limits(0, 999999999, 0, 999999999)},
    {&GPS::StartRequestTimeout, ERegType::UInt32, 600300, Limits(0, 999999999, 0, 999999999)},
    {&GPS::LastQYJStationCoord, ERegType::Coord, kNoValueDefault},
    {&GPS::LastQYJStationInstHeight, ERegType::NullableDouble, kNoValueDefault, Limits(-10000, 10000, -10000, 10000)},
    {&GPS::TimeoutOnWaitingForRadioSync, ERegType::UInt32, 60000, Limits(0, 999999999, 0, 999999999)},
    {&GPS::MastTopToDessekOffset, ERegType::Double, 0.085, Limits(-1, 1, -1, 1)},
    {&GPS::MastTopToQWKHousingOffset, ERegType::Double, 0.03732, Limits(-1, 1, -1, 1)},
    {&GPS::MastTopToQWKBottomOffset, ERegType::Double, 0.00362, Limits(-1, 1, -1, 1)},
    {&GPS::MastTopToMeasureUpToolOffset, ERegType::Double, 0.012, Limits(-1, 1, -1, 1)},
    {&GPS::BenchMaximumTiltDeviation, ERegType::Double, 0.00174, Limits(0, kSchemaPi / 4, 0, kSchemaPi / 4)},
};
// Declared between the two tables: its components differ, which a row cannot say.
const C3DCoord kBenchMaximum3DPosDeviation{0.015, 0.015, 0.03};
const SchemaRow kGPSBenchTail[] = {
    {&GPS::BenchMaximumCEDeviation, ERegType::Double, 0.005, Limits(0, 10, 0, 100)},
    {&GPS::MissingPositionAllowance, ERegType::Byte, 3},
};
// What the serial GNSS receiver and total station handlers keep: whether their recording is on
// (they write it off whenever recording cannot run), and the bench height adjustment (metres)
// they add to every height they report.
const SchemaRow kGPSSerialHandlers[] = {
    {&GPS::GPSRecordingOn, ERegType::Bool, 0},
    {&GPS::BenchHeightAdjustment, ERegType::Double, 0, Limits(-10000, 10000, -10000, 10000)},
};

// ---- Machine\QYJ ----

const SchemaRow kQYJRows[] = {
    {&QYJ::QYJType, ERegType::Byte, 2, Limits(0, 2, 0, 2)},
    {&QYJ::QYJAccuracyMode, ERegType::Byte, 1, Limits(0, 2, 0, 2)},
};

// ---- Machine\LaserReceiver ----

const SchemaRow kLaserReceiverHead[] = {
    {&LaserReceiver::LaserReceiverAttached, ERegType::Bool, 0},
    {&LaserReceiver::LaserReceiverPosition, ERegType::Byte, 0, Limits(0, 1, 0, 1)},
};
// Metres from the top of the receiver to the mast top; declared between the two tables.
const C3DCoord kTopOfLaserToMastTop{0, 0, 0.1665};
const SchemaRow kLaserReceiverTail[] = {
    {&LaserReceiver::LaserReceiverHeight, ERegType::Double, 1, Limits(0, 100, 0, 100)},
    {&LaserReceiver::LaserReceiverEdgeTolerance, ERegType::Double, 0.1, Limits(0, 50, 0, 50)},
    {&LaserReceiver::BenchMaximumStrikeDeviation, ERegType::Double, 0.01, Limits(0, 1, 0, 1)},
    {&LaserReceiver::OrientationClockwiseFromNorth, ERegType::Double, 45, Limits(0, 90, 0, 90)},
};

// ---- Machine\KV83 ----

const SchemaRow kKV83Rows[] = {
    {&KV83::CalibrationRotationTolerance, ERegType::Byte, 10, Limits(0, 180, 0, 180), 0, nullptr, ExcavatorOnly},
    {&KV83::PitchSensorCornerFrequency, ERegType::UInt32, 20, Limits(1, 5000, 1, 5000)},
    {&KV83::ValveCalibrationCornerFrequency, ERegType::UInt32, 20, Limits(1, 5000, 1, 5000)},
    {&KV83::ValveCalibrationReportingRate, ERegType::Byte, 40, Limits(20, 255, 20, 255)},
    {&KV83::MeasurementsToAverage, ERegType::Byte, 12, Limits(1, 30, 1, 255)},
    {&KV83::ValveCalSensitivity, ERegType::Double, 2e-05, Limits(1e-06, 1, 0, 1)},
    {&KV83::ValveCalAnalysisWindowSize, ERegType::Byte, 25, Limits(1, 255, 1, 255)},
    {&KV83::ValveCalMeasurementsToAverage, ERegType::Byte, 15, Limits(1, 255, 1, 255)},
};

// ---- Machine\KV655 ----

const SchemaRow kKV655Rows[] = {
    {&KV655::FilterBadPackets, ERegType::Bool, 1},
};
// Boom, second boom piece, stick and bucket filters of excavators and backhoe loaders.
const SchemaRow kKV655ExcavatorRows[] = {
    {&KV655::TiltMeasurementsToAverage_05Nov2007, ERegType::Byte, 1, Limits(1, 255, 1, 255)},
    {&KV655::BoomFilterMaxDelta, ERegType::Double, 0.002, Limits(0, 1, 0, 1)},
    {&KV655::BoomFilterDampingFactor_05Nov2007, ERegType::Double, 1, Limits(0, 1, 0, 1)},
    {&KV655::BoomFilterAveragingRatio_05Nov2007, ERegType::Double, 0, Limits(0, 1, 0, 1)},
    {&KV655::VABoomFilterMaxDelta, ERegType::Double, 0.002, Limits(0, 1, 0, 1)},
    {&KV655::VABoomFilterDampingFactor_05Nov2007, ERegType::Double, 1, Limits(0, 1, 0, 1)},
    {&KV655::VABoomFilterAveragingRatio_05Nov2007, ERegType::Double, 0, Limits(0, 1, 0, 1)},
    {&KV655::StickFilterMaxDelta, ERegType::Double, 0.001, Limits(0, 1, 0, 1)},
    {&KV655::StickFilterDampingFactor_05Nov2007, ERegType::Double, 1, Limits(0, 1, 0, 1)},
    {&KV655::StickFilterAveragingRatio_05Nov2007, ERegType::Double, 0, Limits(0, 1, 0, 1)},
    {&KV655::BucketFilterMaxDelta, ERegType::Double, 0, Limits(0, 1, 0, 1)},
    {&KV655::BucketFilterDampingFactor_05Nov2007, ERegType::Double, 1, Limits(0, 1, 0, 1)},
    {&KV655::BucketFilterAveragingRatio_05Nov2007, ERegType::Double, 0, Limits(0, 1, 0, 1)},
    {&KV655::KV655NoDataTimeout, ERegType::UInt32, 1000, Limits(0, 10000, 0, 10000)},
};

// ---- Machine\KV635 ----

const SchemaRow kKV635Rows[] = {
    {&KV635::KV635PitchMeasurementsToAverage, ERegType::Byte, 5, Limits(1, 255, 1, 255)},
    {&KV635::KV635RollMeasurementsToAverage, ERegType::Byte, 5, Limits(1, 255, 1, 255)},
};

// ---- Machine\KV755Tilt ----

// Blade machines: calibration, reporting and blade-on-ground settings.
const SchemaRow kKV755BladeRows[] = {
    {&KV755Tilt::TiltCalibrationValue, ERegType::Double, 0, Limits(-kSchemaPi, kSchemaPi, -kSchemaPi, kSchemaPi)},
    {&KV755Tilt::VCalSensorWindowSize, ERegType::Byte, 15, Limits(1, 255, 1, 255)},
    {&KV755Tilt::VCalSensorMinSettlingTime, ERegType::UInt32, 500, Limits(1, 5000, 1, 5000)},
    {&KV755Tilt::KV755BladeSlopeReportingRateMs, ERegType::UInt32, 20, Limits(10, 5000, 10, 5000)},
    {&KV755Tilt::BladePitchStandardDeviationWhenStationary, ERegType::Double, 0.025, Limits(0, 999, 0, 999)},
    {&KV755Tilt::MaximumBladePitchDeltaBeforeWarning, ERegType::Double, 5, Limits(0, 90, 0, 90)},
    {&KV755Tilt::AlwaysUseBladePitchForMoldboardRoll, ERegType::Bool, 0},
    {&KV755Tilt::MainfallSensorInverted, ERegType::Byte, Rule(MainfallSensorInvertedDefault), Limits(0, 1, 0, 1)},
    {&KV755Tilt::GraderBOGFunctionInstance, ERegType::Byte, 0, Limits(0, 3, 0, 3)},
    {&KV755Tilt::BOGThresholdValue, ERegType::Double, 0.04886, Limits(-kSchemaPi, kSchemaPi, -kSchemaPi, kSchemaPi)},
    {&KV755Tilt::KV755FilterCutOffFreq_05Nov2007, ERegType::Double, Rule(KV755FilterCutOffDefault),
     Limits(0, 6.5535, 0, 6.5535)},
    {&KV755Tilt::KV755MaxRateOfChangeDegPerSec_05Nov2007, ERegType::Double, 3.75, Limits(0, 999, 0, 999)},
    {&KV755Tilt::KV755LagDervGain_05Nov2007, ERegType::Double, 0.25, Limits(0, 100, 0, 100)},
};
const SchemaRow kKV755ExcavatorRows[] = {
    {&KV755Tilt::KV755FilterCutOffFreq_05Nov2007, ERegType::Double, 0.8995, Limits(0, 6.5535, 0, 6.5535)},
    {&KV755Tilt::KV755MaxRateOfChangeDegPerSec_05Nov2007, ERegType::Double, 3.75, Limits(0, 999, 0, 999)},
    {&KV755Tilt::KV755LagDervGain_05Nov2007, ERegType::Double, 0.25, Limits(0, 100, 0, 100)},
};
const SchemaRow kKV755ClosingRows[] = {
    {&KV755Tilt::KV755LagDervFilterCutOffFreq_05Nov2007, ERegType::Double, 1, Limits(0, 100, 0, 100)},
};

// ---- Machine\WQ755, Machine\QJ655, Machine\UW755 (blade machines only) ----

const SchemaRow kWQ755Rows[] = {
    {&WQ755::RotationSensorInverted, ERegType::Byte, 1, Limits(0, 1, 0, 1)},
};

const SchemaRow kQJ655Rows[] = {
    {&QJ655::LeftQJ655StrikeHeightAt1DBench, ERegType::NullableDouble, kNoValueDefault,
     Limits(kMastExtensionLow, kStrikeHeightHigh, kMastExtensionLow, kStrikeHeightHigh), eResetGroupA},
    {&QJ655::RightQJ655StrikeHeightAt1DBench, ERegType::NullableDouble, kNoValueDefault,
     Limits(kMastExtensionLow, kStrikeHeightHigh, kMastExtensionLow, kStrikeHeightHigh), eResetGroupA},
    {&QJ655::PublishAugmentationCorrection, ERegType::Bool, 0},
};

// Extensions in metres.
const SchemaRow kUW755Rows[] = {
    {&UW755::LeftElectricMastExtensionAtBottom, ERegType::Double, 0,
     Limits(kMastExtensionLow, kMastExtensionHigh, kMastExtensionLow, kMastExtensionHigh)},
    {&UW755::RightElectricMastExtensionAtBottom, ERegType::Double, 0,
     Limits(kMastExtensionLow, kMastExtensionHigh, kMastExtensionLow, kMastExtensionHigh)},
    {&UW755::MaxQYJEMExtension, ERegType::Double, 0.9, Limits(0, 2, 0, 100)},
    {&UW755::MaxGPSEMExtension, ERegType::Double, 0.6, Limits(0, 2, 0, 100)},
    {&UW755::MaxLaserEMExtension_20070508, ERegType::Double, 1.2, Limits(0, 2, 0, 100)},
};

// ---- Machine\PB83 ----

// The boom and stick cable encoders' lookup tables, empty until calibrated.
const SchemaRow kPB83Rows[] = {
    {&PB83::BoomEncoderLookupTable, ERegType::Blob, kEmptyDefault},
    {&PB83::StickEncoderLookupTable, ERegType::Blob, kEmptyDefault},
};

}  // namespace

void DeclareGPSSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  const BYTE machineType = context.StoredMachineType();
  DeclareRows(key, context, kGPSGeneral);
  DeclareRows(key, context, kGPSPitch);
  if (!IsExcavatorFamilyType(machineType)) DeclareRows(key, context, kGPSOrientation);
  if (machineType == eGeneric) DeclareRows(key, context, kGPSGeneric);
  DeclareRows(key, context, kGPSAccuracy);
  DeclareRows(key, context, kGPSTotalStation);
  key->AddEntry<C3DCoord>(GPS::BenchMaximum3DPosDeviation, kBenchMaximum3DPosDeviation);
  DeclareRows(key, context, kGPSBenchTail);
  DeclareRows(key, context, kGPSSerialHandlers);
}

void DeclareQYJSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kQYJRows); }

void DeclareLaserReceiverSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  DeclareRows(key, context, kLaserReceiverHead);
  key->AddEntry<C3DCoord>(LaserReceiver::TopOfLaserToMastTop, kTopOfLaserToMastTop);
  DeclareRows(key, context, kLaserReceiverTail);
}

void DeclareKV83Section(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kKV83Rows); }

void DeclareKV655Section(CKelvorRegKey* key, CSectionBuildContext& context) {
  DeclareRows(key, context, kKV655Rows);
  if (IsExcavatorFamilyType(context.StoredMachineType())) DeclareRows(key, context, kKV655ExcavatorRows);
}

void DeclareKV635Section(CKelvorRegKey* key, CSectionBuildContext& context) {
  if (!IsExcavatorFamilyType(context.StoredMachineType())) return;
  // Calibration angles (radians) of the body sensor: created with these attributes the first
  // time; a later declaration updates the attributes and keeps a stored value.
  const store::CKeyAttributes angle =
      store::MakeKeyAttributes(0, -kSchemaPi / 2, kSchemaPi / 2, -kSchemaPi / 4, kSchemaPi / 4);
  store::CKeyID<double> pitch;
  pitch.Initialise(store::GetAppSettings(), kKV635PitchCalibrationAngleKey, angle);
  store::CKeyID<double> roll;
  roll.Initialise(store::GetAppSettings(), kKV635RollCalibrationAngleKey, angle);
  DeclareRows(key, context, kKV635Rows);
}

void DeclareKV755TiltSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  if (IsExcavatorFamilyType(context.StoredMachineType()))
    DeclareRows(key, context, kKV755ExcavatorRows);
  else
    DeclareRows(key, context, kKV755BladeRows);
  DeclareRows(key, context, kKV755ClosingRows);
}

void DeclareWQ755Section(CKelvorRegKey* key, CSectionBuildContext& context) {
  if (!IsExcavatorFamilyType(context.StoredMachineType())) DeclareRows(key, context, kWQ755Rows);
}

void DeclareQJ655Section(CKelvorRegKey* key, CSectionBuildContext& context) {
  if (!IsExcavatorFamilyType(context.StoredMachineType())) DeclareRows(key, context, kQJ655Rows);
}

void DeclareUW755Section(CKelvorRegKey* key, CSectionBuildContext& context) {
  if (!IsExcavatorFamilyType(context.StoredMachineType())) DeclareRows(key, context, kUW755Rows);
}

void DeclarePB83Section(CKelvorRegKey* key, CSectionBuildContext& context) {
  if (IsExcavatorFamilyType(context.StoredMachineType())) DeclareRows(key, context, kPB83Rows);
}
