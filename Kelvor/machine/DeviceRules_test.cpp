/*
 * Checks the rules that decide whether a machine type and system type can work with a set of
 * devices, and which of those devices end up in use. The tests build device sets from bare codes,
 * pass the connected devices and the configured machine set as two separate arguments, and compare
 * the answer or the resulting codes. Most rules depend on these sets alone, but the pitch rule
 * also reads flags that the test registry puts into the settings. The later tests cover the
 * helpers for alternative sensors, unions and set queries.
 */
#include "Kelvor/machine/DeviceRules.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {
// The default identity of 1 matters: an entry with identity -1 is still returned by Find, but
// Contains reports false for it.
CDeviceEntry Entry(int code, int model = 0, int identity = 1, int kind = 95) {
  return CDeviceEntry(code, model, identity, kind);
}

// Each entry gets model 0 and identity 1, so a test that depends on a model or an identity has to
// insert that entry itself.
CDeviceSet Codes(std::initializer_list<int> codes) {
  CDeviceSet set;
  for (int code : codes) set.insert(Entry(code));
  return set;
}

// Keeps the set's own order and its duplicates, so comparing with a vector also checks how often a
// code occurs.
std::vector<int> CodesOf(const CDeviceSet& set) {
  std::vector<int> codes;
  for (const CDeviceEntry& entry : set) codes.push_back(entry.m_nDeviceCode);
  return codes;
}

// The lists point to arrays that live as long as the table initialised with them, so a row must
// not be kept beyond that table.
struct CSupportCase {
  int m_nMachineType;
  int m_nSystemType;
  std::initializer_list<int> m_present;
  std::initializer_list<int> m_machine;
  bool m_bSupported;
};

TEST(SupportRules, FollowTheMachineTypesRuleSet) {
  // Neighbouring rows often differ in one code, which pins the rule to it. In the first two, 45
  // becomes 42 and support is lost, since 42 is a 2D mast to HasLeft2DMast and no 3D mast to
  // HasLeft3DMast.
  const CSupportCase cases[] = {
      // Dual GNSS needs both antennas and both 3D masts; a manual mast is not a 3D mast.
      {23, 0, {16, 18}, {45, 47}, true},
      {23, 0, {16, 18}, {42, 47}, false},
      {24, 0, {16, 18}, {39, 41}, true},
      // Centre rows exist for dozers only.
      {23, 3, {17}, {46}, true},
      {24, 3, {17}, {46}, false},
      // Laser augmented: row 0 plus the QJ655 laser of the side.
      {23, 27, {16, 18}, {45, 47, 35}, true},
      {23, 27, {16, 18}, {45, 47}, false},
      // Sonic systems are refused with a cab mounting.
      {23, 22, {27, 28}, {}, true},
      {23, 22, {27, 28}, {61}, false},
      // Cross slope alone: the dozer refuses the K7:W3 machine interface, the grader does not.
      {23, 25, {}, {12}, true},
      {24, 25, {}, {12}, true},
      // Grader rows 37 and 38 also need the mast of the QJ655 side.
      {23, 37, {28}, {35}, true},
      {24, 37, {28}, {35}, false},
      {24, 37, {28}, {35, 45}, true},
      // Centre QJ655 with a right laser receiver on a dozer.
      {23, 43, {34}, {36, 46, 47}, true},
      {23, 43, {36, 33}, {46, 47}, false},
      {18, 18, {}, {}, false},
      // Excavators need the body sensor and a complete arm sensor group.
      {25, 25, {}, {1, 2, 3, 7, 9}, true},
      {25, 25, {}, {1, 2, 3, 7}, false},
      {25, 25, {}, {1, 2, 4, 8, 11}, true},
      {37, 25, {}, {1, 2, 4, 8, 11}, true},
      {37, 0, {20, 21}, {1, 45, 47, 4, 8, 11}, false},
      {36, 5, {22}, {12, 45}, true},
      {36, 0, {16, 18}, {45, 47}, false},
      {38, 4, {19}, {61}, true},
      {38, 0, {16, 18}, {45, 47}, false},
      // Compactors switch from side to centre sensors with 59 in the machine set.
      {32, 1, {16}, {45}, true},
      {32, 1, {16}, {45, 59}, false},
      {39, 3, {17}, {46, 59}, true},
      {39, 3, {17}, {46}, false},
      // Common rules (towed scraper and the rest).
      {27, 3, {17}, {46}, true},
      {30, 5, {22}, {45}, false},
  };
  // The message names both types because the failing line is the same for every row.
  for (const CSupportCase& c : cases)
    EXPECT_EQ(IsSystemTypeSupported(c.m_nMachineType, c.m_nSystemType, CDeviceSet(Codes(c.m_present)),
                                    CDeviceSet(Codes(c.m_machine))),
              c.m_bSupported)
        << "machine type " << c.m_nMachineType << ", system type " << c.m_nSystemType;
}

// The table accepts machine type 23 with code 12 alone, so the refusal here comes from the added
// 54 entry of model 20. Machine type 24 accepts the very same set.
TEST(SupportRules, DozerRefusesCrossSlopeOnlyWithK7W3Interface) {
  CDeviceSet machine = Codes({12});
  machine.insert(Entry(54, 20));
  EXPECT_FALSE(IsSystemTypeSupported(23, 25, {}, machine));
  EXPECT_TRUE(IsSystemTypeSupported(24, 25, {}, machine));
}

// Support and selection go by the device code, so an entry with identity -1 satisfies the rule and
// is copied with its -1. Code that asks Contains about the result must expect false for it.
TEST(SupportRules, EntriesWithoutIdentityStillCount) {
  CDeviceSet present;
  present.insert(Entry(16, 2, -1));
  EXPECT_TRUE(IsSystemTypeSupported(23, 1, present, Codes({45})));
  EXPECT_TRUE(BuildUsedDevices(23, 1, present, Codes({45})).Find(16).m_nIdentity == -1);
  EXPECT_FALSE(BuildUsedDevices(23, 1, present, Codes({45})).Contains(16));
}

// The sets hold devices that other system types would use, so the empty result comes from system
// type 46 and not from a lack of devices.
TEST(UsedDevices, NoSystemTypeUsesNothing) {
  for (int machineType = 23; machineType <= 39; ++machineType)
    EXPECT_TRUE(BuildUsedDevices(machineType, 46, Codes({16, 18, 53}), Codes({45, 47, 54, 12})).empty());
}

// Five input devices give six entries, because 45 is taken twice. Collapsing equal codes in the
// result would break this.
TEST(UsedDevices, LaserAugmentedDualGNSSHoldsTheLeftMastTwice) {
  const CDeviceSet used = BuildUsedDevices(23, 27, Codes({16, 18}), Codes({35, 45, 47}));
  EXPECT_EQ(CodesOf(used), (std::vector<int>{16, 18, 35, 45, 45, 47}));
}

// Both 27 entries arrive although their models differ and one has identity -1. Count includes that
// one, unlike Contains.
TEST(UsedDevices, SonicTracersAreCopiedWhole) {
  CDeviceSet present;
  present.insert(Entry(27, 26, -1));
  present.insert(Entry(27, 27, 5));
  present.insert(Entry(28, 27, 6));
  const CDeviceSet used = BuildUsedDevices(24, 22, present, Codes({12}));
  EXPECT_EQ(used.Count(27), 2u);
  EXPECT_EQ(used.Count(28), 1u);
  EXPECT_TRUE(used.Contains(12));
}

// With 53 in both sets, identity 200 from the machine set wins; without it there, 100 from the
// present set is used. System type 12 takes neither.
TEST(UsedDevices, TrackingStationComesFromTheMachineSetFirstAndOnlyIn3D) {
  CDeviceSet present;
  present.insert(Entry(53, 1, 100));
  CDeviceSet machine = Codes({45});
  machine.insert(Entry(53, 2, 200));
  EXPECT_EQ(BuildUsedDevices(23, 8, present, machine).Find(53).m_nIdentity, 200);
  EXPECT_EQ(BuildUsedDevices(23, 8, present, Codes({45})).Find(53).m_nIdentity, 100);
  EXPECT_FALSE(BuildUsedDevices(23, 12, present, machine).Contains(53));
}

// The model decides about code 14: model 16 is left out of the first result, while model 23 is
// taken.
TEST(UsedDevices, RuleSetStartsTakeTheMachineInterfaceOrTheSensors) {
  CDeviceSet machine = Codes({54, 50, 51, 48, 12});
  machine.insert(Entry(14, 16));
  const CDeviceSet dozer = BuildUsedDevices(23, 25, {}, machine);
  EXPECT_EQ(CodesOf(dozer), (std::vector<int>{12, 48, 50, 51, 54}));
  // A set can hold several entries of one code, so the model 16 entry has to go first. Otherwise
  // the check could not show that model 23 alone is enough.
  machine.RemoveFirst(14);
  machine.insert(Entry(14, 23));
  EXPECT_TRUE(BuildUsedDevices(23, 25, {}, machine).Contains(14));
  EXPECT_EQ(CodesOf(BuildUsedDevices(32, 4, Codes({19}), Codes({59, 58, 67, 61}))),
            (std::vector<int>{19, 58, 59, 61, 67}));
  EXPECT_EQ(CodesOf(BuildUsedDevices(25, 25, {}, Codes({1, 2, 3, 7, 9, 62}))),
            (std::vector<int>{1, 2, 3, 7, 9, 62}));
}

struct CPitchCase {
  int m_nMachineType;
  bool m_bPitch;
  bool m_bOnGround;
  bool m_bTakes13;
  bool m_bTakes66;
};

// Machine type 23 takes either 13 or 66: 66 when the blade has a ground sensor and no pitch
// sensor, 13 in its other two rows. Machine type 24 takes both, with or without the pitch sensor.
TEST(UsedDevices, PitchRuleFollowsTheBladeSensors) {
  const CPitchCase cases[] = {
      {23, false, true, false, true},
      {23, true, true, true, false},
      {23, false, false, true, false},
      {24, false, true, true, true},
      {24, true, true, true, true},
  };
  for (const CPitchCase& c : cases) {
    // BuildUsedDevices has no parameter for the two flags and finds them in the settings, so the
    // registry must be set up before the call and stay alive during it.
    CMachineTestRegistry registry(c.m_nMachineType);
    registry.Set(ESection::eMachineApplication, regid::MachineApplication::HasBladePitchSensor, c.m_bPitch);
    registry.Set(ESection::eMachineApplication, regid::MachineApplication::HasBladeOnGroundSensor, c.m_bOnGround);
    const CDeviceSet used = BuildUsedDevices(c.m_nMachineType, 1, Codes({16}), Codes({45, 13, 66}));
    EXPECT_EQ(used.Contains(13), c.m_bTakes13) << c.m_nMachineType << c.m_bPitch << c.m_bOnGround;
    EXPECT_EQ(used.Contains(66), c.m_bTakes66) << c.m_nMachineType << c.m_bPitch << c.m_bOnGround;
  }
}

// A sensor is added together with its mast: 34 brings in 47 from the machine set, while 32 stays
// out. Both 27 entries are added, as they have different identities.
TEST(AlternativeSensors, AddSonicsAndLasersOnTheirMasts) {
  CDeviceSet present;
  present.insert(Entry(27, 27, 3));
  present.insert(Entry(27, 27, 4));
  present.insert(Entry(34, 8, 5));
  present.insert(Entry(32, 7, 6));
  const CDeviceSet machine = Codes({47});
  CDeviceSet used;
  AddPresentAlternativeSensors(present, machine, used);
  EXPECT_EQ(used.Count(27), 2u);
  EXPECT_TRUE(used.Contains(34));
  EXPECT_TRUE(used.Contains(47));
  EXPECT_FALSE(used.Contains(32));  // no left mast configured

  // Sensors already used are not added again.
  CDeviceSet again = used;
  // Running it on its own result must change nothing, so callers may repeat the step without
  // piling up duplicates.
  AddPresentAlternativeSensors(present, machine, again);
  EXPECT_TRUE(again == used);
}

// Code 27 occurs once in a and twice in b, so the union holds two and not three: the entry of a
// with model 1 and one of b with model 2.
TEST(DeviceSets, UnionKeepsTheLargerCountOfEachCode) {
  CDeviceSet a, b;
  a.insert(Entry(27, 1, 1));
  a.insert(Entry(16, 1, 2));
  b.insert(Entry(27, 2, 3));
  b.insert(Entry(27, 2, 4));
  b.insert(Entry(18, 2, 5));
  const CDeviceSet united = UniteDeviceSets(a, b);
  EXPECT_EQ(united.ToText(), "((16, 1), (18, 2), (27, 1), (27, 2))");
  EXPECT_EQ(CodesOf(UniteDeviceSets(a, {})), CodesOf(a));
}

// The pairs mark the edge of each query. Replacing 4 by 3 breaks the arm sensor group, and adding
// 16 to 53 and 40 ends the 3D case of IsQYJOnly3D.
TEST(DeviceSets, Queries) {
  EXPECT_TRUE(HasExcavatorArmSensors(Codes({4, 8, 11})));
  EXPECT_FALSE(HasExcavatorArmSensors(Codes({3, 8, 11})));
  EXPECT_TRUE(HasTwoOrMoreGPS(Codes({19, 20})));
  EXPECT_FALSE(HasTwoOrMoreGPS(Codes({16})));
  EXPECT_TRUE(IsQYJOnly3D(Codes({53, 40})));
  EXPECT_FALSE(IsQYJOnly3D(Codes({53, 40, 16})));
  EXPECT_TRUE(HasSingle3DSensor(Codes({53, 40})));
  EXPECT_FALSE(HasSingle3DSensor(Codes({16, 18})));
  EXPECT_TRUE(HasLeftOrCentreMastLaser(Codes({43, 33})));
  EXPECT_FALSE(HasLeftOrCentreMastLaser(Codes({33})));
  EXPECT_TRUE(HasRightMastLaser(Codes({37})));
  EXPECT_FALSE(HasLeft3DMast(Codes({42})));
  EXPECT_TRUE(HasLeft2DMast(Codes({42})));
}
}  // namespace
