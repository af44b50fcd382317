#include "SharedLib/testing/TraceCapture.h"

#include "SharedLib/trace/Trace.h"

#include <gtest/gtest.h>

namespace {

void Write(const char* text, LONG level = eTraceInfo) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), level}, "%s", text);
}

}  // namespace

// Tests of many libraries make a capture in their fixture and another inside one test: the inner
// one takes the lines while it lives, and the outer one takes them again afterwards.
TEST(TraceCapture, AnInnerCaptureTakesTheLinesUntilItEndsAndTheOuterOneThenTakesThemAgain) {
  CTraceCapture outer;
  Write("before");
  {
    CTraceCapture inner;
    Write("during");
    EXPECT_TRUE(inner.Contains("during"));
    EXPECT_FALSE(inner.Contains("before"));
  }
  Write("after");
  EXPECT_TRUE(outer.Contains("before"));
  EXPECT_FALSE(outer.Contains("during"));
  EXPECT_TRUE(outer.Contains("after"));
}

TEST(TraceCapture, DebugLinesOfTheDefaultCategoryAreCapturedOnlyWhenAskedFor) {
  {
    CTraceCapture plain;
    Write("muted", eTraceDebug);
    EXPECT_FALSE(plain.Contains("muted"));
  }
  {
    CTraceCapture debug(ETraceCaptureDebug::DebugLinesOn);
    Write("shown", eTraceDebug);
    EXPECT_TRUE(debug.Contains("shown"));
  }
  CTraceCapture after;
  Write("muted again", eTraceDebug);
  EXPECT_FALSE(after.Contains("muted again"));
}
