// The support rules of every rule set against the rule tables written out as text, over random
// present and machine sets; and the device-set queries.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Kelvor/machine/DeviceRules.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {

// One row per system type: comma-separated conditions ("P16" present code, "M61" machine code,
// "!M61" code absent, L3/C3/R3 and L2/C2/R2 masts, ARM, K and !K for the K7:W3 interface, "row N").
const std::map<int, const char*> kDozer = {
    {0, "P16,L3,P18,R3"},
    {1, "P16,L3"},
    {2, "P18,R3"},
    {3, "P17,C3"},
    {4, "P19,M61"},
    {5, "P22,L3"},
    {6, "P24,R3"},
    {7, "P23,C3"},
    {8, "P53,L3"},
    {9, "P53,R3"},
    {10, "P53,C3"},
    {11, "P32,L2,P34,R2"},
    {12, "P32,L2"},
    {13, "P34,R2"},
    {14, "P33,C2"},
    {15, "M35,L2"},
    {16, "M37,R2"},
    {17, "M36,C2"},
    {22, "P28,P27,!M61"},
    {23, "P27,!M61"},
    {24, "P28,!M61"},
    {25, "M12,!K"},
    {27, "row 0,M35"},
    {28, "row 0,M37"},
    {29, "row 1,M35"},
    {30, "row 2,M37"},
    {31, "row 3,M36"},
    {32, "M12,M14,M1,!K"},
    {33, "P32,L2,P28"},
    {34, "P34,R2,P27"},
    {35, "P33,C2,P27"},
    {36, "P33,C2,P28"},
    {37, "M35,P28"},
    {38, "M37,P27"},
    {39, "M36,P27"},
    {40, "M36,P28"},
    {41, "P32,L2,M37,R2"},
    {42, "M35,L2,P34,R2"},
    // Row 43: the centre laser of the mast (machine set) with the right laser receiver, as the
    // system type's used devices take them.
    {43, "M36,C2,P34,R2"},
    {44, "P33,C2,M37,R2"},
};
// Against kDozer this table has no rows for the centre-mast types 3, 7, 10, 14, 17, 31, 35, 36,
// 39, 40, 43 and 44. Rows 25 and 32 drop the !K condition, and rows 37 and 38 also ask for the
// mast, so M35 with P28 is enough for a dozer but not here.
const std::map<int, const char*> kGrader = {
    {0, "P16,L3,P18,R3"}, {1, "P16,L3"},         {2, "P18,R3"},         {4, "P19,M61"},        {5, "P22,L3"},
    {6, "P24,R3"},        {8, "P53,L3"},         {9, "P53,R3"},         {11, "P32,L2,P34,R2"}, {12, "P32,L2"},
    {13, "P34,R2"},       {15, "M35,L2"},        {16, "M37,R2"},        {22, "P28,P27,!M61"},  {23, "P27,!M61"},
    {24, "P28,!M61"},     {25, "M12"},           {27, "row 0,M35"},     {28, "row 0,M37"},     {29, "row 1,M35"},
    {30, "row 2,M37"},    {32, "M12,M14,M1"},    {33, "P32,L2,P28"},    {34, "P34,R2,P27"},    {37, "M35,L2,P28"},
    {38, "M37,R2,P27"},   {41, "P32,L2,M37,R2"}, {42, "M35,L2,P34,R2"},
};
// Row 0 needs sensors and masts on both sides and leaves out M2, which the one-sided rows 1, 2, 5
// and 6 ask for.
const std::map<int, const char*> kExcavator = {
    {0, "P20,P21,M1,M45,M47,ARM"}, {1, "P20,M1,M2,M45,ARM"}, {2, "P21,M1,M2,M47,ARM"},
    {5, "P25,M1,M2,M45,ARM"},      {6, "P26,M1,M2,M47,ARM"}, {25, "M1,M2,ARM"},
};
const std::map<int, const char*> kBackhoe = {{25, "M1,M2,ARM"}};
const std::map<int, const char*> kPlaner = {{5, "P22,M12,L3"}, {6, "P24,M12,R3"}};
const std::map<int, const char*> kKWOBL = {{4, "P19,M61"}};
// Used for machine types 32 and 39 while the machine set lacks code 59; with 59 configured,
// kCompactorCentre replaces it, so the two tables share no system type.
const std::map<int, const char*> kCompactorSides = {{0, "P16,P18,M45,M47"}, {1, "P16,M45"}, {2, "P18,M47"},
                                                    {4, "P19,M61"},         {5, "P22,M45"}, {6, "P24,M47"}};
const std::map<int, const char*> kCompactorCentre = {{3, "P17,M46"}, {7, "P23,M46"}};
const std::map<int, const char*> kCommon = {
    {0, "P16,P18,M45,M47"}, {1, "P16,M45"}, {2, "P18,M47"}, {3, "P17,M46"}, {4, "P19,M61"}};

bool Holds(const CDeviceSet& set, int code) { return set.Contains(code); }

// Reads a row as a conjunction: the first condition that fails ends the walk with false, and a
// system type without a row is unsupported. A "row N" condition calls this again on the same
// table, so dozer row 29 ("row 1,M35") comes down to P16, L3 and M35. Rows must not refer to each
// other in a circle.
bool Condition(const std::map<int, const char*>& rules, int type, const CDeviceSet& p, const CDeviceSet& m) {
  auto row = rules.find(type);
  if (row == rules.end()) return false;
  std::stringstream conditions(row->second);
  std::string c;
  while (std::getline(conditions, c, ',')) {
    bool ok;
    // The fixed words have to be matched before the two general branches at the end. "!K", for
    // instance, would otherwise reach the '!' branch, where std::stoi gets no digits and throws.
    if (c.rfind("row ", 0) == 0)
      ok = Condition(rules, std::stoi(c.substr(4)), p, m);
    else if (c == "ARM")
      ok = (Holds(m, 3) && Holds(m, 7) && Holds(m, 9)) || (Holds(m, 4) && Holds(m, 8) && Holds(m, 11));
    else if (c == "!K")
      ok = m.Find(54, 20) == nullptr;
    else if (c == "L3")
      ok = Holds(m, 39) || Holds(m, 45);
    else if (c == "C3")
      ok = Holds(m, 40) || Holds(m, 46);
    else if (c == "R3")
      ok = Holds(m, 41) || Holds(m, 47);
    else if (c == "L2")
      ok = Holds(m, 39) || Holds(m, 42) || Holds(m, 45);
    else if (c == "C2")
      ok = Holds(m, 40) || Holds(m, 43) || Holds(m, 46);
    else if (c == "R2")
      ok = Holds(m, 41) || Holds(m, 44) || Holds(m, 47);
    else if (c[0] == '!')
      ok = !Holds(c[1] == 'P' ? p : m, std::stoi(c.substr(2)));
    else
      ok = Holds(c[0] == 'P' ? p : m, std::stoi(c.substr(1)));
    if (!ok) return false;
  }
  return true;
}

// Takes the machine set because types 32 and 39 choose their table by code 59. Types not named
// here, such as 27 and 33 in the sweep, fall back to kCommon.
const std::map<int, const char*>& RulesFor(int machineType, const CDeviceSet& machine) {
  switch (machineType) {
    case 23:
    case 29: return kDozer;
    case 24: return kGrader;
    case 25: return kExcavator;
    case 37: return kBackhoe;
    case 36: return kPlaner;
    case 38: return kKWOBL;
    case 32:
    case 39: return machine.Contains(59) ? kCompactorCentre : kCompactorSides;
    default: return kCommon;
  }
}

TEST(SupportRuleTables, EveryRuleSetOverRandomSets) {
  const int presentCodes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 32, 33, 34, 36, 53};
  const int machineCodes[] = {1, 2, 3, 4, 7, 8, 9, 11, 12, 14, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45, 46, 47, 59, 61};
  uint32_t seed = 777;
  // The fixed seed makes each run draw the same sets. Each call advances the seed, so adding a
  // code or a draw changes all sets after it. The shift drops the low bits, which repeat with
  // short periods in a generator of this kind.
  auto chance = [&seed](unsigned percent) {
    seed = seed * 1664525 + 1013904223;
    return (seed >> 8) % 100 < percent;
  };
  int supportedSeen = 0;
  for (int machineType : {23, 29, 24, 25, 37, 36, 38, 32, 39, 27, 26, 30, 33}) {
    for (int round = 0; round < 150; ++round) {
      CDeviceSet present, machine;
      // The density steps through 20, 35, 50, 65 and 80 percent. Sparse sets exercise failing rows
      // and absent-code conditions, while dense ones are needed to meet long rows such as
      // excavator row 0, with its five codes and a complete arm.
      const unsigned density = 20 + (round % 5) * 15;
      for (int code : presentCodes)
        if (chance(density)) present.insert(CDeviceEntry(code, 7, round % 7 == 0 ? -1 : 65536, 95));
      for (int code : machineCodes)
        if (chance(density)) machine.insert(CDeviceEntry(code, 15, 65536, 95));
      // Model 20 is what !K looks for; model 23 under the same code 54 must leave the dozer rows
      // 25 and 32 supported.
      if (chance(30)) machine.insert(CDeviceEntry(54, chance(50) ? 20 : 23, 65536, 23));
      // Has to follow the filling of the machine set, since a drawn code 59 switches the table for
      // types 32 and 39.
      const auto& rules = RulesFor(machineType, machine);
      // The range also covers numbers without a row in any table, such as 18 to 21, 26, 45 and 46,
      // which must come out unsupported.
      for (int systemType = 0; systemType <= 46; ++systemType) {
        const bool expected = Condition(rules, systemType, present, machine);
        supportedSeen += expected;
        ASSERT_EQ(IsSystemTypeSupported(machineType, systemType, present, machine), expected)
            << "machine " << machineType << " system " << systemType << " round " << round;
      }
    }
  }
  // Guards against an empty pass: if the random sets hardly ever met a row, comparing false with
  // false would succeed without testing the conditions.
  EXPECT_GT(supportedSeen, 500) << "the sweep reaches the supported rows";
}

// All entries get model 7 and identity -1, so the queries below are exercised by device code,
// apart from the interface check, which depends on the model.
CDeviceSet Set(std::initializer_list<int> codes) {
  CDeviceSet set;
  for (int code : codes) set.insert(CDeviceEntry(code, 7, -1, 95));
  return set;
}

TEST(DeviceSetQueryTables, EachQuery) {
  EXPECT_TRUE(HasTwoOrMoreGPS(Set({19, 21})));
  // Code 22 does not count as a GPS, so this set holds only one.
  EXPECT_FALSE(HasTwoOrMoreGPS(Set({19, 22})));
  EXPECT_TRUE(HasAnyZWJTarget(Set({26})));
  EXPECT_FALSE(HasBladeZWJTarget(Set({25, 26})));
  // A receiver counts only together with a mast on its own side: 32 needs a left mast such as 42,
  // and 33 a centre mast such as 43. Code 44 is a right mast and does not help 33.
  EXPECT_TRUE(HasLeftOrCentreMastLaser(Set({42, 32})));
  EXPECT_FALSE(HasLeftOrCentreMastLaser(Set({32})));
  EXPECT_TRUE(HasLeftOrCentreMastLaser(Set({43, 33})));
  EXPECT_FALSE(HasLeftOrCentreMastLaser(Set({44, 33})));
  // Code 37 is enough without a mast, unlike receiver 34, which needs a right mast; 45 below is a
  // left one.
  EXPECT_TRUE(HasRightMastLaser(Set({37})));
  EXPECT_TRUE(HasRightMastLaser(Set({44, 34})));
  EXPECT_FALSE(HasRightMastLaser(Set({34, 45})));
  EXPECT_TRUE(IsQYJOnly3D(Set({53, 40})));
  // Mast 42 is accepted for 2D only, so 53 has no 3D mast here. In the next case the additional
  // sensor 16 breaks the "only".
  EXPECT_FALSE(IsQYJOnly3D(Set({53, 42})));
  EXPECT_FALSE(IsQYJOnly3D(Set({53, 40, 16})));
  EXPECT_TRUE(HasSingle3DSensor(Set({53, 46})));
  EXPECT_TRUE(HasSingle3DSensor(Set({25})));
  EXPECT_FALSE(HasSingle3DSensor(Set({16, 18})));
  // Code 53 counts as a 3D sensor only with a 3D mast beside it, as 46 is above.
  EXPECT_FALSE(HasSingle3DSensor(Set({53})));
  EXPECT_TRUE(HasLeftOrCentreElectricMast(Set({40})));
  EXPECT_FALSE(HasLeftOrCentreElectricMast(Set({41})));
  CDeviceSet k = Set({54});
  // Code 54 alone is not enough, because Set gives it model 7. After the insert below the set
  // holds an entry with model 20 as well, and the query has to find it.
  EXPECT_FALSE(HasK7W3Interface(k));
  k.insert(CDeviceEntry(54, 20, -1, 95));
  EXPECT_TRUE(HasK7W3Interface(k));
}

// Used-device steps per system type, as the builder's tables give them.
const std::map<int, const char*> kDozerSteps = {
    {0, "MASTS-L,MASTS-R,P16,P18,BLADE'"},
    {1, "MASTS-L,P16,BLADE"},
    {2, "MASTS-R,P18,BLADE"},
    {3, "MASTS-C,P17,BLADE"},
    {4, "P19,M61"},
    {5, "MASTS-L,P22,BLADE"},
    {6, "MASTS-R,P24,BLADE"},
    {7, "MASTS-C,P23,BLADE"},
    {8, "MASTS-L,BLADE"},
    {9, "MASTS-R,BLADE"},
    {10, "MASTS-C,BLADE"},
    {11, "P32,MASTS-L,MASTS-R,P34,T"},
    {12, "P32,MASTS-L,T"},
    {13, "MASTS-R,P34,T"},
    {14, "MASTS-C,P33,T"},
    {15, "M35,MASTS-L,T"},
    {16, "M37,MASTS-R,T"},
    {17, "MASTS-C,M36,T"},
    {22, "S27,S28,T"},
    {23, "S27,T"},
    {24, "S28,T"},
    {25, "M12"},
    {27, "M35,MASTS-L,row 0"},
    {28, "M37,MASTS-R,row 0"},
    {29, "M35,MASTS-L,row 1"},
    {30, "M37,MASTS-R,row 2"},
    {31, "MASTS-C,M36,row 3"},
    {32, "T"},
    {33, "P32,MASTS-L,S28,T"},
    {34, "S27,MASTS-R,P34,T"},
    {35, "S27,MASTS-C,P33,T"},
    {36, "MASTS-C,P33,S28,T"},
    {37, "M35,MASTS-L,S28,T"},
    {38, "S27,M37,MASTS-R,T"},
    {39, "S27,MASTS-C,M36,T"},
    {40, "S28,MASTS-C,M36,T"},
    {41, "P32,MASTS-L,M37,MASTS-R,T"},
    {42, "M35,MASTS-L,MASTS-R,P34,T"},
    {43, "MASTS-C,M36,MASTS-R,P34,T"},
    {44, "MASTS-C,P33,M37,MASTS-R,T"},
};
// Serves the machine types outside 23, 29 and 24. A system type without a row here still gets the
// general devices that Build takes before it reads the table.
const std::map<int, const char*> kCommonSteps = {{0, "MASTS-L,MASTS-R,P16,P18"},
                                                 {1, "MASTS-L,P16,M12"},
                                                 {2, "MASTS-R,P18,M12"},
                                                 {3, "MASTS-C,P17,M12"},
                                                 {4, "P19,M61"}};

using Key = std::tuple<int, int, int>;  // device code, model code, identity

// Sorting makes the comparison independent of the order in which devices were added. Repeated
// entries stay in the list, so a device taken too often or too seldom also shows up as a
// difference.
std::vector<Key> Keys(const CDeviceSet& set) {
  std::vector<Key> out;
  for (const CDeviceEntry& e : set) out.emplace_back(e.m_nDeviceCode, e.m_nModelCode, e.m_nIdentity);
  std::sort(out.begin(), out.end());
  return out;
}

// Works out the expected used devices from the step tables, independently of BuildUsedDevices. It
// refers to the caller's two sets, which must outlive it, and collects into one result that is not
// cleared, so an object serves a single Build call.
class CUsedOracle {
 public:
  CUsedOracle(int machineType, bool pitch, bool onGround, const CDeviceSet& p, const CDeviceSet& m)
      : m_type(machineType), m_pitch(pitch), m_onGround(onGround), m_p(p), m_m(m) {}
  std::vector<Key> Build(int systemType) {
    const bool threeD = systemType <= 10 || (systemType >= 27 && systemType <= 31);
    if (threeD) {
      // Code 53 comes from one set only: the machine's entry wins if it is present, otherwise the
      // present set is asked.
      if (m_m.Find(53).IsPresent())
        Take(m_m, 53);
      else
        Take(m_p, 53);
    }
    for (int c : {54, 56, 57}) Take(m_m, c);
    // Without a model 23 entry, code 14 can come in only through the T and blade steps of the row.
    if (m_m.Find(14, 23)) Take(m_m, 14);
    for (int c : {50, 51, 52, 48, 49}) Take(m_m, c);
    const bool dozerRules = m_type == 23 || m_type == 29;
    const bool graderRules = m_type == 24;
    const auto& table = (dozerRules || graderRules) ? kDozerSteps : kCommonSteps;
    // These are the types for which kGrader has no row. Skipping them lets graders share
    // kDozerSteps; the general devices taken above still remain in the result.
    const bool graderSkips =
        graderRules && (systemType == 3 || systemType == 7 || systemType == 10 || systemType == 14 ||
                        systemType == 17 || systemType == 31 || (systemType >= 35 && systemType <= 36) ||
                        (systemType >= 39 && systemType <= 40) || systemType == 43 || systemType == 44);
    // For a grader, system type 25 takes 12, 14 and 1 instead of the 12 alone in the shared row.
    if (!graderSkips) Steps(table, graderRules && systemType == 25 ? "T" : nullptr, systemType);
    return Keys(m_out);
  }

 private:
  // Adds at most one entry for the code, and silently nothing if the set lacks it or the entry is
  // not present. Find runs before the Contains check, so it has to return a usable reference for a
  // missing code too.
  void Take(const CDeviceSet& set, int code) {
    const CDeviceEntry& e = set.Find(code);
    if (set.Contains(code) && e.IsPresent()) m_out.insert(e);
  }
  // Unlike Take, this adds each entry with the code and does not ask IsPresent, so two sensors of
  // code 27 both end up in the result.
  void All(int code) {
    for (const CDeviceEntry& e : m_p)
      if (e.m_nDeviceCode == code) m_out.insert(e);
  }
  // Types 23, 29 and 38 take one of the two codes: 66 only with the on-ground setting on and the
  // pitch setting off, otherwise 13, also when both are on or both off. Other types take both.
  void Pitch() {
    const bool dozerFamily = m_type == 23 || m_type == 29 || m_type == 38;
    if (!dozerFamily)
      Take(m_m, 13), Take(m_m, 66);
    else if (m_onGround && !m_pitch)
      Take(m_m, 66);
    else
      Take(m_m, 13);
  }
  // Carries out the steps of one row; a system type without a row adds nothing. An override
  // replaces the row's text but still needs the row to exist, and it is not passed on to a nested
  // "row N".
  void Steps(const std::map<int, const char*>& table, const char* override, int systemType) {
    auto row = table.find(systemType);
    if (row == table.end()) return;
    std::stringstream steps(override ? override : row->second);
    std::string step;
    while (std::getline(steps, step, ',')) {
      // The named steps must be matched before the last branch, which reads the first letter as
      // the set and the rest as a code: "MASTS-L" would make std::stoi throw there, and "S27"
      // would be taken as machine code 27.
      if (step == "MASTS-L")
        for (int c : {39, 42, 45}) Take(m_m, c);
      else if (step == "MASTS-C")
        for (int c : {40, 43, 46}) Take(m_m, c);
      else if (step == "MASTS-R")
        for (int c : {41, 44, 47}) Take(m_m, c);
      else if (step == "T")
        for (int c : {12, 14, 1}) Take(m_m, c);
      else if (step == "BLADE") {
        for (int c : {1, 12, 14}) Take(m_m, c);
        Pitch();
      } else if (step == "BLADE'") {
        // Differs from the plain blade step only in leaving out code 12.
        for (int c : {1, 14}) Take(m_m, c);
        Pitch();
      } else if (step == "S27")
        All(27);
      else if (step == "S28")
        All(28);
      else if (step.rfind("row ", 0) == 0)
        Steps(table, nullptr, std::stoi(step.substr(4)));
      else
        Take(step[0] == 'P' ? m_p : m_m, std::stoi(step.substr(1)));
    }
  }
  int m_type;
  bool m_pitch, m_onGround;
  const CDeviceSet& m_p;
  const CDeviceSet& m_m;
  CDeviceSet m_out;
};

TEST(UsedDeviceTables, DozerGraderAndCommonRulesOverRandomSets) {
  // Codes 27 and 28 are listed twice so that a set can hold two entries of them, which tells
  // taking all entries from taking the first.
  const int presentCodes[] = {16, 17, 18, 19, 22, 23, 24, 27, 27, 28, 28, 32, 33, 34, 53};
  const int machineCodes[] = {1,  12, 13, 14, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45,
                              46, 47, 48, 49, 50, 51, 52, 53, 54, 56, 57, 61, 66};
  uint32_t seed = 4242;
  auto chance = [&seed](unsigned percent) {
    seed = seed * 1664525 + 1013904223;
    return (seed >> 8) % 100 < percent;
  };
  // Grows by 65536 per drawn entry, so entries differ in identity and the comparison shows which
  // one was taken. At most 43 entries in each of 240 rounds keep it below 677 million, within a
  // 32-bit int.
  int identity = 65536;
  for (int machineType : {23, 29, 24, 27, 26}) {
    for (bool pitch : {false, true}) {
      for (bool onGround : {false, true}) {
        CMachineTestRegistry registry(machineType);
        // BuildUsedDevices has no parameter for the two blade settings, while the oracle gets them
        // directly. They must therefore be in the registry before RecreateMachine runs.
        registry.Set(ESection::eMachineApplication, regid::MachineApplication::HasBladePitchSensor, pitch);
        registry.Set(ESection::eMachineApplication, regid::MachineApplication::HasBladeOnGroundSensor, onGround);
        RecreateMachine();
        for (int round = 0; round < 12; ++round) {
          CDeviceSet present, machine;
          for (int code : presentCodes)
            if (chance(55)) present.insert(CDeviceEntry(code, 7, chance(15) ? -1 : (identity += 65536), 95));
          for (int code : machineCodes)
            if (chance(55)) machine.insert(CDeviceEntry(code, 15, chance(15) ? -1 : (identity += 65536), 95));
          // Comes on top of a possible model 15 entry of code 14, so the model 23 condition in
          // Build is met in about half the rounds.
          if (chance(50)) machine.insert(CDeviceEntry(14, 23, identity += 65536, 25));
          for (int systemType = 0; systemType <= 46; ++systemType) {
            CUsedOracle oracle(machineType, pitch, onGround, present, machine);
            // Type 46 needs its own case because Build would still add general devices, such as a
            // present code 54, for a type without a row.
            const std::vector<Key> expected = systemType == 46 ? std::vector<Key>{} : oracle.Build(systemType);
            ASSERT_EQ(Keys(BuildUsedDevices(machineType, systemType, present, machine)), expected)
                << "machine " << machineType << " system " << systemType << " pitch " << pitch << " on ground "
                << onGround << " round " << round;
          }
        }
      }
    }
  }
}

}  // namespace
