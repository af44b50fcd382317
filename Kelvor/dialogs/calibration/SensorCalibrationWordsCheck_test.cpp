// The turn-around calibration's machine pictures, page order and the values it sends, against
// hand-worked values.

#include <gtest/gtest.h>

#include <array>

#include "Kelvor/dialogs/calibration/SensorCalibrationWizard.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace calibration {
namespace {

// Types 23 and 29 share one set, as do 32 and 39, and 24 and 36. Type 33 has no pictures and gives
// three zeros.
TEST(SensorCalibrationWordsCheck, BitmapsByMachineType) {
  using B = std::array<UINT, 3>;
  const struct {
    int type;
    B bitmaps;
  } cases[] = {
      {23, {4433, 4432, 4419}}, {29, {4433, 4432, 4419}}, {26, {3604, 3605, 3604}}, {27, {3608, 3609, 3608}},
      {28, {3606, 3607, 3606}}, {30, {3610, 3611, 3610}}, {31, {3612, 3613, 3612}}, {32, {602, 600, 602}},
      {39, {602, 600, 602}},    {34, {3614, 3615, 3614}}, {24, {403, 404, 405}},    {36, {403, 404, 405}},
      {33, {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(GetSensorCalibrationBitmaps(c.type), c.bitmaps) << c.type;
}

TEST(SensorCalibrationWordsCheck, PagesAndValuesBySensors) {
  CMachineTestRegistry registry{23};
  // NextPage is asked for pages 0, 1 and 2 even where the run would not visit them. Mainfall alone
  // skips page 1, but asked from there it still gives 2: the answer depends on the page and the
  // sensors, not on the way taken.
  const struct {
    const char* name;
    std::array<bool, kWizardSensors> enabled;  // mainfall, slope, pitch, rotation
    int after0, after1, after2;
  } cases[] = {
      {"slope only", {false, true, false, false}, 1, 3, 3},
      {"mainfall only", {true, false, false, false}, 2, 2, 3},
      {"rotation only", {false, false, false, true}, 3, 3, 3},
      {"slope and mainfall", {true, true, false, false}, 1, 2, 3},
  };
  for (const auto& c : cases) {
    CSensorCalibrationWizard wizard(23, c.enabled);
    EXPECT_EQ(wizard.NextPage(0), c.after0) << c.name;
    EXPECT_EQ(wizard.NextPage(1), c.after1) << c.name;
    EXPECT_EQ(wizard.NextPage(2), c.after2) << c.name;
  }
  CSensorCalibrationWizard wizard(23, {true, true, true, true});
  // Gives each sensor and position its own value, so a wrong pairing shows in the result. Mainfall
  // holds 0.01, 0.11 and 0.21; its midpoint over positions 0 and 2 is 0.11.
  for (int index = 0; index < kWizardSensors; ++index)
    for (int position = 0; position < kWizardPositions; ++position)
      wizard.SetMeasured(index, position, 0.01 * (index + 1) + 0.1 * position);
  // Mainfall and pitch across positions 0 and 2, slope across 0 and 1, rotation as parked.
  EXPECT_NEAR(wizard.GetCalibrationValue(eWizardMainfall), 0.01 + 0.1, 1e-12);
  // Slope holds 0.02 and 0.12 at positions 0 and 1, midpoint 0.07. Taking position 2 instead would
  // give 0.12.
  EXPECT_NEAR(wizard.GetCalibrationValue(eWizardBladeSlope), 0.02 + 0.05, 1e-12);
  EXPECT_NEAR(wizard.GetCalibrationValue(eWizardBladePitch), 0.03 + 0.1, 1e-12);
  // Rotation is the plain value of position 0, with no averaging across positions.
  EXPECT_NEAR(wizard.GetCalibrationValue(eWizardRotation), 0.04, 1e-12);
}

}  // namespace
}  // namespace calibration
