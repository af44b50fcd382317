// The 2D controllers on hand-made control errors, with plain proportional gains so that each
// velocity can be read off the error.

#include "gnc/Controller2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gnc/Controller2DFactory.h"
#include "gnc/Engine.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC {
namespace {

class Controller2DTest : public ::testing::Test {
 protected:
  Controller2DTest() {
    const char* names[] = {"Test.Lift", "Test.Tilt", "Test.Left", "Test.Right", "Test.Aux", "Test.Dec"};
    const double values[] = {2.0, 3.0, 4.0, 5.0, 1.0, 0.5};
    for (int i = 0; i < 6; ++i) {
      m_parameters.m_strMasterGainKeys[i] = names[i];
      store::CKeyID<double> key;
      key.Initialise(m_store, names[i], store::MakeKeyAttributes(values[i], 0, 10, kNoValue, kNoValue));
    }
    m_pEngine->SetApplicationParameters(m_parameters);
  }

  // A category whose channel answers kP x error (kI x integral besides), with no limits.
  CGainCategory Plain(EGainCategory category, double kP, double kI = 0.0) {
    CGainCategory built = BuildGainCategory(category, 0, 0, m_store);
    for (int p = 0; p < eGainParameterCount; ++p) built.m_keys[p].SetValue(0.0, nullptr);
    for (EGainParameter p : {eGainPositiveKP, eGainNegativeKP}) built.m_keys[p].SetValue(kP, nullptr);
    for (EGainParameter p : {eGainPositiveKI, eGainNegativeKI}) built.m_keys[p].SetValue(kI, nullptr);
    return built;
  }

  static void SetError(CControlErrors2D& errors, size_t channel, int state, double error, double time) {
    errors.m_vecChannels[channel].m_nState = state;
    errors.m_vecChannels[channel].m_dError = error;
    errors.m_vecChannels[channel].m_dMeasurementTime = time;
    errors.m_vecChannels[channel].m_dMeasurementPeriod = 0.1;
  }

  store::CAppSettings m_store;
  CApplicationParameters m_parameters;
  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>(50.0);
  std::vector<std::string> m_vecLog;
  std::unique_ptr<CEngine> m_pEngine = std::make_unique<CEngine>(
      0.1, 50.0, m_pTime,
      [this](int level, const std::string& text) { m_vecLog.push_back(std::to_string(level) + " " + text); });
  CEstimates2D m_estimates{2};
  CControlErrors2D m_errors{2};
  CActuatorVelocities m_velocities{2};
};

TEST_F(Controller2DTest, ChannelStatesGiveAbsentHoldOrAStep) {
  CCTL_2D controller(m_pEngine.get(), {Plain(eGainsDozerLiftLaser, 2.0), Plain(eGainsDozerSlopeKV755, 1.0)},
                     {"Test.Lift", "Test.Tilt"}, m_store);
  ASSERT_EQ(m_vecLog.size(), 2u);
  EXPECT_EQ(m_vecLog[0],
            "0 GNC Channel 0 gains category (Dozer Lift Laser) : (4.000000,0.000000,0.000000) "
            "-(4.000000,0.000000,0.000000)");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct CCase {
    int m_nState;
    double m_dError;
    bool m_bValid;
    double m_dVelocity;
    double m_dTime;
  };
  const CCase cases[] = {
      {eChannelAbsent, 0.1, false, 0.0, 0.0},  // untouched: (0, not valid, 0)
      {eChannelActive, 0.1, true, 0.3, 7.0},   // tilt master 3 x kP 1 x 0.1
      {eChannelHold, 0.1, true, 0.0, 7.0},     // a valid zero
      {eChannelActive, nan, true, 0.0, 7.0},   // a non-finite error holds
      {eChannelActive, std::numeric_limits<double>::infinity(), true, 0.0, 7.0},
  };
  for (const CCase& c : cases) {
    SetError(m_errors, 0, eChannelAbsent, 0.0, 0.0);
    SetError(m_errors, 1, c.m_nState, c.m_dError, 7.0);
    controller.Compute(m_estimates, m_errors, m_velocities);
    EXPECT_EQ(m_velocities.m_vecChannels[0].m_bValid, false);
    EXPECT_EQ(m_velocities.m_vecChannels[0].m_dVelocity, 0.0);
    const CChannelVelocity& v = m_velocities.m_vecChannels[1];
    EXPECT_EQ(v.m_bValid, c.m_bValid) << c.m_nState << " " << c.m_dError;
    EXPECT_DOUBLE_EQ(v.m_dVelocity, c.m_dVelocity) << c.m_nState << " " << c.m_dError;
    EXPECT_EQ(v.m_dMeasurementTime, c.m_dTime);
  }
  // A channel without a master gain setting cannot move, and the log says so.
  m_vecLog.clear();
  CCTL_2D unbound(m_pEngine.get(), {Plain(eGainsDozerLiftLaser, 2.0)}, {"Test.Missing"}, m_store);
  EXPECT_EQ(m_vecLog.back(), "1 GNC Channel 0 has no master gain setting (Test.Missing)");
  SetError(m_errors, 0, eChannelActive, 0.1, 7.0);
  unbound.Compute(m_estimates, m_errors, m_velocities);
  EXPECT_EQ(m_velocities.m_vecChannels[0].m_dVelocity, 0.0);
  // A hold leaves the channel's controller as it was.
  SetError(m_errors, 1, eChannelActive, 0.2, 7.0);
  controller.Compute(m_estimates, m_errors, m_velocities);
  SetError(m_errors, 1, eChannelHold, 0.5, 7.1);
  controller.Compute(m_estimates, m_errors, m_velocities);
  EXPECT_EQ(controller.GetChannelController(1).GetError(), 0.2);
}

TEST_F(Controller2DTest, ControllerRestartsWhenItsChannelReturnsToActive) {
  CCTL_2D controller(m_pEngine.get(), {Plain(eGainsDozerLiftLaser, 1.0, 1.0)}, {"Test.Lift"}, m_store);
  for (int i = 0; i < 20; ++i) {
    SetError(m_errors, 0, eChannelActive, 0.1, i * 0.1);
    controller.Compute(m_estimates, m_errors, m_velocities);
  }
  EXPECT_GT(controller.GetChannelController(0).GetIntegral(), 0.1);
  for (int state : {eChannelHold, eChannelAbsent}) {
    SetError(m_errors, 0, state, 0.0, 3.0);
    controller.Compute(m_estimates, m_errors, m_velocities);
    // Back to active: a first step, P only (lift master 2 x 0.1), nothing of the old integral.
    SetError(m_errors, 0, eChannelActive, 0.1, 3.1);
    controller.Compute(m_estimates, m_errors, m_velocities);
    EXPECT_DOUBLE_EQ(m_velocities.m_vecChannels[0].m_dVelocity, 0.2) << state;
    for (int i = 0; i < 5; ++i) controller.Compute(m_estimates, m_errors, m_velocities);
  }
}

TEST_F(Controller2DTest, RestoreDefaultGainsWritesEveryKeyInOneChangeSet) {
  CCTL_2D controller(m_pEngine.get(), {Plain(eGainsDozerLiftLaser, 1.0), Plain(eGainsDozerLiftSonic, 1.0)},
                     {"Test.Lift", "Test.Tilt"}, m_store);
  const LONG revision = m_store.GetRevision();
  controller.RestoreDefaultGains();
  EXPECT_EQ(m_store.GetRevision(), revision + 1);
  store::CKeyID<double> kP;
  ASSERT_TRUE(kP.Find(m_store, "Machine.GNC.2DGains.DozerLiftSonic.Positive_kP"));
  EXPECT_EQ(kP.GetValue(), 2.73);
  // The running controller keeps the gains it was loaded with.
  EXPECT_EQ(controller.GetChannelController(1).GetGains().m_dPositiveKP, 1.0);
  EXPECT_NE(controller.Describe().find("\nGNC Channel 1 gains category : Dozer Lift Sonic"), std::string::npos);
}

class DecouplingTest : public Controller2DTest {
 protected:
  // Elevation kP 1 and slope kP 1 on "Temp.GNC.One": A and B are the errors.
  std::unique_ptr<CCTL_2D_Decoupling> Make(int side, double spacing, int rotationSensor = 0, double aFrame = 3.0) {
    return std::make_unique<CCTL_2D_Decoupling>(
        m_pEngine.get(),
        std::vector<CGainCategory>{Plain(eGainsGraderLeftLiftLaser, 1.0), Plain(eGainsGraderSlopeKV755, 1.0)},
        std::vector<std::string>{kUnitMasterGainKey, kUnitMasterGainKey}, side, aFrame, spacing, rotationSensor,
        m_store);
  }
  void Activate(unsigned state) { ActuatorActivationNotification::Publish(kActuatorActivationKey, {state}); }
  void Run(CCTL_2D_Decoupling& controller, double a, double at, double b, double bt) {
    SetError(m_errors, 0, std::isnan(a) ? eChannelAbsent : eChannelActive, a, at);
    SetError(m_errors, 1, std::isnan(b) ? eChannelAbsent : eChannelActive, b, bt);
    controller.Compute(m_estimates, m_errors, m_velocities);
  }
  const CChannelVelocity& Out(size_t channel) const { return m_velocities.m_vecChannels[channel]; }
  const double kNone = std::numeric_limits<double>::quiet_NaN();
};

TEST_F(DecouplingTest, BothSidesInAutomaticDecoupleTheElevationMovement) {
  auto controller = Make(0, 2.5);
  Activate(3);
  Run(*controller, 0.1, 1.0, 0.02, 1.0);
  // theta = 0: R = 1; left = K_left A, right = K_dec R A + K_tilt B.
  EXPECT_TRUE(Out(0).m_bValid);
  EXPECT_DOUBLE_EQ(Out(0).m_dVelocity, 4.0 * 0.1);
  EXPECT_DOUBLE_EQ(Out(1).m_dVelocity, 0.5 * 0.1 + 3.0 * 0.02);
  EXPECT_EQ(Out(1).m_dMeasurementTime, m_pTime->m_dNow);

  // The rotation sensor's angle sets the ratio; side 1 mirrors the roles. A new controller waits
  // for the activation state.
  auto right = Make(1, 2.5, 901);
  SensorDataAngleNotification::Publish(901, {0.0, 0.3, 0});
  Run(*right, 0.1, 1.0, 0.02, 1.0);
  EXPECT_FALSE(Out(0).m_bValid);
  EXPECT_FALSE(Out(1).m_bValid);
  Activate(3);
  Run(*right, 0.1, 1.0, 0.02, 1.0);
  const double x = std::cos(0.3) / 2.5, y = std::sin(0.3) / 6.0;
  EXPECT_NEAR(Out(0).m_dVelocity, 0.5 * (x + y) / (x - y) * 0.1 - 3.0 * 0.02, 1e-12);
  EXPECT_DOUBLE_EQ(Out(1).m_dVelocity, 5.0 * 0.1);
  Activate(0);
}

TEST_F(DecouplingTest, OutputsPairOnlyInsideTheWindow) {
  auto controller = Make(0, 2.5);
  Activate(3);
  Run(*controller, 0.1, 1.0, kNone, 0.0);
  // The slope output 0.29 s after the elevation output pairs with it.
  Run(*controller, kNone, 0.0, 0.02, 1.29);
  EXPECT_DOUBLE_EQ(Out(1).m_dVelocity, 0.5 * 0.1 + 3.0 * 0.02);
  EXPECT_DOUBLE_EQ(Out(0).m_dVelocity, 4.0 * 0.1);
  EXPECT_TRUE(Out(0).m_bValid);  // the left cylinder is commanded whenever the slope channel is
  // 0.3 s or more apart: neither is paired, and both cylinders get a valid zero.
  Run(*controller, kNone, 0.0, 0.02, 1.60);
  EXPECT_TRUE(Out(1).m_bValid);
  EXPECT_EQ(Out(1).m_dVelocity, 0.0);
  EXPECT_EQ(Out(0).m_dVelocity, 0.0);
  // A fresh elevation output pairs with the slope output before it, and the next slope output
  // with it.
  Run(*controller, 0.1, 1.7, kNone, 0.0);
  EXPECT_DOUBLE_EQ(Out(0).m_dVelocity, 4.0 * 0.1);
  EXPECT_FALSE(Out(1).m_bValid);
  Run(*controller, kNone, 0.0, 0.02, 1.8);
  EXPECT_DOUBLE_EQ(Out(1).m_dVelocity, 0.5 * 0.1 + 3.0 * 0.02);
  Activate(0);
}

TEST_F(DecouplingTest, ActivationStatesAndUnusableRatios) {
  auto controller = Make(0, 2.5);
  // No activation yet: no output.
  Run(*controller, 0.1, 1.0, 0.02, 1.0);
  EXPECT_FALSE(Out(0).m_bValid);
  EXPECT_FALSE(Out(1).m_bValid);
  // Left only, side 0: the lift master gain on the elevation output.
  Activate(1);
  Run(*controller, 0.1, 1.1, 0.02, 1.1);
  EXPECT_DOUBLE_EQ(Out(0).m_dVelocity, 2.0 * 0.1);
  EXPECT_FALSE(Out(1).m_bValid);
  // Right only, side 0: the tilt master gain on the slope output; the left side, out of
  // automatic now, gets a zero once.
  Activate(2);
  Run(*controller, 0.1, 1.2, 0.02, 1.2);
  EXPECT_TRUE(Out(0).m_bValid);
  EXPECT_EQ(Out(0).m_dVelocity, 0.0);
  EXPECT_DOUBLE_EQ(Out(1).m_dVelocity, 3.0 * 0.02);
  Run(*controller, 0.1, 1.25, 0.02, 1.25);
  EXPECT_FALSE(Out(0).m_bValid);
  // A zero cylinder spacing or A-frame distance, or x = -y, makes the ratio unusable: that
  // cylinder holds.
  std::unique_ptr<CCTL_2D_Decoupling> broken[] = {Make(0, 0.0), Make(0, 2.5, 902), Make(0, 2.5, 0, 0.0)};
  for (auto& each : broken) {
    SensorDataAngleNotification::Publish(902, {0.0, -std::atan(6.0 / 2.5), 0});  // y = -x
    Activate(3);
    Run(*each, 0.1, 2.0, 0.02, 2.0);
    EXPECT_TRUE(Out(1).m_bValid);
    EXPECT_EQ(Out(1).m_dVelocity, 0.0);
    EXPECT_DOUBLE_EQ(Out(0).m_dVelocity, 4.0 * 0.1);
  }
  // Leaving automatic, each side that was in it gets a valid zero once, then nothing.
  Activate(0);
  Run(*controller, 0.1, 3.0, 0.02, 3.0);
  EXPECT_TRUE(Out(0).m_bValid && Out(1).m_bValid);
  EXPECT_EQ(Out(0).m_dVelocity, 0.0);
  EXPECT_EQ(Out(1).m_dVelocity, 0.0);
  Run(*controller, 0.1, 3.1, 0.02, 3.1);
  EXPECT_FALSE(Out(0).m_bValid);
  EXPECT_FALSE(Out(1).m_bValid);
  // From both sides to the left alone, the right cylinder is stopped at once.
  Activate(3);
  Run(*controller, 0.1, 3.2, 0.02, 3.2);
  ASSERT_NE(Out(1).m_dVelocity, 0.0);
  Activate(1);
  Run(*controller, 0.1, 3.3, 0.02, 3.3);
  EXPECT_DOUBLE_EQ(Out(0).m_dVelocity, 2.0 * 0.1);
  EXPECT_TRUE(Out(1).m_bValid);
  EXPECT_EQ(Out(1).m_dVelocity, 0.0);
  Run(*controller, 0.1, 3.4, 0.02, 3.4);
  EXPECT_FALSE(Out(1).m_bValid);
  Activate(0);
}

// With the elevation sensor on the right, the left side alone holds the slope (lowered by the tilt
// gain) and the right side alone the elevation (by the right gain).
TEST_F(DecouplingTest, OneSideAloneWithTheSensorOnTheRight) {
  auto controller = Make(1, 2.5);
  Activate(1);
  Run(*controller, 0.1, 1.0, 0.02, 1.0);
  EXPECT_TRUE(Out(0).m_bValid);
  EXPECT_DOUBLE_EQ(Out(0).m_dVelocity, -3.0 * 0.02);
  EXPECT_FALSE(Out(1).m_bValid);
  Activate(2);
  Run(*controller, 0.1, 1.1, 0.02, 1.1);
  EXPECT_TRUE(Out(1).m_bValid);
  EXPECT_DOUBLE_EQ(Out(1).m_dVelocity, 5.0 * 0.1);
  Activate(0);
}

TEST_F(Controller2DTest, CategoriesFollowTheSensorsOfEachConfiguration) {
  CSensorRecord leftLaser{1, eSensorLaser, {-1.2, 0, 0}, {}}, rightSonic{2, eSensorSonic, {1.4, 0, 0}, {}};
  CSensorRecord leftSonic{3, eSensorSonic, {-1.2, 0, 0}, {}}, rightLaser{4, eSensorLaserMast, {1.4, 0, 0}, {}};
  CBladeLayout laserLeft, sonicLeft, single;
  laserLeft.m_vecElevation = {&leftLaser, &rightSonic};
  sonicLeft.m_vecElevation = {&leftSonic, &rightLaser};
  single.m_vecElevation = {&leftSonic};
  using CNames = std::vector<std::string>;
  auto names = [](const std::vector<CGainCategory>& categories) {
    CNames out;
    for (const auto& c : categories) out.push_back(c.m_strName);
    return out;
  };
  const struct {
    bool grader;
    const CBladeLayout* layout;
    int sensorConfiguration, controlConfiguration;
    CNames expected;
  } rows[] = {
      {true, &laserLeft, 3, 2, {"Grader Left Lift Laser", "Grader Right Lift Sonic"}},
      {true, &sonicLeft, 3, 2, {"Grader Left Lift Sonic", "Grader Right Lift Laser"}},
      {true, &single, 6, 1, {"Grader Left Lift Sonic", "Grader Slope KV755"}},
      {true, &single, 9, 4, {"Dummy parameters", "Grader Slope KV755"}},
      {true, &single, 11, 3, {"Grader Left Lift Sonic"}},
      {false, &laserLeft, 1, 1, {"Dozer Lift Laser", "Dozer Slope Dual Laser"}},
      {false, &laserLeft, 1, 2, {"Dozer Lift Laser", "Dozer Slope Single Laser"}},
      {false, &laserLeft, 3, 1, {"Dozer Lift Sonic", "Dozer Slope Sonic And Laser"}},
      {false, &laserLeft, 3, 2, {"Dozer Lift Sonic", "Dozer Slope Single Laser"}},
      {false, &single, 7, 1, {"Dozer Lift Sonic", "Dozer Slope KV755"}},
      {false, &single, 8, 4, {"Dummy parameters", "Dozer Slope KV755"}},
  };
  for (const auto& row : rows) {
    CController2DRequest request{row.sensorConfiguration, row.controlConfiguration, 3.0, 0.0};
    const auto got = row.grader ? GraderGainCategories(*row.layout, request, m_store)
                                : DozerGainCategories(*row.layout, request, m_store);
    EXPECT_EQ(names(got), row.expected) << (row.grader ? "grader " : "dozer ") << row.sensorConfiguration << "/"
                                        << row.controlConfiguration;
  }
}

TEST_F(Controller2DTest, FactoryPicksCategoriesAndMasterGainsByConfiguration) {
  CBladeLayout layout;
  CSensorRecord right{1, eSensorLaser, {1.2, 0, 0}, {}};
  layout.m_vecElevation = {&right};
  CController2DRequest request{10, 1, 3.0, 0.0};
  const auto dozer = DozerGainCategories(layout, request, m_store);
  ASSERT_EQ(dozer.size(), 1u);
  EXPECT_EQ(dozer[0].m_strName, "Dozer Lift Laser");
  request.m_nSensorConfiguration = 4;
  const auto grader = GraderGainCategories(layout, request, m_store);
  ASSERT_EQ(grader.size(), 2u);
  EXPECT_EQ(grader[0].m_strName, "Grader Right Lift Laser");
  EXPECT_EQ(grader[1].m_strName, "Grader Slope KV755");
  request.m_nSensorConfiguration = 2;
  request.m_nControlConfiguration = 3;
  EXPECT_TRUE(DozerGainCategories(layout, request, m_store).empty());
  request.m_nSensorConfiguration = 15;
  EXPECT_TRUE(GraderGainCategories(layout, request, m_store).empty());
  EXPECT_EQ(CreateGraderController2D(*m_pEngine, layout, request, {}, m_store), nullptr);
  request.m_nSensorConfiguration = 4;
  request.m_nControlConfiguration = 1;
  EXPECT_NE(dynamic_cast<CCTL_2D_Decoupling*>(CreateGraderController2D(*m_pEngine, layout, request, {}, m_store).get()),
            nullptr);

  using CKeys = std::vector<std::string>;
  EXPECT_EQ(SelectChannelMasterGains2D(false, 1, 0.0, m_parameters), (CKeys{"Test.Lift", "Test.Tilt"}));
  EXPECT_EQ(SelectChannelMasterGains2D(true, 1, 0.0, m_parameters), (CKeys{"Temp.GNC.One", "Temp.GNC.One"}));
  EXPECT_EQ(SelectChannelMasterGains2D(true, 3, 0.0, m_parameters), (CKeys{"Test.Left", "Temp.GNC.One"}));
  EXPECT_EQ(SelectChannelMasterGains2D(true, 3, 0.5, m_parameters), (CKeys{"Test.Right", "Temp.GNC.One"}));
  EXPECT_EQ(SelectChannelMasterGains2D(true, 4, 0.0, m_parameters), (CKeys{"Temp.GNC.One", "Test.Tilt"}));
  EXPECT_EQ(SelectChannelMasterGains2D(true, 5, 0.0, m_parameters), (CKeys{"Test.Left", "Test.Right", "Test.Aux"}));
}

}  // namespace
}  // namespace GNC
