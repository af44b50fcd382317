// The autotune procedure on scripted strikes: each slew is fed state by state (positioning move,
// steady wait, slew, settling) with the overshoot and the slew time a test asks for, on a clock
// the test moves.

#include "gnc/AutotuneProcedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "gnc/Engine.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC {
namespace {

using P = CAutotuneProcedure;

struct CRecorder : CAutotuneResultInterface {
  void OnAutotuneResult(const CAutotuneResult& result) override { m_vecResults.push_back(result); }
  void OnAutotuneProgress(int percent) override { m_vecProgress.push_back(percent); }
  std::vector<CAutotuneResult> m_vecResults;
  std::vector<int> m_vecProgress;
};

// The lift laser's block.
CAutotuneParameters LaserBlock() {
  return {5.47, 0.002, 0.0, 0.045, 0.78, 0.0116, 2.0, 0.05, 3.24e-6, 0.005, 1.0, 0.0};
}

class AutotuneProcedureTest : public ::testing::Test {
 public:
  AutotuneProcedureTest() {
    m_master.Initialise(m_store, "Test.Master", store::MakeKeyAttributes(0.8, 0.0, 10.0, kNoValue, kNoValue));
    m_controller.SetGains(kSaved);
    m_controller.SetDeadband(0.01);
    m_controller.SetMasterGainKey(m_master);
  }

  void Create(const CAutotuneParameters& parameters = LaserBlock()) {
    m_pProcedure = std::make_unique<P>(m_pEngine.get(), &m_recorder, parameters, m_controller, m_store);
  }
  CAutotuneStep Step(double strike) {
    m_pTime->m_dNow += 0.1;
    return m_pProcedure->Step(strike);
  }
  int State() const { return m_pProcedure->GetState(); }
  double Target() const {
    const double offset = m_pProcedure->GetParameters().m_dTargetOffset;
    return m_pProcedure->GetSide() == P::eSideRaise ? offset : -offset;
  }
  // One slew, from the start of a side or of a move to the check that judges it: the blade
  // reaches the target, steadies, slews back in slewTime seconds and settles overshoot beyond
  // zero.
  void Slew(double overshoot, double slewTime) {
    for (int i = 0; i < 3 && (State() == P::eStateBeginSide || State() == P::eStateInitialiseMove); ++i) Step(0.0);
    ASSERT_EQ(State(), P::eStatePositioningMove);
    Step(Target());
    for (int i = 0; i < 20 && State() == P::eStateWaitForStability; ++i) Step(Target());
    ASSERT_EQ(State(), P::eStateControlSlew);
    EXPECT_TRUE(Step(Target()).m_bClosedLoop);
    m_pTime->m_dNow += slewTime - 0.1;
    const double settled = m_pProcedure->GetSide() == P::eSideRaise ? -overshoot : overshoot;
    for (int i = 0; i < 30 && State() == P::eStateControlSlew; ++i) EXPECT_FALSE(Step(settled).m_bClosedLoop);
    ASSERT_EQ(State(), P::eStateCheckOvershoot);
    Step(settled);
  }
  int LogCount(const std::string& text) const {
    return static_cast<int>(std::count(m_vecLog.begin(), m_vecLog.end(), text));
  }
  void ExpectRestored() const {
    EXPECT_EQ(m_controller.GetGains().m_dPositiveKP, kSaved.m_dPositiveKP);
    EXPECT_EQ(m_controller.GetGains().m_dNegativeKD, kSaved.m_dNegativeKD);
    EXPECT_EQ(m_controller.GetDeadbandCentreToBoundary(), 0.01);
    EXPECT_EQ(m_master.GetValue(), 0.8);
  }

  static constexpr CPIDGains kSaved{2.0, 0.1, 0.01, 3.0, 0.2, 0.02};
  store::CAppSettings m_store;
  store::CKeyID<double> m_master;
  CLegacyPIDController m_controller{0};
  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>();
  std::vector<std::string> m_vecLog;
  std::unique_ptr<CEngine> m_pEngine =
      std::make_unique<CEngine>(0.1, 50.0, m_pTime, [this](int, const std::string& text) { m_vecLog.push_back(text); });
  CRecorder m_recorder;
  std::unique_ptr<P> m_pProcedure;
};

TEST_F(AutotuneProcedureTest, ASideBeginsWithOnlyItsOwnGainsAtMasterGainOne) {
  Create();
  const CAutotuneStep step = Step(0.0);
  EXPECT_FALSE(step.m_bClosedLoop);
  EXPECT_EQ(step.m_dValue, 0.0);
  const CPIDGains& g = m_controller.GetGains();
  EXPECT_EQ(g.m_dPositiveKP, 5.47);
  EXPECT_EQ(g.m_dPositiveKD, 0.0);  // the derivative switch is off
  EXPECT_EQ(g.m_dNegativeKP, 0.0);
  EXPECT_EQ(m_controller.GetDeadbandCentreToBoundary(), 0.002);
  EXPECT_EQ(m_master.GetValue(), 1.0);
  EXPECT_EQ(m_recorder.m_vecProgress, std::vector<int>{0});
  EXPECT_EQ(LogCount("AT: Raise: Kp: 5.4700 Kd: 0.0000 Ki: 0.0000"), 1);
  EXPECT_EQ(State(), P::eStateInitialiseMove);
}

TEST_F(AutotuneProcedureTest, ThePositioningMoveDrivesAtTheSlewSpeedAndHalvesItNearTheTarget) {
  Create();
  Step(0.0);
  Step(0.0);                                // the move starts at 0 for +0.045
  EXPECT_EQ(Step(0.0).m_dValue, -0.05);     // the strike must grow: lower the blade
  EXPECT_EQ(Step(0.036).m_dValue, -0.025);  // within 5 dead bands of the target
  EXPECT_EQ(Step(0.0415).m_dValue, 0.0);    // within 2: in position
  EXPECT_EQ(State(), P::eStateWaitForStability);
  EXPECT_EQ(LogCount("AT: Moved into slew position"), 1);
}

TEST_F(AutotuneProcedureTest, ASlewThatStartsInsideTheBandStopsAtOnce) {
  Create();
  Step(0.0);
  Step(0.0);
  Step(Target());
  for (int i = 0; i < 10; ++i) Step(Target());
  ASSERT_EQ(State(), P::eStateControlSlew);
  const CAutotuneStep step = Step(0.001);
  EXPECT_FALSE(step.m_bClosedLoop);
  EXPECT_EQ(step.m_dValue, 0.0);
  EXPECT_EQ(LogCount("AT: Reached Dead Band ( 0.0010)"), 1);
}

TEST_F(AutotuneProcedureTest, SevenCleanSlewsInARowAcceptTheGainsAndAnOvershootStartsTheCountAgain) {
  Create();
  for (int i = 0; i < 6; ++i) Slew(0.0, 1.0);
  EXPECT_EQ(LogCount("AT: Retry Gains"), 6);
  Slew(0.004, 1.0);  // an overshoot beyond the test dead band lowers Kp
  const double kp = m_controller.GetGains().m_dPositiveKP;
  EXPECT_LT(kp, 5.47);
  for (int i = 0; i < 6; ++i) Slew(0.0, 1.0);
  EXPECT_EQ(State(), P::eStateInitialiseMove) << "six clean slews since the overshoot";
  Slew(0.0, 1.0);
  EXPECT_EQ(State(), P::eStateSideDone);
  Step(0.0);
  EXPECT_EQ(m_pProcedure->GetSide(), P::eSideLower);
  EXPECT_EQ(m_controller.GetGains().m_dPositiveKP, kp);
}

// The step by which one judged slew lowers Kp: by the overshoot beyond the test dead band, or by
// how much quicker than the drive time limit it was; never less than 0.1.
TEST_F(AutotuneProcedureTest, OneSlewLowersKpByItsOvershootOrItsHaste) {
  const struct {
    double initialKp, driveTimeLimit, overshoot, slewTime, kp;
  } rows[] = {
      {5.47, 0.0, 0.004, 1.0, 5.47 - 0.1},    // small overshoot: change 0.07, the least step 0.1
      {5.47, 0.0, 0.03, 1.0, 5.47 - 0.38},    // beyond the large-overshoot threshold: 0.28 + 0.1
      {5.47, 0.0, 0.08, 1.0, 5.47 - 0.4},     // held to 0.4 (still inside the limit band)
      {12.0, 0.0, 0.03, 1.0, 12.0 - 0.4675},  // above Kp 11.7: 0.28 + 0.1875, held to 0.75
      {5.47, 1.0, 0.0, 0.5, 5.47 - 0.4},      // 0.5 s too quick
      {5.47, 1.0, 0.0, 0.9, 5.47 - 0.25},     // 0.1 s too quick: min(100, 25) / 100
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "overshoot " << row.overshoot << ", slew " << row.slewTime);
    CAutotuneParameters parameters = LaserBlock();
    parameters.m_dInitialKp = row.initialKp;
    parameters.m_dDriveTimeLimit = row.driveTimeLimit;
    Create(parameters);
    Slew(row.overshoot, row.slewTime);
    EXPECT_NEAR(m_controller.GetGains().m_dPositiveKP, row.kp, 1e-9);
    EXPECT_EQ(m_controller.GetGains().m_dPositiveKD, 0.0) << "the derivative switch is off";
  }
}

TEST_F(AutotuneProcedureTest, KpNeverFallsBelowTheMinimumWhichAcceptsTheSideAtOnce) {
  CAutotuneParameters parameters = LaserBlock();
  parameters.m_dInitialKp = 0.82;
  Create(parameters);
  Slew(0.02, 1.0);  // a large overshoot: a step of 0.4 would take Kp to 0.42
  EXPECT_EQ(State(), P::eStateSideDone);
  EXPECT_EQ(m_controller.GetGains().m_dPositiveKP, 0.78);
  EXPECT_DOUBLE_EQ(m_controller.GetGains().m_dPositiveKD, 0.0116 * 0.78 * 0.78);
  EXPECT_EQ(LogCount("AT: Minimum Gain Selected"), 1);
}

TEST_F(AutotuneProcedureTest, ProgressRunsToFiftyOnTheRaiseSideAndToAHundredOnTheLower) {
  struct CCase {
    const char* m_szName;
    double m_dInitialKp;
  } const cases[] = {
      {"laser block", 5.47},
      {"initial and minimum Kp equal, as in the angle sensor's block", 0.78},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    m_recorder = {};
    CAutotuneParameters parameters = LaserBlock();
    parameters.m_dInitialKp = c.m_dInitialKp;
    Create(parameters);
    for (int slew = 0; slew < 40 && m_recorder.m_vecResults.empty(); ++slew) {
      Slew(0.02, 1.0);
      if (State() == P::eStateSideDone) Step(0.0);
    }
    ASSERT_EQ(m_recorder.m_vecResults.size(), 1u);
    EXPECT_EQ(m_recorder.m_vecResults[0].m_nCode, CAutotuneResult::eSuccess);
    const std::vector<int>& progress = m_recorder.m_vecProgress;
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
    for (int percent : progress) EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
    // The result is the best gains of both sides, and they stay in the controller.
    const CPIDGains& g = m_recorder.m_vecResults[0].m_gains;
    EXPECT_EQ(g.m_dPositiveKP, 0.78);
    EXPECT_EQ(g.m_dNegativeKP, 0.78);
    EXPECT_EQ(m_controller.GetGains().m_dNegativeKP, 0.78);
    EXPECT_EQ(m_controller.GetDeadbandCentreToBoundary(), 0.01);
    EXPECT_EQ(m_master.GetValue(), 1.0);
    // An ended run commands nothing and reports nothing again.
    const CAutotuneStep after = Step(0.03);
    EXPECT_FALSE(after.m_bClosedLoop);
    EXPECT_EQ(after.m_dValue, 0.0);
    EXPECT_EQ(m_recorder.m_vecResults.size(), 1u);
    m_master.SetValue(0.8, nullptr);
    m_controller.SetGains(kSaved);
  }
}

TEST_F(AutotuneProcedureTest, OneStrikeOutsideTheLimitsIsToleratedAndTwoFailTheRun) {
  Create();
  m_pProcedure->SetLimitBand(0.05, -0.05);
  Step(0.0);
  Step(0.0);
  Step(0.3);  // the limits are not checked before the first move ends
  EXPECT_EQ(State(), P::eStateWaitForStability);
  const CAutotuneStep tolerated = Step(0.06);
  EXPECT_EQ(tolerated.m_dValue, 0.0);
  EXPECT_TRUE(m_recorder.m_vecResults.empty());
  EXPECT_EQ(LogCount("LIMIT CHECK FAILED"), 1);
  Step(0.045);  // back inside: the count starts again
  Step(-0.06);
  EXPECT_TRUE(m_recorder.m_vecResults.empty());
  Step(-0.06);
  ASSERT_EQ(m_recorder.m_vecResults.size(), 1u);
  EXPECT_EQ(m_recorder.m_vecResults[0].m_nCode, CAutotuneResult::eFailure);
  EXPECT_EQ(m_recorder.m_vecResults[0].m_gains.m_dPositiveKP, kSaved.m_dPositiveKP);
  EXPECT_EQ(LogCount("AT: FAILURE Out of Limits"), 1);
  ExpectRestored();
}

TEST_F(AutotuneProcedureTest, FailuresPutBackTheSavedGainsDeadbandAndMasterGain) {
  struct CCase {
    const char* m_szName;
    std::function<void(AutotuneProcedureTest&)> m_fnFail;
    const char* m_szLine;
  } const cases[] = {
      {"a state unchanged for 180 s",
       [](AutotuneProcedureTest& t) {
         t.m_pProcedure->Tick(t.m_pTime->m_dNow);
         t.m_pProcedure->Tick(t.m_pTime->m_dNow + 180.0);
         EXPECT_TRUE(t.m_recorder.m_vecResults.empty());
         t.m_pProcedure->Tick(t.m_pTime->m_dNow + 180.5);
       },
       "AT: State Time Out 1 Direction 1. t = 280.8, state entry time = 100.3"},
      {"a strike that is not finite",
       [](AutotuneProcedureTest& t) { t.Step(std::numeric_limits<double>::quiet_NaN()); },
       "AT: FAILURE Strike not finite"},
      {"the owner's failure", [](AutotuneProcedureTest& t) { t.m_pProcedure->Fail("AT: FAILURE test"); },
       "AT: FAILURE test"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    m_recorder = {};
    m_vecLog.clear();
    m_pTime->m_dNow = 100.0;
    Create();
    Step(0.0);
    Step(0.0);
    Step(0.0);
    EXPECT_EQ(m_master.GetValue(), 1.0);
    c.m_fnFail(*this);
    ASSERT_EQ(m_recorder.m_vecResults.size(), 1u);
    EXPECT_EQ(m_recorder.m_vecResults[0].m_nCode, CAutotuneResult::eFailure);
    EXPECT_EQ(LogCount(c.m_szLine), 1);
    EXPECT_FALSE(m_pProcedure->IsRunning());
    EXPECT_EQ(Step(0.0).m_dValue, 0.0);
    ExpectRestored();
  }
}

}  // namespace
}  // namespace GNC
