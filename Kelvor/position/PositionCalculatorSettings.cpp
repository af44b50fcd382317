/*
 * Reads the position calculator's settings section by section, and falls back to fixed values when
 * a section cannot be opened. The plain readers take a snapshot at the call, while the bench
 * services are lambdas that go back to the settings each time they are called, so they follow
 * later changes.
 */
#include "Kelvor/position/PositionCalculatorSettings.h"

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/schema/SensorSections.h"

CGNSSSettings ReadGNSSSettings(bool simulationRun, bool twoReceivers) {
  CGNSSSettings settings;
  settings.bSimulationRun = simulationRun;
  settings.bTwoReceivers = twoReceivers;
  settings.bStartupTolerance = GetSystemTypeFlag();
  // The fields set above hold even without a GPS section; the others then keep the initial values
  // of CGNSSSettings.
  if (!GetSectionKey(ESection::eGPS)) return settings;
  settings.nAccuracyMode = ReadByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode);
  settings.dFineLimit = ReadDouble(ESection::eGPS, regid::GPS::GPSAccuracyFineSigmaLimit);
  settings.dMediumLimit = ReadDouble(ESection::eGPS, regid::GPS::GPSAccuracyMediumLimit);
  settings.dCoarseLimit = ReadDouble(ESection::eGPS, regid::GPS::GPSAccuracyCoarseLimit);
  settings.bCoarseAllowsSBAS = ReadBool(ESection::eGPS, regid::GPS::GPSAccuracyCoarseAllowsSBAS);
  settings.nMissingPositionAllowance = ReadByte(ESection::eGPS, regid::GPS::MissingPositionAllowance);
  settings.nLowAccuracyFilterLength =
      ReadByte(ESection::eGPS, regid::GPS::KJ2x5ContinuousLowAccuracyDetectionFilterLength);
  settings.bFixedBaselineTest = ReadBool(ESection::eGPS, regid::GPS::GPSFixedBaselineTest);
  return settings;
}

int ReadBladeFocus() {
  return GetSectionKey(ESection::eNavigation) ? ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus) : 0;
}

unsigned ReadBladeRollFilterLength() {
  if (!GetSectionKey(ESection::eCommonApplication)) return 3;
  return ReadByte(ESection::eCommonApplication, regid::CommonApplication::DisplayItemFilterLength);
}

CPositionBenchServices ReadBenchServices() {
  // benchHeight and setBenchHeightAdjustment stay empty here. The owner must fill them in or test
  // them before a call, since calling an empty std::function throws.
  CPositionBenchServices bench;
  // The adjustment the last 3D bench tied the receivers' heights with.
  bench.benchHeightAdjustment = [] { return CVerticalGuidanceSettings().GetBenchHeightAdjustment(); };
  bench.divergeLimit = [] {
    return GetSectionKey(ESection::eNavigation)
               ? ReadDouble(ESection::eNavigation, regid::Navigation::DivergeLimit_20081007)
               : 0.03;
  };
  bench.transmitterKnown = [] {
    CKelvorRegKey* lasers = GetSectionKey(ESection::eLasers);
    // The x coordinate alone decides: kNoValue there means that no position is known.
    return lasers && lasers->GetCoord(regid::Lasers::LaserTransmitterPosition).x != kNoValue;
  };
  // Both values are written before the change is published, so whoever reads them in response
  // finds the new pair. Without a Lasers section nothing is stored or published.
  bench.storeLaserBench = [](const C3DCoord& point, double expectedOffset) {
    CKelvorRegKey* lasers = GetSectionKey(ESection::eLasers);
    if (!lasers) return;
    lasers->SetCoord(regid::Lasers::BenchPoint, point, eLogAlways);
    lasers->SetDouble(regid::Lasers::ExpectedOffsetFromGPS, expectedOffset, eLogAlways);
    PublishConfigurationChange(28, 0);
  };
  return bench;
}
