/*
 * Runs ReadStandardCalculatorSettings against a test registry and checks the bench limits and the
 * dip reduction flag it returns. Each test creates the registry first, because the reader takes
 * its values from there, and sets by hand just the machine type and mast sensor type.
 */
#include <gtest/gtest.h>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/StandardMachinePositionCalculator.h"
#include "settings/RegKey.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/SensorSections.h"

namespace {

// The 3D bench's sample limits come from the settings: their schema defaults, or what is stored.
TEST(StandardCalculatorSettings, BenchLimitsComeFromTheSettings) {
  // The registry is created for the same machine type, 23, that the facts carry.
  CMachineTestRegistry registry(23);
  CStandardMachineFacts facts;
  facts.m_nMachineType = 23;
  facts.m_nMastSensorType = 2;
  CStandardCalculatorSettings settings = ReadStandardCalculatorSettings(facts);
  EXPECT_DOUBLE_EQ(settings.m_dBenchMaximumTiltDeviation, 0.00174);
  EXPECT_DOUBLE_EQ(settings.m_benchMaximum3DPosDeviation.x, 0.015);
  EXPECT_DOUBLE_EQ(settings.m_benchMaximum3DPosDeviation.y, 0.015);
  EXPECT_DOUBLE_EQ(settings.m_benchMaximum3DPosDeviation.z, 0.03);
  EXPECT_DOUBLE_EQ(settings.m_dBenchMaximumStrikeDeviation, 0.01);

  WriteDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation, 0.004, eLogNever);
  WriteDouble(ESection::eLaserReceiver, regid::LaserReceiver::BenchMaximumStrikeDeviation, 0.02, eLogNever);
  // The three axes get different values, so a mix-up of y and z would show in the checks below.
  GetSectionKey(ESection::eGPS)
      ->SetCoord(regid::GPS::BenchMaximum3DPosDeviation, C3DCoord{0.01, 0.02, 0.05}, eLogNever);
  // The settings are a snapshot, so the new values appear only after another read.
  settings = ReadStandardCalculatorSettings(facts);
  EXPECT_DOUBLE_EQ(settings.m_dBenchMaximumTiltDeviation, 0.004);
  EXPECT_DOUBLE_EQ(settings.m_benchMaximum3DPosDeviation.y, 0.02);
  EXPECT_DOUBLE_EQ(settings.m_benchMaximum3DPosDeviation.z, 0.05);
  EXPECT_DOUBLE_EQ(settings.m_dBenchMaximumStrikeDeviation, 0.02);
}

// Dip reduction follows its setting, and only on a single receiver or a total station.
TEST(StandardCalculatorSettings, DipReductionOnlyOnOneReceiverOrATotalStation) {
  CMachineTestRegistry registry(23);
  CStandardMachineFacts facts;
  facts.m_nMachineType = 23;
  for (int mast : {1, 2, 3}) {
    facts.m_nMastSensorType = mast;
    // Sensor type 1 must switch the reduction off, while 2 and 3 leave the setting in force. The
    // type is added to the failure message.
    EXPECT_EQ(ReadStandardCalculatorSettings(facts).m_bDipReductionEnabled, mast != 1) << mast;
  }
  registry.Set(ESection::eControls, regid::Controls::BladeSlopeDipReduction, false);
  // Type 2 gave true in the loop above, so false here must come from the stored setting.
  facts.m_nMastSensorType = 2;
  EXPECT_FALSE(ReadStandardCalculatorSettings(facts).m_bDipReductionEnabled);
}

}  // namespace
