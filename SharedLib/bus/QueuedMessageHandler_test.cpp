#include "SharedLib/bus/QueuedMessageHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SharedLib/bus/WindowedMessageHandler.h"
#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/testing/FakeWindowPoster.h"
#include "host/kernel/Wait.h"

namespace {

using CQueued = CRecordingHandler<CQueuedMessageHandler>;

bool IsSignalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

template <class T>
std::shared_ptr<const CMessageBase> MessageOf(unsigned int param) {
  return std::make_shared<CMessage<T>>(MakeSimple<T>(param));
}

class CWindowed : public CRecordingHandler<CWindowedMessageHandler> {
 public:
  WindowHandle GetWindowHandle() const override { return m_window; }
  WindowHandle m_window = nullptr;
};

}  // namespace

TEST(QueuedMessageHandler, QueueEventFollowsTheQueueAndMessagesComeOldestFirst) {
  CQueued handler;
  EXPECT_FALSE(IsSignalled(handler.GetQueueEvent()));
  EXPECT_FALSE(handler.ProcessNextMessage());
  EXPECT_FALSE(IsSignalled(handler.GetQueueEvent()));

  for (unsigned int i = 1; i <= 3; ++i) handler.QueueMessage(MessageOf<CDoubleMessage>(i));
  EXPECT_TRUE(IsSignalled(handler.GetQueueEvent()));
  EXPECT_TRUE(handler.ProcessNextMessage());
  EXPECT_TRUE(handler.ProcessNextMessage());
  EXPECT_TRUE(IsSignalled(handler.GetQueueEvent()));  // one more waits
  EXPECT_TRUE(handler.ProcessNextMessage());
  EXPECT_FALSE(IsSignalled(handler.GetQueueEvent()));
  EXPECT_FALSE(handler.ProcessNextMessage());
  EXPECT_EQ(handler.Handled(), (std::vector<HandledMessage>{{'D', 1, {}}, {'D', 2, {}}, {'D', 3, {}}}));
}

TEST(QueuedMessageHandler, PurgeRemovesOneTypeAndResetsTheEventOnlyWhenEmpty) {
  CQueued handler;
  handler.QueueMessage(MessageOf<CDoubleMessage>(1));
  handler.QueueMessage(MessageOf<CUIEventMessage>(2));
  handler.QueueMessage(MessageOf<CDoubleMessage>(3));
  handler.QueueMessage(MessageOf<CUIEventMessage>(4));

  CMessageDeleter<CDoubleMessage> doubles;
  handler.PurgeQueue(doubles);
  EXPECT_EQ(handler.GetQueueLength(), 2u);
  EXPECT_TRUE(IsSignalled(handler.GetQueueEvent()));

  CMessageDeleter<CUIEventMessage> events;
  CQueued copy;
  copy.QueueMessage(MessageOf<CUIEventMessage>(5));
  copy.PurgeQueue(events);
  EXPECT_FALSE(IsSignalled(copy.GetQueueEvent()));

  while (handler.ProcessNextMessage()) {
  }
  EXPECT_EQ(handler.Handled(), (std::vector<HandledMessage>{{'U', 2, {}}, {'U', 4, {}}}));
}

TEST(QueuedMessageHandler, DestroyingAHandlerFreesWhatOnlyItHeld) {
  PublishAsync(MakeSimple<CDoubleMessage>(0));
  const LONG inUse = TotalPoolBlocksInUse();
  {
    CQueued handler;
    SubscribeToMessage<CDoubleMessage>(&handler);
    for (unsigned int i = 0; i < 100; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
    UnsubscribeFromMessage<CDoubleMessage>(&handler);
    handler.QueueMessage(MessageOf<CUIEventMessage>(1));
    EXPECT_GT(TotalPoolBlocksInUse(), inUse);
  }
  EXPECT_EQ(TotalPoolBlocksInUse(), inUse);
}

// Two publishers append two types while the owner takes messages on its own thread, woken by the
// queue event, and a third thread unsubscribes one type, purging it from the queue under way.
TEST(QueuedMessageHandler, APurgeWhilePublishersAppendAndTheOwnerTakesKeepsTheOtherTypeWholeAndInOrder) {
  constexpr unsigned int kCount = 20000;
  class COwned : public CQueued {
   public:
    using CQueued::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) override {
      CQueued::ProcessMessage(payload);
      if (payload->m_Param == kCount) m_bEnd = true;
    }
    bool m_bEnd = false;  // the owner thread's own
  };
  PublishAsync(MakeSimple<CDoubleMessage>(0));
  const LONG inUse = TotalPoolBlocksInUse();
  {
    COwned handler;
    SubscribeToMessage<CDoubleMessage>(&handler);
    SubscribeToMessage<CConfigurationChange>(&handler);
    bool wokenWhenDue = true;
    std::thread owner([&] {
      while (!handler.m_bEnd) {
        if (WaitForSingleObject(handler.GetQueueEvent(), 10000) != WAIT_OBJECT_0) {
          wokenWhenDue = false;  // a message waits and its event was lost
          break;
        }
        handler.ProcessNextMessage();
      }
    });
    std::thread doubles([] {
      for (unsigned int i = 0; i < kCount; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
    });
    std::thread changes([] {
      for (unsigned int i = 0; i < kCount; ++i) PublishAsync(MakeSimple<CConfigurationChange>(i));
    });
    while (handler.Count() < kCount / 4) std::this_thread::yield();
    UnsubscribeFromMessage<CDoubleMessage>(&handler);
    doubles.join();
    changes.join();
    PublishAsync(MakeSimple<CConfigurationChange>(kCount));  // the last one
    owner.join();
    ASSERT_TRUE(wokenWhenDue);

    unsigned int nextChange = 0;
    long lastDouble = -1;
    for (const HandledMessage& handled : handler.Handled()) {
      if (handled.type == 'C') {
        ASSERT_EQ(handled.param, nextChange++);
      } else {
        ASSERT_GT(static_cast<long>(handled.param), lastDouble);  // each at most once, in order
        lastDouble = handled.param;
      }
    }
    EXPECT_EQ(nextChange, kCount + 1);
    EXPECT_EQ(handler.GetQueueLength(), 0u);
    EXPECT_FALSE(IsSignalled(handler.GetQueueEvent()));
    UnsubscribeFromMessage<CConfigurationChange>(&handler);
  }
  EXPECT_EQ(TotalPoolBlocksInUse(), inUse);  // every message taken or purged was freed
}

// One message at a time, each handled on the owner's thread before the next is published: the
// publisher's set and the owner's reset meet on every message, and the event must end reset
// after each one, without a wait that misses its message.
TEST(QueuedMessageHandler, HandOffsOneAtATimeEachLeaveTheEventReset) {
  constexpr unsigned int kCount = 20000;
  CQueued handler;
  SubscribeToMessage<CConfigurationChange>(&handler);
  std::atomic<bool> lostWake{false};
  std::thread owner([&] {
    while (handler.Count() < kCount) {
      if (WaitForSingleObject(handler.GetQueueEvent(), 10000) != WAIT_OBJECT_0) {
        lostWake = true;
        break;
      }
      handler.ProcessNextMessage();
    }
  });
  unsigned int leftSet = 0;
  for (unsigned int i = 0; i < kCount && !lostWake; ++i) {
    PublishAsync(MakeSimple<CConfigurationChange>(i));
    while (handler.Count() <= i && !lostWake) std::this_thread::yield();
    // The owner resets before it handles: once the message is counted, nothing may set it again.
    if (IsSignalled(handler.GetQueueEvent())) ++leftSet;
  }
  owner.join();
  UnsubscribeFromMessage<CConfigurationChange>(&handler);
  EXPECT_FALSE(lostWake);
  EXPECT_EQ(leftSet, 0u);
  EXPECT_EQ(handler.GetQueueLength(), 0u);
}

class WindowedMessageHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { SubscribeToMessage<CDoubleMessage>(&m_handler); }
  void TearDown() override { UnsubscribeFromMessage<CDoubleMessage>(&m_handler); }

  CFakeWindowPoster m_poster;
  CWindowed m_handler;
};

TEST_F(WindowedMessageHandlerTest, WithoutAWindowNothingIsQueuedOrPosted) {
  PublishAsync(MakeSimple<CDoubleMessage>(1));
  WindowHandle window = m_poster.CreateWindowFor(&m_handler);
  m_handler.m_window = window;
  m_poster.DestroyWindow(window);  // the handle remains, the window does not
  PublishAsync(MakeSimple<CDoubleMessage>(2));
  EXPECT_EQ(m_handler.GetQueueLength(), 0u);
  EXPECT_EQ(m_poster.CountPosts(), 0u);
}

// The window message says only that a message was queued: 0x9000 to the handler's window, the
// queued message's address as wParam and 0 as lParam.
TEST_F(WindowedMessageHandlerTest, EachQueuedMessagePostsOneWindowMessageCarryingItsAddress) {
  m_handler.m_window = m_poster.CreateWindowFor(&m_handler);
  std::shared_ptr<const CMessageBase> message = MessageOf<CDoubleMessage>(1);
  m_handler.QueueMessage(message);
  PublishAsync(MakeSimple<CDoubleMessage>(2));
  std::deque<CFakeWindowPoster::Post> posts = m_poster.PostsMade();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].window, m_handler.m_window);
  EXPECT_EQ(posts[0].message, 0x9000u);
  EXPECT_EQ(posts[0].wParam, reinterpret_cast<UINT_PTR>(message.get()));
  EXPECT_EQ(posts[0].lParam, 0);
  EXPECT_EQ(posts[1].message, 0x9000u);
}

TEST_F(WindowedMessageHandlerTest, EachPostProcessesOneMessageAndSurplusPostsAfterAPurgeDoNothing) {
  m_handler.m_window = m_poster.CreateWindowFor(&m_handler);
  for (unsigned int i = 1; i <= 4; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
  ASSERT_EQ(m_poster.CountPosts(), 4u);

  // Two are purged while their posts wait: the four posts deliver the other two once each.
  m_handler.QueueMessage(MessageOf<CUIEventMessage>(9));  // queued without a post of its own
  UnsubscribeFromMessage<CDoubleMessage>(&m_handler);
  SubscribeToMessage<CDoubleMessage>(&m_handler);
  PublishAsync(MakeSimple<CDoubleMessage>(5));
  m_poster.RunUIThread();
  ASSERT_TRUE(m_poster.WaitUntilDelivered());
  EXPECT_EQ(m_handler.Handled(), (std::vector<HandledMessage>{{'U', 9, {}}, {'D', 5, {}}}));
  for (const HandledMessage& handled : m_handler.Handled()) EXPECT_EQ(handled.thread, m_poster.GetUIThreadId());
}

TEST_F(WindowedMessageHandlerTest, AFailedPostLeavesTheWindowOneMessageBehind) {
  m_handler.m_window = m_poster.CreateWindowFor(&m_handler);
  m_poster.RunUIThread();
  m_poster.SetPostsFail(true);
  PublishAsync(MakeSimple<CDoubleMessage>(1));
  EXPECT_EQ(m_handler.GetQueueLength(), 1u);  // queued all the same
  m_poster.SetPostsFail(false);

  PublishAsync(MakeSimple<CDoubleMessage>(2));
  ASSERT_TRUE(m_poster.WaitUntilDelivered());
  EXPECT_EQ(m_handler.Handled(), (std::vector<HandledMessage>{{'D', 1, {}}}));
  PublishAsync(MakeSimple<CDoubleMessage>(3));
  ASSERT_TRUE(m_poster.WaitUntilDelivered());
  EXPECT_EQ(m_handler.Handled(), (std::vector<HandledMessage>{{'D', 1, {}}, {'D', 2, {}}}));
  EXPECT_EQ(m_handler.GetQueueLength(), 1u);
}
