/*
 * Runs the serial port against pseudo-terminal pairs, with the test at the far end, through its
 * closed, open and closed-again states and through a close during a blocked wait.
 */
#include "devices/corrections/CommPort.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "devices/testing/PtyPair.h"

using testing_can::CPtyPair;

TEST(CommPortDevice, OpensOnceByItsFullNumberAndRefusesEverythingWhenClosed) {
  // COM1 exists beside COM10, so a name parsed only up to its first digit would open the wrong
  // port and show up below.
  CPtyPair one(1), ten(10);
  ASSERT_TRUE(one.IsOk() && ten.IsOk());
  auto port = std::make_shared<CCommPort>("COM10:");
  std::shared_ptr<CPort> asPort = port;
  DWORD mask = 0;
  // Starts at a value other than 0, so the check after the refused read proves that the read
  // itself cleared it.
  DWORD count = 7;
  BYTE byte = 0;
  EXPECT_FALSE(asPort->IsOpen());
  EXPECT_FALSE(asPort->Close());
  EXPECT_FALSE(asPort->Purge(PURGE_RXCLEAR));
  EXPECT_FALSE(asPort->Flush());
  EXPECT_FALSE(asPort->SetBreak());
  EXPECT_FALSE(asPort->ClearBreak());
  EXPECT_FALSE(asPort->WaitEvent(&mask));
  EXPECT_FALSE(asPort->Read(&byte, 1, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(asPort->IsAvailable());

  ASSERT_TRUE(asPort->Open());
  EXPECT_EQ(port->GetPortNumber(), 10u) << "every digit after COM, not the fourth character";
  EXPECT_FALSE(asPort->Open()) << "already open";
  EXPECT_TRUE(asPort->IsOpen());
  EXPECT_TRUE(asPort->IsAvailable());
  EXPECT_TRUE(asPort->Write("ab", 2, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ten.ReadAtLeast(2), (std::vector<BYTE>{'a', 'b'}));
  EXPECT_TRUE(one.ReadAtLeast(0, 0).empty()) << "COM1 untouched";
  EXPECT_TRUE(asPort->Close());
  EXPECT_FALSE(asPort->Write("ab", 2, &count));
  EXPECT_EQ(count, 0u);
}

// The worker that owns a port may block in its event wait; closing the port from the stopping
// thread ends that wait, so the worker can be stopped and joined.
TEST(CommPortDevice, ClosingThePortFromAnotherThreadEndsABlockingEventWait) {
  CPtyPair pty(4);
  ASSERT_TRUE(pty.IsOk());
  CCommPort port("COM4:");
  ASSERT_TRUE(port.Open());
  std::promise<void> waiting;
  std::future<bool> waited = std::async(std::launch::async, [&port, &waiting] {
    DWORD mask = 0;
    waiting.set_value();
    return port.WaitEvent(&mask);
  });
  // The promise shows only that the thread has started; the 100 ms check that follows also gives
  // it time to enter the wait.
  waiting.get_future().wait();
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "the wait blocks";
  EXPECT_TRUE(port.Close());
  // get() blocks without a limit, so it is called only once the future is known to be ready.
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(waited.get());
  EXPECT_FALSE(port.IsOpen());
}
