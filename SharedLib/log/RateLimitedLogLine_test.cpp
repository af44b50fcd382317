/*
 * Drives the line with hand-picked tick values instead of a clock, so the interval's edges can be
 * tested exactly: one tick short, just on it, and across the 32-bit wrap.
 */
#include "SharedLib/log/RateLimitedLogLine.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"

namespace {

TEST(RateLimitedLogLine, OneLinePerIntervalWithTheCountSinceThePrevious) {
  CTraceCapture capture;
  CRateLimitedLogLine line(10000);
  line.Prepare(nullptr, eTraceError, "Error condition detected on %s switch channel.", "Reversing");
  EXPECT_EQ(line.GetText(), "Error condition detected on Reversing switch channel.");

  line.Flush(1000);  // nothing counted: no line, the interval starts at 1000
  EXPECT_TRUE(capture.Lines().empty());
  for (int i = 0; i < 5; ++i) line.Count();
  // The flush at 1000 started the interval, so 10999 is 9999 ms in, one short; 11000 gives exactly
  // 10000, which is enough.
  EXPECT_FALSE(line.FlushIfDue(10999));
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_TRUE(line.FlushIfDue(11000));
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(
      capture.Lines()[0].find("ERROR - [5 times in 10000ms] Error condition detected on Reversing switch channel."),
      std::string::npos)
      << capture.Lines()[0];
  EXPECT_EQ(line.GetCount(), 0);

  line.Count();
  // Flush doesn't ask whether the interval has passed; the time shown is 25000 - 11000.
  line.Flush(25000);
  EXPECT_EQ(capture.Count("[1 times in 14000ms] "), 1u);
}

TEST(RateLimitedLogLine, MutedLevelWritesNothingButStillRestarts) {
  CTraceCapture capture;
  CRateLimitedLogLine line;  // interval 1, info level
  line.Prepare(nullptr, eTraceDebug, "%s", "quiet");
  line.Count();
  line.Flush(5);
  EXPECT_FALSE(capture.Contains("quiet")) << "debug is muted in the default category";
  EXPECT_EQ(line.GetCount(), 0);
  EXPECT_FALSE(line.IsDue(5));
  EXPECT_TRUE(line.IsDue(6));
}

TEST(RateLimitedLogLine, IntervalAcrossTheTickWrap) {
  CRateLimitedLogLine line(100);
  line.Flush(0xFFFFFFC0u);
  // 0x20 - 0xFFFFFFC0 wraps to 0x60, or 96 ms; 0x24 gives 0x64, exactly 100.
  EXPECT_FALSE(line.IsDue(0x20u));
  EXPECT_TRUE(line.IsDue(0x24u));
}

}  // namespace
