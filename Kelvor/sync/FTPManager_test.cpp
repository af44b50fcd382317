#include "Kelvor/sync/FTPManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/sync/testing/SyncStrings.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace FTP {
namespace {

// A run whose body waits for its release event (the connection's cancel does not end it).
class CHeldRun final : public CWorkerThread {
 public:
  explicit CHeldRun(HANDLE release) : CWorkerThread(nullptr), m_hRelease(release) {}
  ~CHeldRun() override { EndThreadBeforeDestruction(); }
  DWORD GetThreadNumber() const override { return 60; }
  DWORD ThreadFunction() override {
    WaitForSingleObject(m_hRelease, INFINITE);
    return 0;
  }

 private:
  HANDLE m_hRelease;
};

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CRASEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;

class FTPManagerTest : public ::testing::Test {
 protected:
  FTPManagerTest() : m_hRelease(CreateEvent(nullptr, TRUE, TRUE, nullptr)) {
    CFTPManagerServices services;
    services.m_fnIsLinkUp = [this] { return m_bLinkUp; };
    services.m_fnMakeRun = [this](Event&, std::atomic<DWORD>*, HANDLE unloaded) {
      ++m_nRunsMade;
      m_hUnloaded = unloaded;
      return std::make_unique<CHeldRun>(m_hRelease);
    };
    services.m_fnRegisterTimeout = [this](std::shared_ptr<const CRegisterTimeoutMessage> timeout) {
      m_registered.push_back(std::move(timeout));
    };
    services.m_fnPublishUI = [this](const std::string& text, int percentage) {
      m_updates.push_back({text, percentage});
    };
    services.m_fnWatchdogSettings = [] { return CWatchdogSettings{}; };
    m_pManager = std::make_unique<CFTPManagerThread>(nullptr, std::move(services));
  }
  ~FTPManagerTest() override {
    SetEvent(m_hRelease);
    m_pManager.reset();
    CloseHandle(m_hRelease);
  }

  void Ui(int event) {
    m_pManager->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}));
  }
  void Link(int event) {
    m_pManager->ProcessMessage(std::make_shared<const CRASEvent>(CRASEvent{static_cast<ERASManagerEvent>(event), 0}));
  }
  void Report(int error, int action, const std::string& name = {}, int index = 0, uint32_t done = 0,
              uint32_t total = 0) {
    auto report = std::make_shared<CFTPSyncProgress>();
    report->m_nError = error;
    report->m_nAction = action;
    report->m_strName = name;
    report->m_nIndex = index;
    report->m_nBytesDone = done;
    report->m_nBytesTotal = total;
    m_pManager->ProcessMessage(std::shared_ptr<const CFTPSyncProgress>(report));
  }
  void Totals(int count, int bytes) {
    auto report = std::make_shared<CFTPSyncProgress>();
    report->m_bTotals = true;
    report->m_nActionCount = count;
    report->m_nDataBytes = bytes;
    m_pManager->ProcessMessage(std::shared_ptr<const CFTPSyncProgress>(report));
  }
  // Advances the tick in watchdog periods, firing the current watchdog at each.
  void RunWatchdog(DWORD milliseconds) {
    for (DWORD passed = 0; passed < milliseconds; passed += CFTPTimeout::kIntervalMs) {
      m_clock.Advance(CFTPTimeout::kIntervalMs);
      if (m_pManager->Watchdog()) m_pManager->Watchdog()->OnTimeout();
    }
  }

  struct Update {
    std::string text;
    int percentage;
  };
  testing::CSyncStrings m_strings;
  CDrivenTickClock m_clock;
  HANDLE m_hRelease;
  bool m_bLinkUp = true;
  int m_nRunsMade = 0;
  HANDLE m_hUnloaded = nullptr;
  std::vector<std::shared_ptr<const CRegisterTimeoutMessage>> m_registered;
  std::vector<Update> m_updates;
  std::unique_ptr<CFTPManagerThread> m_pManager;
};

TEST_F(FTPManagerTest, StartWhileRunningAndStopWhileIdleAreIgnored) {
  Ui(kStopSyncEvent);
  EXPECT_TRUE(m_updates.empty());
  Ui(kStartSyncEvent);
  Ui(kStartSyncEvent);
  EXPECT_EQ(m_nRunsMade, 1);
  EXPECT_EQ(m_registered.size(), 1u);
  EXPECT_TRUE(m_pManager->IsRunning());
  Ui(kStopSyncEvent);
  EXPECT_FALSE(m_pManager->IsRunning());
  EXPECT_TRUE(m_pManager->Connection().IsCancelled());
  EXPECT_TRUE(m_registered[0]->IsCancelled());
  ASSERT_EQ(m_updates.size(), 1u);
  EXPECT_EQ(m_updates[0].text, "");
  // The operator's stop: the run's final report changes nothing.
  Report(3, 0);
  EXPECT_EQ(m_updates.size(), 1u);
}

TEST_F(FTPManagerTest, LinkDownAtStartWaitsSixtySecondsThenFails) {
  CPublishedMessages<CFTPSyncProgress> reports;
  m_bLinkUp = false;
  Ui(kStartSyncEvent);
  ASSERT_NE(reports.WaitFor(1), nullptr);
  EXPECT_EQ(reports.Last()->m_nAction, eCheckingLink);
  EXPECT_FALSE(m_pManager->Connection().IsContinueSet());
  RunWatchdog(60000);
  EXPECT_FALSE(m_pManager->Connection().IsCancelled());
  RunWatchdog(3000);
  EXPECT_TRUE(m_pManager->Connection().IsCancelled());
  Report(3, 0);
  ASSERT_FALSE(m_updates.empty());
  EXPECT_EQ(m_updates.back().text, "Connect to server failed");
  EXPECT_EQ(m_updates.back().percentage, 100);
  EXPECT_FALSE(m_pManager->IsRunning());
}

TEST_F(FTPManagerTest, LinkUpWithinTheWaitLetsTheRunGoOn) {
  m_bLinkUp = false;
  Ui(kStartSyncEvent);
  RunWatchdog(30000);
  Link(kLinkUpEvent);
  EXPECT_TRUE(m_pManager->Connection().IsContinueSet());
  EXPECT_EQ(m_registered.size(), 2u);
  EXPECT_TRUE(m_registered[0]->IsCancelled());
  RunWatchdog(60000);
  EXPECT_FALSE(m_pManager->Connection().IsCancelled());
}

TEST_F(FTPManagerTest, LinkDownMidTransferPausesAndLinkUpResumes) {
  CPublishedMessages<CFTPSyncProgress> reports;
  Ui(kStartSyncEvent);
  Totals(1, 1000);
  Report(0, eDownloading, "a.txt", 1, 500, 1000);
  Link(kLinkDownEvent);
  EXPECT_FALSE(m_pManager->Connection().IsContinueSet());
  EXPECT_FALSE(m_pManager->IsLinkUp());
  ASSERT_NE(reports.WaitFor(2), nullptr);
  EXPECT_EQ(reports.All()[1]->m_nAction, eCheckingLink);
  Link(kLinkDownEvent);  // already down: nothing new
  EXPECT_EQ(m_registered.size(), 2u);
  Link(kLinkUpEvent);
  EXPECT_TRUE(m_pManager->Connection().IsContinueSet());
  EXPECT_EQ(m_registered.size(), 3u);
  EXPECT_FALSE(m_pManager->Connection().IsCancelled());
}

TEST_F(FTPManagerTest, WatchdogClosesTheSocketsTwiceThenCancels) {
  Ui(kStartSyncEvent);
  const auto& watchdog = m_pManager->Watchdog();
  ASSERT_NE(watchdog, nullptr);
  RunWatchdog(240000);
  EXPECT_EQ(watchdog->RetriesLeft(), 3);
  RunWatchdog(3000);
  EXPECT_EQ(watchdog->RetriesLeft(), 2);
  EXPECT_FALSE(m_pManager->Connection().IsCancelled());
  // Exactly 240 s since the last time-out is not yet too long.
  RunWatchdog(240000);
  EXPECT_EQ(watchdog->RetriesLeft(), 2);
  RunWatchdog(3000);
  EXPECT_EQ(watchdog->RetriesLeft(), 1);
  EXPECT_FALSE(m_pManager->Connection().IsCancelled());
  RunWatchdog(243000);
  EXPECT_EQ(watchdog->RetriesLeft(), 0);
  EXPECT_TRUE(m_pManager->Connection().IsCancelled());
}

TEST_F(FTPManagerTest, ActivityRestoresEveryRetry) {
  Ui(kStartSyncEvent);
  const auto& watchdog = m_pManager->Watchdog();
  RunWatchdog(243000);
  EXPECT_EQ(watchdog->RetriesLeft(), 2);
  RunWatchdog(3000);
  // What the run's socket callback does on activity.
  m_pManager->LastActivity()->store(m_clock.Now());
  RunWatchdog(3000);
  EXPECT_EQ(watchdog->RetriesLeft(), 3);
  RunWatchdog(243000);
  EXPECT_EQ(watchdog->RetriesLeft(), 2);
  EXPECT_FALSE(m_pManager->Connection().IsCancelled());
}

// The program tick wraps: a run started at any tick has its full time and retries.
TEST_F(FTPManagerTest, TheWatchdogGivesTheFullTimeAtAnyTick) {
  for (const DWORD start : {0x90000000u, 0xFFFFF000u}) {
    m_clock.Advance(start - m_clock.Now());
    Ui(kStartSyncEvent);
    const std::shared_ptr<CFTPTimeout> watchdog = m_pManager->Watchdog();
    ASSERT_NE(watchdog, nullptr);
    RunWatchdog(240000);
    EXPECT_EQ(watchdog->RetriesLeft(), 3) << std::hex << start;
    RunWatchdog(3000);
    EXPECT_EQ(watchdog->RetriesLeft(), 2) << std::hex << start;
    EXPECT_FALSE(m_pManager->Connection().IsCancelled());
    Ui(kStopSyncEvent);
  }
}

TEST_F(FTPManagerTest, ProgressTextsAndPercentages) {
  Ui(kStartSyncEvent);
  Report(0, eConnecting);
  EXPECT_EQ(m_updates.back().text, "Connecting to WQX server");
  Totals(2, 0);
  // No data bytes: the overall percentage stays 0; no item total: the item percentage is 0.
  Report(0, eUploading, "a.txt", 1, 0, 0);
  EXPECT_EQ(m_updates.back().text, "(1 of 2) Uploading - 0% transferred:\na.txt");
  EXPECT_EQ(m_updates.back().percentage, 0);
  Totals(2, 300);
  Report(0, eDownloading, "b.txt", 1, 50, 100);
  EXPECT_EQ(m_updates.back().text, "(1 of 2) Downloading - 50% transferred:\nb.txt");
  EXPECT_EQ(m_updates.back().percentage, 16);
  Report(0, eDownloading, "c.txt", 2, 100, 200);
  EXPECT_EQ(m_updates.back().percentage, 66);
  // Codes outside 1 to 18 republish the previous text with the current percentage.
  for (int action : {0, 19, -1}) {
    Report(0, action, "x");
    EXPECT_EQ(m_updates.back().text, "(2 of 2) Downloading - 50% transferred:\nc.txt");
    EXPECT_EQ(m_updates.back().percentage, 66);
  }
  Report(6, 0, "/WQX/org/data/m1/Site Machine Data");
  EXPECT_EQ(m_updates.back().text, "Remote synchronization folder does not exist:\n/WQX/org/data/m1/Site Machine Data");
  EXPECT_EQ(m_updates.back().percentage, 100);
}

// Every action's text; only transfers, deletions and remote folders move the overall percentage,
// and the design's reload completes the run's display at 100 %. A totals report shows nothing.
TEST_F(FTPManagerTest, EveryActionsText) {
  Ui(kStartSyncEvent);
  const size_t before = m_updates.size();
  Totals(5, 1000);
  EXPECT_EQ(m_updates.size(), before);
  Report(0, 13, "up.txt", 3, 250, 500);
  ASSERT_EQ(m_updates.back().percentage, 25);
  const struct {
    int action;
    const char* text;
  } cases[] = {
      {1, "Checking internet connection"},
      {2, "Connecting to WQX server"},
      {3, "Logging in to WQX server"},
      {4, "Scanning local files:\nSite1"},
      {5, "Backing up:\nSite1"},
      {6, "Scanning remote files:\nSite1"},
      {7, "Unloading design"},
      {9, "Deleting:\nSite1"},
      {10, "Creating local directory:\nSite1"},
      {11, "Deleting:\nSite1"},
      {14, "(3 of 5) Deleting:\nSite1"},
      {15, "(3 of 5) Creating remote directory:\nSite1"},
      {16, "(3 of 5) Deleting:\nSite1"},
      {17, "Disconnecting from WQX server"},
      {18, "Checking remote folder layout"},
  };
  for (const auto& c : cases) {
    Report(0, c.action, "Site1", 3, 0, 0);
    EXPECT_EQ(m_updates.back().text, c.text) << c.action;
    // Reports 14 to 16 with no bytes of their own show the finished bytes only (none yet).
    EXPECT_EQ(m_updates.back().percentage, c.action >= 14 && c.action <= 16 ? 0 : 25) << c.action;
    Report(0, 13, "up.txt", 3, 250, 500);
  }
  Report(0, 8, "Site1");
  EXPECT_EQ(m_updates.back().text, "Synchronization complete");
  EXPECT_EQ(m_updates.back().percentage, 100);
  EXPECT_TRUE(m_pManager->IsRunning());
}

TEST_F(FTPManagerTest, FinalResultTexts) {
  const struct {
    int error;
    const char* text;
  } cases[] = {{1, "Synchronization complete"},
               {2, "Synchronization failed"},
               {3, "Connect to server failed"},
               {4, "Connect to server failed"},
               {5, "Login failed"},
               {77, "Logging in to WQX server"},
               {eRemoteTreeTooLarge, "Synchronization failed: the remote folder tree is too deep or too large"}};
  for (const auto& c : cases) {
    Ui(kStartSyncEvent);
    Report(0, eLoggingIn);
    Report(c.error, 0);
    EXPECT_EQ(m_updates.back().text, c.text) << c.error;
    EXPECT_EQ(m_updates.back().percentage, 100) << c.error;
    EXPECT_FALSE(m_pManager->IsRunning());
  }
}

TEST_F(FTPManagerTest, ARunStillEndingIsKeptAndNoSecondRunStarts) {
  ResetEvent(m_hRelease);
  Ui(kStartSyncEvent);
  Ui(kStopSyncEvent);
  EXPECT_NE(m_pManager->Run(), nullptr);
  Ui(kStartSyncEvent);
  EXPECT_EQ(m_nRunsMade, 1);
  EXPECT_FALSE(m_pManager->IsRunning());
  SetEvent(m_hRelease);
  Ui(kStartSyncEvent);
  EXPECT_EQ(m_nRunsMade, 2);
  EXPECT_TRUE(m_pManager->IsRunning());
}

TEST_F(FTPManagerTest, TheDesignUnloadedAnswerWakesTheRunButNotADownLink) {
  const auto unloaded = [this](LONG kind) {
    m_pManager->ProcessMessage(std::make_shared<const CTrackedNotificationReplyMessage>(kind, 0, 0));
  };
  Ui(kStartSyncEvent);
  ASSERT_NE(m_hUnloaded, nullptr);
  m_pManager->Connection().Pause();
  unloaded(kUnloadDesignForSync);
  EXPECT_NE(WaitForSingleObject(m_hUnloaded, 0), WAIT_OBJECT_0);
  unloaded(kDesignUnloaded);
  EXPECT_EQ(WaitForSingleObject(m_hUnloaded, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(m_pManager->Connection().IsContinueSet());
  // With the link down the answer is noted, and the run stays paused until the link is back.
  Link(kLinkDownEvent);
  ResetEvent(m_hUnloaded);
  unloaded(kDesignUnloaded);
  EXPECT_EQ(WaitForSingleObject(m_hUnloaded, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(m_pManager->Connection().IsContinueSet());
  Link(kLinkUpEvent);
  EXPECT_TRUE(m_pManager->Connection().IsContinueSet());
}

}  // namespace
}  // namespace FTP
