// The pipeline frame on a small pipeline of test components: one lift channel whose estimate is
// the sample, error = target - estimate, velocity = error, command = 100 x velocity.

#include "gnc/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "gnc/ActuatorCommandNotification.h"
#include "gnc/MachineDefinition.h"
#include "gnc/testing/PipelineHarness.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace GNC {
namespace {

// Knobs and a call record shared by the test and its components. The components hold a reference,
// so the bench must outlive every pipeline built on it, and m_vecOrder keeps growing over cycles.
struct CBench {
  std::vector<std::string> m_vecOrder;
  double m_dSample = 0.0;
  bool m_bHaveSample = true;
  double m_dPeriod = 0.1;
  bool m_bThrowInCTL = false;
};

class CTestSE : public CStateEstimatorBase {
 public:
  CTestSE(CEngine* engine, CBench& bench) : CStateEstimatorBase(engine), m_bench(bench) {}
  std::string GetName() const override { return "test"; }
  void Estimate(CEstimatesBase& estimates) override {
    m_bench.m_vecOrder.push_back("SE");
    // Without a sample the channel stays as RunCycle cleared it, so the engine sees no new valid
    // estimate and its last estimate time ages.
    if (m_bench.m_bHaveSample)
      static_cast<CEstimates2D&>(estimates).SetChannel(0, m_bench.m_dSample, m_pEngine->Now(), m_bench.m_dPeriod);
  }

 private:
  CBench& m_bench;
};

class CTestCEC : public CControlErrorCalculatorBase {
 public:
  CTestCEC(CEngine* engine, CBench& bench) : CControlErrorCalculatorBase(engine), m_bench(bench) {}
  void Calculate(const CEstimatesBase& estimates, CControlErrorBase& errors) override {
    m_bench.m_vecOrder.push_back("CEC");
    auto& e = static_cast<const CEstimates2D&>(estimates);
    auto& channel = static_cast<CControlErrors2D&>(errors).m_vecChannels[0];
    // The state alone decides whether the error counts; the error is worked out even for an absent
    // channel, and CTestCTL passes the state on as the velocity's valid flag.
    channel.m_nState = e.IsValid(0) ? eChannelActive : eChannelAbsent;
    channel.m_dError = m_pEngine->GetApplicationParameters().m_dLiftTarget - e.m_vecChannels[0].m_dValue;
  }
  void OnActuatorActivation(unsigned) override {}

 private:
  CBench& m_bench;
};

class CTestCTL : public CControllerBase {
 public:
  CTestCTL(CEngine* engine, CBench& bench) : CControllerBase(engine), m_bench(bench) {}
  void Compute(const CEstimatesBase&, const CControlErrorBase& errors, CActuatorVelocityBase& velocities) override {
    m_bench.m_vecOrder.push_back("CTL");
    // Thrown after the name is recorded and before the velocity is touched, so the exception
    // leaves the engine without a command for this cycle.
    if (m_bench.m_bThrowInCTL) throw std::runtime_error("test");
    auto& channel = static_cast<const CControlErrors2D&>(errors).m_vecChannels[0];
    auto& velocity = static_cast<CActuatorVelocities&>(velocities).m_vecChannels[0];
    velocity.m_bValid = channel.m_nState == eChannelActive;
    velocity.m_dVelocity = channel.m_dError;
  }
  void RestoreDefaultGains() override {}

 private:
  CBench& m_bench;
};

class CTestActInt : public CActuatorInterfaceBase {
 public:
  CTestActInt(CEngine* engine, CBench& bench) : CActuatorInterfaceBase(engine), m_bench(bench) {}
  void Convert(const CActuatorVelocityBase& velocities, CActuatorCommands& commands) override {
    m_bench.m_vecOrder.push_back("ACT_INT");
    auto& velocity = static_cast<const CActuatorVelocities&>(velocities).m_vecChannels[0];
    // Leaves the command's valid flag as it was, which is false after a publish, so the engine
    // sends nothing and the valve stays on its last command.
    if (!velocity.m_bValid) return;
    commands.m_vecCommands[0].m_dCommand = 100.0 * velocity.m_dVelocity;
    commands.m_vecCommands[0].m_bValid = true;
  }

 private:
  CBench& m_bench;
};

class CTestADC : public CApplicationDataCalculatorBase {
 public:
  CTestADC(CEngine* engine, CBench& bench) : CApplicationDataCalculatorBase(engine), m_bench(bench) {}
  void Calculate(const CEstimatesBase&, CEstimates3D&) override { m_bench.m_vecOrder.push_back("ADC"); }

 private:
  CBench& m_bench;
};

// Clones refer to the same bench, so the components the engine builds from its clone still obey
// the test's knobs.
class CTestDefinition : public CMachineDefinition {
 public:
  CTestDefinition(CBench& bench, int actuatorId, bool fail) : m_bench(bench), m_nId(actuatorId), m_bFail(fail) {}
  std::unique_ptr<CMachineDefinition> Clone() const override { return std::make_unique<CTestDefinition>(*this); }
  bool CreateComponents(CEngine& engine, CPipeline& p) override {
    p.m_pSE = std::make_unique<CTestSE>(&engine, m_bench);
    p.m_pCEC = std::make_unique<CTestCEC>(&engine, m_bench);
    p.m_pCTL = std::make_unique<CTestCTL>(&engine, m_bench);
    p.m_pActInt = std::make_unique<CTestActInt>(&engine, m_bench);
    p.m_pADC = std::make_unique<CTestADC>(&engine, m_bench);
    p.m_pEstimates = std::make_shared<CEstimates2D>(2);
    p.m_pEstimates3D = std::make_shared<CEstimates3D>();
    p.m_pControlErrors = std::make_unique<CControlErrors2D>(2);
    p.m_pVelocities = std::make_unique<CActuatorVelocities>(2);
    p.m_pCommands = std::make_unique<CActuatorCommands>(std::vector<int>{m_nId});
    // A failing definition builds everything first, so the engine has a complete pipeline to
    // discard rather than an empty one.
    return !m_bFail;
  }

 private:
  CBench& m_bench;
  int m_nId;
  bool m_bFail;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest()
      : m_subscription(CEngine::kActuatorCommandKey,
                       [this](const CActuatorCommandList& list) {
                         // Throws before recording, so a list lost this way does not appear in
                         // m_vecPublished.
                         if (m_bThrowInListener) throw std::runtime_error("listener");
                         m_vecPublished.push_back(list);
                       }),
        m_pEngine(std::make_unique<CEngine>(0.1, 50.0, m_pTime, [this](int level, const std::string& text) {
          m_vecLog.push_back(std::to_string(level) + " " + text);
        })) {
    // With the default sample of 0 the error is 0.05 and the command 100 x 0.05 = 5, so a plain
    // cycle drives.
    m_parameters.m_dLiftTarget = 0.05;
  }

  // The temporary definition is enough because Initialise works on a clone of it.
  void Start(int id = 7) { ASSERT_TRUE(m_pEngine->Initialise(CTestDefinition(m_bench, id, false), m_parameters)); }
  // One epoch and one sample, dt seconds later.
  void Step(double dt) {
    // The tick comes before the cycle, so lateness and the watchdog are judged against the
    // previous sample, not the one about to arrive.
    m_pTime->m_dNow += dt;
    m_pEngine->CheckCycleTiming();
    m_pEngine->RunCycle();
  }
  // Commands published with a non-zero drive.
  int Drives() const {
    // Counts over all lists since m_vecPublished was last cleared, so the expected numbers in the
    // tests are running totals.
    int drives = 0;
    for (const auto& list : m_vecPublished)
      for (const auto& command : list)
        if (command.m_dCommand != 0.0) ++drives;
    return drives;
  }
  int Neutrals() const {
    int neutrals = 0;
    for (const auto& list : m_vecPublished)
      if (list.size() == 1 && list[0].m_dCommand == 0.0 && list[0].m_bValid) ++neutrals;
    return neutrals;
  }

  CBench m_bench;
  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>();
  std::vector<CActuatorCommandList> m_vecPublished;
  std::vector<std::string> m_vecLog;
  bool m_bThrowInListener = false;
  CActuatorCommandSubscription m_subscription;
  CApplicationParameters m_parameters;
  // Declared last and so destroyed first: its destructor publishes a neutral list, and the
  // subscription and the vector that receives it must still exist.
  std::unique_ptr<CEngine> m_pEngine;
};

// The trailing ADC shows that it runs after the commands are out.
TEST_F(EngineTest, CycleRunsTheStepsInOrderAndPublishesTheCommands) {
  Start();
  m_pEngine->RunCycle();
  EXPECT_EQ(m_bench.m_vecOrder, (std::vector<std::string>{"SE", "CEC", "CTL", "ACT_INT", "ADC"}));
  ASSERT_EQ(m_vecPublished.size(), 1u);
  EXPECT_EQ(m_vecPublished[0][0].m_nActuatorId, 7);
  EXPECT_DOUBLE_EQ(m_vecPublished[0][0].m_dCommand, 5.0);
  // The valid flags are cleared after publishing.
  EXPECT_FALSE(m_pEngine->GetPipeline().m_pCommands->m_vecCommands[0].m_bValid);
  EXPECT_EQ(m_pEngine->DescribeComponents(),
            "GNC Components \n\tSE: class CTestSE\n\tCEC: class CTestCEC\n\tCTL: class CTestCTL\n\tACT_INT: class "
            "CTestActInt\n\tADC: class CTestADC\n");
}

TEST_F(EngineTest, LateTickIsLoggedAboveThresholdAndStopsTheDrive) {
  Start();
  EXPECT_TRUE(m_pEngine->CheckCycleTiming());  // the first tick logs nothing
  // An interval of 0.24 s is 0.14 s late, just inside the 0.15 s threshold.
  Step(0.24);
  EXPECT_EQ(Neutrals(), 0);
  m_vecLog.clear();
  // Now 0.16 s late. The late check clears the driving flag, so the watchdog test in the same tick
  // adds no second neutral list.
  m_pTime->m_dNow += 0.26;
  m_pEngine->CheckCycleTiming();
  ASSERT_EQ(m_vecLog.size(), 1u);
  // Only the start is compared, because the value is printed with 15 digits and may carry
  // rounding.
  EXPECT_EQ(m_vecLog[0].rfind("2 GNC Arythmea 0.16", 0), 0u) << m_vecLog[0];
  EXPECT_EQ(Neutrals(), 1);
  // A fresh estimate drives again.
  m_pEngine->RunCycle();
  EXPECT_EQ(Drives(), 2);
}

TEST_F(EngineTest, WatchdogCommandsNeutralOnceWhenSamplesStop) {
  Start();
  Step(0.1);
  ASSERT_EQ(Drives(), 1);
  m_bench.m_bHaveSample = false;
  // Epochs keep coming; after three sample periods (0.3 s) the drive stops, once.
  for (int i = 0; i < 10; ++i) {
    // Ticks 0.1 s apart are never late, so the one neutral list can only come from the watchdog.
    m_pTime->m_dNow += 0.1;
    m_pEngine->CheckCycleTiming();
  }
  EXPECT_EQ(Neutrals(), 1);
  EXPECT_EQ(Drives(), 1);
  m_bench.m_bHaveSample = true;
  Step(0.1);
  EXPECT_EQ(Drives(), 2);
}

TEST_F(EngineTest, WatchdogFollowsTheSamplePeriodBelowItsLimit) {
  // Three periods give a limit of 0.15 s, well below the 0.3 s cap. The 0.14 s interval that
  // follows is only 0.04 s late, so the late check stays out of it.
  m_bench.m_dPeriod = 0.05;
  Start();
  Step(0.1);
  m_bench.m_bHaveSample = false;
  m_pTime->m_dNow += 0.14;
  m_pEngine->CheckCycleTiming();
  EXPECT_EQ(Neutrals(), 0);
  m_pTime->m_dNow += 0.02;  // 0.16 s > 3 x 0.05 s
  m_pEngine->CheckCycleTiming();
  EXPECT_EQ(Neutrals(), 1);
}

TEST_F(EngineTest, NonFiniteTargetOrSampleNeverDrives) {
  Start();
  m_parameters.m_dLiftTarget = 1e308;
  m_pEngine->SetApplicationParameters(m_parameters);
  m_bench.m_dSample = -1e308;
  // The infinite error reaches PublishCommands as an infinite command and is sent as 0.
  m_pEngine->RunCycle();  // 1e308 + 1e308 overflows to infinity
  m_parameters.m_dLiftTarget = 0.05;
  m_pEngine->SetApplicationParameters(m_parameters);
  m_bench.m_dSample = std::numeric_limits<double>::quiet_NaN();
  m_pEngine->RunCycle();
  EXPECT_EQ(Drives(), 0);
}

// Each row drives once, leaves by its exit and must have sent exactly two lists: the drive and one
// neutral. The re-initialise row has to stay last: it leaves a pipeline running, which a further
// Start would stop with an extra list, and the destruction check below needs its actuator 8.
TEST_F(EngineTest, ExitPathsPublishOneNeutralListThatBecomesTheLastList) {
  struct CExit {
    const char* m_szName;
    std::function<void(CEngine&, CBench&, const CApplicationParameters&)> m_fnExit;
    bool m_bStillDrives;  // after the exit, a cycle drives again
  };
  const CExit exits[] = {
      {"reset", [](CEngine& e, CBench&, const CApplicationParameters&) { e.Reset(); }, false},
      {"failed initialise",
       [](CEngine& e, CBench& b, const CApplicationParameters& p) { e.Initialise(CTestDefinition(b, 7, true), p); },
       false},
      {"re-initialise",
       [](CEngine& e, CBench& b, const CApplicationParameters& p) { e.Initialise(CTestDefinition(b, 8, false), p); },
       true},
  };
  for (const CExit& exit : exits) {
    SCOPED_TRACE(exit.m_szName);
    // Cleared before Start, which sends nothing itself because the rows before the last leave no
    // pipeline to stop.
    m_vecPublished.clear();
    Start();
    m_pEngine->RunCycle();
    exit.m_fnExit(*m_pEngine, m_bench, m_parameters);
    ASSERT_EQ(m_vecPublished.size(), 2u);
    EXPECT_EQ(m_vecPublished[1][0].m_nActuatorId, 7);  // the old actuator is stopped
    EXPECT_EQ(m_vecPublished[1][0].m_dCommand, 0.0);
    CActuatorCommandList last;
    ASSERT_TRUE(CActuatorCommandNotification::GetLastList(CEngine::kActuatorCommandKey, &last));
    EXPECT_EQ(last[0].m_dCommand, 0.0);
    m_pEngine->RunCycle();
    // Drives counts the cycle before the exit too, hence 2 where a pipeline runs again and 1 where
    // none is left.
    EXPECT_EQ(Drives(), exit.m_bStillDrives ? 2 : 1);
  }
  m_vecPublished.clear();
  m_pEngine.reset();  // destruction
  ASSERT_EQ(m_vecPublished.size(), 1u);
  EXPECT_EQ(m_vecPublished[0][0].m_nActuatorId, 8);
  EXPECT_EQ(m_vecPublished[0][0].m_dCommand, 0.0);
}

TEST_F(EngineTest, FailedInitialiseLogsWhatItBuiltAndLeavesNothingRunning) {
  EXPECT_FALSE(m_pEngine->Initialise(CTestDefinition(m_bench, 7, true), m_parameters));
  EXPECT_FALSE(m_pEngine->CheckCycleTiming());
  // All pipeline members are null after the failed build, so the cycle passes through without
  // calling a step. No list is expected at all, since no neutral list was ever put in place.
  m_pEngine->RunCycle();
  EXPECT_TRUE(m_bench.m_vecOrder.empty());
  EXPECT_TRUE(m_vecPublished.empty());
  EXPECT_NE(m_pEngine->DescribeComponents().find("SE: (null)"), std::string::npos);
}

TEST_F(EngineTest, ThrowingComponentOrListenerEndsInNeutral) {
  Start();
  m_pEngine->RunCycle();
  m_bench.m_bThrowInCTL = true;
  EXPECT_NO_THROW(m_pEngine->RunCycle());
  // The throw comes while the first cycle's command is in force, so the unforced stop does send.
  EXPECT_EQ(Neutrals(), 1);
  m_bench.m_bThrowInCTL = false;
  m_bThrowInListener = true;
  // The listener throws on the drive and again on the neutral list that follows, so neither is
  // recorded, yet nothing escapes from RunCycle.
  EXPECT_NO_THROW(m_pEngine->RunCycle());
  m_bThrowInListener = false;
  EXPECT_NO_THROW(m_pEngine->RunCycle());
  EXPECT_EQ(Drives(), 2);  // the drive lost in the throwing listener was followed by neutral
  CActuatorCommandList last;
  CActuatorCommandNotification::GetLastList(CEngine::kActuatorCommandKey, &last);
  // The last cycle drove normally, so its list has replaced the neutral one as the stored last
  // list.
  EXPECT_NE(last[0].m_dCommand, 0.0);
}

// An engine made without any machine definition (a test pipeline, a tool) still finds the keys its
// components read: the first engine of the process declares them.
TEST(EngineKeysTest, FirstEngineConstructionDeclaresTheEngineKeys) {
  store::CAppSettings& keyStore = store::GetAppSettings();
  // The null log callback is allowed, as Log tests it before calling. Another test in the same
  // process may have built an engine earlier; the checks hold either way, because declared keys
  // stay in the store.
  CEngine engine(0.1, 50.0, std::make_shared<testing::CTestTime>(), nullptr);
  const char* const names[] = {"Temp.GNC.Invalid",
                               "Temp.GNC.One",
                               "Machine.GNC.VerboseAutotuneOutput",
                               "Machine.GNC.OrientationBuffer",
                               "Machine.GNC.OrientationDirectionIsForwardsEntry",
                               "Machine.GNC.OrientationLowAccPositionIndexEntry"};
  for (const char* name : names) EXPECT_GE(keyStore.FindEntry(name, 0), 0) << name;
  store::CKeyID<double> one;
  ASSERT_TRUE(one.Find(keyStore, "Temp.GNC.One"));
  EXPECT_DOUBLE_EQ(one.GetDefault(), 1.0);
}

// Uses key 5 to stay apart from the engine's lists under key 0.
TEST(ActuatorCommandNotificationTest, RefusesEmptyListenersAndAppliesTheFilter) {
  CActuatorCommandSubscription empty(5, nullptr);
  EXPECT_FALSE(empty.IsSubscribed());
  CActuatorCommandList received;
  CActuatorCommandSubscription listener(5, [&](const CActuatorCommandList& list) { received = list; });
  // The filter changes what listeners receive and not what is stored: 3.0 is published, 6.0
  // arrives, and the last list still reads 3.0.
  CActuatorCommandNotification::SetFilter(5, [](const CActuatorCommandList& in, CActuatorCommandList& out) {
    out = in;
    out[0].m_dCommand *= 2.0;
  });
  EXPECT_TRUE(CActuatorCommandNotification::Publish(5, {{1, 3.0, true}}));
  // The filter is kept per key outside this test's objects, so it is removed here rather than left
  // for later publishes.
  CActuatorCommandNotification::SetFilter(5, nullptr);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].m_dCommand, 6.0);
  CActuatorCommandList last;
  ASSERT_TRUE(CActuatorCommandNotification::GetLastList(5, &last));
  EXPECT_EQ(last[0].m_dCommand, 3.0);
}

}  // namespace
}  // namespace GNC
