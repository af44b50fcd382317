// The store keys declared with the sections, row by row against their published tables: name,
// order, type, default, limits and warning limits.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "settings/KeyID.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/StoreKeyGroups.h"

namespace {

using namespace store;

constexpr double kOpen = 1e308;

struct Row {
  const char* name;
  DWORD type;
  double def, min, max, minWarning, maxWarning;
};

void ExpectRows(CAppSettings& s, const std::string& pattern, const std::vector<Row>& rows) {
  const std::vector<CKeyIDBase> keys = s.FindKeys(pattern);
  ASSERT_EQ(rows.size(), keys.size()) << pattern;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.name, keys[i].GetName());
    EXPECT_EQ(r.type, keys[i].GetType());
    const CKeyAttributes a = keys[i].GetAttributes();
    EXPECT_FALSE(a.nullable);
    if (r.type == kTypeString) {
      EXPECT_EQ("", a.defaultstr);
      continue;
    }
    EXPECT_DOUBLE_EQ(r.def, a.defaultnum);
    EXPECT_DOUBLE_EQ(r.min, a.min);
    EXPECT_DOUBLE_EQ(r.max, a.max);
    EXPECT_DOUBLE_EQ(r.minWarning, a.minwarning);
    EXPECT_DOUBLE_EQ(r.maxWarning, a.maxwarning);
  }
}

TEST(WordsStoreKeyTables, CircleFitKeys) {
  CAppSettings s;
  DeclareCircleFitStoreKeys(s);
  const DWORD D = kTypeDouble, I = kTypeInt;
  const std::string p = "Machine.Hex.CircleFit.";
  std::vector<std::string> names;
  const std::vector<std::pair<std::string, Row>> table = {
      {"NoGuidanceAddPointThreshold", {nullptr, D, 0.25, kOpen, kOpen, kOpen, kOpen}},
      {"ConvergeAddPointThreshold", {nullptr, D, 0.035, kOpen, kOpen, kOpen, kOpen}},
      {"GuidanceAddPointThreshold", {nullptr, D, 0.035, kOpen, kOpen, kOpen, kOpen}},
      {"ConvergeToSolutionRadiusRatio", {nullptr, D, 10, kOpen, kOpen, kOpen, kOpen}},
      {"GuidanceToSolutionRadiusRatio", {nullptr, D, 1.625, kOpen, kOpen, kOpen, kOpen}},
      {"ConvergeMinPointCount", {nullptr, I, 7, kOpen, kOpen, kOpen, kOpen}},
      {"SolutionMinPointCount", {nullptr, I, 18, kOpen, kOpen, kOpen, kOpen}},
      {"CORMaxPointCount", {nullptr, I, 512, kOpen, kOpen, kOpen, kOpen}},
      {"GPSAbsoluteMinRadiusTolerance", {nullptr, D, 0.04, kOpen, kOpen, kOpen, kOpen}},
      {"GPSRadiusToAccuracyRatio", {nullptr, D, 0.8, kOpen, kOpen, kOpen, kOpen}},
      {"GPSFineMinRotationDegrees", {nullptr, I, 90, 20, 355, kOpen, kOpen}},
      {"GPSMediumMinRotationDegrees", {nullptr, I, 90, 20, 355, kOpen, kOpen}},
      {"GPSCoarseMinRotationDegrees", {nullptr, I, 60, 20, 355, kOpen, kOpen}},
      {"ZWJFineRadiusTolerance", {nullptr, D, 0.04, kOpen, kOpen, kOpen, kOpen}},
      {"ZWJMediumRadiusTolerance", {nullptr, D, 0.04, kOpen, kOpen, kOpen, kOpen}},
      {"ZWJCoarseRadiusTolerance", {nullptr, D, 0.1, kOpen, kOpen, kOpen, kOpen}},
      {"ZWJFineMinRotationDegrees", {nullptr, I, 90, 20, 355, kOpen, kOpen}},
      {"ZWJMediumMinRotationDegrees", {nullptr, I, 90, 20, 355, kOpen, kOpen}},
      {"ZWJCoarseMinRotationDegrees", {nullptr, I, 60, 20, 355, kOpen, kOpen}},
      {"GuidanceFilterCutoff", {nullptr, D, 0.1, kOpen, kOpen, kOpen, kOpen}},
      {"ClearSolverFilterLength", {nullptr, I, 11, 0, 100, kOpen, kOpen}},
      {"MeasureupCORDistanceThreshold", {nullptr, D, 0.03, kOpen, kOpen, kOpen, kOpen}},
      {"LastCORPositionBuffer", {nullptr, kTypeString, 0, 0, 0, 0, 0}},
  };
  std::vector<Row> rows;
  for (const auto& [leaf, row] : table) names.push_back(p + leaf);
  for (size_t i = 0; i < table.size(); ++i) {
    Row r = table[i].second;
    r.name = names[i].c_str();
    rows.push_back(r);
  }
  ExpectRows(s, p + "*", rows);
}

TEST(WordsStoreKeyTables, KWOBLDimensionKeys) {
  CAppSettings s;
  DeclareKWOBLDimensionStoreKeys(s);
  const DWORD D = kTypeDouble, I = kTypeInt;
  ExpectRows(s, "Machine.Dimensions.KWOBL.*",
             {
                 {"Machine.Dimensions.KWOBL.GPSAntennaHeightToBottomOfTrack", D, 0, 0, 64.255, 0, 64.255},
                 {"Machine.Dimensions.KWOBL.GPSAntennaBackFromTrackPivotPoint", D, 0, -32.127, 32.128, -32.127, 32.128},
                 {"Machine.Dimensions.KWOBL.GPSAntennaInFromOutsideEdgeOfLeftTrack", D, 0, 0, 64.255, 0, 64.255},
                 {"Machine.Dimensions.KWOBL.MachineWidthTrackToTrack", D, 0, 0, 64.255, 0, 64.255},
                 {"Machine.Dimensions.KWOBL.BrackentideVZQLeftPosition", D, 0, 0, 64.255, 0, 64.255},
                 {"Machine.Dimensions.KWOBL.BrackentideVZQRightPosition", D, 0, 0, 64.255, 0, 64.255},
                 {"Machine.Dimensions.KWOBL.DistanceBetweenLiftRams", D, 0, 0, 64.255, 0, 64.255},
                 {"Machine.Dimensions.KWOBL.MeasureUpChassisPitch", D, 0, -65.534, 65.534, -65.534, 65.534},
                 {"Machine.Dimensions.KWOBL.MeasureUpChassisRoll", D, 0, -65.534, 65.534, -65.534, 65.534},
             });
  ExpectRows(s, "Temp.Dimensions.KWOBL.*",
             {
                 {"Temp.Dimensions.KWOBL.MachineNameChanged", I, 0, kOpen, kOpen, kOpen, kOpen},
                 {"Temp.Dimensions.KWOBL.BladeWearChanged", I, 0, kOpen, kOpen, kOpen, kOpen},
             });
}

TEST(WordsStoreKeyTables, UnitKeysAfterDistanceAndSpeed) {
  CAppSettings s;
  DeclareUnitsStoreKeys(s);
  const std::vector<CKeyIDBase> keys = s.FindKeys("Display.Units.*");
  ASSERT_EQ(7u, keys.size());
  EXPECT_EQ("Display.Units.Distance", keys[0].GetName());
  EXPECT_EQ("Display.Units.Speed", keys[1].GetName());
  const Row rows[] = {
      {"Display.Units.Grade", kTypeInt, 0, 0, 3, 0, 3},
      {"Display.Units.Crossfall", kTypeInt, 1, 0, 3, 0, 3},
      {"Display.Units.Station", kTypeInt, 1, 0, 3, 0, 3},
      {"Display.Units.UTCOffset", kTypeDouble, 0, -13, 13, -13, 13},
      {"Display.Units.Temperature", kTypeInt, 0, 0, 1, 0, 1},
  };
  for (size_t i = 0; i < 5; ++i) {
    const Row& r = rows[i];
    const CKeyIDBase& key = keys[i + 2];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.name, key.GetName());
    EXPECT_EQ(r.type, key.GetType());
    const CKeyAttributes a = key.GetAttributes();
    EXPECT_EQ(r.def, a.defaultnum);
    EXPECT_EQ(r.min, a.min);
    EXPECT_EQ(r.max, a.max);
    EXPECT_EQ(r.minWarning, a.minwarning);
    EXPECT_EQ(r.maxWarning, a.maxwarning);
  }
}

}  // namespace
