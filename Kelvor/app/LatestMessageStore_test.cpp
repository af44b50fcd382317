/*
 * Publishes messages and reads them back from the store that keeps the newest one of each listed
 * type. A message is in its record when the publish returns, so no queue is pumped, and a driven
 * clock makes the ages exact. The store and the records are shared by the whole process and have
 * separate lives, so each test has to leave both empty for the next.
 */
#include "ShellLib/LatestMessageStore.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

// Two of the kept types whose payloads are complete everywhere.
using CLiftStyle = CSimpleMessage<ELiftStyleFromRoad, unsigned int>;
using CRASEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;

// The event value is a plain 0, since the tests tell messages apart by their parameter. The
// payload is returned so that a caller can compare the pointer and count its owners.
template <class T>
std::shared_ptr<const T> Publish(unsigned int parameter) {
  std::shared_ptr<const T> payload = MakePooled<T>(T{static_cast<decltype(T::m_Event)>(0), parameter});
  (new CMessage<T>(payload))->Publish();
  return payload;
}

// Whether the store is subscribed to every type of a list, as a standing (baseline) subscriber.
template <class List>
struct AllSubscribed {
  static bool Check(const CMessageInterface* store) {
    using T = typename List::Type;
    // Held until the return expression is done, so the recursive check of the remaining types runs
    // with this type's lock still taken.
    std::lock_guard<CCriticalSection> guard(CMessage<T>::GetTypeLock());
    return GetSubscriberList<T>()->Contains(store) && GetSubscriberList<T>()->GetBaselineCount() >= 1 &&
           AllSubscribed<typename List::Rest>::Check(store);
  }
};
// Ends the recursion: an empty list has nothing left to fail.
template <>
struct AllSubscribed<TL::TypelistEnd> {
  static bool Check(const CMessageInterface*) { return true; }
};

class LatestMessageStore : public ::testing::Test {
 protected:
  void SetUp() override { ClearLatestMessages(); }
  void TearDown() override {
    // The store goes first, so that nothing can fill a record again after the clearing.
    DeleteLatestMessageStore();
    ClearLatestMessages();
  }

  CDrivenTickClock m_clock;
};

TEST_F(LatestMessageStore, KeepsTheNewestMessageWithoutCopyingAndRefusesOldOnes) {
  // Called for its effect: the store is made and subscribed here, and messages published earlier
  // would not be kept.
  GetLatestMessageStore();
  EXPECT_EQ(KeepLatestMessage::GetLatest<CLiftStyle>(0).Get(), nullptr) << "nothing before the first message";

  const std::shared_ptr<const CLiftStyle> first = Publish<CLiftStyle>(1);
  m_clock.Advance(400);
  const std::shared_ptr<const CLiftStyle> second = Publish<CLiftStyle>(2);
  EXPECT_EQ(KeepLatestMessage::GetLatest<CLiftStyle>(0).Get(), second) << "the publisher's own payload";
  EXPECT_EQ(first.use_count(), 1) << "the older message was released";

  struct Case {
    DWORD advance;
    DWORD maxAge;
    bool kept;
  };
  // Ages accumulate: 0, 999, 1000, then far older.
  const Case cases[] = {{0, 1000, true}, {999, 1000, true}, {1, 1000, false}, {0, 0, true}, {100000, 0, true},
                        {0, 100000, false}};
  // The ages looked up are 0, 999, 1000, 1000, 101000 and 101000 ms. A message must be younger
  // than the limit, so 999 passes and 1000 does not, while a limit of 0 accepts any age. A refusal
  // leaves the record alone: the message refused at 1000 is returned by the next lookup.
  for (const Case& c : cases) {
    m_clock.Advance(c.advance);
    EXPECT_EQ(SubscribeMessage::GetLatest<CLiftStyle>::Get(c.maxAge) != nullptr, c.kept)
        << "max age " << c.maxAge << " at age " << m_clock.Now() - SubscribeMessage::GetLatest<CLiftStyle>::GetRecord().m_dwTick;
  }
  EXPECT_EQ(KeepLatestMessage::GetLatest<CRASEvent>(0).Get(), nullptr) << "types are kept apart";
}

TEST(LatestMessageStoreWrap, AgeAcrossATickWrapIsTheUnsignedDifference) {
  CDrivenTickClock clock(0xFFFFFF00u);
  // The clock has to start just below the wrap, so this test does without the fixture and clears
  // the records itself.
  ClearLatestMessages();
  GetLatestMessageStore();
  Publish<CRASEvent>(3);
  clock.Advance(0x200);  // the tick wraps to 0x100
  // In 32 bits 0x100 minus 0xFFFFFF00 is 0x200, an age of 512 ms and within the limit of 1000.
  const std::shared_ptr<const CRASEvent> kept = KeepLatestMessage::GetLatest<CRASEvent>(1000).Get();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetParam(), 3u);
  DeleteLatestMessageStore();
  ClearLatestMessages();
}

TEST_F(LatestMessageStore, ClearingEmptiesEveryRecordAndKeepsTheStoreWorking) {
  GetLatestMessageStore();
  Publish<CLiftStyle>(1);
  Publish<CRASEvent>(2);
  ClearLatestMessages();
  EXPECT_EQ(KeepLatestMessage::GetLatest<CLiftStyle>(0).Get(), nullptr);
  EXPECT_EQ(KeepLatestMessage::GetLatest<CRASEvent>(0).Get(), nullptr);
  // The store is still subscribed after the clearing, so a new message fills the record again.
  Publish<CRASEvent>(4);
  ASSERT_NE(KeepLatestMessage::GetLatest<CRASEvent>(0).Get(), nullptr);
  EXPECT_EQ(KeepLatestMessage::GetLatest<CRASEvent>(0).Get()->GetParam(), 4u);
}

TEST_F(LatestMessageStore, ClearingKeepsTheArrivalTicks) {
  GetLatestMessageStore();
  Publish<CRASEvent>(1);
  const DWORD arrival = SubscribeMessage::GetLatest<CRASEvent>::GetRecord().m_dwTick;
  EXPECT_EQ(arrival, m_clock.Now());
  m_clock.Advance(500);
  ClearLatestMessages();
  // Clearing drops the payload but not the tick, so an empty record is known by its null payload
  // and not by its time.
  EXPECT_EQ(SubscribeMessage::GetLatest<CRASEvent>::GetRecord().m_dwTick, arrival);
}

TEST_F(LatestMessageStore, SubscribesToAllKeptTypesWithoutCountingAsAConsumer) {
  CLatestMessageStore* store = GetLatestMessageStore();
  EXPECT_EQ(GetLatestMessageStore(), store) << "one store per process";
  EXPECT_TRUE(AllSubscribed<CKeptMessageTypes>::Check(store));
  EXPECT_FALSE(HasSubscribers<CLiftStyle>()) << "producers do not build messages for the store alone";

  // Once the store is gone its baseline goes with it: one real consumer counts again.
  DeleteLatestMessageStore();
  CNullMessageInterface consumer;
  // With the store gone, this subscriber alone must make HasSubscribers true; a baseline left
  // behind would hide it.
  SubscribeToMessage<CLiftStyle>(&consumer);
  EXPECT_TRUE(HasSubscribers<CLiftStyle>());
  Publish<CLiftStyle>(5);
  EXPECT_EQ(KeepLatestMessage::GetLatest<CLiftStyle>(0).Get(), nullptr) << "nothing is stored without a store";
  // Taken off the list before the local consumer is destroyed, or the list would keep a dangling
  // pointer.
  UnsubscribeFromMessage<CLiftStyle>(&consumer);
}

}  // namespace
