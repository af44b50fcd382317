#include "SharedLib/threads/ThreadedModule.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "SharedLib/testing/TestModule.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadCallbacks.h"
#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/threads/WorkerThreadStart.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

class ThreadedModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTraceThreshold(GetThreadingTraceCategory(), 0); }
  void TearDown() override {
    // Stopped, not ended where they stand: an ended module thread stays parked for the rest of
    // the process with whatever its wait held.
    m_lists.DeleteModules(CModuleLists::kNormalModules);
    m_lists.DeleteModules(CModuleLists::kPersistentModules);
    SetTraceThreshold(GetThreadingTraceCategory(), 1);
  }

  // Starts the modules as the application does and releases them together.
  void StartAll(std::initializer_list<std::shared_ptr<CThreadedModule>> modules) {
    for (const auto& module : modules) ASSERT_TRUE(m_lists.AddModule(module, CModuleLists::kNormalModules));
    m_lists.StartAllThreads();
  }

  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  CModuleLists m_lists;
};

// Lines of the capture, in order, that contain one of the texts.
std::vector<std::string> InOrder(const CTraceCapture& trace, std::initializer_list<const char*> texts) {
  std::vector<std::string> found;
  for (const std::string& line : trace.Lines())
    for (const char* text : texts)
      if (line.find(text) != std::string::npos) found.push_back(text);
  return found;
}

}  // namespace

TEST_F(ThreadedModuleTest, ModulesAreCreatedSuspendedSubscribeOnTheirOwnThreadsAndStartTogether) {
  auto first = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "First");
  auto second = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Second");
  CTestEvent gate;
  second->m_pSubscribeGate = &gate;
  ASSERT_NE(first->GetThreadHandle(), nullptr);
  EXPECT_FALSE(IsSignalled(first->GetReadyEvent(), 50));  // created, not running
  EXPECT_EQ(first->m_dwSubscribedOn, 0u);

  ASSERT_TRUE(m_lists.AddModule(first, CModuleLists::kNormalModules));
  ASSERT_TRUE(IsSignalled(first->GetReadyEvent(), 10000));
  EXPECT_EQ(first->m_dwSubscribedOn, first->GetThreadIdentifier());
  ASSERT_TRUE(m_lists.AddModule(second, CModuleLists::kPersistentModules));

  // A message published now waits: no module processes anything before all have subscribed.
  PublishAsync(MakeSimple<CDoubleMessage>(1));
  auto start = std::async(std::launch::async, [&] { m_lists.StartAllThreads(); });
  EXPECT_EQ(start.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_FALSE(first->m_bodyStarted.Wait(0));
  EXPECT_EQ(first->Count(), 0u);

  gate.Set();
  start.get();
  EXPECT_TRUE(first->m_bodyStarted.Wait());
  EXPECT_TRUE(second->m_bodyStarted.Wait());
  EXPECT_EQ(second->m_dwSubscribedOn, second->GetThreadIdentifier());
  EXPECT_TRUE(Eventually([&] { return first->Count() == 1; }));
  EXPECT_EQ(second->Count(), 0u);  // it subscribed after the message was published

  EXPECT_TRUE(m_trace.Contains("Created  threaded module \"First\" : handle = 0x"));
  EXPECT_TRUE(m_trace.Contains("Created persistent  threaded module \"Second\""));
  EXPECT_TRUE(m_trace.Contains("Starting All Threads\r\n"));
  EXPECT_TRUE(m_trace.Contains("StartProcessingEvent signalled..."));
}

TEST_F(ThreadedModuleTest, OneMessagePerWakeAndAStopBeatsWaitingMessages) {
  class CBlocking : public CTestModule {
   public:
    using CTestModule::CTestModule;
    void OnDouble(unsigned int param) override {
      if (param == 1) {
        m_entered.Set();
        m_release.Wait(INFINITE);
      }
    }
    CTestEvent m_entered, m_release;
  };
  auto module = std::make_shared<CBlocking>(m_lists.GetStartEvent(), "Blocking");
  StartAll({module});
  for (unsigned int i = 1; i <= 5; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
  ASSERT_TRUE(module->m_entered.Wait());

  EXPECT_FALSE(module->Die(0));  // told to stop; its thread has not ended yet
  module->m_release.Set();
  EXPECT_TRUE(module->Die(1000));
  // The stop came before the four waiting messages; unsubscribing at the end purged them.
  EXPECT_EQ(module->Count(), 1u);
  EXPECT_EQ(module->GetQueueLength(), 0u);
  EXPECT_TRUE(IsSignalled(module->GetFinishedEvent()));
}

TEST_F(ThreadedModuleTest, PeriodicWorkRunsOncePerPeriodHoweverManyMessagesArrive) {
  auto module = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Periodic");
  module->m_dwPeriod = 100;
  StartAll({module});
  for (int period = 1; period <= 10; ++period) {
    ASSERT_TRUE(IsSignalled(module->GetWaitingEvent(), 10000));  // in its wait, the period begun
    for (unsigned int i = 0; i < 50; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
    ASSERT_TRUE(Eventually([&] { return module->Count() == 50u * period; }));
    EXPECT_EQ(module->m_periodicRounds, period - 1);  // no time has passed: still the same period
    m_clock.Advance(100);
    ASSERT_TRUE(Eventually([&] { return module->m_periodicRounds == period; }));
    EXPECT_TRUE(module->m_bLastResult);  // the period's last dispatch processed a message
  }
  EXPECT_TRUE(module->Die(1000));
}

// Four threads flood four modules: two publish one type, so they take turns under its lock, and
// the other two a type each, so that publishers append to every queue at once. Two modules wait
// without a time-out, two with one on the driven tick.
TEST_F(ThreadedModuleTest, AFloodFromFourThreadsReachesFourModulesInOrderAndEveryMessageIsFreed) {
  class CFloodModule : public CTestModule {
   public:
    using CTestModule::CTestModule;
    void OnSubscribe() override {
      SubscribeToMessage<CDoubleMessage>(this);
      SubscribeToMessage<CConfigurationChange>(this);
      SubscribeToMessage<CUIEventMessage>(this);
    }
    void OnUnsubscribe() override {
      UnsubscribeFromMessage<CDoubleMessage>(this);
      UnsubscribeFromMessage<CConfigurationChange>(this);
      UnsubscribeFromMessage<CUIEventMessage>(this);
    }
  };
  constexpr unsigned int kPerPublisher = 10000;
  static constexpr char kTypeOf[] = "DDCU";  // by publisher
  const LONG inUse = TotalPoolBlocksInUse();
  std::vector<std::shared_ptr<CFloodModule>> modules;
  for (int i = 0; i < 4; ++i) {
    modules.push_back(std::make_shared<CFloodModule>(m_lists.GetStartEvent(), "Flood" + std::to_string(i)));
    modules.back()->m_dwPeriod = i % 2 ? 100 : INFINITE;
  }
  StartAll({modules[0], modules[1], modules[2], modules[3]});

  std::vector<std::thread> publishers;
  for (unsigned int publisher = 0; publisher < 4; ++publisher) {
    publishers.emplace_back([publisher] {
      for (unsigned int i = 0; i < kPerPublisher; ++i) {
        const unsigned int param = publisher << 24 | i;
        switch (kTypeOf[publisher]) {
          case 'D': PublishAsync(MakeSimple<CDoubleMessage>(param)); break;
          case 'C': PublishAsync(MakeSimple<CConfigurationChange>(param)); break;
          default: PublishAsync(MakeSimple<CUIEventMessage>(param)); break;
        }
      }
    });
  }
  for (std::thread& publisher : publishers) publisher.join();
  for (const auto& module : modules)
    ASSERT_TRUE(Eventually([&] { return module->Count() == 4 * kPerPublisher; }, 60000)) << module->Count();

  auto doublesOf = [](const std::vector<HandledMessage>& handled) {
    std::vector<unsigned int> doubles;
    for (const HandledMessage& message : handled)
      if (message.type == 'D') doubles.push_back(message.param);
    return doubles;
  };
  const std::vector<unsigned int> firstDoubles = doublesOf(modules[0]->Handled());
  for (const auto& module : modules) {
    const std::vector<HandledMessage> handled = module->Handled();
    unsigned int next[4] = {};
    for (const HandledMessage& message : handled) {
      const unsigned int publisher = message.param >> 24;
      ASSERT_LT(publisher, 4u);
      ASSERT_EQ(message.type, kTypeOf[publisher]);
      ASSERT_EQ(message.param & 0xFFFFFF, next[publisher]) << module->GetThreadName() << ", publisher " << publisher;
      ++next[publisher];
    }
    // The publications of one type reach every module in the one order they took its lock in.
    EXPECT_EQ(doublesOf(handled), firstDoubles) << module->GetThreadName();
  }

  m_lists.DeleteModules(CModuleLists::kNormalModules);
  modules.clear();
  EXPECT_EQ(TotalPoolBlocksInUse(), inUse);
}

TEST_F(ThreadedModuleTest, ReturnOnMessageModeLeavesTheMessageQueued) {
  std::atomic<int> stage{0};
  bool returnOnMessage = false, processedUntilStopped = false, afterStop = true, waitingAfterStop = true;
  size_t queuedAfterReturn = 0;
  auto module = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Mode", [&](CTestModule& self) {
    Eventually([&] { return self.GetQueueLength() == 1; });
    returnOnMessage = self.WaitAndProcessMessages(INFINITE, CThreadedModule::kWaitReturnOnMessage);
    queuedAfterReturn = self.GetQueueLength();
    stage = 1;
    processedUntilStopped = self.WaitAndProcessMessages(INFINITE);  // processes, then waits for the stop
    IsSignalled(self.GetWaitingEvent());
    afterStop = self.WaitAndProcessMessages(INFINITE);
    waitingAfterStop = IsSignalled(self.GetWaitingEvent());
    stage = 2;
  });
  StartAll({module});
  PublishAsync(MakeSimple<CDoubleMessage>(1));
  ASSERT_TRUE(Eventually([&] { return stage == 1; }));
  ASSERT_TRUE(Eventually([&] { return module->Count() == 1; }));
  EXPECT_TRUE(module->Die(1000));
  ASSERT_EQ(stage, 2);
  EXPECT_TRUE(returnOnMessage);
  EXPECT_EQ(queuedAfterReturn, 1u);
  EXPECT_TRUE(processedUntilStopped);
  EXPECT_FALSE(afterStop);
  EXPECT_FALSE(waitingAfterStop);  // a call after the stop does not even enter its wait
}

TEST_F(ThreadedModuleTest, AModuleWhoseBodyEndsStaysAliveUntilItIsStopped) {
  auto module = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Short", [](CTestModule&) {});
  StartAll({module});
  ASSERT_TRUE(IsSignalled(module->GetFinishedEvent(), 10000));
  EXPECT_FALSE(IsSignalled(module->GetThreadHandle(), 50));
  EXPECT_TRUE(module->Die(1000));
  EXPECT_TRUE(m_trace.WaitFor("exiting...derived class ThreadFunction() returned 0\r\n"));
}

TEST_F(ThreadedModuleTest, AddedWaitObjectsRunTheirCallbacksOnTheModuleThread) {
  CTestEvent external;
  std::atomic<DWORD> calledOn{0};
  CCallbackEvent callback(external.m_handle, [&](CCallbackEvent&) {
    calledOn = GetCurrentThreadId();
    ResetEvent(external.m_handle);
  });
  CCallbackEvent noHandle(nullptr, [](CCallbackEvent&) {});
  size_t counts[3] = {};
  auto module = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Waits", [&](CTestModule& self) {
    counts[0] = self.GetWaitObjectCount();
    self.AddWaitObject(&callback);
    self.AddWaitObject(&noHandle);
    self.AddWaitObject(&callback);  // already there: moves to the end
    counts[1] = self.GetWaitObjectCount();
    while (!self.IsStopRequested()) self.WaitAndProcessMessages(INFINITE);
    self.RemoveWaitObject(&callback);
    counts[2] = self.GetWaitObjectCount();
  });
  StartAll({module});
  external.Set();
  ASSERT_TRUE(Eventually([&] { return calledOn != 0u; }));
  EXPECT_EQ(calledOn, module->GetThreadIdentifier());
  EXPECT_TRUE(module->Die(1000));
  EXPECT_EQ(counts[0], 2u);  // the stop and queue events
  EXPECT_EQ(counts[1], 3u);
  EXPECT_EQ(counts[2], 2u);
}

// A module that hands each signalled extra wait handle to a function of the test.
class CExtraHandleModule : public CTestModule {
 public:
  using CTestModule::CTestModule;
  void OnWaitHandleSignalled(DWORD index) override {
    m_dwCalledOn = GetCurrentThreadId();
    if (m_onSignalled) m_onSignalled(index);
  }
  std::function<void(DWORD)> m_onSignalled;
  std::atomic<DWORD> m_dwCalledOn{0};
};

// Extra handles sit after the module's own objects: the lowest signalled one is handed over
// first, on the module's thread; the hook may replace the list it was called from.
TEST_F(ThreadedModuleTest, ExtraWaitHandlesCallTheHookWithTheirIndex) {
  HANDLE autoReset[3];
  for (HANDLE& handle : autoReset) handle = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  CTestEvent gate;
  CTestEvent done;
  std::vector<DWORD> indexes;
  size_t counts[3] = {};
  std::shared_ptr<CExtraHandleModule> module;
  module = std::make_shared<CExtraHandleModule>(m_lists.GetStartEvent(), "Extra", [&](CTestModule& self) {
    gate.Wait(INFINITE);
    EXPECT_TRUE(self.SetExtraWaitHandles({autoReset[0], nullptr, autoReset[1]}));
    counts[0] = self.GetWaitObjectCount();
    while (!self.IsStopRequested()) self.WaitAndProcessMessages(INFINITE);
  });
  module->m_onSignalled = [&](DWORD index) {
    indexes.push_back(index);
    if (indexes.size() == 2) {
      // From inside the hook: the list it was called from goes, a new list of one takes its place.
      module->SetExtraWaitHandles({autoReset[2]});
      counts[1] = module->GetWaitObjectCount();
    } else if (indexes.size() == 3) {
      module->SetExtraWaitHandles({});
      counts[2] = module->GetWaitObjectCount();
      done.Set();
    }
  };
  StartAll({module});
  SetEvent(autoReset[1]);
  SetEvent(autoReset[0]);
  gate.Set();
  ASSERT_TRUE(Eventually([&] { return module->m_dwCalledOn != 0u; }));
  SetEvent(autoReset[2]);
  ASSERT_TRUE(done.Wait());
  EXPECT_EQ(module->m_dwCalledOn, module->GetThreadIdentifier());
  EXPECT_TRUE(module->Die(1000));
  EXPECT_EQ(indexes, (std::vector<DWORD>{0, 2, 0}));
  EXPECT_EQ(counts[0], 4u);  // stop, queue, and the two extra handles that exist
  EXPECT_EQ(counts[1], 3u);
  EXPECT_EQ(counts[2], 2u);
  for (HANDLE handle : autoReset) CloseHandle(handle);

  // More than the wait set holds: refused, and the list is empty.
  std::vector<HANDLE> tooMany(63, autoReset[0]);
  CExtraHandleModule idle(m_lists.GetStartEvent(), "Idle");
  EXPECT_FALSE(idle.SetExtraWaitHandles(tooMany));
  EXPECT_EQ(idle.GetWaitObjectCount(), 2u);
  tooMany.pop_back();
  EXPECT_TRUE(idle.SetExtraWaitHandles(tooMany));
  EXPECT_EQ(idle.GetWaitObjectCount(), 64u);
}

TEST_F(ThreadedModuleTest, AModuleAskedToSuspendOnExitParksOnceItsBodyHasEnded) {
  auto module = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Parked");
  StartAll({module});
  module->RequestSuspendOnExit();
  ASSERT_TRUE(IsSignalled(module->GetFinishedEvent(), 10000));
  EXPECT_TRUE(m_trace.WaitFor("D <Threading> Parked Suspended\r\n"));
  EXPECT_FALSE(module->Die(50));  // parked for good, not ended
  m_lists.DeleteModules(CModuleLists::kNormalModules);
  module.reset();
  EXPECT_EQ(GetSubscriberList<CTrackedNotificationMessageData>()->GetSubscriberCount(), 0);
}

TEST_F(ThreadedModuleTest, ListsAreStoppedModuleByModuleThenDeleted) {
  m_lists.DeleteModules(CModuleLists::kNormalModules);  // an empty list logs nothing
  EXPECT_TRUE(m_trace.Matching("Die()").empty());

  auto alpha = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Alpha");
  auto beta = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Beta");
  auto gamma = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "Gamma");
  ASSERT_TRUE(m_lists.AddModule(alpha, CModuleLists::kNormalModules));
  ASSERT_TRUE(m_lists.AddModule(beta, CModuleLists::kNormalModules));
  ASSERT_TRUE(m_lists.AddModule(gamma, CModuleLists::kPersistentModules));
  m_lists.StartAllThreads();
  std::weak_ptr<CTestModule> alphaAlive = alpha, gammaAlive = gamma;
  alpha.reset();
  beta.reset();
  gamma.reset();

  m_lists.DeleteModules(CModuleLists::kNormalModules);
  EXPECT_TRUE(alphaAlive.expired());
  EXPECT_FALSE(gammaAlive.expired());
  EXPECT_EQ(InOrder(m_trace, {"Alpha thread is being told to Die().", "Beta thread is being told to Die().",
                              "Deleting module: Alpha", "Deleting module: Beta"}),
            (std::vector<std::string>{"Alpha thread is being told to Die().", "Beta thread is being told to Die().",
                                      "Deleting module: Alpha", "Deleting module: Beta"}));
  EXPECT_TRUE(m_trace.Matching("timed out on Die()").empty());
  m_lists.DeleteModules(CModuleLists::kPersistentModules);
  EXPECT_TRUE(m_trace.Contains("persistent Gamma thread is being told to Die()."));
  EXPECT_TRUE(m_trace.Contains("Deleting persistent module: Gamma"));
  EXPECT_TRUE(gammaAlive.expired());
}

// A thread never started has run nothing of its object: it is let end quietly, not parked.
TEST_F(ThreadedModuleTest, AThreadThatWasNeverStartedIsEndedWhenItsObjectGoes) {
  {
    CTestModule module(m_lists.GetStartEvent(), "Never");
    EXPECT_FALSE(module.Die(50));
  }
  EXPECT_FALSE(m_trace.Contains("destructor called with thread still active...terminating!"));
  EXPECT_FALSE(m_trace.Contains("parked"));
  EXPECT_FALSE(m_trace.Contains("Never\" handle"));  // its thread body never ran
  EXPECT_TRUE(m_trace.Contains("object deleted"));
}

// A module whose thread does not stop when told to, and is still running code of the module when
// the list deletes it: the deletion waits until the thread has parked, so the thread never runs
// on freed memory (the sanitizer build would see it).
TEST_F(ThreadedModuleTest, AModuleThatIgnoresTheStopIsNotFreedUnderItsRunningThread) {
  static std::atomic<bool> release;
  static std::atomic<int> touchedAfterRelease;
  release = false;
  touchedAfterRelease = 0;
  struct CStubborn : public CTestModule {
    CStubborn(HANDLE start)
        : CTestModule(start, "Stubborn", [this](CTestModule&) {
            m_spinning = true;
            while (!release) {
            }
            ++m_touches;  // members of the module, after the list gave up on it
            touchedAfterRelease = m_touches;
            WaitAndProcessMessages(INFINITE);
          }) {}
    std::atomic<bool> m_spinning{false};
    int m_touches = 0;
  };
  auto module = std::make_shared<CStubborn>(m_lists.GetStartEvent());
  StartAll({module});
  ASSERT_TRUE(Eventually([&] { return module->m_spinning.load(); }));
  std::weak_ptr<CStubborn> alive = module;
  module.reset();

  auto deletion = std::async(std::launch::async, [&] { m_lists.DeleteModules(CModuleLists::kNormalModules); });
  ASSERT_TRUE(m_trace.WaitFor("Stubborn thread timed out on Die() request."));
  ASSERT_TRUE(m_trace.WaitFor("destructor called with thread still active...terminating!"));
  EXPECT_EQ(deletion.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_FALSE(alive.expired());

  release = true;
  deletion.get();
  EXPECT_TRUE(alive.expired());
  EXPECT_EQ(touchedAfterRelease, 1);
  // Its body never unsubscribed; the list did it before deleting the module.
  EXPECT_EQ(GetSubscriberList<CDoubleMessage>()->GetSubscriberCount(), 0);
  EXPECT_EQ(GetSubscriberList<CTrackedNotificationMessageData>()->GetSubscriberCount(), 0);
}

TEST_F(ThreadedModuleTest, SubscribingObjectsSubscribeTheirListWhileTheirThreadRuns) {
  class CListed : public CSubscribingObject<MaxRate<CConfigurationChange, MaxRate<CUIEventMessage>>,
                                            CRecordingHandler<CThreadedModule>> {
   public:
    using CSubscribingObject::CSubscribingObject;
    std::string GetThreadName() const override { return "Listed"; }
    DWORD GetThreadNumber() const override { return 98; }
    void ThreadBody() override {
      while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
    }
  };
  auto module = std::make_shared<CListed>(m_lists.GetStartEvent());
  StartAll({module});
  EXPECT_EQ(GetSubscriberList<CConfigurationChange>()->GetSubscriberCount(), 1);
  PublishAsync(MakeSimple<CConfigurationChange>(1));
  PublishAsync(MakeSimple<CUIEventMessage>(2));
  ASSERT_TRUE(Eventually([&] { return module->Count() == 2; }));
  EXPECT_TRUE(module->Die(1000));
  EXPECT_EQ(GetSubscriberList<CConfigurationChange>()->GetSubscriberCount(), 0);
  EXPECT_EQ(GetSubscriberList<CUIEventMessage>()->GetSubscriberCount(), 0);
}

TEST_F(ThreadedModuleTest, TheModuleSetUsageAndFatalExceptionNotice) {
  class CCallbacks : public CThreadCallbacks {
   public:
    void RequestShutdown(bool fromUIThread) override { m_requests.push_back(fromUIThread); }
    std::vector<bool> m_requests;
  };
  CCallbacks callbacks;
  SetThreadCallbacks(&callbacks);
  auto a = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "SetA");
  auto b = std::make_shared<CTestModule>(m_lists.GetStartEvent(), "SetB");
  CThreadedModule::LockModuleSet();
  ASSERT_NE(CThreadedModule::GetModuleSet(), nullptr);
  EXPECT_EQ(CThreadedModule::GetModuleSet()->size(), 2u);
  CThreadedModule::UnlockModuleSet();

  a->QueueMessage(std::make_shared<CMessage<CDoubleMessage>>(MakeSimple<CDoubleMessage>(1)));
  b->QueueMessage(std::make_shared<CMessage<CUIEventMessage>>(MakeSimple<CUIEventMessage>(2)));
  CMessageDeleter<CDoubleMessage> doubles;
  CThreadedModule::PurgeAllModuleQueues(doubles);
  EXPECT_EQ(a->GetQueueLength(), 0u);
  EXPECT_EQ(b->GetQueueLength(), 1u);

  StartAll({a, b});
  DWORD user, userDelta, kernel, kernelDelta;
  EXPECT_TRUE(a->GetThreadUsage(&user, &userDelta, &kernel, &kernelDelta));
  EXPECT_GE(user, userDelta);

  a->OnFatalException();
  EXPECT_TRUE(m_trace.Contains("Fatal exception in SetA...shutting down"));
  EXPECT_TRUE(CThreadCallbacks::HasFatalExceptionOccurred());
  EXPECT_EQ(callbacks.m_requests, std::vector<bool>{false});
  SetThreadCallbacks(nullptr);

  m_lists.DeleteModules(CModuleLists::kNormalModules);
  a.reset();
  b.reset();
  CThreadedModule::LockModuleSet();
  EXPECT_EQ(CThreadedModule::GetModuleSet(), nullptr);  // deleted with its last member
  CThreadedModule::UnlockModuleSet();
}

namespace {

// A worker whose set-up on its own thread waits until the test lets it finish.
class CGatedStartThread : public CWorkerThread {
 public:
  CGatedStartThread() : CWorkerThread(nullptr) {}
  ~CGatedStartThread() override { EndThreadBeforeDestruction(); }
  DWORD GetThreadNumber() const override { return 0; }
  void OnThreadStart() override { m_gate.Wait(INFINITE); }
  DWORD ThreadFunction() override { return 0; }
  void Open() const { m_gate.Set(); }

 private:
  CTestEvent m_gate;
};

}  // namespace

TEST_F(ThreadedModuleTest, StartingAndWaitingUntilReadyTellsAThreadThatDidNotGetReadyInTime) {
  CGatedStartThread late;
  EXPECT_EQ(StartAndWaitUntilReady(late, 50), EWorkerStart::eNotReadyInTime);  // still in its set-up
  late.Open();
  EXPECT_TRUE(IsSignalled(late.GetReadyEvent(), 10000));
  EXPECT_TRUE(late.Die(10000));

  CGatedStartThread ready;
  ready.Open();
  EXPECT_EQ(StartAndWaitUntilReady(ready, 10000), EWorkerStart::eReady);
  EXPECT_TRUE(ready.Die(10000));
}
