// The I/O manager watchdog on the driven tick: a stalled loop brings the outputs to rest from the
// watchdog's own thread and is reported once; a healthy loop never is; with the setting off
// nothing watches.

#include "Kavren/io/IOManagerWatchdog.h"

#include <gtest/gtest.h>

#include "Kavren/io/testing/IOManagerRig.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "devices/canlog/CANLogReader.h"
#include "devices/testing/TestFrames.h"
#include "host/file/SystemRoot.h"
#include "host/testing/Eventually.h"
#include "host/testing/TemporaryFolder.h"

#include <filesystem>
#include <thread>

namespace kavren {
namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

class PavingIOManagerWatchdog : public ::testing::Test {
 protected:
  void SetUp() override {
    m_rig.Options().machineType = eKerbAndGutterMachine;
    m_rig.Options().watchdogEnabled = true;
  }
  void TearDown() override {
    if (m_hBlock) {
      SetEvent(m_hBlock);
      m_rig.Destroy();
      CloseHandle(m_hBlock);
    }
  }

  // Starts the I/O manager and lets the watchdog see its first kick.
  void StartWatched() {
    m_rig.Create();
    m_rig.Start();
    ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
    m_rig.Advance(CIOManagerWatchdog::kFirstKickGraceMs);
    ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  }
  HANDLE Waiting() { return m_rig.Manager().GetWatchdog().GetWaitingEvent(); }
  // One watchdog window; the I/O manager is not waited for (it may be stalled).
  void WatchdogWindow() {
    m_rig.Clock().Advance(m_rig.Manager().GetEpochTimeout());
    ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  }
  // The loop's thread is held inside the sensor set's calculation.
  void Stall() {
    m_hBlock = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    auto set = m_rig.Objects().m_pSet.lock();
    set->m_hBlock = m_hBlock;
    m_rig.SendPosition();
    ASSERT_EQ(WaitForSingleObject(set->m_hBlocked, 10000), WAIT_OBJECT_0);
  }
  void Release() {
    m_rig.Objects().m_pSet.lock()->m_hBlock = nullptr;
    SetEvent(m_hBlock);
    m_rig.Settle();
  }
  size_t RestFramesSent() {
    size_t count = 0;
    for (const CCANFrame& frame : m_rig.Port(0).Sent())
      count += frame.id == testing::CFakeInterface::kRestFrameId ? 1 : 0;
    return count;
  }
  size_t HungReports() {
    size_t count = 0;
    for (const auto& change : m_changes.Messages())
      count += static_cast<unsigned>(change.GetEvent()) == CIOManagerWatchdog::kIOManagerHungChange ? 1 : 0;
    return count;
  }

  CPublishedMessages<CConfigurationChange> m_changes;
  testing::CIOManagerRig m_rig;
  HANDLE m_hBlock = nullptr;
};

TEST_F(PavingIOManagerWatchdog, ALoopThatRunsEvery120msIsNeverReported) {
  StartWatched();
  for (int i = 0; i < 20; ++i) {
    m_rig.Advance(120);
    ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  }
  EXPECT_EQ(HungReports(), 0u);
  EXPECT_EQ(RestFramesSent(), 0u);
  EXPECT_FALSE(m_rig.Manager().GetWatchdog().HasFired());
}

TEST_F(PavingIOManagerWatchdog, AStallBringsTheOutputsToRestOnceAndKeepsTheAutomaticsOffUntilEngaged) {
  StartWatched();
  Stall();
  const DWORD lastPass = m_rig.Clock().Now();
  // The window the stall began in may still hold the loop's last kick; two empty ones follow.
  WatchdogWindow();
  WatchdogWindow();
  WatchdogWindow();
  EXPECT_EQ(RestFramesSent(), 1u);
  EXPECT_TRUE(m_rig.Manager().AreAutomaticsInhibited());
  EXPECT_FALSE(m_rig.Manager().GetWatchdog().HasFired()) << "a late pass is no hang yet";
  EXPECT_EQ(HungReports(), 0u);
  // The hang is reported once, 10 to 20 s after the loop's last pass (the clock goes on in
  // windows of one epoch time-out here, so it is seen up to one window later).
  while (!m_rig.Manager().GetWatchdog().HasFired() && m_rig.Clock().Now() - lastPass <= 25000) WatchdogWindow();
  const DWORD reportedAfter = m_rig.Clock().Now() - lastPass;
  EXPECT_GE(reportedAfter, 10000u);
  EXPECT_LE(reportedAfter, 20000u + m_rig.Manager().GetEpochTimeout());
  ASSERT_NE(m_changes.WaitFor(1), nullptr);
  for (int i = 0; i < 5; ++i) WatchdogWindow();
  EXPECT_EQ(HungReports(), 1u);
  EXPECT_EQ(RestFramesSent(), 1u);

  // The thread was never ended: once it runs again it still positions, but drives nothing until
  // the operator engages the automatics.
  Release();
  m_rig.Log().Take();
  m_rig.DeliverPosition();
  m_rig.Advance(120);
  EXPECT_EQ(m_rig.Log().Count("solve"), 1u);
  EXPECT_EQ(m_rig.Log().Count("epoch"), 2u);
  EXPECT_EQ(m_rig.Log().Count("drive") + m_rig.Log().Count("timeout"), 0u);
  // Another UI event engages nothing; the operator's reset of the machine stop system does.
  for (unsigned event : {132u, CIOManager::kEngageAutomaticsEvent}) {
    (new CMessage<CIOManagerUIEvent>(
         std::make_shared<const CIOManagerUIEvent>(CIOManagerUIEvent{static_cast<ESimpleUIEvent>(event), 0})))
        ->Publish();
    m_rig.Settle();
    EXPECT_EQ(m_rig.Manager().AreAutomaticsInhibited(), event != CIOManager::kEngageAutomaticsEvent);
  }
  m_rig.DeliverPosition();
  EXPECT_EQ(m_rig.Log().Count("drive"), 1u);
}

// One slow pass of the loop (held five seconds, as a loaded panel PC may hold it) brings the
// outputs to rest but is no hang: the program goes on, and nothing is reported over the next
// half minute of passes every 120 ms.
TEST_F(PavingIOManagerWatchdog, ALoopHeldFiveSecondsIsNotReported) {
  StartWatched();
  Stall();
  const DWORD lastPass = m_rig.Clock().Now();
  while (m_rig.Clock().Now() - lastPass < 5000) WatchdogWindow();
  Release();
  for (int i = 0; i < 250; ++i) {
    m_rig.Advance(120);
    ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  }
  EXPECT_EQ(HungReports(), 0u);
  EXPECT_FALSE(m_rig.Manager().GetWatchdog().HasFired());
  EXPECT_EQ(RestFramesSent(), 1u);
  EXPECT_TRUE(m_rig.Manager().AreAutomaticsInhibited()) << "the automatics wait for the operator";
}

TEST_F(PavingIOManagerWatchdog, ASnapshotAfterTheStallStillWritesTheCANLog) {
  host::testing::CTemporaryFolder folder;
  const std::string previousRoot = host::GetSystemRoot();
  host::SetSystemRoot(folder.Path());
  std::filesystem::create_directories(std::filesystem::path(folder.Path()) / "SystemSnap");
  CPublishedMessages<CThreadedJob> jobs;
  StartWatched();
  const size_t buffered = m_rig.Manager().GetFrameBuffer()->GetCount();
  m_rig.Port(0).Inject(testing_can::MakeFrame(0x18FEF1F7u, {0x11, 0x22, 0x33}));
  // The thread reads the port when it gets to it: wait (bounded) until the frame is buffered.
  host::testing::Eventually(
      [&] {
        m_rig.Settle();
        return m_rig.Manager().GetFrameBuffer()->GetCount() != buffered;
      },
      5000);
  ASSERT_GT(m_rig.Manager().GetFrameBuffer()->GetCount(), buffered) << "the frame never reached the buffer";
  auto& watchdog = m_rig.Manager().GetWatchdog();
  // While the I/O manager is alive it answers the snapshot itself.
  watchdog.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(4, 0));
  EXPECT_EQ(jobs.Count(), 0u);
  Stall();
  for (int i = 0; i < 200 && !watchdog.HasFired(); ++i) WatchdogWindow();
  ASSERT_TRUE(watchdog.HasFired());
  watchdog.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(4, 0));
  ASSERT_EQ(jobs.Count(), 1u);
  std::thread worker([&] { jobs.All()[0]->Run(); });
  worker.join();
  CCANLogReader reader;
  ASSERT_TRUE(reader.Open("\\SystemSnap\\Log.can"));
  CCANLogRecord record;
  bool found = false;
  while (reader.ReadRecord(record)) found = found || (record.identifier == 0x18FEF1F7u && record.length == 3);
  EXPECT_TRUE(found);
  host::SetSystemRoot(previousRoot);
}

TEST_F(PavingIOManagerWatchdog, AThreadThatNeverLoopsIsReportedOnceAfterTheFirstWindow) {
  m_rig.Create();
  m_hBlock = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_rig.Port(1).m_hHoldOpen = m_hBlock;
  m_rig.StartThread();
  ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  m_rig.Clock().Advance(CIOManagerWatchdog::kFirstKickGraceMs - 1);
  EXPECT_EQ(HungReports(), 0u);
  m_rig.Clock().Advance(1);
  ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  for (int i = 0; i < 3; ++i) {
    m_rig.Clock().Advance(CIOManagerWatchdog::kFirstKickGraceMs);
    ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  }
  EXPECT_EQ(HungReports(), 1u);
}

TEST_F(PavingIOManagerWatchdog, AThreadWaitingWithAPortThatWillNotOpenIsNotHung) {
  m_rig.RefuseOpen(1);
  m_rig.Create();
  m_rig.StartThread();
  ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  m_rig.Settle();
  m_rig.Advance(CIOManagerWatchdog::kFirstKickGraceMs);
  ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  for (int i = 0; i < 5; ++i) {
    m_rig.Advance(m_rig.Manager().GetEpochTimeout());
    ASSERT_EQ(WaitForSingleObject(Waiting(), 10000), WAIT_OBJECT_0);
  }
  EXPECT_EQ(HungReports(), 0u);
  EXPECT_EQ(RestFramesSent(), 0u);
}

TEST_F(PavingIOManagerWatchdog, WithTheSettingOffNothingWatches) {
  m_rig.Options().watchdogEnabled = false;
  m_rig.Create();
  m_rig.Start();
  Stall();
  for (int i = 0; i < 5; ++i) m_rig.Clock().Advance(CIOManagerWatchdog::kFirstKickGraceMs);
  EXPECT_NE(WaitForSingleObject(Waiting(), 100), WAIT_OBJECT_0);
  EXPECT_EQ(HungReports(), 0u);
  EXPECT_EQ(RestFramesSent(), 0u);
}

}  // namespace
}  // namespace kavren
