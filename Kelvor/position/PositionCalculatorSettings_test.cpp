/*
 * Checks the settings readers first without a registry, then against a test registry that is set
 * up by a local object in the test. Values are set through the same section and value identifiers
 * that the readers use, so a reader that takes the wrong one shows up as a failed comparison.
 */
#include "Kelvor/position/PositionCalculatorSettings.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/schema/SensorSections.h"

namespace {

TEST(PositionCalculatorSettings, DefaultsWithoutARegistry) {
  const CGNSSSettings settings = ReadGNSSSettings(false, true);
  EXPECT_EQ(settings.nAccuracyMode, 1);
  EXPECT_EQ(settings.GetAccuracyLimit(), 0.05);
  EXPECT_TRUE(settings.bTwoReceivers);
  EXPECT_EQ(ReadBladeFocus(), 0);
  EXPECT_EQ(ReadBladeRollFilterLength(), 3u);
}

TEST(PositionCalculatorSettings, ReadFromTheRegistry) {
  CMachineTestRegistry registry(1);
  // Read before anything is set, so these are the defaults that an open registry gives.
  const CGNSSSettings defaults = ReadGNSSSettings(true, false);
  EXPECT_EQ(defaults.nAccuracyMode, 1);
  EXPECT_EQ(defaults.nMissingPositionAllowance, 3);
  EXPECT_EQ(defaults.nLowAccuracyFilterLength, 11u);
  EXPECT_DOUBLE_EQ(defaults.dCoarseLimit, 0.1);
  EXPECT_FALSE(defaults.bFixedBaselineTest);
  EXPECT_TRUE(defaults.bSimulationRun);
  registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, 2);
  registry.SetByte(ESection::eGPS, regid::GPS::MissingPositionAllowance, 5);
  registry.Set(ESection::eGPS, regid::GPS::GPSAccuracyCoarseAllowsSBAS, true);
  registry.Set(ESection::eGPS, regid::GPS::GPSFixedBaselineTest, true);
  registry.SetByte(ESection::eNavigation, regid::Navigation::BladeFocus, 2);
  registry.SetByte(ESection::eCommonApplication, regid::CommonApplication::DisplayItemFilterLength, 7);
  const CGNSSSettings changed = ReadGNSSSettings(false, false);
  EXPECT_EQ(changed.nAccuracyMode, 2);
  // The limit follows the mode: 0.05 in mode 1 in the test without a registry, 0.1 in mode 2 here.
  EXPECT_DOUBLE_EQ(changed.GetAccuracyLimit(), 0.1);
  EXPECT_EQ(changed.nMissingPositionAllowance, 5);
  EXPECT_TRUE(changed.bCoarseAllowsSBAS);
  // Read as stored although simulationRun is false: the reader passes both on and does not combine
  // them.
  EXPECT_TRUE(changed.bFixedBaselineTest);
  EXPECT_EQ(ReadBladeFocus(), 2);
  EXPECT_EQ(ReadBladeRollFilterLength(), 7u);
}

TEST(PositionCalculatorSettings, BenchServicesReadAndWriteTheLaserBench) {
  CMachineTestRegistry registry(1);
  // Built once, before the transmitter position is set. The same object must answer false and then
  // true, which works because the lambda reads the registry at each call.
  const CPositionBenchServices bench = ReadBenchServices();
  EXPECT_DOUBLE_EQ(bench.divergeLimit(), 0.03);
  EXPECT_FALSE(bench.transmitterKnown());
  GetSectionKey(ESection::eLasers)->SetCoord(regid::Lasers::LaserTransmitterPosition, {10, 20, 30}, eLogNever);
  EXPECT_TRUE(bench.transmitterKnown());
  bench.storeLaserBench({1, 2, 3}, -0.04);
  EXPECT_TRUE(GetSectionKey(ESection::eLasers)->GetCoord(regid::Lasers::BenchPoint) == (C3DCoord{1, 2, 3}));
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eLasers, regid::Lasers::ExpectedOffsetFromGPS), -0.04);
}

// The start-up system-type flag widens the missed-epoch tolerance, with or without GPS settings.
TEST(PositionCalculatorSettings, TheStartUpFlagGivesTheEpochTolerance) {
  EXPECT_FALSE(ReadGNSSSettings(false, false).bStartupTolerance);
  SetSystemTypeFlag(true);
  const bool withoutRegistry = ReadGNSSSettings(false, false).bStartupTolerance;
  bool withRegistry = false;
  {
    // The flag is set before this registry opens and must still be seen while it is open.
    CMachineTestRegistry registry(1);
    withRegistry = ReadGNSSSettings(false, true).bStartupTolerance;
  }
  // Cleared before the checks, so that the flag does not stay set for tests that run later in the
  // same process. The results are kept in locals for this.
  SetSystemTypeFlag(false);
  EXPECT_TRUE(withoutRegistry);
  EXPECT_TRUE(withRegistry);
}

}  // namespace
