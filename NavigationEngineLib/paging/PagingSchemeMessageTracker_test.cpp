/*
 * Checks the tracker both directly, through RecordScheme, and over the message bus, where a
 * published message must end up as the id of its channel's slot. Some tests build a local tracker,
 * which subscribes itself on construction; others use the process-wide one, whose creation,
 * subscription and deletion they follow.
 */
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"

#include <gtest/gtest.h>

#include <mutex>

#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/testing/NoPagesScheme.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"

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

  // The rejected slot must match neither the id just offered nor 0, the value an empty slot would
  // match.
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
  // The subscriber list is shared between threads, so it is read under the message type's lock.
  std::lock_guard<CCriticalSection> guard(CMessage<CPagingSchemeMessage>::GetTypeLock());
  EXPECT_TRUE(GetSubscriberList<CPagingSchemeMessage>()->Contains(tracker));
}

TEST(PagingSchemeMessageTracker, TheExitDeletesTheProcessTrackerAndItsSubscription) {
  CPagingSchemeMessageTracker* tracker = GetPagingSchemeMessageTracker();
  tracker->RecordScheme(1, 5);
  DeletePagingSchemeMessageTracker();
  {
    std::lock_guard<CCriticalSection> guard(CMessage<CPagingSchemeMessage>::GetTypeLock());
    // The pointer dangles by now and serves only as a value to search for; it must not be
    // dereferenced.
    EXPECT_FALSE(GetSubscriberList<CPagingSchemeMessage>()->Contains(tracker));
  }
  DeletePagingSchemeMessageTracker();  // a second deletion is harmless
  // Slot 1 held 5 in the deleted tracker, so matching 0 shows that nothing was carried over.
  EXPECT_TRUE(GetPagingSchemeMessageTracker()->IsCurrentPagingScheme(1, 0)) << "a new tracker starts empty";
}

TEST(PagingSchemeMessageTracker, APublishedMessageRecordsItsChannelsSchemeId) {
  CPagingSchemeMessageTracker tracker;
  const auto scheme = std::make_shared<CNoPagesScheme>();
  (new CMessage<CPagingSchemeMessage>(std::make_shared<const CPagingSchemeMessage>(scheme, 1)))->Publish();
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(1, scheme->GetId()));
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(0, 0)) << "other channels are untouched";
  (new CMessage<CPagingSchemeMessage>(std::make_shared<const CPagingSchemeMessage>(nullptr, 1)))->Publish();
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(1, 0)) << "a message without a scheme clears the channel";
}

TEST(PagingSchemeMessageTracker, AMessageForAChannelAboveTwoChangesNothing) {
  CPagingSchemeMessageTracker tracker;
  tracker.RecordScheme(2, 7);
  // The first value past the last slot and the largest DWORD. The messages carry no scheme, so a
  // wrongly accepted one would write 0, and slot 2 keeping its 7 would expose a write there.
  for (DWORD channel : {3u, 0xFFFFFFFFu}) {
    (new CMessage<CPagingSchemeMessage>(std::make_shared<const CPagingSchemeMessage>(nullptr, channel)))->Publish();
  }
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(2, 7));
  EXPECT_TRUE(tracker.IsCurrentPagingScheme(0, 0));
}

}  // namespace
