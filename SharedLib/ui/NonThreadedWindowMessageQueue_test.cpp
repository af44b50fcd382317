/*
 * Checks that messages published asynchronously reach a handler through the posts to its hidden
 * window. The delivery tests subscribe a recording queue, publish numbered double messages, and
 * then dispatch the posts by hand or let a message box's loop do it. Another test moves and ends a
 * subscription while messages are still queued, and the last one checks the handler's name.
 */
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"

#include <gtest/gtest.h>

#include <optional>

#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "host/testing/ScreenSize.h"

namespace {

class CQueue : public CRecordingHandler<CNonThreadedWindowMessageQueue> {
 public:
  // Notes at the moment of delivery whether the active window is a message box, which tells a
  // message handled inside the box's loop from one handled after it closed.
  void OnDouble(unsigned int) override {
    m_vecInsideBox.push_back(dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow())) != nullptr);
  }
  std::vector<bool> m_vecInsideBox;
};

// The 0x9000 messages waiting for the queue's window.
size_t WaitingBusPosts(HWND window) {
  size_t count = 0;
  MSG msg;
  std::vector<MSG> taken;
  while (PeekMessage(&msg, window, kQueuedBusMessage, kQueuedBusMessage, PM_REMOVE)) taken.push_back(msg);
  count = taken.size();
  // Counting has to take the posts off the queue, so they are posted again in the order taken; the
  // caller can still dispatch all of them afterwards.
  for (const MSG& each : taken) PostMessage(each.hwnd, each.message, each.wParam, each.lParam);
  return count;
}

std::vector<HandledMessage> Doubles(unsigned int first, unsigned int last) {
  std::vector<HandledMessage> expected;
  for (unsigned int i = first; i <= last; ++i) expected.push_back(HandledMessage{'D', i, {}});
  return expected;
}

class NonThreadedWindowMessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    host::ResetInputState();
  }
  void TearDown() override {
    host::DeleteTempMaps();
    host::ResetInputState();
  }
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
};

TEST_F(NonThreadedWindowMessageQueueTest, TenMessagesArriveOnePerPostOldestFirst) {
  CQueue queue;
  ASSERT_NE(queue.GetWindowHandle(), nullptr);
  EXPECT_FALSE(IsWindowVisible(queue.m_hWnd));
  SubscribeToMessage<CDoubleMessage>(&queue);
  for (unsigned int i = 1; i <= 10; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
  ASSERT_EQ(WaitingBusPosts(queue.m_hWnd), 10u);

  MSG msg;
  for (size_t handled = 1; handled <= 10; ++handled) {
    // One dispatched post handles one message, so the count rises in step from 1 to 10; a post
    // that drained the whole queue would fail on the first pass.
    ASSERT_TRUE(PeekMessage(&msg, queue.m_hWnd, kQueuedBusMessage, kQueuedBusMessage, PM_REMOVE));
    DispatchMessage(&msg);
    EXPECT_EQ(queue.Count(), handled);
  }
  EXPECT_EQ(queue.Handled(), Doubles(1, 10));
  UnsubscribeFromMessage<CDoubleMessage>(&queue);
}

TEST_F(NonThreadedWindowMessageQueueTest, MessagesArriveInsideAMessageBoxLoop) {
  CQueue queue;
  SubscribeToMessage<CDoubleMessage>(&queue);
  ui::testing::CMessageBoxAnswer answer(VK_RETURN);
  // Published once the box is up, so that only its loop can deliver them.
  ui::testing::CInsideModalLoop publish(
      [] {
        for (unsigned int i = 1; i <= 10; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
      },
      [] { return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow())) != nullptr; }, false);
  ShowMessageBoxStrings("Title", "Text", "");
  EXPECT_TRUE(publish.HasRun());
  UnsubscribeFromMessage<CDoubleMessage>(&queue);
  EXPECT_EQ(queue.Handled(), Doubles(1, 10));
  EXPECT_EQ(queue.m_vecInsideBox, std::vector<bool>(10, true));
}

TEST_F(NonThreadedWindowMessageQueueTest, AScopedSubscriptionPurgesTheOldHandlersQueueWhenItChanges) {
  CQueue first;
  CQueue second;
  {
    CScopedSubscription<CDoubleMessage> subscription;
    subscription.Set(&first);
    PublishAsync(MakeSimple<CDoubleMessage>(1));
    EXPECT_EQ(first.GetQueueLength(), 1u);
    // Message 1 is still queued when the subscription moves, and is dropped here rather than
    // delivered late to the first handler.
    subscription.Set(&second);
    EXPECT_EQ(first.GetQueueLength(), 0u);
    PublishAsync(MakeSimple<CDoubleMessage>(2));
    EXPECT_EQ(second.GetQueueLength(), 1u);
  }
  // Gone with the subscription: the second handler's queue too, and nothing more is delivered.
  EXPECT_EQ(second.GetQueueLength(), 0u);
  PublishAsync(MakeSimple<CDoubleMessage>(3));
  // Pumping gives a leftover post its chance to be handled, so the empty lists show that messages
  // 1 and 2 were purged and message 3 found no subscriber.
  ui::testing::PumpThroughChain();
  EXPECT_TRUE(first.Handled().empty());
  EXPECT_TRUE(second.Handled().empty());
}

TEST_F(NonThreadedWindowMessageQueueTest, TheDescriptionNamesTheWindow) {
  CQueue queue;
  char expected[32];
  // The handle is cut to unsigned for %x, so on a 64-bit build only its low 32 bits appear in the
  // name.
  std::snprintf(expected, sizeof expected, "Window (%x)",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(queue.GetWindowHandle())));
  EXPECT_EQ(queue.GetName(), expected);
}

}  // namespace
