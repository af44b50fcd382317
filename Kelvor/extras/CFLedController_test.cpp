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

}  // namespace
}  // namespace extras
