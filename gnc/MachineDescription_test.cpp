/*
 * Checks how the sensor and valve records of a machine's implements become a blade layout with its
 * arrangement and configuration numbers. A table drives the main test: each row fills a blade and
 * a body record, stores both in a list and hands that list to DescribeBlade. The other tests cover
 * a list without a blade, the left and right split, and the edits that add, replace and remove
 * records. Layouts are described again after an edit, since an earlier one was made from the
 * records as they stood then.
 */
#include "gnc/MachineDescription.h"

#include <gtest/gtest.h>

namespace GNC {
namespace {

// Only x varies between test sensors, because the left and right split goes by it. The second
// vector is the same for each of them, so no expected result depends on it.
CSensorRecord Sensor(int id, int kind, double x = 0.0) { return {id, kind, {x, 0.0, 0.0}, {0.0, 0.0, 1.0}}; }
CActuatorRecord Valve(int id, int kind, double x = 0.0) { return {id, kind, {x, 0.0, 0.0}, {}}; }

// The valves alone account for the arrangement in these rows: a lift and a tilt valve give 1 with
// lasers, sonics, antennas or a target. Two lift valves give 2 even with a tilt valve beside them,
// and a blade without valves gives 0.
TEST(MachineDescriptionTest, SensorsAndValvesGiveTheConfigurations) {
  // One row: the records to put on each implement, then the three numbers expected in the order
  // arrangement, sensor configuration, control configuration.
  struct CCase {
    const char* m_szMachine;
    std::vector<CSensorRecord> m_vecBlade;
    std::vector<CSensorRecord> m_vecBody;
    std::vector<CActuatorRecord> m_vecValves;
    int m_nArrangement, m_nSensorConfiguration, m_nControlConfiguration;
  };
  // Neighbouring rows often differ in one respect, which shows what decides a number. Sonic and
  // angle on the blade give sensor configuration 6; a rotation sensor on the blade and an angle
  // sensor on the body turn that into 7. With a laser in place of the sonic the kit gives 5.
  const CCase cases[] = {
      {"two-laser grader",
       {Sensor(1, eSensorLaser, -1.5), Sensor(2, eSensorLaser, 1.5)},
       {},
       {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0)},
       2,
       1,
       2},
      {"two-laser dozer",
       {Sensor(1, eSensorLaser, -1.5), Sensor(2, eSensorLaser, 1.5)},
       {},
       {Valve(10, eActuatorLift), Valve(11, eActuatorTilt)},
       1,
       1,
       1},
      {"laser and sonic grader",
       {Sensor(1, eSensorLaserMast, -1.5), Sensor(2, eSensorSonic, 1.5)},
       {},
       {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0)},
       2,
       3,
       2},
      {"three lift valves, two lasers",
       {Sensor(1, eSensorLaser, -1.5), Sensor(2, eSensorLaser, 1.5)},
       {},
       {Valve(10, eActuatorLift), Valve(11, eActuatorLift), Valve(12, eActuatorLift)},
       3,
       1,
       0},
      {"two lift valves beside a tilt valve",
       {Sensor(1, eSensorLaser, -1.5), Sensor(2, eSensorLaser, 1.5)},
       {},
       {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0), Valve(12, eActuatorTilt)},
       2,
       1,
       2},
      {"sonic-and-slope dozer",
       {Sensor(1, eSensorSonic), Sensor(2, eSensorAngle)},
       {},
       {Valve(10, eActuatorLift), Valve(11, eActuatorTilt)},
       1,
       6,
       1},
      {"laser-and-slope dozer",
       {Sensor(1, eSensorLaser), Sensor(2, eSensorBladeSlope)},
       {},
       {Valve(10, eActuatorLift), Valve(11, eActuatorTilt)},
       1,
       4,
       1},
      {"cross-slope kit",
       {Sensor(1, eSensorSonic), Sensor(2, eSensorAngle), Sensor(3, eSensorRotation)},
       {Sensor(4, eSensorAngle)},
       {Valve(10, eActuatorLift), Valve(11, eActuatorTilt)},
       1,
       7,
       1},
      {"cross-slope kit, laser",
       {Sensor(1, eSensorLaser), Sensor(2, eSensorAngle), Sensor(3, eSensorRotation)},
       {Sensor(4, eSensorAngle)},
       {Valve(10, eActuatorLift), Valve(11, eActuatorTilt)},
       1,
       5,
       1},
      {"cross-slope kit, slope only",
       {Sensor(2, eSensorAngle), Sensor(3, eSensorRotation)},
       {Sensor(4, eSensorAngle)},
       {Valve(11, eActuatorTilt)},
       5,
       8,
       4},
      {"slope only", {Sensor(2, eSensorAngle)}, {}, {Valve(11, eActuatorTilt)}, 5, 9, 4},
      {"no tilt valve", {Sensor(1, eSensorLaser)}, {}, {Valve(10, eActuatorLift)}, 4, 10, 3},
      {"sonic only", {Sensor(1, eSensorSonic)}, {}, {Valve(10, eActuatorLift)}, 4, 11, 3},
      {"no valve", {Sensor(1, eSensorSonic), Sensor(2, eSensorAngle)}, {}, {}, 0, 6, 1},
      {"two antennas",
       {Sensor(1, eSensorGNSSAntenna), Sensor(2, eSensorGNSSAntenna)},
       {},
       {Valve(10, eActuatorLift), Valve(11, eActuatorTilt)},
       1,
       12,
       5},
      {"one target", {Sensor(1, eSensorTarget)}, {}, {Valve(10, eActuatorLift), Valve(11, eActuatorTilt)}, 1, 14, 5},
      {"three antennas", {Sensor(1, 0), Sensor(2, 0), Sensor(3, 0)}, {}, {Valve(10, eActuatorLift)}, 4, 0, 0},
      {"nothing", {}, {}, {}, 0, 0, 0},
  };
  for (const CCase& c : cases) {
    // Names the row in a failure message; without it a failed number could not be told from the
    // same check in another row.
    SCOPED_TRACE(c.m_szMachine);
    std::vector<CImplementRecord> implements;
    // Made anew for each row, so no record carries over. Identifier 1 is the blade and 0 the body;
    // a list with 0 alone is refused in the next test.
    CImplementRecord blade(1), body(0);
    for (const auto& sensor : c.m_vecBlade) AddOrReplaceSensor(blade, sensor);
    for (const auto& sensor : c.m_vecBody) AddOrReplaceSensor(body, sensor);
    for (const auto& valve : c.m_vecValves) AddActuator(blade, valve);
    AddOrReplaceImplement(implements, blade);
    AddOrReplaceImplement(implements, body);
    CBladeLayout layout;
    // A failure here ends the whole test, so later rows do not run, whereas a wrong number below
    // lets the loop go on.
    ASSERT_TRUE(DescribeBlade(implements, &layout));
    EXPECT_EQ(layout.m_nActuatorArrangement, c.m_nArrangement);
    EXPECT_EQ(layout.m_nSensorConfiguration, c.m_nSensorConfiguration);
    EXPECT_EQ(layout.m_nControlConfiguration, c.m_nControlConfiguration);
  }
}

TEST(MachineDescriptionTest, WithoutABladeNothingIsDescribed) {
  // The list is not empty: it holds the body, so it is the missing blade that makes the
  // description fail.
  std::vector<CImplementRecord> implements{CImplementRecord(0)};
  CBladeLayout layout;
  EXPECT_FALSE(DescribeBlade(implements, &layout));
}

TEST(MachineDescriptionTest, SplitLeftRightAndListEdits) {
  CImplementRecord blade(1);
  AddOrReplaceSensor(blade, Sensor(1, eSensorSonic, 0.0));
  std::vector<CImplementRecord> implements{blade};
  CBladeLayout layout;
  ASSERT_TRUE(DescribeBlade(implements, &layout));
  EXPECT_EQ(layout.SplitLeftRight().first, layout.m_vecElevation[0]);  // x = 0 counts as the left one
  // With one elevation sensor there is no right one, so callers of the split must expect a null
  // pointer.
  EXPECT_EQ(layout.SplitLeftRight().second, nullptr);

  AddOrReplaceSensor(implements[0], Sensor(1, eSensorSonic, 0.5));  // replaces, same identifier
  // The sensor added last has the smaller x and must come out left: -0.5 puts identifier 2 first
  // and 0.5 puts identifier 1 second. Order of adding therefore does not decide the side.
  AddOrReplaceSensor(implements[0], Sensor(2, eSensorSonic, -0.5));
  ASSERT_TRUE(DescribeBlade(implements, &layout));
  ASSERT_EQ(implements[0].m_vecSensors.size(), 2u);
  EXPECT_EQ(layout.SplitLeftRight().first->m_nId, 2);
  EXPECT_EQ(layout.SplitLeftRight().second->m_nId, 1);
  // The second argument is the sensor's identifier, not its place in the list.
  RemoveSensor(implements[0], 1);
  EXPECT_EQ(implements[0].m_vecSensors.size(), 1u);

  CActuatorRecord valve = Valve(10, eActuatorLift);
  // Three pairs are offered and a single one may remain. The first has a zero as its first number,
  // the second a zero as its second number, and the third has neither.
  AddCalibrationPair(valve, 0.0, 0.1);
  AddCalibrationPair(valve, 40.0, 0.0);
  AddCalibrationPair(valve, 40.0, 0.15);
  EXPECT_EQ(valve.m_vecCalibration.size(), 1u);
  // Two calls in one expression must differ whichever runs first.
  EXPECT_NE(NextIdentifier(), NextIdentifier());
}

}  // namespace
}  // namespace GNC
