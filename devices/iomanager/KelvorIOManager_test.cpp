// The guidance-only inner manager on the test thread, which plays the I/O manager thread: epochs
// on the driven tick, missed-epoch reports, the device requests, the snapshot's CAN log and the
// order of teardown.

#include "devices/iomanager/KelvorIOManager.h"
#include "devices/iomanager/InhibitedControlsState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/canlog/CANLogReader.h"
#include "devices/controlbox/FerncrestDeviceHandler.h"
#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/SerialHandlerFactory.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/TestEpochModule.h"
#include "devices/testing/TestFrames.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/AppSettings.h"

namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

using CResponseCollector = CPublishedMessages<CResponse>;
using CJobCollector = CPublishedMessages<CThreadedJob>;

class CRequestOfKind : public CRequest {
 public:
  explicit CRequestOfKind(LONG kind) : CRequest(kind, 0, 5000) {}
};

class KelvorIOManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pPort->Open());
    inner_manager::ResetFirstBuildForTesting();
  }
  void TearDown() override { inner_manager::ResetFirstBuildForTesting(); }
  std::unique_ptr<CKelvorIOManager> Make() { return std::make_unique<CKelvorIOManager>(m_pPort, false, 64); }

  CTraceCapture m_trace;
  CDrivenTickClock m_clock{50000};
  CIOManager m_ioManager;  // the wait set's thread, never started
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
  CTestEpochModule m_module{m_clock};
};

TEST_F(KelvorIOManagerTest, EpochsAreAPeriodApartAndTheFirstIsDueAtOnce) {
  auto manager = Make();
  CPublishedMessages<CIOManagerHeartbeat> heartbeats;
  manager->Start();
  for (int i = 0; i < 4; ++i) manager->RunEpoch(m_module);
  EXPECT_EQ(m_module.m_vecWaits, (std::vector<DWORD>{0, 100, 100, 100}));
  std::vector<DWORD> ticks;
  for (const auto& beat : heartbeats.Messages()) ticks.push_back(beat.m_dwTick);
  EXPECT_EQ(ticks, (std::vector<DWORD>{50000, 50100, 50200, 50300}));
  EXPECT_EQ(m_trace.Count("Missed"), 0u);  // not thousands of epochs "missed" since tick 0

  // Late by less than a period: at once and silently.
  m_clock.Advance(150);
  manager->RunEpoch(m_module);
  EXPECT_EQ(m_module.m_vecWaits.back(), 0u);
  EXPECT_EQ(m_trace.Count("Missed"), 0u);
  manager->Stop();
}

TEST_F(KelvorIOManagerTest, MissedEpochsAreReportedOnceThenCountedForTenSeconds) {
  auto manager = Make();
  m_pPort->Inject(testing_can::MakeFrame(0x18FEF100u, {1, 2}));
  manager->Start();
  manager->RunEpoch(m_module);
  manager->OnFrameReceived(testing_can::MakeFrame(0x18FEF100u, {1}));
  manager->OnFrameReceived(testing_can::MakeFrame(0x18FEF100u, {2}));
  m_clock.Advance(400);  // due 100 ms after the heartbeat: three whole periods late
  manager->RunEpoch(m_module);
  EXPECT_EQ(m_trace.Matching("Missed  3 Scheduled Epochs, CAN Frames: 2").size(), 1u);

  for (int i = 0; i < 5; ++i) {  // two periods late each time, within the 10 s: only counted
    m_clock.Advance(300);
    manager->RunEpoch(m_module);
  }
  EXPECT_EQ(m_trace.Count("Missed"), 1u);
  m_clock.Advance(10000);  // now more than 10 s after the first report: 99 more
  manager->RunEpoch(m_module);
  EXPECT_EQ(m_trace.Count("Another 109 Scheduled Epochs Missed, CAN Frames: 0"), 1u);

  for (int i = 0; i < 101; ++i) manager->RunEpoch(m_module);  // 10.1 s on time
  m_clock.Advance(150);  // late by less than a period: nothing counted since the report, the run ends
  manager->RunEpoch(m_module);
  EXPECT_EQ(m_trace.Count("Another"), 1u);
  m_clock.Advance(400);  // a new run is reported afresh
  manager->RunEpoch(m_module);
  EXPECT_EQ(m_trace.Count("Missed  3 Scheduled Epochs"), 2u);
  manager->Stop();
}

TEST_F(KelvorIOManagerTest, AnInactiveModuleRunsNoEpoch) {
  auto manager = Make();
  CPublishedMessages<CIOManagerHeartbeat> heartbeats;
  manager->Start();
  m_module.m_bActive = false;
  manager->RunEpoch(m_module);
  EXPECT_TRUE(m_module.m_vecWaits.empty());
  EXPECT_TRUE(heartbeats.Messages().empty());
  manager->Stop();
}

TEST_F(KelvorIOManagerTest, FirstBuildOfTheProcessPublishes85AndEveryBuild46) {
  CPublishedMessages<CConfigurationChange> changes;
  for (int build = 0; build < 2; ++build) {
    auto manager = Make();
    manager->Start();
    manager->Stop();
  }
  std::vector<int> published;
  for (const auto& change : changes.Messages()) published.push_back(static_cast<int>(change.m_Event));
  EXPECT_EQ(published, (std::vector<int>{85, 46, 46}));
  EXPECT_TRUE(m_trace.Contains("Crelvane system - expecting positions on CAN"));
  EXPECT_TRUE(m_trace.Contains("CDozerMachinePositionCalculator: no calculator made"));
}

TEST_F(KelvorIOManagerTest, SerialHandlersOfTheFactoryJoinEveryStart) {
  std::vector<int> machineTypes;
  SetSerialHandlerFactory([&machineTypes](int machineType) {
    machineTypes.push_back(machineType);
    std::vector<std::unique_ptr<CDeviceHandlerBase>> handlers;
    handlers.push_back(std::make_unique<CDeviceHandlerBase>(CDeviceHandlerConnectionInfo()));
    return handlers;
  });
  auto manager = Make();
  manager->Start();
  const size_t withSerial = manager->GetDeviceHandlerCount();
  manager->Stop();
  SetSerialHandlerFactory(nullptr);
  manager->Start();
  EXPECT_EQ(manager->GetDeviceHandlerCount() + 1, withSerial);
  manager->Stop();
  EXPECT_EQ(machineTypes, std::vector<int>{23});
}

// Every handler, the serial ones among them, hears each tracked notification (2: the storage
// card is about to go) before the manager answers it.
TEST_F(KelvorIOManagerTest, TrackedNotificationsReachTheSerialHandlers) {
  struct CListeningHandler : CDeviceHandlerBase {
    explicit CListeningHandler(std::vector<int>& kinds)
        : CDeviceHandlerBase(CDeviceHandlerConnectionInfo()), m_kinds(kinds) {}
    void OnFrameworkNotification(int kind) override { m_kinds.push_back(kind); }
    std::vector<int>& m_kinds;
  };
  std::vector<int> kinds;
  SetSerialHandlerFactory([&kinds](int) {
    std::vector<std::unique_ptr<CDeviceHandlerBase>> handlers;
    handlers.push_back(std::make_unique<CListeningHandler>(kinds));
    return handlers;
  });
  auto manager = Make();
  manager->Start();
  manager->ProcessTrackedNotification(std::make_shared<const CTrackedNotificationMessageData>(2, 0), &m_ioManager);
  EXPECT_EQ(kinds, std::vector<int>{2});
  manager->Stop();
  SetSerialHandlerFactory(nullptr);
}

TEST_F(KelvorIOManagerTest, DeviceRequestsAreAnsweredOnceAndTheirTimeOutsCancelled) {
  auto manager = Make();
  manager->Start();
  CResponseCollector responses;
  const auto information = std::make_shared<CRequestOfKind>(inner_manager::kDeviceInformationRequest);
  const auto text = std::make_shared<CRequestOfKind>(inner_manager::kDiagnosticTextRequest);
  const auto other = std::make_shared<CRequestOfKind>(66);
  manager->ProcessMessage(std::shared_ptr<const CRequest>(information));
  manager->ProcessMessage(std::shared_ptr<const CRequest>(text));
  manager->ProcessMessage(std::shared_ptr<const CRequest>(other));

  ASSERT_EQ(responses.All().size(), 2u);
  const auto* info = dynamic_cast<const CDeviceInfoResponse*>(responses.All()[0].get());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_dwRequestId, information->GetId());
  EXPECT_EQ(info->m_lStatus, eResponseDone);
  ASSERT_EQ(info->m_vecRecords.size(), 1u);  // the link handler; the control box is not in the list
  EXPECT_EQ(info->m_vecRecords[0].m_strSystemDeviceName, "Ferncrest");
  const auto* diagnostic = dynamic_cast<const CStringDiagnosticResponse*>(responses.All()[1].get());
  ASSERT_NE(diagnostic, nullptr);
  EXPECT_EQ(diagnostic->m_lStatus, inner_manager::kDiagnosticTextNotAvailable);
  EXPECT_TRUE(diagnostic->m_strText.empty());
  // Both answers are final: no time-out answer (status 4) may follow either.
  EXPECT_TRUE(information->GetTimeoutMessage()->IsCancelled());
  EXPECT_TRUE(text->GetTimeoutMessage()->IsCancelled());
  EXPECT_FALSE(other->GetTimeoutMessage()->IsCancelled());

  std::vector<CDeviceHandlerConnectionInfo> records;
  EXPECT_EQ(manager->GetAllDeviceInfo(&records), 1u);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].m_strSystemDeviceName, "ControlBox");
  EXPECT_NE(manager->GetControlBoxStack(), nullptr);
  manager->Stop();
}

TEST_F(KelvorIOManagerTest, AutomaticControlsEventsSetTheControlsModeAndNeverAllowAutomaticControl) {
  auto manager = Make();
  using CAutoControlsEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;
  for (int value : {1, 3, 2, 0}) {
    manager->ProcessMessage(
        std::make_shared<const CAutoControlsEvent>(CAutoControlsEvent{static_cast<EAutoControlsEvent>(value), 0}));
  }
  auto* controls = dynamic_cast<CInhibitedControlsState*>(manager->GetControls());
  ASSERT_NE(controls, nullptr);
  EXPECT_EQ(controls->GetControlsMode(), 2);
  EXPECT_FALSE(controls->IsAutomaticControlAllowed());
}

TEST_F(KelvorIOManagerTest, TheControlsAnswerWhetherAutomaticControlIsEngagedWhileTheyLive) {
  auto manager = Make();
  manager->Start();
  EXPECT_FALSE(IsAutomaticControlEngaged()) << "the controls say automatic control is not engaged";
  manager->Stop();
  EXPECT_TRUE(IsAutomaticControlEngaged()) << "nobody answers once the controls are gone";
}

TEST_F(KelvorIOManagerTest, StopDowngradesTheControlsAndDeletesEverythingItMade) {
  auto manager = Make();
  manager->Start();
  ASSERT_EQ(manager->GetDeviceHandlerCount(), 1u);
  CControlsStateInterface* controls = manager->GetControls();
  ASSERT_NE(controls, nullptr);
  manager->Stop();
  EXPECT_EQ(manager->GetDeviceHandlerCount(), 0u);
  EXPECT_EQ(manager->GetControlsStateManager(), nullptr);
}

TEST_F(KelvorIOManagerTest, TheProgramsDeviceSetUpAddsItsHandlersAtEachStartBeforeTheDevicesAreAnnounced) {
  auto manager = Make();
  CPublishedMessages<CConfigurationChange> changes;
  size_t publishedAtSetUp = 0;
  manager->SetDeviceSetUp([&](CInnerManager& inner) {
    publishedAtSetUp = changes.Messages().size();
    inner.GetDeviceHandlers().push_back(
        std::make_unique<CKelvorFerncrestDeviceHandler>(inner.GetControlBoxHandler()->GetStack()));
  });
  for (int build = 0; build < 2; ++build) {
    const size_t publishedBefore = changes.Messages().size();
    manager->Start();
    EXPECT_EQ(manager->GetDeviceHandlerCount(), 2u);  // its own link handler and the one added
    EXPECT_EQ(publishedAtSetUp, publishedBefore);     // the devices-built change comes after
    EXPECT_GT(changes.Messages().size(), publishedBefore);
    manager->Stop();
    EXPECT_EQ(manager->GetDeviceHandlerCount(), 0u);
  }
}

// A handler that keeps the targets it is given.
class CTargetRecorder : public CDeviceHandlerBase {
 public:
  CTargetRecorder(const char* name, std::vector<std::string>* targets)
      : CDeviceHandlerBase(CDeviceHandlerConnectionInfo(0, {}, 255, name, 0, false, 0)), m_pTargets(targets) {}
  void SetTarget(int number) override { m_pTargets->push_back(GetName() + " " + std::to_string(number)); }

 private:
  std::vector<std::string>* m_pTargets;
};

// A new settings revision is every handler's new target, in list order.
TEST_F(KelvorIOManagerTest, ASettingsRevisionIsGivenToEveryHandlerAsItsTarget) {
  auto manager = Make();
  std::vector<std::string> targets;
  manager->SetDeviceSetUp([&](CInnerManager& inner) {
    inner.GetDeviceHandlers().push_back(std::make_unique<CTargetRecorder>("first", &targets));
    inner.GetDeviceHandlers().push_back(std::make_unique<CTargetRecorder>("second", &targets));
  });
  manager->Start();
  manager->ProcessMessage(std::make_shared<const store::CRevision>(12));
  EXPECT_EQ(targets, (std::vector<std::string>{"first 12", "second 12"}));
  manager->Stop();
}

// A calculator that notes, when it goes, how many of its handlers the manager still holds.
class CNotingCalculator : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  CNotingCalculator(CInnerManager& manager, size_t* handlersAtDestruction)
      : m_manager(manager), m_pHandlersAtDestruction(handlersAtDestruction) {}
  ~CNotingCalculator() override { *m_pHandlersAtDestruction = m_manager.GetDeviceHandlerCount(); }

 private:
  CInnerManager& m_manager;
  size_t* m_pHandlersAtDestruction;
};

// The calculator is built after the device set-up and before the devices-built change, and goes
// before the handlers, so it can stop its valves through them.
TEST_F(KelvorIOManagerTest, TheRegisteredCalculatorIsBuiltBeforeChange46AndGoesBeforeItsHandlers) {
  size_t handlersAtDestruction = 99;
  CPublishedMessages<CConfigurationChange> changes;
  size_t changesAtBuild = 99;
  CPositionCalculatorFactory previous = SetPositionCalculatorFactory([&](int machineType, CInnerManager& manager) {
    EXPECT_EQ(machineType, 23);
    changesAtBuild = changes.Messages().size();
    return std::make_unique<CNotingCalculator>(manager, &handlersAtDestruction);
  });
  auto manager = Make();
  manager->Start();
  EXPECT_NE(manager->GetPositionCalculator(), nullptr);
  EXPECT_EQ(changesAtBuild, 0u);
  EXPECT_EQ(static_cast<int>(changes.Messages().back().m_Event), 46);
  EXPECT_TRUE(m_trace.Contains("IOManager: CDozerMachinePositionCalculator built with 1 device handlers"));
  manager->Stop();
  EXPECT_EQ(handlersAtDestruction, 1u);
  SetPositionCalculatorFactory(previous);
}

class KelvorIOManagerSnapshotTest : public KelvorIOManagerTest {
 protected:
  void SetUp() override {
    KelvorIOManagerTest::SetUp();
    m_strPreviousRoot = host::GetSystemRoot();
    ASSERT_FALSE(m_folder.Path().empty());
    host::SetSystemRoot(m_folder.Path());
  }
  void TearDown() override {
    host::SetSystemRoot(m_strPreviousRoot);
    KelvorIOManagerTest::TearDown();
  }
  // Takes a snapshot and runs its job on a worker thread of the test's.
  void TakeSnapshot(CKelvorIOManager& manager) {
    CJobCollector jobs;
    manager.ProcessTrackedNotification(std::make_shared<const CTrackedNotificationMessageData>(4, 0), &m_ioManager);
    ASSERT_EQ(jobs.All().size(), 1u);
    std::thread worker([&] { jobs.All()[0]->Run(); });
    worker.join();
  }
  host::testing::CTemporaryFolder m_folder;
  std::string m_strPreviousRoot;
};

TEST_F(KelvorIOManagerSnapshotTest, TheSnapshotWritesTheCANLogThatTheReaderReadsBack) {
  std::filesystem::create_directories(std::filesystem::path(m_folder.Path()) / "SystemSnap");
  auto manager = Make();
  manager->Start();
  manager->OnFrameReceived(testing_can::MakeFrame(0x18FEF1F7u, {0x11, 0x22, 0x33}));
  TakeSnapshot(*manager);
  EXPECT_EQ(dynamic_cast<CInhibitedControlsState*>(manager->GetControls())->GetDowngradeCount(),
            1u);  // "SystemSnap taken"

  CCANLogReader reader;
  ASSERT_TRUE(reader.Open("\\SystemSnap\\Log.can"));
  CCANLogRecord record;
  bool found = false;
  while (reader.ReadRecord(record))
    if (record.identifier == 0x18FEF1F7u && record.length == 3 && record.data[2] == 0x33) found = true;
  EXPECT_TRUE(found);
  EXPECT_TRUE(m_trace.Contains("unexpected reply from"));  // the job replied to the notification
  manager->Stop();
}

TEST_F(KelvorIOManagerSnapshotTest, AnUnwritableSnapshotFileIsLoggedAndTheReplyStillSent) {
  auto manager = Make();  // no \SystemSnap folder: the file cannot be made
  manager->Start();
  manager->OnFrameReceived(testing_can::MakeFrame(0x18FEF1F7u, {1}));
  TakeSnapshot(*manager);
  EXPECT_TRUE(m_trace.Contains("SystemSnap: Error creating '\\SystemSnap\\Log.can' file."));
  EXPECT_TRUE(m_trace.Contains("unexpected reply from"));
  manager->Stop();
}

}  // namespace
