// The run screen's memory steps: the value of the current depth, slope or dual slope memory moved
// by its increment, stepped on the grade ratio as the memories dialog steps it, and refused where
// the dialog's limits would refuse the result.
#include "Kelvor/dialogs/guidance/MemorySteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/MemorySettings.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace {

using guidance::EMemoryStep;

// Test angles are written in degrees, while the memories hold radians.
double Degrees(double d) { return d * M_PI / 180; }

// The expected values are tangents, so ratio steps and degree steps can be checked in the same
// way. For 2 % and two steps down, 0.02 - 2 * 0.01 gives 0. The two refusals reach different
// limits: 99998.995 + 0.01 passes the ratio of 99999, and 89.95 + 0.1 degrees passes the right
// angle.
TEST(MemoryStepValuesTest, SlopesStepOnTheGradeRatioAndNothingLeavesTheDialogsLimits) {
  const struct {
    const char* what;
    double angle;
    int steps;
    double increment;
    int units;
    std::optional<double> ratio;  // the tangent after the step; none: refused
  } cases[] = {
      {"percent: 2.00 % up by 0.01", std::atan(0.02), 1, 0.01, 1, 0.03},
      {"percent: two steps down", std::atan(0.02), -2, 0.01, 1, 0.0},
      {"steep: 100 % + 1 % gives 101 %, not the angle plus the ratio", std::atan(1.0), 1, 0.01, 2, 1.01},
      {"degrees: the angle moves by the arctangent", Degrees(10), 1, std::tan(Degrees(0.1)), 3,
       std::tan(Degrees(10.1))},
      {"degrees: down by the arctangent", Degrees(10), -1, std::tan(Degrees(0.1)), 3, std::tan(Degrees(9.9))},
      {"ratio past the slope limit", std::atan(99998.995), 1, 0.01, 0, std::nullopt},
      {"degrees past a right angle", Degrees(89.95), 1, std::tan(Degrees(0.1)), 3, std::nullopt},
  };
  for (const auto& c : cases) {
    // A value that no case produces, so a refused step that still wrote its result would show.
    double out = -7;
    const bool stored = guidance::StepSlopeAngle(c.angle, c.steps, c.increment, c.units, &out);
    EXPECT_EQ(stored, c.ratio.has_value()) << c.what;
    if (c.ratio)
      EXPECT_NEAR(std::tan(out), *c.ratio, 1e-9) << c.what;
    else
      EXPECT_EQ(out, -7) << c.what;
  }
  double depth = 0;
  // Lands on the limit, which still counts as inside.
  EXPECT_TRUE(guidance::StepDepthValue(32999.99, 1, 0.01, &depth));
  EXPECT_NEAR(depth, 33000, 1e-9);
  // Input and output are the same variable here, as in the run screen's own call, so the refusal
  // must leave 33000 in it.
  EXPECT_FALSE(guidance::StepDepthValue(depth, 1, 0.01, &depth)) << "past 33000 m";
  EXPECT_FALSE(guidance::StepDepthValue(-32999.995, -1, 0.01, &depth)) << "past -33000 m";
  EXPECT_NEAR(depth, 33000, 1e-9) << "a refused step leaves the value";
}

// Gives each test a temporary root, an excavator registry and default guidance settings, with both
// increments at 0.01.
class MemoryStepsTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // Built only after the base has set up its root, and released in TearDown before that root
    // goes. The optional makes this order possible.
    m_registry.emplace(25);  // an excavator
    // The keys are declared before the defaults are written to them.
    DeclareVerticalGuidanceSettingsKeys();
    DeclareUnitsStoreKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    // The units first: a change of the grade units puts the slope increment to its default.
    SetGradeUnits(1);
    SetIncrements(0.01, 0.01);
  }
  void TearDown() override {
    m_registry.reset();
    CTempRootTest::TearDown();
  }
  static void SetIncrements(double depth, double slope) { guidance::testing::SetMemoryIncrements(depth, slope); }
  static void SetGradeUnits(int units) { guidance::testing::SetGradeUnits(units); }

  std::optional<CMachineTestRegistry> m_registry;
  // The tests read through this object what the step functions store through settings objects of
  // their own.
  const CVerticalGuidanceSettings m_guidance{};
};

TEST_F(MemoryStepsTest, TheCurrentMemoryIsSteppedStoredAndReadBack) {
  {
    // The block closes the change set before the first step, so the steps find the complete lists
    // and indexes.
    store::CChangeSet changes;
    m_guidance.SetDepthMemories({0.5, 1.25}, &changes);
    m_guidance.SetCurrentDepthMemoryIndex(1, &changes);
    m_guidance.SetSlopeMemories({std::atan(0.02)}, &changes);
    m_guidance.SetDualSlopeMemories({{0, 0}, {std::atan(0.05), std::atan(-0.02)}}, &changes);
    m_guidance.SetCurrentDualSlopeMemoryIndex(1, &changes);
  }
  // Two steps of 0.01 take the second depth from 1.25 to 1.27.
  EXPECT_EQ(guidance::StepDepthMemory(2), EMemoryStep::eStored);
  std::vector<double> depths;
  m_guidance.GetDepthMemories(&depths);
  ASSERT_EQ(depths.size(), 2u);
  EXPECT_EQ(depths[0], 0.5) << "only the current memory moves";
  EXPECT_NEAR(depths[1], 1.27, 1e-9);
  EXPECT_EQ(m_guidance.GetCurrentDepthMemoryIndex(), 1);

  EXPECT_EQ(guidance::StepSlopeMemory(1), EMemoryStep::eStored);
  // The ratio goes from 0.02 to 0.03. It is compared as a tangent because the memory is an angle.
  EXPECT_NEAR(std::tan(m_guidance.GetCurrentSlopeMemoryValue()), 0.03, 1e-6);

  // A negative count steps down: the grade goes from 0.05 to 0.04.
  EXPECT_EQ(guidance::StepDualSlopeMemory(-1), EMemoryStep::eStored);
  const auto dual = m_guidance.GetCurrentDualSlopeMemory();
  EXPECT_NEAR(std::tan(dual.first), 0.04, 1e-6);
  EXPECT_NEAR(std::tan(dual.second), -0.02, 1e-6) << "the cross slope is not stepped";
}

// Covers the outcomes that store nothing, and checks the memory after each to show that it kept
// its value.
TEST_F(MemoryStepsTest, AStepBeyondTheLimitsOrWithoutAnIncrementStoresNothing) {
  {
    store::CChangeSet changes;
    m_guidance.SetDepthMemories({32999.995}, &changes);
    m_guidance.SetSlopeMemories({Degrees(89.95)}, &changes);
  }
  // 32999.995 + 0.01 would be 33000.005, just past the limit.
  EXPECT_EQ(guidance::StepDepthMemory(1), EMemoryStep::eOutOfLimits);
  EXPECT_NEAR(m_guidance.GetCurrentDepthMemoryValue(), 32999.995, 1e-6);
  // Units first, increments second, because the change of units resets the slope increment.
  SetGradeUnits(3);
  SetIncrements(0.01, std::tan(Degrees(0.1)));
  EXPECT_EQ(guidance::StepSlopeMemory(1), EMemoryStep::eOutOfLimits) << "degrees past a right angle";
  EXPECT_NEAR(m_guidance.GetCurrentSlopeMemoryValue(), Degrees(89.95), 1e-6);
  // A memory close to the limit can still be stepped away from it, here down to 32999.985.
  EXPECT_EQ(guidance::StepDepthMemory(-1), EMemoryStep::eStored) << "back inside is fine";

  // A zero increment is reported as eNoMemory, although the list and its index are valid.
  SetIncrements(0, 0);
  const double before = m_guidance.GetCurrentDepthMemoryValue();
  EXPECT_EQ(guidance::StepDepthMemory(1), EMemoryStep::eNoMemory);
  EXPECT_EQ(m_guidance.GetCurrentDepthMemoryValue(), before);
}

}  // namespace
