/*
 * Checks the grader gains migration against hand-computed results, using bytes chosen to give
 * easily recognised fractions. The fixture gives each test its own hive and store; a test writes
 * entries, runs the migration on that store and reads keys back through a helper that adds the
 * common prefix. One test covers a full set of entries and the other a nearly empty section.
 */
#include "settings/upgrade/GraderGainsMigration.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/KeyID.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/testing/MigrationTestSupport.h"

namespace {

using namespace migrationtest;

// The byte tuning entries of an old Machine\Controls section of a grader.
const char* const kOldGainEntries[] = {
    "kGPSDerivativeGainFilterCutoffFrequency", "kGPSLiftDeadband", "kGPSLimitLiftVelocity",
    "kGPSMinDerivativeThreshold", "kGPSTiltDeadband", "kKV755TiltDeadband", "kLeftSideshiftProportionalGain",
    "kLiftGenericDynamicDerivativeGainLower", "kLiftGenericDynamicDerivativeGainRaise",
    "kLiftGenericProportionalGainLower", "kLiftGenericProportionalGainRaise", "kLiftGenericStaticDerivativeGainLower",
    "kLiftGenericStaticDerivativeGainRaise", "kLiftQWKDynamicDerivativeGainLower", "kLiftQWKDynamicDerivativeGainRaise",
    "kLiftQWKProportionalGainLower", "kLiftQWKProportionalGainRaise", "kLiftQWKStaticDerivativeGainLower",
    "kLiftQWKStaticDerivativeGainRaise", "kQWKLimitLiftVelocity", "kQYJDeadband",
    "kQYJDerivativeGainFilterCutoffFrequency", "kQYJMinDerivativeThreshold", "kTiltGenericDerivativeGainLower",
    "kTiltGenericDerivativeGainRaise", "kTiltGenericProportionalGainLower", "kTiltGenericProportionalGainRaise",
    "kTiltKV755DerivativeGainLower", "kTiltKV755DerivativeGainRaise", "kTiltKV755ProportionalGainLower",
    "kTiltKV755ProportionalGainRaise",
};

class GraderGainsMigrationTest : public ::testing::Test {
 protected:
  // Uses a non-fatal check because the fatal form cannot be used in a function that returns a
  // value. After a miss the test is marked as failed, and the value is still requested.
  double Value(const std::string& suffix) {
    store::CKeyID<double> key;
    EXPECT_TRUE(key.Find(m_store, "Machine.GNC.3DGraderGains." + suffix)) << suffix;
    return key.GetValue();
  }

  // Declared before the store, so it is constructed first and destroyed last.
  CTemporaryHive m_hive;
  store::CAppSettings m_store;
};

TEST_F(GraderGainsMigrationTest, BytesBecomeGainsLimitsAndCutOffs) {
  // Sets a baseline of 10 everywhere. It has to come before the six writes that follow, which
  // replace the baseline for selected entries.
  for (const char* entry : kOldGainEntries) WriteByte("\\Machine\\Controls", entry, 10);
  WriteByte("\\Machine\\Controls", "kLiftGenericProportionalGainRaise", 64);
  WriteByte("\\Machine\\Controls", "kLiftGenericProportionalGainLower", 32);
  WriteByte("\\Machine\\Controls", "kLiftQWKProportionalGainLower", 96);
  WriteByte("\\Machine\\Controls", "kGPSLiftDeadband", 255);
  WriteByte("\\Machine\\Controls", "kGPSDerivativeGainFilterCutoffFrequency", 3);
  WriteByte("\\Machine\\Controls", "kGPSLimitLiftVelocity", 200);
  migration::MigrateGraderGains(m_store);

  // The 31 entries fan out to 63 keys. The two counts after this one show that nothing was added
  // outside the gains group and that as many values were persisted.
  EXPECT_EQ(m_store.FindKeys("Machine.GNC.3DGraderGains.*").size(), 63u);
  EXPECT_EQ(m_store.GetEntryCount(), 63);
  EXPECT_EQ(CountPersistedValues("Machine"), 63u);

  // These four loops share their lift entries, so one set of numbers fits them all: 64 / 128, 32 /
  // 128, 255 / 10000, 3 / 1, 200 / 1000 and the baseline 10 / 1000.
  for (const char* loop : {"DualGPS.Left", "DualGPS.Right", "DualGPS.Lift", "SingleGPSCrossslope.Lift"}) {
    SCOPED_TRACE(loop);
    const std::string prefix = std::string(loop) + ".";
    EXPECT_DOUBLE_EQ(Value(prefix + "Positive_kP"), 0.5);
    EXPECT_DOUBLE_EQ(Value(prefix + "Negative_kP"), 0.25);
    EXPECT_DOUBLE_EQ(Value(prefix + "DeadbandCentreToBoundary"), 0.0255);
    EXPECT_DOUBLE_EQ(Value(prefix + "DerivativeFilterCutoff"), 3.0);
    EXPECT_DOUBLE_EQ(Value(prefix + "MaxVelocityLimit"), 0.2);
    EXPECT_DOUBLE_EQ(Value(prefix + "MinDerivativeLimit"), 0.01);
  }
  // The total-station group has entries of its own.
  EXPECT_DOUBLE_EQ(Value("SingleQWKCrossslope.Lift.Negative_kP"), 0.75);
  // Still the baseline, although the generic raise gain was set to 64, so the two groups do not
  // borrow from each other.
  EXPECT_DOUBLE_EQ(Value("SingleQWKCrossslope.Lift.Positive_kP"), 10 / 128.0);
  EXPECT_DOUBLE_EQ(Value("SingleQWKCrossslope.Lift.DeadbandCentreToBoundary"), 0.001);
  EXPECT_DOUBLE_EQ(Value("DualGPS.Tilt.DeadbandCentreToBoundary"), 0.001);
  EXPECT_DOUBLE_EQ(Value("DualGPS.Sideshift.Negative_kP"), 10 / 128.0);

  store::CKeyID<double> key;
  ASSERT_TRUE(key.Find(m_store, "Machine.GNC.3DGraderGains.DualGPS.Left.Positive_kP"));
  EXPECT_FALSE(key.GetAttributes().nullable);
}

TEST_F(GraderGainsMigrationTest, OnlyTheEntriesPresentAreMigrated) {
  // A byte equal to the divisor gives exactly 1.0, and this entry is named by two rows.
  WriteByte("\\Machine\\Controls", "kTiltKV755ProportionalGainRaise", 128);
  migration::MigrateGraderGains(m_store);
  EXPECT_EQ(m_store.GetEntryCount(), 2);
  EXPECT_DOUBLE_EQ(Value("SingleGPSCrossslope.Tilt.Positive_kP"), 1.0);
  EXPECT_DOUBLE_EQ(Value("SingleQWKCrossslope.Tilt.Positive_kP"), 1.0);
}

}  // namespace
