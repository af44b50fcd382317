/*
 * Tests the registry object against a temporary hive: its key tree, rebuilds, validation, resets,
 * clean-up, bolt-hole and valve rules, the calibration store and the copy of the store keys. The
 * fixture sets process-wide values first and unregisters hooks afterwards. Many tests build the
 * sections, declare what they need with Ensure and run ValidateEntries so that the values exist in
 * the hive. They then change values through the entries or directly in the hive and check the
 * result. Ensure has to follow the build, because a build replaces section objects and their
 * entries.
 */
#include "settings/registry/Registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/testing/InChildProcess.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeyID.h"
#include "settings/RegistryHelpers.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/registry/SchemaDeclarers.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/schema/RootSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

const std::string kRoot = "Software\\Quenrix\\Kelvor";
const std::string kMachine = kRoot + "\\Machine";
const std::string kControls = kMachine + "\\Controls";
const std::string kValveCal = kRoot + "\\Operation\\ValveCal";

// The entry of id in key, declared here when the section's own declaration has none (so the
// tests run alike before and after every section declarer exists).
template <class T>
CRegEntry<T>* Ensure(CKelvorRegKey* key, CRegEntryID& id, const T& def) {
  // dynamic_cast gives null both for a missing entry and for one of another value type, so in
  // either case a new entry is added.
  if (auto* entry = dynamic_cast<CRegEntry<T>*>(key->FindEntry(id))) return entry;
  return key->AddEntry<T>(id, def);
}
template <class T>
CRegEntry<T>* Ensure(CKelvorRegKey* key, CRegEntryID& id, const T& def, const T& min, const T& max) {
  if (auto* entry = dynamic_cast<CRegEntry<T>*>(key->FindEntry(id))) return entry;
  return key->AddEntry<T>(id, def, min, max, min, max);
}

// A key without a name, such as the valve-module visitor, is listed as "*" so that expected lists
// can hold its place. Names come in child order, so comparing two lists checks the order of the
// sections as well.
std::vector<std::string> ChildNames(const CKelvorRegKey* key) {
  std::vector<std::string> names;
  for (const CKelvorRegKey* child : key->GetChildren()) names.push_back(child->GetName() ? child->GetName() : "*");
  return names;
}

// Every key path with its entries' names and type codes, depth first.
void Dump(const CKelvorRegKey* key, const std::string& path, std::string* out) {
  *out += path + ":";
  // Only names and type codes go into the text, no values, limits or addresses. Two dumps are
  // therefore equal when keys, entries and their order agree, even if a rebuild has replaced the
  // objects behind them.
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (const CRegEntryBase* entry : entries)
    *out += std::string(" ") + entry->GetName() + "/" + std::to_string(entry->GetTypeCode());
  *out += "\n";
  for (const CKelvorRegKey* child : key->GetChildren())
    Dump(child, path + "\\" + (child->GetName() ? child->GetName() : "*"), out);
}

std::string Dump(const CRegistry& registry) {
  std::string out;
  Dump(registry.GetRootRegKey(), "", &out);
  return out;
}

// Machine facts a test sets by hand.
struct CTestMachineFacts : CRegistryMachineFacts {
  // The starting answers describe a machine with no electric or fitted mast and no known valve
  // layout, but with a lightbar. A test changes the members directly, and the change counts at
  // once because the registered pointer refers to this object.
  bool m_bElectric = false, m_bSingleAt4 = false, m_bLeftFitted = false, m_bRightFitted = false;
  bool m_bLiftTilt = false, m_bTwoLift = false, m_bLightbar = true;
  int m_iSide = 1;
  bool HasElectricMasts(const CRegistry&) const override { return m_bElectric; }
  bool HasSingleMastAtLocation4(const CRegistry&) const override { return m_bSingleAt4; }
  bool IsLeftMastFitted(const CRegistry&) const override { return m_bLeftFitted; }
  bool IsRightMastFitted(const CRegistry&) const override { return m_bRightFitted; }
  int GetMastSideCode(const CRegistry&) const override { return m_iSide; }
  bool HasLiftAndTiltValves(const CRegistry&) const override { return m_bLiftTilt; }
  bool HasTwoLiftValves(const CRegistry&) const override { return m_bTwoLift; }
  bool HasLightbar(const CRegistry&) const override { return m_bLightbar; }
};

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() {
    // The constructor body runs after the member initialisers, so the registry object exists by
    // now, but no test has called BuildSections yet. That call takes its default machine type from
    // the control box type: 23 for box type 1.
    SetControlBoxType(1);
    SetBrandCode(0);
    SetSystemTypeFlag(false);
  }
  // Runs before the members are destroyed, so the process-wide pointers to m_facts and m_registry
  // are cleared while both still exist. Hooks that capture a test's locals by reference are
  // dropped here too, before the next test could call them.
  ~RegistryTest() override {
    SetRegistryMachineFacts(nullptr);
    SetDeveloperMenuEnabledHook(nullptr);
    SetVerticalGuidanceResetHooks(nullptr, nullptr);
    SetApplicationRegistry(nullptr);
  }

  // Kept out of the constructor because DefaultMachineFactsComeFromTheSettings needs the default
  // facts, which read the registry entries.
  void UseFacts() { SetRegistryMachineFacts(&m_facts); }

  // The order of these members matters. They are destroyed from the last to the first, so the
  // registry object takes its keys out of m_root while that key is alive, and the hive goes after
  // everything that reads or writes it.
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CTestMachineFacts m_facts;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegistry m_registry{&m_root};
};

// ---- The fixed tree and the build ----

TEST_F(RegistryTest, ConstructorBuildsTheFixedTree) {
  EXPECT_EQ(ChildNames(&m_root), (std::vector<std::string>{"Common", "Machine", "Operation", "Persistent"}));
  EXPECT_EQ(ChildNames(m_registry.GetCommonRegKey()),
            (std::vector<std::string>{"Application", "CrossSection", "Coverage", "Production", "NMEAInterface",
                                      "LastDesign", "Lightbars", "GradeTolerance", "Lasers", "ColourScheme",
                                      "Navigation", "PlanView", "TrainingMode", "Options"}));
  EXPECT_EQ(ChildNames(m_registry.GetOptionsRegKey()), (std::vector<std::string>{"RoadingEngine", "OnlineGuidance"}));
  EXPECT_TRUE(m_registry.GetMachineRegKey()->GetChildren().empty());
  EXPECT_EQ(ChildNames(m_registry.GetOperationRegKey()), std::vector<std::string>{"ValveCal"});
  // The anonymous serial key is a child from construction on, unlike the valve-module visitor,
  // which is still null before a build.
  EXPECT_EQ(ChildNames(m_registry.GetMachineSerialsRegKey()), std::vector<std::string>{"*"});
  EXPECT_EQ(m_registry.GetControlsRegKey(), nullptr);
  EXPECT_EQ(m_registry.GetValveModuleRegKey(), nullptr);
  EXPECT_EQ(m_registry.GetLightbarsRegKey()->GetFullName(false), "Common\\Lightbars");
  EXPECT_EQ(m_registry.GetRoadingEngineRegKey()->GetFullName(false), "Common\\Options\\RoadingEngine");
}

TEST_F(RegistryTest, BuildingTwiceGivesTheSameTreeWithOneOfEachAppSettingsKey) {
  m_registry.BuildSections(kNoMachineTypeGiven, true);
  // The dump is compared as text after the second build, while the two raw pointers below are kept
  // to show that the objects themselves were replaced.
  const std::string first = Dump(m_registry);
  CKelvorRegKey* oldControls = m_registry.GetControlsRegKey();
  CRegEntry<BYTE>* oldMachineType = m_registry.GetMachineRegKey()->GetByteEntry(regid::Machine::MachineType);

  m_registry.BuildSections(kNoMachineTypeGiven, true);
  EXPECT_EQ(Dump(m_registry), first);
  EXPECT_EQ(ChildNames(m_registry.GetMachineRegKey()),
            (std::vector<std::string>{"Application", "Dimensions", "GPS", "QYJ", "Controls", "AppSettings",
                                      "PartialSettings", "KV83", "KV655", "KV635", "KV755Tilt", "WQ755", "QJ655",
                                      "UW755", "PB83", "AvoidanceZone", "LaserReceiver", "Radio", "Power"}));
  EXPECT_EQ(ChildNames(m_registry.GetCommonRegKey()).back(), "AppSettings");
  // 14 fixed sections plus one AppSettings key make 15. With 16 the first build's AppSettings key
  // would still be hanging in the tree beside the new one.
  EXPECT_EQ(ChildNames(m_registry.GetCommonRegKey()).size(), 15u);
  EXPECT_EQ(ChildNames(m_registry.GetOperationRegKey()), (std::vector<std::string>{"ValveCal", "AppSettings"}));
  EXPECT_EQ(ChildNames(m_registry.GetValveCalRegKey()), std::vector<std::string>{"*"});
  EXPECT_EQ(m_registry.GetOperationAppSettingsRegKey(), m_registry.GetOperationRegKey()->GetChildren()[1]);
  EXPECT_EQ(m_registry.GetPowerRegKey()->GetFullName(false), "Machine\\Power");

  // What the first build made is replaced but still alive for threads that hold it.
  EXPECT_NE(m_registry.GetControlsRegKey(), oldControls);
  // These reads go through the pointers taken before the second build. They would touch freed
  // memory if a build deleted what it replaces instead of keeping it.
  EXPECT_STREQ(oldControls->GetName(), "Controls");
  EXPECT_EQ(oldMachineType->GetDefault(), 23);
  EXPECT_NE(m_registry.GetMachineRegKey()->GetByteEntry(regid::Machine::MachineType), oldMachineType);
  EXPECT_GT(m_registry.GetRetiredObjects().GetKeyCount(), 0u);

  // Without the valve calibration rebuild the module visitor stays.
  CAnonymousRegKey* visitor = m_registry.GetValveModuleRegKey();
  m_registry.BuildSections(kNoMachineTypeGiven, false);
  EXPECT_EQ(m_registry.GetValveModuleRegKey(), visitor);
  EXPECT_EQ(Dump(m_registry), first);
}

TEST_F(RegistryTest, ReadersOnOtherThreadsSurviveRebuilds) {
  m_registry.BuildSections(24, true);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      // Each pointer is loaded once into a local, so the null test and the use see the same object
      // even when a build swaps the slot in between. The replaced object stays readable because
      // the registry object keeps it.
      if (CKelvorRegKey* key = m_registry.GetPowerRegKey()) (void)key->FindEntry(regid::Power::ControlBoxAutostart);
      if (CKelvorRegKey* key = m_registry.GetControlsRegKey()) (void)key->GetFullName(false);
    }
  });
  // The valve-module entries are renewed on even rounds only, so 15 of the 30 rebuilds replace
  // them and 15 leave the visitor alone. The stored machine type, 24 from the first build, is used
  // throughout.
  for (int i = 0; i < 30; ++i) m_registry.BuildSections(kNoMachineTypeGiven, i % 2 == 0);
  stop = true;
  // The reader has to end before the test returns: the retired objects live only as long as the
  // registry object. No ASSERT stands between the thread's start and this join, because its early
  // return would destroy a joinable thread, which calls std::terminate.
  reader.join();
  EXPECT_NE(m_registry.GetPowerRegKey()->FindEntry(regid::Power::ControlBoxAutostart), nullptr);
}

// Uses no fixture, because each round needs a fresh hive and its own control box type. The type is
// set before the build, which derives the default from it: box 1 gives machine type 23 and box 2
// gives 25.
TEST(RegistryMachineType, FreshRegistryTakesTheControlBoxDefaultAndAGivenTypeIsStoredQuietly) {
  for (LONG box : {1, 2}) {
    SCOPED_TRACE(box);
    CTemporaryHive hive;
    CTraceCapture trace;
    SetControlBoxType(box);
    CKelvorRegKey root("Kelvor", nullptr);
    CRegistry registry(&root);
    registry.BuildSections(kNoMachineTypeGiven, false);
    EXPECT_EQ(registry.ValidateEntries(false), 1);
    BYTE stored = 0;
    ASSERT_TRUE(ReadRegistryBinary1(kMachine, "MachineType", &stored));
    EXPECT_EQ(stored, box == 2 ? 25 : 23);

    // Clearing the trace leaves only what the next build logs, so the check for "MachineType"
    // shows that storing a given type writes no line about it.
    trace.Clear();
    registry.BuildSections(24, false);
    ASSERT_TRUE(ReadRegistryBinary1(kMachine, "MachineType", &stored));
    EXPECT_EQ(stored, 24);
    EXPECT_FALSE(trace.Contains("MachineType"));
    // With no type given, the build must go by the stored 24 and not fall back to the box default
    // of 23 or 25.
    registry.BuildSections(kNoMachineTypeGiven, false);
    EXPECT_EQ(registry.GetMachineRegKey()->GetByte(regid::Machine::MachineType), 24);
  }
  SetControlBoxType(1);

  // A type given to a fresh registry is stored as well.
  CTemporaryHive hive;
  CTraceCapture trace;
  CKelvorRegKey root("Kelvor", nullptr);
  CRegistry registry(&root);
  // No validation has run on this hive, so the build has to store the type on its own, and without
  // a failed write in the trace.
  registry.BuildSections(31, false);
  BYTE stored = 0;
  ASSERT_TRUE(ReadRegistryBinary1(kMachine, "MachineType", &stored));
  EXPECT_EQ(stored, 31);
  EXPECT_FALSE(trace.Contains("Failed to write"));
}

// ---- Validation ----

TEST_F(RegistryTest, EmptyRegistryValidatesToOneThenZeroAndInvalidValuesAreRepaired) {
  // The texts are set before the build, and validation then writes the product text as the value
  // of Product.
  m_registry.SetProductTexts(7, "Grade Program", "Maker");
  m_registry.BuildSections(kNoMachineTypeGiven, true);
  EXPECT_EQ(m_registry.ValidateEntries(true), 1);
  EXPECT_TRUE(m_trace.Contains("Creating (with default value) registry entry 'Version' of key 'Common'"));
  std::string text;
  ASSERT_TRUE(ReadRegistryString(kRoot + "\\Common", "Product", &text));
  EXPECT_EQ(text, "Grade Program");
  DWORD version = 0;
  ASSERT_TRUE(ReadRegistryBinary4(kRoot + "\\Common", "Version", &version));
  EXPECT_EQ(version, 25210u);
  EXPECT_TRUE(RegistryKeyExists(kMachine + "\\Power"));
  // The first validation created everything that was missing, so a second one straight after it
  // finds nothing to do. A result of 1 here would mean that some default is declared but not
  // stored.
  EXPECT_EQ(m_registry.ValidateEntries(true), 0);

  // A value below its minimum, seen by a later build as any other stored value.
  const DWORD zero = 0;
  ASSERT_TRUE(WriteRegistryBinary4(kRoot + "\\Common", "Version", &zero));
  // The 0 was written directly to the hive, past the entries. Building again declares them anew,
  // so that validation judges what is stored now.
  m_registry.BuildSections(kNoMachineTypeGiven, false);
  m_trace.Clear();
  EXPECT_EQ(m_registry.ValidateEntries(true), 2);
  EXPECT_TRUE(m_trace.Contains("Writing default value to registry entry 'Version' of key 'Common'"));
  ASSERT_TRUE(ReadRegistryBinary4(kRoot + "\\Common", "Version", &version));
  EXPECT_EQ(version, 25210u);

  // A repaired machine type counts as a repair too.
  ASSERT_TRUE(WriteRegistryBinary1(kMachine, "MachineType", 99));
  m_registry.BuildSections(kNoMachineTypeGiven, false);
  // The build has already met the stored 99 when it chose the sections, yet validation must still
  // answer 2 for it. The stored byte ends as 23, the default for box type 1.
  EXPECT_EQ(m_registry.ValidateEntries(false), 2);
  BYTE stored = 0;
  ASSERT_TRUE(ReadRegistryBinary1(kMachine, "MachineType", &stored));
  EXPECT_EQ(stored, 23);
  EXPECT_EQ(m_registry.ValidateEntries(false), 0);
}

TEST_F(RegistryTest, ValidationCompletesEveryValveModuleSubKey) {
  m_registry.BuildSections(kNoMachineTypeGiven, true);
  CKelvorRegKey* visitor = m_registry.GetValveModuleRegKey();
  for (CRegEntryID* id : {&regid::ValveCal::LiftLift_Left, &regid::ValveCal::LiftLift_Right,
                          &regid::ValveCal::LiftTilt_Lift, &regid::ValveCal::LiftTilt_Tilt,
                          &regid::ValveCal::LiftLift_SideShift})
    Ensure(visitor, *id, CRegistryTimestampedBlob());
  // There is no module sub-key yet, so the 1 comes from the ordinary sections alone.
  EXPECT_EQ(m_registry.ValidateEntries(false), 1);

  CRegistryTimestampedBlob blob;
  const BYTE bytes[] = {1, 2};
  blob.SetData(2, bytes);
  // Writing this one value also creates the sub-key GX735_01, which then lacks the other four.
  // Validation has to visit it, add those four with empty defaults and answer 1 again.
  ASSERT_TRUE(WriteRegistryTimestampedBlob(kValveCal + "\\GX735_01", "LiftLift_Left", blob));
  EXPECT_EQ(m_registry.ValidateEntries(false), 1);
  for (const char* name : {"LiftLift_Left", "LiftLift_Right", "LiftTilt_Lift", "LiftTilt_Tilt", "LiftLift_SideShift"})
    EXPECT_TRUE(RegistryValueExists(kValveCal + "\\GX735_01", name)) << name;
  CRegistryTimestampedBlob kept;
  ASSERT_TRUE(ReadRegistryTimestampedBlob(kValveCal + "\\GX735_01", "LiftLift_Left", &kept));
  // Still two bytes: completing a sub-key must not overwrite a value that is already there with
  // the empty default.
  EXPECT_EQ(kept.GetSize(), 2);
  EXPECT_EQ(m_registry.ValidateEntries(false), 0);

  std::vector<std::string> modules;
  EXPECT_TRUE(m_registry.ListValveCalibrationModules(&modules));
  EXPECT_EQ(modules, std::vector<std::string>{"GX735_01"});
}

TEST_F(RegistryTest, ListingModulesFailsWithoutTheValveCalKey) {
  std::vector<std::string> modules;
  // The ValveCal key object exists from construction, but nothing has created its key in the hive
  // yet. Opening it fails, and the vector stays as it was.
  EXPECT_FALSE(m_registry.ListValveCalibrationModules(&modules));
  EXPECT_TRUE(modules.empty());
}

// ---- The controls reset ----

struct CControlsValues {
  BYTE m_bytes[9];
  double m_dPivot;
  std::vector<BYTE> m_serial;
};

// The order fixes the pairing: index i here belongs to index i of m_bytes and of the default and
// kept arrays in the tests. A new entry needs a value at the same place in each of them.
CRegEntryID* const kSavedControlBytes[] = {
    &regid::Controls::ControlledValves,            &regid::Controls::ValveModule,
    &regid::Controls::ValveType,                   &regid::Controls::AuxValveType,
    &regid::Controls::ValveInterface,              &regid::Controls::AuxValveInterface,
    &regid::Controls::LeftProgrammableValveNumber, &regid::Controls::RightProgrammableValveNumber,
    &regid::Controls::AuxProgrammableValveNumber,
};

// An entry outside the kept valve configuration. It stands for the rest of the section, which the
// reset must bring back to its default.
CRegEntryID g_testGain("TestGain");

TEST_F(RegistryTest, ControlsResetKeepsTheValveConfigurationAndResetsTheRest) {
  m_registry.BuildSections(23, false);
  CKelvorRegKey* controls = m_registry.GetControlsRegKey();
  // These defaults count only where the section does not declare the entry itself, since Ensure
  // leaves a declared entry and its limits as they are. The kept values below must therefore fit
  // the declared limits too.
  const BYTE defaults[] = {0, 2, 4, 0, 3, 3, 1, 2, 3};
  for (size_t i = 0; i < std::size(kSavedControlBytes); ++i)
    Ensure<BYTE>(controls, *kSavedControlBytes[i], defaults[i], 0, 101);
  Ensure<double>(controls, regid::Controls::ValvePivotDistance, 0.0, 0.0, 32.0);
  Ensure(controls, regid::Controls::ValveModuleSerialNumber, CRegistryBlob());
  CRegEntry<LONG>* gain = Ensure<LONG>(controls, g_testGain, 7);
  m_registry.ValidateEntries(false);

  // Each of these differs from its default above, for example ValveModule 7 against 2 and
  // ValvePivotDistance 1.5 against 0. A reset that lost a value could not pass by chance.
  const CControlsValues kept{{3, 7, 9, 6, 1, 2, 4, 5, 6}, 1.5, {0x0A, 0xFF}};
  for (size_t i = 0; i < std::size(kSavedControlBytes); ++i)
    controls->SetByte(*kSavedControlBytes[i], kept.m_bytes[i], eLogNever);
  controls->SetDouble(regid::Controls::ValvePivotDistance, kept.m_dPivot, eLogNever);
  CRegistryBlob serial;
  serial.SetData(2, kept.m_serial.data());
  controls->SetBlob(regid::Controls::ValveModuleSerialNumber, serial, eLogNever);
  gain->SetValue(9, eLogNever);
  // Written straight to the hive and declared nowhere. Its disappearance shows that the reset
  // clears the section's undeclared values as well, instead of only writing defaults over the
  // declared ones.
  ASSERT_TRUE(WriteRegistryBinary1(kControls, "Stray", 1));

  m_trace.Clear();
  m_registry.ResetControlsToDefaults();

  EXPECT_TRUE(m_trace.Contains("Resetting controls section to defaults"));
  // The two kinds of trace line show both halves of the reset: TestGain is created again with its
  // default, as for a missing value, and the kept values are then set through their entries.
  EXPECT_TRUE(m_trace.Contains("Creating (with default value) registry entry 'TestGain' of key 'Controls'"));
  EXPECT_TRUE(m_trace.Contains("Registry: Machine\\Controls\\ValveModule set to 7"));
  EXPECT_TRUE(m_trace.Contains("Registry: Machine\\Controls\\RightProgrammableValveNumber set to 5"));
  EXPECT_FALSE(RegistryValueExists(kControls, "Stray"));
  for (size_t i = 0; i < std::size(kSavedControlBytes); ++i) {
    BYTE stored = 0;
    ASSERT_TRUE(ReadRegistryBinary1(kControls, kSavedControlBytes[i]->m_pszName, &stored));
    EXPECT_EQ(stored, kept.m_bytes[i]) << kSavedControlBytes[i]->m_pszName;
    // The stored byte and the entry's own answer are checked separately, because an entry can hold
    // a loaded value that no longer matches the hive.
    EXPECT_EQ(controls->GetByte(*kSavedControlBytes[i]), kept.m_bytes[i]);
  }
  double pivot = 0;
  ASSERT_TRUE(ReadRegistryBinary8(kControls, "ValvePivotDistance", &pivot));
  EXPECT_EQ(pivot, 1.5);
  CRegistryBlob storedSerial;
  ASSERT_TRUE(ReadRegistryBlob(kControls, "ValveModuleSerialNumber", &storedSerial));
  // The bytes 0A and FF appear as two lower-case hex digits each, which gives "0aff".
  EXPECT_EQ(storedSerial.ToDisplayText(), "0aff");
  LONG storedGain = 0;
  ASSERT_TRUE(ReadRegistryBinary4(kControls, "TestGain", &storedGain));
  EXPECT_EQ(storedGain, 7);
  EXPECT_EQ(gain->GetValue(), 7);
}

TEST_F(RegistryTest, ControlsResetWorksInKeepOpenMode) {
  m_registry.BuildSections(23, false);
  CKelvorRegKey* controls = m_registry.GetControlsRegKey();
  Ensure<BYTE>(controls, regid::Controls::ValveModule, 2, 0, 10);
  CRegEntry<LONG>* gain = Ensure<LONG>(controls, g_testGain, 7);
  m_registry.ValidateEntries(false);
  // From here on the entries work through keys that stay open. The reset has to give the same
  // result in this mode: ValveModule keeps its 8 and TestGain returns from 9 to 7.
  KeepRegistryKeysOpen();
  controls->SetByte(regid::Controls::ValveModule, 8, eLogNever);
  gain->SetValue(9, eLogNever);
  m_registry.ResetControlsToDefaults();
  // The keys below m_root are closed again before the test reads the hive by path, so the values
  // checked are those stored after the mode was used.
  CloseAllRegistryKeys(&m_root);
  BYTE module = 0;
  LONG storedGain = 0;
  ASSERT_TRUE(ReadRegistryBinary1(kControls, "ValveModule", &module));
  ASSERT_TRUE(ReadRegistryBinary4(kControls, "TestGain", &storedGain));
  EXPECT_EQ(module, 8);
  EXPECT_EQ(storedGain, 7);
}

// ---- Resets of transient settings ----

CRegEntryID g_groupA("GroupA"), g_groupB("GroupB"), g_groupC("GroupC");

TEST_F(RegistryTest, TransientAndLastDesignResetsReachTheirGroupsOnly) {
  m_registry.BuildSections(kNoMachineTypeGiven, false);
  CKelvorRegKey* key = m_registry.GetLastDesignRegKey();
  CRegEntry<LONG>* a = key->AddEntry<LONG>(g_groupA, 1);
  CRegEntry<LONG>* b = key->AddEntry<LONG>(g_groupB, 2);
  CRegEntry<LONG>* c = key->AddEntry<LONG>(g_groupC, 3);
  CResetGroups& groups = m_registry.GetResetGroups();
  // The build has filed the schema's entries into the groups. Clearing them leaves one test entry
  // in each, so the values checked below depend on these three entries alone.
  groups.Clear();
  groups.m_groupA.push_back(a);
  groups.m_groupB.push_back(b);
  groups.m_groupC.push_back(c);
  m_registry.ValidateEntries(false);

  std::vector<std::string> calls;
  // The lambdas hold references to locals of this test, so they must not run after it ends. The
  // fixture's destructor unregisters them.
  SetVerticalGuidanceResetHooks(
      [&](bool partial) { calls.push_back(partial ? "transient partial" : "transient full"); },
      [&] { calls.push_back("design"); });
  auto change = [&] {
    a->SetValue(10, eLogNever);
    b->SetValue(20, eLogNever);
    c->SetValue(30, eLogNever);
  };

  change();
  m_registry.ResetTransientSettings(true);
  // A partial reset reaches group A only: 10 goes back to 1, while B and C keep 20 and 30. The
  // guidance hook is told that it is partial, and the design hook is not called.
  EXPECT_EQ((std::vector<LONG>{a->GetValue(), b->GetValue(), c->GetValue()}), (std::vector<LONG>{1, 20, 30}));
  EXPECT_EQ(calls, std::vector<std::string>{"transient partial"});

  change();
  calls.clear();
  m_registry.ResetTransientSettings(false);
  // A full reset covers all three groups and also runs the design hook, after the transient one.
  // It thus includes what ResetLastDesignSettings does for reason 1.
  EXPECT_EQ((std::vector<LONG>{a->GetValue(), b->GetValue(), c->GetValue()}), (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(calls, (std::vector<std::string>{"transient full", "design"}));

  change();
  calls.clear();
  m_registry.ResetLastDesignSettings(0);
  m_registry.ResetLastDesignSettings(2);
  EXPECT_EQ(c->GetValue(), 30);
  EXPECT_TRUE(calls.empty());
  m_trace.Clear();
  m_registry.ResetLastDesignSettings(1);
  // Reason 1 resets group C and runs the design hook, but leaves the transient groups alone, so A
  // and B stay at 10 and 20.
  EXPECT_EQ((std::vector<LONG>{a->GetValue(), b->GetValue(), c->GetValue()}), (std::vector<LONG>{10, 20, 3}));
  EXPECT_EQ(calls, std::vector<std::string>{"design"});
  EXPECT_TRUE(m_trace.Contains("Registry: Common\\LastDesign\\GroupC set to 3"));
}

TEST_F(RegistryTest, RebuildEmptiesTheResetGroups) {
  // The null is a marker that no declared entry can equal. If a build only appended to the groups,
  // the marker would still be in group A afterwards, and so would entries of replaced sections.
  m_registry.GetResetGroups().m_groupA.push_back(nullptr);
  m_registry.BuildSections(kNoMachineTypeGiven, false);
  for (CRegEntryBase* entry : m_registry.GetResetGroups().m_groupA) EXPECT_NE(entry, nullptr);
}

TEST(RegistryHooks, NeighboursAnswerSafelyUntilTheyRegister) {
  // This holds whatever test ran before, because the fixture's destructor clears the hooks after
  // each of its tests. The two reset calls below only have to return without doing anything.
  EXPECT_FALSE(IsDeveloperMenuEnabled());
  ResetTransientVerticalGuidanceKeys(false);
  ResetDesignVerticalGuidanceKeys();
  SetDeveloperMenuEnabledHook([] { return true; });
  EXPECT_TRUE(IsDeveloperMenuEnabled());
  // A null hook becomes an empty std::function, which IsDeveloperMenuEnabled answers with false
  // instead of calling it.
  SetDeveloperMenuEnabledHook(nullptr);
  EXPECT_FALSE(IsDeveloperMenuEnabled());
}

TEST_F(RegistryTest, DefaultMachineFactsComeFromTheSettings) {
  m_registry.BuildSections(23, false);
  CKelvorRegKey* app = m_registry.GetMachineApplicationRegKey();
  CKelvorRegKey* dims = m_registry.GetDimensionsRegKey();
  Ensure<BYTE>(app, regid::MachineApplication::MastSensorType, 1, 0, 5);
  Ensure<BYTE>(app, regid::MachineApplication::Lightbar, 1, 0, 2);
  Ensure<BYTE>(dims, regid::Dimensions::CurrentLeftMastType, 2, 0, 4);
  Ensure<BYTE>(dims, regid::Dimensions::CurrentRightMastType, 2, 0, 4);
  Ensure<BYTE>(dims, regid::Dimensions::MastMountingLocation, 1, 0, 7);
  m_registry.ValidateEntries(false);
  const CRegistryMachineFacts& facts = GetRegistryMachineFacts();
  // With sensor 1 neither mast counts as fitted, although both types are 2. Sensor 4 goes by the
  // types: left 2 and right 0 give the left mast and side 1, left 0 and right 3 give the right
  // mast and side 2. Sensor 5 counts both masts as fitted even with both types 0, so the side is 1
  // again. The second row is also the one at location 4 with a single mast.
  struct {
    BYTE sensor, left, right, lightbar, location;
    bool electric, leftFitted, rightFitted, hasLightbar, singleAt4;
    int side;
  } const cases[] = {
      {1, 2, 2, 1, 1, false, false, false, true, false, 1},
      {4, 2, 0, 0, 4, true, true, false, false, true, 1},
      {4, 0, 3, 2, 1, true, false, true, true, false, 2},
      {5, 0, 0, 1, 1, true, true, true, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sensor));
    app->SetByte(regid::MachineApplication::MastSensorType, c.sensor, eLogNever);
    app->SetByte(regid::MachineApplication::Lightbar, c.lightbar, eLogNever);
    dims->SetByte(regid::Dimensions::CurrentLeftMastType, c.left, eLogNever);
    dims->SetByte(regid::Dimensions::CurrentRightMastType, c.right, eLogNever);
    dims->SetByte(regid::Dimensions::MastMountingLocation, c.location, eLogNever);
    EXPECT_EQ(facts.HasElectricMasts(m_registry), c.electric);
    EXPECT_EQ(facts.IsLeftMastFitted(m_registry), c.leftFitted);
    EXPECT_EQ(facts.IsRightMastFitted(m_registry), c.rightFitted);
    EXPECT_EQ(facts.HasLightbar(m_registry), c.hasLightbar);
    EXPECT_EQ(facts.HasSingleMastAtLocation4(m_registry), c.singleAt4);
    EXPECT_EQ(facts.GetMastSideCode(m_registry), c.side);
    // No setting describes the valve layout, so the default facts answer no in every row.
    EXPECT_FALSE(facts.HasLiftAndTiltValves(m_registry));
    EXPECT_FALSE(facts.HasTwoLiftValves(m_registry));
  }
}

// ---- Clean-up ----

TEST_F(RegistryTest, RemovingUnusedItemsSparesPersistent) {
  m_registry.BuildSections(kNoMachineTypeGiven, false);
  m_registry.ValidateEntries(false);
  // Written past the entries, straight into the hive: an undeclared value in a declared key, a
  // whole undeclared key, and something below Persistent, which the clean-up has to leave alone.
  ASSERT_TRUE(WriteRegistryBinary1(kRoot + "\\Common\\Application", "Leftover", 1));
  ASSERT_TRUE(WriteRegistryBinary1(kMachine + "\\Retired", "Value", 1));
  ASSERT_TRUE(WriteRegistryBinary1(kRoot + "\\Persistent\\Kept", "Value", 1));
  // A declared value has to survive the clean-up, also when it was last written directly.
  ASSERT_TRUE(WriteRegistryBinary1(kMachine, "MachineType", 24));

  m_registry.RemoveUnusedRegistryItems();
  EXPECT_FALSE(RegistryValueExists(kRoot + "\\Common\\Application", "Leftover"));
  EXPECT_FALSE(RegistryKeyExists(kMachine + "\\Retired"));
  EXPECT_TRUE(RegistryValueExists(kRoot + "\\Persistent\\Kept", "Value"));
  EXPECT_TRUE(RegistryValueExists(kMachine, "MachineType"));
  EXPECT_TRUE(m_trace.Contains("Registry Validation - Deleted unused entry"));
  EXPECT_TRUE(m_trace.Contains("Registry Validation - Deleted unused key"));
}

// ---- Bolt holes ----

struct CBoltHoleCase {
  const char* m_pszName;
  bool m_bElectric, m_bSingleAt4, m_bLeftFitted, m_bRightFitted;
  int m_iSide;
  BYTE m_bLeftType, m_bRightType;
  int m_iHole;
  bool m_bDefinedFlag;
  // Which of the hole's measurements are known: bit 0 mast-top height, bit 1 antenna back from
  // the cutting edge, bit 2 antenna in from the blade tip.
  int m_iLeftKnown, m_iRightKnown;
  bool m_bExpected;
};

// Electric masts need the flag and, for each fitted mast, bit 2 only: 4 passes and 3 fails. A
// single mast at location 4 has hole 1 only, ignores the flag and needs all three bits of its
// side, the right one for side 2 and the left one for sides 1 and 3. Otherwise the flag is needed,
// at least one type that is not 0, and all three bits for such a side, so 7 passes and 5 fails;
// type 5 needs no measurements.
const CBoltHoleCase kBoltHoleCases[] = {
    {"electric, left fitted, right values unknown", true, false, true, false, 1, 0, 0, 3, true, 4, 0, true},
    {"electric, left fitted, flag clear", true, false, true, false, 1, 0, 0, 3, false, 7, 7, false},
    {"electric, left fitted, left tip unknown", true, false, true, false, 1, 0, 0, 3, true, 3, 7, false},
    {"electric, both fitted, right tip unknown", true, false, true, true, 1, 0, 0, 2, true, 4, 3, false},
    {"electric, hole 8", true, false, false, false, 1, 0, 0, 8, true, 7, 7, false},
    {"single mast side 2, flag clear", false, true, false, false, 2, 0, 0, 1, false, 0, 7, true},
    {"single mast side 2, one right value unknown", false, true, false, false, 2, 0, 0, 1, true, 7, 6, false},
    {"single mast side 1 needs the left side", false, true, false, false, 1, 0, 0, 1, true, 0, 7, false},
    {"single mast side 3 uses the left side", false, true, false, false, 3, 0, 0, 1, false, 7, 0, true},
    {"single mast, hole 2", false, true, false, false, 2, 0, 0, 2, true, 7, 7, false},
    {"left type 2, right 0: left values only", false, false, false, false, 1, 2, 0, 4, true, 7, 0, true},
    {"left type 2, one left value unknown", false, false, false, false, 1, 2, 0, 4, true, 5, 7, false},
    {"both types 0", false, false, false, false, 1, 0, 0, 4, true, 7, 7, false},
    {"left type 5 needs no values", false, false, false, false, 1, 5, 0, 4, true, 0, 0, true},
    {"left type 5, flag clear", false, false, false, false, 1, 5, 0, 4, false, 7, 7, false},
    {"right type 3 with a right value unknown", false, false, false, false, 1, 0, 3, 7, true, 7, 3, false},
    {"both types 1, all known", false, false, false, false, 1, 1, 1, 7, true, 7, 7, true},
    {"hole 0", false, false, false, false, 1, 2, 2, 0, true, 7, 7, false},
    {"electric, no mast fitted: the flag alone", true, false, false, false, 1, 0, 0, 3, true, 0, 0, true},
    {"both types 2, left values unknown", false, false, false, false, 1, 2, 2, 4, true, 0, 7, false},
};

// Stores one raw byte, the form in which BYTE entries are kept. The key must already exist, since
// RegOpenKeyEx does not create it; the ValidateEntries call before the loop sees to that. The
// function returns void because ASSERT_EQ needs it to.
void SetStoredMastType(CKelvorRegKey* dims, const CRegEntryID& id, BYTE type) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, dims->GetRegistryPath().c_str(), 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  RegSetValueEx(key, id.m_pszName, 0, REG_BINARY, &type, 1);
  RegCloseKey(key);
  // Without this the entry could go on answering with the value it loaded before the direct write.
  dims->FindEntry(id)->MarkNotLoaded();
}

TEST_F(RegistryTest, BoltHoleDefinedByMastArrangement) {
  UseFacts();
  // A grader: its dimensions hold every bolt-hole position.
  m_registry.BuildSections(24, false);
  CKelvorRegKey* dims = m_registry.GetDimensionsRegKey();
  namespace d = regid::Dimensions;
  CRegEntryID* const left[] = {d::LeftMastTopHeightAboveBolts_n, d::LeftAntennaBackFromCuttingEdgeBolts_n,
                               d::LeftAntennaInFromBladeTip_n};
  CRegEntryID* const right[] = {d::RightMastTopHeightAboveBolts_n, d::RightAntennaBackFromCuttingEdgeBolts_n,
                                d::RightAntennaInFromBladeTip_n};
  Ensure<BYTE>(dims, d::LeftMastType, 2);
  Ensure<BYTE>(dims, d::RightMastType, 2);
  for (int h = 0; h < 7; ++h) {
    Ensure(dims, d::BoltHoleDefined_n[h], false);
    for (int k = 0; k < 3; ++k) {
      // In these tests 1e308 stands for a measurement that is not known, while an ordinary length
      // such as 1.25 is known.
      Ensure(dims, left[k][h], 1e308);
      Ensure(dims, right[k][h], 1e308);
    }
  }
  m_registry.ValidateEntries(false);

  for (const CBoltHoleCase& c : kBoltHoleCases) {
    SCOPED_TRACE(c.m_pszName);
    m_facts.m_bElectric = c.m_bElectric;
    m_facts.m_bSingleAt4 = c.m_bSingleAt4;
    m_facts.m_bLeftFitted = c.m_bLeftFitted;
    m_facts.m_bRightFitted = c.m_bRightFitted;
    m_facts.m_iSide = c.m_iSide;
    // Mast types above 4 are outside the entries' valid range, so a setter would store the
    // default: write the stored bytes directly, as an older release may have left them.
    SetStoredMastType(dims, d::LeftMastType, c.m_bLeftType);
    SetStoredMastType(dims, d::RightMastType, c.m_bRightType);
    for (int h = 0; h < 7; ++h) {
      // Holes count from 1 and the arrays from 0. The other holes are cleared in every round, so
      // reading a neighbour by mistake would show. For holes 0 and 8 no h matches (-1 and 7), and
      // all seven holes stay undefined.
      const bool thisHole = h == c.m_iHole - 1;
      dims->SetBool(d::BoltHoleDefined_n[h], thisHole && c.m_bDefinedFlag, eLogNever);
      for (int k = 0; k < 3; ++k) {
        // The shift binds tighter than the &, so this tests bit k of the mask. With m_iLeftKnown 5
        // the three values become 1.25, 1e308 and 1.25: only the distance back from the cutting
        // edge is unknown.
        dims->SetDouble(left[k][h], thisHole && (c.m_iLeftKnown >> k & 1) ? 1.25 : 1e308, eLogNever);
        dims->SetDouble(right[k][h], thisHole && (c.m_iRightKnown >> k & 1) ? 1.25 : 1e308, eLogNever);
      }
    }
    EXPECT_EQ(m_registry.IsBoltHoleDefined(c.m_iHole), c.m_bExpected);
  }
}

TEST_F(RegistryTest, HolesAMachineDoesNotDeclareAreUndefinedWithoutAMissingEntry) {
  UseFacts();
  // A dozer declares only the positions of hole 7.
  m_registry.BuildSections(23, false);
  for (int hole = 1; hole <= 6; ++hole) EXPECT_FALSE(m_registry.IsBoltHoleDefined(hole)) << hole;
  // An entry that this machine type does not declare is a normal case here, so the check must find
  // out without tracing a failed lookup.
  EXPECT_FALSE(m_trace.Contains("Could not find entry"));
}

// ---- Valve calibration names and module key ----

TEST_F(RegistryTest, ValveCalibrationNamesFollowTheValveLayout) {
  UseFacts();
  // Function 2 has the same name in every layout, while 0 and 3 have none. Functions 1 and 4
  // depend on the layout, and lift-and-tilt wins when both layouts are reported: the last row
  // equals the second.
  struct {
    bool liftTilt, twoLift;
    const char* names[5];  // functions 0 to 4, null for none
  } const cases[] = {
      {false, false, {nullptr, nullptr, "LiftLift_SideShift", nullptr, nullptr}},
      {true, false, {nullptr, "LiftTilt_Tilt", "LiftLift_SideShift", nullptr, "LiftTilt_Lift"}},
      {false, true, {nullptr, "LiftLift_Right", "LiftLift_SideShift", nullptr, "LiftLift_Left"}},
      {true, true, {nullptr, "LiftTilt_Tilt", "LiftLift_SideShift", nullptr, "LiftTilt_Lift"}},
  };
  for (const auto& c : cases) {
    m_facts.m_bLiftTilt = c.liftTilt;
    m_facts.m_bTwoLift = c.twoLift;
    for (int function = 0; function < 5; ++function) {
      SCOPED_TRACE(std::to_string(c.liftTilt) + std::to_string(c.twoLift) + " function " + std::to_string(function));
      // Starts as a valid pointer, so that finding null after a false answer proves the call
      // cleared it.
      CRegEntryID* id = &g_testGain;
      const bool has = m_registry.GetValveCalibrationName(function, &id);
      EXPECT_EQ(has, c.names[function] != nullptr);
      if (has) {
        EXPECT_STREQ(id->m_pszName, c.names[function]);
      } else {
        EXPECT_EQ(id, nullptr);
      }
    }
  }
}

TEST_F(RegistryTest, ValveModuleKeyNameIsTypeTextAndSerialInHex) {
  // Before a build there is no Controls section to read. The name still has to come out, with the
  // text for an unknown type and no serial digits.
  EXPECT_EQ(m_registry.GetValveModuleKeyName(), "Unknown_");
  m_registry.BuildSections(23, false);
  CKelvorRegKey* controls = m_registry.GetControlsRegKey();
  Ensure<BYTE>(controls, regid::Controls::ValveModule, 2, 0, 10);
  Ensure(controls, regid::Controls::ValveModuleSerialNumber, CRegistryBlob());
  m_registry.ValidateEntries(false);
  const BYTE serial[] = {0x0A, 0xFF};
  CRegistryBlob blob;
  blob.SetData(2, serial);
  // Module 5 with the serial bytes 0A FF gives "GX735", "_" and "0aff". An empty serial leaves the
  // underscore at the end, and modules 0 and 10, which have no text of their own, give "Unknown".
  struct {
    BYTE module;
    bool withSerial;
    const char* name;
  } const cases[] = {{5, true, "GX735_0aff"},   {9, true, "Varnok VD-6_0aff"}, {6, false, "ProgrammableValve_"},
                     {0, true, "Unknown_0aff"}, {10, false, "Unknown_"},       {3, true, "K7W3_0aff"},
                     {7, false, "GX739_"},      {8, true, "IGC_0aff"},         {2, false, "GX785_"}};
  for (const auto& c : cases) {
    controls->SetByte(regid::Controls::ValveModule, c.module, eLogNever);
    controls->SetBlob(regid::Controls::ValveModuleSerialNumber, c.withSerial ? blob : CRegistryBlob(), eLogNever);
    EXPECT_EQ(m_registry.GetValveModuleKeyName(), c.name);
  }
}

// ---- The valve calibration store ----

class ValveStoreTest : public RegistryTest {
 protected:
  // The two-lift layout makes function 4 LiftLift_Left, 1 LiftLift_Right and 2 LiftLift_SideShift.
  // Build, Ensure and ValidateEntries have to come before SetModule, which writes through the
  // Controls entries.
  ValveStoreTest() {
    UseFacts();
    m_facts.m_bTwoLift = true;
    m_registry.BuildSections(23, true);
    m_pControls = m_registry.GetControlsRegKey();
    Ensure<BYTE>(m_pControls, regid::Controls::ValveModule, 2, 0, 10);
    Ensure(m_pControls, regid::Controls::ValveModuleSerialNumber, CRegistryBlob());
    Ensure(m_registry.GetCommonApplicationRegKey(), regid::CommonApplication::AllowAnyValveSerialNumber, false);
    for (CRegEntryID* id : {&regid::ValveCal::LiftLift_Left, &regid::ValveCal::LiftLift_Right,
                            &regid::ValveCal::LiftTilt_Lift, &regid::ValveCal::LiftTilt_Tilt,
                            &regid::ValveCal::LiftLift_SideShift})
      Ensure(m_registry.GetValveModuleRegKey(), *id, CRegistryTimestampedBlob());
    m_registry.ValidateEntries(false);
    SetModule(5, {0x0A, 0xFF});
    // Cleared before it is filled, because Bytes compares the whole record, including the rows
    // beyond the two in use.
    m_record.Clear();
    m_record.m_bCount = 2;
    m_record.m_raise[0] = {12, 40, 0};
    m_record.m_raise[1] = {80, 90, 0};
    m_record.m_lower[0] = {15, 45, 0};
    m_record.m_lower[1] = {70, 95, 0};
    m_record.UpdateMaxima();
  }

  // The type and the serial number make up the sub-key name, so this call switches which stored
  // tables the registry object looks for.
  void SetModule(BYTE module, std::vector<BYTE> serial) {
    CRegistryBlob blob;
    blob.SetData(static_cast<LONG>(serial.size()), serial.data());
    m_pControls->SetByte(regid::Controls::ValveModule, module, eLogNever);
    m_pControls->SetBlob(regid::Controls::ValveModuleSerialNumber, blob, eLogNever);
  }

  void WriteStored(const std::string& module, const char* name, size_t size, LONG stamp) {
    std::vector<BYTE> bytes(size);
    // A size below the record's cuts it off, and with a larger one the rest stays zero. Tests can
    // thus store values of a size that SetValveCalibration would not write.
    std::memcpy(bytes.data(), &m_record, std::min(size, sizeof m_record));
    CRegistryTimestampedBlob blob;
    blob.SetData(static_cast<LONG>(size), bytes.data());
    blob.SetTimestamp(stamp);
    ASSERT_TRUE(WriteRegistryTimestampedBlob(kValveCal + "\\" + module, name, blob));
  }

  // Only the count differs from m_record, which is enough to tell two modules' tables apart when
  // they are read back.
  CValveCalibrationData MakeRecordWithCount(BYTE count) const {
    CValveCalibrationData record = m_record;
    record.m_bCount = count;
    return record;
  }

  static std::vector<BYTE> Bytes(const CValveCalibrationData& record) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(p, p + sizeof record);
  }

  void ExpectNotFound(int function) {
    CValveCalibrationData read;
    // The record and the time stamp start with values that are not zero, so the zeros checked
    // below must have been written by the failed call.
    std::memset(&read, 0x5A, sizeof read);
    LONG stamp = 55;
    EXPECT_FALSE(m_registry.GetValveCalibration(function, &read, &stamp));
    EXPECT_EQ(Bytes(read), std::vector<BYTE>(sizeof read, 0));
    EXPECT_EQ(stamp, 0);
  }

  CKelvorRegKey* m_pControls;
  CValveCalibrationData m_record;
};

TEST_F(ValveStoreTest, WrittenTablesAreReadBackPerModuleAndFunction) {
  ExpectNotFound(4);  // no module sub-key at all

  ASSERT_TRUE(m_registry.SetValveCalibration(4, m_record, 1700000000));
  EXPECT_TRUE(m_trace.Contains("Registry: Operation\\ValveCal\\GX735_0aff\\LiftLift_Left set to"));
  // Storing one function's table creates the module's sub-key with all five values. The other four
  // hold the empty default.
  for (const char* name : {"LiftLift_Left", "LiftLift_Right", "LiftTilt_Lift", "LiftTilt_Tilt", "LiftLift_SideShift"})
    EXPECT_TRUE(RegistryValueExists(kValveCal + "\\GX735_0aff", name)) << name;

  CValveCalibrationData read;
  LONG stamp = 0;
  ASSERT_TRUE(m_registry.GetValveCalibration(4, &read, &stamp));
  EXPECT_EQ(Bytes(read), Bytes(m_record));
  EXPECT_EQ(stamp, 1700000000);

  // Function 1 of this module holds only its empty default: no table.
  ExpectNotFound(1);
  // Function 3 has no value name.
  EXPECT_FALSE(m_registry.SetValveCalibration(3, m_record, 1));
  ExpectNotFound(3);

  // Another module keeps its own tables.
  SetModule(2, {0x01});
  ExpectNotFound(4);
  ASSERT_TRUE(m_registry.SetValveCalibration(4, MakeRecordWithCount(1), 5));
  SetModule(5, {0x0A, 0xFF});
  ASSERT_TRUE(m_registry.GetValveCalibration(4, &read, &stamp));
  // A count of 2 is the first module's table. Reading 1 would mean that the second module's write
  // had landed in the same sub-key.
  EXPECT_EQ(read.m_bCount, 2);
}

TEST_F(ValveStoreTest, OlderRecordsConvertAndOtherSizesAreNotFound) {
  // Stores only the first 258 bytes of the record. The rows must come back unchanged and the
  // maxima must be filled in: raising speeds 12 and 80 give 80, lowering speeds 15 and 70 give 70.
  // The time stamp passes through as it is.
  WriteStored("GX735_0aff", "LiftLift_Left", 258, 1234);
  CValveCalibrationData read;
  LONG stamp = 0;
  ASSERT_TRUE(m_registry.GetValveCalibration(4, &read, &stamp));
  EXPECT_EQ(stamp, 1234);
  EXPECT_EQ(read.m_raise[1].m_wSpeed, 80);
  EXPECT_EQ(read.m_fMaxRaiseSpeed, 80.0f);
  EXPECT_EQ(read.m_fMaxLowerSpeed, 70.0f);

  // The value exists and has a time stamp, but 100 bytes fit no accepted record size. It must be
  // reported like a missing table, with the outputs cleared.
  WriteStored("GX735_0aff", "LiftLift_Left", 100, 1234);
  ExpectNotFound(4);
}

// The different time stamps tell which sub-key was read. Another serial number's table is used
// only when the module has no sub-key of its own, AllowAnyValveSerialNumber is set, the developer
// menu is enabled and exactly one sub-key has the same type text before the underscore.
TEST_F(ValveStoreTest, AnyModuleSerialFallsBackOnlyToTheOneSubKeyOfTheSameType) {
  WriteStored("GX735_0aff", "LiftLift_Left", 268, 10);
  WriteStored("GX785_01", "LiftLift_Left", 268, 20);
  SetModule(1, {0x0B});  // the same module type, new serial number: "GX735_0b"
  CKelvorRegKey* application = m_registry.GetCommonApplicationRegKey();

  ExpectNotFound(4);  // neither switch
  application->SetBool(regid::CommonApplication::AllowAnyValveSerialNumber, true, eLogNever);
  ExpectNotFound(4);  // developer menu not enabled
  SetDeveloperMenuEnabledHook([] { return true; });

  CValveCalibrationData read;
  LONG stamp = 0;
  ASSERT_TRUE(m_registry.GetValveCalibration(4, &read, &stamp));
  EXPECT_EQ(stamp, 10);  // GX735_0aff, not the last sub-key GX785_01

  // A module type with no sub-key of its own never takes another module's table.
  SetModule(8, {0x01});
  ExpectNotFound(4);
  // Two candidates of the type: the right one cannot be told, so none is used.
  WriteStored("GX735_0c", "LiftLift_Left", 268, 30);
  SetModule(1, {0x0B});
  ExpectNotFound(4);
  // The module's own sub-key always wins.
  WriteStored("GX735_0b", "LiftLift_Left", 268, 40);
  ASSERT_TRUE(m_registry.GetValveCalibration(4, &read, &stamp));
  EXPECT_EQ(stamp, 40);
}

// ---- Store keys ----

TEST_F(RegistryTest, AppSettingsAreCopiedIntoTheirKeysAndMachineKeysRetire) {
  // Retired keys stay in the program's store for the life of the process under their new names.
  host::testing::ExpectPassesInChildProcess([this] {
    store::CAppSettings& store = store::GetAppSettings();
    store::CKeyID<int> machineKey;
    machineKey.Initialise(store, "Machine.RegistryTest.Count", store::MakeIntegerKeyAttributes(3, 0, 10));
    store::CKeyID<int> displayKey;
    displayKey.Initialise(store, "Display.RegistryTest.Count", store::MakeIntegerKeyAttributes(4, 0, 10));
    {
      // The inner scope ends the change set before the copy, which has to see the new value 6 and
      // not the default 3.
      store::CChangeSet changes;
      machineKey.SetValue(6, &changes);
    }
    m_registry.BuildSections(kNoMachineTypeGiven, false);
    m_registry.ValidateEntries(false);

    m_registry.CopyAppSettingsToRegistry();
    std::string text;
    EXPECT_TRUE(ReadRegistryString(kMachine + "\\AppSettings", "Machine.RegistryTest.Count", &text));
    // The exact form of the stored text is left open. The digit 6 occurs in neither the default 3
    // nor the limits 0 and 10, so finding it shows that the current value was copied.
    EXPECT_NE(text.find('6'), std::string::npos) << text;
    // The first part of a key's name picks the section: "Machine." keys go below Machine and
    // "Display." keys below Common. The next line checks that the machine key was not copied to
    // both.
    EXPECT_TRUE(RegistryValueExists(kRoot + "\\Common\\AppSettings", "Display.RegistryTest.Count"));
    EXPECT_FALSE(RegistryValueExists(kRoot + "\\Common\\AppSettings", "Machine.RegistryTest.Count"));
    EXPECT_TRUE(m_trace.Contains("Copying the App Settings to the Registry took: "));

    m_registry.RetireMachineAndDisplayStoreKeys();
    EXPECT_TRUE(store.FindKeys("Machine.RegistryTest.*").empty());
    EXPECT_TRUE(store.FindKeys("Display.RegistryTest.*").empty());
    // Retiring puts "Deleted." in front of the old name, so a search for the old pattern finds
    // nothing while the key itself lives on.
    ASSERT_EQ(store.FindKeys("Deleted.Machine.RegistryTest.Count").size(), 1u);
    EXPECT_EQ(machineKey.GetValue(), 6);  // renamed, not reset
  });
}

TEST_F(RegistryTest, BuildDeclaresTheGradeControlMethodStoreKey) {
  m_registry.BuildSections(kNoMachineTypeGiven, false);
  store::CKeyID<int> key;
  // Find only looks the key up, unlike Initialise, so the test itself does not declare it.
  ASSERT_TRUE(key.Find(store::GetAppSettings(), "Machine.GradeControlMethod"));
  EXPECT_EQ(key.GetValue(), 0);
  EXPECT_FALSE(key.GetAttributes().nullable);
}

// ---- Operator settings kept across a configuration switch ----

TEST_F(RegistryTest, PreservedOperatorSettingsComeBackAfterASwitch) {
  UseFacts();
  m_registry.BuildSections(kNoMachineTypeGiven, false);
  CKelvorRegKey* app = m_registry.GetCommonApplicationRegKey();
  namespace ca = regid::CommonApplication;
  Ensure(app, ca::DemonstrationModeOn, false);
  Ensure(app, ca::AllowAnyValveSerialNumber, false);
  Ensure<BYTE>(app, ca::DisplayIntensity, 15, 0, 15);
  Ensure(app, ca::UserConfigurationRecords, std::vector<CReceiverConfigurationRecord>());
  Ensure(app, ca::ExtraUserConfigurationRecords, std::vector<CReceiverConfigurationRecord>());
  Ensure<BYTE>(m_registry.GetLightbarsRegKey(), regid::Lightbars::Intensity, 15, 0, 15);
  Ensure(m_registry.GetNavigationRegKey(), regid::Navigation::CSIBConfigurationRecords,
         std::vector<CReceiverConfigurationRecord>());
  m_registry.ValidateEntries(false);

  CPreservedOperatorSettings unregistered;
  // Without a registered application registry there is nothing to read. Save must return quietly
  // and leave the object invalid.
  unregistered.Save();
  EXPECT_FALSE(unregistered.IsValid());
  SetApplicationRegistry(&m_registry);

  CReceiverConfigurationRecord record;
  record.m_bType = 7;
  record.m_bLength = 1;
  record.m_abData[0] = 0x42;
  const std::vector<CReceiverConfigurationRecord> records{record};
  app->SetBool(ca::DemonstrationModeOn, true, eLogNever);
  app->SetByte(ca::DisplayIntensity, 4, eLogNever);
  app->SetReceiverConfigurationRecords(ca::ExtraUserConfigurationRecords, records, eLogNever);
  m_registry.GetNavigationRegKey()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords,
                                                                    records, eLogNever);
  m_registry.GetLightbarsRegKey()->SetByte(regid::Lightbars::Intensity, 9, eLogNever);

  // With a lightbar its intensity of 9 is kept across the switch. Without one it is left alone, so
  // the 15 that the switch brought remains. The other settings come back in both rounds, which
  // also gives the second round its starting values.
  for (bool lightbar : {true, false}) {
    SCOPED_TRACE(lightbar);
    m_facts.m_bLightbar = lightbar;
    CPreservedOperatorSettings kept;
    kept.Save();
    ASSERT_TRUE(kept.IsValid());
    // The switch brings other values.
    app->SetBool(ca::DemonstrationModeOn, false, eLogNever);
    app->SetByte(ca::DisplayIntensity, 15, eLogNever);
    app->SetReceiverConfigurationRecords(ca::ExtraUserConfigurationRecords, {}, eLogNever);
    m_registry.GetNavigationRegKey()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords, {},
                                                                      eLogNever);
    m_registry.GetLightbarsRegKey()->SetByte(regid::Lightbars::Intensity, 15, eLogNever);
    kept.Restore();
    // Restoring uses the saved settings up; another Save is needed before they can be restored
    // again.
    EXPECT_FALSE(kept.IsValid());
    EXPECT_TRUE(app->GetBool(ca::DemonstrationModeOn));
    EXPECT_EQ(app->GetByte(ca::DisplayIntensity), 4);
    EXPECT_EQ(app->GetReceiverConfigurationRecords(ca::ExtraUserConfigurationRecords), records);
    EXPECT_EQ(
        m_registry.GetNavigationRegKey()->GetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords),
        records);
    EXPECT_EQ(m_registry.GetLightbarsRegKey()->GetByte(regid::Lightbars::Intensity), lightbar ? 9 : 15);
    // Puts the starting value back whichever case ran, so the result does not depend on the order
    // of the two rounds.
    m_registry.GetLightbarsRegKey()->SetByte(regid::Lightbars::Intensity, 9, eLogNever);
  }
}

// ---- The whole schema ----
// These check the sections as the schema declares them, for every machine type, brand case and
// jxo mode.

// Sections every machine type declares entries in.
std::vector<CKelvorRegKey*> DeclaredSections(const CRegistry& r) {
  // To be called after a build: before the first one the Machine slots and the valve-module
  // visitor are null, and the caller uses the pointers without a test.
  return {r.GetCommonRegKey(),        r.GetCommonApplicationRegKey(), r.GetCrossSectionRegKey(),
          r.GetCoverageRegKey(),      r.GetProductionRegKey(),        r.GetNMEAInterfaceRegKey(),
          r.GetLastDesignRegKey(),    r.GetLightbarsRegKey(),         r.GetGradeToleranceRegKey(),
          r.GetLasersRegKey(),        r.GetColourSchemeRegKey(),      r.GetNavigationRegKey(),
          r.GetPlanViewRegKey(),      r.GetTrainingModeRegKey(),      r.GetRoadingEngineRegKey(),
          r.GetOnlineGuidanceRegKey(), r.GetMachineRegKey(),          r.GetMachineApplicationRegKey(),
          r.GetDimensionsRegKey(),    r.GetControlsRegKey(),          r.GetPowerRegKey(),
          r.GetValveModuleRegKey()};
}

size_t EntryCount(const CKelvorRegKey* key) {
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  return entries.size();
}

TEST(RegistryFullTree, EveryMachineTypeBrandAndJxoModeBuildsAStableTree) {
  // 17 machine types, two brands and two jxo modes make 68 trees, each in its own hive and each
  // built twice. The brand and the mode are set before the build, because they influence what it
  // declares.
  for (BYTE type = 23; type <= 39; ++type) {
    std::string jxoOff;
    for (int brand : {1, 2}) {
      for (bool jxo : {false, true}) {
        SCOPED_TRACE("machine type " + std::to_string(type) + " brand " + std::to_string(brand) +
                     (jxo ? " jxo" : ""));
        CTemporaryHive hive;
        SetBrandCode(brand);
        SetSystemTypeFlag(jxo);
        CKelvorRegKey root("Kelvor", nullptr);
        CRegistry registry(&root);
        registry.BuildSections(type, true);
        for (CKelvorRegKey* key : DeclaredSections(registry)) EXPECT_GT(EntryCount(key), 0u) << key->GetFullName(false);
        const std::string tree = Dump(registry);
        // The second build gets no type and must find the one the first build stored, or the dump
        // would show another machine's sections.
        registry.BuildSections(kNoMachineTypeGiven, true);
        EXPECT_EQ(Dump(registry), tree);
        // The jxo mode changes limits, never which entries exist.
        if (!jxo) jxoOff = tree;
        else EXPECT_EQ(tree, jxoOff);
        // Validating is slow on a real hive: once per machine type is enough.
        if (brand == 1 && !jxo) {
          EXPECT_EQ(registry.ValidateEntries(false), 1);
          EXPECT_EQ(registry.ValidateEntries(false), 0);
        }
      }
    }
  }
  // Both values are process-wide and no fixture puts them back here, so later tests would
  // otherwise run with the last brand and mode.
  SetBrandCode(0);
  SetSystemTypeFlag(false);
}

TEST(RegistryFullTree, FreshRegistryDeclaresTheSectionsOfTheDefaultMachineType) {
  // No stored machine type: the sections follow the default (23 here), which declares the valve
  // module in Machine\Controls; excavators (25) do not.
  CTemporaryHive hive;
  SetControlBoxType(1);
  CKelvorRegKey root("Kelvor", nullptr);
  CRegistry registry(&root);
  registry.BuildSections(kNoMachineTypeGiven, true);
  EXPECT_NE(registry.GetControlsRegKey()->FindEntry(regid::Controls::ValveModule), nullptr);
  registry.BuildSections(25, true);
  // The section is fetched again after the second build. A pointer kept from the first would still
  // refer to the replaced object.
  EXPECT_EQ(registry.GetControlsRegKey()->FindEntry(regid::Controls::ValveModule), nullptr);
}

TEST(RegistryFullTree, InvalidStoredValueIsRepairedAndControlsResetKeepsTheValveConfiguration) {
  CTemporaryHive hive;
  CTraceCapture trace;
  SetBrandCode(1);
  CKelvorRegKey root("Kelvor", nullptr);
  CRegistry registry(&root);
  registry.BuildSections(23, true);
  ASSERT_EQ(registry.ValidateEntries(false), 1);
  ASSERT_TRUE(WriteRegistryBinary1(kControls, "ValveInterface", 7));  // above its maximum of 6
  registry.BuildSections(kNoMachineTypeGiven, false);
  // One value out of range is enough for 2, although everything else is in order. The entry gets
  // its default of 3 and not the nearest allowed value, which would be 6.
  EXPECT_EQ(registry.ValidateEntries(true), 2);
  EXPECT_TRUE(trace.Contains("Writing default value to registry entry 'ValveInterface' of key 'Controls'"));
  BYTE stored = 0;
  ASSERT_TRUE(ReadRegistryBinary1(kControls, "ValveInterface", &stored));
  EXPECT_EQ(stored, 3);

  CKelvorRegKey* controls = registry.GetControlsRegKey();
  // The entries here have the schema's own limits, so each value has to lie inside them:
  // ValveInterface, for example, gets 1, below its maximum of 6.
  const BYTE kept[] = {3, 7, 9, 6, 1, 2, 4, 5, 6};
  for (size_t i = 0; i < std::size(kSavedControlBytes); ++i)
    controls->SetByte(*kSavedControlBytes[i], kept[i], eLogNever);
  controls->SetDouble(regid::Controls::ValvePivotDistance, 1.5, eLogNever);
  registry.ResetControlsToDefaults();
  for (size_t i = 0; i < std::size(kSavedControlBytes); ++i)
    EXPECT_EQ(controls->GetByte(*kSavedControlBytes[i]), kept[i]) << kSavedControlBytes[i]->m_pszName;
  EXPECT_EQ(controls->GetDouble(regid::Controls::ValvePivotDistance), 1.5);
  // A 0 shows that the reset left the whole registry complete and valid: nothing in Controls is
  // missing after the clearing, and the kept values passed their limits.
  EXPECT_EQ(registry.ValidateEntries(false), 0);
  SetBrandCode(0);
}

}  // namespace
