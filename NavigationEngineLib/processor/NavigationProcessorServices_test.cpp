/*
 * Checks how ReadVerticalGuidanceValues fills its struct from the settings. The tests write
 * settings through one view and read them back through the service, which builds a view of its own
 * whenever the position carries none. Both tests reuse one struct across reads, so values left
 * over from an earlier read would show up as failures.
 */
#include "NavigationEngineLib/processor/NavigationProcessorServices.h"

#include <gtest/gtest.h>

#include <memory>

#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

// The vertical guidance values a cycle works with come from the settings view of the position.
class ProcessorGuidanceValuesTest : public ::testing::Test {
 protected:
  // Puts the settings back to their defaults before each test, so that values set by one test do
  // not reach the next.
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    m_fakes.Machine().m_b3DSystem = true;
  }

  // Members are constructed in this order and destroyed in reverse, so the fakes are registered
  // before the view exists and outlast it.
  CRegisteredVerticalGuidanceFakes m_fakes;
  CVerticalGuidanceSettings m_view;
  CNavigationProcessorServices m_services;
  CMachinePosition m_position{0};
};

TEST_F(ProcessorGuidanceValuesTest, TheViewsMethodInsetsOffsetsAndBenchAreTaken) {
  CVerticalGuidanceValues values;
  m_services.ReadVerticalGuidanceValues(m_position, 3.6, values);
  EXPECT_EQ(0, values.m_nMethod) << "the 3D default: the blade centre";
  // One point at the centre of a 3.6 wide blade: 3.6 / 2 = 1.8, with no second inset.
  EXPECT_DOUBLE_EQ(1.8, values.m_adInsets[0]);
  EXPECT_EQ(kNoValue, values.m_adInsets[1]);
  EXPECT_EQ(2, values.m_anSource[0]);
  EXPECT_EQ(0, values.m_d3DVerticalOffset) << "an offset not set moves nothing";

  m_view.SetVerticalGuidanceMethod(2, nullptr);  // two points inset from the tips
  m_view.Set3DVerticalOffset(0.25, nullptr);
  m_view.SetVerticalOffsetAppliedTo(4, nullptr);
  m_view.SetVerticalLift(0.1, nullptr);
  m_view.SetOverCutProtection(true, nullptr);
  m_view.Set2DBenchPoint({1, 2, 3}, nullptr);
  m_services.ReadVerticalGuidanceValues(m_position, 3.6, values);
  EXPECT_EQ(2, values.m_nMethod);
  EXPECT_NE(kNoValue, values.m_adInsets[0]);
  EXPECT_NE(kNoValue, values.m_adInsets[1]) << "two guidance points";
  EXPECT_DOUBLE_EQ(0.25, values.m_d3DVerticalOffset);
  EXPECT_EQ(4, values.m_nWorkingSurface);
  EXPECT_DOUBLE_EQ(0.1, values.m_dVerticalLift);
  EXPECT_TRUE(values.IsOverCutProtectionActive());
  EXPECT_EQ((C3DCoord{1, 2, 3}), values.m_benchPoint);

  // A position computed with an older view reads that view's values.
  m_position.m_pGuidanceSettings = m_view.Snapshot();
  // The snapshot was taken while the offset was 0.25, so the newer 0.5 must not show through the
  // position.
  m_view.Set3DVerticalOffset(0.5, nullptr);
  m_services.ReadVerticalGuidanceValues(m_position, 3.6, values);
  EXPECT_DOUBLE_EQ(0.25, values.m_d3DVerticalOffset);
}

TEST_F(ProcessorGuidanceValuesTest, TheDualSlopePairIsTheOneTheIndexNames) {
  m_fakes.Machine().m_b3DSystem = false;
  m_view.SetVerticalGuidanceMethod(14, nullptr);
  m_view.SetDualSlopeMemories({{0.1, 0.2}, {0.3, 0.4}}, nullptr);
  // Index 1 names the second pair, {0.3, 0.4}.
  m_view.SetCurrentDualSlopeMemoryIndex(1, nullptr);
  CVerticalGuidanceValues values;
  m_services.ReadVerticalGuidanceValues(m_position, 3.6, values);
  ASSERT_EQ(14, values.m_nMethod);
  EXPECT_DOUBLE_EQ(0.3, values.m_adDualSlope[0]);
  EXPECT_DOUBLE_EQ(0.4, values.m_adDualSlope[1]);
  // The pairs and the index stay set and the struct still holds 0.3 and 0.4, so kNoValue below
  // proves that the read clears the pair for other methods.
  m_view.SetVerticalGuidanceMethod(12, nullptr);
  m_services.ReadVerticalGuidanceValues(m_position, 3.6, values);
  EXPECT_EQ(kNoValue, values.m_adDualSlope[0]) << "read only for the dual-slope methods";
}

}  // namespace
