/*
 * Checks the Dimensions section by declaring it for chosen machine types and reading back the
 * entry names, defaults and limits. The fixture builds a context from a machine type, a control
 * box and a unit setting, runs DeclareDimensionsSection on a key below its root and returns that
 * key to the test. The first tests pin the size and order of the lists, and the later ones the
 * values that vary with the machine, the control box or the units. Types and names are written as
 * literals, so a changed code or spelling makes a test fail.
 */
#include "settings/schema/DimensionsSection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/testing/SettingsTestSupport.h"

namespace dims = regid::Dimensions;

namespace {

// Both factors are needed because the two feet differ only from the sixth decimal on, which is
// still far more than EXPECT_DOUBLE_EQ lets pass.
constexpr double kUSSurveyFeetPerMetre = 3.28083333333;
constexpr double kInternationalFeetPerMetre = 3.28083989501;

class DimensionsSection : public ::testing::Test {
 protected:
  // Declares the section for one machine type on a fresh key object.
  CKelvorRegKey* Declare(BYTE machineType, LONG controlBox = 1, int languageUnits = 1) {
    // The facts stand in for the running system. With the default arguments the mounting location
    // starts at 5 and the ripper width at 2.5.
    CSectionBuildContext::Facts facts;
    // The machine type is supplied as a callable, not as a value; the lambda keeps its own copy of
    // the argument.
    facts.m_readMachineType = [machineType] { return machineType; };
    facts.m_controlBoxType = controlBox;
    facts.m_languageDistanceUnits = languageUnits;
    CSectionBuildContext context(facts, &m_groups);
    // Several tests call Declare repeatedly with different types. Their size and absence checks
    // count on nothing carrying over from the type declared before.
    CKelvorRegKey* key = m_root.CreateSubKey("Dimensions");
    DeclareDimensionsSection(key, context);
    return key;
  }

  // Keeps the order in which AppendEntries delivers the entries; the order checks below rest on
  // it.
  static std::vector<std::string> Names(CKelvorRegKey* key) {
    std::vector<CRegEntryBase*> entries;
    key->AppendEntries(&entries);
    std::vector<std::string> names;
    for (CRegEntryBase* entry : entries) names.push_back(entry->GetName());
    return names;
  }

  static bool Has(CKelvorRegKey* key, const CRegEntryID& id) { return key->FindEntry(id) != nullptr; }

  // Members are built in the order they are declared, so the hive exists before the root key and
  // is destroyed after it.
  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CResetGroups m_groups;
};

// The order counts as well as the names, because the tests compare the first nine entries with
// this list as a whole.
const std::vector<std::string> kEveryMachine = {
    "MachineFrontForwardOfBlade", "MachineBodyBackFromBlade", "KJ205MeasureupMethod",
    "LeftMastType",               "RightMastType",            "CurrentLeftMastType",
    "CurrentRightMastType",       "MastMountingLocation",     "CurrentMastMountingLocation"};

// The count includes the nine common entries. For type 23 it is 9 + 1 + 23 + 1 + 3 = 37: common,
// OvalTracks, single-position list, tail head and tail.
struct ListCase {
  BYTE machineType;
  size_t count;
  const char* firstAfterCommon;
  const char* last;
};

// Which list each machine type gets, told by its size and its first and last entry.
const ListCase kListCases[] = {
    {23, 37, "OvalTracks", "RipperOffset"},
    {24, 119, "CurrentBoltHole", "RipperOffset"},
    {26, 36, "LeftUW755LeanInFromBladeTip_1", "RipperOffset"},
    {29, 36, "LeftUW755LeanInFromBladeTip_1", "RipperOffset"},
    {34, 36, "LeftUW755LeanInFromBladeTip_1", "RipperOffset"},
    {35, 36, "LeftUW755LeanInFromBladeTip_1", "RipperOffset"},
    {36, 120, "ConveyorAtFront", "RipperOffset"},
    {38, 22, "BladeHeight", "RightAntennaInFromBladeTip_1"},
    {39, 36, "LeftUW755LeanInFromBladeTip_1", "RipperOffset"},
    // Values outside 23 to 39 are declared as a Dozer.
    {0, 37, "OvalTracks", "RipperOffset"},
    {22, 37, "OvalTracks", "RipperOffset"},
    {40, 37, "OvalTracks", "RipperOffset"},
    {255, 37, "OvalTracks", "RipperOffset"},
};

TEST_F(DimensionsSection, EachMachineTypeGetsItsList) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(testing::Message() << "machine type " << int(c.machineType));
    CKelvorRegKey* key = Declare(c.machineType);
    const std::vector<std::string> names = Names(key);
    // Stops the test on a wrong size, since the next lines take the first nine names and index 9
    // without checking.
    ASSERT_EQ(names.size(), c.count);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 9), kEveryMachine);
    EXPECT_EQ(names[9], c.firstAfterCommon);
    EXPECT_EQ(names.back(), c.last);
  }
}

TEST_F(DimensionsSection, TheBoltHoleListRepeatsItsGroupForSevenHoles) {
  const std::vector<std::string> names = Names(Declare(24));
  // Nine common entries and the eight of the bolt-hole head come first, so hole 1 starts at index
  // 17. This holds for the Grader; the mill's conveyor entry would shift it to 18.
  const size_t firstHole = 9 + 8;
  const std::vector<std::string> group = {
      "BoltHoleDefined",
      "LeftMastTopHeightAboveBolts",
      "LeftAntennaBackFromCuttingEdgeBolts",
      "LeftAntennaInFromBladeTip",
      "RightMastTopHeightAboveBolts",
      "RightAntennaBackFromCuttingEdgeBolts",
      "RightAntennaInFromBladeTip",
      "LeftUW755LeanInFromBladeTip",
      "LeftUW755LeanBack",
      "RightUW755LeanInFromBladeTip",
      "RightUW755LeanBack",
      "CenterUW755LeanInFromBladeTip",
      "CenterUW755LeanBack",
      "LinkedCalibrationOffset",
  };
  // Pins the last entry before the groups, so a row added to the head shows up here and not only
  // as shifted names.
  EXPECT_EQ(names[firstHole - 1], "BladeWidthTolerance");
  for (int hole = 0; hole < 7; ++hole)
    for (size_t i = 0; i < group.size(); ++i)
      EXPECT_EQ(names[firstHole + hole * group.size() + i], group[i] + "_" + std::to_string(hole + 1));
  // Index 17 + 7 * 14 = 115, directly after the last entry of hole 7.
  EXPECT_EQ(names[firstHole + 7 * group.size()], "LinkedElevationOffsetAdjustment");
}

TEST_F(DimensionsSection, GraderMillAndDozerDifferInTheirBladeEntries) {
  CKelvorRegKey* grader = Declare(24);
  EXPECT_FALSE(Has(grader, dims::CentreMastTopHeightAboveBolts_1));
  EXPECT_FALSE(Has(grader, dims::ConveyorAtFront));
  EXPECT_FALSE(Has(grader, dims::OvalTracks));
  auto* boltHole = grader->GetByteEntry(dims::CurrentBoltHole);
  ASSERT_NE(boltHole, nullptr);
  EXPECT_EQ(boltHole->GetTypeCode(), 2u);
  EXPECT_EQ(boltHole->GetDefault(), 255) << "a Grader starts without a current bolt hole";
  // No value is accepted although the limits are 1 to 12, while 0 and 13, the nearest values
  // outside them, are refused.
  EXPECT_TRUE(boltHole->IsInRange(255));
  EXPECT_FALSE(boltHole->IsInRange(13));
  EXPECT_FALSE(boltHole->IsInRange(0));
  // Index 6 is hole 7, so this also shows that the last hole is declared.
  auto* defined = grader->GetBoolEntry(dims::BoltHoleDefined_n[6]);
  ASSERT_NE(defined, nullptr);
  EXPECT_FALSE(defined->GetDefault());
  auto* mastTop = grader->GetDoubleEntry(dims::LeftMastTopHeightAboveBolts_n[3]);
  // An unset nullable length reads as 1e308. It has to pass both the accepted and the warning
  // range, although both end far below it.
  EXPECT_EQ(mastTop->GetDefault(), 1e308);
  EXPECT_TRUE(mastTop->IsInRange(1e308));
  EXPECT_FALSE(mastTop->IsOutsideWarningRange(1e308));
  // The bolt-hole list accepts down to -100 and warns only below -3, so -1 is quiet here. The same
  // entry on the Dozer warns at -1, as the end of this test checks.
  EXPECT_TRUE(grader->GetDoubleEntry(dims::LeftAntennaInFromBladeTip_n[0])->IsInRange(-100));
  EXPECT_FALSE(grader->GetDoubleEntry(dims::LeftAntennaInFromBladeTip_n[0])->IsOutsideWarningRange(-1));

  CKelvorRegKey* mill = Declare(36);
  ASSERT_NE(mill->GetBoolEntry(dims::ConveyorAtFront), nullptr);
  EXPECT_TRUE(mill->GetBoolEntry(dims::ConveyorAtFront)->GetDefault());
  EXPECT_EQ(mill->GetByteEntry(dims::CurrentBoltHole)->GetDefault(), 7);
  EXPECT_TRUE(Has(mill, dims::BoltHoleDefined_n[6]));

  CKelvorRegKey* dozer = Declare(23);
  EXPECT_FALSE(dozer->GetBoolEntry(dims::OvalTracks)->GetDefault());
  EXPECT_FALSE(Has(dozer, dims::BoltHoleDefined_n[0]));
  // Index 1 is hole 2. A single-position machine has the mast entries of hole 1 only.
  EXPECT_FALSE(Has(dozer, dims::LeftMastTopHeightAboveBolts_n[1]));
  EXPECT_FALSE(Has(dozer, dims::CurrentBoltHole));
  EXPECT_TRUE(Has(dozer, dims::CentreMastTopHeightAboveBolts_1));
  EXPECT_TRUE(Has(dozer, dims::CentreAntennaInFromBladeTip_1));
  EXPECT_TRUE(dozer->GetDoubleEntry(dims::LeftAntennaInFromBladeTip_n[0])->IsOutsideWarningRange(-1));
}

TEST_F(DimensionsSection, BladeLimitsFollowTheMachineType) {
  // The flags tell whether a depth of 15 and a height of 0.1 lie outside the warning range. The
  // height separates the lists: 0.1 is below the bolt-hole bound of 0.2 but above the
  // single-position bound of 0.02.
  struct Case {
    BYTE machineType;
    bool variableBladeAngle;
    bool depth15Warns;
    bool height01Warns;
  };
  // Type 38 cannot be added as it is: its BladeHeight accepts values down to 0, so the check that
  // 0.0005 is refused would fail.
  const Case cases[] = {
      {23, false, true, false}, {24, false, true, true},  {26, false, false, false}, {27, false, false, false},
      {28, false, false, false}, {29, false, true, false}, {34, true, true, false},  {36, false, true, true},
      {39, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "machine type " << int(c.machineType));
    CKelvorRegKey* key = Declare(c.machineType);
    // The cast yields null when the entry is absent, and the else branch then demands a bolt-hole
    // machine. An entry of another type would end up there too and fail for the remaining
    // machines.
    if (auto* angle = dynamic_cast<CRegEntry<bool>*>(key->FindEntry(dims::VariableBladeAngle)))
      EXPECT_EQ(angle->GetDefault(), c.variableBladeAngle);
    else
      EXPECT_EQ(c.machineType == 24 || c.machineType == 36, true) << "only bolt-hole machines lack it";
    auto* depth = key->GetDoubleEntry(dims::CuttingEdgeDepth);
    // On scrapers 15 is the warning bound itself and still counts as inside. Elsewhere the bound
    // is 0.3 or 0.5.
    EXPECT_EQ(depth->IsOutsideWarningRange(15), c.depth15Warns);
    EXPECT_TRUE(depth->IsInRange(100));
    EXPECT_FALSE(depth->IsInRange(100.001)) << "every machine refuses depths above 100";
    auto* height = key->GetDoubleEntry(dims::BladeHeight);
    EXPECT_TRUE(height->IsInRange(0.1));
    EXPECT_EQ(height->IsOutsideWarningRange(0.1), c.height01Warns);
    EXPECT_FALSE(height->IsInRange(0.0005));
  }
  // The single-position machines other than scrapers warn just above 0.3.
  CKelvorRegKey* dozer = Declare(23);
  // The bound belongs to the quiet range: 0.3 gives no warning, 0.31 does.
  EXPECT_FALSE(dozer->GetDoubleEntry(dims::CuttingEdgeDepth)->IsOutsideWarningRange(0.3));
  EXPECT_TRUE(dozer->GetDoubleEntry(dims::CuttingEdgeDepth)->IsOutsideWarningRange(0.31));
}

TEST_F(DimensionsSection, TheChassisGnssDozerComesWithItsMeasuredLeftMast) {
  CKelvorRegKey* key = Declare(38);
  // These two come from the common rows, whose default rules single out type 38; the values after
  // them come from that type's own list.
  EXPECT_EQ(key->GetDoubleEntry(dims::MachineFrontForwardOfBlade)->GetDefault(), 1);
  EXPECT_EQ(key->GetDoubleEntry(dims::MachineBodyBackFromBlade)->GetDefault(), 4);
  EXPECT_EQ(key->GetDoubleEntry(dims::BladeHeight)->GetDefault(), 1.03);
  EXPECT_EQ(key->GetDoubleEntry(dims::CuttingEdgeAngle)->GetDefault(), 0.035);
  EXPECT_EQ(key->GetDoubleEntry(dims::RipperBackFromBlade)->GetDefault(), 5);
  EXPECT_EQ(key->GetDoubleEntry(dims::LeftMastTopHeightAboveBolts_n[0])->GetDefault(), 2.463);
  EXPECT_EQ(key->GetDoubleEntry(dims::LeftAntennaBackFromCuttingEdgeBolts_n[0])->GetDefault(), 0.305);
  EXPECT_EQ(key->GetDoubleEntry(dims::LeftAntennaInFromBladeTip_n[0])->GetDefault(), 1.495);
  EXPECT_EQ(key->GetDoubleEntry(dims::RightMastTopHeightAboveBolts_n[0])->GetDefault(), 1e308);
  EXPECT_TRUE(key->GetDoubleEntry(dims::RightMastTopHeightAboveBolts_n[0])->IsInRange(1e308));
  // None of these is in the type 38 list. RipperWidth and RipperOffset would appear if the common
  // tail were declared too, although RipperBackFromBlade is present.
  for (const CRegEntryID* absent : {&dims::RipperWidth, &dims::RipperOffset, &dims::BoltHoleDefined_n[0],
                                    &dims::CentreMastTopHeightAboveBolts_1, &dims::BladeWidthTolerance})
    EXPECT_FALSE(Has(key, *absent)) << absent->m_pszName;

  // The counter-check: with another type the same two rules give 0.
  CKelvorRegKey* dozer = Declare(23);
  EXPECT_EQ(dozer->GetDoubleEntry(dims::MachineFrontForwardOfBlade)->GetDefault(), 0);
  EXPECT_EQ(dozer->GetDoubleEntry(dims::MachineBodyBackFromBlade)->GetDefault(), 0);
}

TEST_F(DimensionsSection, ExcavatorsGetTheNineCommonEntriesAndNoBladeEntries) {
  for (BYTE type : {BYTE(25), BYTE(37)}) {
    SCOPED_TRACE(testing::Message() << "machine type " << int(type));
    CKelvorRegKey* key = Declare(type);
    const std::vector<std::string> names = Names(key);
    // Only a lower bound, so the excavator list can grow without touching this test, while the
    // nine names taken below are sure to exist.
    ASSERT_GE(names.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 9), kEveryMachine);
    // BladeHeight is left out on purpose, because the excavator list declares it as well.
    for (const CRegEntryID* absent :
         {&dims::BladeWidth, &dims::CurrentBoltHole, &dims::OvalTracks, &dims::VariableBladeAngle,
          &dims::LeftMastTopHeightAboveBolts_n[0], &dims::RipperWidth, &dims::RipperOffset, &dims::ConveyorAtFront})
      EXPECT_FALSE(Has(key, *absent)) << absent->m_pszName;
  }
}

TEST_F(DimensionsSection, MountingLocationAndRipperWidthDefaults) {
  struct Case {
    LONG controlBox;
    int languageUnits;
    BYTE mountingLocation;
    double ripperWidth;
  };
  // The control box and the units vary together but act on separate entries: only box 2 moves the
  // mounting location to 0, and only the units change the ripper width. Units 1 gives 2.5, while 2
  // and 0 give 8 feet in international and US survey feet.
  const Case cases[] = {
      {1, 1, 5, 2.5},
      {2, 2, 0, 8 / kInternationalFeetPerMetre},
      {3, 0, 5, 8 / kUSSurveyFeetPerMetre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control box " << c.controlBox);
    // Type 23 is used because it gets the tail with RipperWidth, which excavators and type 38
    // lack.
    CKelvorRegKey* key = Declare(23, c.controlBox, c.languageUnits);
    EXPECT_EQ(key->GetByteEntry(dims::MastMountingLocation)->GetDefault(), c.mountingLocation);
    EXPECT_EQ(key->GetByteEntry(dims::CurrentMastMountingLocation)->GetDefault(), c.mountingLocation);
    EXPECT_TRUE(key->GetByteEntry(dims::MastMountingLocation)->IsInRange(7));
    EXPECT_FALSE(key->GetByteEntry(dims::MastMountingLocation)->IsInRange(8));
    auto* ripper = key->GetDoubleEntry(dims::RipperWidth);
    EXPECT_DOUBLE_EQ(ripper->GetDefault(), c.ripperWidth);
    EXPECT_FALSE(ripper->IsInRange(0.09));
  }
}

}  // namespace
