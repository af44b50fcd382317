#include "SharedLib/threads/TrackedNotification.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TestModule.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

// A module that keeps the notification instead of replying.
class CSilentModule : public CTestModule {
 public:
  using CTestModule::CTestModule;
  using CTestModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pKept = std::move(payload);
  }
  std::shared_ptr<const CTrackedNotificationMessageData> Kept() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pKept;
  }

 private:
  std::mutex m_lock;
  std::shared_ptr<const CTrackedNotificationMessageData> m_pKept;
};

class TrackedNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTraceThreshold(GetThreadingTraceCategory(), 0); }
  void TearDown() override {
    m_lists.DeleteModules(CModuleLists::kNormalModules);
    SetTraceThreshold(GetThreadingTraceCategory(), 1);
  }

  template <class M = CTestModule>
  std::shared_ptr<M> AddModule(const char* name) {
    auto module = std::make_shared<M>(m_lists.GetStartEvent(), name);
    m_lists.AddModule(module, CModuleLists::kNormalModules);
    return module;
  }

  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  CModuleLists m_lists;
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;
};

}  // namespace

TEST_F(TrackedNotificationTest, CompletesOnceEveryModuleHasReplied) {
  AddModule("One");
  AddModule("Two");
  AddModule("Three");
  m_lists.StartAllThreads();

  PublishTrackedNotification(7, 3, 5000);
  ASSERT_TRUE(Eventually([&] { return !m_replies.Messages().empty(); }));
  const auto replies = m_replies.Messages();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].m_lKind, 7);
  EXPECT_EQ(replies[0].m_lValue, 3);
  EXPECT_EQ(replies[0].m_lStatus, CTrackedNotificationReplyMessage::kAllReplied);

  EXPECT_EQ(m_trace.Count("*** Tracked notify type 7:3 being responded to by "), 3u);
  for (const char* remain : {", 2 replies remain", ", 1 replies remain", ", 0 replies remain"})
    EXPECT_EQ(m_trace.Count(remain), 1u) << remain;
  EXPECT_TRUE(m_trace.Contains("*** Tracked notify type 7:3 complete. Replying\r\n"));

  m_clock.Advance(10000);  // the watcher has nothing left to report
  EXPECT_EQ(m_replies.Messages().size(), 1u);
  EXPECT_TRUE(m_trace.Matching("failed to reply").empty());
}

TEST_F(TrackedNotificationTest, TimesOutNamingTheSilentModulesAndIgnoresTheirLateReplies) {
  AddModule("Prompt");
  auto silent = AddModule<CSilentModule>("Silent");
  AddModule("AlsoPrompt");
  m_lists.StartAllThreads();

  PublishTrackedNotification(1, 2, 5000);
  ASSERT_TRUE(Eventually([&] { return silent->Kept() && silent->Kept()->GetPendingCount() == 1; }));
  m_clock.Advance(4999);
  EXPECT_FALSE(m_trace.WaitFor("failed to reply", 100));
  m_clock.Advance(1);

  ASSERT_TRUE(Eventually([&] { return !m_replies.Messages().empty(); }));
  EXPECT_EQ(m_replies.Messages()[0].m_lStatus, CTrackedNotificationReplyMessage::kTimedOut);
  ASSERT_TRUE(m_trace.WaitFor("failed to reply"));
  const std::string text = m_trace.Matching("failed to reply")[0];
  EXPECT_NE(text.find("ERROR - <Threading> The following 1 threads failed to reply to a tracked notification "
                      "message within 5000 ms\r\n                     Silent\r\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(silent->Kept()->HasTimedOut());

  silent->Kept()->Reply(silent.get());
  EXPECT_TRUE(m_trace.Contains("Silent replied to tracked notification after timeout expired - ignoring"));
  EXPECT_EQ(m_replies.Messages().size(), 1u);
}

TEST_F(TrackedNotificationTest, RepliesFromOthersAreUnexpectedAndANotificationNobodyGetsTimesOut) {
  auto silent = AddModule<CSilentModule>("Keeper");
  m_lists.StartAllThreads();
  PublishTrackedNotification(4, 0, 5000);
  ASSERT_TRUE(Eventually([&] { return silent->Kept() != nullptr; }));
  CQueuedMessageHandler stranger;
  silent->Kept()->Reply(&stranger);
  EXPECT_TRUE(m_trace.Contains("unexpected reply from CQueuedMessageHandler to tracked notification - ignoring"));
  silent->Kept()->Reply(silent.get());
  ASSERT_TRUE(Eventually([&] { return m_replies.Messages().size() == 1; }));
  silent->Kept()->Reply(silent.get());  // a second reply changes nothing
  EXPECT_TRUE(m_trace.Contains("unexpected reply from Keeper to tracked notification - ignoring"));

  m_lists.DeleteModules(CModuleLists::kNormalModules);
  PublishTrackedNotification(5, 0, 5000);  // no subscriber at all
  m_clock.Advance(5000);
  ASSERT_TRUE(Eventually([&] { return m_replies.Messages().size() == 2; }));
  EXPECT_EQ(m_replies.Messages()[1].m_lStatus, CTrackedNotificationReplyMessage::kTimedOut);
  EXPECT_TRUE(m_trace.WaitFor("The following 0 threads failed to reply"));
}

TEST_F(TrackedNotificationTest, AWithdrawnModuleCountsAsHavingReplied) {
  class CBusy : public CTestModule {
   public:
    using CTestModule::CTestModule;
    void OnDouble(unsigned int) override {
      m_busy.Set();
      m_release.Wait(INFINITE);
    }
    CTestEvent m_busy, m_release;
  };
  auto busy = AddModule<CBusy>("Busy");
  m_lists.StartAllThreads();
  PublishAsync(MakeSimple<CDoubleMessage>(1));
  ASSERT_TRUE(busy->m_busy.Wait());

  PublishTrackedNotification(9, 9, 5000);  // waits in the busy module's queue
  EXPECT_EQ(busy->GetQueueLength(), 1u);
  WithdrawFromTrackedNotifications(busy.get());
  ASSERT_EQ(m_replies.Messages().size(), 1u);
  EXPECT_EQ(m_replies.Messages()[0].m_lStatus, CTrackedNotificationReplyMessage::kAllReplied);
  EXPECT_EQ(busy->GetQueueLength(), 0u);
  EXPECT_EQ(GetSubscriberList<CTrackedNotificationMessageData>()->GetSubscriberCount(), 0);
  busy->m_release.Set();
}

// A module whose body has ended (a file reader done with its files, or one told to stop) answers
// for the notifications left in its queue: nobody would ever serve them, and the initiator would
// wait its whole time-out for a thread that is gone.
TEST_F(TrackedNotificationTest, AModuleWhoseBodyHasEndedCountsAsHavingReplied) {
  CTestEvent release;
  auto reader = AddModule<CTestModule>("Reader");
  reader->m_body = [&release](CTestModule&) { release.Wait(INFINITE); };
  m_lists.StartAllThreads();
  ASSERT_TRUE(reader->m_bodyStarted.Wait());
  PublishTrackedNotification(3, 0, 10000);  // waits in the reader's queue, never served by its body
  EXPECT_EQ(reader->GetQueueLength(), 1u);
  release.Set();
  ASSERT_TRUE(Eventually([&] { return !m_replies.Messages().empty(); }));
  EXPECT_EQ(m_replies.Messages()[0].m_lStatus, CTrackedNotificationReplyMessage::kAllReplied);
  EXPECT_TRUE(m_trace.Matching("failed to reply").empty());
  EXPECT_EQ(GetSubscriberList<CTrackedNotificationMessageData>()->GetSubscriberCount(), 0);
}
