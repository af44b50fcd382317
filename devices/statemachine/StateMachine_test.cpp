#include "devices/statemachine/StateMachine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"

namespace {

constexpr int64_t kMs = 1000;

// A source that keeps a tick list and a frame list and records every request.
class TestSource : public ST_Source {
 public:
  ST_SubscriptionList ticks{1};
  ST_SubscriptionList frames{2};
  std::vector<int> requests;
  void Subscribe(int kind, ST_Subscription* node) override {
    if (kind == kListTicks) ticks.Subscribe(kind, node);
    else if (kind == kListCANFrames)
      frames.Subscribe(kind, node);
    else ST_Source::Subscribe(kind, node);
  }
  int Control(ST_Record& record) override {
    requests.push_back(record.kind);
    return ST_Source::Control(record);
  }
};

// Records what its children report.
class Parent : public ST_State {
 public:
  std::vector<std::pair<ST_State*, unsigned>> events;
  void OnEvent(int64_t, ST_State* from, unsigned event) override { events.emplace_back(from, event); }
};

// A state that finishes on the first frame with the identifier it waits for.
class FrameWaiter : public ST_State1<BB_CanFrameSub> {
 public:
  explicit FrameWaiter(uint32_t id) : m_id(id) {}
  int seen = 0;
  std::function<void()> onFrame;
  unsigned HandleCANFrame(const BB_CanFrameRecord& frame) override {
    ++seen;
    if (onFrame) onFrame();
    return frame.id == m_id ? kEventDone : kEventNone;
  }

 private:
  uint32_t m_id;
};

BB_CanFrameRecord Frame(int64_t time, uint32_t id) {
  BB_CanFrameRecord r{};
  r.kind = kControlSendCANFrame, r.time = time, r.id = id;
  return r;
}

// A state that finishes inside Start with a fixed event.
class Immediate : public ST_State {
 public:
  explicit Immediate(unsigned event) : m_event(event) {}
  int starts = 0;
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override {
    ST_State::Start(now, parent, source);
    ++starts;
    return m_event;
  }

 private:
  unsigned m_event;
};

TEST(StateMachineTimer, OneShotAndPeriodicChecks) {
  ST_Timer once;
  once.SetDuration(100);
  once.Arm(1000);
  EXPECT_FALSE(once.CheckOnce(1099));
  EXPECT_TRUE(once.CheckOnce(1100));
  EXPECT_FALSE(once.CheckOnce(5000));  // disarmed after firing

  ST_Timer periodic;
  periodic.SetDuration(100);
  periodic.Arm(0);
  EXPECT_TRUE(periodic.CheckPeriodic(150));
  EXPECT_FALSE(periodic.CheckPeriodic(249));  // re-armed at 150 + 100
  EXPECT_TRUE(periodic.CheckPeriodic(250));

  ST_Timer never;
  never.Arm(0);  // duration never: the deadline is never
  EXPECT_FALSE(never.CheckOnce(kNever - 1));
  EXPECT_FALSE(never.CheckPeriodic(kNever - 1));
}

TEST(StateMachineDispatch, NewestFirstAndUnsubscribingDuringDispatch) {
  TestSource source;
  Parent parent;
  FrameWaiter a(1), b(2), c(3);
  a.Start(0, &parent, &source);
  b.Start(0, &parent, &source);
  c.Start(0, &parent, &source);
  std::vector<char> order;
  a.onFrame = [&] { order.push_back('a'); };
  b.onFrame = [&] { order.push_back('b'); };
  // c, called first, unsubscribes itself and b: b is not visited, a still is.
  c.onFrame = [&] {
    order.push_back('c');
    c.Stop(0);
    b.Stop(0);
  };
  source.frames.Dispatch(Frame(5, 9));
  EXPECT_EQ(std::string(order.begin(), order.end()), "ca");
  EXPECT_EQ(source.frames.Count(), 1u);

  // A finishing handler reaches the parent once through its subscription; a parent that stops
  // the child from OnEvent leaves the list empty mid-dispatch.
  struct Stopper : Parent {
    void OnEvent(int64_t now, ST_State* from, unsigned event) override {
      Parent::OnEvent(now, from, event);
      from->Stop(now);
    }
  } stopper;
  a.onFrame = nullptr;
  a.Start(0, &stopper, &source);
  source.frames.Dispatch(Frame(6, 1));
  ASSERT_EQ(stopper.events.size(), 1u);
  EXPECT_EQ(stopper.events[0].first, &a);
  EXPECT_EQ(stopper.events[0].second, unsigned{kEventDone});
  EXPECT_TRUE(source.frames.IsEmpty());
}

TEST(StateMachineDispatch, StateDestroyedWhileSubscribedLeavesTheListSound) {
  TestSource source;
  {
    FrameWaiter w(1);
    w.Start(0, nullptr, &source);  // no parent: its event is swallowed
    source.frames.Dispatch(Frame(1, 1));
    EXPECT_EQ(source.frames.Count(), 1u);
  }
  EXPECT_TRUE(source.frames.IsEmpty());
  source.frames.Dispatch(Frame(2, 1));
}

TEST(StateMachineDispatch, ListLinesGoToTheEngineCategory) {
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};
  SetTraceThreshold(StateMachineTraceCategory(), 0);
  TestSource source;
  FrameWaiter w(1);
  w.Start(0, nullptr, &source);
  w.Stop(0);
  w.Stop(0);  // unsubscribing an unlinked node only logs
  SetTraceThreshold(StateMachineTraceCategory(), 1);
  EXPECT_EQ(lines.Count("NewList: List"), 2u);
  EXPECT_EQ(lines.Count("Subscribe: List"), 1u);
  EXPECT_EQ(lines.Count("Unsubscribe: Node"), 2u);
}

TEST(StateMachineSource, UnhandledKindsTravelUpAndFailAtTheEnd) {
  TestSource top;
  ST_Source middle(&top);
  ST_Source bottom(&middle);
  FrameWaiter w(1);
  w.Start(0, nullptr, &bottom);
  EXPECT_EQ(top.frames.Count(), 1u);
  BB_AddressRecord r{};
  r.kind = kControlReadAddresses;
  EXPECT_EQ(bottom.Control(r), -1);
  EXPECT_EQ(top.requests, std::vector<int>{kControlReadAddresses});
}

class PolledState : public ST_State2<ST_TickSub, BB_GlobalRef<kControlJ1939VersionPoll>> {
 public:
  unsigned HandleTick(int64_t) override { return 0; }
};

TEST(StateMachineSource, GlobalReferenceTakenAtStartReleasedAtStop) {
  struct RefSource : ST_Source {
    std::vector<int> flags;
    int Control(ST_Record& r) override {
      if (r.kind == kControlJ1939VersionPoll) flags.push_back(static_cast<const BB_GlobalRefRecord&>(r).acquire);
      return 0;
    }
  } source;
  PolledState s;
  s.Start(0, nullptr, &source);
  s.Stop(1);
  s.Stop(2);  // a second stop releases nothing
  EXPECT_EQ(source.flags, (std::vector<int>{1, 0}));
}

TEST(StateMachineSleep, FinishesOneDurationAfterStartAndNeverWithNever) {
  TestSource source;
  Parent parent;
  ST_SleepState sleep(300 * kMs);
  EXPECT_EQ(sleep.Start(1000 * kMs, &parent, &source), 0u);
  source.ticks.Dispatch(1299 * kMs);
  EXPECT_TRUE(parent.events.empty());
  source.ticks.Dispatch(1300 * kMs);
  ASSERT_EQ(parent.events.size(), 1u);
  EXPECT_EQ(parent.events[0].second, kEventDone);
  sleep.Stop(1300 * kMs);
  EXPECT_TRUE(source.ticks.IsEmpty());

  // Restarted later, it re-arms from the new start.
  sleep.Start(5000 * kMs, &parent, &source);
  source.ticks.Dispatch(5299 * kMs);
  EXPECT_EQ(parent.events.size(), 1u);
  source.ticks.Dispatch(5300 * kMs);
  EXPECT_EQ(parent.events.size(), 2u);
  sleep.Stop(0);

  ST_SleepState forever;
  forever.Start(0, &parent, &source);
  source.ticks.Dispatch(kNever - 1);
  EXPECT_EQ(parent.events.size(), 2u);
}

TEST(StateMachineFunction, ReturnsTheBoundResultOrFailsUnbound) {
  ST_FunctionState none;
  EXPECT_EQ(none.Start(0, nullptr, nullptr), kEventFailed);

  struct Owner {
    int calls = 0;
    unsigned Run(int64_t, ST_FunctionState*) { return ++calls == 1 ? 7u : 0u; }
  } owner;
  ST_FunctionState f(ST_FunctionState::Function::Bind<Owner, &Owner::Run>(&owner));
  EXPECT_EQ(f.Start(0, nullptr, nullptr), 7u);  // other codes pass through
  EXPECT_EQ(f.Start(0, nullptr, nullptr), 0u);
  EXPECT_TRUE(f.IsActive());
}

TEST(StateMachineSequence, RunsStatesInOrderAndSkipsThoseDoneAtStart) {
  TestSource source;
  Parent parent;
  ST_SleepState first(100 * kMs), third(100 * kMs);
  Immediate second(kEventDone);
  ST_SequentialStateList list({&first, &second, &third});
  EXPECT_EQ(list.Start(0, &parent, &source), 0u);
  source.ticks.Dispatch(100 * kMs);
  // The second finished inside its Start: the third is already running in the same call.
  EXPECT_EQ(second.starts, 1);
  EXPECT_TRUE(third.IsActive());
  EXPECT_FALSE(first.IsActive());
  EXPECT_TRUE(parent.events.empty());
  source.ticks.Dispatch(200 * kMs);
  ASSERT_EQ(parent.events.size(), 1u);
  EXPECT_EQ(parent.events[0], std::make_pair(static_cast<ST_State*>(&list), unsigned{kEventDone}));
  EXPECT_TRUE(source.ticks.IsEmpty());

  ST_SequentialStateList empty;
  EXPECT_EQ(empty.Start(0, &parent, &source), kEventDone);
}

TEST(StateMachineSequence, SameSleepTwiceAndFailureRestartsFromTheTop) {
  TestSource source;
  Parent parent;
  ST_SleepState pause(300 * kMs);
  FrameWaiter reply(0x42);
  ST_SequentialStateList list({&pause, &reply, &pause});
  list.Start(0, &parent, &source);
  source.ticks.Dispatch(300 * kMs);
  source.frames.Dispatch(Frame(310 * kMs, 0x42));
  EXPECT_TRUE(pause.IsActive());  // started again as the third entry
  source.ticks.Dispatch(609 * kMs);
  EXPECT_TRUE(parent.events.empty());
  source.ticks.Dispatch(610 * kMs);
  ASSERT_EQ(parent.events.size(), 1u);
  EXPECT_EQ(parent.events[0].second, kEventDone);

  // A state that reports 3 ends the list with 3 at once.
  struct Lost : ST_State1<ST_TickSub> {
    unsigned HandleTick(int64_t) override { return kEventTimedOut; }
  } lost;
  ST_SleepState tail(kNever);
  ST_SequentialStateList failing({&lost, &tail});
  failing.Start(0, &parent, &source);
  source.ticks.Dispatch(1);
  ASSERT_EQ(parent.events.size(), 2u);
  EXPECT_EQ(parent.events[1], std::make_pair(static_cast<ST_State*>(&failing), unsigned{kEventTimedOut}));
  EXPECT_FALSE(tail.IsActive());
  // Started again, it begins with the first configured state.
  failing.Stop(1);
  failing.Start(2, &parent, &source);
  EXPECT_TRUE(lost.IsActive());
  failing.Stop(3);
  EXPECT_FALSE(lost.IsActive());
  EXPECT_TRUE(source.ticks.IsEmpty());
}

}  // namespace
