// The 2D channel feedback law and the gain categories it is loaded from.

#include "gnc/LegacyPIDController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "gnc/GainCategory.h"

namespace GNC {
namespace {

class LegacyPIDTest : public ::testing::Test {
 protected:
  LegacyPIDTest() {
    m_master.Initialise(m_store, "Test.Master", store::MakeKeyAttributes(1.0, 0, 10, kNoValue, kNoValue));
    m_pid.SetMasterGainKey(m_master);
    m_pid.SetGains({2.0, 0.5, 0.0, 4.0, 1.0, 0.0});
  }
  store::CAppSettings m_store;
  store::CKeyID<double> m_master;
  CLegacyPIDController m_pid{1};
};

TEST_F(LegacyPIDTest, FirstStepAndStepsWithoutTimeGiveOnlyTheProportionalTerm) {
  m_pid.SetMinProportionalLimit(0.05);
  // 2 x 0.01 = 0.02 is raised to the minimum proportional term.
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, 0.01, false), 0.05);
  // D = 0.5 x 0.02 / 0.1 = 0.1, cut to |P| = 0.06.
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, 0.03, false), 0.12);
  for (double dt : {0.0, -0.1}) {
    EXPECT_DOUBLE_EQ(m_pid.Step(dt, 0.1, false), 0.2) << dt;
    EXPECT_EQ(m_pid.GetDerivative(), 0.0);
    EXPECT_EQ(m_pid.GetIntegral(), 0.0);
  }
  m_pid.Step(0.1, 0.2, false);
  m_pid.Reset();
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, 0.3, false), 0.6);
  // An error of zero uses the raise gains, and P = 0 stays 0 through the minimum.
  m_pid.Reset();
  EXPECT_EQ(m_pid.Step(0.1, 0.0, false), 0.0);
  EXPECT_EQ(m_pid.GetProportionalGain(), 2.0);
}

TEST_F(LegacyPIDTest, LowerGainsDeadbandAndMasterGain) {
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, -0.1, false), -0.4);
  m_master.SetValue(0.5, nullptr);
  m_pid.Reset();
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, -0.1, false), -0.2);
  m_pid.SetDeadband(0.05);
  m_pid.SetGains({2.0, 0.0, 1.0, 2.0, 0.0, 1.0});
  m_pid.Reset();
  EXPECT_EQ(m_pid.Step(0.1, 0.01, false), 0.0);
  EXPECT_EQ(m_pid.Step(0.1, 0.01, false), 0.0);
  EXPECT_DOUBLE_EQ(m_pid.GetIntegral(), 0.001);  // the integral grows inside the deadband
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, 0.01, true), 0.5 * (2.0 * 0.01 + 0.002));
}

TEST_F(LegacyPIDTest, DerivativeLimitsAndVelocityLimit) {
  // A derivative term larger than |P + I| is cut to it with its own sign.
  m_pid.Step(0.1, 0.1, false);
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, 0.0, false), 0.0);  // P = 0, D = -0.5 cut to 0
  m_pid.Reset();
  m_pid.Step(0.1, 0.1, false);
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, 0.2, false), 0.4 + 0.4);  // D = 0.5 cut to P = 0.4
  // Below the minimum derivative the term is dropped.
  m_pid.SetMinDerivativeLimit(0.3);
  m_pid.Reset();
  m_pid.Step(0.1, 0.1, false);
  EXPECT_DOUBLE_EQ(m_pid.Step(0.1, 0.15, false), 0.3);  // D = 0.25 < 0.3
  // A velocity limit of 0 is no limit.
  EXPECT_DOUBLE_EQ(m_pid.Step(0.0, 100.0, false), 200.0);
  m_pid.SetMaxVelocityLimit(0.5);
  EXPECT_DOUBLE_EQ(m_pid.Step(0.0, 100.0, false), 0.5);
  EXPECT_DOUBLE_EQ(m_pid.Step(0.0, -100.0, false), -0.5);
}

TEST_F(LegacyPIDTest, DerivativeIsTakenOfTheFilteredError) {
  // Without a filter the derivative is the plain difference quotient.
  m_pid.Step(0.1, 0.0, false);
  m_pid.Step(0.1, 0.1, false);
  EXPECT_DOUBLE_EQ(m_pid.GetDerivative(), 1.0);
  CLegacyPIDController filtered(2);
  filtered.SetDerivativeFilter(1.0, 10.0);
  filtered.Step(0.1, 0.0, false);
  filtered.Step(0.1, 0.1, false);
  const double a = std::sin(M_PI * 0.15) / std::sin(M_PI * 0.35);
  EXPECT_NEAR(filtered.GetDerivative(), (1.0 - a) / 2.0 * 0.1 / 0.1, 1e-12);
}

TEST_F(LegacyPIDTest, IntegralIsHeldToTheVelocityLimit) {
  m_pid.SetGains({0.0, 0.0, 2.0, 0.0, 0.0, 2.0});
  m_pid.SetMaxVelocityLimit(0.4);
  m_pid.Step(0.1, 1.0, false);
  for (int i = 0; i < 1000; ++i) m_pid.Step(0.1, 1.0, false);
  EXPECT_DOUBLE_EQ(m_pid.GetIntegral(), 0.2);  // 2 x 0.2 = the limit
  // One step of the opposite error already pulls the term back inside.
  EXPECT_LT(m_pid.Step(0.1, -0.1, false), 0.4);
  // Without a velocity limit the term is held at the fixed bound.
  m_pid.SetMaxVelocityLimit(0.0);
  m_pid.Reset();
  for (int i = 0; i < 1000; ++i) m_pid.Step(0.1, 1.0, false);
  EXPECT_DOUBLE_EQ(m_pid.GetOutput(), CLegacyPIDController::kFixedIntegralBound);
}

TEST_F(LegacyPIDTest, NonFiniteErrorAnswersZeroAndRestarts) {
  m_pid.Step(0.1, 0.1, false);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(m_pid.Step(0.1, bad, false), 0.0);
    EXPECT_DOUBLE_EQ(m_pid.Step(0.1, 0.1, false), 0.2);  // a first step again
  }
  EXPECT_EQ(m_pid.Step(std::numeric_limits<double>::quiet_NaN(), 0.1, false), 0.0);
}

TEST_F(LegacyPIDTest, Dozer3DDerivativeGainFollowsTheSpeedWithoutTheMasterGain) {
  m_master.SetValue(2.0, nullptr);
  CLegacyPIDControllerDozer3D pid(0);
  pid.SetMasterGainKey(m_master);
  pid.SetGains3D({1.0, 99.0, 0.0, 1.0, 99.0, 0.0}, 0.1, 0.2, 0.01, 0.02);
  pid.Step3D(0.1, 0.5, 3.0, false);
  EXPECT_DOUBLE_EQ(pid.GetDerivativeGain(), 0.1 + 3.0 * 0.01);
  EXPECT_DOUBLE_EQ(pid.GetProportionalGain(), 2.0);
  // D = 0.13 x (0.6 - 0.5) / 0.1 = 0.13, below |P| = 1.2.
  EXPECT_DOUBLE_EQ(pid.Step3D(0.1, 0.6, 3.0, false), 1.2 + 0.13);
  pid.Step3D(0.1, -0.5, 10.0, false);
  EXPECT_DOUBLE_EQ(pid.GetDerivativeGain(), 0.2 + 10.0 * 0.02);
  // A speed that is not finite never reaches the output.
  EXPECT_EQ(pid.Step3D(0.1, -0.4, std::numeric_limits<double>::quiet_NaN(), false), 0.0);
}

TEST(GainCategoryTest, DefaultsByFamilyAndLength) {
  struct CCase {
    EGainCategory m_category;
    double m_dL1, m_dL2;
    CGainValues m_expected;
  };
  const double r1 = 1.0 / 4.0, r2 = 4.0 / 2.0;  // L1 = 3, L2 = 1
  const CCase cases[] = {
      {eGainsDozerLiftLaser, 0, 0, {2.73, 0.137, 0, 2.73, 0.137, 0, 0.003, 0.005, 0.005, 0.5, 0.7, 10}},
      {eGainsDozerSlopeKV755,
       4,
       0,
       {1.17 / 2, 0.41 / 2, 0, 1.17 / 2, 0.41 / 2, 0, 0.002, 0.005 / 2, 0.0005, 0.25, 5, 10}},
      // L/2 not above 0.001: h = 1.
      {eGainsDozerSlopeKV755, 0.002, 0, {1.17, 0.41, 0, 1.17, 0.41, 0, 0.002, 0.005, 0.0005, 0.5, 5, 10}},
      {eGainsGraderSlopeKV755,
       3,
       1,
       {3.125 * r1, 1.875 * r1, 0, 3.125 * r1, 1.875 * r1, 0, 0.0015, 0.005 / r2, 0.005, 0.24 / r2, 5, 10}},
      {eGainsGraderRightLiftSonic,
       3,
       1,
       {1.563 * r1, 0.0313 * r1, 0, 1.563 * r1, 0.0313 * r1, 0, 0.003, 0.005 / r2, 0.005, 0.12 / r2, 0.7, 10}},
      // A length not above 0.01: r1 = r2 = 1.
      {eGainsGraderLeftLiftLaser, 3, 0.01, {1.563, 0.0313, 0, 1.563, 0.0313, 0, 0.003, 0.005, 0.005, 0.12, 0.7, 10}},
      {eGainsDozerSlopeDualSonic, 10, 0, {2.73, 0.137, 0, 2.73, 0.137, 0, 0.001, 0.001, 0.00005, 0.05, 0.7, 10}},
      {eGainsDozerSlopeSonicAndLaser, 0, 0, {2.73, 0.137, 0, 2.73, 0.137, 0, 0.003, 0.005, 0.0005, 0.5, 0.7, 10}},
      {eGainsDummy, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const CCase& c : cases) {
    const CGainValues got = GainCategoryDefaults(c.m_category, c.m_dL1, c.m_dL2);
    for (int p = 0; p < eGainParameterCount; ++p)
      EXPECT_NEAR(got[p], c.m_expected[p], 1e-12) << c.m_category << " " << GainParameterName(EGainParameter(p));
  }
}

TEST(GainCategoryTest, KeysAreNamedRegisteredInOrderAndLimited) {
  store::CAppSettings keyStore;
  const CGainCategory category = BuildGainCategory(eGainsDozerLiftLaser, 0, 0, keyStore);
  EXPECT_EQ(category.m_strName, "Dozer Lift Laser");
  EXPECT_EQ(category.m_keys[eGainPositiveKP].GetName(), "Machine.GNC.2DGains.DozerLiftLaser.Positive_kP");
  EXPECT_EQ(category.m_keys[eGainDerivativeFilterSamplingFreq].GetName(),
            "Machine.GNC.2DGains.DozerLiftLaser.DerivativeFilterSamplingFreq");
  // Registration order: raise kP, lower kP, raise kD, lower kD, raise kI, lower kI, then the limits.
  EXPECT_LT(category.m_keys[eGainNegativeKP].GetIndex(), category.m_keys[eGainPositiveKD].GetIndex());
  EXPECT_LT(category.m_keys[eGainNegativeKI].GetIndex(), category.m_keys[eGainDeadband].GetIndex());
  EXPECT_EQ(BuildGainCategory(eGainsDummy, 0, 0, keyStore).m_keys[eGainNegativeKD].GetName(),
            "Temp.GNC.2DGains.Dummy.Negative_kD");

  CTraceCapture capture;
  const store::CKeyID<double>& kP = category.m_keys[eGainPositiveKP];
  for (double bad : {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    kP.SetValue(3.0, nullptr);
    kP.SetValue(bad, nullptr);
    EXPECT_EQ(kP.GetValue(), 2.73) << bad;
  }
  EXPECT_EQ(
      capture.Count("AppSettings - Setting to default value for key Machine.GNC.2DGains.DozerLiftLaser.Positive_kP"),
      3u);
  // No upper bound: a tuned value of any size stays, for every key.
  for (int p = 0; p < eGainParameterCount; ++p) {
    for (double tuned : {3.0, 5000.0, 1e12}) {
      category.m_keys[p].SetValue(tuned, nullptr);
      EXPECT_EQ(category.m_keys[p].GetValue(), tuned) << GainParameterName(EGainParameter(p));
    }
  }
  // A default above the usual bound (a very short slope length) stays inside its key's limits.
  const CGainCategory shortSlope = BuildGainCategory(eGainsDozerSlopeKV755, 0.0022, 0, keyStore);
  EXPECT_NEAR(shortSlope.Value(eGainPositiveKP), 1.17 / 0.0011, 1e-9);
}

TEST(GainCategoryTest, LoadingPutsEveryValueIntoTheController) {
  store::CAppSettings keyStore;
  store::CKeyID<double> master;
  master.Initialise(keyStore, "Test.Master", store::MakeKeyAttributes(2.0, 0, 10, kNoValue, kNoValue));
  const CGainCategory category = BuildGainCategory(eGainsDozerLiftSonic, 0, 0, keyStore);
  category.m_keys[eGainNegativeKP].SetValue(5.0, nullptr);
  CLegacyPIDController pid(0);
  LoadGainCategory(category, master, pid);
  EXPECT_EQ(pid.GetGains().m_dPositiveKP, 2.73);
  EXPECT_EQ(pid.GetGains().m_dNegativeKP, 5.0);
  EXPECT_EQ(pid.GetMasterGain(), 2.0);
  EXPECT_TRUE(pid.IsInDeadband(0.0029));
  EXPECT_FALSE(pid.IsInDeadband(0.003));
  EXPECT_DOUBLE_EQ(pid.Step(0.1, 1.0, false), 0.5);  // velocity limit
  // A text block, a blank line, then seven tab-indented lines: the master gain; raise gains; lower
  // gains; deadband; both minimum limits; maximum velocity; both filter values.
  const std::string text = pid.Describe();
  std::vector<std::string> indented;
  for (size_t at = 0; (at = text.find("\n\t", at)) != std::string::npos; ++at)
    indented.push_back(text.substr(at + 2, text.find('\n', at + 1) - at - 2));
  ASSERT_EQ(indented.size(), 7u) << text;
  EXPECT_EQ(indented[0], "Master gain: 2.000000");
  EXPECT_NE(indented[4].find("0.005000"), indented[4].rfind("0.005000")) << indented[4];  // 0.005 and 0.005
  EXPECT_NE(indented[6].find("0.700000"), std::string::npos) << indented[6];
  EXPECT_NE(indented[6].find("10.000000"), std::string::npos) << indented[6];
}

}  // namespace
}  // namespace GNC
