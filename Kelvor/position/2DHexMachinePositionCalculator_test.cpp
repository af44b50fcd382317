/*
 * Checks how the two configured boom pivot offsets reach the calculator and the position record it
 * publishes. One test passes the offsets in m_config and runs a cycle; the other writes them to
 * the store and follows when the calculator picks them up.
 */
#include "Kelvor/position/2DHexMachinePositionCalculator.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/testing/ConfiguredExcavator.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "SharedLib/bus/Message.h"

namespace {

using C2DExcavator = CConfiguredExcavator<C2DHexMachinePositionCalculator>;

class TwoDExcavator : public ExcavatorTestBench {};

// The 1e308 rows expect an offset to count as not configured, and one such offset is enough to
// lose the pivot, the record and a normal registry status.
TEST_F(TwoDExcavator, TheBoomPivotComesFromBothOffsets) {
  struct Case {
    double lateral, reach;
    bool placed;
  } cases[] = {
      {0.4, -0.6, true},
      {1e308, -0.6, false},
      {0.4, 1e308, false},
      {1e308, 1e308, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lateral << " " << c.reach);
    m_config.m_dimensions.m_dBoomPivotLateralOffset = c.lateral;
    m_config.m_dimensions.m_dBoomPivotReachOffset = c.reach;
    C2DExcavator calculator(Collaborators(), m_config);
    EXPECT_TRUE(IsCoordInvalid(calculator.GetBodyBaseline()));
    // Every case gets the same level record, so only the offsets can decide the outcome.
    calculator.OnDualAxisRecord(Level());
    CMachinePositionStatus status;
    auto record = Cycle(calculator, &status);
    if (!c.placed) {
      EXPECT_TRUE(IsCoordInvalid(calculator.GetBoomPivotOffset()));
      EXPECT_FALSE(record);
      EXPECT_EQ(status.GetSensorStatus(ePosSensorRegistry), 10);
      continue;
    }
    ExpectNear(calculator.GetBoomPivotOffset(), {0.4, -0.6, 0});
    // Must be an assertion that stops the test, because the lines below dereference the record.
    ASSERT_TRUE(record);
    // A level body facing north from the zero reference point.
    ExpectNear(record->BoomPivotPosition, {0.4, -0.6, 0});
    EXPECT_FALSE(IsCoordInvalid(record->CentrePosition));
    EXPECT_EQ(record->m_nOutlinePointCount, 2);  // the two tips and no counterweight
  }
}

TEST_F(TwoDExcavator, AChangedOffsetTakesEffectAtTheNextConfigurationChange) {
  CMachineTestRegistry registry(25);
  WriteStoreDouble("Machine.Dimensions.Hex.BoomPivotLateralOffset", 0.25);
  WriteStoreDouble("Machine.Dimensions.Hex.BoomPivotReachOffset", 0.5);
  // The constructor loads the offsets, so both store writes have to come before it.
  CConfiguredExcavator<C2DHexMachinePositionCalculator> calculator(Collaborators());
  ExpectNear(calculator.GetBoomPivotOffset(), {0.25, 0.5, 0});
  WriteStoreDouble("Machine.Dimensions.Hex.BoomPivotReachOffset", -1.5);
  // Writing to the store alone changes nothing; the old reach of 0.5 holds until
  // OnConfigurationChange reloads it.
  ExpectNear(calculator.GetBoomPivotOffset(), {0.25, 0.5, 0});
  calculator.OnConfigurationChange(1, 0);
  ExpectNear(calculator.GetBoomPivotOffset(), {0.25, -1.5, 0});
}

}  // namespace
