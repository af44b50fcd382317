#include "SharedLib/bus/SubscribeAtRate.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/BusTestTypes.h"

namespace {

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

using CTrigger = CRecordingHandler<CMessageTrigger>;

// Each case starts the limiter at a tick and publishes at the given ticks after it; `passed`
// lists which of them reach the target.
TEST(SubscribeAtRate, PassesAMessageOnlyWhenMoreThanThePeriodHasGoneBy) {
  const struct {
    const char* name;
    uint32_t start;
    std::vector<uint32_t> at;
    std::vector<bool> passed;
  } cases[] = {
      {"at the start tick the period has not gone by", 5000, {0, 1}, {false, true}},
      {"1000 ms apart: only the first", 5000, {1, 1001}, {true, false}},
      {"1001 ms apart: both", 5000, {1, 1002}, {true, true}},
      {"a burst: one a period", 5000, {1, 2, 500, 1000, 1001, 1002}, {true, false, false, false, false, true}},
      {"across the counter's wrap", 0xFFFFFF00u, {10, 1011}, {true, true}},
      {"started right after the wrap", 100, {0, 1}, {false, true}},
  };
  for (const auto& c : cases) {
    CTrigger target;
    CSubscribeAtRate<CDoubleMessage, 1000> limiter(&Now);
    g_now = c.start;
    limiter.Start(&target);
    size_t expected = 0;
    for (size_t i = 0; i < c.at.size(); ++i) {
      g_now = c.start + c.at[i];
      PublishAsync(MakeSimple<CDoubleMessage>(static_cast<unsigned>(i)));
      if (c.passed[i]) ++expected;
      EXPECT_EQ(target.Count(), expected) << c.name << ", message " << i;
    }
  }
}

TEST(SubscribeAtRate, NothingReachesTheTargetAfterStop) {
  CTrigger target;
  CSubscribeAtRate<CDoubleMessage, 1000> limiter(&Now);
  g_now = 1;
  limiter.Start(&target);
  g_now = 2;
  PublishAsync(MakeSimple<CDoubleMessage>(1));
  ASSERT_EQ(target.Count(), 1u);
  limiter.Stop();
  g_now = 5000;
  PublishAsync(MakeSimple<CDoubleMessage>(2));
  EXPECT_EQ(target.Count(), 1u);
  // Started again, it counts the period from the new start.
  limiter.Start(&target);
  PublishAsync(MakeSimple<CDoubleMessage>(3));
  g_now = 5001;
  PublishAsync(MakeSimple<CDoubleMessage>(4));
  EXPECT_EQ(target.Count(), 2u);
}

}  // namespace
