// The autotuning 2D controller on hand-made control errors: which channel the request tunes and
// with which parameters, the hand-over between the procedure and the channel's PID, and what an
// outcome writes.

#include "gnc/Controller2DAutotune.h"

#include <gtest/gtest.h>

#include "gnc/AutotuneRequests.h"
#include "gnc/Controller2DFactory.h"
#include "gnc/Engine.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC {
namespace {

using P = CAutotuneProcedure;

// Two channels, lift and tilt, on a private settings store and a clock that moves only when Feed
// advances it. Log lines and progress messages are collected for the tests to read.
class Controller2DAutotuneTest : public ::testing::Test {
 public:
  Controller2DAutotuneTest() {
    // The masters start at 0.8 rather than 1, so a test can tell a restored master gain from the 1
    // that a run leaves.
    for (const char* name : {"Test.Lift", "Test.Tilt"}) {
      store::CKeyID<double> key;
      key.Initialise(m_store, name, store::MakeKeyAttributes(0.8, 0, 10, kNoValue, kNoValue));
    }
    m_parameters.m_strMasterGainKeys[0] = "Test.Lift";
    m_parameters.m_strMasterGainKeys[1] = "Test.Tilt";
    // Lower and upper are swapped on purpose: the procedure has to sort them.
    m_parameters.m_dAutotuneLower = 0.2;
    m_parameters.m_dAutotuneUpper = -0.2;
    m_pEngine->SetApplicationParameters(m_parameters);
  }
  // The request is not held by the fixture, so without this it would still stand for the next
  // test.
  ~Controller2DAutotuneTest() override { CAutotuneRequests::Remove(CAutotuneRequests::kRunKey); }

  std::unique_ptr<CCTL_2D_Autotune> Create(uint8_t request, int kind = eSensorLaserMast, double scale = 1.0) {
    // The constructor reads the request, so it has to be set before the controller is made.
    CAutotuneRequests::Set(CAutotuneRequests::kRunKey, request);
    return std::make_unique<CCTL_2D_Autotune>(
        m_pEngine.get(),
        std::vector<CGainCategory>{BuildGainCategory(eGainsDozerLiftLaser, 0, 0, m_store),
                                   BuildGainCategory(eGainsDozerSlopeDualLaser, 1.5, 0, m_store)},
        std::vector<std::string>{"Test.Lift", "Test.Tilt"}, CSensorRecord{1, kind, {}, {}}, scale, m_store);
  }
  // One cycle with the strike on channel 0 and, when given, an error on channel 1 too.
  const CActuatorVelocities& Feed(CCTL_2D_Autotune& controller, double strike, bool bBothActive = false) {
    // Each call is a new measurement 0.1 s after the last, so the controller counts each as a
    // fresh strike.
    m_pTime->m_dNow += 0.1;
    for (size_t channel = 0; channel < 2; ++channel) {
      CChannelError2D& error = m_errors.m_vecChannels[channel];
      error.m_nState = channel == 0 || bBothActive ? eChannelActive : eChannelAbsent;
      error.m_dError = channel == 0 ? strike : 0.05;
      error.m_dMeasurementTime = m_pTime->m_dNow;
      error.m_dMeasurementPeriod = 0.1;
    }
    controller.Compute(m_estimates, m_errors, m_velocities);
    return m_velocities;
  }
  // Feeds the lift channel state by state up to the first closed-loop step of the next slew.
  void FeedToSlew(CCTL_2D_Autotune& controller) {
    const P& procedure = *controller.GetProcedure();
    // The cap of 60 cycles turns a procedure that gets stuck into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 60 && procedure.GetState() != P::eStateControlSlew; ++i) {
      const int state = procedure.GetState();
      // A strike of 0 begins a side and its move; 0.045, the target offset of the lift block, then
      // stands for a blade that has arrived.
      Feed(controller, state == P::eStateBeginSide || state == P::eStateInitialiseMove ? 0.0 : 0.045);
    }
    // A fatal assertion leaves only this helper; the calling test carries on.
    ASSERT_EQ(procedure.GetState(), P::eStateControlSlew);
  }
  std::vector<CAutotuneProgress> m_vecProgress;
  // Declared after the vector its callback fills, so it is destroyed first and cannot write to a
  // vector that is gone.
  CKeyedSubscription<CAutotuneProgress> m_progress{
      kAutotuneProgressKey, [this](const CAutotuneProgress& progress) { m_vecProgress.push_back(progress); }};
  store::CAppSettings m_store;
  CApplicationParameters m_parameters;
  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>();
  std::vector<std::string> m_vecLog;
  std::unique_ptr<CEngine> m_pEngine =
      std::make_unique<CEngine>(0.1, 50.0, m_pTime, [this](int, const std::string& text) { m_vecLog.push_back(text); });
  CEstimates2D m_estimates{2};
  CControlErrors2D m_errors{2};
  CActuatorVelocities m_velocities{2};
};

TEST_F(Controller2DAutotuneTest, TheRequestAndTheSensorKindChooseTheChannelAndItsParameters) {
  struct CCase {
    const char* m_szName;
    uint8_t m_request;
    int m_nKind;
    double m_dScale;
    int m_nChannel;
    double m_dStoredScale;
    double m_dDeadband;  // the block's test dead band, showing the scaling
    double m_dDriveTimeLimit;
  } const cases[] = {
      {"lift laser", CAutotuneRequests::kTuneChannel0, eSensorLaserMast, 2.0, 0, 1.0, 0.002, 0.0},
      {"both bits: channel 0 first", 3, eSensorLaser, 2.0, 0, 1.0, 0.002, 0.0},
      {"slope laser at 2 m", CAutotuneRequests::kTuneChannel1, eSensorLaser, 2.0, 1, 2.0, 0.001, 0.95},
      {"slope laser with scale 0", CAutotuneRequests::kTuneChannel1, eSensorLaser, 0.0, 1, 1.0, 0.002, 0.95},
      {"slope laser with scale 25000", CAutotuneRequests::kTuneChannel1, eSensorLaser, 25000.0, 1, 1.0, 0.002, 0.95},
      {"angle sensor", CAutotuneRequests::kTuneChannel1, eSensorAngle, 2.0, 1, 1.0, 1.0, 1.0},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    const auto controller = Create(c.m_request, c.m_nKind, c.m_dScale);
    EXPECT_EQ(controller->GetTunedChannel(), c.m_nChannel);
    EXPECT_EQ(controller->GetScale(), c.m_dStoredScale);
    ASSERT_NE(controller->GetProcedure(), nullptr);
    const CAutotuneParameters& p = controller->GetProcedure()->GetParameters();
    EXPECT_DOUBLE_EQ(p.m_dTestDeadband, c.m_dDeadband);
    EXPECT_EQ(p.m_dDriveTimeLimit, c.m_dDriveTimeLimit);
    EXPECT_GT(p.m_dSlewSpeed, 0.0) << "every block can move the blade";
    // The range comes in either order.
    EXPECT_EQ(controller->GetProcedure()->GetUpperLimit(), 0.2);
    EXPECT_EQ(controller->GetProcedure()->GetLowerLimit(), -0.2);
  }
  CAutotuneParameters slope;
  ASSERT_TRUE(CCTL_2D_Autotune::ParametersFor(eSensorLaser, 1, 2.0, &slope));
  // The variance limit goes with the square of the scale: 2 squared gives the 4.
  EXPECT_DOUBLE_EQ(slope.m_dStabilityVarianceLimit, 6.48e-6 / 4.0);
  EXPECT_EQ(slope.m_dPivotDistance, 2.0);
  // A sonic sensor has no block, whatever the channel.
  EXPECT_FALSE(CCTL_2D_Autotune::ParametersFor(eSensorSonic, 0, 1.0, &slope));
}

// ParametersFor is static, so no engine, store or request is needed. The lift block is also asked
// for with s = 2, which must change nothing in it.
TEST(Controller2DAutotuneParameters, EveryLaserParameterAndItsSlopeScaling) {
  const double s = 2.0;
  const double lift[12] = {5.47, 0.002, 0, 0.045, 0.78, 0.011636363636363636, 2, 0.05, 3.24e-6, 0.005, 1, 0};
  const double slope[12] = {5.47,     0.002 / s,         0.95,      0.025 / s, 0.78, 0.011636363636363636, 2,
                            0.05 / s, 6.48e-6 / (s * s), 0.005 / s, s,         0};
  for (int channel : {0, 1}) {
    CAutotuneParameters p;
    ASSERT_TRUE(CCTL_2D_Autotune::ParametersFor(eSensorLaserMast, channel, s, &p));
    // The fields stand in the order of the block's initialiser, so a value that lands in the wrong
    // field shows up under its number, counted from 1.
    const double got[12] = {p.m_dInitialKp,      p.m_dTestDeadband,  p.m_dDriveTimeLimit,
                            p.m_dTargetOffset,   p.m_dMinimumKp,     p.m_dKdCoefficient,
                            p.m_dKdExponent,     p.m_dSlewSpeed,     p.m_dStabilityVarianceLimit,
                            p.m_dLargeOvershoot, p.m_dPivotDistance, p.m_dDerivativeSwitch};
    for (int i = 0; i < 12; ++i)
      EXPECT_DOUBLE_EQ(got[i], channel == 0 ? lift[i] : slope[i]) << "channel " << channel << ", parameter " << i + 1;
  }
}

// The two cases fail at different points: request 0 leaves the channel at -1, while the sonic
// sensor has a valid channel but no parameters. Both leave the procedure null.
TEST_F(Controller2DAutotuneTest, WithNothingToTuneTheRunEndsAtOnceWithoutADrive) {
  struct CCase {
    const char* m_szName;
    uint8_t m_request;
    int m_nKind;
  } const cases[] = {{"no channel asked for", 0, eSensorLaser}, {"a sonic tracer", 1, eSensorSonic}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    m_vecProgress.clear();
    const auto controller = Create(c.m_request, c.m_nKind);
    EXPECT_EQ(controller->GetProcedure(), nullptr);
    controller->Tick(m_pTime->m_dNow);
    // The second tick must stay silent, hence one message and not two.
    controller->Tick(m_pTime->m_dNow + 0.1);
    ASSERT_EQ(m_vecProgress.size(), 1u);
    EXPECT_EQ(m_vecProgress[0].m_nState, CAutotuneProgress::eEndedWithoutGains);
    EXPECT_EQ(Feed(*controller, 0.03).m_vecChannels[0].m_dVelocity, 0.0);
  }
}

TEST_F(Controller2DAutotuneTest, OnlyTheTunedChannelMovesAndItsPIDRestartsAtEachHandOver) {
  store::CKeyID<int> verbose;
  // Verbose output is switched on before the controller is built, for the log line checked below.
  verbose.Initialise(m_store, "Machine.GNC.VerboseAutotuneOutput", store::MakeIntegerKeyAttributes(1, 0, 1));
  const auto controller = Create(CAutotuneRequests::kTuneChannel0);
  Feed(*controller, 0.0, true);
  Feed(*controller, 0.0, true);
  // The move runs at the slew speed of the lift block, 0.05, here downwards. moving refers to the
  // fixture's velocities, which the next Feed overwrites, so it is checked before going on.
  const CActuatorVelocities& moving = Feed(*controller, 0.0, true);  // the positioning move
  EXPECT_EQ(moving.m_vecChannels[0].m_dVelocity, -0.05);
  EXPECT_TRUE(moving.m_vecChannels[1].m_bValid);
  EXPECT_EQ(moving.m_vecChannels[1].m_dVelocity, 0.0) << "the other channel stays still";
  FeedToSlew(*controller);
  const CLegacyPIDController& pid = controller->GetChannelController(0);
  // The first slew: the PID drives on the strike.
  EXPECT_GT(Feed(*controller, 0.045).m_vecChannels[0].m_dVelocity, 0.0);
  // The strike falls from 0.045 to 0.02 within one cycle, which gives the PID a derivative that
  // the next hand-over has to clear.
  Feed(*controller, 0.02);
  EXPECT_NE(pid.GetDerivative(), 0.0);
  // Finding the text at position 0 tests the start of the line only; the digits of the velocity
  // are left open.
  EXPECT_EQ(m_vecLog.back().rfind("AT:  Time =   0.100, Strike = 0.0200, Velocity = ", 0), 0u) << m_vecLog.back();
  // It settles, and the next slew starts the PID afresh although the strike jumped.
  for (int i = 0; i < 30 && controller->GetProcedure()->GetState() == P::eStateControlSlew; ++i) Feed(*controller, 0.0);
  Feed(*controller, 0.0);
  FeedToSlew(*controller);
  // The strike jumps from 0 to 0.045 in 0.1 s, a rate of 0.45 if the PID still remembered the last
  // slew. After a restart there is no earlier sample, so the output is the proportional part
  // alone.
  const double velocity = Feed(*controller, 0.045).m_vecChannels[0].m_dVelocity;
  EXPECT_EQ(pid.GetDerivative(), 0.0);
  EXPECT_EQ(pid.GetIntegral(), 0.0);
  EXPECT_DOUBLE_EQ(velocity, pid.GetGains().m_dPositiveKP * 0.045);
}

// Both ways of losing the strike start from a moving blade, so the zero at the end shows that the
// run was stopped and not that it had yet to start.
TEST_F(Controller2DAutotuneTest, ARunThatLosesItsStrikeEndsStopped) {
  struct CCase {
    const char* m_szName;
    bool m_bNaN;
  } const cases[] = {{"no new strike", false}, {"a strike that is not finite", true}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    m_vecProgress.clear();
    const auto controller = Create(CAutotuneRequests::kTuneChannel0);
    for (int i = 0; i < 3; ++i) Feed(*controller, 0.0);
    ASSERT_EQ(m_velocities.m_vecChannels[0].m_dVelocity, -0.05);
    if (c.m_bNaN) {
      // No tick is needed here: Compute itself ends the run before the channels are stepped.
      Feed(*controller, std::numeric_limits<double>::quiet_NaN());
    } else {
      // With a sample period of 0.1 s the limit is 0.3 s: a gap of 0.25 s is still accepted, one
      // of 0.35 s is not.
      controller->Tick(m_pTime->m_dNow + 0.25);
      EXPECT_TRUE(m_vecProgress.empty() || m_vecProgress.back().m_nState == CAutotuneProgress::eInProgress);
      controller->Tick(m_pTime->m_dNow + 0.35);
    }
    ASSERT_FALSE(m_vecProgress.empty());
    EXPECT_EQ(m_vecProgress.back().m_nState, CAutotuneProgress::eEndedWithoutGains);
    EXPECT_FALSE(controller->GetProcedure()->IsRunning());
    // A good strike does not revive the run, because StepChannel returns 0 once the procedure has
    // stopped.
    EXPECT_EQ(Feed(*controller, 0.0).m_vecChannels[0].m_dVelocity, 0.0) << "the strike is back: nothing drives";
  }
}

// The outcomes are handed straight to the callback, so what is written can be checked without
// playing a whole run.
TEST_F(Controller2DAutotuneTest, NewGainsGoIntoTheTunedCategoryInOneChangeSetWithinTheirLimits) {
  const auto controller = Create(CAutotuneRequests::kTuneChannel1, eSensorLaser, 1.5);
  const CGainCategory lift = BuildGainCategory(eGainsDozerLiftLaser, 0, 0, m_store);
  const CGainCategory slope = BuildGainCategory(eGainsDozerSlopeDualLaser, 1.5, 0, m_store);
  const CPIDGains liftBefore = lift.Gains();
  // A copy taken before any result, to compare with the controller's gains after the store has
  // changed.
  const CPIDGains running = controller->GetChannelController(1).GetGains();
  store::CKeyID<double> tiltMaster;
  tiltMaster.Find(m_store, "Test.Tilt");

  // A run ends with master gain 1 and its gains in the controller; a gain outside its key's limits
  // (a negative one) is refused and everything goes back.
  tiltMaster.SetValue(1.0, nullptr);
  // Only the -2 is out of range, yet the five good gains must be held back with it.
  controller->OnAutotuneResult({CAutotuneResult::eSuccess, {-2.0, 0.2, 0.0, 3.0, 0.3, 0.0}});
  EXPECT_EQ(m_vecProgress.back().m_nState, CAutotuneProgress::eEndedWithoutGains) << "a negative gain";
  EXPECT_NE(slope.Value(eGainPositiveKP), -2.0);
  // The test itself had set the master to 1, so 0.8 can only come from the value the procedure
  // saved.
  EXPECT_EQ(tiltMaster.GetValue(), 0.8);

  controller->OnAutotuneResult({CAutotuneResult::eSuccess, {2.0, 0.2, 0.0, 3.0, 0.3, 0.0}});
  EXPECT_EQ(m_vecProgress.back().m_nState, CAutotuneProgress::eEndedWithGains);
  EXPECT_EQ(m_vecProgress.back().m_nValue, 0);
  const CPIDGains tuned = slope.Gains();
  EXPECT_EQ(tuned.m_dPositiveKP, 2.0);
  EXPECT_EQ(tuned.m_dPositiveKD, 0.2);
  EXPECT_EQ(tuned.m_dNegativeKP, 3.0);
  EXPECT_EQ(tuned.m_dNegativeKD, 0.3);
  // Keys committed together share a revision. The loop relies on the six gain parameters having
  // consecutive values from the positive KP to the negative KI.
  const LONG revision = slope.m_keys[eGainPositiveKP].GetValueRevision(store::LATEST_REVISION);
  for (int key = eGainPositiveKP; key <= eGainNegativeKI; ++key)
    EXPECT_EQ(slope.m_keys[key].GetValueRevision(store::LATEST_REVISION), revision) << "one change set";
  EXPECT_EQ(tiltMaster.GetValue(), 1.0);
  EXPECT_EQ(lift.Gains().m_dPositiveKP, liftBefore.m_dPositiveKP) << "the other category is untouched";
  EXPECT_EQ(controller->GetChannelController(1).GetGains().m_dPositiveKP, running.m_dPositiveKP)
      << "the running controller keeps its gains until the engine re-creates it";

  m_vecProgress.clear();
  // The failure carries empty gains; they must not reach the store, which still holds the 2
  // written above.
  controller->OnAutotuneResult({CAutotuneResult::eFailure, {}});
  controller->OnAutotuneProgress(40);
  ASSERT_EQ(m_vecProgress.size(), 2u);
  EXPECT_EQ(m_vecProgress[0].m_nState, CAutotuneProgress::eEndedWithoutGains);
  EXPECT_EQ(m_vecProgress[1].m_nState, CAutotuneProgress::eInProgress);
  EXPECT_EQ(m_vecProgress[1].m_nValue, 40);
  EXPECT_EQ(slope.Value(eGainPositiveKP), 2.0) << "a failure changes no key";
}

// The builder is called directly, so the engine's autotune mode does not have to be on.
TEST_F(Controller2DAutotuneTest, TheDozerBuildsTheControllerForTheRequestedSideOnly) {
  CImplementRecord blade(1);
  // The sensors sit at different distances, 1.2 left and 1.6 right, so the expected scale of 1.6
  // shows that the larger distance is taken.
  blade.m_vecSensors = {{NextIdentifier(), eSensorLaserMast, {-1.2, 0, 0}, {0, 0, 1}},
                        {NextIdentifier(), eSensorLaserMast, {1.6, 0, 0}, {0, 0, 1}}};
  blade.m_vecActuators = {{NextIdentifier(), eActuatorLift, {}, {}}, {NextIdentifier(), eActuatorTilt, {}, {}}};
  std::vector<CImplementRecord> implements{blade};
  CBladeLayout layout;
  ASSERT_TRUE(DescribeBlade(implements, &layout));
  const CController2DRequest request{layout.m_nSensorConfiguration, layout.m_nControlConfiguration, 3.6, 0.0};
  ASSERT_EQ(request.m_nSensorConfiguration, 1);
  struct CCase {
    uint8_t m_request;
    int m_nChannel;  // -1: no controller
    double m_dScale;
  } const cases[] = {
      {CAutotuneRequests::kTuneChannel0, 0, 1.0}, {CAutotuneRequests::kTuneChannel1, 1, 1.6}, {0, -1, 0}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_request);
    CAutotuneRequests::Set(CAutotuneRequests::kRunKey, c.m_request);
    const auto built =
        CreateDozerAutotuneController2D(*m_pEngine, layout, request, {"Test.Lift", "Test.Tilt"}, m_store);
    // The cast of a null result is null too, so it can stand before the case without a controller
    // is sorted out.
    const auto* controller = dynamic_cast<const CCTL_2D_Autotune*>(built.get());
    if (c.m_nChannel < 0) {
      EXPECT_EQ(built, nullptr);
      continue;
    }
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetTunedChannel(), c.m_nChannel);
    EXPECT_EQ(controller->GetScale(), c.m_dScale);
  }
}

}  // namespace
}  // namespace GNC
