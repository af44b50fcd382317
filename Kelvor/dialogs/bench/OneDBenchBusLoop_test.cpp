// The bench dialog's processor against the 2D dozer on the machine-control bus: the left laser
// receiver emulated on the bus, its real handler in the device assembly, the kit dozer's manager
// taking its controls mode from the bench and the recording valve module moving the blade. The
// bench ends badly four ways (the receiver falls silent, its answer is lost, only one side of a
// linked bench answers, the dialog goes away): each stops the request, gives the controls back
// once and never into benching again, leaves no valve driving, and puts the reference offsets back
// in one change set.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/control/GNCManagerDozer2D.h"
#include "Kelvor/control/testing/ClosedLoopBench.h"
#include "Kelvor/control/testing/DozerBusLoop.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "Kelvor/dialogs/bench/OneDBenchProcessor.h"
#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageDeleter.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/Request.h"
#include "devices/handlers/VJCrelvaneCANSensorHandler.h"
#include "host/user/UserHost.h"
#include "settings/AppSettings.h"

namespace bench {
namespace {

using testing_dozer::CBusLoopModule;
using testing_dozer::CDozerPlant;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

constexpr double kStep = 0.05;
constexpr double kOffSlope = 0.02;
constexpr double kBenchOffset = 1.001;
constexpr const char* kCommitTag = "OneDBenchBusLoopTest";

class COwner : public CBenchingOwner {
 public:
  void OnBenchingFinished(int result) override { m_results.push_back(result); }
  std::vector<int> m_results;
};

class OneDBenchBusLoopTest : public ::testing::Test,
                             public testing_dozer::CClosedLoopBench<CGNCManager_Dozer_2D, CDozerPlant, CBusLoopModule> {
 public:
  OneDBenchBusLoopTest() { m_plant.emplace(m_module); }
  using CClosedLoopBench::Run;

  void SetUp() override {
    CalibrateAndEngageBothValves();
    SetMachineDeviceServices(m_services);
  }
  void TearDown() override {
    m_pProcessor.reset();
    WaitOutMessages();
    store::GetAppSettings().RemovePostCommitCallback(kCommitTag);
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    SetGNCDeviceManagerFactory(nullptr);
    SetMachineDeviceServices(nullptr);
  }

  // The kit dozer (left receiver, blade slope sensor) on the bus, settled on grade.
  void Start(int method) {
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, true);
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, true);
    SetSources(eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
    m_guidance.SetVerticalGuidanceMethod(method, nullptr);
    ASSERT_TRUE(testing_dozer::RegisterBusDevices(testing_dozer::eKit));
    store::CChangeSet changes;
    m_guidance.SetLeftLaserLiftVerticalOffset(0.125, &changes);
    m_guidance.SetRightLaserReferenceOffset(0.25, &changes);
    m_guidance.SetRightLaserLiftVerticalOffset(0.125, &changes);
    changes.Commit();
    StartLoop(ProgramFactory());
    m_plant->SetBlade(0.0, 0.0);
    m_pModule = std::make_unique<CBusLoopModule>(*this, *m_plant, *m_pLoop);
    m_pModule->m_pSlope = Devices().Roles().pBladeSlope;
    ASSERT_NE(Devices().Roles().pLeftLaser, nullptr);
    ASSERT_NE(m_pModule->m_pSlope, nullptr);
    m_pModule->m_laser.Claim();
    Loop(3000);
    m_module.m_vecRecord.clear();
  }
  // The bus loop for that long, with the UI thread's messages dispatched after each epoch; answers
  // queued to the processor meanwhile are dropped while responses are being lost.
  void Loop(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) {
      Run(CIOManagerGNC::kWakePeriodMs);
      // The I/O manager thread also runs what reached the receiver's handler from the bus.
      Drain(*Devices().Roles().pLeftLaser);
      if (m_bLoseResponses && m_pProcessor) {
        CMessageDeleter<CResponse> lose;
        m_pProcessor->PurgeQueue(lose);
      }
      host::PumpMessages();
    }
  }
  // A "Benching ..." message outlives its bench until the end of its minimum time.
  void WaitOutMessages() {
    ui::testing::CDrivenWindowTimers::PumpUntil([this] {
      m_timers.Advance(50);
      return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }
  // What the dialog does on OK: benching mode since it opened, the offset, then the bench.
  void StartBench() {
    m_pProcessor = std::make_unique<C1DBenchProcessor>(&m_owner, m_screen.GetWindow(),
                                                       C1DBenchProcessor::kLaserReceiver, true, false);
    store::GetAppSettings().AddPostCommitCallback([this](LONG) { RecordOffsets(); }, kCommitTag);
    m_pProcessor->EnterBenchingControlsMode();
    m_pProcessor->SetBenchPointOffset(kBenchOffset);
    ASSERT_TRUE(m_pProcessor->StartBenchProcess(std::make_unique<CActionMessageWindow>(m_screen.GetWindow())));
    ASSERT_TRUE(m_pProcessor->IsRequestPending());
    m_lRequestId = m_pProcessor->GetCurrentRequest()->GetId();
    // The processor's own time-out is scheduled before the tick moves.
    ASSERT_TRUE(m_timers.WaitUntilTaken());
  }
  // Each commit that changed the left receiver's offsets: reference and lift offset as they were.
  void RecordOffsets() {
    const std::pair<double, double> now{m_guidance.GetLeftLaserReferenceOffset(),
                                        m_guidance.GetLeftLaserLiftVerticalOffset()};
    if (m_vecOffsets.empty() || m_vecOffsets.back() != now) m_vecOffsets.push_back(now);
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const CUIEvent& event : m_events.Messages()) {
      const int kind = static_cast<int>(event.GetEvent());
      if (kind >= 65 && kind <= 73) events.push_back(std::to_string(kind) + ":" + std::to_string(event.GetParam()));
    }
    return events;
  }
  std::vector<LONG> UpdatesOfTheBench() const {
    std::vector<LONG> kinds;
    for (const CRequestUpdate& update : m_updates.Messages())
      if (update.m_pRequest && update.m_pRequest->GetId() == m_lRequestId) kinds.push_back(update.m_lUpdateKind);
    return kinds;
  }

  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  std::shared_ptr<testing::CBenchDevices> m_services = std::make_shared<testing::CBenchDevices>();
  const CVerticalGuidanceSettings m_guidance{};
  CPublishedMessages<CUIEvent> m_events;
  CPublishedMessages<CRequestUpdate> m_updates;
  CPublishedMessages<CResponse> m_responses;
  COwner m_owner;
  std::unique_ptr<C1DBenchProcessor> m_pProcessor;
  bool m_bLoseResponses = false;
  DWORD m_lRequestId = 0;
  std::vector<std::pair<double, double>> m_vecOffsets;
};

TEST_F(OneDBenchBusLoopTest, EveryFailedWayOutStopsTheSensorGivesTheControlsBackOnceAndDrivesNothing) {
  using CFault = std::function<void(OneDBenchBusLoopTest&)>;
  struct Row {
    const char* name;
    int method;
    CFault fault;
    std::vector<int> results;  // what the owner heard (nothing once it went away)
    bool receiverLive = true;
    size_t answers = 0;               // the handler's answers to the bench at least
    std::vector<LONG> updates = {0};  // what the bench's request was sent
  } const rows[] = {
      // The handler answers the bench failed when its receiver falls silent: that ends the request.
      {"the receiver falls silent mid-bench",
       9,
       [](OneDBenchBusLoopTest& t) { t.m_pModule->m_laser.m_bSilent = true; },
       {1},
       false,
       1,
       {}},
      // The processor gives the request up after its time-out.
      {"the bench response is lost", 9, [](OneDBenchBusLoopTest& t) { t.m_bLoseResponses = true; }, {3}, true, 1},
      // Only the left receiver is on the bus: the right side never answers.
      {"a linked bench where one side answers", 10, [](OneDBenchBusLoopTest&) {}, {3}, true, 1},
      {"the dialog is destroyed mid-bench",
       9,
       [](OneDBenchBusLoopTest& t) {
         t.m_pProcessor->Detach();
         t.m_pProcessor.reset();
       },
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StopLoop();
    m_plant.emplace(m_module);
    m_owner.m_results.clear();
    m_bLoseResponses = false;
    m_vecOffsets.clear();
    m_events.Clear();
    m_updates.Clear();
    m_responses.Clear();
    Start(row.method);
    ASSERT_FALSE(HasFatalFailure());
    const std::pair<double, double> before{m_guidance.GetLeftLaserReferenceOffset(),
                                           m_guidance.GetLeftLaserLiftVerticalOffset()};
    const double rightBefore = m_guidance.GetRightLaserReferenceOffset();
    // Off grade and off slope while the bench runs.
    m_plant->SetBlade(kStep, kOffSlope);
    StartBench();
    ASSERT_FALSE(HasFatalFailure());
    row.fault(*this);
    // Until the bench has ended. A time-out fires on the timer thread: its message is waited for
    // (real time, bounded).
    const auto ended = [this] { return !m_pProcessor || !m_pProcessor->IsRequestPending(); };
    for (int i = 0; i < 150 && !ended(); ++i) {
      Loop(100);
    }
    ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(ended, 30000)) << "the bench never ended";
    const DWORD endTick = GetCurrentTickCount();
    m_bLoseResponses = false;
    Loop(5000);

    size_t answers = 0;
    for (const CResponse& response : m_responses.Messages()) answers += response.m_dwRequestId == m_lRequestId;
    EXPECT_GE(answers, row.answers);
    EXPECT_EQ(UpdatesOfTheBench(), row.updates) << "a request left unanswered is stopped once";
    const std::vector<std::string> events = Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "72:1");
    EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.end()), (std::vector<std::string>{"73:0", "66:0"}))
        << "one restore, never back into benching";
    EXPECT_EQ(m_owner.m_results, row.results);
    // The valves come to rest: with its receiver the loop holds the blade on grade again; without
    // it the lift drives nothing.
    EXPECT_FALSE(m_module.AnyValveMoving());
    if (row.receiverLive) {
      EXPECT_LT(std::fabs(m_plant->Elevation(kLeftInset - kBladeWidth / 2)), 0.005);
    } else {
      EXPECT_EQ(m_module.DrivesSince(endTick + 500, 1), 0);
    }
    // The offset went in with the bench and came back out with its lift offset in one commit.
    EXPECT_EQ(m_vecOffsets, (std::vector<std::pair<double, double>>{{kBenchOffset, 0.0}, before}));
    EXPECT_DOUBLE_EQ(m_guidance.GetRightLaserReferenceOffset(), rightBefore);
    store::GetAppSettings().RemovePostCommitCallback(kCommitTag);
    m_pProcessor.reset();
    WaitOutMessages();
  }
}

}  // namespace
}  // namespace bench
