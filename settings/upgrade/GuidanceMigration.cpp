/*
 * Copies guidance, display and solver settings from old section entries to store keys. Four row
 * tables name the destination key, section, entry and stored type of each setting and go through a
 * common row runner. The information screens follow a regular naming pattern, so their names are
 * built in a nested loop from a small table instead of being listed. The global function is the
 * upgrade step and forwards the program's store to the function of the same name in the migration
 * namespace, which does the work on any store given to it.
 */
#include "settings/upgrade/GuidanceMigration.h"

#include <string>
#include <vector>

#include "settings/upgrade/StoreKeyMigration.h"

namespace {

// Tuning of the excavator's centre-of-rotation solver. The point counts are 4-byte entries, the
// minimum rotations (degrees) 2-byte ones.
const std::vector<CMigrationRow> kCircleFitRows = {
    {"Machine.Hex.CircleFit.NoGuidanceAddPointThreshold", "\\Machine\\CircleFit", "NoGuidanceAddPointThreshold_20081117", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.ConvergeAddPointThreshold", "\\Machine\\CircleFit", "ConvergeAddPointThreshold", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.GuidanceAddPointThreshold", "\\Machine\\CircleFit", "GuidanceAddPointThreshold", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.ConvergeToSolutionRadiusRatio", "\\Machine\\CircleFit", "ConvergeToSolutionRadiusRatio", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.GuidanceToSolutionRadiusRatio", "\\Machine\\CircleFit", "GuidanceToSolutionRadiusRatio", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.ConvergeMinPointCount", "\\Machine\\CircleFit", "ConvergeMinPointCount", EMigration::eUnsigned, 0},
    {"Machine.Hex.CircleFit.SolutionMinPointCount", "\\Machine\\CircleFit", "SolutionMinPointCount", EMigration::eUnsigned, 0},
    {"Machine.Hex.CircleFit.CORMaxPointCount", "\\Machine\\CircleFit", "MaxPointCount", EMigration::eUnsigned, 0},
    {"Machine.Hex.CircleFit.GuidanceFilterCutoff", "\\Machine\\CircleFit", "GuidanceFilterCutoff", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.ClearSolverFilterLength", "\\Machine\\CircleFit", "ClearSolverFilterLength", EMigration::eByte, 0},
    {"Machine.Hex.CircleFit.MeasureupCORDistanceThreshold", "\\Machine\\CircleFit", "MeasureupCORDistanceThreshold", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.GPSAbsoluteMinRadiusTolerance", "\\Machine\\CircleFit", "GPSAbsoluteMinRadiusTolerance", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.GPSRadiusToAccuracyRatio", "\\Machine\\CircleFit", "GPSRadiusToAccuracyRatio", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.GPSFineMinRotationDegrees", "\\Machine\\CircleFit", "GPSFineMinRotationDegrees", EMigration::eWord, 0},
    {"Machine.Hex.CircleFit.GPSMediumMinRotationDegrees", "\\Machine\\CircleFit", "GPSMediumMinRotationDegrees", EMigration::eWord, 0},
    {"Machine.Hex.CircleFit.GPSCoarseMinRotationDegrees", "\\Machine\\CircleFit", "GPSCoarseMinRotationDegrees", EMigration::eWord, 0},
    {"Machine.Hex.CircleFit.ZWJFineRadiusTolerance", "\\Machine\\CircleFit", "ZWJFineRadiusTolerance", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.ZWJMediumRadiusTolerance", "\\Machine\\CircleFit", "ZWJMediumRadiusTolerance", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.ZWJCoarseRadiusTolerance", "\\Machine\\CircleFit", "ZWJCoarseRadiusTolerance", EMigration::eDouble, 0},
    {"Machine.Hex.CircleFit.ZWJFineMinRotationDegrees", "\\Machine\\CircleFit", "ZWJFineMinRotationDegrees", EMigration::eWord, 0},
    {"Machine.Hex.CircleFit.ZWJMediumMinRotationDegrees", "\\Machine\\CircleFit", "ZWJMediumMinRotationDegrees", EMigration::eWord, 0},
    {"Machine.Hex.CircleFit.ZWJCoarseMinRotationDegrees", "\\Machine\\CircleFit", "ZWJCoarseMinRotationDegrees", EMigration::eWord, 0},
};

// One old entry feeds both keys where a setting is now kept apart for 2D and 3D systems.
const std::vector<CMigrationRow> kVerticalGuidanceRows = {
    {"Display.VGSettings.General.TargetCrossSlopeAdjustmentDozer", "\\Common\\Navigation", "TargetCrossSlopeAdjustmentDozer", EMigration::eDouble, 0},
    {"Display.VGSettings.General.TargetCrossSlopeAdjustmentGrader", "\\Common\\Navigation", "TargetCrossSlopeAdjustmentGrader", EMigration::eDouble, 0},
    {"Display.VGSettings.General.VerticalOffsetAdjustmentEntry", "\\Common\\Application", "VOffsetAdjustment", EMigration::eDouble, 0},
    {"Display.VGSettings.General.InsetMethodEntry2D", "\\Machine\\Dimensions", "InsetMethodEntry", EMigration::eByte, 0},
    {"Display.VGSettings.General.InsetMethodEntry3D", "\\Machine\\Dimensions", "InsetMethodEntry", EMigration::eByte, 0},
    {"Display.VGSettings.General.CrossSlopeFocusInsetEntry", "\\Machine\\Dimensions", "CrossSlopeFocusInsetEntry", EMigration::eDouble, 0},
    {"Display.VGSettings.General.CrossSlopeNonFocusInsetEntry", "\\Machine\\Dimensions", "CrossSlopeNonFocusInsetEntry", EMigration::eDouble, 0},
    {"Display.VGSettings.General.UseOverCutProtection", "\\Common\\Navigation", "UseOverCutProtection", EMigration::eFlag, 0},
    {"Operation.VGSettings.General.TargetCrossSlope", "\\Common\\Navigation", "TargetCrossSlope", EMigration::eDouble, 0},
    {"Display.VGSettings.General.AutoReverseCrossSlope", "\\Common\\Navigation", "AutoReverseCrossSlope", EMigration::eFlag, 0},
    {"Operation.VGSettings.General.LeftLaserReferenceOffset", "\\Common\\Navigation", "LeftLaserReferenceOffset", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.RightLaserReferenceOffset", "\\Common\\Navigation", "RightLaserReferenceOffset", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.LeftSonicReferenceOffset", "\\Common\\Navigation", "LeftSonicReferenceOffset", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.RightSonicReferenceOffset", "\\Common\\Navigation", "RightSonicReferenceOffset", EMigration::eDouble, 0},
    {"Display.VGSettings.General.3DLiftInsetDistance", "\\Common\\Navigation", "3DLiftInsetDistance", EMigration::eDouble, 0},
    {"Display.VGSettings.General.3DCrossSlopeInsetDistance", "\\Common\\Navigation", "3DCrossSlopeInsetDistance", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.LeftLaserLiftVerticalOffset", "\\Common\\Navigation", "LeftLaserLiftVerticalOffset", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.RightLaserLiftVerticalOffset", "\\Common\\Navigation", "RightLaserLiftVerticalOffset", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.LeftSonicLiftVerticalOffset", "\\Common\\Navigation", "LeftSonicLiftVerticalOffset", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.RightSonicLiftVerticalOffset", "\\Common\\Navigation", "RightSonicLiftVerticalOffset", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.VerticalOffsetEntry", "\\Common\\Navigation", "VerticalOffsetEntry", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.VerticalOffsetAppliedTo", "\\Common\\Navigation", "VerticalOffsetAppliedTo", EMigration::eByte, 0},
    {"Operation.VGSettings.General.VerticalLift", "\\Common\\Navigation", "VerticalLift", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.PerpendicularLift", "\\Common\\Navigation", "PerpendicularLift", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.ReferenceSurfaceIDEntry", "\\Common\\Navigation", "ReferenceSurfaceIDEntry", EMigration::eByte, 0},
    {"Display.VGSettings.General.LeftSensorType2D", "\\Common\\Navigation", "LeftSensorType", EMigration::eByte, 0},
    {"Display.VGSettings.General.LeftSensorType3D", "\\Common\\Navigation", "LeftSensorType", EMigration::eByte, 0},
    {"Display.VGSettings.General.RightSensorType2D", "\\Common\\Navigation", "RightSensorType", EMigration::eByte, 0},
    {"Display.VGSettings.General.RightSensorType3D", "\\Common\\Navigation", "RightSensorType", EMigration::eByte, 0},
    {"Operation.VGSettings.General.LayeredLiftValue", "\\Common\\Options\\RoadingEngine", "LayeredLiftValue", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.BenchHeightAdjustment", "\\Machine\\Dimensions", "BenchHeightAdjustment", EMigration::eDouble, 0},
    {"Operation.VGSettings.General.BenchHeight", "\\Machine\\Dimensions", "BenchHeight", EMigration::eDouble, 0},
};

// The two points are read as coordinates and the mode as a single byte; the kind in a row has to
// match how the entry was stored. The entries lie in the same section as most of the vertical
// guidance ones, but no entry is named in both tables.
const std::vector<CMigrationRow> kBenchRows = {
    {"Operation.VGSettings.2DBench.2dBenchPoint", "\\Common\\Navigation", "2dBenchPoint", EMigration::eCoord, 0},
    {"Operation.VGSettings.2DBench.2dReferencePoint", "\\Common\\Navigation", "2dReferencePoint", EMigration::eCoord, 0},
    {"Operation.VGSettings.2DBench.2dBenchMode", "\\Common\\Navigation", "2dBenchMode", EMigration::eByte, 0},
};

// The memories were blobs of consecutive doubles; the keys hold them as list texts.
const std::vector<CMigrationRow> kMemoryRows = {
    {"Display.VGSettings.2DMemories.DepthMemory", "\\Common\\Navigation", "2DHEXDepthMemories", EMigration::eDoubleList, 0},
    {"Display.VGSettings.2DMemories.SlopeMemory", "\\Common\\Navigation", "2DHEXSlopeMemories", EMigration::eDoubleList, 0},
    {"Display.VGSettings.2DMemories.CurrentDepthMemoryIdx", "\\Common\\Navigation", "CurrentDepthMemory", EMigration::eUnsigned, 0},
    {"Display.VGSettings.2DMemories.CurrentSlopeMemoryIdx", "\\Common\\Navigation", "CurrentSlopeMemory", EMigration::eUnsigned, 0},
};

// Information screens: key Display.Infoscreens.<screen>.Line<n> from the entry <prefix>Line<n>.
const struct {
  // The screen's name within the store key. For three screens it is longer than the old prefix, as
  // with ProfileView and Profile, so neither name can be derived from the other by a fixed rule.
  const char* screen;
  // Start of the old entry name, to which Line and the number are added without a separator: Split
  // gives SplitLine1.
  const char* prefix;
  // Number of the last line as well as the count, since numbering starts at 1. The table adds up
  // to 45 lines: two screens of ten and five screens of five.
  int lines;
} kInfoscreens[] = {
    {"Info1", "Info1", 10},
    {"Info2", "Info2", 10},
    {"PlanView", "PlanView", 5},
    {"CrossSectionView", "CrossSection", 5},
    {"ProfileView", "Profile", 5},
    {"LevelView", "LevelView", 5},
    {"SplitView", "Split", 5},
};

}  // namespace

namespace migration {

// The tables and the screen loop write to separate key groups, so none of the steps overwrites a
// key of another and their order does not affect the stored result. The row tables are vectors
// filled during start-up initialisation, so a call from the initialiser of a global object in
// another source file could come before they are built.
void MigrateGuidanceAndDisplaySettings(store::CAppSettings& keyStore) {
  // Most names carry over unchanged, but not all: MaxPointCount becomes CORMaxPointCount, and the
  // first row drops the numeric suffix of its entry. A key name is therefore no guide to the entry
  // name; the row decides.
  RunMigrationRows(kCircleFitRows, keyStore);
  // Three entries, InsetMethodEntry, LeftSensorType and RightSensorType, are named by two rows
  // each, so the first read must leave the entry in place for the second. After the upgrade the 2D
  // and 3D keys start from the same value.
  RunMigrationRows(kVerticalGuidanceRows, keyStore);
  // These keys sit below Operation, whereas the memories that follow go below Display, although
  // both sets come from the navigation section.
  RunMigrationRows(kBenchRows, keyStore);
  // The lists and the current indexes are separate rows of different kinds, so a list and the
  // index that belongs to it are carried over independently of each other.
  RunMigrationRows(kMemoryRows, keyStore);
  // Taken by reference to avoid copying the row. A further screen needs just a new row, provided
  // that its entries follow the same naming pattern.
  for (const auto& screen : kInfoscreens) {
    // Runs from 1 up to and including the line count, because the old entries and the new keys are
    // both numbered from 1. Starting at 0 would ask for a Line0 and miss the last line.
    for (int line = 1; line <= screen.lines; ++line) {
      // Plain decimal without padding, so the tenth line is Line10. The same text goes into both
      // names, which keeps the old and new line numbers in step.
      const std::string n = std::to_string(line);
      // The third line of the cross-section screen goes from CrossSectionLine3 to
      // Display.Infoscreens.CrossSectionView.Line3. The explicit strings are needed because two
      // character pointers cannot be joined with a plus sign. Note the spelling: the section has a
      // capital S in InfoScreens and the key does not.
      MigrateByteEntry("\\Common\\InfoScreens", std::string(screen.prefix) + "Line" + n,
                       std::string("Display.Infoscreens.") + screen.screen + ".Line" + n, 0, keyStore);
    }
  }
}

}  // namespace migration

// Does the same work whatever the scope, which is why the parameter has no name. The outcome of
// single rows is not gathered, so true means that the steps were run and not that any setting was
// found.
bool MigrateGuidanceAndDisplaySettings(EUpgradeScope) {
  // The namespace prefix is required: the bare name would refer to the enclosing function, which
  // takes a scope and not a store.
  migration::MigrateGuidanceAndDisplaySettings(store::GetAppSettings());
  return true;
}
