/*
 * Declares the Controls section for machine types 22 to 40 under both brand settings and compares
 * the result with expected positions, defaults, ranges and store keys. The fixture builds the
 * section on a temporary hive and its own key store, then flattens the key's entries into a list
 * whose order the layout checks rely on. GroupOf sorts a machine type into a block group and
 * LayoutOf gives the expected indexes for it, so a change in declaration order or in the number of
 * entries needs a matching change there. The tests after the parameterized one take single machine
 * types and look at stored values, warning ranges, names and the store keys.
 */
#include "settings/schema/ControlsSection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

namespace id = regid::Controls;

// Result of one declaration run: the section's key, its entries in the order AppendEntries
// delivers them, and how often the machine type was asked for. The pointers are plain, so copying
// or dropping a Declared neither copies nor frees the entries.
struct Declared {
  CKelvorRegKey* m_pKey = nullptr;
  std::vector<CRegEntryBase*> m_entries;
  int m_machineTypeReads = 0;

  // Compares names by content and returns the first match, or -1 when the entry is not declared.
  // Layout uses the same -1, so presence and position are checked by one comparison.
  int IndexOf(const CRegEntryID& entryID) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
      if (std::string(m_entries[i]->GetName()) == entryID.m_pszName) return static_cast<int>(i);
    return -1;
  }
};

class ControlsSectionTest : public ::testing::Test {
 protected:
  Declared Declare(BYTE machineType, bool brand2) {
    Declared d;
    CSectionBuildContext::Facts facts;
    // The lambda counts into the local d by reference, so neither it nor a context built from
    // these facts may be used after Declare returns.
    facts.m_readMachineType = [machineType, &d] {
      ++d.m_machineTypeReads;
      return machineType;
    };
    facts.m_bBrand2 = brand2;
    CSectionBuildContext context(facts, &m_groups);
    d.m_pKey = m_machine.CreateSubKey("Controls");
    DeclareControlsSection(d.m_pKey, context, m_store);
    d.m_pKey->AppendEntries(&d.m_entries);
    return d;
  }

  // Member order matters: the hive is set up before the keys and torn down after them, and m_root
  // must exist before m_machine is bound to its subkey.
  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CKelvorRegKey& m_machine = *m_root.CreateSubKey("Machine");
  store::CAppSettings m_store;
  CResetGroups m_groups;
};

enum class EGroup { None, G, O, Unknown };

// The four special types lie inside 23 to 39, so they must be tested before the range. Type 25
// gives None, 24 gives G, 23 gives O, and 22 or 40 falls through to Unknown.
EGroup GroupOf(int machineType) {
  if (machineType == 25 || machineType == 37) return EGroup::None;
  if (machineType == 24 || machineType == 36) return EGroup::G;
  if (machineType >= 23 && machineType <= 39) return EGroup::O;
  return EGroup::Unknown;
}

// Where the blocks start and end for each group: the first entry of each block, the entries that
// graders and other machines share at different positions, and the last entry.
struct Layout {
  // Except for count, the fields are zero-based indexes into the entry list, with -1 for a block
  // the group lacks; last is therefore count - 1.
  size_t count;
  int valveModule, sideshift, serialNumber, tiltDeadband, pivotDistance, liftGainLaser, loopTuning, last;
};

Layout LayoutOf(EGroup group) {
  switch (group) {
    case EGroup::None:
      return {4, -1, -1, -1, -1, -1, -1, -1, 3};
    case EGroup::G:
      return {132, 32, 41, 91, -1, 48, -1, 99, 131};
    case EGroup::O:
      return {124, 32, -1, 41, 49, 53, 77, 91, 123};
    case EGroup::Unknown:
      break;
  }
  // Unknown types get the 4 common entries, 23 general ones and the 33 loop tuning entries: 4 + 23
  // = 27 is where tuning starts, and 27 + 33 = 60 is the count. The same 33 close the other two
  // long layouts: 99 + 33 = 132 and 91 + 33 = 124.
  return {60, -1, -1, -1, -1, -1, -1, 27, 59};
}

class ControlsSectionByMachine : public ControlsSectionTest,
                                 public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(ControlsSectionByMachine, BlocksAndGroupDefaults) {
  const auto [machineType, brand2] = GetParam();
  const EGroup group = GroupOf(machineType);
  const Declared d = Declare(static_cast<BYTE>(machineType), brand2);
  const Layout layout = LayoutOf(group);

  ASSERT_EQ(d.m_entries.size(), layout.count);
  EXPECT_EQ(d.m_machineTypeReads, 1) << "the machine type is read once per rebuild";
  std::set<std::string> names;
  // insert reports false for a name already seen. Without this check a duplicate could go
  // unnoticed, since IndexOf stops at the first match.
  for (CRegEntryBase* entry : d.m_entries) EXPECT_TRUE(names.insert(entry->GetName()).second) << entry->GetName();

  EXPECT_EQ(d.IndexOf(id::MachineSpeedFilterCutoff_05Nov2007), 0);
  EXPECT_EQ(d.IndexOf(id::MaximumControlsDeviationA_12May2006), 3);
  EXPECT_EQ(d.IndexOf(id::RefineMinValveSpeed), group == EGroup::None ? -1 : 4);
  EXPECT_EQ(d.IndexOf(id::ValveModule), layout.valveModule);
  EXPECT_EQ(d.IndexOf(id::MaximumSideshiftDistance_05Nov2007), layout.sideshift);
  EXPECT_EQ(d.IndexOf(id::ValveModuleSerialNumber), layout.serialNumber);
  EXPECT_EQ(d.IndexOf(id::GPSTiltDeadband_05Nov2007), layout.tiltDeadband);
  EXPECT_EQ(d.IndexOf(id::ValvePivotDistance), layout.pivotDistance);
  EXPECT_EQ(d.IndexOf(id::PropGainRaiseLiftLaser_05Nov2007), layout.liftGainLaser);
  EXPECT_EQ(d.IndexOf(id::GPSDervGainMinThreshold_05Nov2007), layout.loopTuning);
  EXPECT_STREQ(d.m_entries.back()->GetName(),
               group == EGroup::None ? "MaximumControlsDeviationA_12May2006" : "CrossCouplingEnabled_05Nov2007");
  // A missing serial number block marks the groups None and Unknown, which must add nothing to the
  // key store.
  EXPECT_EQ(m_store.GetEntryCount(), layout.serialNumber < 0 ? 0 : 10);

  // The entries examined from here on are not declared for these two groups, so their cases end
  // with the layout checks.
  if (group == EGroup::None || group == EGroup::Unknown) return;
  CKelvorRegKey* key = d.m_pKey;
  const bool g = group == EGroup::G;

  for (const CRegEntryID* moduleID : {&id::ValveModule, &id::AuxValveModule}) {
    CRegEntry<BYTE>* module = key->GetByteEntry(*moduleID);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetDefault(), brand2 ? 3 : g ? 1 : 2);
    EXPECT_EQ(module->IsInRange(0), !brand2) << "brand 2 has no \"no module\" choice";
    EXPECT_EQ(module->IsOutsideWarningRange(0), brand2);
    EXPECT_TRUE(module->IsInRange(10));
    EXPECT_FALSE(module->IsInRange(11));
  }
  EXPECT_EQ(key->GetByteEntry(id::ValveType)->GetDefault(), g ? 5 : 4);
  EXPECT_EQ(key->GetByteEntry(id::ControlledValves)->GetDefault(), brand2 ? 5 : 0);
  EXPECT_FALSE(key->GetByteEntry(id::ControlledValves)->IsInRange(8));

  // The entries graders share with other machines take the block's defaults and ranges.
  EXPECT_EQ(key->GetTypedEntry<DWORD>(id::PropGainRaiseLiftQYJ_05Nov2007)->GetDefault(), g ? 150u : 400u);
  EXPECT_EQ(key->GetTypedEntry<LONG>(id::StaticDervGainRaiseLiftQYJ_05Nov2007)->GetDefault(), g ? 0 : 125);
  EXPECT_EQ(key->GetTypedEntry<LONG>(id::DynamicDervGainLowerLiftGeneric_05Nov2007)->GetDefault(), g ? 0 : 75);
  // Both blocks declare this entry with the same upper limit of 32 but different warning limits:
  // 20 warns for types 24 and 36 and not for the others, while 0 warns for both.
  CRegEntry<double>* pivot = key->GetDoubleEntry(id::ValvePivotDistance);
  EXPECT_EQ(pivot->IsOutsideWarningRange(20), g);
  EXPECT_TRUE(pivot->IsOutsideWarningRange(0));
  EXPECT_TRUE(pivot->IsInRange(32));
  EXPECT_FALSE(pivot->IsInRange(32.5));
  EXPECT_EQ(key->FindEntry(id::LiftValveCalMinimumRangeInDegreesMiller_05Nov2007) != nullptr, g);
  EXPECT_EQ(key->FindEntry(id::AuxValveModuleSerialNumber) != nullptr, g);
  EXPECT_EQ(key->FindEntry(id::PropGainRaiseTiltGeneric_05Nov2007) != nullptr, !g);

  // Every handle the registry object saves across a reset of the section is bound here.
  for (const CRegEntryID* kept :
       {&id::ControlledValves, &id::ValveModule, &id::ValveType, &id::AuxValveType, &id::ValveInterface,
        &id::AuxValveInterface, &id::LeftProgrammableValveNumber, &id::RightProgrammableValveNumber,
        &id::AuxProgrammableValveNumber, &id::ValvePivotDistance, &id::ValveModuleSerialNumber})
    EXPECT_NE(key->FindEntry(*kept), nullptr) << kept->m_pszName;
  // The section must leave all three reset groups empty.
  EXPECT_TRUE(m_groups.m_groupA.empty() && m_groups.m_groupB.empty() && m_groups.m_groupC.empty());
}

// Range excludes its end, so this runs types 22 to 40: 19 types times 2 brands gives 38 cases. 22
// and 40 cover both sides just outside the 23 to 39 block.
INSTANTIATE_TEST_SUITE_P(MachineTypesAndBrands, ControlsSectionByMachine,
                         ::testing::Combine(::testing::Range(22, 41), ::testing::Bool()),
                         [](const auto& info) {
                           // Test names must be unique and limited to letters, digits and
                           // underscores, hence names such as Type24Brand2.
                           return "Type" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Brand2" : "OtherBrand");
                         });

// Stored values outside an entry's range are replaced by the default when validated.
TEST_F(ControlsSectionTest, StoredValuesOutsideTheValveRangesAreReplaced) {
  struct Case {
    BYTE machineType;
    bool brand2;
    const CRegEntryID* entry;
    BYTE stored;
    // Expected return of Validate: in these rows 0 goes with a stored value that is kept and 2
    // with one replaced by the default. A stored module 0 stays 0 for the other brand but becomes
    // 3 for brand 2.
    int result;
    BYTE after;
  };
  const Case cases[] = {
      {24, false, &id::ValveModule, 0, 0, 0},
      {24, true, &id::ValveModule, 0, 2, 3},
      {23, true, &id::ControlledValves, 8, 2, 5},
      {23, false, &id::ControlledValves, 8, 2, 0},
      {23, false, &id::ControlledValves, 7, 0, 7},
  };
  for (const Case& c : cases) {
    // The cast to int makes the machine type print as a number; a BYTE would be streamed as a
    // character.
    SCOPED_TRACE(::testing::Message() << c.entry->m_pszName << " type " << int(c.machineType) << " brand2 "
                                      << c.brand2);
    m_machine.DeleteTree();
    const Declared d = Declare(c.machineType, c.brand2);
    d.m_pKey->CreateAndValidate(false);  // creates the key in the hive
    // Writes the raw byte straight to the hive, past the entry's own range check. It comes after
    // CreateAndValidate so that the Validate call below is the first to meet the value.
    ASSERT_TRUE(WriteEntryBytes(d.m_pKey, c.entry->m_pszName, {c.stored}));
    CRegEntry<BYTE>* entry = d.m_pKey->GetByteEntry(*c.entry);
    EXPECT_EQ(entry->Validate(false), c.result);
    EXPECT_EQ(entry->GetValue(), c.after);
  }
}

TEST_F(ControlsSectionTest, WarningRangesNarrowerThanTheValidRange) {
  const Declared grader = Declare(24, false);
  CKelvorRegKey* key = grader.m_pKey;
  struct DoubleCase {
    const CRegEntryID* entry;
    double value;
    // The two flags are independent: a cross slope deadband of 0.01 is valid yet warns, and 10.01
    // is invalid and warns as well.
    bool inRange, warns;
  };
  const DoubleCase doubles[] = {
      {&id::GPSPercentageCrossSlopeDeadband_05Nov2007, 0, true, false},
      {&id::GPSPercentageCrossSlopeDeadband_05Nov2007, 0.01, true, true},
      {&id::GPSPercentageCrossSlopeDeadband_05Nov2007, 10, true, true},
      {&id::GPSPercentageCrossSlopeDeadband_05Nov2007, 10.01, false, true},
      {&id::MaximumSideshiftDistance_05Nov2007, 50, true, true},
      {&id::MaximumSideshiftDistance_05Nov2007, 0, false, true},
      {&id::AFrameDistance, 1e308, true, false},
      {&id::AFrameDistance, 0.05, true, true},
  };
  for (const DoubleCase& c : doubles) {
    CRegEntry<double>* entry = key->GetDoubleEntry(*c.entry);
    ASSERT_NE(entry, nullptr) << c.entry->m_pszName;
    EXPECT_EQ(entry->IsInRange(c.value), c.inRange) << c.entry->m_pszName << " " << c.value;
    EXPECT_EQ(entry->IsOutsideWarningRange(c.value), c.warns) << c.entry->m_pszName << " " << c.value;
  }
  // The default is the same huge value that the table expects to pass without a warning, so an
  // untouched entry does not warn.
  EXPECT_EQ(key->GetDoubleEntry(id::AFrameDistance)->GetDefault(), 1e308);

  // Only the default-side value 0 is free of a warning here; 1 already warns although values up to
  // 1000 are valid.
  CRegEntry<DWORD>* primer = key->GetTypedEntry<DWORD>(id::HydraulicPrimerValue_05Nov2007);
  EXPECT_FALSE(primer->IsOutsideWarningRange(0));
  EXPECT_TRUE(primer->IsOutsideWarningRange(1));
  EXPECT_TRUE(primer->IsInRange(1000));
  EXPECT_FALSE(primer->IsInRange(1001));

  CRegEntry<WORD>* invert = key->GetUShortEntry(id::ValvesToInvert);
  EXPECT_EQ(invert->GetTypeCode(), 5u);
  EXPECT_FALSE(invert->IsOutsideWarningRange(7));
  EXPECT_TRUE(invert->IsOutsideWarningRange(8));
  // 65535 is the largest WORD, so no stored number can exceed the valid range; values above 7 only
  // warn.
  EXPECT_TRUE(invert->IsInRange(65535));

  // Derivative gains are signed and reach down to -10000, unlike the proportional gains, which are
  // read as DWORD.
  CRegEntry<LONG>* derivative = key->GetTypedEntry<LONG>(id::StaticDervGainRaiseLiftQYJ_05Nov2007);
  EXPECT_EQ(derivative->GetTypeCode(), 3u);
  EXPECT_TRUE(derivative->IsInRange(-10000));
  EXPECT_FALSE(derivative->IsInRange(-10001));
  EXPECT_EQ(key->GetEntry(id::ValveModuleSerialNumber)->GetTypeCode(), 15u);
}

TEST_F(ControlsSectionTest, DatedNamesAndWidenedSinglePrecisionDefaults) {
  const Declared excavator = Declare(25, false);
  for (const CRegEntryID* deviation :
       {&id::MaximumControlsDeviationDefault, &id::MaximumControlsDeviationA_12May2006}) {
    const double d = excavator.m_pKey->GetDoubleEntry(*deviation)->GetDefault();
    // Widening 0.2f gives about 0.200000003, not the double nearest to 0.2. Declaring the default
    // as a plain 0.2 would change it and fail both checks.
    EXPECT_EQ(d, static_cast<double>(0.2f));
    EXPECT_NE(d, 0.2);
  }
  // The double underscore belongs to the name. Stored values are addressed by this string, so
  // tidying it would point the entry at a different value.
  EXPECT_STREQ(id::GPSLiftDeadband__05Nov2007.m_pszName, "GPSLiftDeadband__05Nov2007");
  EXPECT_STREQ(id::MaximumControlsDeviationA_12May2006.m_pszName, "MaximumControlsDeviationA_12May2006");
}

TEST_F(ControlsSectionTest, StoreKeysDeclaredOnceWithTheirLimits) {
  Declare(23, false);
  const std::vector<store::CKeyIDBase> keys = m_store.FindKeys("*");
  const char* const expected[] = {
      "Machine.Controls.LeftValveSpeed_3D", "Machine.Controls.RightValveSpeed_3D",
      "Machine.Controls.AuxValveSpeed_3D",  "Machine.Controls.TiltValveSpeed_3D",
      "Machine.Controls.LiftValveSpeed_3D", "Machine.GNC.GlobalMasterGainLift",
      "Machine.GNC.GlobalMasterGainTilt",   "Machine.GNC.GlobalMasterGainLeft",
      "Machine.GNC.GlobalMasterGainRight",  "Machine.GNC.GlobalMasterGainDecoupling",
  };
  // Must stop the test on a mismatch, because the loop and keys[3] below index by position. The
  // order counts too: index 9 has to be the decoupling gain.
  ASSERT_EQ(keys.size(), std::size(expected));
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(keys[i].GetName(), expected[i]);
    EXPECT_EQ(keys[i].GetType(), store::kTypeDouble);
    const store::CKeyAttributes a = keys[i].GetAttributes();
    EXPECT_EQ(a.defaultnum, 1);
    EXPECT_FALSE(a.nullable);
    EXPECT_EQ(a.minwarning, kNoValue);
    EXPECT_EQ(a.maxwarning, kNoValue);
    const store::CKeyID<double> handle(keys[i]);
    EXPECT_EQ(handle.GetValue(), 1);
    EXPECT_TRUE(handle.IsValueInRange(0));
    EXPECT_FALSE(handle.IsValueInRange(-0.01));
    EXPECT_EQ(handle.IsValueInRange(2), i != 9) << "the decoupling gain goes up to 1 only";
    EXPECT_EQ(handle.IsValueInRange(10), i != 9);
    EXPECT_FALSE(handle.IsValueInRange(10.01));
  }

  // A rebuild finds the keys again: a changed value stays and no key is added.
  const store::CKeyID<double> tilt(keys[3]);
  {
    // The change set is confined to this block, so it is gone before the section is declared
    // again.
    store::CChangeSet changes;
    tilt.SetValue(2.5, &changes);
  }
  m_machine.DeleteTree();
  // Redeclares with another group and brand on the same store, which shows that both groups use
  // the same ten keys and that 2.5 is not reset to the default of 1.
  Declare(36, true);
  EXPECT_EQ(m_store.GetEntryCount(), 10);
  EXPECT_EQ(tilt.GetValue(), 2.5);
}

}  // namespace
