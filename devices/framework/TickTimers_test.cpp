/*
 * Drives a rate limiter that fires repeatedly and a polled timer that fires once with literal tick
 * values, so no clock is read and results are exact to the millisecond. The calls depend on their
 * written order: one that answers true changes what the next one answers. Both helpers are also
 * run across the wrap of the 32-bit tick.
 */
#include <gtest/gtest.h>

#include "devices/framework/PolledTimer.h"
#include "devices/framework/RateLimiter.h"

namespace {

TEST(RateLimiter, DueOncePerIntervalFromTheLastTimeItWasDue) {
  CRateLimiter limiter(100, 0, 1000);
  EXPECT_FALSE(limiter.IsDue(1000)) << "not due at the tick it was made";
  EXPECT_FALSE(limiter.IsDue(1099));
  EXPECT_TRUE(limiter.IsDue(1100));
  EXPECT_FALSE(limiter.IsDue(1199));
  EXPECT_TRUE(limiter.IsDue(1200));

  // The tolerance equals the period, 20 - 20 = 0, so even the tick of construction is due.
  CRateLimiter always(20, 20, 1000);
  EXPECT_TRUE(always.IsDue(1000)) << "an interval of 0 is always due";
}

TEST(RateLimiter, ToleranceOnACoarserBeat) {
  // Period 180 less tolerance 20, asked every 100 ms: due on every second beat.
  CRateLimiter limiter(180, 20, 0);
  // The threshold is 180 - 20 = 160: 100 elapsed is too early, 200 is due and restarts the count,
  // so 300 is early again.
  std::vector<bool> due;
  for (DWORD tick = 100; tick <= 800; tick += 100) due.push_back(limiter.IsDue(tick));
  EXPECT_EQ(due, (std::vector<bool>{false, true, false, true, false, true, false, true}));

  limiter.Start(50, 0, 1000);
  EXPECT_TRUE(limiter.IsDue(1050));
  limiter.Start(2000);
  EXPECT_FALSE(limiter.IsDue(2049));
  EXPECT_TRUE(limiter.IsDue(2050)) << "Start(now) keeps the interval";
}

TEST(RateLimiter, AcrossTheTickWrap) {
  CRateLimiter limiter(100, 0, 0xFFFFFFC0);
  // The start lies 64 ticks before the wrap: 0x10 is 64 + 16 = 80 elapsed, 0x24 is 64 + 36 = 100.
  EXPECT_FALSE(limiter.IsDue(0x00000010));
  EXPECT_TRUE(limiter.IsDue(0x00000024));
  EXPECT_FALSE(limiter.IsDue(0x00000087));
  EXPECT_TRUE(limiter.IsDue(0x00000088));
}

TEST(PolledTimer, ExpiresOnceAfterItsDuration) {
  CPolledTimer timer(1000, 500);
  EXPECT_FALSE(timer.HasExpired(1499));
  EXPECT_TRUE(timer.HasExpired(1500));
  EXPECT_FALSE(timer.HasExpired(1501)) << "reports once";
  timer.Restart(2000);
  EXPECT_FALSE(timer.HasExpired(2499));
  EXPECT_TRUE(timer.HasExpired(2500)) << "Restart keeps the duration";

  timer.Start(3000, 10);
  timer.Disarm();
  EXPECT_FALSE(timer.HasExpired(5000));
  timer.Restart(5000);
  EXPECT_TRUE(timer.HasExpired(5010));

  EXPECT_FALSE(CPolledTimer().HasExpired(0xFFFFFFFF)) << "a default timer is disarmed";
  // A duration of 0 leaves the timer disarmed instead of expiring at once.
  CPolledTimer never(5000, 0);
  EXPECT_FALSE(never.IsArmed());
  EXPECT_FALSE(never.HasExpired(5000));
  EXPECT_FALSE(never.HasExpired(100000));
}

TEST(PolledTimer, AcrossTheTickWrapAndBeforeItsStart) {
  // Started 256 ms before the wrap with 512 ms: expires 256 ms after it.
  CPolledTimer timer(0xFFFFFF00, 512);
  EXPECT_FALSE(timer.HasExpired(0xFFFFFFFF));
  EXPECT_FALSE(timer.HasExpired(0x000000FF));
  EXPECT_TRUE(timer.HasExpired(0x00000100));

  // A `now` slightly before the start is a start in the future: not expired, still armed.
  CPolledTimer future(1000, 10);
  EXPECT_FALSE(future.HasExpired(999));
  // The difference is 0x80000000 here, negative as a signed 32-bit value, so it counts as before
  // the start.
  EXPECT_FALSE(future.HasExpired(1000 - 0x80000000u));
  EXPECT_TRUE(future.IsArmed());
  EXPECT_TRUE(future.HasExpired(1010));
  // A difference just below 2^31 - 1 still counts as elapsed.
  CPolledTimer late(0, 10);
  EXPECT_TRUE(late.HasExpired(0x7FFFFFFE));
}

}  // namespace
