/*
 * Declares the functions that fill the settings sections under Common, and the identifiers by
 * which other code finds the entries in them. A declarer works on a key that already exists and
 * takes from the build context the facts that settle some defaults and ranges: machine type, mast
 * mounting location, jxo mode and the language's distance unit. The same context carries the reset
 * groups, so a series of declarers can share it, and the order of the calls becomes the order
 * inside those groups. An identifier pairs the stored name with the entry's position in its
 * section, so names, positions and declarers have to change together.
 */
#pragma once
// The sections below Common: general application settings, views, coverage and production
// recording, serial outputs, lightbars, lasers, guidance options and training mode. Each
// declarer adds its section's entries, in their fixed order, to the key object the registry
// object made for that section, and files the transient ones into the reset groups.

#include "settings/RegKey.h"

class CSectionBuildContext;

// Common\Application
void DeclareCommonApplicationSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\CrossSection
void DeclareCrossSectionSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\Coverage
void DeclareCoverageSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\Production
void DeclareProductionSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\NMEAInterface
void DeclareNMEAInterfaceSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\LastDesign
void DeclareLastDesignSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\Lightbars
void DeclareLightbarsSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\GradeTolerance
void DeclareGradeToleranceSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\Lasers
void DeclareLasersSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\ColourScheme
void DeclareColourSchemeSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\Navigation
void DeclareNavigationSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\PlanView
void DeclarePlanViewSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\TrainingMode
void DeclareTrainingModeSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\Options\RoadingEngine
void DeclareRoadingEngineSection(CKelvorRegKey* key, CSectionBuildContext& context);
// Common\Options\OnlineGuidance
void DeclareOnlineGuidanceSection(CKelvorRegKey* key, CSectionBuildContext& context);

// Entry identifiers, one namespace per section. A stored name that starts with a digit has an
// identifier prefixed with X ("3DLineSelectX" is X3DLineSelectX).

namespace regid::CommonApplication {
// The section holds 47 entries, from this one at position 0 to
// IOManagerLowThreadPriority_05Nov2007 at position 46. Adding or dropping one also changes the
// count that the tests expect.
extern CRegEntryID ShortGPSMeasureTime;
extern CRegEntryID LongGPSMeasureTime;
extern CRegEntryID ShortQYJMeasureTime;
extern CRegEntryID LongQYJMeasureTime;
extern CRegEntryID DisplayItemFilterLength;
extern CRegEntryID DisplayItemFilterCutoff;
extern CRegEntryID LogFileSize;
extern CRegEntryID CANRecordingBufferSize;
extern CRegEntryID CANRecordingBufferSizeLarge;
// Stored as a byte with a range narrower than the type: 7 is already refused.
extern CRegEntryID CPUSpeed;
extern CRegEntryID LogDirectionChanges;
extern CRegEntryID RcvrPortBaudRate;
extern CRegEntryID DemonstrationModeOn;
extern CRegEntryID UserConfigurationRecords;
extern CRegEntryID ExtraUserConfigurationRecords;
extern CRegEntryID VerbosePagingLogging;
extern CRegEntryID BeeperConfiguration;
extern CRegEntryID BeeperVolume;
extern CRegEntryID EnableForceInterlockToAutoAllowed;
extern CRegEntryID GetSwitchInputFromCANSwitches;
extern CRegEntryID EnableDeveloperMenu;
extern CRegEntryID EnableCANDebugMessages;
extern CRegEntryID DeveloperAccessCode;
extern CRegEntryID CANDebugAccessCode;
extern CRegEntryID PresetFileScrambleKey;
extern CRegEntryID AllowAnyValveSerialNumber;
extern CRegEntryID SimulatorInput;
extern CRegEntryID AllowOnePointGPSBenching;
extern CRegEntryID AllowUpgradeToTargetIDResponse;
extern CRegEntryID LanguageResource;
extern CRegEntryID DisplayIntensity;
extern CRegEntryID UseBladeRollInAutos;
extern CRegEntryID CPUUsageReporting;
// A DWORD whose range covers the full type, so both 0 and 4294967295 are valid and raise no
// warning.
extern CRegEntryID CPUUsageLogPeriod;
extern CRegEntryID CPUUsageFramePeriod;
extern CRegEntryID VerboseMSSSwitchErrorLogging;
extern CRegEntryID SupportFavouriteVGMethods;
extern CRegEntryID FavouriteVGMethodList;
extern CRegEntryID FavouriteModeList;
// The operator options list: header 0x0200 (little-endian), then one flag byte per option id.
extern CRegEntryID OptionsConfigurationValues;
extern CRegEntryID UseGradeProtection;
extern CRegEntryID KeypadBacklightIntensity;
extern CRegEntryID HOffsetAdjustment;
extern CRegEntryID MemoryTestReserveMB;
extern CRegEntryID WebServerPort;
// The I/O manager's thread priority levels in its high and low states.
extern CRegEntryID IOManagerHighThreadPriority_05Nov2007;
// The suffix belongs to the stored name. Renaming the entry would make it look for a different
// value in the registry, and a value saved under the present name would no longer be found.
extern CRegEntryID IOManagerLowThreadPriority_05Nov2007;
}  // namespace regid::CommonApplication

namespace regid::CrossSection {
extern CRegEntryID VOEFactor;
extern CRegEntryID ShowOtherAntenna;
}  // namespace regid::CrossSection

namespace regid::Coverage {
extern CRegEntryID SwitchToBlockRenderingThreshold;
extern CRegEntryID MinimumSwathPositionTime;
// The valid range starts above 199, so a small number is refused outright and not merely warned
// about.
extern CRegEntryID MaximumSwathPositionTime;
extern CRegEntryID MinimumUpdateTime;
extern CRegEntryID FlushToDiskInterval;
// The default is 0.5 metres under every language unit, unlike the lightbar and grade tolerance
// lengths. Very large values such as 1e300 pass without a warning.
extern CRegEntryID MinimumSwathDistance;
extern CRegEntryID MinimumSwathDistanceKZQ;
// Valid range and warning range differ here: 0.05 is stored as valid, yet it lies outside the
// warning range.
extern CRegEntryID MaximumSwathDistance;
extern CRegEntryID MaxLiftThickness;
// Transient, and filed in reset group B, whereas TerrainRecordingOnStatus goes to group C. The two
// are therefore not cleared as one set.
extern CRegEntryID TerrainRecordingMode;
extern CRegEntryID TerrainRecordingOnStatus;
extern CRegEntryID TerrainRecordSpacing;
// 50 is valid but warns, while 100.5 is refused.
extern CRegEntryID TerrainArmReachVelocityThreshold;
extern CRegEntryID CoverageRequiredPasses;
extern CRegEntryID CoverageTargetKZQ;
extern CRegEntryID RMVDecouplingThreshold;
extern CRegEntryID JumpDecouplingThreshold;
extern CRegEntryID MeasurementRangeDefault;
extern CRegEntryID CompactionMappingMode;
extern CRegEntryID InFieldReportLayerNumber;
extern CRegEntryID InFieldReportNumberOfAreas;
extern CRegEntryID InFieldReportAreaSize;
extern CRegEntryID InFieldReportOverLiftPercent;
extern CRegEntryID InFieldReportPassCount;
extern CRegEntryID InFieldReportNumberOfAreasPassCount;
extern CRegEntryID InFieldReportAreaSizePassCount;
extern CRegEntryID InFieldReportPrinter;
extern CRegEntryID InFieldReportPort;
extern CRegEntryID InFieldReportBaud;
// A signed LONG, because its default is -1.
extern CRegEntryID InFieldReportDPI;
extern CRegEntryID InFieldReportBOM;
extern CRegEntryID ZXQFileGeneralGridSize;
extern CRegEntryID ZXQFileRipperGridSize;
extern CRegEntryID ZXQFileRadioGridSize;
extern CRegEntryID ZXQFileKZQAndCoverageGridSize;
extern CRegEntryID ZXQFileSizeOfBlock;
extern CRegEntryID AllowBackwardMapLogging;
extern CRegEntryID MappingBetweenVGPoints;
extern CRegEntryID HarnikLowFrequencyCutoffv2;
extern CRegEntryID KZQScale5;
extern CRegEntryID KZQScale4;
extern CRegEntryID KZQScale3;
extern CRegEntryID KZQScale2;
extern CRegEntryID KZQScale1;
extern CRegEntryID CoverageProofingStartTime;
extern CRegEntryID CoverageProofingStatus;
extern CRegEntryID kCoverageProofingStartGPSTime;
extern CRegEntryID kCoverageProofingStartGPSWeek;
extern CRegEntryID RecordedPointsDisplayMode;
extern CRegEntryID RecordedPointsDisplayCutoff;
// A string entry even though its default, "1", looks like a number.
extern CRegEntryID RecordedPointsNextName;
extern CRegEntryID RecordedPointsNextCode;
extern CRegEntryID RecordedPointsAlwaysPrompt;
extern CRegEntryID TerrainMapMinimumElevationOnly;
extern CRegEntryID CutFillMapMinimumElevationOnly;
}  // namespace regid::Coverage

namespace regid::Production {
extern CRegEntryID ProductionReportingStatus;
extern CRegEntryID FileFlushRateSeconds;
extern CRegEntryID KZQLatency;
extern CRegEntryID SendFilesToServer;
}  // namespace regid::Production

namespace regid::NMEAInterface {
extern CRegEntryID InterfaceStatus;
extern CRegEntryID ReportingRate;
extern CRegEntryID CommPort;
extern CRegEntryID BaudRate;
extern CRegEntryID Parity;
extern CRegEntryID StopBits;
extern CRegEntryID SnowmobileReportingInterval;
extern CRegEntryID SnowmobileBaudRate;
extern CRegEntryID SnowmobileCommPort;
}  // namespace regid::NMEAInterface

namespace regid::Lightbars {
// The one range here that depends on jxo mode. Outside it port 6 is valid; inside it 3 is the
// highest valid port, so a stored 5 is replaced by the default, 2, at the next validation.
extern CRegEntryID LightbarCommPort;
extern CRegEntryID Intensity;
extern CRegEntryID VerticalThreshold;
extern CRegEntryID HorizontalThreshold;
}  // namespace regid::Lightbars

namespace regid::GradeTolerance {
extern CRegEntryID GradeToleranceThreshold;
}  // namespace regid::GradeTolerance

namespace regid::Navigation {
extern CRegEntryID DCJumpThreshold;
extern CRegEntryID Model;
// The default is 2 for machine types 25 and 37 and for mast mounting location 4, otherwise 0. This
// is the entry for which the machine type is read from the context.
extern CRegEntryID BladeFocus;
extern CRegEntryID LAGuidance;
extern CRegEntryID LoadedFile;
extern CRegEntryID DefLookAheadDist;
extern CRegEntryID MinLookAheadSpeed;
extern CRegEntryID LookAheadOffset;
extern CRegEntryID LookAheadOffsetBladeTipOffset;
// Very small insets are refused: 0.001 is out of range.
extern CRegEntryID LookAheadOffsetBladeTipInset;
extern CRegEntryID CSIBConfigurationRecords;
extern CRegEntryID UseSmartCutFillLightbars;
// Position 12, counted from 0 at DCJumpThreshold. An entry inserted above it shifts this index and
// those after it. The default is 2 metres, or 6 feet turned into metres.
extern CRegEntryID X3DLineDesignEdgeDistance;
extern CRegEntryID X3DLineAngleToBeginCornerCutoff;
extern CRegEntryID DivergeLimit_20081007;
extern CRegEntryID X2DHEXActiveProfile;
extern CRegEntryID X2DHEXCurrentOrigin;
extern CRegEntryID X2DHEXProfileInverted;
extern CRegEntryID DepthMemoryAdjustmentIncrement;
extern CRegEntryID SlopeMemoryAdjustmentIncrement;
// The default 1e308 is accepted as a special value although the ordinary range is far smaller; on
// the low side -10001 is already refused. Code that calculates with the extension must test for
// 1e308 first.
extern CRegEntryID LeftElectricMastExtensionAt1DBench;
extern CRegEntryID RightElectricMastExtensionAt1DBench;
extern CRegEntryID ElectricMastsLastBenchWasLinked;
extern CRegEntryID ElectricMastsLastBenchSide;
}  // namespace regid::Navigation

namespace regid::PlanView {
extern CRegEntryID UseAutoPan;
extern CRegEntryID PVMShowOtherAntenna;
extern CRegEntryID ShowTerrainPosition;
extern CRegEntryID RotateThreshold;
extern CRegEntryID RotateEnabled;
extern CRegEntryID FillCompactorIcon;
extern CRegEntryID AutoPanMargin;
extern CRegEntryID AutoPanLookahead;
}  // namespace regid::PlanView

namespace regid::Lasers {
extern CRegEntryID UsedForGuidance;
// x, y and z default to 1e308, which marks the position as unset, whereas StartPoint defaults to
// zeros. A zero coordinate is therefore not a sign of a missing transmitter.
extern CRegEntryID LaserTransmitterPosition;
extern CRegEntryID StartPoint;
extern CRegEntryID EndPoint;
// An angle in radians. The upper bound is exactly 2 * pi and belongs to the range; the next double
// above it is refused.
extern CRegEntryID Orientation;
extern CRegEntryID LaserGrade;
extern CRegEntryID CrossFall;
extern CRegEntryID MaximumAngleFromMastToPlane;
extern CRegEntryID MinInterLaserPlanesDistance;
// This and ExpectedOffsetFromGPS are the two members of reset group A, in this order.
extern CRegEntryID BenchPoint;
extern CRegEntryID ExpectedOffsetFromGPS;
}  // namespace regid::Lasers

namespace regid::ColourScheme {
extern CRegEntryID TextItemRBGRed;
extern CRegEntryID TextItemRBGGreen;
extern CRegEntryID TextItemRBGBlue;
extern CRegEntryID StatusBarRBGRed;
extern CRegEntryID StatusBarRBGGreen;
extern CRegEntryID StatusBarRBGBlue;
}  // namespace regid::ColourScheme

namespace regid::RoadingEngine {
extern CRegEntryID SideSlope;
extern CRegEntryID LayeredLiftMaxOffset;
extern CRegEntryID FeatureResolution;
}  // namespace regid::RoadingEngine

namespace regid::OnlineGuidance {
// The default is the largest LONG, 2147483647, and the smallest is valid too, so negative ids must
// be expected. The entry joins reset group C.
extern CRegEntryID ElementID;
extern CRegEntryID HOffset;
extern CRegEntryID LineSelectX;
extern CRegEntryID LineSelectY;
extern CRegEntryID LineSelectInvert;
extern CRegEntryID LineSelectOrigin;
extern CRegEntryID LineSelectPageKey;
extern CRegEntryID AutoSelectElement;
extern CRegEntryID AutoSelectDistance;
// 1e308 is valid without a warning, but 15000001 is refused, so the range has one special value
// far outside its normal limits.
extern CRegEntryID X3DLineSelectX;
extern CRegEntryID X3DLineSelectY;
extern CRegEntryID X3DLineSelectInvert;
extern CRegEntryID X3DLineSelectPageKey;
extern CRegEntryID X3DLineExtensionA;
extern CRegEntryID X3DLineExtensionB;
}  // namespace regid::OnlineGuidance

namespace regid::LastDesign {
// All seven entries of this section are transient and join reset group C in the order listed.
extern CRegEntryID File;
extern CRegEntryID FilesDateSize;
extern CRegEntryID PVMWorld;
extern CRegEntryID CSVWorld;
extern CRegEntryID SplitCSVWorld;
extern CRegEntryID ProfileViewWorld;
extern CRegEntryID SplitProfileViewWorld;
}  // namespace regid::LastDesign

namespace regid::TrainingMode {
extern CRegEntryID LeftNorthing;
extern CRegEntryID LeftEasting;
extern CRegEntryID LeftElevation;
// Pitch and roll angles and their steps are in radians: PitchStep defaults to pi / 180, one
// degree, and Roll accepts 80 degrees either way.
extern CRegEntryID Pitch;
extern CRegEntryID PitchStep;
extern CRegEntryID Roll;
extern CRegEntryID RollStep;
// Negative speeds are valid, but -50 lies outside the warning range.
extern CRegEntryID TrainingSpeed;
extern CRegEntryID SpeedStep;
extern CRegEntryID TurnStep;
extern CRegEntryID Jump;
}  // namespace regid::TrainingMode
