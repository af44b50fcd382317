// The proxy wait set and the subscribers served through it: order of service, one object per
// wake, changes from other threads while the thread waits, and more subscribers than one
// platform wait can take.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/testing/TestModule.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/CallbackEvent.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

namespace {

struct CTestTag {};

// The thread of the test tag. Tests that play the thread themselves never start it and call
// WaitAndProcessMessages on the test thread.
class CTestProxyThread : public CRecordingHandler<CProxyThread<CTestTag>> {
 public:
  CTestProxyThread() : CRecordingHandler<CProxyThread<CTestTag>>(nullptr) {}
  ~CTestProxyThread() override {
    if (m_bStarted) Die(10000);
    EndThreadBeforeDestruction();
    UnsubscribeFromMessage<CConfigurationChange>(this);
  }
  DWORD GetThreadNumber() const override { return 99; }
  bool StartThread() {
    m_bStarted = true;
    return Start() && IsSignalled(GetReadyEvent(), 10000);
  }
  void OnSubscribe() override { SubscribeToMessage<CConfigurationChange>(this); }
  void ThreadBody() override {
    m_threadId = std::this_thread::get_id();
    while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
  }
  std::thread::id m_threadId;
  bool m_bStarted = false;
};

// A proxied subscriber of the test tag that takes CDoubleMessage while it exists.
class CTestSubscriber : public CRecordingHandler<CProxyThreadedSubscriber<CTestTag>> {
 public:
  explicit CTestSubscriber(std::vector<int>* order = nullptr, int id = 0) : m_pOrder(order), m_nId(id) {
    SubscribeToMessage<CDoubleMessage>(this);
  }
  ~CTestSubscriber() override {
    UnsubscribeFromMessage<CDoubleMessage>(this);
    LeaveProxyThread();  // tests destroy subscribers on other threads than the proxy thread
  }
  void OnDouble(unsigned int param) override {
    if (m_pOrder) m_pOrder->push_back(m_nId);
    if (m_onDouble) m_onDouble(param);
  }
  std::vector<int>* m_pOrder;
  int m_nId;
  std::function<void(unsigned int)> m_onDouble;
};

void PublishDouble(unsigned int param) { PublishAsync(MakePooled<CDoubleMessage>(CDoubleMessage{1.0, param})); }
void PublishChange(unsigned int param) { PublishAsync(MakeSimple<CConfigurationChange>(param)); }

TEST(ProxyWaitSet, ServesTheLowestSignalledPositionFirstAcrossTheDirectPositions) {
  // 70 entries: the last ones sit beyond what one platform wait can take and signal the set's
  // wake event through their wake slot, as a proxied subscriber does.
  constexpr int kEntries = 70;
  std::vector<HANDLE> events;
  std::vector<std::unique_ptr<std::atomic<HANDLE>>> slots;
  std::vector<std::unique_ptr<CCallbackEvent>> entries;
  std::vector<int> served;
  CProxyWaitSet set;
  for (int i = 0; i < kEntries; ++i) {
    events.push_back(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    slots.push_back(std::make_unique<std::atomic<HANDLE>>(nullptr));
    entries.push_back(std::make_unique<CCallbackEvent>(events.back(), [&served, &events, i](CCallbackEvent&) {
      served.push_back(i);
      ResetEvent(events[i]);
    }));
    set.Add(entries.back().get(), slots.back().get());
  }
  auto signal = [&](int i) {
    SetEvent(events[i]);
    if (HANDLE wake = slots[i]->load()) SetEvent(wake);
  };
  for (int i : {69, 3, 65, 0, 62, 61}) signal(i);

  for (int round = 0; round < 20 && served.size() < 6; ++round) set.WaitAndDispatchOne(GetCurrentTickCount(), 0);
  EXPECT_EQ(served, (std::vector<int>{0, 3, 61, 62, 65, 69}));
  // Nothing more is served (a last look beyond the direct positions may still wake it once).
  for (int round = 0; round < 3; ++round)
    EXPECT_NE(set.WaitAndDispatchOne(GetCurrentTickCount(), 0), CProxyWaitSet::eDispatched);

  // Removing an entry moves the later ones down: position 62 is then waited on directly.
  set.Remove(entries[0].get());
  EXPECT_EQ(slots[62]->load(), nullptr);
  EXPECT_NE(slots[63]->load(), nullptr);
  for (auto& entry : entries) set.Remove(entry.get());
  for (HANDLE event : events) CloseHandle(event);
}

TEST(ProxyThread, StopBeatsItsOwnQueueWhichBeatsSubscribersInConstructionOrder) {
  CTestProxyThread thread;  // played by this test thread
  std::vector<int> order;
  CTestSubscriber first(&order, 1);
  CTestSubscriber second(&order, 2);
  CTestSubscriber third(&order, 3);
  // Subscribed last to first on the bus: the bus queues to the third first.
  UnsubscribeFromMessage<CDoubleMessage>(&first);
  UnsubscribeFromMessage<CDoubleMessage>(&second);
  SubscribeToMessage<CDoubleMessage>(&second);
  SubscribeToMessage<CDoubleMessage>(&first);
  thread.OnSubscribe();

  // One wake serves one object: the second's handler queues a message to the thread's own queue,
  // which is served before the third, and a message queued to the first meanwhile goes next.
  second.m_onDouble = [&](unsigned int param) {
    if (param == 10) {
      PublishChange(20);
      (new CMessage<CDoubleMessage>(MakePooled<CDoubleMessage>(CDoubleMessage{2.0, 11})))->Publish();
    }
  };
  PublishDouble(10);
  PublishChange(5);
  thread.WaitAndProcessMessages(0);

  EXPECT_EQ(thread.Handled(), (std::vector<HandledMessage>{{'C', 5, {}}, {'C', 20, {}}}));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 3, 3}));

  // A stop beats everything that is queued.
  PublishChange(6);
  PublishDouble(12);
  thread.Die(0);
  EXPECT_FALSE(thread.WaitAndProcessMessages(0));
  EXPECT_EQ(thread.Handled().size(), 2u);
  EXPECT_EQ(first.Count(), 2u);
}

TEST(ProxyThread, HundredSubscribersMadeAndDestroyedOnOtherThreadsAreAllServedOnItsThread) {
  // More subscribers than one platform wait takes, made on this thread while the proxy thread
  // waits, and taken out again while another thread keeps publishing to them.
  CTestProxyThread thread;
  ASSERT_TRUE(thread.StartThread());
  {
    // One made while the thread waits on the set without it, and nothing else to wake the thread.
    ASSERT_TRUE(IsSignalled(thread.GetWaitingEvent(), 10000));
    CTestSubscriber single;
    PublishDouble(0);
    EXPECT_TRUE(Eventually([&] { return single.Count() == 1; }));
  }
  std::vector<std::unique_ptr<CTestSubscriber>> subscribers;
  for (int i = 0; i < 100; ++i) subscribers.push_back(std::make_unique<CTestSubscriber>());
  EXPECT_EQ(thread.GetProxyWaitSet().GetCount(), 102u);

  PublishDouble(1);
  ASSERT_TRUE(Eventually([&] {
    for (auto& subscriber : subscribers)
      if (subscriber->Count() < 1) return false;
    return true;
  }));
  for (auto& subscriber : subscribers) EXPECT_EQ(subscriber->Handled()[0].thread, thread.m_threadId);

  std::atomic<bool> publishing{true};
  std::thread publisher([&] {
    while (publishing) PublishDouble(2);
  });
  while (!subscribers.empty()) subscribers.pop_back();
  publishing = false;
  publisher.join();
  EXPECT_EQ(thread.GetProxyWaitSet().GetCount(), 2u);

  PublishChange(7);
  EXPECT_TRUE(Eventually([&] { return thread.Count() == 1; }));
}

TEST(ProxyThread, ASubscriberMadeWithoutItsThreadSaysSo) {
  CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
  CTestSubscriber orphan;
  EXPECT_TRUE(trace.Contains("Proxied subscriber made without its thread"));
}

}  // namespace
