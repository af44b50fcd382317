/*
 * Exercises the decisions behind the wizard's pages as direct calls on parameter and position
 * values, with angles in radians and 1e308 standing for an empty edit or a missing reading. The
 * tilt tests follow the order of the pages: the tips-level reading sets the calibration and the
 * offset flag, the raised-tip reading is judged against that calibration and sets the negate flag,
 * and Finish folds both into the calibration. The Finish test goes through a wizard, since those
 * corrections are applied when page 10 continues.
 */
#include "Kelvor/wizard/BucketWizardPages.h"

#include <gtest/gtest.h>

#include <numbers>

#include "Kelvor/wizard/BucketWizard.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

TEST(BucketWizardPages, TheNamePageChecksAndStripsTheName) {
  const std::vector<std::u16string> stored{u"BUCKET01", u"DITCH", u"BUCKET03"};
  struct Case {
    std::u16string text, loaded;
    EBucketNameCheck check;
    // The text expected after the check, which edits its argument in place; inside the loop the
    // plain name means the outer list of stored names.
    std::u16string stored;
  } cases[] = {
      {std::u16string(100, u'A'), u"", EBucketNameCheck::eAccepted, std::u16string(100, u'A')},
      {std::u16string(101, u'A'), u"", EBucketNameCheck::eTooLong, std::u16string(101, u'A')},
      {u"  WIDE  \t", u"", EBucketNameCheck::eAccepted, u"  WIDE"},  // leading blanks stay
      {u"   ", u"", EBucketNameCheck::eBlank, u""},
      {u"DITCH", u"", EBucketNameCheck::eExists, u"DITCH"},
      {u"DITCH ", u"DITCH", EBucketNameCheck::eAccepted, u"DITCH"},  // its own loaded name
      {u"ditch", u"", EBucketNameCheck::eAccepted, u"ditch"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(CheckBucketName(&text, c.loaded, stored), c.check) << text.size();
    EXPECT_EQ(text, c.stored);
  }
  EXPECT_EQ(DescribeBucketNameError(EBucketNameCheck::eTooLong, u"").text,
            "The bucket name cannot be longer than 100 characters.");
  EXPECT_EQ(DescribeBucketNameError(EBucketNameCheck::eExists, u"DITCH").text,
            "The bucket DITCH already exists. Please choose another name.");
  // The first gap in the numbering is offered, not the number after the highest: 01 and 03 are
  // taken, so 02 comes next.
  EXPECT_EQ(MakeFreeBucketName(stored), u"BUCKET02");
  EXPECT_EQ(MakeFreeBucketName({}), u"BUCKET01");
}

TEST(BucketWizardPages, TheBucketTriangle) {
  EXPECT_TRUE(IsBucketTriangleValid(0.4, 1.433));
  EXPECT_TRUE(IsBucketTriangleValid(-1.0, 1.0));
  EXPECT_FALSE(IsBucketTriangleValid(1.01, 1.0));
  EXPECT_FALSE(IsBucketTriangleValid(0.1, 0));
  // The ratio of two empty edits is exactly 1, so the check passes; a valid triangle does not
  // prove that lengths were entered. With only G-I empty the ratio is about 8e307 and fails.
  EXPECT_TRUE(IsBucketTriangleValid(1e308, 1e308));  // both edits empty
  EXPECT_FALSE(IsBucketTriangleValid(1e308, 1.2));   // G-I empty, G-J filled in
}

TEST(BucketWizardPages, ThePivotAngleSignFollowsTheBoomSide) {
  CExcavatorMachinePosition position(0);
  // The tip centre stays 1 m below the bucket pivot in the whole test, so a horizontal shift of 1
  // m gives exactly 45 degrees.
  position.BoomPivotPosition = {0, 0, 2};
  position.BucketPivotPosition = {5, 0, 1};
  position.CentrePosition = {5, 0, 0};
  EXPECT_NEAR(ComputeBucketPivotAngle(position), 0, 1e-12);
  position.CentrePosition = {4, 0, 0};  // towards the boom
  EXPECT_NEAR(ComputeBucketPivotAngle(position), kPi / 4, 1e-12);
  position.CentrePosition = {6, 0, 0};
  EXPECT_NEAR(ComputeBucketPivotAngle(position), -kPi / 4, 1e-12);
  // 3 - (-3) is 6, beyond pi, so one full turn comes off and about -0.283 is left.
  EXPECT_NEAR(ComputeTiltAxisAngleAdjustment(3, -3), 6 - 2 * kPi, 1e-12);
  // Off the x axis the distances are horizontal ones, in both plan coordinates.
  position.BucketPivotPosition = {3, 4, 1};  // 5 m from the boom pivot
  position.CentrePosition = {3.6, 4.8, 0};   // 6 m: away from the boom
  EXPECT_NEAR(ComputeBucketPivotAngle(position), -kPi / 4, 1e-12);
  position.CentrePosition = {2.4, 3.2, 0};  // 4 m: towards it
  EXPECT_NEAR(ComputeBucketPivotAngle(position), kPi / 4, 1e-12);
}

TEST(BucketWizardPages, TheTipsLevelReadingSetsTheOffsetFromEachMeasurement) {
  CBucketParameters values;
  EXPECT_FALSE(ApplyTipsLevelReading(&values, 1e308));
  EXPECT_EQ(values.TiltCalibration, 0);
  EXPECT_TRUE(ApplyTipsLevelReading(&values, kPi / 2));  // exactly pi/2: no offset
  EXPECT_FALSE(values.OffsetRollSensorReadings);
  // -2.0 is beyond a quarter turn on the negative side, so the size of the reading decides, not
  // its sign.
  EXPECT_TRUE(ApplyTipsLevelReading(&values, -2.0));
  EXPECT_TRUE(values.OffsetRollSensorReadings);
  // Measured again after Back: the new reading decides.
  EXPECT_TRUE(ApplyTipsLevelReading(&values, 0.1));
  EXPECT_FALSE(values.OffsetRollSensorReadings);
  EXPECT_EQ(values.TiltCalibration, 0.1);
}

TEST(BucketWizardPages, TheLeftTipMustBeTiltedMoreThanFiveDegrees) {
  struct Case {
    double calibration, reading;
    ETipRaisedResult result;
    bool negate;
  } cases[] = {
      {0.1, 1e308, ETipRaisedResult::eNoReading, true},
      {0, 5 * kDegree, ETipRaisedResult::eTooSmall, true},
      {0, 6 * kDegree, ETipRaisedResult::eAccepted, true},
      {0, -6 * kDegree, ETipRaisedResult::eAccepted, false},
      {0, 350 * kDegree, ETipRaisedResult::eAccepted, false},  // -10 degrees
      {0.5, 0.5 - 350 * kDegree, ETipRaisedResult::eAccepted, true},
  };
  for (const Case& c : cases) {
    CBucketParameters values;
    values.TiltCalibration = c.calibration;
    // Starts true so that a refused reading can be seen to leave the flag alone.
    values.NegateRollSensorReadings = true;
    // The change from the calibration is wrapped to within half a turn before it is judged: in the
    // last row -350 degrees counts as +10, which is accepted and negates.
    EXPECT_EQ(ApplyLeftTipRaisedReading(&values, c.reading), c.result) << c.reading;
    EXPECT_EQ(values.NegateRollSensorReadings, c.negate) << c.reading;
  }
  EXPECT_EQ(DescribeTiltTooSmall().text,
            "Bucket tilt range is too small. The bucket must be tilted at least 5.0 degrees.");
  EXPECT_EQ(MakeRaiseLeftTipText(true, " m"), "Raise the left bucket tip 0.5 m to 1 m.");
  EXPECT_EQ(MakeRaiseLeftTipText(false, " ft"), "Raise the left bucket tip 1 ft to 2 ft.");
}

TEST(BucketWizardPages, FinishFoldsOffsetAndNegationIntoTheCalibration) {
  CNewBucketWizard wizard(u"");
  wizard.m_values.TiltMechanismStyle = 1;
  wizard.m_values.TiltCalibration = 2.0;
  wizard.m_values.OffsetRollSensorReadings = true;
  wizard.m_values.NegateRollSensorReadings = true;
  EXPECT_EQ(wizard.ContinueFrom(10), 1);
  // The offset goes first, then the sign: 2.0 - pi is -1.1416, negated 1.1416. The other order
  // would give -2.0 - pi, about -5.14.
  EXPECT_NEAR(wizard.m_values.TiltCalibration, -(2.0 - kPi), 1e-12);

  // A bucket that takes the quick hitch's tilt keeps it as it is.
  wizard.m_quickHitch.name = u"HITCH";
  wizard.m_values.TiltCalibration = 2.0;
  ApplyFinishCorrections(&wizard.m_values, wizard.m_quickHitch);
  EXPECT_EQ(wizard.m_values.TiltCalibration, 2.0);
}

}  // namespace
