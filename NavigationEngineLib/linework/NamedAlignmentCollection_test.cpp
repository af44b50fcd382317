/*
 * Exercises the read/write lock with real threads, the scheme rules of the process-wide
 * collection, and the display kinds of paged linework sets. The lock tests poll the lock's
 * counters to know that a thread is waiting before they go on. The collection tests drive the
 * paging-scheme tracker and look at what remains in the collection, taking a read guard only once
 * the changes are done, because a thread that holds one is refused the write lock.
 */
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/testing/Eventually.h"

using host::testing::Eventually;

namespace {

std::shared_ptr<CNamedAlignmentEntities> Set(uint32_t channel, uint32_t scheme, uint16_t id = 1) {
  CPageKey key;
  key.kind = ePageAlignment;
  key.id = id;
  return std::make_shared<CNamedAlignmentEntities>(key, std::make_unique<CGraphicalEntityStore>(6, true),
                                                   CIntegerSpace(10, 20), channel, scheme, true);
}

// Takes its own read guard for the count and lets it go on return, so the caller can change the
// collection straight afterwards.
size_t Count() {
  CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
  return lock->size();
}

// The collection and the tracker outlive each test, so both are put back: SetUp empties the
// collection, and TearDown records scheme 0 for channels 0 to 2 before emptying it again.
class NamedAlignmentCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override { GetNamedAlignmentCollection().Clear(); }
  void TearDown() override {
    for (DWORD channel = 0; channel < 3; ++channel) GetPagingSchemeMessageTracker()->RecordScheme(channel, 0);
    GetNamedAlignmentCollection().Clear();
  }
};

}  // namespace

TEST(ReadWriteLockTest, ReadersShareAndAWriterWaitsForThemThenHoldsNewReadersOff) {
  CReadWriteLock lock;
  ASSERT_TRUE(lock.AcquireRead());
  std::thread second([&] {
    // The main thread still holds its read lock here, so the join below can only return if the two
    // reads overlap.
    lock.AcquireRead();  // readers never wait for each other
    lock.ReleaseRead();
  });
  second.join();

  std::atomic<bool> written{false};
  std::thread writer([&] {
    lock.AcquireWrite();
    written = true;
    lock.ReleaseWrite();
  });
  // The late reader may start only after the writer is counted as waiting; started earlier, it
  // could rightly get in first.
  ASSERT_TRUE(Eventually([&] { return lock.GetWaitingWriterCount() == 1; }));
  // While the writer waits, a new reader waits too.
  std::atomic<bool> lateRead{false};
  std::thread late([&] {
    lock.AcquireRead();
    lateRead = true;
    EXPECT_TRUE(written) << "the waiting writer goes first";
    lock.ReleaseRead();
  });
  ASSERT_TRUE(Eventually([&] { return lock.GetReaderCount() == 1 && !lateRead; }));
  EXPECT_FALSE(written);
  // The last read lock goes, which lets the writer in; its release then lets the late reader in.
  lock.ReleaseRead();
  writer.join();
  late.join();
  EXPECT_TRUE(written);
  EXPECT_TRUE(lateRead);
}

TEST(ReadWriteLockTest, AStreamOfOverlappingReadersDoesNotStarveTheWriter) {
  CReadWriteLock lock;
  std::atomic<bool> stop{false}, written{false};
  // Four readers that each take the lock again before letting it go, so that without writer
  // preference the reader count would never reach 0.
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop) {
        lock.AcquireRead();
        std::this_thread::yield();
        lock.ReleaseRead();
      }
    });
  std::thread writer([&] {
    lock.AcquireWrite();
    written = true;
    lock.ReleaseWrite();
  });
  // A failed expectation does not leave the test, so stop is still set and the threads are joined;
  // destroying a joinable std::thread would end the process.
  EXPECT_TRUE(Eventually([&] { return written.load(); }));
  stop = true;
  writer.join();
  for (auto& reader : readers) reader.join();
}

TEST(ReadWriteLockTest, AReaderIsRefusedTheWriteLockAndMayReadAgainPastAWaitingWriter) {
  CReadWriteLock lock;
  lock.AcquireRead();
  {
    CTraceCapture trace;
    EXPECT_FALSE(lock.AcquireWrite());
    EXPECT_TRUE(trace.Contains("write lock refused to a thread that holds a read lock"));
  }
  std::thread writer([&] {
    lock.AcquireWrite();
    lock.ReleaseWrite();
  });
  ASSERT_TRUE(Eventually([&] { return lock.GetWaitingWriterCount() == 1; }));
  EXPECT_TRUE(lock.AcquireRead());  // a nested read does not wait for the writer
  // Two read locks are held, the first and the nested one, so it takes both releases before the
  // writer can go on and be joined.
  lock.ReleaseRead();
  lock.ReleaseRead();
  writer.join();
  // A writer may write again and read what it writes.
  EXPECT_TRUE(lock.AcquireWrite());
  // The write depth goes to 2 here. The first release below brings it to 1 and the second to 0, so
  // the third finds no writer and returns false.
  EXPECT_TRUE(lock.AcquireWrite());
  EXPECT_TRUE(lock.AcquireRead());
  lock.ReleaseRead();
  lock.ReleaseWrite();
  lock.ReleaseWrite();
  EXPECT_FALSE(lock.ReleaseWrite());
}

TEST_F(NamedAlignmentCollectionTest, SetsOfTheCurrentSchemeAreAddedAndStaleOnesDroppedWithTheLine) {
  CPagingSchemeMessageTracker* tracker = GetPagingSchemeMessageTracker();
  tracker->RecordScheme(1, 11);
  EXPECT_TRUE(GetNamedAlignmentCollection().Offer(Set(1, 11)));
  {
    // The inner scope ends this read guard before the next Offer; held any longer, it would have
    // the write lock refused to this same thread.
    CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
    EXPECT_TRUE(lock.GetLocked().m_bChanged);
  }
  CTraceCapture trace;
  EXPECT_FALSE(GetNamedAlignmentCollection().Offer(Set(1, 12)));
  EXPECT_FALSE(GetNamedAlignmentCollection().Offer(Set(3, 0)));  // channel 3 is never current
  EXPECT_TRUE(
      trace.Contains("MessageManager: Named Alignment entities discarded because they belong to an unloaded design"));
  EXPECT_EQ(Count(), 1u);
  GetNamedAlignmentCollection().Clear();
  EXPECT_EQ(Count(), 0u);
  CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
  EXPECT_FALSE(lock.GetLocked().m_bChanged);
}

TEST_F(NamedAlignmentCollectionTest, AChangeOfAChannelsSchemeDropsItsOlderSetsAndNoOthers) {
  CPagingSchemeMessageTracker* tracker = GetPagingSchemeMessageTracker();
  tracker->RecordScheme(0, 5);
  tracker->RecordScheme(1, 6);
  ASSERT_TRUE(GetNamedAlignmentCollection().Offer(Set(0, 5)));
  ASSERT_TRUE(GetNamedAlignmentCollection().Offer(Set(1, 6, 1)));
  ASSERT_TRUE(GetNamedAlignmentCollection().Offer(Set(1, 6, 2)));
  // The design of channel 1 is unloaded: its sets go, channel 0's stay.
  tracker->RecordScheme(1, 0);
  // Taken after the scheme change, since the drop runs within RecordScheme on this thread and
  // needs the write lock.
  CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
  ASSERT_EQ(lock->size(), 1u);
  EXPECT_EQ((*lock)[0]->GetChannel(), 0u);
}

TEST(PagedLineworkEntitiesTest, DisplayKindsByChannelAndKeyKind) {
  struct {
    uint32_t channel;
    uint8_t kind;
    int display;
  } const cases[] = {
      {0, ePageLineworkTile, 2}, {1, ePageLineworkTile, 6}, {1, ePage3DLinework, 9},
      {1, ePageAlignment, 6},    {2, ePage3DLinework, 7},   {3, ePageLineworkTile, 10},
  };
  // The display kind depends on both inputs: a linework tile gives 2, 6 or 10 on channels 0, 1 and
  // 3, and on channel 1 a 3D linework key gives 9 instead of 6.
  for (const auto& c : cases) {
    CPageKey key;
    key.kind = c.kind;
    key.x = -3;
    key.y = 4;
    CPagedLineworkEntities set(key, nullptr, CIntegerSpace(), c.channel, 1);
    EXPECT_EQ(set.GetDisplayKind(), c.display) << c.channel << " " << int(c.kind);
    EXPECT_EQ(set.GetKey(), key);
    EXPECT_EQ(set.GetStore(), nullptr);  // an unload notice
  }
}
