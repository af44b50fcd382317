/*
 * Runs IsInWindow over a table of windows and directions, then checks separately that a reversed
 * zenith pair is refused and logged. The table covers inclusive edges, a horizontal range that
 * wraps through 0, equal limits and an unknown limit.
 */
#include "devices/handlers/AngleWindow.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"

namespace {

struct WindowCase {
  const char* name;
  CAngleWindow window;  // zenith lower, zenith upper, horizontal left, horizontal right
  double zenith;
  double horizontal;
  bool inside;
};

// Zenith grows downwards, so 0.9 is above a window that starts at 1.0 and 2.1 is below one that
// ends at 2.0.
const WindowCase kCases[] = {
    {"plain inside", {1.0, 2.0, 1.0, 3.0}, 1.5, 2.0, true},
    {"plain on the edges", {1.0, 2.0, 1.0, 3.0}, 2.0, 1.0, true},
    {"plain left of the range", {1.0, 2.0, 1.0, 3.0}, 1.5, 0.9, false},
    {"zenith above the window", {1.0, 2.0, 1.0, 3.0}, 0.9, 2.0, false},
    {"zenith below the window", {1.0, 2.0, 1.0, 3.0}, 2.1, 2.0, false},
    {"wrap accepts past left", {1.0, 2.0, 6.0, 0.5}, 1.5, 6.2, true},
    {"wrap accepts before right", {1.0, 2.0, 6.0, 0.5}, 1.5, 0.3, true},
    {"wrap rejects the far side", {1.0, 2.0, 6.0, 0.5}, 1.5, 3.0, false},
    {"equal limits accept any horizontal", {1.0, 2.0, 2.5, 2.5}, 1.5, 5.0, true},
    {"equal limits still test the zenith", {1.0, 2.0, 2.5, 2.5}, 2.5, 5.0, false},
    {"unknown limit", {1.0, 2.0, 1e308, 3.0}, 1.5, 2.0, false},
};

TEST(AngleWindow, CasesOfTheTable) {
  for (const WindowCase& c : kCases) {
    EXPECT_EQ(c.window.IsInWindow(c.zenith, c.horizontal), c.inside) << c.name;
  }
}

TEST(AngleWindow, ReversedZenithPairIsRefusedWithAWarning) {
  CTraceCapture trace;
  const CAngleWindow reversed(1.7, 1.4, 0.0, 6.0);
  EXPECT_FALSE(reversed.IsInWindow(1.5, 1.0));
  EXPECT_FALSE(reversed.IsInWindow(1.7, 1.0));
  // Both calls stop at the order check, so each writes the line once.
  EXPECT_EQ(trace.Count("IsInWindow, upper angle (1.400000) is lower than lower angle (1.700000)!"), 2u);
}

}  // namespace
