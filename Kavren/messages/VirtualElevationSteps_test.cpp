#include <gtest/gtest.h>

#include "Kavren/messages/VirtualElevationController.h"

namespace {

using CVec = CVirtualElevationController;

struct SRun {
  int cycles = -1;  // the cycle (from 1) of the first non-zero step; -1 none within the run
  double step = 0;
  double lastX = 0;
};

// A steady trailing-edge error e and a quiet mast, the paver moving 1 m a cycle along x.
SRun Drive(double e, const CVec::SSettings& settings, int maxCycles = 60) {
  CVec vec(30);
  double offset = 0;
  SRun run;
  for (int i = 1; i <= maxCycles; ++i) {
    const double step = vec.Update(i, 0, 0, e, settings, offset);
    run.lastX = vec.GetLastAdjustmentX();
    if (step != 0) {
      run.cycles = i;
      run.step = step;
      break;
    }
  }
  return run;
}

// Each threshold of the step table is inclusive: an error exactly at it takes its step.
TEST(VirtualElevationStepBoundaries, AnErrorExactlyAtAThresholdTakesItsStep) {
  const CVec::SSettings defaults;
  struct SCase {
    double e, step;
  };
  for (const SCase& c : {SCase{0.02, 0.01}, SCase{0.01, 0.003}, SCase{0.005, 0.002}, SCase{-0.02, -0.01}}) {
    const SRun run = Drive(c.e, defaults);
    // Windows full at cycle 30 (the position then is cycle 29's); 3 m on at cycle 32.
    EXPECT_EQ(run.cycles, 32) << c.e;
    EXPECT_NEAR(run.step, c.step, 1e-12) << c.e;
  }
  // With a deadband of 0.1 mm, 0.5 mm passes every test, gives no step and the position follows.
  CVec::SSettings narrow;
  narrow.deadband = 0.0001;
  const SRun small = Drive(0.0005, narrow, 40);
  EXPECT_EQ(small.cycles, -1);
  EXPECT_EQ(small.lastX, 38);  // recorded at cycles 32, 35 and 38, each 3 m on
}

}  // namespace
