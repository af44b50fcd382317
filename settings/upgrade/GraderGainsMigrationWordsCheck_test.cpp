// The grader control gains migration, every row of its table: each key takes its entry's byte
// divided by the row's divisor.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "settings/KeyID.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/GraderGainsMigration.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

// One expected mapping. It has the same three fields as the migration's own row type, which sits
// in an unnamed namespace of another source file and so cannot be used here.
struct Row {
  // Full store path, looked up as it stands after the migration and printed when a check on it
  // fails.
  const char* key;
  // Source value name, which also serves as the lookup key into the map of written bytes.
  const char* entry;
  // Being a double, it turns the division of a byte in the check below into a floating-point one;
  // an integer type would cut 10 / 128 down to 0.
  double divisor;
};

// A second copy of the migration's table, kept by hand, so that a wrong source or divisor in
// either copy shows up as a difference. A row added, removed or changed there has to be changed
// here as well. The 63 rows draw on 31 different entries.
const Row kRows[] = {
    {"Machine.GNC.3DGraderGains.DualGPS.Left.Positive_kP", "kLiftGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.Negative_kP", "kLiftGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.Positive_kD_Static", "kLiftGenericStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.Negative_kD_Static", "kLiftGenericStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.DeadbandCentreToBoundary", "kGPSLiftDeadband", 10000},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.MinDerivativeLimit", "kGPSMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.MaxVelocityLimit", "kGPSLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Left.DerivativeFilterCutoff", "kGPSDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.Positive_kP", "kLiftGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.Negative_kP", "kLiftGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.Positive_kD_Static", "kLiftGenericStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.Negative_kD_Static", "kLiftGenericStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.DeadbandCentreToBoundary", "kGPSLiftDeadband", 10000},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.MinDerivativeLimit", "kGPSMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.MaxVelocityLimit", "kGPSLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Right.DerivativeFilterCutoff", "kGPSDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.DualGPS.Sideshift.Positive_kP", "kLeftSideshiftProportionalGain", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Sideshift.Negative_kP", "kLeftSideshiftProportionalGain", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Positive_kP", "kLiftGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Negative_kP", "kLiftGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Positive_kD_Static", "kLiftGenericStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Negative_kD_Static", "kLiftGenericStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Positive_kD_Dynamic", "kLiftGenericDynamicDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.Negative_kD_Dynamic", "kLiftGenericDynamicDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.DeadbandCentreToBoundary", "kGPSLiftDeadband", 10000},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.MinDerivativeLimit", "kGPSMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.MaxVelocityLimit", "kGPSLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.DualGPS.Lift.DerivativeFilterCutoff", "kGPSDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.Positive_kP", "kTiltGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.Negative_kP", "kTiltGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.Positive_kD_Static", "kTiltGenericDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.Negative_kD_Static", "kTiltGenericDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.DualGPS.Tilt.DeadbandCentreToBoundary", "kGPSTiltDeadband", 10000},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Positive_kP", "kLiftGenericProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Negative_kP", "kLiftGenericProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Positive_kD_Static", "kLiftGenericStaticDerivativeGainRaise",
     128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Negative_kD_Static", "kLiftGenericStaticDerivativeGainLower",
     128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Positive_kD_Dynamic", "kLiftGenericDynamicDerivativeGainRaise",
     128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.Negative_kD_Dynamic", "kLiftGenericDynamicDerivativeGainLower",
     128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.DeadbandCentreToBoundary", "kGPSLiftDeadband", 10000},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.MinDerivativeLimit", "kGPSMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.MaxVelocityLimit", "kGPSLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Lift.DerivativeFilterCutoff",
     "kGPSDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.Positive_kP", "kTiltKV755ProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.Negative_kP", "kTiltKV755ProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.Positive_kD_Static", "kTiltKV755DerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.Negative_kD_Static", "kTiltKV755DerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleGPSCrossslope.Tilt.DeadbandCentreToBoundary", "kKV755TiltDeadband", 10000},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Positive_kP", "kLiftQWKProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Negative_kP", "kLiftQWKProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Positive_kD_Static", "kLiftQWKStaticDerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Negative_kD_Static", "kLiftQWKStaticDerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Positive_kD_Dynamic", "kLiftQWKDynamicDerivativeGainRaise",
     128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.Negative_kD_Dynamic", "kLiftQWKDynamicDerivativeGainLower",
     128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.DeadbandCentreToBoundary", "kQYJDeadband", 10000},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.MinDerivativeLimit", "kQYJMinDerivativeThreshold", 1000},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.MaxVelocityLimit", "kQWKLimitLiftVelocity", 1000},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Lift.DerivativeFilterCutoff",
     "kQYJDerivativeGainFilterCutoffFrequency", 1},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.Positive_kP", "kTiltKV755ProportionalGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.Negative_kP", "kTiltKV755ProportionalGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.Positive_kD_Static", "kTiltKV755DerivativeGainRaise", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.Negative_kD_Static", "kTiltKV755DerivativeGainLower", 128},
    {"Machine.GNC.3DGraderGains.SingleQWKCrossslope.Tilt.DeadbandCentreToBoundary", "kKV755TiltDeadband", 10000},
};

// Works in three passes: give every distinct entry its own byte, run the migration once, then
// compare each key with the byte remembered for its entry. Because the bytes differ, a key fed
// from the wrong entry is found even where the divisor is the same.
TEST(GraderGainsMigrationWords, EveryRowTakesItsEntryOverItsDivisor) {
  // Declared first, so it exists before the first entry is written and is destroyed after the
  // store and the map.
  CTemporaryHive hive;
  store::CAppSettings keyStore;
  // Remembers what was written under each entry. It serves as the set of entries already handled,
  // as the counter behind the next value, and as the source of the expected results.
  std::map<std::string, BYTE> bytes;
  for (const Row& row : kRows) {
    // An entry shared by several rows keeps its first byte. Without this skip the map would not
    // grow on repeats, so the rows of the right-hand loop would all be given 66, and a mix-up
    // between their entries would go unnoticed.
    if (bytes.count(row.entry)) continue;
    // The map's size before the insertion numbers the entry, giving 10, 17, 24 and so on up to 220
    // for the 31st. The cast loses nothing for up to 36 distinct entries, the 36th getting 255; a
    // 37th would wrap from 262 to 6.
    const BYTE value = static_cast<BYTE>(10 + 7 * bytes.size());
    bytes[row.entry] = value;
    // Stops the test at once if the write fails, as the comparisons further down would then report
    // a missing source and not a wrong mapping.
    ASSERT_TRUE(WriteUpgradeByte("\\Machine\\Controls", row.entry, value));
  }
  // Has to follow the whole writing loop, because the migration takes the entries as they are at
  // the moment of the call.
  migration::MigrateGraderGains(keyStore);
  // Goes through the repeated entries too, so each key fed by a shared entry is checked by itself.
  for (const Row& row : kRows) {
    store::CKeyID<double> key;
    // A fatal check, so that the value and attributes are not read from a key that was not found.
    ASSERT_TRUE(key.Find(keyStore, row.key)) << row.key;
    // The first row expects 10 / 128 = 0.078125; the lift dead band, whose entry is fifth in order
    // of appearance, expects 38 / 10000 = 0.0038. The comparison allows the few last-place units
    // of rounding that a double division may bring.
    EXPECT_DOUBLE_EQ(bytes[row.entry] / row.divisor, key.GetValue()) << row.key;
    EXPECT_FALSE(key.GetAttributes().nullable) << row.key;
  }
  // The loop above finds missing keys but not surplus ones. The paths in the table are all
  // different, so a count other than 63 means that the migration wrote a key below this prefix
  // that the table does not list.
  EXPECT_EQ(std::size(kRows), keyStore.FindKeys("Machine.GNC.3DGraderGains.*").size());
}

}  // namespace
