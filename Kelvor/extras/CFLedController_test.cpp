#include "Kelvor/extras/CFLedController.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"

namespace extras {
namespace {

constexpr int kOn = CCFLedController::kActivityStarted;
constexpr int kOff = CCFLedController::kActivityEnded;

// Each step is an announcement (event, source) or a tick (event 0), and the LED after it.
struct Step {
  int event;
  unsigned source;
  bool led;
};

void RunSteps(const char* name, std::initializer_list<Step> steps) {
  SCOPED_TRACE(name);
  CCFLedController led;
  int i = 0;
  for (const Step& step : steps) {
    if (step.event == 0) {
      led.Tick();
    } else {
      led.OnHardwareEvent(step.event, step.source);
    }
    EXPECT_EQ(led.IsLedOn(), step.led) << "step " << i++;
  }
}

TEST(CFLedController, SteadyAndFlashingSources) {
  RunSteps("steady source 7", {{kOn, 7, true}, {0, 0, true}, {0, 0, true}, {kOff, 7, false}, {0, 0, false}});
  RunSteps("flashing source 10, then steady 3 over it", {{kOn, 10, true},
                                                         {0, 0, false},
                                                         {0, 0, true},
                                                         {0, 0, false},
                                                         {kOn, 3, true},  // forced on by the announcement
                                                         {0, 0, true},
                                                         {0, 0, true},
                                                         {kOff, 3, true},
                                                         {0, 0, false},  // flashing resumes
                                                         {kOff, 10, false}});
  RunSteps("every flashing source",
           {{kOn, 11, true}, {kOn, 12, true}, {kOff, 11, true}, {0, 0, false}, {kOff, 12, false}});
  RunSteps("other events", {{1, 0, false}, {2, 7, false}, {kOn, 0, true}, {1, 0, true}});
  RunSteps("an end with no start", {{kOff, 5, false}, {kOn, 5, true}, {kOff, 5, false}});
}

// Two writers on one source keep it lit until the second has ended.
TEST(CFLedController, ASourceStaysActiveWhileAnyOfItsWritersIs) {
  RunSteps("source 0 twice", {{kOn, 0, true}, {kOn, 0, true}, {kOff, 0, true}, {0, 0, true}, {kOff, 0, false}});
}

TEST(CFLedController, SourcesOutsideTheTableAreLoggedAndIgnored) {
  CTraceCapture trace;
  CCFLedController led;
  led.OnHardwareEvent(kOn, 13);
  EXPECT_FALSE(led.IsLedOn());
  EXPECT_TRUE(trace.Contains("Invalid CFLed (13)"));
}

// Sources 0 to 9 are steady and 10 to 12 flashing: each alone lights the LED at once, a tick
// leaves a steady one lit and inverts a flashing one, and its end puts the LED out.
TEST(CFLedController, EverySourceOfTheTableHasItsKind) {
  for (unsigned source = 0; source < 13; ++source) {
    CCFLedController led;
    led.OnHardwareEvent(3, source);
    EXPECT_TRUE(led.IsLedOn()) << source;
    bool steady = true, flashing = true;
    EXPECT_EQ(led.GetActiveKinds(&steady, &flashing), 13u);
    EXPECT_EQ(steady, source <= 9) << source;
    EXPECT_EQ(flashing, source >= 10) << source;
    led.Tick();
    EXPECT_EQ(led.IsLedOn(), source <= 9) << source;
    led.Tick();
    EXPECT_TRUE(led.IsLedOn()) << source;
    led.OnHardwareEvent(4, source);
    EXPECT_FALSE(led.IsLedOn()) << source;
  }
}

// The base class folds the active sources by their kinds; a kind other than 0 or 1 counts for
// nothing.
TEST(CFLedController, TheBaseFoldsActiveSourcesByKind) {
  const uint32_t kinds[] = {1, 0, 7};
  CQM_CFLedController base(3, kinds);
  EXPECT_FALSE(base.IsLedOn());
  bool steady = true, flashing = true;
  EXPECT_EQ(base.GetActiveKinds(&steady, &flashing), 3u);
  EXPECT_FALSE(steady);
  EXPECT_FALSE(flashing);
  base.SetSourceActive(2, true);
  base.GetActiveKinds(&steady, &flashing);
  EXPECT_FALSE(steady || flashing);  // kind 7 counts for nothing
  base.SetSourceActive(1, true);
  base.GetActiveKinds(&steady, &flashing);
  EXPECT_TRUE(flashing);
  EXPECT_FALSE(steady);
  base.TurnLedOn();
  EXPECT_TRUE(base.IsLedOn());
  base.TurnLedOff();
  EXPECT_FALSE(base.IsLedOn());
}

}  // namespace
}  // namespace extras
