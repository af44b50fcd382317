#include <gtest/gtest.h>

#include "Kelvor/app/DesignRelatedMessagesPending.h"
#include "NavigationEngineLib/linework/PagingSchemeMessageTracker.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/testing/TestModule.h"

namespace {

TEST(PagingSchemeMessageTracker, TracksOneSchemePerSlotAndKnowsNoFourthSlot) {
  CPagingSchemeMessageTracker tracker;
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(0, 0)) << "no scheme at start";
  tracker.RecordScheme(0, 7);
  tracker.RecordScheme(2, 9);
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(0, 7));
  EXPECT_FALSE(tracker.IsCurrentPagingScheme(0, 9));
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(1, 0));
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(2, 9));

  tracker.RecordScheme(3, 7);
  EXPECT_FALSE(tracker.IsCurrentPagingScheme(3, 7));
  EXPECT_FALSE(tracker.IsCurrentPagingScheme(3, 0)) << "slot 3 is never current";

  tracker.RecordScheme(0, 0);  // a message without a scheme
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(0, 0));
  EXPECT_FALSE(tracker.IsCurrentPagingScheme(0, 7)) << "results of the dropped scheme are stale";
}

TEST(PagingSchemeMessageTracker, TheProcessTrackerReceivesEveryPagingSchemeMessage) {
  CPagingSchemeMessageTracker* tracker = CPagingSchemeMessageTracker::GetInstance();
  EXPECT_EQ(GetPagingSchemeMessageTracker(), tracker);
  std::lock_guard<CCriticalSection> guard(CMessage<CPagingSchemeMessage>::GetTypeLock());
  EXPECT_TRUE(GetSubscriberList<CPagingSchemeMessage>()->Contains(tracker));
}

TEST(PagingSchemeMessageTracker, TheExitDeletesTheProcessTrackerAndItsSubscription) {
  CPagingSchemeMessageTracker* tracker = GetPagingSchemeMessageTracker();
  tracker->RecordScheme(1, 5);
  DeletePagingSchemeMessageTracker();
  {
    std::lock_guard<CCriticalSection> guard(CMessage<CPagingSchemeMessage>::GetTypeLock());
    EXPECT_FALSE(GetSubscriberList<CPagingSchemeMessage>()->Contains(tracker));
  }
  DeletePagingSchemeMessageTracker();  // a second deletion is harmless
  EXPECT_TRUE(GetPagingSchemeMessageTracker()->IsCurrentPagingScheme(1, 0)) << "a new tracker starts empty";
}

template <class T>
std::shared_ptr<const CMessageBase> QueuedMessage() {
  return std::shared_ptr<const CMessageBase>(new CMessage<T>(nullptr));
}

TEST(DesignRelatedMessagesPending, LooksAtEveryModuleQueueAndLeavesItAsItWas) {
  CTestEvent start;
  CTestModule first(start.m_handle, "First");
  CTestModule second(start.m_handle, "Second");
  first.QueueMessage(QueuedMessage<CDoubleMessage>());
  EXPECT_FALSE(AreDesignRelatedMessagesPending()) << "only other messages queued";

  const std::shared_ptr<const CMessageBase> designRelated[] = {
      QueuedMessage<CPagingSchemeMessage>(),        QueuedMessage<CPagedEntry>(),
      QueuedMessage<CProfileDesignEntities>(),      QueuedMessage<CCrossSectionDesignEntities>(),
      QueuedMessage<CNamedAlignmentNameList>(),     QueuedMessage<CLineworkStream>()};
  for (const std::shared_ptr<const CMessageBase>& message : designRelated) {
    CTestModule module(start.m_handle, "Design");
    module.QueueMessage(message);
    EXPECT_TRUE(AreDesignRelatedMessagesPending());
    EXPECT_EQ(module.GetQueueLength(), 1u) << "the queue is not changed";
  }
  EXPECT_FALSE(AreDesignRelatedMessagesPending()) << "the modules that had them are gone";

  second.QueueMessage(QueuedMessage<CLineworkStream>());
  EXPECT_TRUE(AreDesignRelatedMessagesPending());
  EXPECT_EQ(first.GetQueueLength(), 1u);
  EXPECT_EQ(second.GetQueueLength(), 1u);
}

}  // namespace
