// The sequential list's handling of states that finish inside Start, and of a Stop while a state
// runs.
#include <gtest/gtest.h>

#include "devices/statemachine/StateMachine.h"

namespace {

constexpr int64_t kMs = 1000;

class TickSource : public ST_Source {
 public:
  ST_SubscriptionList ticks{1};
  void Subscribe(int kind, ST_Subscription* node) override {
    if (kind == kListTicks)
      ticks.Subscribe(kind, node);
    else
      ST_Source::Subscribe(kind, node);
  }
};

class Parent : public ST_State {
 public:
  std::vector<unsigned> events;
  void OnEvent(int64_t, ST_State*, unsigned event) override { events.push_back(event); }
};

class Immediate : public ST_State {
 public:
  explicit Immediate(unsigned event) : m_event(event) {}
  int starts = 0;
  int stops = 0;
  unsigned Start(int64_t now, ST_State* parent, ST_Source* source) override {
    ST_State::Start(now, parent, source);
    ++starts;
    return m_event;
  }
  void Stop(int64_t now) override {
    ++stops;
    ST_State::Stop(now);
  }

 private:
  unsigned m_event;
};

TEST(StateMachineSequenceWords, AStateFailingInsideStartEndsTheListAtOnce) {
  TickSource source;
  Parent parent;
  ST_SleepState first(10 * kMs), last(10 * kMs);
  Immediate failing(2);
  ST_SequentialStateList list({&first, &failing, &last});
  EXPECT_EQ(list.Start(0, &parent, &source), 0u);
  source.ticks.Dispatch(10 * kMs);
  EXPECT_EQ(parent.events, std::vector<unsigned>{2});
  EXPECT_EQ(failing.starts, 1);
  EXPECT_EQ(failing.stops, 1) << "the list stops the state that reported";
  EXPECT_FALSE(last.IsActive());
  source.ticks.Dispatch(40 * kMs);
  EXPECT_EQ(parent.events.size(), 1u);
}

TEST(StateMachineSequenceWords, StopEndsTheRunningStateAndItsSubscriptions) {
  TickSource source;
  Parent parent;
  ST_SleepState sleep(10 * kMs);
  ST_SequentialStateList list({&sleep});
  list.Start(0, &parent, &source);
  ASSERT_TRUE(sleep.IsActive());
  list.Stop(5 * kMs);
  EXPECT_FALSE(sleep.IsActive());
  EXPECT_FALSE(list.IsActive());
  source.ticks.Dispatch(20 * kMs);
  EXPECT_TRUE(parent.events.empty());
  // Started again, it runs from its first state with a freshly armed timer.
  list.Start(100 * kMs, &parent, &source);
  source.ticks.Dispatch(105 * kMs);
  EXPECT_TRUE(parent.events.empty());
  source.ticks.Dispatch(110 * kMs);
  EXPECT_EQ(parent.events, std::vector<unsigned>{1});
}

}  // namespace
