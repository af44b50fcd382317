/*
 * Declares the settings sections under Common. Each section has its entry names, a constant table
 * that gives every name a type, a default and, where needed, limits and a reset group, and a
 * function that passes the table to DeclareRows with the caller's key and build context. Names and
 * tables are set up at program start, but a section's rows are handed over only when its function
 * is called. The tables keep no run-time state, so a default that depends on the machine is given
 * as a rule worked out from the context. A new entry needs both a name and a row.
 */
#include "settings/schema/CommonSections.h"

#include "settings/schema/MachineCodes.h"
#include "settings/schema/SchemaRow.h"

using namespace regid;

namespace {

// Written as a floating literal because 2147483648 does not fit a 32-bit int, and the minus sign
// is applied only after the literal has its type.
constexpr SchemaNumber kInt32Min = -2147483648.0;
// As the upper limit of an Int32 row this is the type's own maximum, so only the lower limit
// restricts anything: a range from 1 to kInt32Max rules out 0 and negative numbers and nothing
// else.
constexpr SchemaNumber kInt32Max = 2147483647;

// Angles in radians, from the one value of pi the whole schema uses.
const SchemaLimits kQuarterTurnEitherWay =
    Limits(-SchemaPi() / 2, SchemaPi() / 2, -SchemaPi() / 2, SchemaPi() / 2);
// The angle limits call SchemaPi(), so they may be set up at run time. Within one source file that
// happens in order of definition, so they must stay above the tables that copy them; below
// kLasersRows they could still be zero when its rows are filled.
const SchemaLimits kUpToQuarterTurn = Limits(0, SchemaPi() / 2, 0, SchemaPi() / 2);
// About 6.283. The range starts at 0, so a direction just left of zero has to be held as nearly a
// full turn, not as a small negative angle.
const SchemaLimits kUpToFullTurn = Limits(0, 2 * SchemaPi(), 0, 2 * SchemaPi());
// 80 degrees is about 1.396 radians, short of the quarter turn of about 1.571, so an angle with
// these limits cannot reach the vertical.
const SchemaLimits kEightyDegreesEitherWay =
    Limits(-80 * SchemaPi() / 180, 80 * SchemaPi() / 180, -80 * SchemaPi() / 180, 80 * SchemaPi() / 180);

// Northings, eastings and elevations on a site grid, in metres.
constexpr SchemaLimits kGridCoordinate = Limits(-1000000, 15000000, -1000000, 15000000);

// Excavators (25), backhoe loaders (37) and machines whose mast sits at mounting location 4
// default to blade focus 2, every other machine to 0.
SchemaNumber BladeFocusDefault(CSectionBuildContext& context) {
  // The mounting location is tested first and settles the matter alone: at location 4 the result
  // is 2 whatever the machine type, and the stored type is not read. Note the negative in the
  // method's name; this branch is the one for location 4.
  if (!context.MastMountingLocationIsNot4()) return 2;
  const BYTE machineType = context.StoredMachineType();
  // For example, type 25 at another location gives 2, while a type outside the excavator family
  // gives 0. Both results must stay inside the 0 to 2 limits of the BladeFocus row.
  return IsExcavatorFamilyType(machineType) ? 2 : 0;
}

}  // namespace

// Common\Application

namespace regid::CommonApplication {
// The string is the name of the stored entry, while the identifier is only the name used in code.
// Renaming the identifier is a matter for the compiler; changing the string makes the program look
// for a different entry, and a value kept under the old name is no longer found.
CRegEntryID ShortGPSMeasureTime("ShortGPSMeasureTime");
CRegEntryID LongGPSMeasureTime("LongGPSMeasureTime");
CRegEntryID ShortQYJMeasureTime("ShortQYJMeasureTime");
CRegEntryID LongQYJMeasureTime("LongQYJMeasureTime");
CRegEntryID DisplayItemFilterLength("DisplayItemFilterLength");
CRegEntryID DisplayItemFilterCutoff("DisplayItemFilterCutoff");
CRegEntryID LogFileSize("LogFileSize");
// The large size defaults to eight times this one: 8 * 20480 = 163840. Each has its own row, so
// changing one default does not move the other, and the lower limit of 1 keeps both from being
// zero.
CRegEntryID CANRecordingBufferSize("CANRecordingBufferSize");
CRegEntryID CANRecordingBufferSizeLarge("CANRecordingBufferSizeLarge");
CRegEntryID CPUSpeed("CPUSpeed");
CRegEntryID LogDirectionChanges("LogDirectionChanges");
// Holds a number from 1 to 7, not a rate in baud. The row's type is Byte, which ends at 255,
// whereas NMEAInterface::BaudRate is a UInt32 and holds a rate such as 19200 directly.
CRegEntryID RcvrPortBaudRate("RcvrPortBaudRate");
CRegEntryID DemonstrationModeOn("DemonstrationModeOn");
CRegEntryID UserConfigurationRecords("UserConfigurationRecords");
CRegEntryID ExtraUserConfigurationRecords("ExtraUserConfigurationRecords");
CRegEntryID VerbosePagingLogging("VerbosePagingLogging");
CRegEntryID BeeperConfiguration("BeeperConfiguration");
CRegEntryID BeeperVolume("BeeperVolume");
CRegEntryID EnableForceInterlockToAutoAllowed("EnableForceInterlockToAutoAllowed");
CRegEntryID GetSwitchInputFromCANSwitches("GetSwitchInputFromCANSwitches");
CRegEntryID EnableDeveloperMenu("EnableDeveloperMenu");
CRegEntryID EnableCANDebugMessages("EnableCANDebugMessages");
CRegEntryID DeveloperAccessCode("DeveloperAccessCode");
CRegEntryID CANDebugAccessCode("CANDebugAccessCode");
CRegEntryID PresetFileScrambleKey("PresetFileScrambleKey");
CRegEntryID AllowAnyValveSerialNumber("AllowAnyValveSerialNumber");
CRegEntryID SimulatorInput("SimulatorInput");
CRegEntryID AllowOnePointGPSBenching("AllowOnePointGPSBenching");
CRegEntryID AllowUpgradeToTargetIDResponse("AllowUpgradeToTargetIDResponse");
CRegEntryID LanguageResource("LanguageResource");
CRegEntryID DisplayIntensity("DisplayIntensity");
CRegEntryID UseBladeRollInAutos("UseBladeRollInAutos");
CRegEntryID CPUUsageReporting("CPUUsageReporting");
CRegEntryID CPUUsageLogPeriod("CPUUsageLogPeriod");
CRegEntryID CPUUsageFramePeriod("CPUUsageFramePeriod");
CRegEntryID VerboseMSSSwitchErrorLogging("VerboseMSSSwitchErrorLogging");
CRegEntryID SupportFavouriteVGMethods("SupportFavouriteVGMethods");
CRegEntryID FavouriteVGMethodList("FavouriteVGMethodList");
CRegEntryID FavouriteModeList("FavouriteModeList");
CRegEntryID OptionsConfigurationValues("OptionsConfigurationValues");
CRegEntryID UseGradeProtection("UseGradeProtection");
CRegEntryID KeypadBacklightIntensity("KeypadBacklightIntensity");
CRegEntryID HOffsetAdjustment("HOffsetAdjustment");
// The lower limit of 64 keeps the reserve from being set to nothing, so the limits always leave
// some memory outside the test.
CRegEntryID MemoryTestReserveMB("MemoryTestReserveMB");
// The row is a UInt32, which can hold far more than a port number, so it is the limits of 1 to
// 65535 that keep the value to usable TCP ports and rule out 0.
CRegEntryID WebServerPort("WebServerPort");
// The suffix is part of the stored name here and in the next entry. A value stored under the same
// name without it is a different entry and has no effect on this one.
CRegEntryID IOManagerHighThreadPriority_05Nov2007("IOManagerHighThreadPriority_05Nov2007");
CRegEntryID IOManagerLowThreadPriority_05Nov2007("IOManagerLowThreadPriority_05Nov2007");
}  // namespace regid::CommonApplication

namespace {
// Rows are filled by position: name, type, default, limits, then reset group. Trailing parts can
// be left out, as most rows here do. The ends of a range belong to it, as CPUSpeed shows with a
// default of 99 in a range of 8 to 99. The rows store addresses of the names, which is sound
// because those objects live as long as the program.
const SchemaRow kCommonApplicationRows[] = {
    {&CommonApplication::ShortGPSMeasureTime, ERegType::UInt32, 5},
    {&CommonApplication::LongGPSMeasureTime, ERegType::UInt32, 10},
    {&CommonApplication::ShortQYJMeasureTime, ERegType::UInt32, 5},
    {&CommonApplication::LongQYJMeasureTime, ERegType::UInt32, 10},
    {&CommonApplication::DisplayItemFilterLength, ERegType::Byte, 3, Limits(0, 100, 0, 100)},
    {&CommonApplication::DisplayItemFilterCutoff, ERegType::Double, 4, Limits(0, 100, 0, 100)},
    {&CommonApplication::LogFileSize, ERegType::Int32, 1048576, Limits(0, kInt32Max, 0, kInt32Max)},
    {&CommonApplication::CANRecordingBufferSize, ERegType::Int32, 20480, Limits(1, kInt32Max, 1, kInt32Max)},
    {&CommonApplication::CANRecordingBufferSizeLarge, ERegType::Int32, 163840, Limits(1, kInt32Max, 1, kInt32Max)},
    {&CommonApplication::CPUSpeed, ERegType::Byte, 99, Limits(8, 99, 8, 99)},
    {&CommonApplication::LogDirectionChanges, ERegType::Bool, 0},
    {&CommonApplication::RcvrPortBaudRate, ERegType::Byte, 5, Limits(1, 7, 1, 7)},
    {&CommonApplication::DemonstrationModeOn, ERegType::Bool, 0},
    {&CommonApplication::UserConfigurationRecords, ERegType::ReceiverRecords, kEmptyDefault},
    {&CommonApplication::ExtraUserConfigurationRecords, ERegType::ReceiverRecords, kEmptyDefault},
    {&CommonApplication::VerbosePagingLogging, ERegType::Bool, 0},
    {&CommonApplication::BeeperConfiguration, ERegType::Blob, kEmptyDefault},
    {&CommonApplication::BeeperVolume, ERegType::Byte, 1, Limits(0, 100, 0, 100)},
    {&CommonApplication::EnableForceInterlockToAutoAllowed, ERegType::Bool, 0},
    {&CommonApplication::GetSwitchInputFromCANSwitches, ERegType::Bool, 0},
    {&CommonApplication::EnableDeveloperMenu, ERegType::UInt32, 0, Limits(0, 9999999, 0, 9999999)},
    {&CommonApplication::EnableCANDebugMessages, ERegType::UInt32, 0, Limits(0, 9999999, 0, 9999999)},
    // The codes the two entries above must hold to open the developer menu and the CAN debug
    // messages (0 opens nothing); read at start-up, never logged.
    {&CommonApplication::DeveloperAccessCode, ERegType::UInt32, 2718081, Limits(0, 9999999, 0, 9999999)},
    {&CommonApplication::CANDebugAccessCode, ERegType::UInt32, 8140267, Limits(0, 9999999, 0, 9999999)},
    // The key machine preset files are scrambled with; read at start-up, never logged.
    {&CommonApplication::PresetFileScrambleKey, ERegType::String, Text("PsfKey-91")},
    {&CommonApplication::AllowAnyValveSerialNumber, ERegType::Bool, 0},
    {&CommonApplication::SimulatorInput, ERegType::Bool, 0},
    {&CommonApplication::AllowOnePointGPSBenching, ERegType::Bool, 0},
    {&CommonApplication::AllowUpgradeToTargetIDResponse, ERegType::Bool, 0},
    {&CommonApplication::LanguageResource, ERegType::String, kEmptyDefault},
    {&CommonApplication::DisplayIntensity, ERegType::Byte, 15, Limits(0, 15, 0, 15)},
    {&CommonApplication::UseBladeRollInAutos, ERegType::Bool, 1},
    {&CommonApplication::CPUUsageReporting, ERegType::Bool, 0},
    {&CommonApplication::CPUUsageLogPeriod, ERegType::UInt32, 300},
    {&CommonApplication::CPUUsageFramePeriod, ERegType::UInt32, 0},
    {&CommonApplication::VerboseMSSSwitchErrorLogging, ERegType::Bool, 0},
    {&CommonApplication::SupportFavouriteVGMethods, ERegType::Bool, 1},
    {&CommonApplication::FavouriteVGMethodList, ERegType::Blob, kEmptyDefault},
    {&CommonApplication::FavouriteModeList, ERegType::Blob, kEmptyDefault},
    {&CommonApplication::OptionsConfigurationValues, ERegType::Blob, kEmptyDefault},
    {&CommonApplication::UseGradeProtection, ERegType::Bool, 1},
    {&CommonApplication::KeypadBacklightIntensity, ERegType::Byte, 3, Limits(0, 15, 0, 15)},
    {&CommonApplication::HOffsetAdjustment, ERegType::Double, 0.1, Limits(0, 15, 0, 15)},
    // The available memory, in MB, that the developer's memory test leaves untouched.
    {&CommonApplication::MemoryTestReserveMB, ERegType::UInt32, 512, Limits(64, 1048576, 64, 1048576)},
    // The TCP port of the web interface.
    {&CommonApplication::WebServerPort, ERegType::UInt32, 80, Limits(1, 65535, 1, 65535)},
    {&CommonApplication::IOManagerHighThreadPriority_05Nov2007, ERegType::Byte, 101, Limits(0, 255, 0, 255)},
    {&CommonApplication::IOManagerLowThreadPriority_05Nov2007, ERegType::Byte, 250, Limits(0, 255, 0, 255)},
};
}  // namespace

// No row count is passed and the table has no end marker, so the length has to come from the
// array's type. Adding a row is therefore enough, but passing a plain pointer to the table would
// lose the length.
void DeclareCommonApplicationSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kCommonApplicationRows); }

// Common\CrossSection

namespace regid::CrossSection {
CRegEntryID VOEFactor("VOEFactor");
CRegEntryID ShowOtherAntenna("ShowOtherAntenna");
}  // namespace regid::CrossSection

namespace {
// A numeric default lies inside its row's limits, as 2 lies within 1 to 10 here. Keep this when
// changing either: with a lower limit of 3, a freshly declared entry would start outside its own
// range.
const SchemaRow kCrossSectionRows[] = {
    {&CrossSection::VOEFactor, ERegType::Double, 2, Limits(1, 10, 1, 10)},
    {&CrossSection::ShowOtherAntenna, ERegType::Bool, 0},
};
}  // namespace

// The path of the section is not passed on, so the key must already be the one meant for
// CrossSection; nothing here would notice a key that belongs to another section.
void DeclareCrossSectionSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kCrossSectionRows); }

// Common\Coverage

namespace regid::Coverage {
CRegEntryID SwitchToBlockRenderingThreshold("SwitchToBlockRenderingThreshold");
// The defaults keep the minimum of 1000 below the maximum of 5000, but limits are constants and
// cannot refer to another entry. The two ranges overlap from 200 to 600000, so the limits alone do
// not keep the pair in order.
CRegEntryID MinimumSwathPositionTime("MinimumSwathPositionTime");
CRegEntryID MaximumSwathPositionTime("MaximumSwathPositionTime");
CRegEntryID MinimumUpdateTime("MinimumUpdateTime");
CRegEntryID FlushToDiskInterval("FlushToDiskInterval");
// The upper limit of 1e308 is close to the largest double, about 1.8e308, so in practice this row
// and the next two are bounded only from below. The KZQ distance defaults to half of this one,
// 0.25 against 0.5.
CRegEntryID MinimumSwathDistance("MinimumSwathDistance");
CRegEntryID MinimumSwathDistanceKZQ("MinimumSwathDistanceKZQ");
CRegEntryID MaximumSwathDistance("MaximumSwathDistance");
CRegEntryID MaxLiftThickness("MaxLiftThickness");
CRegEntryID TerrainRecordingMode("TerrainRecordingMode");
CRegEntryID TerrainRecordingOnStatus("TerrainRecordingOnStatus");
CRegEntryID TerrainRecordSpacing("TerrainRecordSpacing");
// The two ranges in this row differ, 0 to 10 and 0 to 100. Where a row has two different ranges,
// the second contains the first, so a value can be outside the narrow range and still inside the
// wide one.
CRegEntryID TerrainArmReachVelocityThreshold("TerrainArmReachVelocityThreshold");
CRegEntryID CoverageRequiredPasses("CoverageRequiredPasses");
CRegEntryID CoverageTargetKZQ("CoverageTargetKZQ");
CRegEntryID RMVDecouplingThreshold("RMVDecouplingThreshold");
CRegEntryID JumpDecouplingThreshold("JumpDecouplingThreshold");
CRegEntryID MeasurementRangeDefault("MeasurementRangeDefault");
CRegEntryID CompactionMappingMode("CompactionMappingMode");
CRegEntryID InFieldReportLayerNumber("InFieldReportLayerNumber");
CRegEntryID InFieldReportNumberOfAreas("InFieldReportNumberOfAreas");
// The range starts at 0.1, not 0, so an area cannot have size zero. The number of areas is a
// separate entry and may be 0, which is also its default. The pass count variants further down
// repeat the same pair of ranges.
CRegEntryID InFieldReportAreaSize("InFieldReportAreaSize");
CRegEntryID InFieldReportOverLiftPercent("InFieldReportOverLiftPercent");
CRegEntryID InFieldReportPassCount("InFieldReportPassCount");
CRegEntryID InFieldReportNumberOfAreasPassCount("InFieldReportNumberOfAreasPassCount");
CRegEntryID InFieldReportAreaSizePassCount("InFieldReportAreaSizePassCount");
CRegEntryID InFieldReportPrinter("InFieldReportPrinter");
CRegEntryID InFieldReportPort("InFieldReportPort");
// Holds the rate itself, 38400 by default, and has no limits. It needs a UInt32, as a Byte could
// not hold it.
CRegEntryID InFieldReportBaud("InFieldReportBaud");
// The default is -1, so the type has to stay signed; in a UInt32 row -1 could not be represented.
CRegEntryID InFieldReportDPI("InFieldReportDPI");
CRegEntryID InFieldReportBOM("InFieldReportBOM");
CRegEntryID ZXQFileGeneralGridSize("ZXQFileGeneralGridSize");
CRegEntryID ZXQFileRipperGridSize("ZXQFileRipperGridSize");
CRegEntryID ZXQFileRadioGridSize("ZXQFileRadioGridSize");
CRegEntryID ZXQFileKZQAndCoverageGridSize("ZXQFileKZQAndCoverageGridSize");
CRegEntryID ZXQFileSizeOfBlock("ZXQFileSizeOfBlock");
CRegEntryID AllowBackwardMapLogging("AllowBackwardMapLogging");
CRegEntryID MappingBetweenVGPoints("MappingBetweenVGPoints");
// The range of 0 to 65535 is the whole of UInt16, so these limits rule out nothing that the type
// allows.
CRegEntryID HarnikLowFrequencyCutoffv2("HarnikLowFrequencyCutoffv2");
// The numbering runs against the values: scale 5 has the lowest default and scale 1 the highest,
// in the order 5, 20, 60, 80, 130. All five share the range 1 to 200, so that order rests on the
// defaults and not on the limits.
CRegEntryID KZQScale5("KZQScale5");
CRegEntryID KZQScale4("KZQScale4");
CRegEntryID KZQScale3("KZQScale3");
CRegEntryID KZQScale2("KZQScale2");
CRegEntryID KZQScale1("KZQScale1");
CRegEntryID CoverageProofingStartTime("CoverageProofingStartTime");
CRegEntryID CoverageProofingStatus("CoverageProofingStatus");
// The leading k is inside the string as well, here and in the next entry, so it belongs to the
// stored name. Dropping it from the string as if it were only a coding habit would lose the stored
// value.
CRegEntryID kCoverageProofingStartGPSTime("kCoverageProofingStartGPSTime");
CRegEntryID kCoverageProofingStartGPSWeek("kCoverageProofingStartGPSWeek");
CRegEntryID RecordedPointsDisplayMode("RecordedPointsDisplayMode");
CRegEntryID RecordedPointsDisplayCutoff("RecordedPointsDisplayCutoff");
// This is text, not a number: the default is the string "1", given through Text, and the row has
// no limits. Names that are not numeric therefore fit the type.
CRegEntryID RecordedPointsNextName("RecordedPointsNextName");
CRegEntryID RecordedPointsNextCode("RecordedPointsNextCode");
CRegEntryID RecordedPointsAlwaysPrompt("RecordedPointsAlwaysPrompt");
CRegEntryID TerrainMapMinimumElevationOnly("TerrainMapMinimumElevationOnly");
CRegEntryID CutFillMapMinimumElevationOnly("CutFillMapMinimumElevationOnly");
}  // namespace regid::Coverage

namespace {
// A reset group comes after the limits, so a row with a group but no range must pass kNoLimits to
// fill the place, as TerrainRecordingOnStatus does. Groups reach across sections: group B is also
// used in Navigation, and group C in OnlineGuidance and LastDesign, so moving a row to another
// group changes a set that these sections share.
const SchemaRow kCoverageRows[] = {
    {&Coverage::SwitchToBlockRenderingThreshold, ERegType::Double, 0.3},
    {&Coverage::MinimumSwathPositionTime, ERegType::UInt32, 1000, Limits(0, 600000, 0, 600000)},
    {&Coverage::MaximumSwathPositionTime, ERegType::UInt32, 5000, Limits(200, 600000, 200, 600000)},
    {&Coverage::MinimumUpdateTime, ERegType::UInt32, 100, Limits(0, 600000, 0, 600000)},
    {&Coverage::FlushToDiskInterval, ERegType::UInt32, 5000, Limits(0, 600000, 0, 600000)},
    {&Coverage::MinimumSwathDistance, ERegType::Double, 0.5, Limits(0, 1e308, 0, 1e308)},
    {&Coverage::MinimumSwathDistanceKZQ, ERegType::Double, 0.25, Limits(0, 1e308, 0, 1e308)},
    {&Coverage::MaximumSwathDistance, ERegType::Double, 10, Limits(0.1, 1e308, 0, 1e308)},
    {&Coverage::MaxLiftThickness, ERegType::Double, 0.2, Limits(0, 10, 0, 10)},
    {&Coverage::TerrainRecordingMode, ERegType::Byte, 0, Limits(0, 8, 0, 8), eResetGroupB},
    {&Coverage::TerrainRecordingOnStatus, ERegType::Bool, 0, kNoLimits, eResetGroupC},
    {&Coverage::TerrainRecordSpacing, ERegType::Double, 0.1, Limits(0, 10, 0, 10)},
    {&Coverage::TerrainArmReachVelocityThreshold, ERegType::Double, 0.1, Limits(0, 10, 0, 100)},
    {&Coverage::CoverageRequiredPasses, ERegType::Byte, 8, Limits(1, 20, 1, 20)},
    {&Coverage::CoverageTargetKZQ, ERegType::UInt16, 500, Limits(1, 1500, 1, 1500)},
    {&Coverage::RMVDecouplingThreshold, ERegType::UInt16, 170, Limits(1, 240, 1, 240)},
    {&Coverage::JumpDecouplingThreshold, ERegType::UInt16, 800, Limits(1, 1500, 1, 1500)},
    {&Coverage::MeasurementRangeDefault, ERegType::Byte, 5, Limits(0, 9, 0, 9)},
    {&Coverage::CompactionMappingMode, ERegType::Byte, 1, Limits(0, 2, 0, 2)},
    {&Coverage::InFieldReportLayerNumber, ERegType::Byte, 0, Limits(0, 100, 0, 100)},
    {&Coverage::InFieldReportNumberOfAreas, ERegType::Byte, 0, Limits(0, 10, 0, 10)},
    {&Coverage::InFieldReportAreaSize, ERegType::Double, 1, Limits(0.1, 10, 0.1, 10)},
    {&Coverage::InFieldReportOverLiftPercent, ERegType::Double, 10, Limits(1, 100, 1, 100)},
    {&Coverage::InFieldReportPassCount, ERegType::Byte, 4, Limits(1, 20, 1, 20)},
    {&Coverage::InFieldReportNumberOfAreasPassCount, ERegType::Byte, 0, Limits(0, 10, 0, 10)},
    {&Coverage::InFieldReportAreaSizePassCount, ERegType::Double, 1, Limits(0.1, 10, 0.1, 10)},
    {&Coverage::InFieldReportPrinter, ERegType::String, kEmptyDefault},
    {&Coverage::InFieldReportPort, ERegType::Byte, 3},
    {&Coverage::InFieldReportBaud, ERegType::UInt32, 38400},
    {&Coverage::InFieldReportDPI, ERegType::Int32, -1},
    {&Coverage::InFieldReportBOM, ERegType::Bool, 0},
    {&Coverage::ZXQFileGeneralGridSize, ERegType::Int32, 1000, Limits(1, kInt32Max, 1, kInt32Max)},
    {&Coverage::ZXQFileRipperGridSize, ERegType::Int32, 1000, Limits(1, kInt32Max, 1, kInt32Max)},
    {&Coverage::ZXQFileRadioGridSize, ERegType::Int32, 2000, Limits(1, kInt32Max, 1, kInt32Max)},
    {&Coverage::ZXQFileKZQAndCoverageGridSize, ERegType::Int32, 340, Limits(1, kInt32Max, 1, kInt32Max)},
    {&Coverage::ZXQFileSizeOfBlock, ERegType::Int32, 10, Limits(1, kInt32Max, 1, kInt32Max)},
    {&Coverage::AllowBackwardMapLogging, ERegType::Bool, 0},
    {&Coverage::MappingBetweenVGPoints, ERegType::Bool, 0},
    {&Coverage::HarnikLowFrequencyCutoffv2, ERegType::UInt16, 15, Limits(0, 65535, 0, 65535)},
    {&Coverage::KZQScale5, ERegType::UInt16, 5, Limits(1, 200, 1, 200)},
    {&Coverage::KZQScale4, ERegType::UInt16, 20, Limits(1, 200, 1, 200)},
    {&Coverage::KZQScale3, ERegType::UInt16, 60, Limits(1, 200, 1, 200)},
    {&Coverage::KZQScale2, ERegType::UInt16, 80, Limits(1, 200, 1, 200)},
    {&Coverage::KZQScale1, ERegType::UInt16, 130, Limits(1, 200, 1, 200)},
    {&Coverage::CoverageProofingStartTime, ERegType::UInt64, 0},
    {&Coverage::CoverageProofingStatus, ERegType::Bool, 0, kNoLimits, eResetGroupC},
    {&Coverage::kCoverageProofingStartGPSTime, ERegType::UInt32, 0},
    {&Coverage::kCoverageProofingStartGPSWeek, ERegType::UInt16, 0},
    {&Coverage::RecordedPointsDisplayMode, ERegType::Byte, 1, Limits(0, 2, 0, 2)},
    {&Coverage::RecordedPointsDisplayCutoff, ERegType::Double, 100, Limits(1, 2147483647, 1, 2147483647)},
    {&Coverage::RecordedPointsNextName, ERegType::String, Text("1")},
    {&Coverage::RecordedPointsNextCode, ERegType::String, kEmptyDefault},
    {&Coverage::RecordedPointsAlwaysPrompt, ERegType::Bool, 1},
    {&Coverage::TerrainMapMinimumElevationOnly, ERegType::Bool, 0},
    {&Coverage::CutFillMapMinimumElevationOnly, ERegType::Bool, 0},
};
}  // namespace

// The whole table goes over in one call. Entries that belong together, such as a minimum and its
// maximum, still arrive as independent rows, so a relation between them has to be kept by the code
// that uses them.
void DeclareCoverageSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kCoverageRows); }

// Common\Production

namespace regid::Production {
CRegEntryID ProductionReportingStatus("ProductionReportingStatus");
CRegEntryID FileFlushRateSeconds("FileFlushRateSeconds");
CRegEntryID KZQLatency("KZQLatency");
CRegEntryID SendFilesToServer("SendFilesToServer");
}  // namespace regid::Production

namespace {
// The two UInt16 rows have no limits, so any value from 0 to 65535 fits the schema, 0 included.
// Code that divides by one of them or waits for that long has to allow for 0.
const SchemaRow kProductionRows[] = {
    {&Production::ProductionReportingStatus, ERegType::Bool, 0},
    {&Production::FileFlushRateSeconds, ERegType::UInt16, 300},
    {&Production::KZQLatency, ERegType::UInt16, 750},
    {&Production::SendFilesToServer, ERegType::Bool, 1},
};
}  // namespace

void DeclareProductionSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kProductionRows); }

// Common\NMEAInterface

namespace regid::NMEAInterface {
CRegEntryID InterfaceStatus("InterfaceStatus");
CRegEntryID ReportingRate("ReportingRate");
CRegEntryID CommPort("CommPort");
CRegEntryID BaudRate("BaudRate");
CRegEntryID Parity("Parity");
CRegEntryID StopBits("StopBits");
// Allows 0, unlike ReportingRate, whose range starts at 200. The row is a signed Int32, so it is
// the lower limit that keeps negative intervals out.
CRegEntryID SnowmobileReportingInterval("SnowmobileReportingInterval");
CRegEntryID SnowmobileBaudRate("SnowmobileBaudRate");
CRegEntryID SnowmobileCommPort("SnowmobileCommPort");
}  // namespace regid::NMEAInterface

namespace {
// The two sets of port settings are separate entries with separate defaults, 19200 and 38400 baud,
// so changing one rate does not change the other. Parity and stop bits exist only once, in the
// first set.
const SchemaRow kNMEAInterfaceRows[] = {
    {&NMEAInterface::InterfaceStatus, ERegType::Bool, 0},
    {&NMEAInterface::ReportingRate, ERegType::UInt16, 500, Limits(200, 5000, 200, 5000)},
    {&NMEAInterface::CommPort, ERegType::Byte, 3},
    {&NMEAInterface::BaudRate, ERegType::UInt32, 19200},
    {&NMEAInterface::Parity, ERegType::Byte, 0},
    {&NMEAInterface::StopBits, ERegType::Byte, 0},
    {&NMEAInterface::SnowmobileReportingInterval, ERegType::Int32, 1000, Limits(0, kInt32Max, 0, kInt32Max)},
    {&NMEAInterface::SnowmobileBaudRate, ERegType::UInt32, 38400},
    // The snow groomer record's port (COM1 = 1).
    {&NMEAInterface::SnowmobileCommPort, ERegType::Byte, 3},
};
}  // namespace

void DeclareNMEAInterfaceSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kNMEAInterfaceRows); }

// Common\Lightbars

namespace regid::Lightbars {
// Zero is inside this row's range of 0 to 6, so a reader must be ready for it as well as for port
// numbers from 1 up. The default is 2.
CRegEntryID LightbarCommPort("LightbarCommPort");
CRegEntryID Intensity("Intensity");
CRegEntryID VerticalThreshold("VerticalThreshold");
CRegEntryID HorizontalThreshold("HorizontalThreshold");
}  // namespace regid::Lightbars

namespace {
// Units gives two possible defaults for one entry, while the row has a single set of limits, which
// therefore has to cover both: 0.05 and 0.2 lie within 0 to 12.5, and 0.1 and 0.4 within 0 to 25.
// The last part of the port row is eJxoPort, in the place where other tables put a reset group.
const SchemaRow kLightbarsRows[] = {
    {&Lightbars::LightbarCommPort, ERegType::Byte, 2, Limits(0, 6, 0, 6), eJxoPort},
    {&Lightbars::Intensity, ERegType::Byte, 15, Limits(0, 15, 0, 15)},
    {&Lightbars::VerticalThreshold, ERegType::Double, Units(0.05, 0.2), Limits(0, 12.5, 0, 12.5)},
    {&Lightbars::HorizontalThreshold, ERegType::Double, Units(0.1, 0.4), Limits(0, 25, 0, 25)},
};
}  // namespace

void DeclareLightbarsSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kLightbarsRows); }

// Common\GradeTolerance

namespace regid::GradeTolerance {
CRegEntryID GradeToleranceThreshold("GradeToleranceThreshold");
}  // namespace regid::GradeTolerance

namespace {
// The range matches that of Lightbars::VerticalThreshold, but the defaults are larger, 0.3 and 1
// against 0.05 and 0.2. The rows are not linked, so a change to one range has to be repeated by
// hand if they are to stay alike.
const SchemaRow kGradeToleranceRows[] = {
    {&GradeTolerance::GradeToleranceThreshold, ERegType::Double, Units(0.3, 1), Limits(0, 12.5, 0, 12.5)},
};
}  // namespace

void DeclareGradeToleranceSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kGradeToleranceRows); }

// Common\Navigation

namespace regid::Navigation {
CRegEntryID DCJumpThreshold("DCJumpThreshold");
CRegEntryID Model("Model");
// The one entry in these tables whose default is a function. Rule receives the function itself,
// not its result, because the table is filled at program start, when there is no build context to
// ask.
CRegEntryID BladeFocus("BladeFocus");
CRegEntryID LAGuidance("LAGuidance");
CRegEntryID LoadedFile("LoadedFile");
// Zero is outside both ranges, 0.01 to 1 and 0.001 to 100, so the limits keep this distance
// positive. The same holds for MinLookAheadSpeed and LookAheadOffset, whose wide ranges also start
// at 0.001.
CRegEntryID DefLookAheadDist("DefLookAheadDist");
CRegEntryID MinLookAheadSpeed("MinLookAheadSpeed");
CRegEntryID LookAheadOffset("LookAheadOffset");
// This offset may be 0, while the inset in the next entry may not: its ranges start at 0.01 and
// 0.002. The two rows look alike, so take care not to copy the limits from one to the other.
CRegEntryID LookAheadOffsetBladeTipOffset("LookAheadOffsetBladeTipOffset");
CRegEntryID LookAheadOffsetBladeTipInset("LookAheadOffsetBladeTipInset");
CRegEntryID CSIBConfigurationRecords("CSIBConfigurationRecords");
CRegEntryID UseSmartCutFillLightbars("UseSmartCutFillLightbars");
// A C++ identifier cannot start with a digit, so the code name has an X in front that the stored
// name lacks. The string must stay without it, or the entry is looked up under another name.
CRegEntryID X3DLineDesignEdgeDistance("3DLineDesignEdgeDistance");
// The limits are plain numbers, 90 to 135 and 0 to 175 around a default of 100, and not multiples
// of SchemaPi() as for the angles in Lasers. Convert before comparing the two kinds.
CRegEntryID X3DLineAngleToBeginCornerCutoff("3DLineAngleToBeginCornerCutoff");
CRegEntryID DivergeLimit_20081007("DivergeLimit_20081007");
CRegEntryID X2DHEXActiveProfile("2DHEXActiveProfile");
CRegEntryID X2DHEXCurrentOrigin("2DHEXCurrentOrigin");
CRegEntryID X2DHEXProfileInverted("2DHEXProfileInverted");
// Both defaults given through Units, 0.01 and 0.05, must fit the narrow range of 0 to 0.125. The
// slope increment below has a single default and a range that starts at 0.001, so unlike this one
// it cannot be 0.
CRegEntryID DepthMemoryAdjustmentIncrement("DepthMemoryAdjustmentIncrement");
CRegEntryID SlopeMemoryAdjustmentIncrement("SlopeMemoryAdjustmentIncrement");
// Has no value until one is stored, which differs from an extension of 0. Readers have to test for
// a value first, and the -10000 to 10000 limits matter only once there is one.
CRegEntryID LeftElectricMastExtensionAt1DBench("LeftElectricMastExtensionAt1DBench");
CRegEntryID RightElectricMastExtensionAt1DBench("RightElectricMastExtensionAt1DBench");
CRegEntryID ElectricMastsLastBenchWasLinked("ElectricMastsLastBenchWasLinked");
CRegEntryID ElectricMastsLastBenchSide("ElectricMastsLastBenchSide");
}  // namespace regid::Navigation

namespace {
// Model and LoadedFile are both in reset group B, together with TerrainRecordingMode from the
// Coverage section. LoadedFile is text without a range, so kNoLimits holds its place before the
// group.
const SchemaRow kNavigationRows[] = {
    {&Navigation::DCJumpThreshold, ERegType::Double, 10},
    {&Navigation::Model, ERegType::Byte, 0, Limits(0, 10, 0, 10), eResetGroupB},
    {&Navigation::BladeFocus, ERegType::Byte, Rule(BladeFocusDefault), Limits(0, 2, 0, 2)},
    {&Navigation::LAGuidance, ERegType::Bool, 1},
    {&Navigation::LoadedFile, ERegType::String, kEmptyDefault, kNoLimits, eResetGroupB},
    {&Navigation::DefLookAheadDist, ERegType::Double, 0.05, Limits(0.01, 1, 0.001, 100)},
    {&Navigation::MinLookAheadSpeed, ERegType::Double, 0.05, Limits(0.01, 10, 0.001, 100)},
    {&Navigation::LookAheadOffset, ERegType::Double, 0.05, Limits(0.01, 100, 0.001, 100)},
    {&Navigation::LookAheadOffsetBladeTipOffset, ERegType::Double, 0.05, Limits(0, 100, 0, 100)},
    {&Navigation::LookAheadOffsetBladeTipInset, ERegType::Double, 0.05, Limits(0.01, 100, 0.002, 100)},
    {&Navigation::CSIBConfigurationRecords, ERegType::ReceiverRecords, kEmptyDefault},
    {&Navigation::UseSmartCutFillLightbars, ERegType::Bool, 1},
    {&Navigation::X3DLineDesignEdgeDistance, ERegType::Double, Units(2, 6), Limits(0.1, 50, 0.01, 1000)},
    {&Navigation::X3DLineAngleToBeginCornerCutoff, ERegType::Double, 100, Limits(90, 135, 0, 175)},
    {&Navigation::DivergeLimit_20081007, ERegType::Double, 0.03, Limits(0, 1, 0, 100)},
    {&Navigation::X2DHEXActiveProfile, ERegType::String, kEmptyDefault},
    {&Navigation::X2DHEXCurrentOrigin, ERegType::UInt32, 0},
    {&Navigation::X2DHEXProfileInverted, ERegType::Bool, 0},
    {&Navigation::DepthMemoryAdjustmentIncrement, ERegType::Double, Units(0.01, 0.05), Limits(0, 0.125, 0, 0.125)},
    {&Navigation::SlopeMemoryAdjustmentIncrement, ERegType::Double, 0.01, Limits(0.001, 0.1, 0.001, 0.1)},
    {&Navigation::LeftElectricMastExtensionAt1DBench, ERegType::NullableDouble, kNoValueDefault, Limits(-10000, 10000, -10000, 10000)},
    {&Navigation::RightElectricMastExtensionAt1DBench, ERegType::NullableDouble, kNoValueDefault, Limits(-10000, 10000, -10000, 10000)},
    {&Navigation::ElectricMastsLastBenchWasLinked, ERegType::Bool, 0, Limits(0, 1, 0, 1)},
    {&Navigation::ElectricMastsLastBenchSide, ERegType::Byte, 0, Limits(0, 1, 0, 1)},
};
}  // namespace

// The context matters here even though it is only passed through: the blade focus rule asks it for
// the mounting location and machine type, so both must be available when this is called.
void DeclareNavigationSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kNavigationRows); }

// Common\PlanView

namespace regid::PlanView {
CRegEntryID UseAutoPan("UseAutoPan");
CRegEntryID PVMShowOtherAntenna("PVMShowOtherAntenna");
CRegEntryID ShowTerrainPosition("ShowTerrainPosition");
// The range of 50 to 89 stops short of 90 and does not include 0, so this threshold cannot serve
// as an off switch; RotateEnabled is a separate entry for that.
CRegEntryID RotateThreshold("RotateThreshold");
CRegEntryID RotateEnabled("RotateEnabled");
CRegEntryID FillCompactorIcon("FillCompactorIcon");
CRegEntryID AutoPanMargin("AutoPanMargin");
// The default of 0 is also the lower limit, so the look-ahead can be zero but never negative.
CRegEntryID AutoPanLookahead("AutoPanLookahead");
}  // namespace regid::PlanView

namespace {
const SchemaRow kPlanViewRows[] = {
    {&PlanView::UseAutoPan, ERegType::Bool, 1},
    {&PlanView::PVMShowOtherAntenna, ERegType::Bool, 0},
    {&PlanView::ShowTerrainPosition, ERegType::Bool, 0},
    {&PlanView::RotateThreshold, ERegType::Int32, 60, Limits(50, 89, 50, 89)},
    {&PlanView::RotateEnabled, ERegType::Bool, 1},
    {&PlanView::FillCompactorIcon, ERegType::Bool, 0},
    {&PlanView::AutoPanMargin, ERegType::Byte, 5, Limits(0, 30, 0, 30)},
    {&PlanView::AutoPanLookahead, ERegType::Double, 0, Limits(0, 10, 0, 10)},
};
}  // namespace

void DeclarePlanViewSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kPlanViewRows); }

// Common\Lasers

namespace regid::Lasers {
CRegEntryID UsedForGuidance("UsedForGuidance");
// Starts without a value, while StartPoint and EndPoint, of the same Coord type, start at 0. Code
// that reads a coordinate here must tell "not set" from a real point at the origin.
CRegEntryID LaserTransmitterPosition("LaserTransmitterPosition");
CRegEntryID StartPoint("StartPoint");
CRegEntryID EndPoint("EndPoint");
CRegEntryID Orientation("Orientation");
CRegEntryID LaserGrade("LaserGrade");
CRegEntryID CrossFall("CrossFall");
// Unlike the three angles above it, this row has plain limits of 0 to 180 and a default of 10,
// with no factor of SchemaPi(). Treating the default as radians would make it more than one and a
// half turns.
CRegEntryID MaximumAngleFromMastToPlane("MaximumAngleFromMastToPlane");
CRegEntryID MinInterLaserPlanesDistance("MinInterLaserPlanesDistance");
CRegEntryID BenchPoint("BenchPoint");
CRegEntryID ExpectedOffsetFromGPS("ExpectedOffsetFromGPS");
}  // namespace regid::Lasers

namespace {
// BenchPoint and ExpectedOffsetFromGPS form reset group A, which no other table here uses, so the
// point and the offset stay in one group. The offset has the ranges -10 to 10 and -100 to 100 and
// a default of 0, while the point has no range and passes kNoLimits.
const SchemaRow kLasersRows[] = {
    {&Lasers::UsedForGuidance, ERegType::Bool, 0},
    {&Lasers::LaserTransmitterPosition, ERegType::Coord, kNoValueDefault},
    {&Lasers::StartPoint, ERegType::Coord, 0},
    {&Lasers::EndPoint, ERegType::Coord, 0},
    {&Lasers::Orientation, ERegType::Double, 0, kUpToFullTurn},
    {&Lasers::LaserGrade, ERegType::Double, 0, kQuarterTurnEitherWay},
    {&Lasers::CrossFall, ERegType::Double, 0, kQuarterTurnEitherWay},
    {&Lasers::MaximumAngleFromMastToPlane, ERegType::Double, 10, Limits(0, 180, 0, 180)},
    {&Lasers::MinInterLaserPlanesDistance, ERegType::Double, 0.08, Limits(0, 1, 0, 100)},
    {&Lasers::BenchPoint, ERegType::Coord, kNoValueDefault, kNoLimits, eResetGroupA},
    {&Lasers::ExpectedOffsetFromGPS, ERegType::Double, 0, Limits(-10, 10, -100, 100), eResetGroupA},
};
}  // namespace

void DeclareLasersSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kLasersRows); }

// Common\ColourScheme

namespace regid::ColourScheme {
// The letters RBG are in the stored names too. Correcting the spelling in a string would separate
// the entry from any value already saved under it.
CRegEntryID TextItemRBGRed("TextItemRBGRed");
CRegEntryID TextItemRBGGreen("TextItemRBGGreen");
CRegEntryID TextItemRBGBlue("TextItemRBGBlue");
CRegEntryID StatusBarRBGRed("StatusBarRBGRed");
CRegEntryID StatusBarRBGGreen("StatusBarRBGGreen");
CRegEntryID StatusBarRBGBlue("StatusBarRBGBlue");
}  // namespace regid::ColourScheme

namespace {
// Each colour part is a UInt16 limited to 0 to 255, because the type alone would let in values up
// to 65535. The defaults give white for the text, 255, 255, 255, and a dark blue for the status
// bar, 0, 0, 128.
const SchemaRow kColourSchemeRows[] = {
    {&ColourScheme::TextItemRBGRed, ERegType::UInt16, 255, Limits(0, 255, 0, 255)},
    {&ColourScheme::TextItemRBGGreen, ERegType::UInt16, 255, Limits(0, 255, 0, 255)},
    {&ColourScheme::TextItemRBGBlue, ERegType::UInt16, 255, Limits(0, 255, 0, 255)},
    {&ColourScheme::StatusBarRBGRed, ERegType::UInt16, 0, Limits(0, 255, 0, 255)},
    {&ColourScheme::StatusBarRBGGreen, ERegType::UInt16, 0, Limits(0, 255, 0, 255)},
    {&ColourScheme::StatusBarRBGBlue, ERegType::UInt16, 128, Limits(0, 255, 0, 255)},
};
}  // namespace

void DeclareColourSchemeSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kColourSchemeRows); }

// Common\Options\RoadingEngine

namespace regid::RoadingEngine {
// Stored as a Byte but limited to 0 and 1, so it has two states without being a Bool row. Reading
// it as a Bool would not match the declared type.
CRegEntryID SideSlope("SideSlope");
CRegEntryID LayeredLiftMaxOffset("LayeredLiftMaxOffset");
CRegEntryID FeatureResolution("FeatureResolution");
}  // namespace regid::RoadingEngine

namespace {
// FeatureResolution starts at 0.0001 in both ranges, so it can never be 0 within the limits, and
// its default of 0.001 is ten times that minimum. LayeredLiftMaxOffset has no limits at all, so
// negative values fit the schema.
const SchemaRow kRoadingEngineRows[] = {
    {&RoadingEngine::SideSlope, ERegType::Byte, 0, Limits(0, 1, 0, 1)},
    {&RoadingEngine::LayeredLiftMaxOffset, ERegType::Double, 200},
    {&RoadingEngine::FeatureResolution, ERegType::Double, 0.001, Limits(0.0001, 100, 0.0001, 1000)},
};
}  // namespace

void DeclareRoadingEngineSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kRoadingEngineRows); }

// Common\Options\OnlineGuidance

namespace regid::OnlineGuidance {
// The limits span the whole Int32 range, and the default is its largest value. Since 0 and
// negative numbers are allowed too, neither can be taken to mean that no element has been chosen.
CRegEntryID ElementID("ElementID");
CRegEntryID HOffset("HOffset");
CRegEntryID LineSelectX("LineSelectX");
CRegEntryID LineSelectY("LineSelectY");
CRegEntryID LineSelectInvert("LineSelectInvert");
CRegEntryID LineSelectOrigin("LineSelectOrigin");
// A UInt64 row whose range runs up to kSchemaUInt64Max, so keys above the 32-bit range are
// allowed. Reading one into a 32-bit variable would cut it short.
CRegEntryID LineSelectPageKey("LineSelectPageKey");
CRegEntryID AutoSelectElement("AutoSelectElement");
CRegEntryID AutoSelectDistance("AutoSelectDistance");
// Besides the X that only the code name has, this differs from LineSelectX in type: it is a
// NullableDouble, so it can be without a value, although its default is the number 0. The range is
// the same grid range.
CRegEntryID X3DLineSelectX("3DLineSelectX");
CRegEntryID X3DLineSelectY("3DLineSelectY");
CRegEntryID X3DLineSelectInvert("3DLineSelectInvert");
CRegEntryID X3DLineSelectPageKey("3DLineSelectPageKey");
// Both extensions share a narrow range of 0 to 100 and a wide one up to 100000. Negative lengths
// are outside both, so an extension cannot shorten the line.
CRegEntryID X3DLineExtensionA("3DLineExtensionA");
CRegEntryID X3DLineExtensionB("3DLineExtensionB");
}  // namespace regid::OnlineGuidance

namespace {
// ElementID, HOffset and AutoSelectElement are in reset group C, but the line selection points,
// inversions and page keys are in no group. Adding an entry therefore means deciding whether it
// belongs to the chosen element or should outlast a reset of that group.
const SchemaRow kOnlineGuidanceRows[] = {
    {&OnlineGuidance::ElementID, ERegType::Int32, kInt32Max, Limits(kInt32Min, kInt32Max, kInt32Min, kInt32Max), eResetGroupC},
    {&OnlineGuidance::HOffset, ERegType::Double, 0, Limits(-300, 300, -300, 300), eResetGroupC},
    {&OnlineGuidance::LineSelectX, ERegType::Double, 0, kGridCoordinate},
    {&OnlineGuidance::LineSelectY, ERegType::Double, 0, kGridCoordinate},
    {&OnlineGuidance::LineSelectInvert, ERegType::Bool, 0},
    {&OnlineGuidance::LineSelectOrigin, ERegType::Byte, 4, Limits(0, 9, 0, 9)},
    {&OnlineGuidance::LineSelectPageKey, ERegType::UInt64, 0, Limits(0, kSchemaUInt64Max, 0, kSchemaUInt64Max)},
    {&OnlineGuidance::AutoSelectElement, ERegType::Bool, 0, kNoLimits, eResetGroupC},
    {&OnlineGuidance::AutoSelectDistance, ERegType::Double, 2, Limits(0, 20, 0, 2000)},
    {&OnlineGuidance::X3DLineSelectX, ERegType::NullableDouble, 0, kGridCoordinate},
    {&OnlineGuidance::X3DLineSelectY, ERegType::NullableDouble, 0, kGridCoordinate},
    {&OnlineGuidance::X3DLineSelectInvert, ERegType::Bool, 0},
    {&OnlineGuidance::X3DLineSelectPageKey, ERegType::UInt64, 0, Limits(0, kSchemaUInt64Max, 0, kSchemaUInt64Max)},
    {&OnlineGuidance::X3DLineExtensionA, ERegType::Double, 0, Limits(0, 100, 0, 100000)},
    {&OnlineGuidance::X3DLineExtensionB, ERegType::Double, 0, Limits(0, 100, 0, 100000)},
};
}  // namespace

void DeclareOnlineGuidanceSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kOnlineGuidanceRows); }

// Common\LastDesign

namespace regid::LastDesign {
CRegEntryID File("File");
CRegEntryID FilesDateSize("FilesDateSize");
CRegEntryID PVMWorld("PVMWorld");
CRegEntryID CSVWorld("CSVWorld");
CRegEntryID SplitCSVWorld("SplitCSVWorld");
CRegEntryID ProfileViewWorld("ProfileViewWorld");
CRegEntryID SplitProfileViewWorld("SplitProfileViewWorld");
}  // namespace regid::LastDesign

namespace {
// All seven rows are in group C, so the file, its date and size, and the view extents form one set
// and none is left behind from another design. They start empty, so an extent has to be checked
// before it is used for a view.
const SchemaRow kLastDesignRows[] = {
    {&LastDesign::File, ERegType::String, kEmptyDefault, kNoLimits, eResetGroupC},
    {&LastDesign::FilesDateSize, ERegType::String, kEmptyDefault, kNoLimits, eResetGroupC},
    {&LastDesign::PVMWorld, ERegType::Extent, kEmptyDefault, kNoLimits, eResetGroupC},
    {&LastDesign::CSVWorld, ERegType::Extent, kEmptyDefault, kNoLimits, eResetGroupC},
    {&LastDesign::SplitCSVWorld, ERegType::Extent, kEmptyDefault, kNoLimits, eResetGroupC},
    {&LastDesign::ProfileViewWorld, ERegType::Extent, kEmptyDefault, kNoLimits, eResetGroupC},
    {&LastDesign::SplitProfileViewWorld, ERegType::Extent, kEmptyDefault, kNoLimits, eResetGroupC},
};
}  // namespace

void DeclareLastDesignSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kLastDesignRows); }

// Common\TrainingMode

namespace regid::TrainingMode {
CRegEntryID LeftNorthing("LeftNorthing");
CRegEntryID LeftEasting("LeftEasting");
CRegEntryID LeftElevation("LeftElevation");
CRegEntryID Pitch("Pitch");
// The default is one degree in radians, pi / 180, or about 0.01745. RollStep has the same default,
// while TurnStep uses three degrees, about 0.05236. All three may be as large as a quarter turn.
CRegEntryID PitchStep("PitchStep");
CRegEntryID Roll("Roll");
CRegEntryID RollStep("RollStep");
// Negative speeds are allowed, with equal limits on both sides of 0: 3.333333333 in the narrow
// range and 100 in the wide one.
CRegEntryID TrainingSpeed("TrainingSpeed");
// The step, unlike the speed, cannot be negative. Its narrow range starts at 0.1, and the default
// of about 0.139 lies only a little above that, so a smaller default would soon need a new lower
// limit.
CRegEntryID SpeedStep("SpeedStep");
CRegEntryID TurnStep("TurnStep");
CRegEntryID Jump("Jump");
}  // namespace regid::TrainingMode

namespace {
// Roll is held to 80 degrees either way while pitch may reach a full quarter turn, so the two
// limits must not be swapped. The three position rows can be without a value but default to 0,
// which lies inside the grid range of -1000000 to 15000000.
const SchemaRow kTrainingModeRows[] = {
    {&TrainingMode::LeftNorthing, ERegType::NullableDouble, 0, kGridCoordinate},
    {&TrainingMode::LeftEasting, ERegType::NullableDouble, 0, kGridCoordinate},
    {&TrainingMode::LeftElevation, ERegType::NullableDouble, 0, kGridCoordinate},
    {&TrainingMode::Pitch, ERegType::Double, 0, kQuarterTurnEitherWay},
    {&TrainingMode::PitchStep, ERegType::Double, SchemaPi() / 180, kUpToQuarterTurn},
    {&TrainingMode::Roll, ERegType::Double, 0, kEightyDegreesEitherWay},
    {&TrainingMode::RollStep, ERegType::Double, SchemaPi() / 180, kUpToQuarterTurn},
    {&TrainingMode::TrainingSpeed, ERegType::Double, 0, Limits(-3.333333333, 3.333333333, -100, 100)},
    {&TrainingMode::SpeedStep, ERegType::Double, 0.1388888888889, Limits(0.1, 0.333333333, 0, 100)},
    {&TrainingMode::TurnStep, ERegType::Double, 3 * SchemaPi() / 180, kUpToQuarterTurn},
    {&TrainingMode::Jump, ERegType::Bool, 1},
};

}  // namespace

void DeclareTrainingModeSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kTrainingModeRows); }
