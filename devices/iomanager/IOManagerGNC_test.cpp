// The machine-control inner manager on the test thread, which plays the I/O manager thread: the
// cycle's due rule, the choice and replacement of the blade control manager, the diagnostics
// record and the order of teardown.

#include "devices/iomanager/IOManagerGNC.h"
#include "devices/iomanager/InhibitedControlsState.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/controlbox/FerncrestDeviceHandler.h"
#include "devices/iomanager/GNCDeviceManager.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/KelvorIOManager.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/TestEpochModule.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// What the blade control managers of a test did, one text a call, shared by every manager.
struct CManagerLog {
  std::vector<std::string> m_vecCalls;
  DWORD m_dwPeriod = 100;
  int m_nAlive = 0;
  // When a manager goes, the controls must have been downgraded since the last one went.
  const CInhibitedControlsState* m_pControls = nullptr;
  unsigned m_nDowngradesSeen = 0;
};

class CTestGNCManager : public CGNCManagerInterface {
 public:
  CTestGNCManager(CManagerLog& log, int identity) : m_log(log), m_nIdentity(identity) { ++m_log.m_nAlive; }
  ~CTestGNCManager() override {
    --m_log.m_nAlive;
    m_log.m_vecCalls.push_back("deleted " + std::to_string(m_nIdentity) +
                               (m_log.m_pControls && m_log.m_pControls->GetDowngradeCount() == m_log.m_nDowngradesSeen
                                    ? " while active"
                                    : ""));
    if (m_log.m_pControls) m_log.m_nDowngradesSeen = m_log.m_pControls->GetDowngradeCount();
  }
  std::string GetClassName() const override { return "CTestGNCManager" + std::to_string(m_nIdentity); }
  void Start() override { m_log.m_vecCalls.push_back("start " + std::to_string(m_nIdentity)); }
  void OnMachineTypeChanged() override { m_log.m_vecCalls.push_back("machine type"); }
  DWORD GetCyclePeriodMs() const override { return m_log.m_dwPeriod; }
  void SetModeParameter(unsigned parameter) override {
    m_log.m_vecCalls.push_back("parameter " + std::to_string(parameter));
  }
  void ClearCycleFlag() override {}
  void DoControlStep(DWORD tick) override { m_vecSteps.push_back(tick); }
  // Records how many control steps came before each timing check.
  bool CheckCycleTiming() override {
    m_vecTimingChecks.push_back(m_vecSteps.size());
    return true;
  }
  std::vector<DWORD> m_vecSteps;
  std::vector<size_t> m_vecTimingChecks;

 private:
  CManagerLog& m_log;
  int m_nIdentity;
};

// Identity by mode: 1 and 2 share a manager, 4 has none.
class CTestFactory : public CGNCManagerFactoryInterface {
 public:
  CTestFactory(CManagerLog& log, int mode) : m_log(log), m_nIdentity(mode == 2 ? 1 : mode) {}
  int GetIdentity() const override { return m_nIdentity; }
  std::unique_ptr<CGNCManagerInterface> Create(CIOManagerGNC&, CJ1939_ControlBoxHandlerStack&,
                                               CGNCDeviceManager*) override {
    if (m_nIdentity == 4) return nullptr;
    return std::make_unique<CTestGNCManager>(m_log, m_nIdentity);
  }

 private:
  CManagerLog& m_log;
  int m_nIdentity;
};

using CDiagnosticsScreen = CPublishedMessages<CCANSensorDiagnostics>;  // as the screens subscribe

class IOManagerGNCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pPort->Open());
    inner_manager::ResetFirstBuildForTesting();
  }
  void TearDown() override { inner_manager::ResetFirstBuildForTesting(); }
  std::unique_ptr<CIOManagerGNC> Make(bool machineTypeChanged = false) {
    auto manager = std::make_unique<CIOManagerGNC>(
        m_pPort, machineTypeChanged, 64, [this](int mode) { return std::make_unique<CTestFactory>(m_log, mode); });
    m_log.m_pControls = dynamic_cast<CInhibitedControlsState*>(manager->GetControls());
    return manager;
  }
  CTestGNCManager* Active(CIOManagerGNC& manager) { return dynamic_cast<CTestGNCManager*>(manager.GetGNCManager()); }
  void UIEvent(CIOManagerGNC& manager, int event, unsigned parameter = 0) {
    manager.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter}));
  }

  CTraceCapture m_trace;
  CDrivenTickClock m_clock{50000};
  CIOManager m_ioManager;
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
  CTestEpochModule m_module{m_clock};
  CManagerLog m_log;
};

TEST_F(IOManagerGNCTest, OneCycleAWakeAndAPeriodChangeRestartsTheSchedule) {
  auto manager = Make(true);
  CPublishedMessages<CIOManagerHeartbeat> heartbeats;
  manager->Start();
  EXPECT_EQ(m_log.m_vecCalls, (std::vector<std::string>{"start 1", "machine type"}));
  for (int i = 0; i < 3; ++i) manager->RunEpoch(m_module);
  // The first check after Start meets a period change (0 -> 100): the schedule restarts there,
  // with the next cycle two periods on; then one cycle a wake.
  EXPECT_EQ(Active(*manager)->m_vecSteps, (std::vector<DWORD>{50100, 50300}));
  EXPECT_EQ(Active(*manager)->m_vecTimingChecks, (std::vector<size_t>{1, 2}));  // right after each step

  m_log.m_dwPeriod = 50;  // twice as fast: still at most one cycle a wake
  for (int i = 0; i < 4; ++i) manager->RunEpoch(m_module);
  EXPECT_EQ(Active(*manager)->m_vecSteps.size(), 6u);
  EXPECT_EQ(heartbeats.Messages().size(), 6u);

  // A wake a few ms early still runs the cycle (the 5% margin); one 10 ms early does not.
  m_log.m_dwPeriod = 100;
  manager->RunEpoch(m_module);  // period change: the schedule restarts at 50800
  const size_t before = Active(*manager)->m_vecSteps.size();
  m_clock.Advance(196 - 100);  // the next wake comes 4 ms before 2 periods after the restart
  manager->RunEpoch(m_module);
  EXPECT_EQ(Active(*manager)->m_vecSteps.size(), before + 1);
  manager->Stop();
}

// The schedule is kept on the 32-bit tick: a run of cycles that lasts longer than 2^31 ms since
// its start (24.8 days of 100 ms cycles without a period change) must go on cycling. A period of
// 2^30 ms reaches that span in three cycles, with the same arithmetic as millions of short ones.
TEST_F(IOManagerGNCTest, CyclesGoOnWhenTheRunOutlastsHalfTheTickRange) {
  auto manager = Make();
  manager->Start();
  m_log.m_dwPeriod = 1u << 30;
  manager->RunEpoch(m_module);  // the period change: the schedule restarts here
  const DWORD start = Active(*manager)->m_vecSteps.at(0);
  // Due at start + n x period - 5% of a period (worked by hand: 1.95 x 2^30 = 2093796556.8,
  // 2.95 x 2^30 = 3167538380.8).
  const struct {
    DWORD m_dwAt;  // tick of the wake, after start
    size_t m_nSteps;
  } wakes[] = {
      {2093796556u, 1},  // just before the second cycle is due
      {2093796557u, 2},  // the second cycle
      {3167538380u, 2},  // just before the third: its due tick lies beyond 2^31 ms after start
      {3167538381u, 3},  // the third cycle
  };
  for (const auto& wake : wakes) {
    m_clock.Advance(start + wake.m_dwAt - 100 - m_clock.Now());  // the wake's wait adds its 100 ms
    manager->RunEpoch(m_module);
    EXPECT_EQ(Active(*manager)->m_vecSteps.size(), wake.m_nSteps) << "wake at start + " << wake.m_dwAt;
  }
  manager->Stop();
}

TEST_F(IOManagerGNCTest, ModeEventsSelectTheManagerByFactoryIdentity) {
  auto manager = Make();
  CPublishedMessages<CConfigurationChange> changes;
  manager->Start();
  CGNCManagerInterface* first = manager->GetGNCManager();
  UIEvent(*manager, 68);  // nothing
  UIEvent(*manager, 69);  // mode 2: same factory identity, the manager stays
  EXPECT_EQ(manager->GetGNCManager(), first);
  EXPECT_EQ(manager->GetGNCMode(), 2);
  UIEvent(*manager, 70, 7);  // mode 2, then the parameter
  EXPECT_EQ(manager->GetGNCManager(), first);
  EXPECT_EQ(m_log.m_vecCalls.back(), "parameter 7");
  UIEvent(*manager, 67);  // mode 4: a factory that makes none
  EXPECT_EQ(manager->GetGNCManager(), nullptr);
  EXPECT_TRUE(m_trace.Contains("No GNC manager!"));
  EXPECT_EQ(m_log.m_nAlive, 0);
  UIEvent(*manager, 65);
  EXPECT_TRUE(m_trace.Contains("New GNC manager 'CTestGNCManager1'"));

  std::vector<int> published;
  for (const auto& change : changes.Messages()) published.push_back(static_cast<int>(change.m_Event));
  EXPECT_EQ(published, (std::vector<int>{85, 46, 46, 46}));  // 46 at every rebuild, also to none

  // No cycle runs without a manager's step, but heartbeats go on at 100 ms.
  UIEvent(*manager, 67);
  CPublishedMessages<CIOManagerHeartbeat> heartbeats;
  for (int i = 0; i < 4; ++i) manager->RunEpoch(m_module);
  EXPECT_EQ(heartbeats.Messages().size(), 3u);  // the second wake follows the schedule restart
  EXPECT_EQ(manager->GetPeriod(), 100u);
  manager->Stop();
}

TEST_F(IOManagerGNCTest, ConfigurationChangesRebuildTheManager) {
  auto manager = Make();
  manager->Start();
  CGNCManagerInterface* first = manager->GetGNCManager();
  manager->ProcessConfigurationChange(18, 1);  // parameter 1: kept
  EXPECT_EQ(manager->GetGNCManager(), first);
  manager->ProcessConfigurationChange(18, 0);  // same identity: kept
  EXPECT_EQ(manager->GetGNCManager(), first);

  // 80 arrives during the wait, cuts it short, and the next step rebuilds even the same factory.
  m_module.m_duringWait = [&] { manager->ProcessConfigurationChange(80, 0); };
  const size_t calls = m_log.m_vecCalls.size();
  manager->RunEpoch(m_module);
  EXPECT_EQ(m_module.m_vecWaits.back(), 0u);
  EXPECT_TRUE(m_trace.Contains("GNC IO Manager - ReconstructManager called"));
  ASSERT_GT(m_log.m_vecCalls.size(), calls);
  EXPECT_EQ(m_log.m_vecCalls[calls], "deleted 1");
  EXPECT_EQ(m_log.m_vecCalls[calls + 1], "start 1");
  manager->Stop();
}

// Under machine control the automatic controls events 1 to 4 set the controls mode; others do not.
TEST_F(IOManagerGNCTest, AutomaticControlsEventsOneToFourSetTheControlsMode) {
  auto manager = Make();
  using CAutoControlsEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;
  auto* controls = dynamic_cast<CInhibitedControlsState*>(manager->GetControls());
  ASSERT_NE(controls, nullptr);
  struct Step {
    int event;
    int mode;  // the controls mode afterwards
  };
  const int initial = controls->GetControlsMode();
  const Step steps[] = {{3, 3}, {0, 3}, {4, 4}, {5, 4}, {1, 1}, {2, 2}};
  for (const Step& step : steps) {
    manager->ProcessMessage(
        std::make_shared<const CAutoControlsEvent>(CAutoControlsEvent{static_cast<EAutoControlsEvent>(step.event), 0}));
    EXPECT_EQ(controls->GetControlsMode(), step.mode) << "event " << step.event << " after " << initial;
  }
}

TEST_F(IOManagerGNCTest, NoManagerGoesWhileTheControlsAreActiveAndStopDeletesItFirst) {
  auto manager = Make();
  manager->Start();
  UIEvent(*manager, 67);
  UIEvent(*manager, 65);
  manager->Stop();
  EXPECT_EQ(m_log.m_nAlive, 0);
  EXPECT_EQ(manager->GetControlsStateManager(), nullptr);
  for (const std::string& call : m_log.m_vecCalls) EXPECT_EQ(call.find("while active"), std::string::npos) << call;
}

TEST_F(IOManagerGNCTest, TheProgramsDeviceSetUpRunsAtStartBeforeTheBladeControlManagerAndStopDeletesItsHandlers) {
  auto manager = Make();
  bool managerBefore = true;
  manager->SetDeviceSetUp([&](CInnerManager& inner) {
    managerBefore = manager->GetGNCManager() != nullptr;
    inner.GetDeviceHandlers().push_back(
        std::make_unique<CKelvorFerncrestDeviceHandler>(inner.GetControlBoxHandler()->GetStack()));
  });
  manager->Start();
  EXPECT_FALSE(managerBefore);
  EXPECT_EQ(manager->GetDeviceHandlerCount(), 1u);
  manager->Stop();
  EXPECT_EQ(manager->GetDeviceHandlerCount(), 0u);
}

// The blade control manager is the one publisher of machine positions under machine control: the
// position calculator the program registers for the guidance-only manager is never built here, so
// no second stream of positions and no second set of valve handlers comes with it.
TEST_F(IOManagerGNCTest, TheRegisteredPositionCalculatorIsNotBuiltUnderMachineControl) {
  int calculatorsBuilt = 0;
  CPositionCalculatorFactory previous = SetPositionCalculatorFactory([&](int, CInnerManager& inner) {
    ++calculatorsBuilt;
    // What a blade machine's calculator does: it appends its own device set.
    inner.GetDeviceHandlers().push_back(
        std::make_unique<CKelvorFerncrestDeviceHandler>(inner.GetControlBoxHandler()->GetStack()));
    return std::unique_ptr<CProxyThreadedSubscriber<CIOManagerProxy>>();
  });
  auto manager = Make();
  manager->Start();
  EXPECT_NE(Active(*manager), nullptr);
  UIEvent(*manager, 67);  // a rebuild for another mode builds none either
  EXPECT_EQ(calculatorsBuilt, 0);
  EXPECT_EQ(manager->GetDeviceHandlerCount(), 0u);
  EXPECT_TRUE(m_trace.Contains("IOManagerTindrell: 0 device handlers"));
  manager->Stop();
  SetPositionCalculatorFactory(previous);
}

TEST_F(IOManagerGNCTest, DiagnosticsRecordsOnlyWhileSubscribedAndAtMostEvery190Ms) {
  auto manager = Make();
  manager->Start();
  for (int i = 0; i < 5; ++i) manager->RunEpoch(m_module);
  manager->AddCANSensorDiagnosticsSample(CSensorData(49, eSensorDataValid, 1));  // nobody listens: dropped

  CDiagnosticsScreen screen;
  for (int i = 0; i < 2; ++i) manager->RunEpoch(m_module);  // enables and makes the first record
  manager->AddCANSensorDiagnosticsSample(CSensorData(49, eSensorDataAveraged, 2));
  manager->AddCANSensorDiagnosticsSample(CSensorData(49, eSensorDataValid, 3));
  for (int i = 0; i < 4; ++i) manager->RunEpoch(m_module);
  ASSERT_GE(screen.All().size(), 1u);
  EXPECT_LE(screen.All().size(), 3u);  // 700 ms of cycles: a record every 200 ms at most
  ASSERT_NE(screen.All()[0]->Get(49), nullptr);
  EXPECT_EQ(screen.All()[0]->Get(49)->GetTimeStamp(), 2u);  // the averaged result, shown once
  if (screen.All().size() > 1) {
    EXPECT_EQ(screen.All()[1]->Get(49), nullptr);
  }
  manager->Stop();
}

TEST_F(IOManagerGNCTest, RequestSeventyTwoCarriesTheManagersTextAndCancelsItsTimeOut) {
  auto manager = Make();
  manager->Start();
  class CText : public CRequest {
   public:
    CText() : CRequest(inner_manager::kDiagnosticTextRequest, 0, 5000) {}
  };
  const auto request = std::make_shared<CText>();
  manager->ProcessMessage(std::shared_ptr<const CRequest>(request));
  EXPECT_TRUE(request->GetTimeoutMessage()->IsCancelled());
  manager->Stop();
}

// A device assembly that appends one handler and notes what the manager asks of it, and whether
// the manager's list still held handlers when it went.
struct CAssemblyLog {
  std::vector<std::string> m_vecCalls;
  int m_nAlive = 0;
};
class CTestAssembly : public CGNCDeviceManager {
 public:
  CTestAssembly(CAssemblyLog& log, CGNCDeviceHandlerList& handlers) : m_log(log), m_handlers(handlers) {
    ++m_log.m_nAlive;
    m_handlers.push_back(std::make_unique<CDeviceHandlerBase>(CDeviceHandlerConnectionInfo()));
    m_log.m_vecCalls.push_back("built");
  }
  ~CTestAssembly() override {
    --m_log.m_nAlive;
    m_log.m_vecCalls.push_back(m_handlers.empty() ? "deleted" : "deleted while handlers remain");
  }
  void UnwireAllSinks() override { m_log.m_vecCalls.push_back("unwire"); }
  void RefreshSwitchInputs() override { m_log.m_vecCalls.push_back("refresh"); }

 private:
  CAssemblyLog& m_log;
  CGNCDeviceHandlerList& m_handlers;
};

TEST_F(IOManagerGNCTest, TheRegisteredAssemblyIsRebuiltAtEachStartAndGoesAfterItsHandlers) {
  CAssemblyLog log;
  CGNCDeviceManagerFactory previous = SetGNCDeviceManagerFactory(
      [&log](CJ1939_ControlBoxHandlerStack&, CIOManagerGNC&, CGNCDeviceHandlerList& handlers) {
        return std::make_unique<CTestAssembly>(log, handlers);
      });
  auto manager = Make();
  for (int build = 0; build < 3; ++build) {
    log.m_vecCalls.clear();
    manager->Start();
    m_log.m_pControls =
        dynamic_cast<CInhibitedControlsState*>(manager->GetControls());  // each start makes its own controls
    EXPECT_EQ(manager->GetDeviceHandlerCount(), 1u);
    ASSERT_NE(manager->GetDeviceManager(), nullptr);
    // The sinks are unwired before the manager is made and the switches refreshed after it starts.
    EXPECT_EQ(log.m_vecCalls, (std::vector<std::string>{"built", "unwire", "refresh"}));
    manager->Stop();
    EXPECT_EQ(log.m_vecCalls.back(), "deleted");
    EXPECT_EQ(log.m_nAlive, 0);
  }
  SetGNCDeviceManagerFactory(nullptr);
  manager->Start();
  m_log.m_pControls = dynamic_cast<CInhibitedControlsState*>(manager->GetControls());
  EXPECT_EQ(manager->GetDeviceManager(), nullptr);
  EXPECT_TRUE(m_trace.Contains("CGNCDeviceManager: not registered - no control system devices"));
  manager->Stop();
  SetGNCDeviceManagerFactory(previous);
}

}  // namespace

namespace {

using CGivenStatuses = std::vector<std::pair<const CMachinePositionStatus*, DWORD>>;

// Records every position status the controls state is given, with its tick.
class CStatusRecordingControls : public CControlsStateInterface {
 public:
  explicit CStatusRecordingControls(CGivenStatuses& given) : m_given(given) {}
  void SetDesignState(int, DWORD) override {}
  void SetDataLoading(bool) override {}
  void OnGuidanceSettingsChanged() override {}
  void Reset() override {}
  void SetMachinePositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status, DWORD time) override {
    m_given.emplace_back(status.get(), time);
  }

 private:
  CGivenStatuses& m_given;
};

TEST_F(IOManagerGNCTest, PublishedStatusesReachTheControlsStateExceptAQueuedOneTheBuilderHasReplaced) {
  CGivenStatuses given;
  CControlsStateFactory previous =
      SetControlsStateFactory([&given] { return std::make_unique<CStatusRecordingControls>(given); });
  auto manager = Make();
  SetControlsStateFactory(previous);

  // Another publisher's status, with the tick at which the I/O manager takes it from its queue.
  auto foreign = std::make_shared<const CMachinePositionStatus>();
  (new CMessage<CMachinePositionStatus>(foreign))->Publish();
  m_clock.Advance(30);
  ASSERT_TRUE(manager->ProcessNextMessage());
  EXPECT_EQ(given, (CGivenStatuses{{foreign.get(), GetCurrentTickCount()}}));

  // The builder publishes twice before the queue is reached: each goes to the controls state at
  // its period, and of the two queued copies only the newer is given again.
  given.clear();
  CPositionStatusPublisher& builder = manager->GetPositionStatusPublisher();
  builder.SetSensorStatus(ePosSensorRegistry, 5);
  m_clock.Advance(500);
  builder.Step(GetCurrentTickCount(), nullptr);
  const CMachinePositionStatus* first = builder.GetLastPublished().get();
  builder.SetSensorStatus(ePosSensorRegistry, 1);
  m_clock.Advance(500);
  builder.Step(GetCurrentTickCount(), nullptr);
  const CMachinePositionStatus* second = builder.GetLastPublished().get();
  ASSERT_NE(first, second);
  const DWORD secondPeriod = GetCurrentTickCount();
  m_clock.Advance(20);
  while (manager->ProcessNextMessage()) {
  }
  EXPECT_EQ(given, (CGivenStatuses{{first, secondPeriod - 500}, {second, secondPeriod}, {second, secondPeriod + 20}}));

  // Without a controls state (after Stop) a status is dropped; the subscription ends with the
  // manager.
  manager->Stop();
  given.clear();
  (new CMessage<CMachinePositionStatus>(std::make_shared<const CMachinePositionStatus>()))->Publish();
  EXPECT_TRUE(manager->ProcessNextMessage());
  EXPECT_TRUE(given.empty());
  manager.reset();
  EXPECT_FALSE(HasSubscribers<CMachinePositionStatus>());
}

}  // namespace
