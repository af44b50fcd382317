#include "host/file/InstanceLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/file/testing/TempRoot.h"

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
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    old.Release();
  });
  EXPECT_TRUE(waiting.Acquire("Kelvor", 60000));
  ending.join();
  EXPECT_TRUE(waiting.IsHeld());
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
