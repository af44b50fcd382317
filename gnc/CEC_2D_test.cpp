// The 2D control-error calculators: which channels are active under each activation state, the
// errors a cycle writes, the hold on leaving automatic, and the holds on non-finite and stale
// input.

#include "gnc/CEC_2D.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "gnc/MachineDescription.h"
#include "gnc/SE_2D_System.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC {
namespace {

using testing::PublishActivation;
using testing::PublishAngle;
using testing::PublishDeviation;

// IsChannelActive depends on nothing but its arguments and the sensor side, so the calculators can
// be asked directly without running a cycle. The table gives each class its answers for the four
// combinations of the two valve bits.
TEST(CEC2DTest, ActiveChannelsByClassAndActivation) {
  CEngine engine(0.1, 50.0, nullptr, nullptr);
  CCEC_2D_LiftTilt_LiftTilt liftTilt(&engine);
  CCEC_2D_LiftOnly_LiftTilt liftOnly(&engine);
  CCEC_2D_TiltOnly_LiftTilt tiltOnly(&engine);
  CCEC_2D_LiftLift_LiftLift liftLift(&engine);
  // The last argument is the side of the elevation sensor. Moving it from left to right swaps
  // which valve bit serves the lift and which the slope, as the mirrored rows for activations 1
  // and 2 show.
  CCEC_2D_LiftTilt_LiftLift leftSensor(&engine, 0), rightSensor(&engine, 1), noSide(&engine, 2);
  CCEC_2D_LiftOnly_LiftLift liftOnlyLeft(&engine, 0), liftOnlyRight(&engine, 1);
  CCEC_2D_TiltOnly_LiftLift graderTilt(&engine);
  struct CCase {
    const char* m_szName;
    const CCEC_2D* m_pCEC;
    // channel 0 and channel 1 active under activation 0, 1, 2, 3
    bool m_bActive[4][2];
  } const cases[] = {
      {"dozer lift and tilt", &liftTilt, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"dozer lift only", &liftOnly, {{0, 0}, {1, 0}, {0, 0}, {1, 0}}},
      {"dozer tilt only", &tiltOnly, {{0, 0}, {0, 0}, {0, 1}, {0, 1}}},
      {"grader both sides", &liftLift, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"grader lift and slope, sensor left", &leftSensor, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"grader lift and slope, sensor right", &rightSensor, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"grader lift and slope, no side", &noSide, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"grader lift only, sensor left", &liftOnlyLeft, {{0, 0}, {1, 0}, {0, 0}, {0, 0}}},
      {"grader lift only, sensor right", &liftOnlyRight, {{0, 0}, {0, 0}, {1, 0}, {0, 0}}},
      {"grader slope only", &graderTilt, {{0, 0}, {0, 1}, {0, 1}, {0, 1}}},
  };
  for (const CCase& c : cases)
    for (unsigned activation = 0; activation < 4; ++activation)
      for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(c.m_pCEC->IsChannelActive(activation, channel), c.m_bActive[activation][channel])
            << c.m_szName << ", activation " << activation << ", channel " << channel;
  // Activation 7 has bit 2 set, so the refusal comes from the channel number and not from a
  // missing bit.
  EXPECT_FALSE(liftTilt.IsChannelActive(7, 2)) << "channels beyond 1 are never active";
}

TEST(CEC2DTest, SixteenChannelsOrMoreRaiseTheBitsetError) {
  CEngine engine(0.1, 50.0, nullptr, nullptr);
  CCEC_2D_LiftTilt_LiftTilt cec(&engine);
  // Indexes 0 to 15 are accepted and index 16, the seventeenth channel, throws. The errors need
  // enough slots as well, because Calculate returns quietly at the first channel that has none.
  CEstimates2D estimates(17);
  CControlErrors2D errors(17);
  EXPECT_THROW(cec.Calculate(estimates, errors), std::out_of_range);
}

// A controller that only says which channels it drives.
class CDrivingController : public CControllerBase {
 public:
  using CControllerBase::CControllerBase;
  // Does nothing, so the tests see the errors just as the calculator left them.
  void Compute(const CEstimatesBase&, const CControlErrorBase&, CActuatorVelocityBase&) override {}
  void RestoreDefaultGains() override {}
  bool IsDrivingChannel(size_t channel) const override { return channel < 2 && m_bDriving[channel]; }
  bool m_bDriving[2] = {false, false};
};

// A dozer with a sonic tracer and a blade slope sensor, built through a real engine.
class CECCycleTest : public ::testing::Test {
 protected:
  // The body runs after the members are initialised, so Start can already use the clock, the
  // engine and the sensor ids.
  CECCycleTest() {
    m_parameters.m_dLiftTarget = 0.10;
    m_parameters.m_dSlopeTarget = 0.02;
    Start();
  }
  // Builds a new pipeline, and with it a calculator without memory of earlier holds or freezes.
  // The clock is not reset.
  void Start() {
    testing::CFunctionDefinition definition([this](CEngine& engine, CPipeline& p) {
      p.m_pSE = std::make_unique<CSE_LiftTilt_LiftTilt>(&engine, m_nLift, m_nSlope);
      p.m_pCEC = std::make_unique<CCEC_2D_LiftTilt_LiftTilt>(&engine);
      auto controller = std::make_unique<CDrivingController>(&engine);
      // The pipeline takes ownership on the next line, so the raw pointer is taken first. Each
      // Start makes another controller, and the pointer must follow it.
      m_pController = controller.get();
      p.m_pCTL = std::move(controller);
      p.m_pEstimates = std::make_shared<CEstimates2D>(2);
      p.m_pControlErrors = std::make_unique<CControlErrors2D>(2);
      return true;
    });
    ASSERT_TRUE(m_engine.Initialise(definition, m_parameters));
  }
  const CChannelError2D& Error(int channel) const {
    return static_cast<const CControlErrors2D&>(*m_engine.GetPipeline().m_pControlErrors)
        .m_vecChannels[static_cast<size_t>(channel)];
  }
  // Publishes lift first and slope second, 0.05 s apart, so the last cycle run is the slope's.
  // Channel 0 therefore reads absent afterwards, and a test that wants the lift error must publish
  // one more deviation.
  void Samples(double lift, double slope) {
    m_pTime->m_dNow += 0.05;
    PublishDeviation(m_nLift, m_pTime->m_dNow, lift);
    m_pTime->m_dNow += 0.05;
    PublishAngle(m_nSlope, m_pTime->m_dNow, slope);
  }

  // Declared before the engine, whose initialiser uses it.
  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>();
  CEngine m_engine{0.1, 50.0, m_pTime, nullptr};
  CApplicationParameters m_parameters;
  CDrivingController* m_pController = nullptr;
  const int m_nLift = NextIdentifier();
  const int m_nSlope = NextIdentifier();
};

TEST_F(CECCycleTest, ErrorsOnlyForChannelsInAutomatic) {
  Samples(0.04, 0.01);
  EXPECT_EQ(Error(1).m_nState, eChannelAbsent) << "nothing in automatic";
  EXPECT_DOUBLE_EQ(Error(1).m_dError, 0.0);
  // The activation change itself rewrites the errors. Neither channel was in automatic before, so
  // there is nothing to hold and both wait for an estimate of their own.
  PublishActivation(3);
  EXPECT_EQ(Error(0).m_nState, eChannelAbsent) << "0 -> 3: nothing was active before";
  EXPECT_EQ(Error(1).m_nState, eChannelAbsent);
  m_pTime->m_dNow += 0.05;
  PublishDeviation(m_nLift, m_pTime->m_dNow, 0.04);
  EXPECT_EQ(Error(0).m_nState, eChannelActive);
  // Target 0.10 minus estimate 0.04.
  EXPECT_DOUBLE_EQ(Error(0).m_dError, 0.06) << "target above the estimate: positive";
  m_pTime->m_dNow += 0.05;
  PublishAngle(m_nSlope, m_pTime->m_dNow, 0.03);
  EXPECT_EQ(Error(1).m_nState, eChannelActive);
  // Target 0.02 minus estimate 0.03: a reading above the target gives a negative error.
  EXPECT_DOUBLE_EQ(Error(1).m_dError, -0.01);
  EXPECT_DOUBLE_EQ(Error(1).m_dMeasurementTime, m_pTime->m_dNow);
}

TEST_F(CECCycleTest, LeavingAutomaticHoldsTheChannelAtOnce) {
  PublishActivation(3);
  Samples(0.04, 0.01);
  // From 3 to 1 clears bit 1 alone. The hold is visible with no new sample, because the activation
  // path writes it.
  PublishActivation(1);
  EXPECT_EQ(Error(1).m_nState, eChannelHold) << "the slope channel left automatic";
  EXPECT_EQ(Error(0).m_nState, eChannelAbsent) << "the lift channel waits for its next estimate";
  Samples(0.04, 0.01);
  EXPECT_EQ(Error(0).m_nState, eChannelAbsent) << "the slope cycle has no lift estimate";
  m_pTime->m_dNow += 0.05;
  PublishDeviation(m_nLift, m_pTime->m_dNow, 0.04);
  EXPECT_EQ(Error(0).m_nState, eChannelActive);
  // The hold on the slope was written once; a later cycle finds the channel out of automatic and
  // marks it absent.
  EXPECT_EQ(Error(1).m_nState, eChannelAbsent);
}

TEST_F(CECCycleTest, NonFiniteTargetsAndEstimatesHold) {
  PublishActivation(3);
  struct CCase {
    const char* m_szName;
    double m_dTarget, m_dLift;
  } const cases[] = {
      {"a 1e308 target", 1e308, 0.04},
      {"a NaN target", std::numeric_limits<double>::quiet_NaN(), 0.04},
      {"an infinite target", -std::numeric_limits<double>::infinity(), 0.04},
      {"a NaN sample", 0.10, std::numeric_limits<double>::quiet_NaN()},
      {"an infinite sample", 0.10, std::numeric_limits<double>::infinity()},
  };
  // The cases share one engine, and the hold must appear in every one of them, so a bad value that
  // persists keeps holding rather than holding once.
  for (const CCase& c : cases) {
    m_parameters.m_dLiftTarget = c.m_dTarget;
    // The target is read during the cycle, so the parameters must be in place before the sample is
    // published.
    m_engine.SetApplicationParameters(m_parameters);
    m_pTime->m_dNow += 0.05;
    PublishDeviation(m_nLift, m_pTime->m_dNow, c.m_dLift);
    EXPECT_EQ(Error(0).m_nState, eChannelHold) << c.m_szName;
    EXPECT_DOUBLE_EQ(Error(0).m_dError, 0.0) << c.m_szName;
  }
}

TEST_F(CECCycleTest, AChannelWhoseSensorStopsHoldsOnceWhileTheOtherRuns) {
  PublishActivation(3);
  Samples(0.04, 0.01);
  // Confirms that the slope channel is running, since its samples are what bring Calculate round
  // to look at the silent lift.
  ASSERT_EQ(Error(1).m_nState, eChannelActive);
  // The lift sensor falls silent; the slope sensor keeps the cycles going.
  std::vector<int> states;
  // The last lift sample is 0.05 s older than the last slope sample, so its age in these cycles is
  // 0.15, 0.25, 0.35 s and so on. The third is the first past the limit; after that the hold has
  // been given and the channel reads absent.
  for (int i = 0; i < 6; ++i) {
    m_pTime->m_dNow += 0.1;
    // This reading repeats as well, but the controller is not driving, so the slope does not count
    // as frozen.
    PublishAngle(m_nSlope, m_pTime->m_dNow, 0.01);
    states.push_back(Error(0).m_nState);
  }
  EXPECT_EQ(states, (std::vector<int>{eChannelAbsent, eChannelAbsent, eChannelHold, eChannelAbsent, eChannelAbsent,
                                      eChannelAbsent}))
      << "held once, three lift periods after its last estimate";
}

TEST_F(CECCycleTest, AReadingFrozenWhileItsChannelDrivesHoldsOnceUntilItMoves) {
  struct CCase {
    const char* m_szName;
    bool m_bDriving;
    double m_dStep;       // how much each lift reading differs from the one before
    int m_nActiveCycles;  // lift cycles that stay active before the hold (-1: all 20)
  } const cases[] = {
      {"the same reading with the valve still", false, 0.0, -1},
      {"a reading that moves by 0.1 mm while driven", true, 0.0001, -1},
      // The reading stays the same from the first cycle; the hold comes in the first one past 1 s.
      {"frozen while driven", true, 0.0, 9},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    // Starts each case with a new calculator, so a freeze cannot carry over into the next one.
    Start();
    PublishActivation(3);
    // Set after Start, because the flag belongs to the controller that Start has just made.
    m_pController->m_bDriving[0] = c.m_bDriving;
    double lift = 0.04;
    std::vector<int> states;
    for (int i = 0; i < 20; ++i) {
      // A step of 0.125 s is exact in binary, so adding it up brings no rounding. Cycle 8 is
      // exactly 1 s after the first and still active, because the limit must be exceeded; cycle 9,
      // at 1.125 s, gives the hold.
      m_pTime->m_dNow += 0.125;
      PublishDeviation(m_nLift, m_pTime->m_dNow, lift);
      states.push_back(Error(0).m_nState);
      lift += c.m_dStep;
    }
    std::vector<int> expected(20, eChannelActive);
    if (c.m_nActiveCycles >= 0) {
      // Everything from the first frozen cycle on is absent, and then that one cycle is changed to
      // the hold.
      std::fill(expected.begin() + c.m_nActiveCycles, expected.end(), eChannelAbsent);
      expected[static_cast<size_t>(c.m_nActiveCycles)] = eChannelHold;
    }
    EXPECT_EQ(states, expected);
  }
  // Frozen and held: the controller no longer drives, and the reading stays out of control until it
  // changes; then the channel is live again.
  m_pController->m_bDriving[0] = false;
  // This continues from the last case in the table, which must therefore remain the one that
  // freezes.
  m_pTime->m_dNow += 0.125;
  PublishDeviation(m_nLift, m_pTime->m_dNow, 0.04);
  EXPECT_EQ(Error(0).m_nState, eChannelAbsent);
  m_pTime->m_dNow += 0.125;
  // A change of 0.0001 is enough, as any difference restarts the steady time. The channel is
  // active in the very cycle that brings the new reading.
  PublishDeviation(m_nLift, m_pTime->m_dNow, 0.0401);
  EXPECT_EQ(Error(0).m_nState, eChannelActive);
}

}  // namespace
}  // namespace GNC
