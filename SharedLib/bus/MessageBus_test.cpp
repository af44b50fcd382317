#include "SharedLib/bus/MessageBus.h"

#include <gtest/gtest.h>

#include <future>

#include "SharedLib/bus/MachinePositionPublishing.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/WindowedMessageHandler.h"
#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/testing/FakeWindowPoster.h"

namespace {

using CQueued = CRecordingHandler<CQueuedMessageHandler>;
using CTrigger = CRecordingHandler<CMessageTrigger>;

class CWindowed : public CRecordingHandler<CWindowedMessageHandler> {
 public:
  WindowHandle GetWindowHandle() const override { return m_window; }
  WindowHandle m_window = nullptr;
};

// Subscribes the handler to the three test types for the life of the object.
template <class... T>
struct Subscription {
  explicit Subscription(CMessageInterface* handler) : m_pHandler(handler) { (SubscribeToMessage<T>(handler), ...); }
  ~Subscription() { (UnsubscribeFromMessage<T>(m_pHandler), ...); }
  CMessageInterface* m_pHandler;
};

// A payload whose destruction the test can see.
std::shared_ptr<const CDoubleMessage> TrackedPayload(unsigned int param, bool* destroyed) {
  return std::shared_ptr<const CDoubleMessage>(new CDoubleMessage{0.0, param}, [destroyed](const CDoubleMessage* p) {
    *destroyed = true;
    delete p;
  });
}

}  // namespace

// A handler class named as a real one is; at global scope, so its name has no qualification.
class CPlanViewMap : public CNullMessageInterface {};

TEST(MessageBus, AsynchronousPublicationReachesQueuedWindowedAndTriggerHandlers) {
  CFakeWindowPoster poster;
  CQueued queued;
  CWindowed windowed;
  CTrigger trigger;
  windowed.m_window = poster.CreateWindowFor(&windowed);
  Subscription<CDoubleMessage> s1(&queued), s2(&windowed), s3(&trigger);

  PublishAsync(MakeSimple<CDoubleMessage>(7));

  // The trigger handled it at once on this thread; the queue holds it for its owner.
  ASSERT_EQ(trigger.Count(), 1u);
  EXPECT_EQ(trigger.Handled()[0].thread, std::this_thread::get_id());
  EXPECT_EQ(queued.Count(), 0u);
  EXPECT_TRUE(queued.ProcessNextMessage());
  ASSERT_EQ(queued.Count(), 1u);
  EXPECT_EQ(queued.Handled()[0].param, 7u);

  // The windowed handler posted exactly one 0x9000, which processed exactly one message on the UI thread.
  ASSERT_EQ(poster.CountPosts(), 1u);
  EXPECT_EQ(poster.PostsMade()[0].message, 0x9000u);
  EXPECT_EQ(poster.PostsMade()[0].lParam, 0);
  EXPECT_EQ(windowed.Count(), 0u);
  poster.RunUIThread();
  ASSERT_TRUE(poster.WaitUntilDelivered());
  ASSERT_EQ(windowed.Count(), 1u);
  EXPECT_EQ(windowed.Handled()[0].thread, poster.GetUIThreadId());
  EXPECT_EQ(windowed.GetQueueLength(), 0u);
}

TEST(MessageBus, SynchronousPublicationRunsEveryHandlerOnThePublishingThreadUnderTheTypeLock) {
  class CLockProbe : public CRecordingHandler<CQueuedMessageHandler> {
   public:
    using CRecordingHandler::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CUIEventMessage> payload) override {
      // Another thread cannot take the type's lock while the handler runs.
      m_bLockFree = std::async(std::launch::async, [] {
                      CCriticalSection& lock = CMessage<CUIEventMessage>::GetTypeLock();
                      if (!lock.try_lock()) return false;
                      lock.unlock();
                      return true;
                    }).get();
      CRecordingHandler::ProcessMessage(payload);
    }
    bool m_bLockFree = true;
  };
  CLockProbe first, second;
  CQueued third;
  Subscription<CUIEventMessage> s1(&first), s2(&second), s3(&third);

  PublishSync(MakeSimple<CUIEventMessage>(3));

  for (auto* handler : {static_cast<CQueued*>(&first), static_cast<CQueued*>(&second), &third}) {
    ASSERT_EQ(handler->Count(), 1u);
    EXPECT_EQ(handler->Handled()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(handler->GetQueueLength(), 0u);  // bypasses the queues
  }
  EXPECT_FALSE(first.m_bLockFree);
  EXPECT_FALSE(second.m_bLockFree);
}

TEST(MessageBus, UnsubscribingPurgesOnlyThatTypeAndKeepsTheRestInOrder) {
  CQueued handler;
  Subscription<CConfigurationChange, CUIEventMessage> keep(&handler);
  SubscribeToMessage<CDoubleMessage>(&handler);
  PublishAsync(MakeSimple<CDoubleMessage>(1));
  PublishAsync(MakeSimple<CConfigurationChange>(2));
  PublishAsync(MakeSimple<CDoubleMessage>(3));
  PublishAsync(MakeSimple<CUIEventMessage>(4));
  PublishAsync(MakeSimple<CConfigurationChange>(5));

  UnsubscribeFromMessage<CDoubleMessage>(&handler);
  PublishAsync(MakeSimple<CDoubleMessage>(6));  // no longer reaches it

  while (handler.ProcessNextMessage()) {
  }
  EXPECT_EQ(handler.Handled(), (std::vector<HandledMessage>{{'C', 2, {}}, {'U', 4, {}}, {'C', 5, {}}}));

  // Unsubscribing a handler that is not listed changes nothing and still purges the type.
  CQueued other;
  other.QueueMessage(std::make_shared<CMessage<CDoubleMessage>>(MakeSimple<CDoubleMessage>(9)));
  UnsubscribeFromMessage<CDoubleMessage>(&other);
  EXPECT_EQ(other.GetQueueLength(), 0u);
  EXPECT_EQ(GetSubscriberList<CDoubleMessage>()->GetSubscriberCount(), 0);
}

TEST(MessageBus, PublicationWithoutSubscribersFreesEverythingAtOnce) {
  PublishAsync(MakeSimple<CDoubleMessage>(0));  // lets the pools grow to what a publication needs
  const LONG inUse = TotalPoolBlocksInUse();

  bool destroyed = false;
  PublishAsync(TrackedPayload(1, &destroyed));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(TotalPoolBlocksInUse(), inUse);

  destroyed = false;
  PublishSync(TrackedPayload(2, &destroyed));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(TotalPoolBlocksInUse(), inUse);
}

TEST(MessageBus, MessageLivesUntilTheLastQueueLetsGoAndAKeptPayloadLivesLonger) {
  class CKeeper : public CQueued {
   public:
    using CQueued::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CDoubleMessage> payload) override { m_pKept = payload; }
    std::shared_ptr<const CDoubleMessage> m_pKept;
  };
  // A message whose own destruction the test can see, apart from its payload's. Watching the
  // message itself, not the pools' totals, keeps the test blind to whatever other threads of the
  // process publish meanwhile.
  class CTrackedMessage : public CMessage<CDoubleMessage> {
   public:
    CTrackedMessage(std::shared_ptr<const CDoubleMessage> payload, bool* destroyed)
        : CMessage<CDoubleMessage>(std::move(payload)), m_pDestroyed(destroyed) {}
    ~CTrackedMessage() override { *m_pDestroyed = true; }
    bool* m_pDestroyed;
  };
  CQueued a, b;
  CKeeper keeper;
  Subscription<CDoubleMessage> s1(&a), s2(&b), s3(&keeper);
  bool messageDestroyed = false;
  bool payloadDestroyed = false;
  (new CTrackedMessage(TrackedPayload(1, &payloadDestroyed), &messageDestroyed))->Publish();

  ASSERT_TRUE(a.ProcessNextMessage());
  ASSERT_TRUE(keeper.ProcessNextMessage());
  EXPECT_FALSE(messageDestroyed);  // b still holds the message
  ASSERT_TRUE(b.ProcessNextMessage());
  EXPECT_TRUE(messageDestroyed);
  EXPECT_FALSE(payloadDestroyed);  // the message is gone, the kept payload is not
  keeper.m_pKept.reset();
  EXPECT_TRUE(payloadDestroyed);
}

TEST(MessageBus, APayloadMadeInsideItsMessageTakesOneBlockThatLivesWhileAnyoneKeepsThePayload) {
  class CKeeper : public CQueued {
   public:
    using CQueued::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CDoubleMessage> payload) override {
      CQueued::ProcessMessage(payload);
      m_pKept = std::move(payload);
    }
    std::shared_ptr<const CDoubleMessage> m_pKept;
  };
  CQueued other;
  CKeeper keeper;
  CTrigger trigger;
  Subscription<CDoubleMessage> s1(&other), s2(&keeper), s3(&trigger);
  const auto handleAll = [&] {
    while (other.ProcessNextMessage() || keeper.ProcessNextMessage()) {
    }
  };
  PublishNew<CDoubleMessage>(CDoubleMessage{0.0, 0});  // lets the pools grow to what a publication needs
  handleAll();
  keeper.m_pKept.reset();
  const LONG inUse = TotalPoolBlocksInUse();

  for (const bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "queued");
    const unsigned int param = synchronous ? 9 : 7;
    if (synchronous)
      (new CInlineMessage<CDoubleMessage>(CDoubleMessage{2.5, param}))->PublishSynchronous();
    else
      PublishNew<CDoubleMessage>(CDoubleMessage{2.5, param});
    handleAll();
    EXPECT_EQ(other.Handled().back().param, param);
    EXPECT_EQ(keeper.Handled().back().param, param);
    EXPECT_EQ(trigger.Handled().back().param, param);
    // Every handler has let go but the keeper: its payload holds the one block of message,
    // payload and count.
    ASSERT_NE(keeper.m_pKept, nullptr);
    EXPECT_EQ(keeper.m_pKept->m_Event, 2.5);
    EXPECT_EQ(TotalPoolBlocksInUse(), inUse + 1);
    keeper.m_pKept.reset();
    EXPECT_EQ(TotalPoolBlocksInUse(), inUse);
  }
}

TEST(MessageBus, SubscribingTwiceListsOnceAndDeliversOnce) {
  CTrigger handler;
  SubscribeToMessage<CDoubleMessage>(&handler);
  SubscribeToMessage<CDoubleMessage>(&handler);
  EXPECT_EQ(GetSubscriberList<CDoubleMessage>()->GetSubscriberCount(), 1);
  PublishAsync(MakeSimple<CDoubleMessage>(1));
  EXPECT_EQ(handler.Count(), 1u);
  UnsubscribeFromMessage<CDoubleMessage>(&handler);
}

TEST(MessageBus, HandlersMayPublishAndSubscribeTheirOwnTypeOnThePublishingThread) {
  // A handler that publishes the same type synchronously (the type's lock is re-entrant) and
  // subscribes a newcomer, whom the running walk then reaches.
  class CNested : public CRecordingHandler<CQueuedMessageHandler> {
   public:
    using CRecordingHandler::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CDoubleMessage> payload) override {
      CRecordingHandler::ProcessMessage(payload);
      if (payload->m_Param == 1) {
        SubscribeToMessage<CDoubleMessage>(m_pNewcomer);
        PublishSync(MakeSimple<CDoubleMessage>(2));
      }
    }
    CMessageInterface* m_pNewcomer = nullptr;
  };
  CNested nested;
  CTrigger newcomer;
  nested.m_pNewcomer = &newcomer;
  SubscribeToMessage<CDoubleMessage>(&nested);

  PublishSync(MakeSimple<CDoubleMessage>(1));

  EXPECT_EQ(nested.Handled(), (std::vector<HandledMessage>{{'D', 1, {}}, {'D', 2, {}}}));
  // Reached by the nested publication and then, later in the same walk, by the first one.
  EXPECT_EQ(newcomer.Handled(), (std::vector<HandledMessage>{{'D', 2, {}}, {'D', 1, {}}}));
  UnsubscribeFromMessage<CDoubleMessage>(&nested);
  UnsubscribeFromMessage<CDoubleMessage>(&newcomer);
}

TEST(MessageBus, HasSubscribersDiscountsTheBaseline) {
  using CTagged = CTypeTaggedMessage<CValveSpeedTestModeHorizontalCorrectionTagClass, double>;
  CQueuedMessageHandler cache, consumer;
  EXPECT_FALSE(HasSubscribers<CTagged>());
  SubscribeToMessage<CTagged>(&cache);
  IncrementSubscriberBaseline<CTagged>();
  EXPECT_FALSE(HasSubscribers<CTagged>());
  SubscribeToMessage<CTagged>(&consumer);
  EXPECT_TRUE(HasSubscribers<CTagged>());
  UnsubscribeFromMessage<CTagged>(&consumer);
  EXPECT_FALSE(HasSubscribers<CTagged>());
  UnsubscribeFromMessage<CTagged>(&cache);
  DecrementSubscriberBaseline<CTagged>();
}

TEST(MessageBus, SuspendedMachinePositionsAreFreedUndeliveredAndNotDeliveredLate) {
  class CPositions : public CMessageTrigger {
   public:
    using CMessageTrigger::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CMachinePosition>) override { ++m_count; }
    int m_count = 0;
  };
  CPositions positions;
  CQueuedMessageHandler queued;
  SubscribeToMessage<CMachinePosition>(&positions);
  SubscribeToMessage<CMachinePosition>(&queued);
  (new CMessage<CMachinePosition>(nullptr))->Publish();
  ASSERT_EQ(positions.m_count, 1);
  ASSERT_TRUE(queued.ProcessNextMessage());
  const LONG inUse = TotalPoolBlocksInUse();

  SuspendMachinePositionPublishing();
  (new CMessage<CMachinePosition>(nullptr))->Publish();
  (new CMessage<CMachinePosition>(nullptr))->PublishSynchronous();
  EXPECT_EQ(positions.m_count, 1);
  EXPECT_EQ(queued.GetQueueLength(), 0u);
  EXPECT_EQ(TotalPoolBlocksInUse(), inUse);

  ResumeMachinePositionPublishing();
  EXPECT_EQ(queued.GetQueueLength(), 0u);
  (new CMessage<CMachinePosition>(nullptr))->Publish();
  EXPECT_EQ(positions.m_count, 2);
  EXPECT_EQ(queued.GetQueueLength(), 1u);
  UnsubscribeFromMessage<CMachinePosition>(&positions);
  UnsubscribeFromMessage<CMachinePosition>(&queued);
}

TEST(MessageBus, PoolsStayFlatUnderALongPublishLoop) {
  CQueued queued;
  CTrigger trigger;
  Subscription<CDoubleMessage, CUIEventMessage> s1(&queued), s2(&trigger);
  auto round = [&](unsigned int i) {
    for (int burst = 0; burst < 40; ++burst) PublishAsync(MakeSimple<CDoubleMessage>(i));
    PublishSync(MakeSimple<CUIEventMessage>(i));
    while (queued.ProcessNextMessage()) {
    }
  };
  for (unsigned int i = 0; i < 50; ++i) round(i);  // the pools grow to the working set
  const LONG made = TotalPoolBlocksMade();
  const LONG inUse = TotalPoolBlocksInUse();
  for (unsigned int i = 0; i < 5000; ++i) round(i);
  EXPECT_EQ(TotalPoolBlocksMade(), made);
  EXPECT_EQ(TotalPoolBlocksInUse(), inUse);
  EXPECT_EQ(queued.Count(), 5050u * 41);
}

TEST(MessageBus, NameOfAHandlerIsItsClassName) {
  CPlanViewMap map;
  EXPECT_EQ(map.GetName(), "CPlanViewMap");
  CNullMessageInterface null;
  EXPECT_EQ(null.GetName(), "CNullMessageInterface");
}
