#include "devices/framework/Debouncer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Debouncer, DigitalLeavesRestAfterLimitAndReturnsAtOnce) {
  CDigitalDebouncer debouncer;
  debouncer.SetLimit(3);
  debouncer.SetRest(false);
  std::vector<bool> states;
  for (bool input : {true, true, false, true, true, true}) {
    debouncer.Update(input);
    states.push_back(debouncer.GetState());
  }
  EXPECT_EQ(states, (std::vector<bool>{false, false, false, false, false, true}));
  debouncer.Update(true);
  EXPECT_TRUE(debouncer.GetState());
  EXPECT_EQ(debouncer.GetCount(), 3) << "the count never passes the limit";
  debouncer.Update(false);
  EXPECT_FALSE(debouncer.GetState()) << "the rest value takes effect at once";
  EXPECT_EQ(debouncer.GetCount(), 0);

  CDigitalDebouncer restTrue;
  restTrue.SetLimit(2);
  restTrue.SetRest(true);
  restTrue.Update(false);
  EXPECT_FALSE(restTrue.GetState()) << "constructed false, one non-rest update of two";
  restTrue.Update(true);
  EXPECT_TRUE(restTrue.GetState());
  restTrue.Update(false);
  restTrue.Update(false);
  EXPECT_FALSE(restTrue.GetState());
}

TEST(Debouncer, AnalogueDeadBandChangesNothingNotEvenTheCount) {
  CAnalogueDebouncer debouncer;
  debouncer.SetLimit(2);
  debouncer.SetThresholds(100, 200);
  debouncer.UpdateAnalogue(200);  // high: input true
  EXPECT_EQ(debouncer.GetCount(), 1);
  debouncer.UpdateAnalogue(150);  // dead band
  debouncer.UpdateAnalogue(101);
  debouncer.UpdateAnalogue(199);
  EXPECT_EQ(debouncer.GetCount(), 1);
  EXPECT_FALSE(debouncer.GetState());
  debouncer.UpdateAnalogue(250);
  EXPECT_TRUE(debouncer.GetState());
  debouncer.UpdateAnalogue(150);
  EXPECT_TRUE(debouncer.GetState()) << "the dead band holds the state";
  debouncer.UpdateAnalogue(100);  // low: the rest input false
  EXPECT_FALSE(debouncer.GetState());
}

TEST(Debouncer, ToggleFlipsOncePerPressNotOnRelease) {
  CAnalogueDebouncerWithToggle debouncer;
  debouncer.SetLimit(2);
  debouncer.SetThresholds(100, 200);
  struct Step {
    int value;
    bool state;
    bool toggle;
  };
  const Step steps[] = {
      {300, false, false},  // first high reading of two
      {300, true, true},    // pressed: flips
      {300, true, true},    // held: no flip
      {0, false, true},     // released: no flip
      {300, false, true},   //
      {150, false, true},   // dead band
      {300, true, false},   // second press flips back
  };
  for (const Step& step : steps) {
    EXPECT_EQ(debouncer.Update(step.value), step.state) << step.value;
    EXPECT_EQ(debouncer.GetToggle(), step.toggle) << step.value;
  }
}

TEST(Debouncer, TriStateLevelsAndAlternatingCandidatesNeverSettle) {
  CTriStateAnalogueDebouncer debouncer;
  debouncer.SetLimit(3);
  debouncer.SetRest(0);
  debouncer.SetThresholds(100, 200);
  for (int i = 0; i < 10; ++i) debouncer.Update(i % 2 == 0 ? 150 : 250);  // levels 1 and 2
  EXPECT_EQ(debouncer.GetState(), 0) << "each change of candidate restarts the count";
  EXPECT_EQ(debouncer.GetCount(), 1);

  for (int i = 0; i < 3; ++i) debouncer.Update(200);  // level 2 (value at high)
  EXPECT_EQ(debouncer.GetState(), 2);
  debouncer.Update(101);
  debouncer.Update(101);
  EXPECT_EQ(debouncer.GetState(), 2) << "another non-rest level also waits for the limit";
  debouncer.Update(101);
  EXPECT_EQ(debouncer.GetState(), 1);
  debouncer.Update(100);  // level 0 (value at low): the rest level, at once
  EXPECT_EQ(debouncer.GetState(), 0);
}

}  // namespace
