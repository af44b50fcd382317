/*
 * Runs the registered guidance services on real settings keys set to their defaults, with no
 * machine behind them. The tests go through the public hooks and getters, as the rest of the
 * program does, and check both what is answered while registered and what is left after
 * unregistering.
 */
#include "Kelvor/app/VerticalGuidanceServices.h"

#include <gtest/gtest.h>

#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/machine/SystemType.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// No registry object: the machine queries answer for system type 0 (a 3D system) on a machine
// without masts, sensors or devices.
class VerticalGuidanceServicesTest : public ::testing::Test {
 protected:
  // The machine answers are registered before the keys are declared and reset, so that the
  // defaults are worked out with them in place.
  void SetUp() override {
    RegisterVerticalGuidanceServices();
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
  }
  // The options query is installed by one test only, but is cleared after each so that it cannot
  // reach the next.
  void TearDown() override {
    UnregisterVerticalGuidanceServices();
    SetOperatorOptionsQuery(nullptr);
  }
  CTraceCapture m_trace;
};

TEST_F(VerticalGuidanceServicesTest, TheGuidanceHooksReadTheSettings) {
  EXPECT_EQ(GetVerticalGuidanceMethod(eGuidanceCurrent), 0);
  EXPECT_EQ(GetVerticalGuidanceMethod(eGuidanceLeft), 2);
  CVerticalGuidanceSettings().SetRightSensorType(eGuidanceSourceNone, nullptr);
  // The source just written, eGuidanceSourceNone, reads back as 0.
  EXPECT_EQ(GetVerticalGuidanceMethod(eGuidanceRight), 0);
  EXPECT_TRUE(HasVerticalGuidanceSensor(eGuidanceLeft));
  EXPECT_FALSE(HasVerticalGuidanceSensor(eGuidanceRight));
  // TearDown unregisters a second time, so the function has to bear being called twice.
  UnregisterVerticalGuidanceServices();
  EXPECT_EQ(GetVerticalGuidanceMethod(eGuidanceCurrent), kGuidanceMethodUnknown);
}

TEST_F(VerticalGuidanceServicesTest, WithoutAnOptionsListEveryOptionCountsAsOn) {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  EXPECT_TRUE(machine->IsOperatorOptionEnabled(230));
  // Once a query is installed its answer counts: 7 is on, and 230, on a moment ago for want of a
  // list, is off.
  SetOperatorOptionsQuery([](int option) { return option == 7; });
  EXPECT_FALSE(machine->IsOperatorOptionEnabled(230));
  EXPECT_TRUE(machine->IsOperatorOptionEnabled(7));
}

TEST_F(VerticalGuidanceServicesTest, TheMethodCheckResetsAMethodTheMachineCannotRun) {
  // Without a mast the 3D centre point cannot run; without a slope sensor or masts the machine's
  // default is Lift on the left sonic tracer.
  EXPECT_EQ(CheckVerticalGuidanceMethod(), 11);
  const CVerticalGuidanceSettings settings;
  EXPECT_EQ(settings.GetLeftSensorType(), eGuidanceSourceSonic);
  EXPECT_EQ(settings.GetRightSensorType(), eGuidanceSourceNone);
  EXPECT_TRUE(m_trace.Contains("Vertical guidance method 0 is not available on this machine - reset to 11"));
}

}  // namespace

namespace {

TEST_F(VerticalGuidanceServicesTest, ASystemTypeChangeWritesTheChosenMethodAndSourcesTogether) {
  const CSystemTypeChangeHooks hooks = GetSystemTypeChangeHooks();
  ASSERT_TRUE(hooks.m_writeVerticalGuidance && hooks.m_readVerticalGuidanceSensors);
  // Taken right before the write: three values are written, yet the revision may rise by one only.
  const LONG before = store::GetAppSettings().GetRevision();
  hooks.m_writeVerticalGuidance(0, 2, 0);
  EXPECT_EQ(store::GetAppSettings().GetRevision(), before + 1);
  // Starting at -1 shows that the hook really wrote both values, as 0 is the expected answer for
  // the right side.
  int left = -1, right = -1;
  hooks.m_readVerticalGuidanceSensors(&left, &right);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 0);
  UnregisterVerticalGuidanceServices();
  // Unregistering must also empty the hook slots, not only the guidance sources.
  EXPECT_FALSE(GetSystemTypeChangeHooks().m_writeVerticalGuidance);
}

}  // namespace
