// The machine object's capability flags against a second statement of their rules, over a sweep of
// machine types and mast, sensor and system settings.
#include <gtest/gtest.h>

#include <set>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {
using namespace regid;

// One row of the sweep, held as plain numbers, so the same values can be written to the registry
// and handed to CExpected. It is filled by position in a braced list, so the member order here
// must match the order of the picks in the test; two int members swapped on one side would still
// compile.
struct CSettings {
  // Configured masts (leftMast, rightMast, mount) are kept apart from the current ones (curLeft,
  // curRight, curMount), because some rules read the one and some the other.
  int machineType, mastSens, sysType, leftMast, rightMast, curLeft, curRight, curMount, mount;
  int bodySensor, compaction, lightbar, controlledValves, valveModule;
  bool usingCrossSlope;
  bool variableAngle, usingRotation, usingMainFall;
};

// The rules, one line each, written from the machine configuration's description.
struct CExpected {
  // Works out each answer from the numbers in the row alone, without calling the type and sensor
  // helpers that ComputeFlags uses. An error in one of those helpers therefore shows up as a
  // difference instead of being repeated on both sides.
  explicit CExpected(const CSettings& s) {
    const int t = s.machineType, ms = s.mastSens;
    auto in = [](int v, std::initializer_list<int> set) { return std::set<int>(set).count(v) > 0; };
    // The families do not overlap, but the flags group types in other ways too. Type 36 is in the
    // grader family yet is neither IsGrader nor IsDozerOrGrader, and type 38 belongs to the dozer
    // family while also having a flag of its own. Types 30, 31, 34 and 35 belong to no family.
    const bool dozer = in(t, {23, 29, 38}), grader = in(t, {24, 36}), excavator = in(t, {25, 37});
    const bool scraper = in(t, {26, 27, 28}), compactor = in(t, {32, 39});
    // Both ends count, so 27 and 31 are laser augmented. The sweep draws both of them, 29 in the
    // middle, and values on either side such as 12 and 33.
    const bool laser = s.sysType >= 27 && s.sysType <= 31;
    // Sensor values 1 to 3 are the 3D ones, 4 and 5 the 2D ones, and 0 means no mast sensor.
    const bool threeD = in(ms, {1, 2, 3});
    // Location 4 is the cab. Sensor 1 with current location 4 gives cab3D, with location 6 it
    // gives blade3D, and sensor 4 gives neither.
    const bool blade3D = threeD && s.curMount != 4, cab3D = threeD && s.curMount == 4;
    // Only type 27 of the three scrapers can get this, and only with sensor 2; types 26 and 28
    // stay plain scrapers.
    const bool towedGNSS = t == 27 && ms == 2;
    const bool towedFour = towedGNSS && s.controlledValves == 4;
    // Body sensor 1 is the one drawn value without roll. Type 23 with body sensor 0 is still
    // false, since the family is tested first.
    const bool bodyRoll = excavator && in(s.bodySensor, {0, 2, 3});
    // The position in this list is the only link to Actual, so an entry added, removed or moved
    // here needs the same change there. As an example, type 27 with sensor 2 and 4 valves is
    // IsDozerLike and IsDozerCrossSlopeFromMast but not IsDozerFamily. The last entry,
    // crossSlopeKnown, is narrower than HasCrossSlopeSensing: a type 23 machine with sensor 5 and
    // no cross slope sensor in use has the sensing but not the known slope.
    flags = {
        s.leftMast == 1 || s.rightMast == 1,                                            // UW755MastConfigured
        t != 33,                                                                        // NotForemansTruck
        in(t, {23, 24, 29, 38}),                                                        // IsDozerOrGrader
        laser,                                                                          // IsLaserAugmented
        in(ms, {1, 2}),                                                                 // IsGNSSSystem
        ms == 3,                                                                        // IsTotalStationSystem
        s.leftMast != 0,                                                                // LeftMastConfigured
        s.rightMast != 0,                                                               // RightMastConfigured
        s.leftMast == 1,                                                                // LeftMastIsUW755
        s.rightMast == 1,                                                               // RightMastIsUW755
        ms == 5,                                                                        // IsDualMast2D
        ms == 4,                                                                        // IsSingleMast2D
        in(ms, {4, 5}) && s.curLeft != 3 && s.curRight != 3,                            // IsMast2DWithoutQJ655
        in(ms, {4, 5}),                                                                 // IsMast2D
        in(ms, {4, 5}) || laser,                                                        // IsMast2DOrLaserAugmented
        ms == 2,                                                                        // IsSingleGNSS
        in(ms, {2, 3}),                                                                 // IsSingleGNSSOrTotalStation
        (in(ms, {1, 2, 3, 4, 5}) || laser) && !compactor && !excavator,                 // HasBladePositionSystem
        !compactor && !excavator,                                                       // IsBladeMachine
        ms == 1,                                                                        // IsDualGNSS
        in(ms, {1, 2}),                                                                 // IsGNSSSystem2
        threeD,                                                                         // Is3DSystem
        threeD && (ms == 1 || s.curLeft != 0),                                          // Has3DLeftSensor
        threeD && (ms == 1 || s.curRight != 0),                                         // Has3DRightSensor
        ms == 0,                                                                        // HasNoMastSensor
        cab3D,                                                                          // Is3DCabMounted
        blade3D,                                                                        // Is3DBladeMounted
        bodyRoll,                                                                       // ExcavatorBodyHasRoll
        excavator,                                                                      // IsExcavatorFamily
        bodyRoll,                                                                       // ExcavatorBodyHasRoll2
        s.lightbar != 0,                                                                // HasLightbar
        excavator || blade3D || s.usingCrossSlope || ms == 5 || t == 38,                // HasCrossSlopeSensing
        threeD,                                                                         // Is3DSystem2
        s.curLeft != 0,                                                                 // CurrentLeftMastFitted
        in(ms, {2, 3}),                                                                 // IsSingleGNSSOrTotalStation2
        grader && blade3D,                                                              // IsGraderFamily3DBlade
        grader,                                                                         // IsGraderFamily
        t == 24 && (blade3D || in(ms, {4, 5}) || s.leftMast != 0 || s.rightMast != 0),  // IsGraderWithMasts
        compactor && s.compaction == 1,                                                 // CompactionVariant1
        compactor && s.compaction == 2,                                                 // CompactionVariant2
        compactor,                                                                      // IsCompactorFamily
        threeD,                                                                         // Is3DSystem3
        dozer || towedGNSS,                                                             // IsDozerLike
        !excavator && !dozer && !towedGNSS,                                             // IsOtherBladeMachine
        !in(t, {26, 27, 28, 32, 36, 39}),                                               // IsNotScraperCompactorOrPlaner
        !in(t, {26, 27, 28, 32, 36, 39}),                       // IsNotScraperCompactorOrPlaner2
        dozer,                                                  // IsDozerFamily
        t == 24,                                                // IsGrader
        t == 36,                                                // IsMillerPlaner
        t == 38,                                                // IsKWOBLTTT
        scraper,                                                // IsScraperFamily
        dozer && s.mount == 4,                                  // IsDozerCabMounted
        towedGNSS,                                              // IsTowedScraperSingleGNSS
        towedFour,                                              // IsTowedScraperFourValves
        towedFour || (dozer && ms == 4 && !s.usingCrossSlope),  // IsDozerCrossSlopeFromMast
        excavator,                                              // IsExcavatorFamily2
        (bodyRoll && ms == 0) || t == 37,                       // ExcavatorFixedBody
        in(ms, {2, 3}) && excavator,                            // IsExcavator3DSingle
        t == 37,                                                // IsBackhoeLoader
        t == 38 || (dozer && s.valveModule == 3),               // IsKWOBLOrDozerValveModule3
        excavator || towedFour || towedGNSS,                    // IsExcavatorOrTowedScraperGNSS
        compactor && threeD && s.compaction != 1,               // IsCompactorWithPositionOnly
        ms == 1 || t == 38 || s.usingCrossSlope || excavator,   // crossSlopeKnown
    };
  }
  // One expected answer per compared flag, in the order in which Actual returns them.
  std::vector<bool> flags;
  std::vector<bool> angleFlags;
};

std::vector<bool> ActualAngleFlags(const CMachine& m) {
  return {m.m_bladeAngleVariable.Get(), m.m_bBladeRotationKnown,   m.m_bHasMainFallOr3D,
          m.m_leftSideSensed.Get(),     m.m_rightSideSensed.Get(), m.m_bothSidesSensed.Get()};
}

// Reads the flags from a finished machine in the order of CExpected's list. Flags that repeat
// another, such as m_bIsGNSSSystem2, have their own entries, so a copy taken before its source was
// assigned can be noticed. The cross slope answer comes last and is read through Get, as it is a
// computed value and not a plain bool.
std::vector<bool> Actual(const CMachine& m) {
  return {m.m_bUW755MastConfigured,
          m.m_bNotForemansTruck,
          m.m_bIsDozerOrGrader,
          m.m_bIsLaserAugmented,
          m.m_bIsGNSSSystem,
          m.m_bIsTotalStationSystem,
          m.m_bLeftMastConfigured,
          m.m_bRightMastConfigured,
          m.m_bLeftMastIsUW755,
          m.m_bRightMastIsUW755,
          m.m_bIsDualMast2D,
          m.m_bIsSingleMast2D,
          m.m_bIsMast2DWithoutQJ655,
          m.m_bIsMast2D,
          m.m_bIsMast2DOrLaserAugmented,
          m.m_bIsSingleGNSS,
          m.m_bIsSingleGNSSOrTotalStation,
          m.m_bHasBladePositionSystem,
          m.m_bIsBladeMachine,
          m.m_bIsDualGNSS,
          m.m_bIsGNSSSystem2,
          m.m_bIs3DSystem,
          m.m_bHas3DLeftSensor,
          m.m_bHas3DRightSensor,
          m.m_bHasNoMastSensor,
          m.m_bIs3DCabMounted,
          m.m_bIs3DBladeMounted,
          m.m_bExcavatorBodyHasRoll,
          m.m_bIsExcavatorFamily,
          m.m_bExcavatorBodyHasRoll2,
          m.m_bHasLightbar,
          m.m_bHasCrossSlopeSensing,
          m.m_bIs3DSystem2,
          m.m_bCurrentLeftMastFitted,
          m.m_bIsSingleGNSSOrTotalStation2,
          m.m_bIsGraderFamily3DBlade,
          m.m_bIsGraderFamily,
          m.m_bIsGraderWithMasts,
          m.m_bCompactionVariant1,
          m.m_bCompactionVariant2,
          m.m_bIsCompactorFamily,
          m.m_bIs3DSystem3,
          m.m_bIsDozerLike,
          m.m_bIsOtherBladeMachine,
          m.m_bIsNotScraperCompactorOrPlaner,
          m.m_bIsNotScraperCompactorOrPlaner2,
          m.m_bIsDozerFamily,
          m.m_bIsGrader,
          m.m_bIsMillerPlaner,
          m.m_bIsKWOBLTTT,
          m.m_bIsScraperFamily,
          m.m_bIsDozerCabMounted,
          m.m_bIsTowedScraperSingleGNSS,
          m.m_bIsTowedScraperFourValves,
          m.m_bIsDozerCrossSlopeFromMast,
          m.m_bIsExcavatorFamily2,
          m.m_bExcavatorFixedBody,
          m.m_bIsExcavator3DSingle,
          m.m_bIsBackhoeLoader,
          m.m_bIsKWOBLOrDozerValveModule3,
          m.m_bIsExcavatorOrTowedScraperGNSS,
          m.m_bIsCompactorWithPositionOnly,
          m.m_crossSlopeKnown.Get()};
}

// For each machine type, twelve rows of settings are drawn, written to the registry and used to
// make a new machine, whose flags are then compared with the rules. That makes 17 types times 12
// rows, or 204 machines. It samples the combinations and does not cover them all.
TEST(MachineFlagRules, EveryFlagOverASweepOfSettings) {
  // The fixed start value makes each run draw the same rows, so a failure can be repeated. It sits
  // outside both loops, so the sequence carries on from one type to the next and the types do not
  // all get the same rows. Adding, removing or reordering a pick changes the rows after it.
  uint32_t seed = 12345;
  auto pick = [&seed](std::initializer_list<int> values) {
    // A linear congruential step; the unsigned 32-bit arithmetic wraps by definition. The upper 16
    // bits are used because the low bits of such a generator repeat after few steps. The first
    // step turns 12345 into 3554416254, whose upper half is 54236. Modulo the six mast sensor
    // values that leaves 2, so the first type 23 row has single GNSS.
    seed = seed * 1103515245 + 12345;
    // The list must not be empty, since its size is the divisor.
    return *(values.begin() + (seed >> 16) % values.size());
  };
  // Runs through the types of no family as well. They must get false for the family flags but true
  // for IsBladeMachine, which is merely neither compactor nor excavator.
  for (int type = 23; type <= 39; ++type) {
    // One registry serves all rows of a type. This works because every setting in the row is
    // written again each round, so no value from the previous row can remain.
    CMachineTestRegistry registry(type);
    for (int round = 0; round < 12; ++round) {
      // A braced list evaluates its items from left to right, so each pick reaches the same member
      // on every compiler; function arguments would give no such order. The comparison with 1
      // turns a pick into a bool, because a braced list does not accept the narrowing from int.
      const CSettings s{type,
                        pick({0, 1, 2, 3, 4, 5}),
                        pick({0, 3, 5, 11, 12, 27, 29, 31, 33, 41}),
                        pick({0, 1, 2, 3, 4}),
                        pick({0, 1, 2, 3, 4}),
                        pick({0, 1, 2, 3, 4}),
                        pick({0, 1, 2, 3, 4}),
                        pick({0, 1, 2, 3, 4, 5, 6, 7}),
                        pick({0, 1, 2, 3, 4, 5, 6, 7}),
                        pick({0, 1, 2, 3}),
                        pick({0, 1, 2}),
                        pick({0, 1, 2}),
                        pick({2, 4}),
                        pick({0, 3, 4, 8}),
                        pick({0, 1}) == 1,
                        pick({0, 1}) == 1,
                        pick({0, 1}) == 1,
                        pick({0, 1}) == 1};
      registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, s.mastSens);
      registry.SetByte(ESection::eMachineApplication, MachineApplication::SystemType, s.sysType);
      registry.SetByte(ESection::eDimensions, Dimensions::LeftMastType, s.leftMast);
      registry.SetByte(ESection::eDimensions, Dimensions::RightMastType, s.rightMast);
      // Drawn apart from the configured types above, so the two often differ and a rule that reads
      // the wrong one can be caught.
      registry.SetByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, s.curLeft);
      registry.SetByte(ESection::eDimensions, Dimensions::CurrentRightMastType, s.curRight);
      registry.SetByte(ESection::eDimensions, Dimensions::CurrentMastMountingLocation, s.curMount);
      registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, s.mount);
      registry.SetByte(ESection::eDimensions, Dimensions::ExcavatorBodySensor, s.bodySensor);
      // Written for every type, so the sweep also checks that the compaction flags stay false on
      // machines that are not compactors.
      registry.SetByte(ESection::eMachineApplication, MachineApplication::IntelligentCompactionSetting, s.compaction);
      registry.SetByte(ESection::eMachineApplication, MachineApplication::Lightbar, s.lightbar);
      // The draw is 2 or 4; only 4 changes a flag, and only for type 27 with sensor 2.
      registry.SetByte(ESection::eControls, Controls::ControlledValves, s.controlledValves);
      // Of the drawn values only 3 changes a compared flag, and only in the dozer family; type 38
      // has that flag with any module.
      registry.SetByte(ESection::eControls, Controls::ValveModule, s.valveModule);
      registry.Set(ESection::eMachineApplication, MachineApplication::UsingBladeCrossSlopeSensor, s.usingCrossSlope);
      registry.Set(ESection::eDimensions, Dimensions::VariableBladeAngle, s.variableAngle);
      registry.Set(ESection::eMachineApplication, MachineApplication::UsingBladeRotationSensor, s.usingRotation);
      registry.Set(ESection::eMachineApplication, MachineApplication::UsingMainFallSensor, s.usingMainFall);
      // Has to follow all the writes: the flags are computed once, when the machine is made, and
      // an earlier object would still show the previous row.
      RecreateMachine();
      auto machine = GetMachine();
      // Stops the test before the pointer is used; without a machine there is nothing to compare.
      ASSERT_TRUE(machine);
      const CExpected oracle(s);
      if (type != 25 && type != 37) {
        const std::vector<bool> angleActual = ActualAngleFlags(*machine);
        for (size_t i = 0; i < oracle.angleFlags.size(); ++i)
          EXPECT_EQ(angleActual[i], oracle.angleFlags[i])
              << "angle answer " << i << ": type " << type << " mast sensor " << s.mastSens << " current " << s.curLeft
              << s.curRight << " variable " << s.variableAngle;
      }
      const std::vector<bool> expected = oracle.flags, actual = Actual(*machine);
      // The loop below indexes both lists by the length of the expected one, so a shorter actual
      // list would be read past its end. A failure here ends the whole sweep, while a wrong flag
      // only adds a message and lets the rest go on.
      ASSERT_EQ(expected.size(), actual.size());
      // The number printed on a failure is the zero-based place in both lists: 0 is
      // UW755MastConfigured and 2 is IsDozerOrGrader. The settings printed with it are enough to
      // work out the rule by hand.
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i])
            << "flag " << i << ": type " << type << " mast sensor " << s.mastSens << " system " << s.sysType
            << " masts " << s.leftMast << s.rightMast << " current " << s.curLeft << s.curRight << " mount "
            << s.curMount << "/" << s.mount << " body " << s.bodySensor << " compaction " << s.compaction << " valves "
            << s.controlledValves << " module " << s.valveModule << " cross slope " << s.usingCrossSlope;
    }
  }
}

}  // namespace
