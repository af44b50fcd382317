/*
 * Runs a memory-filling thread object against a fake platform whose figures, failures and counter
 * live in one shared state struct that the test edits. Fixture tests call RunTurn directly on the
 * test's own thread, so no waiting is needed, and then compare block counts, totals and the text
 * passed to the output sink. A fake allocation lowers the available figure, so later turns see
 * less memory. The last test starts the real thread instead and waits on a condition variable for
 * its output. The state has to outlive the platform, which keeps a reference to it.
 */
#include "ShellLib/MemoryCheckThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The 64-bit type carries through the products below: 8 * kGB is 8589934592, which does not fit in
// 32 bits.
constexpr ULONGLONG kMB = 1024 * 1024;
constexpr ULONGLONG kGB = 1024 * kMB;

// Injected memory figures and allocation results; blocks are tokens, never real memory.
struct SFakeState {
  // Order: virtual available, virtual total, physical available, physical total.
  CMemoryCheckThread::SMemoryFigures m_figures{512 * kMB, 1024 * kMB, 256 * kMB, 1024 * kMB};
  bool m_bFiguresKnown = true;
  bool m_bAllocationFails = false;
  std::vector<size_t> m_vecAllocated;
  int m_nFreed = 0;
  LONGLONG m_llCounter = 0;
  // Advanced by 16 before use, so the first block is 0x1010; no token is null, which would read as
  // a refusal.
  uintptr_t m_nextToken = 0x1000;
};

// The thread object owns the platform, but the figures stay with the test, which can go on
// changing them between turns.
class CFakePlatform : public CMemoryCheckThread::CPlatform {
 public:
  explicit CFakePlatform(SFakeState& state) : m_state(state) {}
  // Fills in the figures even when it answers false, so the return value is the sole sign that
  // they are unknown.
  bool ReadMemory(CMemoryCheckThread::SMemoryFigures* figures) override {
    *figures = m_state.m_figures;
    return m_state.m_bFiguresKnown;
  }
  // A refused request is not recorded, so m_vecAllocated counts successes. Success lowers the
  // virtual figure but leaves the physical one as set.
  void* Allocate(size_t size) override {
    if (m_state.m_bAllocationFails) return nullptr;
    m_state.m_vecAllocated.push_back(size);
    m_state.m_figures.m_ullVirtualAvailable -= size;
    return reinterpret_cast<void*>(m_state.m_nextToken += 16);
  }
  // Counts the call without looking at the token and gives nothing back to the available figure.
  void Free(void*) override { ++m_state.m_nFreed; }
  // Each reading 500 ticks on; 1000 ticks a millisecond, so every timing is 0.5 ms.
  LONGLONG ReadCounter() override { return m_state.m_llCounter += 500; }
  LONGLONG GetCounterFrequencyPerMs() override { return 1000; }
  // A constant tick makes a duration taken from two readings 0, as in the "0ms" the free test
  // expects.
  DWORD GetTick() override { return 7; }

 private:
  SFakeState& m_state;
};

class MemoryCheckThreadTest : public ::testing::Test {
 protected:
  explicit MemoryCheckThreadTest(ULONGLONG reserve = 64 * kMB)
      : m_thread(nullptr, std::make_unique<CFakePlatform>(m_state), reserve) {
    m_thread.SetOutputSink([this](const std::string& text) { m_vecShown.push_back(text); });
  }
  // Must stay declared before m_thread: the platform refers to it, and members are destroyed in
  // reverse, so blocks freed by the thread's destructor still find the counter.
  SFakeState m_state;
  CMemoryCheckThread m_thread;
  std::vector<std::string> m_vecShown;
};

// 4096 is 2 to the 12th, so 11 halvings reach 2 and the other 9 must change nothing. A hundred
// doublings would overflow without the upper bound.
TEST_F(MemoryCheckThreadTest, HalvingStopsAtTwoBytesAndDoublingIsBounded) {
  EXPECT_EQ(m_thread.GetAllocSize(), 4096u);
  for (int i = 0; i < 20; ++i) m_thread.HalveAllocSize();
  EXPECT_EQ(m_thread.GetAllocSize(), 2u);
  m_thread.DoubleAllocSize();
  EXPECT_EQ(m_thread.GetAllocSize(), 4u);
  for (int i = 0; i < 100; ++i) m_thread.DoubleAllocSize();
  EXPECT_EQ(m_thread.GetAllocSize(), CMemoryCheckThread::kMaxAllocSize);
}

// In the second running turn the total already includes the new block (2 * 4096 = 8192) while the
// block line still says 1. The memory lines match the figures left after that allocation.
TEST_F(MemoryCheckThreadTest, StoppedAndWorkingTextsCountTheBlocksHeldBeforeTheTurn) {
  m_thread.RunTurn();
  EXPECT_EQ(m_thread.GetOutputText(), "STOPPED\n Total alloc = 0 bytes\n Blocks = 0\n Alloc size = 4096\n" +
                                          CMemoryCheckThread::FormatMemoryStatus(m_state.m_figures));
  m_thread.SetRunning(true);
  m_thread.RunTurn();
  m_thread.RunTurn();
  EXPECT_EQ(m_thread.GetBlockCount(), 2u);
  EXPECT_EQ(m_thread.GetOutputText(), "WORKING....\n Total alloc = 8192 bytes\n Blocks = 1\n Alloc size = 4096\n" +
                                          CMemoryCheckThread::FormatMemoryStatus(m_state.m_figures));
  EXPECT_EQ(m_vecShown.back(), m_thread.GetOutputText());
}

// The request takes precedence over filling for one turn, and running stays on, so the fifth turn
// allocates the first new block.
TEST_F(MemoryCheckThreadTest, AFreeRequestWhileRunningTakesOneTurnAndTheFillStartsAgainFromZero) {
  m_thread.SetRunning(true);
  for (int i = 0; i < 3; ++i) m_thread.RunTurn();
  m_thread.RequestFree();
  m_thread.RunTurn();
  EXPECT_EQ(m_state.m_vecAllocated.size(), 3u);  // nothing allocated in the free turn
  EXPECT_EQ(m_state.m_nFreed, 3);
  EXPECT_EQ(m_thread.GetTotal(), 0u);
  ASSERT_GE(m_vecShown.size(), 2u);
  EXPECT_EQ(m_vecShown[m_vecShown.size() - 2], "DELETING....");
  EXPECT_EQ(m_vecShown.back(), "DELETING....3 blocks in 0ms : Done.");
  m_thread.RunTurn();
  EXPECT_EQ(m_thread.GetTotal(), 4096u);
  EXPECT_NE(m_thread.GetOutputText().find("WORKING....\n Total alloc = 4096 bytes\n Blocks = 0\n"), std::string::npos);
}

TEST_F(MemoryCheckThreadTest, ALockTestWhileRunningFollowsTheTurnsAllocationAndReplacesItsText) {
  m_thread.SetRunning(true);
  m_thread.RequestLockTest();
  m_thread.RunTurn();
  EXPECT_EQ(m_thread.GetBlockCount(), 1u);
  // Starting, construction, loop and lock, unlock, and the turn's own show: no allocation text.
  ASSERT_EQ(m_vecShown.size(), 5u);
  EXPECT_EQ(m_vecShown[0], "STARTING\n");
  EXPECT_EQ(m_thread.GetOutputText(),
            "STARTING\n0.500000 ms : ConstructionTime\n0.500000 ms : LoopTime\n0.500000 ms : LockTime\n"
            "0.500000 ms : UnLockTime\n");
  m_thread.RunTurn();  // the request was cleared
  // A search backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this heading.
  EXPECT_EQ(m_thread.GetOutputText().rfind("WORKING....\n", 0), 0u);
}

// Three blocks of 1 GB make 3221225472, past the signed 32-bit limit, and take the 6 GB of virtual
// memory down to 3 GB; the 8 GB totals need more than 32 bits.
TEST_F(MemoryCheckThreadTest, TotalsAndFiguresAboveTwoGigabytesPrintInFull) {
  m_state.m_figures = {6 * kGB, 8 * kGB, 5 * kGB, 8 * kGB};
  for (int i = 0; i < 10; ++i) m_thread.DoubleAllocSize();  // 4 MB
  for (int i = 0; i < 8; ++i) m_thread.DoubleAllocSize();   // 1 GB
  m_thread.SetRunning(true);
  for (int i = 0; i < 3; ++i) m_thread.RunTurn();
  const std::string& text = m_thread.GetOutputText();
  EXPECT_NE(text.find(" Total alloc = 3221225472 bytes\n Blocks = 2\n Alloc size = 1073741824\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(" Virtual Available:  3221225472\n Virtual Total:      8589934592\n"
                      " Physical Available: 5368709120\n Physical Total:     8589934592\n"),
            std::string::npos)
      << text;
}

// The reserve is passed at construction, so a different one needs its own fixture.
class MemoryCheckReserveTest : public MemoryCheckThreadTest {
 protected:
  MemoryCheckReserveTest() : MemoryCheckThreadTest(8 * kMB) {}
};

// Two 1 MB blocks take 10 MB down to exactly 8 MB, which is allowed; a third would leave 7 MB. The
// extra 1 MB later makes room for one more.
TEST_F(MemoryCheckReserveTest, TheFillStopsAtTheReserveWithTheFailedTextAndKeepsTrying) {
  m_state.m_figures.m_ullVirtualAvailable = 10 * kMB;
  for (int i = 0; i < 8; ++i) m_thread.DoubleAllocSize();  // 1 MB
  m_thread.SetRunning(true);
  for (int i = 0; i < 4; ++i) m_thread.RunTurn();
  EXPECT_EQ(m_state.m_vecAllocated.size(), 2u);  // 10 MB available, 8 MB kept back
  EXPECT_EQ(m_thread.GetOutputText().rfind("WORKING....FAILED\n Total alloc = 2097152 bytes\n Blocks = 2\n", 0), 0u)
      << m_thread.GetOutputText();
  m_state.m_figures.m_ullVirtualAvailable += 1 * kMB;  // memory freed elsewhere
  m_thread.RunTurn();
  EXPECT_EQ(m_state.m_vecAllocated.size(), 3u);
}

TEST_F(MemoryCheckThreadTest, AFailedAllocationOrUnknownFiguresShowTheFailedText) {
  struct Case {
    const char* m_szName;
    bool m_bFiguresKnown;
    bool m_bAllocationFails;
  };
  // In the second case the platform would grant the block, so the empty list at the end shows that
  // unknown figures alone prevent the request.
  const Case cases[] = {{"allocation refused", true, true}, {"figures unreadable", false, false}};
  m_thread.SetRunning(true);
  for (const Case& c : cases) {
    m_state.m_bFiguresKnown = c.m_bFiguresKnown;
    m_state.m_bAllocationFails = c.m_bAllocationFails;
    m_thread.RunTurn();
    EXPECT_EQ(m_thread.GetBlockCount(), 0u) << c.m_szName;
    EXPECT_EQ(m_thread.GetOutputText().rfind("WORKING....FAILED\n Total alloc = 0 bytes\n Blocks = 0\n", 0), 0u)
        << c.m_szName;
  }
  EXPECT_TRUE(m_state.m_vecAllocated.empty());
}

}  // namespace

namespace {

TEST(MemoryCheckThreadLifeTest, AStartedThreadShowsOnWakeAndFreesItsBlocksWhenItEnds) {
  SFakeState state;
  auto thread = std::make_unique<CMemoryCheckThread>(nullptr, std::make_unique<CFakePlatform>(state), 0);
  std::mutex lock;
  std::condition_variable shown;
  std::string text;
  thread->SetOutputSink([&](const std::string& output) {
    std::lock_guard<std::mutex> guard(lock);
    text = output;
    shown.notify_all();
  });
  ASSERT_TRUE(thread->Start());
  thread->Wake();
  {
    std::unique_lock<std::mutex> guard(lock);
    // The predicate covers output that arrives before the wait begins, when the notification would
    // otherwise be missed.
    shown.wait(guard, [&] { return !text.empty(); });
    EXPECT_EQ(text.rfind("STOPPED\n", 0), 0u);
  }
  // The sink refers to locals declared after the thread object, which would be destroyed before
  // it. The thread is therefore ended, the sink removed and the object deleted by hand first.
  EXPECT_TRUE(thread->Die(5000));
  thread->SetOutputSink(nullptr);
  thread.reset();
  EXPECT_EQ(state.m_nFreed, static_cast<int>(state.m_vecAllocated.size()));
}

}  // namespace
