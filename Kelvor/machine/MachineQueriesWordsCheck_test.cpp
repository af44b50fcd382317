// Machine configuration queries written out as tables: mast fitting, location codes, mast side
// sensor kinds, blade sensor locations and the small code mappings.
#include <gtest/gtest.h>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {
using namespace regid;

// The expected columns tie the queries together: `any` is side 1 or side 2, `has` equals side 3,
// and `rightIs` equals side 2. Only mast type 3 counts as a match; types 1 and 2 are fitted masts
// that do not. In the row 2/3 the right mast matches, so `any` is true, yet `has` is false because
// the left type 2 hides it.
TEST(MachineQueryTables, QJ655MastBySide) {
  struct Case {
    int curLeft, curRight;
    bool side[5];  // sides 0 to 4
    bool any, has, rightIs;
  };
  const Case cases[] = {
      {3, 0, {false, true, false, true, false}, true, true, false},
      {0, 3, {false, false, true, true, false}, true, true, true},
      {2, 3, {false, false, true, false, false}, true, false, true},  // side 3 looks left while a left mast is set
      {3, 3, {false, true, true, true, false}, true, true, true},
      {1, 2, {false, false, false, false, false}, false, false, false},
  };
  CMachineTestRegistry registry(24);
  // One registry serves all rows, and each row writes both mast bytes, so nothing carries over
  // from the row before.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.curLeft << "/" << c.curRight);
    registry.SetByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, c.curLeft);
    registry.SetByte(ESection::eDimensions, Dimensions::CurrentRightMastType, c.curRight);
    // Sides 0 and 4 lie outside the sides that name a mast and must answer false even when both
    // masts are type 3.
    for (int side = 0; side < 5; ++side) EXPECT_EQ(IsQJ655MastFitted(side), c.side[side]) << side;
    EXPECT_EQ(HasAnyQJ655Mast(), c.any);
    EXPECT_EQ(HasQJ655Mast(), c.has);
    EXPECT_EQ(IsRightMastQJ655(), c.rightIs);
  }
}

// Runs every mix of two machine types, eight mounts, eight current locations and two mast sensors,
// 256 in all, and works out the expected codes from the loop variables instead of listing them.
TEST(MachineQueryTables, LocationCodesAndMastSideSensorKinds) {
  for (int type : {23, 25}) {
    CMachineTestRegistry registry(type);
    for (int mount = 0; mount <= 7; ++mount) {
      for (int current : {0, 1, 2, 3, 4, 5, 6, 7}) {
        for (int mastSensor : {2, 4}) {
          SCOPED_TRACE(testing::Message() << "type " << type << " mount " << mount << " current " << current
                                          << " mast sensor " << mastSensor);
          registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, mount);
          registry.SetByte(ESection::eDimensions, Dimensions::CurrentMastMountingLocation, current);
          registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, mastSensor);
          // Some answers come from flags that are fixed when the machine object is built, so the
          // rebuild has to come after the settings are written and before the first query.
          RecreateMachine();
          // Codes A and B differ only in their fallback and at mount 2: mounts 3 and 4 give 3 and
          // 8 for both, mount 2 gives 2 for both, and any other mount gives 1 for A and 2 for B.
          const int a = mount == 2 ? 2 : mount == 3 ? 3 : mount == 4 ? 8 : 1;
          const int b = mount == 3 ? 3 : mount == 4 ? 8 : 2;
          EXPECT_EQ(GetLocationCodeA(), a);
          EXPECT_EQ(GetLocationCodeB(), b);
          // Current location 0 is out of range and gives 1 whatever the mount. Otherwise 2 selects
          // code B, 4 is fixed at 8, and the rest follow code A. With mount 3, current 0 gives 1,
          // current 2 gives 3, current 4 gives 8 and current 6 gives 3.
          const int expectedCurrent = (current < 1 || current > 7) ? 1 : current == 2 ? b : current == 4 ? 8 : a;
          EXPECT_EQ(GetCurrentLocationCode(), expectedCurrent);
          EXPECT_EQ(GetLocationCodeFixed2(), 2);
          // Type 23 with mast sensor 4 ignores the mount and gives 1; the other three pairings of
          // type and sensor follow code A.
          EXPECT_EQ(GetLocationCodeDozerMast(), (type == 23 && mastSensor == 4) ? 1 : a);
          const bool excavator = type == 25;
          // Indexed by side, where sides 0, 1 and 3 can have a kind, unlike IsQJ655MastFitted,
          // whose sides are 1 to 3. Mount 0 gives 0 everywhere. With mount 7, side 0 is 3, side 1
          // is 2, and side 3 is 4 on type 23 but 2 on type 25.
          const int kinds[5] = {
              mount == 0                   ? 0
              : (mount == 3 || mount == 7) ? 3
                                           : 1,
              mount == 0                   ? 0
              : (mount == 3 || mount == 6) ? 3
                                           : 2,
              0,
              mount == 0                   ? 0
              : (mount == 4 || !excavator) ? 4
                                           : 2,
              0,
          };
          for (int side = 0; side < 5; ++side) EXPECT_EQ(GetMastSideSensorKind(side), kinds[side]) << "side " << side;
          // Depends on the current mounting location alone; the configured mount, machine type and
          // mast sensor make no difference.
          EXPECT_EQ(IsDualMountLocation(), current >= 5 && current <= 7);
        }
      }
    }
  }
}

TEST(MachineQueryTables, BladeSensorLocations) {
  struct Case {
    int type;
    bool pitch, crossSlope, mainFall, onGround;
    int bogInstance;
    int slope, bog;
  };
  // For type 24 the instance matters only with the on-ground sensor present: instances 0, 1 and 2
  // give 2, 1 and 3, while without the sensor instance 0 gives 3. For type 23 the slope location
  // becomes 7 only with a cross-slope sensor and no pitch sensor, and the on-ground location
  // becomes 3 only with pitch and no cross slope.
  const Case cases[] = {
      {24, false, false, false, false, 0, 4, 3}, {24, false, false, false, true, 0, 4, 2},
      {24, false, false, false, true, 1, 4, 1},  {24, false, false, false, true, 2, 4, 3},
      {36, false, false, false, true, 0, 7, 3},  {36, true, false, false, false, 0, 4, 3},
      {36, false, false, true, false, 0, 4, 3},  {23, false, false, false, false, 0, 1, 2},
      {23, false, true, false, false, 0, 7, 2},  {23, true, true, false, false, 0, 1, 2},
      {23, true, false, false, false, 0, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " pitch " << c.pitch << " cross " << c.crossSlope
                                    << " fall " << c.mainFall << " bog " << c.onGround << "/" << c.bogInstance);
    // A new registry for each row keeps the sensor flags of one machine type from reaching the
    // next.
    CMachineTestRegistry registry(c.type);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasBladePitchSensor, c.pitch);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasBladeCrossSlopeSensor, c.crossSlope);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasMainFallSensor, c.mainFall);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasBladeOnGroundSensor, c.onGround);
    registry.SetByte(ESection::eKV755Tilt, KV755Tilt::GraderBOGFunctionInstance, c.bogInstance);
    RecreateMachine();
    EXPECT_EQ(GetBladeSlopeSensorLocation(), c.slope);
    EXPECT_EQ(GetBladeOnGroundLocation(), c.bog);
  }
}

TEST(MachineQueryTables, SmallCodeMappings) {
  CMachineTestRegistry registry(24);
  RecreateMachine();
  const struct {
    int focus;
    unsigned int id;
  } focus[] = {{0, 20308}, {1, 20309}, {2, 4295}};
  for (const auto& f : focus) {
    registry.SetByte(ESection::eNavigation, Navigation::BladeFocus, f.focus);
    EXPECT_EQ(GetBladeFocusTextId(), f.id) << f.focus;
  }
  // The stored bits are by valve number, the result by channel: bit 0 moves to bit 2, bit 1 to bit
  // 0 and bit 2 to bit 1. So 0x0003 becomes 0x0004 plus 0x0001, which is 0x0005, and 0x0007 maps
  // to itself.
  const struct {
    WORD stored, mask;
  } invert[] = {{0x0001, 0x0004}, {0x0002, 0x0001}, {0x0004, 0x0002}, {0x0007, 0x0007}, {0x0003, 0x0005}};
  for (const auto& v : invert) {
    WriteUShort(ESection::eControls, Controls::ValvesToInvert, v.stored, eLogNever);
    EXPECT_EQ(GetValvesToInvertMask(), v.mask) << v.stored;
  }
  for (char letter : {'L', 'N'}) EXPECT_EQ(GetSideIndexFromLetter(letter), 0) << letter;
  for (char letter : {'M', 'O'}) EXPECT_EQ(GetSideIndexFromLetter(letter), 1) << letter;
  // Everything outside the four known letters gives 2, and the match is case sensitive: 'l' is not
  // 'L'. The letter is printed as a number so that the null character shows in a failure.
  for (char letter : {'R', 'l', 'C', '\0'}) EXPECT_EQ(GetSideIndexFromLetter(letter), 2) << int(letter);

  // The stored rate applies to guidance methods 0 to 6; a method on either side of that range gets
  // 100.
  WriteULong(ESection::eKV755Tilt, KV755Tilt::KV755BladeSlopeReportingRateMs, 300, eLogNever);
  for (int method = 0; method <= 6; ++method) EXPECT_EQ(GetKV755SlopeReportingRate(method), 300) << method;
  EXPECT_EQ(GetKV755SlopeReportingRate(7), 100);
  EXPECT_EQ(GetKV755SlopeReportingRate(-1), 100);
  registry.SetMachineType(32);
  // With 300 stored again after the type change, method 3 still gives 100, so a compactor does not
  // use the stored rate.
  WriteULong(ESection::eKV755Tilt, KV755Tilt::KV755BladeSlopeReportingRateMs, 300, eLogNever);
  RecreateMachine();
  EXPECT_EQ(GetKV755SlopeReportingRate(3), 100) << "compactor";
}

TEST(MachineQueryTables, FeatureStatesBySensorsAndSystem) {
  struct Case {
    int type, systemType, curLeft, curRight;
    bool crossSlope, pitch, mainFall, onGround;
  };
  const Case cases[] = {
      {23, 0, 1, 2, false, true, false, true},  {23, 12, 2, 1, true, false, true, true},
      {24, 1, 2, 2, true, true, true, false},   {24, 11, 0, 0, false, false, false, true},
      {36, 3, 1, 1, false, true, false, false}, {25, 0, 2, 2, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " system " << c.systemType);
    CMachineTestRegistry registry(c.type);
    registry.SetByte(ESection::eMachineApplication, MachineApplication::SystemType, c.systemType);
    registry.SetByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, c.curLeft);
    registry.SetByte(ESection::eDimensions, Dimensions::CurrentRightMastType, c.curRight);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasBladeCrossSlopeSensor, c.crossSlope);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasBladePitchSensor, c.pitch);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasMainFallSensor, c.mainFall);
    registry.Set(ESection::eMachineApplication, MachineApplication::HasBladeOnGroundSensor, c.onGround);
    RecreateMachine();
    const bool excavator = c.type == 25;
    const bool dozer = c.type == 23;
    // System types up to 10 count as 3D here, so the rows with 11 and 12 are the ones that are
    // not.
    const bool threeD = c.systemType <= 10;
    // The ids in these three loops keep one state across all rows, whatever the machine, system
    // type, masts or sensors.
    for (int id : {7, 58, 61, 64, 82, 84}) EXPECT_EQ(GetMachineFeatureState(id), 0) << id;
    for (int id : {80, 81}) EXPECT_EQ(GetMachineFeatureState(id), 1) << id;
    for (int id : {1, 57, 65, 79, 85, 200}) EXPECT_EQ(GetMachineFeatureState(id), 2) << id;
    EXPECT_EQ(GetMachineFeatureState(30), c.crossSlope ? 2 : 1);
    EXPECT_EQ(GetMachineFeatureState(31), c.pitch ? 2 : 1);
    // The excavator row has the main fall flag set and still expects 0: the machine type is
    // decided before the sensor.
    EXPECT_EQ(GetMachineFeatureState(33), excavator ? 0 : (c.mainFall ? 2 : 1));
    // Order matters: a system that is not 3D gives 0 first, then a dozer with a pitch sensor gives
    // 0, and only then does the on-ground flag choose 1 or 2. The first row has the flag set and
    // still gives 0; the excavator row gives 2.
    EXPECT_EQ(GetMachineFeatureState(34), !threeD ? 0 : (dozer && c.pitch) ? 0 : (c.onGround ? 2 : 1));
    // Only mast type 1 turns these on. Type 0, as in the fourth row, still leaves the feature
    // available with state 1.
    EXPECT_EQ(GetMachineFeatureState(49), c.curLeft == 1 ? 2 : 1);
    EXPECT_EQ(GetMachineFeatureState(50), c.curRight == 1 ? 2 : 1);
    EXPECT_EQ(GetMachineFeatureState(72), 0) << "no extendable stick";
  }
}

}  // namespace
