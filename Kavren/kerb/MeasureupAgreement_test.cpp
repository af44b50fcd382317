#include "Kavren/kerb/MeasureupAgreement.h"

#include <gtest/gtest.h>

#include "Kavren/kerb/SideshiftSolver.h"
#include "Kavren/kerb/TargetCentre.h"
#include "Kavren/settings/testing/PavingStoreTest.h"

namespace {

TEST(SideshiftSolver, RootsWithinTheTravelAndItsMargin) {
  // a = 10, b = 10.5, c = 1.
  struct CRow {
    double distance;
    double sideshift;  // 1e308: no answer
  };
  const CRow rows[] = {
      {10.0, 0.0},          // x = 1 (r1): at minimum sideshift
      {10.5, 1.0},          // x = 0: at maximum
      {10.5215, 1.04},      // x about -0.04: still within the margin
      {10.5323, kNoValue},  // x about -0.06: beyond it
      {9.0, kNoValue},      // no real root near the travel
  };
  CSideshiftSolver solver;
  EXPECT_FALSE(solver.IsValid());
  EXPECT_EQ(solver.SolveSideshift(10.0), kNoValue);
  solver.SetUpSideshift(10, 10.5, 1);
  ASSERT_TRUE(solver.IsValid());
  for (const CRow& row : rows) {
    const double sideshift = solver.SolveSideshift(row.distance);
    if (row.sideshift == kNoValue) {
      EXPECT_EQ(sideshift, kNoValue) << row.distance;
    } else {
      EXPECT_NEAR(sideshift, row.sideshift, 2e-3) << row.distance;
    }
  }
  // Without travel nothing can be solved (and nothing divides by it); absent set-up values too.
  solver.SetUpSideshift(10, 10, 0);
  EXPECT_FALSE(solver.IsValid());
  EXPECT_EQ(solver.SolveSideshift(10.0), kNoValue);
  solver.SetUpSideshift(10, kNoValue, 1);
  EXPECT_FALSE(solver.IsValid());
}

// A machine whose installation and daily measure-ups are the same rigid body: the daily points are
// the installation's moved 30 m east, struck 0.0415 m in front of the vertical-mast centres.
class MeasureupAgreementTest : public kavren::testing::CPavingStoreTest {
 protected:
  MeasureupAgreementTest() {
    m_installation.m_dTolerance = 0.005;
    m_installation.m_frontBottom = {0, 5, 0};
    m_installation.m_frontTop = {0, 5, 1};
    m_installation.m_frontTarget = {0, 5, 2};
    m_installation.m_rearBottomAtMinimum = {0, 0, 0};
    m_installation.m_rearTopAtMinimum = {0, 0, 1};
    m_installation.m_rearTargetAtMinimum = {0, 0, 2};
    m_installation.m_rearTopAtMaximum = {0.8, 0, 1};
    m_installation.m_bodyPoint = {-1, 2, 1};
  }
  // The daily strike of an installation target centre at the given sideshift.
  C3DCoord DailyStrike(C3DCoord installationTarget, double shift = 0) const {
    const C3DCoord centre = TargetCentre(installationTarget, {0, 0, 1}) + m_move + C3DCoord{shift, 0, 0};
    return centre + GetTargetCentreCorrection(centre, {0, 0, 1}, {0, 0, 0}) * kTargetCentreOffset;
  }
  C3DCoord DailyBody() const { return m_installation.m_bodyPoint + m_move; }

  CMeasureupAgreementInstallation m_installation;
  const C3DCoord m_move{30, 0, 0};
};

TEST_F(MeasureupAgreementTest, DistancesAgreeWithinTheTolerance) {
  struct CRow {
    const char* what;
    bool sideshift;
    double shift;
    C3DCoord frontError;
    C3DCoord rearError;
    C3DCoord bodyError;
    bool agrees;
  };
  const C3DCoord none{0, 0, 0};
  const CRow rows[] = {
      {"rigid, no sideshift", false, 0, none, none, none, true},
      {"rear anywhere without sideshift", false, 0, none, {3, -2, 1}, none, true},
      {"front off along front-to-body", false, 0, {0, 0.004, 0}, none, none, true},
      {"front too far off", false, 0, {0, 0.02, 0}, none, none, false},
      {"rigid at sideshift 0.3", true, 0.3, none, none, none, true},
      {"rear off with sideshift", true, 0.3, none, {0, 0, 0.05}, none, false},
      {"strikes beyond the travel", true, 0.3, {0, 5, 0}, none, none, false},
  };
  for (const CRow& row : rows) {
    m_installation.m_bHasSideshift = row.sideshift;
    const C3DCoord rear = DailyStrike(m_installation.m_rearTargetAtMinimum, row.shift) + row.rearError;
    const C3DCoord front = DailyStrike(m_installation.m_frontTarget) + row.frontError;
    EXPECT_EQ(CheckMeasureupAgreement(m_installation, rear, front, DailyBody() + row.bodyError), row.agrees)
        << row.what;
  }
}

TEST_F(MeasureupAgreementTest, ExactlyTheToleranceOrAMissingPointDisagrees) {
  // Targets on the instrument's vertical need no centre correction, so the distances are exact:
  // 2 at installation, 2.25 daily.
  CMeasureupAgreementInstallation in = m_installation;
  in.m_frontTarget = {0, 0, 2};
  in.m_frontBottom = {0, 0, 0.5};
  in.m_frontTop = {0, 0, 1};
  in.m_bodyPoint = {0, 0, 0};
  const C3DCoord rear{5, 0, 2}, front{0, 0, 2.25}, body{0, 0, 0};
  in.m_dTolerance = 0.25;
  EXPECT_FALSE(CheckMeasureupAgreement(in, rear, front, body));
  in.m_dTolerance = 0.2500001;
  EXPECT_TRUE(CheckMeasureupAgreement(in, rear, front, body));
  // A point never measured (null) does not agree, even where the nulls would subtract to 0.
  EXPECT_FALSE(CheckMeasureupAgreement(in, GetInvalidCoord(), front, body));
  EXPECT_FALSE(CheckMeasureupAgreement(in, rear, GetInvalidCoord(), GetInvalidCoord()));
  in.m_bodyPoint = GetInvalidCoord();
  EXPECT_FALSE(CheckMeasureupAgreement(in, rear, front, body));
}

TEST_F(MeasureupAgreementTest, ReadsTheInstallationFromTheSettings) {
  kavren::CPavingKeys& k = Keys();
  k.KerbHasSideshift.SetValue(0, nullptr);
  k.KerbInstallationFrontMastBottom.SetValue(m_installation.m_frontBottom, nullptr);
  k.KerbInstallationFrontMastTop.SetValue(m_installation.m_frontTop, nullptr);
  k.KerbInstallationFrontMastTarget.SetValue(m_installation.m_frontTarget, nullptr);
  k.KerbInstallationBodyPoint.SetValue(m_installation.m_bodyPoint, nullptr);
  const C3DCoord rear = DailyStrike(m_installation.m_rearTargetAtMinimum);
  const C3DCoord front = DailyStrike(m_installation.m_frontTarget);
  EXPECT_TRUE(CheckMeasureupAgreement(rear, front, DailyBody()));
  EXPECT_FALSE(CheckMeasureupAgreement(rear, front + C3DCoord{0, 0.01, 0}, DailyBody()));
  k.KerbMeasureupQualityTolerance.SetValue(0.05, nullptr);
  EXPECT_TRUE(CheckMeasureupAgreement(rear, front + C3DCoord{0, 0.01, 0}, DailyBody()));
}

// A vertical front mast under the given target, and a side-shifting rear mast with 0.8 m of
// travel along y.
CMeasureupAgreementInstallation VerticalFrontMast(C3DCoord target, C3DCoord body, double tolerance) {
  CMeasureupAgreementInstallation i;
  i.m_dTolerance = tolerance;
  i.m_bHasSideshift = false;
  i.m_frontBottom = C3DCoord{target.x, target.y, 0.0};
  i.m_frontTop = C3DCoord{target.x, target.y, 2.0};
  i.m_frontTarget = target;
  i.m_rearBottomAtMinimum = C3DCoord{-6.0, 1.0, 0.0};
  i.m_rearTopAtMinimum = C3DCoord{-6.0, 1.0, 2.0};
  i.m_rearTargetAtMinimum = C3DCoord{-6.0, 1.0, 2.5};
  i.m_rearTopAtMaximum = C3DCoord{-6.0, 1.8, 2.0};
  i.m_bodyPoint = body;
  return i;
}

// The installation front target is moved 0.0415 m perpendicular to its mast away from the
// origin, the daily front strike 0.0415 m horizontally away from the daily origin: both come
// to 5 m from their body points only with both corrections in that direction.
TEST(MeasureupAgreementGeometry, BothTargetCentreCorrectionsApply) {
  const auto install = VerticalFrontMast(C3DCoord{2.0, 0.0, 2.5}, C3DCoord{7.0415, 0.0, 2.5}, 1e-6);
  const C3DCoord farRear{1000.0, -500.0, 3.0};
  EXPECT_TRUE(CheckMeasureupAgreement(install, farRear, C3DCoord{10.0, 0.0, 0.0}, C3DCoord{15.0415, 0.0, 0.0}));
  EXPECT_FALSE(CheckMeasureupAgreement(install, farRear, C3DCoord{10.0, 0.0, 0.0}, C3DCoord{15.0, 0.0, 0.0}));
}

// A side-shifting rear mast (0.8 m of travel along y) measured at sideshift 0.3 m, the daily
// points an exact rotation by 30 degrees and a shift of (100, 200, 50) of the installation
// centres, each strike point 0.0415 m from its centre towards the daily origin. Values worked
// out by an independent script.
TEST(MeasureupAgreementGeometry, TheSideshiftIsSolvedBeforeTheRearToBodyDistanceIsCompared) {
  CMeasureupAgreementInstallation install = VerticalFrontMast(C3DCoord{0.0, 0.0, 2.5}, C3DCoord{-2.0, 3.0, 1.0}, 0.005);
  install.m_bHasSideshift = true;
  const C3DCoord front{99.98144063578674, 199.96288127157348, 52.5};
  const C3DCoord rear{94.0971775167234, 198.07378873265318, 52.5};
  const C3DCoord body{96.76794919243112, 201.59807621135332, 51.0};
  EXPECT_TRUE(CheckMeasureupAgreement(install, rear, front, body));
  // The body point 1 cm off.
  EXPECT_FALSE(CheckMeasureupAgreement(install, rear, front, C3DCoord{body.x, body.y + 0.01, body.z}));
  // Without sideshift the rear target at minimum sideshift would be 0.3 m off: only the front
  // is compared, and it agrees.
  install.m_bHasSideshift = false;
  EXPECT_TRUE(CheckMeasureupAgreement(install, rear, front, body));
  // A rear target 2.5 m along its 0.8 m travel: no sideshift solves the daily distance.
  install.m_bHasSideshift = true;
  EXPECT_FALSE(CheckMeasureupAgreement(install, C3DCoord{92.99748588950081, 199.97889967368903, 52.5}, front, body));
}

}  // namespace
