/*
 * Checks the Common sections as one set: names and order, types, defaults, ranges and reset
 * groups. The fixture makes one key per row of kSections, and DeclareAll then runs the declarers
 * over those keys with a single context built from a small Facts value. Tests look entries up by
 * section path and identifier, and the parameterized suites repeat this for other machines, masts,
 * units and jxo modes. Values go to a temporary hive that outlives the entries, which lets a test
 * declare the sections, store values, drop the entries and declare them again under different
 * facts.
 */
#include "settings/schema/CommonSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/schema/SchemaRow.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using namespace regid;

using Declarer = void (*)(CKelvorRegKey*, CSectionBuildContext&);

// Expected outline of one section. Comparing the count and both end names catches a lost, added or
// misplaced entry at either end without listing all the names.
struct Section {
  const char* path;  // below Common
  Declarer declare;
  size_t count;
  // This and last are stored names, not identifiers, so a name starting with a digit has no X:
  // "3DLineExtensionB".
  const char* first;
  const char* last;
};

// In the order the registry object declares them.
const Section kSections[] = {
    {"TrainingMode", DeclareTrainingModeSection, 11, "LeftNorthing", "Jump"},
    {"Application", DeclareCommonApplicationSection, 47, "ShortGPSMeasureTime", "IOManagerLowThreadPriority_05Nov2007"},
    {"CrossSection", DeclareCrossSectionSection, 2, "VOEFactor", "ShowOtherAntenna"},
    {"Coverage", DeclareCoverageSection, 55, "SwitchToBlockRenderingThreshold", "CutFillMapMinimumElevationOnly"},
    {"Production", DeclareProductionSection, 4, "ProductionReportingStatus", "SendFilesToServer"},
    {"NMEAInterface", DeclareNMEAInterfaceSection, 9, "InterfaceStatus", "SnowmobileCommPort"},
    {"Lightbars", DeclareLightbarsSection, 4, "LightbarCommPort", "HorizontalThreshold"},
    {"GradeTolerance", DeclareGradeToleranceSection, 1, "GradeToleranceThreshold", "GradeToleranceThreshold"},
    {"Navigation", DeclareNavigationSection, 24, "DCJumpThreshold", "ElectricMastsLastBenchSide"},
    {"PlanView", DeclarePlanViewSection, 8, "UseAutoPan", "AutoPanLookahead"},
    {"Lasers", DeclareLasersSection, 11, "UsedForGuidance", "ExpectedOffsetFromGPS"},
    {"ColourScheme", DeclareColourSchemeSection, 6, "TextItemRBGRed", "StatusBarRBGBlue"},
    {"Options\\RoadingEngine", DeclareRoadingEngineSection, 3, "SideSlope", "FeatureResolution"},
    {"Options\\OnlineGuidance", DeclareOnlineGuidanceSection, 15, "ElementID", "3DLineExtensionB"},
    {"LastDesign", DeclareLastDesignSection, 7, "File", "SplitProfileViewWorld"},
};

// The facts a test may vary. The defaults describe a machine with blade focus 0, lengths in metres
// and the wide lightbar port range, so DeclareAll({}) gives the plain case.
struct Facts {
  BYTE machineType = 23;
  BYTE mastMountingLocation = 1;
  bool jxo = false;
  int units = 1;  // 0 US survey foot, 1 metres, 2 international foot
};

// Calls f with the entry as its typed class when its type carries a range.
template <class F>
bool VisitRanged(CRegEntryBase* entry, F&& f) {
  // The type code selects the class to cast to. If code and class disagree, dynamic_cast yields
  // null and f still runs, so callers should check the pointer. Codes without a range return false
  // and f is not called.
  switch (entry->GetTypeCode()) {
    case 2:
      f(dynamic_cast<CRegEntry<BYTE>*>(entry));
      return true;
    case 3:
      f(dynamic_cast<CRegEntry<LONG>*>(entry));
      return true;
    case 4:
      f(dynamic_cast<CRegEntry<DWORD>*>(entry));
      return true;
    case 5:
      f(dynamic_cast<CRegEntry<WORD>*>(entry));
      return true;
    case 6:
      f(dynamic_cast<CRegEntry<double>*>(entry));
      return true;
    case 12:
      f(dynamic_cast<CRegEntry<ULONGLONG>*>(entry));
      return true;
    default:
      return false;
  }
}

// Base of all the suites here. Keys live as long as the fixture, while entries exist only after
// DeclareAll has run.
class CommonSections : public ::testing::Test {
 protected:
  // Builds the key tree before any entry is declared, and records the keys by their path below
  // Common.
  CommonSections() {
    CKelvorRegKey* common = m_root.CreateSubKey("Common");
    CKelvorRegKey* options = nullptr;
    for (const Section& section : kSections) {
      const std::string path = section.path;
      // Finding the prefix at position 0 means the path starts with it. The prefix is 8 characters
      // long, seven letters and one backslash, so section.path + 8 leaves "RoadingEngine".
      if (path.rfind("Options\\", 0) == 0) {
        // Made at the first Options path and then reused, so both sections hang under the same
        // parent key.
        if (!options) options = common->CreateSubKey("Options");
        m_keys[path] = options->CreateSubKey(section.path + 8);
      } else {
        m_keys[path] = common->CreateSubKey(section.path);
      }
    }
  }

  // Declares every section, in the registry object's order, from one context.
  void DeclareAll(const Facts& f) {
    // Each call builds a new context but files into the same m_groups. A second call must
    // therefore follow DeleteEntries on the keys and a Clear of the groups.
    CSectionBuildContext::Facts facts;
    // The machine type is passed as a function, not a value, so that the reads can be counted. f
    // is captured by value, while the counter belongs to the fixture.
    facts.m_readMachineType = [this, f] {
      ++m_machineTypeReads;
      return f.machineType;
    };
    facts.m_readMastMountingLocation = [f] { return f.mastMountingLocation; };
    facts.m_bJxoMode = f.jxo;
    facts.m_languageDistanceUnits = f.units;
    CSectionBuildContext context(facts, &m_groups);
    for (const Section& section : kSections) section.declare(Key(section.path), context);
  }

  // at() throws for a path that is not in kSections, so a misspelt path fails the test and does
  // not create an empty map slot.
  CKelvorRegKey* Key(const std::string& path) { return m_keys.at(path); }
  CRegEntryBase* Entry(const std::string& path, const CRegEntryID& id) { return Key(path)->FindEntry(id); }
  double DoubleDefault(const std::string& path, const CRegEntryID& id) {
    return Key(path)->GetDoubleEntry(id)->GetDefault();
  }

  // Declared before m_root, so the temporary hive is set up first and torn down last.
  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  std::map<std::string, CKelvorRegKey*> m_keys;
  CResetGroups m_groups;
  // Adds up over all DeclareAll calls of one test and is not reset between them.
  int m_machineTypeReads = 0;
};

TEST_F(CommonSections, EachSectionDeclaresItsEntriesInOrderUnderTheirStoredNames) {
  DeclareAll({});
  for (const Section& section : kSections) {
    SCOPED_TRACE(section.path);
    std::vector<CRegEntryBase*> entries;
    Key(section.path)->AppendEntries(&entries);
    // Must be an ASSERT: front() and back() below are undefined on an empty vector.
    ASSERT_EQ(entries.size(), section.count);
    EXPECT_STREQ(entries.front()->GetName(), section.first);
    EXPECT_STREQ(entries.back()->GetName(), section.last);
  }
  EXPECT_STREQ(Navigation::X3DLineDesignEdgeDistance.m_pszName, "3DLineDesignEdgeDistance");
  EXPECT_STREQ(Navigation::X2DHEXActiveProfile.m_pszName, "2DHEXActiveProfile");
  EXPECT_STREQ(OnlineGuidance::X3DLineSelectPageKey.m_pszName, "3DLineSelectPageKey");
  // The index counts from 0 within the section, so 12 is the thirteenth Navigation entry.
  EXPECT_EQ(Navigation::X3DLineDesignEdgeDistance.m_wIndex, 12);
  // One DeclareAll runs fifteen declarers but may read the machine type just once.
  EXPECT_EQ(m_machineTypeReads, 1) << "only blade focus asks for the machine type";
}

// One entry of each stored type, and the defaults that are not plain numbers.
TEST_F(CommonSections, EntriesHaveTheirTypesAndSpecialDefaults) {
  DeclareAll({});
  const struct {
    const char* path;
    const CRegEntryID& id;
    DWORD code;
  } types[] = {
      {"Application", CommonApplication::LogDirectionChanges, 1},
      {"Application", CommonApplication::CPUSpeed, 2},
      {"Application", CommonApplication::LogFileSize, 3},
      {"Application", CommonApplication::CPUUsageLogPeriod, 4},
      {"Coverage", Coverage::KZQScale1, 5},
      {"Coverage", Coverage::MinimumSwathDistance, 6},
      {"Navigation", Navigation::LeftElectricMastExtensionAt1DBench, 6},
      {"Coverage", Coverage::RecordedPointsNextName, 7},
      {"LastDesign", LastDesign::PVMWorld, 9},
      {"Lasers", Lasers::BenchPoint, 11},
      {"Coverage", Coverage::CoverageProofingStartTime, 12},
      {"Navigation", Navigation::CSIBConfigurationRecords, 13},
      {"Application", CommonApplication::BeeperConfiguration, 15},
  };
  // The identifier's name is added to the message because the loop would otherwise not show which
  // row failed.
  for (const auto& t : types) EXPECT_EQ(Entry(t.path, t.id)->GetTypeCode(), t.code) << t.id.m_pszName;

  EXPECT_EQ(Key("Coverage")->GetStringEntry(Coverage::RecordedPointsNextName)->GetDefault(), "1");
  EXPECT_EQ(Key("Coverage")->GetTypedEntry<LONG>(Coverage::InFieldReportDPI)->GetDefault(), -1);
  EXPECT_EQ(Key("Options\\OnlineGuidance")->GetTypedEntry<LONG>(OnlineGuidance::ElementID)->GetDefault(),
            2147483647);
  // 1e308 stands for a coordinate that was never set. It is compared exactly, since the default is
  // stored as that literal and not calculated.
  const C3DCoord unset = Key("Lasers")->GetTypedEntry<C3DCoord>(Lasers::LaserTransmitterPosition)->GetDefault();
  EXPECT_EQ(unset.x, 1e308);
  EXPECT_EQ(unset.y, 1e308);
  EXPECT_EQ(unset.z, 1e308);
  EXPECT_EQ(Key("Lasers")->GetTypedEntry<C3DCoord>(Lasers::BenchPoint)->GetDefault().z, 1e308);
  const C3DCoord start = Key("Lasers")->GetTypedEntry<C3DCoord>(Lasers::StartPoint)->GetDefault();
  EXPECT_EQ(start.x, 0);
  EXPECT_EQ(start.z, 0);
  EXPECT_EQ(DoubleDefault("Navigation", Navigation::RightElectricMastExtensionAt1DBench), 1e308);
  EXPECT_EQ(DoubleDefault("Options\\OnlineGuidance", OnlineGuidance::X3DLineSelectY), 0);
  EXPECT_EQ(DoubleDefault("TrainingMode", TrainingMode::SpeedStep), 0.1388888888889);
}

struct BladeFocusCase {
  BYTE machineType;
  BYTE mastMountingLocation;
};

class BladeFocus : public CommonSections, public ::testing::WithParamInterface<BladeFocusCase> {};

// Either condition is enough. Type 30 with mast 1 expects 0, type 30 with mast 4 expects 2, and
// type 37 expects 2 with either mast.
TEST_P(BladeFocus, DefaultsToTwoForBucketMachinesAndMastLocation4) {
  const BladeFocusCase c = GetParam();
  Facts facts;
  facts.machineType = c.machineType;
  facts.mastMountingLocation = c.mastMountingLocation;
  DeclareAll(facts);
  // The conditional operator binds more loosely than ||, so the three comparisons together choose
  // between 2 and 0.
  const BYTE expected = c.mastMountingLocation == 4 || c.machineType == 25 || c.machineType == 37 ? 2 : 0;
  EXPECT_EQ(Key("Navigation")->GetByteEntry(Navigation::BladeFocus)->GetDefault(), expected);
}

std::vector<BladeFocusCase> AllMachineTypesAndTwoMastLocations() {
  std::vector<BladeFocusCase> cases;
  // Types 23 to 39 with two mast locations give 17 * 2 = 34 cases. The cast is needed because
  // braces do not allow narrowing an int variable to BYTE.
  for (int type = 23; type <= 39; ++type)
    for (BYTE mast : {1, 4}) cases.push_back({static_cast<BYTE>(type), mast});
  return cases;
}
INSTANTIATE_TEST_SUITE_P(MachineTypes, BladeFocus, ::testing::ValuesIn(AllMachineTypesAndTwoMastLocations()),
                         [](const auto& info) {
                           // to_string promotes the BYTE to int, so the name reads "Type25Mast4"
                           // and holds no raw character.
                           return "Type" + std::to_string(info.param.machineType) + "Mast" +
                                  std::to_string(info.param.mastMountingLocation);
                         });

class UnitsRule : public CommonSections, public ::testing::WithParamInterface<int> {};

// Runs once per unit code. For the 0.3 metre or 1 foot tolerance, code 1 expects 0.3 and the two
// foot codes expect values near 0.3048 that differ in the later digits.
TEST_P(UnitsRule, LengthDefaultsFollowTheLanguageDistanceUnit) {
  Facts facts;
  facts.units = GetParam();
  DeclareAll(facts);
  const struct {
    const char* path;
    const CRegEntryID& id;
    double metres;
    double feet;
  } lengths[] = {
      {"Lightbars", Lightbars::VerticalThreshold, 0.05, 0.2},
      {"Lightbars", Lightbars::HorizontalThreshold, 0.1, 0.4},
      {"GradeTolerance", GradeTolerance::GradeToleranceThreshold, 0.3, 1},
      {"Navigation", Navigation::X3DLineDesignEdgeDistance, 2, 6},
      {"Navigation", Navigation::DepthMemoryAdjustmentIncrement, 0.01, 0.05},
  };
  for (const auto& l : lengths) {
    // The two foot units differ from about the sixth digit on. The comparison is exact, so the
    // schema has to divide by these same constants; multiplying by a rounded reciprocal could miss
    // by one bit.
    const double expected = GetParam() == 1   ? l.metres
                            : GetParam() == 0 ? l.feet / 3.28083333333
                                              : l.feet / 3.28083989501;
    EXPECT_EQ(DoubleDefault(l.path, l.id), expected) << l.id.m_pszName;
  }
  // Lengths outside the rule stay in metres under every unit.
  EXPECT_EQ(DoubleDefault("Coverage", Coverage::MinimumSwathDistance), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Units, UnitsRule, ::testing::Values(0, 1, 2),
                         [](const auto& info) {
                           return std::string(info.param == 0 ? "USSurveyFeet"
                                              : info.param == 1 ? "Metres"
                                                                : "InternationalFeet");
                         });

// Repeats the default checks under several facts, because a default and its range may each depend
// on them and could drift apart in one combination.
class EveryContext : public CommonSections, public ::testing::WithParamInterface<Facts> {};

// A default outside its own range would be rewritten by every validation; one outside its
// warning range would make the dialogs warn about an untouched setting.
TEST_P(EveryContext, DefaultsAreValidStoreAndReadBackUnrepaired) {
  DeclareAll(GetParam());
  for (const auto& [keyPath, key] : m_keys) {
    const std::string& path = keyPath;  // Clang before 16 cannot capture a structured binding
    std::vector<CRegEntryBase*> entries;
    key->AppendEntries(&entries);
    for (CRegEntryBase* entry : entries)
      VisitRanged(entry, [&](auto* typed) {
        // Inside the lambda a failed ASSERT leaves the lambda alone, so the loop goes on to the
        // next entry.
        ASSERT_NE(typed, nullptr) << entry->GetName();
        EXPECT_TRUE(typed->IsInRange(typed->GetDefault())) << path << "\\" << entry->GetName();
        EXPECT_FALSE(typed->IsOutsideWarningRange(typed->GetDefault())) << path << "\\" << entry->GetName();
      });
  }
  // The result 1 reports that values had to be written, and 0 below that nothing needed writing.
  // This pass must come first, since it fills the hive for the second one.
  EXPECT_EQ(m_root.CreateAndValidate(false), 1) << "an empty hive gets every default written";
  for (auto& [path, key] : m_keys) {
    std::vector<CRegEntryBase*> entries;
    key->AppendEntries(&entries);
    // Without this the second pass could be satisfied by values held in memory and would not prove
    // that the stored form reads back.
    for (CRegEntryBase* entry : entries) entry->MarkNotLoaded();
  }
  EXPECT_EQ(m_root.CreateAndValidate(false), 0) << "every stored default reads back as valid";
}

// Four contexts that between them cover the three units, both jxo states, both mast locations and
// the machine types 25 and 37, which change blade focus.
INSTANTIATE_TEST_SUITE_P(Contexts, EveryContext,
                         ::testing::Values(Facts{23, 1, false, 1}, Facts{25, 1, true, 0}, Facts{37, 4, false, 2},
                                           Facts{39, 4, true, 1}),
                         [](const auto& info) {
                           const Facts& f = info.param;
                           return "Type" + std::to_string(f.machineType) + "Mast" +
                                  std::to_string(f.mastMountingLocation) + (f.jxo ? "Jxo" : "") + "Units" +
                                  std::to_string(f.units);
                         });

// Stores a port that is valid in normal mode, rebuilds the sections in jxo mode over the same
// hive, and expects validation to replace it.
TEST_F(CommonSections, LightbarPortRangeNarrowsInJxoMode) {
  const CRegEntryID& port = Lightbars::LightbarCommPort;
  DeclareAll({});
  CKelvorRegKey* lightbars = Key("Lightbars");
  EXPECT_TRUE(lightbars->GetByteEntry(port)->IsInRange(6));
  m_root.CreateAndValidate(false);
  // 5 lies between the two upper limits: allowed outside jxo mode, refused inside it.
  lightbars->SetByte(port, 5, eLogNever);
  lightbars->GetByteEntry(port)->MarkNotLoaded();
  EXPECT_EQ(lightbars->GetByteEntry(port)->Validate(true), 0) << "port 5 is valid outside jxo mode";

  // The same stored value after a rebuild in jxo mode.
  for (auto& [path, key] : m_keys) key->DeleteEntries();
  // The groups hold plain pointers to the entries just deleted. Clearing them before the next
  // DeclareAll keeps those pointers from staying beside the new ones.
  m_groups.Clear();
  Facts jxo;
  jxo.jxo = true;
  DeclareAll(jxo);
  // Looked up again because the earlier entry went with DeleteEntries; the key itself is still the
  // same object.
  auto* entry = lightbars->GetByteEntry(port);
  EXPECT_TRUE(entry->IsInRange(3));
  EXPECT_FALSE(entry->IsInRange(4));
  EXPECT_FALSE(entry->IsOutsideWarningRange(3));
  // Starts here so that it catches the message of the validation below and not those of the first
  // pass.
  CTraceCapture trace;
  // The result 2 says that a stored value was out of range and has been replaced. It is a status,
  // and the port value 2 on the next line is the default.
  EXPECT_EQ(entry->Validate(true), 2);
  EXPECT_EQ(lightbars->GetByte(port), 2);
  EXPECT_TRUE(trace.Contains("Writing default value to registry entry 'LightbarCommPort' of key 'Lightbars'"));

  // Other ranges never follow the jxo mode.
  EXPECT_TRUE(Key("Lightbars")->GetByteEntry(Lightbars::Intensity)->IsInRange(15));
}

// Valid range and warning range are tested separately: 50 for the arm reach velocity is valid and
// warns, while 100.5 is refused. The refused rows expect a warning as well.
TEST_F(CommonSections, RangesAcceptWarnAndRefuse) {
  DeclareAll({});
  const double pi = 4 * std::atan(1.0);
  const struct {
    const char* path;
    const CRegEntryID& id;
    // One column has to carry both fractions and kSchemaUInt64Max, which a double cannot hold
    // exactly.
    SchemaNumber value;
    bool valid;
    bool warns;
  } cases[] = {
      {"Coverage", Coverage::TerrainArmReachVelocityThreshold, 50, true, true},
      {"Coverage", Coverage::TerrainArmReachVelocityThreshold, 100.5, false, true},
      {"Coverage", Coverage::MinimumSwathDistance, 1e300, true, false},
      {"Coverage", Coverage::MaximumSwathDistance, 0.05, true, true},
      {"Coverage", Coverage::MaximumSwathPositionTime, 199, false, true},
      {"Application", CommonApplication::CPUUsageLogPeriod, 0, true, false},
      {"Application", CommonApplication::CPUUsageLogPeriod, 4294967295.0, true, false},
      {"Application", CommonApplication::CPUSpeed, 7, false, true},
      {"Options\\OnlineGuidance", OnlineGuidance::ElementID, -2147483648.0, true, false},
      {"Options\\OnlineGuidance", OnlineGuidance::LineSelectPageKey, kSchemaUInt64Max, true, false},
      {"Options\\OnlineGuidance", OnlineGuidance::X3DLineSelectX, 1e308, true, false},
      {"Options\\OnlineGuidance", OnlineGuidance::X3DLineSelectX, 15000001, false, true},
      {"Options\\OnlineGuidance", OnlineGuidance::AutoSelectDistance, 500, true, true},
      {"Navigation", Navigation::LeftElectricMastExtensionAt1DBench, 1e308, true, false},
      {"Navigation", Navigation::LeftElectricMastExtensionAt1DBench, -10001, false, true},
      {"Navigation", Navigation::LookAheadOffsetBladeTipInset, 0.001, false, true},
      {"Navigation", Navigation::X3DLineAngleToBeginCornerCutoff, 176, false, true},
      {"TrainingMode", TrainingMode::TrainingSpeed, -50, true, true},
      {"TrainingMode", TrainingMode::LeftElevation, 1e308, true, false},
      // Angle bounds are exact multiples of the schema's pi: the bound is in, the next double out.
      {"Lasers", Lasers::Orientation, 2 * pi, true, false},
      {"Lasers", Lasers::Orientation, std::nextafter(2 * pi, 7.0), false, true},
      {"Lasers", Lasers::LaserGrade, -pi / 2, true, false},
      {"Lasers", Lasers::CrossFall, std::nextafter(pi / 2, 2.0), false, true},
      {"TrainingMode", TrainingMode::Roll, 80 * pi / 180, true, false},
      {"TrainingMode", TrainingMode::Roll, std::nextafter(-80 * pi / 180, -2.0), false, true},
      {"TrainingMode", TrainingMode::TurnStep, std::nextafter(pi / 2, 2.0), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id.m_pszName) + " = " + std::to_string(static_cast<double>(c.value)));
    // Fails the row if the entry's type has no range; otherwise neither comparison would run and
    // the row would pass unnoticed.
    ASSERT_TRUE(VisitRanged(Entry(c.path, c.id), [&](auto* entry) {
      using T = std::remove_cvref_t<decltype(entry->GetDefault())>;
      // The value is cast to the entry's own type first, so 7 is checked as a BYTE for CPUSpeed
      // and 4294967295.0 as a DWORD.
      EXPECT_EQ(entry->IsInRange(static_cast<T>(c.value)), c.valid);
      EXPECT_EQ(entry->IsOutsideWarningRange(static_cast<T>(c.value)), c.warns);
    }));
  }
  // Exact comparisons again: the step defaults must be worked out from the same pi, not typed in
  // as rounded decimals.
  EXPECT_EQ(DoubleDefault("TrainingMode", TrainingMode::PitchStep), pi / 180);
  EXPECT_EQ(DoubleDefault("TrainingMode", TrainingMode::RollStep), pi / 180);
  EXPECT_EQ(DoubleDefault("TrainingMode", TrainingMode::TurnStep), 3 * pi / 180);
}

TEST_F(CommonSections, TransientEntriesJoinTheirResetGroups) {
  DeclareAll({});
  const auto names = [](const std::vector<CRegEntryBase*>& group) {
    std::vector<std::string> out;
    // Uses the key's own name, not its path, so entries under Options\\OnlineGuidance appear as
    // "OnlineGuidance\\ElementID".
    for (CRegEntryBase* entry : group) out.push_back(std::string(entry->GetKey()->GetName()) + "\\" + entry->GetName());
    return out;
  };
  EXPECT_EQ(names(m_groups.m_groupA), (std::vector<std::string>{"Lasers\\BenchPoint", "Lasers\\ExpectedOffsetFromGPS"}));
  // Order counts as well as membership. It follows the declaring order of the sections, so
  // Coverage comes before Navigation, and within Navigation Model comes before LoadedFile.
  EXPECT_EQ(names(m_groups.m_groupB), (std::vector<std::string>{"Coverage\\TerrainRecordingMode", "Navigation\\Model",
                                                                "Navigation\\LoadedFile"}));
  EXPECT_EQ(names(m_groups.m_groupC),
            (std::vector<std::string>{"Coverage\\TerrainRecordingOnStatus", "Coverage\\CoverageProofingStatus",
                                      "OnlineGuidance\\ElementID", "OnlineGuidance\\HOffset",
                                      "OnlineGuidance\\AutoSelectElement", "LastDesign\\File",
                                      "LastDesign\\FilesDateSize", "LastDesign\\PVMWorld", "LastDesign\\CSVWorld",
                                      "LastDesign\\SplitCSVWorld", "LastDesign\\ProfileViewWorld",
                                      "LastDesign\\SplitProfileViewWorld"}));
}

}  // namespace
