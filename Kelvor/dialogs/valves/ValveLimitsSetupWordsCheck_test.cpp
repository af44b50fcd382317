// The valve limits page's thresholds as the program's settings give them for each kind of
// machine: the settling variance, the lift and tilt minimum ranges, and the pivot distance bounds.

#include <gtest/gtest.h>

#include "Kelvor/dialogs/valves/ValveCalibrationLimitsDialog.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"

namespace valves {
namespace {

// Checks that ReadLimitsSetup turns settings held in degrees into radians, and a standard
// deviation into a variance by squaring it. Each check follows the same order: create the
// registry, write settings if needed, recreate the machine, then read the setup. The first test
// relies on the defaults, the second on written values.
constexpr double kDegree = 3.141592653589793 / 180;

TEST(ValveLimitsSetupWordsCheck, DefaultThresholdsPerMachineKind) {
  struct Case {
    int type;
    double liftDegrees;
    double tiltDegrees;  // 1e308: no tilt minimum
  } const cases[] = {
      {eDozer, 5, 1},        {eGrader, 5, kNoValue},   {eScraper, 1, 1},
      {eTowedScraper, 1, 1}, {eCarryAllScraper, 1, 1}, {eMillerPlaner, 1, kNoValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type);
    // A new registry for each row keeps one machine kind's settings out of the next.
    CMachineTestRegistry registry(c.type);
    RecreateMachine();
    const CLimitsSetup setup = ReadLimitsSetup(kLiftOrLeftValve);
    // 0.1 degrees is about 0.001745 radians, squared about 3.05e-6, hence the very small
    // tolerance.
    EXPECT_NEAR(setup.m_dSettleVariance, (0.1 * kDegree) * (0.1 * kDegree), 1e-15);
    EXPECT_NEAR(setup.m_dMinLiftRange, c.liftDegrees * kDegree, 1e-12);
    // The no-value mark must come through unconverted, so it is compared exactly and not scaled by
    // kDegree.
    if (c.tiltDegrees == kNoValue)
      EXPECT_EQ(setup.m_dMinTiltRange, kNoValue);
    else
      EXPECT_NEAR(setup.m_dMinTiltRange, c.tiltDegrees * kDegree, 1e-12);
  }
}

TEST(ValveLimitsSetupWordsCheck, SettingsChangeTheThresholdsAndThePivotDistance) {
  namespace C = regid::Controls;
  CMachineTestRegistry registry(eDozer);
  WriteDouble(ESection::eControls, C::ValveCalKV83DataStdDevInDegrees_05Nov2007, 0.2, eLogNever);
  WriteDouble(ESection::eControls, C::LiftValveCalMinimumRangeInDegrees_05Nov2007, 7, eLogNever);
  WriteDouble(ESection::eControls, C::TiltValveCalMinimumRangeInDegrees_05Nov2007, 3, eLogNever);
  WriteDouble(ESection::eControls, C::ValvePivotDistance, 2.5, eLogNever);
  RecreateMachine();
  const CLimitsSetup setup = ReadLimitsSetup(kTiltOrRightValve);
  EXPECT_NEAR(setup.m_dSettleVariance, (0.2 * kDegree) * (0.2 * kDegree), 1e-15);
  EXPECT_NEAR(setup.m_dMinLiftRange, 7 * kDegree, 1e-12);
  EXPECT_NEAR(setup.m_dMinTiltRange, 3 * kDegree, 1e-12);
  // The pivot distance is no angle: 2.5 is written and 2.5 is read back, without conversion.
  EXPECT_EQ(setup.m_dCurrentPivotDistance, 2.5);
  EXPECT_EQ(setup.m_nValveCode, kTiltOrRightValve);
  EXPECT_GT(setup.m_dPivotMax, setup.m_dPivotMin);
  EXPECT_NE(setup.m_dPivotMax, kNoValue) << "the stored setting bounds the pivot distance";
}

}  // namespace
}  // namespace valves
