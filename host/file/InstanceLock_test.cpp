#include "host/file/InstanceLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "host/file/testing/TempRoot.h"

namespace {

// flock as a signal interrupts it: while interruptions are left, a call made at or after the
// given time fails with EINTR and uses one up. Every other call goes to the kernel.
std::atomic<int> g_interruptions{0};
std::atomic<std::chrono::steady_clock::rep> g_interruptFrom{0};

}  // namespace

extern "C" int flock(int fd, int operation) {
  if (g_interruptions > 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= g_interruptFrom &&
      g_interruptions.fetch_sub(1) > 0) {
    errno = EINTR;
    return -1;
  }
  return static_cast<int>(syscall(SYS_flock, fd, operation));
}

namespace {

using InstanceLockTest = host::testing::CTempRootTest;

TEST_F(InstanceLockTest, OneHolderPerNameUntilItLetsGo) {
  host::CInstanceLock first, second, other;
  ASSERT_TRUE(first.Acquire("Kelvor"));
  EXPECT_TRUE(Exists("Kelvor.lock"));

  EXPECT_FALSE(second.Acquire("Kelvor"));
  EXPECT_TRUE(second.IsHeldElsewhere());
  EXPECT_FALSE(second.IsHeld());
  EXPECT_TRUE(other.Acquire("Kavren"));  // another program's lock is its own

  first.Release();
  EXPECT_TRUE(second.Acquire("Kelvor"));
}

// A restart starts the new copy just before the old one ends: the new one waits for the old one
// to let go, and a holder that keeps the lock still stops it once the wait is over.
TEST_F(InstanceLockTest, AWaitingCopyTakesTheLockOnceTheHolderLetsGo) {
  host::CInstanceLock old, waiting;
  ASSERT_TRUE(old.Acquire("Kelvor"));
  EXPECT_FALSE(waiting.Acquire("Kelvor", 100));
  EXPECT_TRUE(waiting.IsHeldElsewhere());

  std::thread ending([&old] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // real time: the Acquire has blocked by then
    old.Release();
  });
  EXPECT_TRUE(waiting.Acquire("Kelvor", 60000));
  ending.join();
  EXPECT_TRUE(waiting.IsHeld());
}

// A signal that lands on the last try of the wait must not turn "held by another copy" (or a free
// lock) into an error: the wait asks again and answers from a call that completed.
TEST_F(InstanceLockTest, AWaitInterruptedAtItsDeadlineStillAnswersWhoHoldsTheLock) {
  const struct {
    int waitMs;
    bool held;
  } cases[] = {{0, true}, {0, false}, {150, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waitMs << " ms, held " << c.held);
    host::CInstanceLock holder, waiting;
    if (c.held) {
      ASSERT_TRUE(holder.Acquire("Kelvor"));
    }
    // Every try from the deadline on is interrupted, three times over.
    g_interruptFrom =
        (std::chrono::steady_clock::now() + std::chrono::milliseconds(c.waitMs)).time_since_epoch().count();
    g_interruptions = 3;
    EXPECT_EQ(waiting.Acquire("Kelvor", c.waitMs), !c.held) << waiting.GetError();
    EXPECT_EQ(waiting.IsHeldElsewhere(), c.held);
    EXPECT_EQ(g_interruptions, 0);
    g_interruptions = 0;
  }
}

TEST_F(InstanceLockTest, AKilledHolderLeavesNoStaleLock) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::CInstanceLock lock;
    const char answer = lock.Acquire("Kelvor") ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    for (;;) pause();
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');

  host::CInstanceLock lock;
  EXPECT_FALSE(lock.Acquire("Kelvor"));
  EXPECT_TRUE(lock.IsHeldElsewhere());

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(lock.Acquire("Kelvor"));
  close(ready[0]);
  close(ready[1]);
}

TEST_F(InstanceLockTest, ARootThatCannotHoldTheFileIsAnErrorNotAHolder) {
  WriteHost("file");
  host::SetSystemRoot(Host("file"));  // a file where the folder should be
  host::CInstanceLock lock;
  EXPECT_FALSE(lock.Acquire("Kelvor"));
  EXPECT_FALSE(lock.IsHeldElsewhere());
  EXPECT_FALSE(lock.GetError().empty());
  host::SetSystemRoot(m_root);
}

}  // namespace
