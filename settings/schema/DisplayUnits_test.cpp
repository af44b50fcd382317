/*
 * Checks the unit step tables, the declaration of the units keys from language strings, and what a
 * committed change of units does to settings kept in display steps. The UnitsCommitted fixture
 * joins a store of its own, a Navigation section in a temporary hive and a message receiver. Its
 * tests commit through a change set, then read the increments, the cross-slope adjustments, the
 * trace and the messages to see how the post-commit callback reacted. The last test uses the
 * process's store instead, because there the registry object does the wiring. Language module and
 * navigation pointer outlive a test, so they are reset at its end.
 */
#include "settings/schema/DisplayUnits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/units/Utilities.h"
#include "host/resources/ResourceModule.h"
#include "settings/KeyID.h"
#include "settings/registry/Registry.h"
#include "settings/testing/SettingsTestSupport.h"

using namespace store;

namespace {

// The expected lengths match only if the conversion uses these same rounded digits.
// EXPECT_DOUBLE_EQ accepts four units in the last place, about 1e-15 relative, while twelve digits
// are about 1e-12 off the exact ratios.
constexpr double kUSSurveyFeetPerMetre = 3.28083333333;
constexpr double kInternationalFeetPerMetre = 3.28083989501;
const double kPi = 4 * std::atan(1.0);

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

// Makes the language resources hold exactly these strings.
void SetLanguageStrings(const std::map<UINT, std::string>& strings) {
  auto module = ui::testing::MakeStringModule(strings);
  // A failed ASSERT returns from this helper alone, before the module is replaced; the calling
  // test carries on with the strings set earlier.
  ASSERT_TRUE(module);
  host::SetCurrentResourceModule(module);
}

TEST(DisplayUnits, ResolutionsAndDefaultLengthsByUnit) {
  EXPECT_DOUBLE_EQ(GetDistanceResolution(0), 0.05 / kUSSurveyFeetPerMetre);
  EXPECT_EQ(GetDistanceResolution(1), 0.01);
  EXPECT_EQ(GetDistanceResolution(2), 0.01524);
  for (int other : {-1, 3, 5}) EXPECT_EQ(GetDistanceResolution(other), 1e308) << other;

  // Codes 1 and 2 share the step 0.001, which the cross-slope test below relies on. Code 3 comes
  // to about 0.001745 and code 6 to about 0.01746.
  const std::pair<int, double> slopes[] = {{0, 0.01},
                                           {1, 0.001},
                                           {2, 0.001},
                                           {3, std::tan(0.1 * kPi / 180)},
                                           {4, 1e308},
                                           {5, 1e308},
                                           {6, std::tan(kPi / 180)},
                                           {-1, 1e308}};
  for (const auto& [unit, resolution] : slopes) EXPECT_DOUBLE_EQ(GetSlopeResolution(unit), resolution) << unit;

  // Expected lengths in metres. For code 0 the short scale is 0.2 / 3.28083333333, about 0.061,
  // and the step 0.4 / 3.28083333333, about 0.122.
  struct Length {
    int unit;
    double shortScale, longScale, step;
  };
  const Length lengths[] = {
      {1, 0.05, 0.3, 0.1},
      {0, 0.2 / kUSSurveyFeetPerMetre, 1 / kUSSurveyFeetPerMetre, 0.4 / kUSSurveyFeetPerMetre},
      {2, 0.2 / kInternationalFeetPerMetre, 1 / kInternationalFeetPerMetre, 0.4 / kInternationalFeetPerMetre},
      {3, 0.05, 0.3, 0.1},  // anything that is not a foot counts as metres
  };
  for (const Length& l : lengths) {
    SCOPED_TRACE(testing::Message() << "unit " << l.unit);
    EXPECT_DOUBLE_EQ(GetDefaultScaleLength(l.unit, true), l.shortScale);
    EXPECT_DOUBLE_EQ(GetDefaultScaleLength(l.unit, false), l.longScale);
    EXPECT_DOUBLE_EQ(GetDefaultScaleStep(l.unit), l.step);
  }
}

// String 125 makes a language metric-only, 1654 names the default distance unit and 1655 the
// default speed unit. The cases show that "TRUE" counts but "true" does not, and that an unknown
// name such as "Foot" or a missing string gives metres and speed unit 1.
TEST(DisplayUnits, UnitsKeysFollowTheLanguage) {
  struct Case {
    std::map<UINT, std::string> strings;
    int distance, distanceMin, distanceMax;
    int speed, speedMin;
  };
  const Case cases[] = {
      // Metric-only fixes the distance unit, whatever the language's default units say.
      {{{125, "TRUE"}, {1654, "Feet"}, {1655, "mph"}}, 1, 1, 1, 1, 1},
      {{{125, "true"}, {1654, "US SURVEY FEET"}, {1655, "MPH"}}, 0, 0, 2, 0, 0},
      {{{1654, "feet"}, {1655, "km/h"}}, 2, 0, 2, 1, 0},
      {{{1654, "Foot"}}, 1, 0, 2, 1, 0},
      {{}, 1, 0, 2, 1, 0},
  };
  CTraceCapture quiet;  // missing strings are logged
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance << " speed " << c.speed);
    SetLanguageStrings(c.strings);
    // Each case declares into a new store, so no default or range can carry over from the case
    // before.
    CAppSettings store;
    DeclareUnitsStoreKeys(store);
    const std::vector<CKeyIDBase> keys = store.FindKeys("Display.Units.*");
    std::vector<std::string> names;
    for (const CKeyIDBase& key : keys) names.push_back(key.GetName());
    // The names are compared in order because the checks below pick keys by index: 3 is Crossfall,
    // 5 UTCOffset and 6 Temperature.
    EXPECT_EQ(names, (std::vector<std::string>{"Display.Units.Distance", "Display.Units.Speed", "Display.Units.Grade",
                                               "Display.Units.Crossfall", "Display.Units.Station",
                                               "Display.Units.UTCOffset", "Display.Units.Temperature"}));
    // Stops the test before a shorter list is indexed.
    ASSERT_EQ(keys.size(), 7u);
    const CKeyAttributes distance = keys[0].GetAttributes();
    EXPECT_EQ(distance.defaultnum, c.distance);
    EXPECT_EQ(distance.min, c.distanceMin);
    EXPECT_EQ(distance.max, c.distanceMax);
    EXPECT_EQ(distance.minwarning, c.distanceMin);
    EXPECT_EQ(distance.maxwarning, c.distanceMax);
    EXPECT_EQ(CKeyID<int>(keys[0]).GetValue(), c.distance);
    const CKeyAttributes speed = keys[1].GetAttributes();
    EXPECT_EQ(speed.defaultnum, c.speed);
    EXPECT_EQ(speed.min, c.speedMin);
    EXPECT_EQ(speed.max, 4);
    EXPECT_EQ(CKeyID<int>(keys[3]).GetValue(), 1) << "crossfall";
    EXPECT_EQ(keys[5].GetType(), kTypeDouble);
    EXPECT_EQ(keys[5].GetAttributes().min, -13);
    EXPECT_EQ(keys[6].GetAttributes().max, 1);
  }
  host::SetCurrentResourceModule(nullptr);
}

// Both adjustments hold an angle in radians, whereas slope steps are ratios, hence the atan around
// the values set and expected below.
const char kDozerAdjustment[] = "Display.VGSettings.General.TargetCrossSlopeAdjustmentDozer";
const char kGraderAdjustment[] = "Display.VGSettings.General.TargetCrossSlopeAdjustmentGrader";

class UnitsCommitted : public ::testing::Test {
 protected:
  // The strings come first because the declaration takes defaults and ranges from them: "FALSE"
  // leaves the distance range at 0 to 2, so the tests can commit feet. The receiver subscribes
  // last and sees nothing of the set-up.
  void SetUp() override {
    SetLanguageStrings({{125, "FALSE"}, {1654, "Metres"}, {1655, "km/h"}});
    m_navigation = MakeNavigation(0.125);
    DeclareUnitsStoreKeys(m_store);
    m_dozer.Initialise(m_store, kDozerAdjustment, MakeKeyAttributes(0, 0, std::atan(0.1), kNoValue, kNoValue));
    // This default is one step of crossfall unit 1, the default unit, so a change of that unit
    // would move it unless a test sets another value first.
    m_grader.Initialise(m_store, kGraderAdjustment,
                        MakeKeyAttributes(std::atan(0.001), 0, std::atan(0.1), kNoValue, kNoValue));
    SetUnitsNavigationKey(m_navigation);
    RegisterUnitsCommitCallback(m_store);
    SubscribeToMessage<CConfigurationChangeMessage>(&m_receiver);
  }
  void TearDown() override {
    UnsubscribeFromMessage<CConfigurationChangeMessage>(&m_receiver);
    // The section goes with m_root after TearDown, so the reaction must let go of it here.
    SetUnitsNavigationKey(nullptr);
    host::SetCurrentResourceModule(nullptr);
  }

  // A Navigation section whose depth increment is valid up to depthMax.
  CKelvorRegKey* MakeNavigation(double depthMax) {
    CKelvorRegKey* navigation = m_root.CreateSubKey("Navigation");
    navigation->AddEntry<double>(m_depthID, 0.01, 0, depthMax, 0, depthMax);
    // The range 0.001 to 0.1 takes in each slope step the tests commit, from 0.001 up to 0.01.
    navigation->AddEntry<double>(m_slopeID, 0.01, 0.001, 0.1, 0.001, 0.1);
    navigation->CreateAndValidate(false);
    return navigation;
  }

  // All changes go into one set and are committed together, so the callback runs once however many
  // keys change. A missing name returns before the commit.
  void CommitUnits(std::initializer_list<std::pair<const char*, int>> changes) {
    CChangeSet changeSet;
    for (const auto& [name, value] : changes) {
      CKeyID<int> key;
      ASSERT_TRUE(key.Find(m_store, name)) << name;
      key.SetValue(value, &changeSet);
    }
    changeSet.Commit();
  }

  double Depth() const { return m_navigation->GetDouble(m_depthID); }
  double Slope() const { return m_navigation->GetDouble(m_slopeID); }

  // Members are destroyed in reverse order: the store keys go before the store, and the root key
  // with its Navigation section before the hive.
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CKelvorRegKey* m_navigation = nullptr;
  // The two Common\Navigation entries, by their stored names.
  CRegEntryID m_depthID{"DepthMemoryAdjustmentIncrement"};
  CRegEntryID m_slopeID{"SlopeMemoryAdjustmentIncrement"};
  CAppSettings m_store;
  CKeyID<double> m_dozer, m_grader;
  CConfigurationChangeReceiver m_receiver;
};

// A change of the distance unit changes how the depth increment shows, never the stored length:
// metres to feet and back keeps it to the last bit.
TEST_F(UnitsCommitted, ADistanceChangeKeepsTheDepthIncrement) {
  m_navigation->SetDouble(m_depthID, 0.01, eLogNever);
  m_receiver.Take();
  m_trace.Clear();
  // The unit starts at 1 and each value differs from the one before, so each pass is a real change
  // and must publish parameter 1.
  for (int units : {2, 1, 0, 1}) {
    CommitUnits({{"Display.Units.Distance", units}});
    EXPECT_EQ(Depth(), 0.01) << units;
    EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{15, 1}}));
  }
  EXPECT_FALSE(m_trace.Contains("DepthMemoryAdjustmentIncrement"));
}

TEST_F(UnitsCommitted, AGradeChangeSetsTheSlopeIncrementToTheUnitsResolution) {
  // Grade 3 gives tan(0.1 degree), about 0.001745. The message parameter is 0 because the distance
  // unit stays the same.
  CommitUnits({{"Display.Units.Grade", 3}});
  EXPECT_DOUBLE_EQ(Slope(), std::tan(0.1 * kPi / 180));
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{15, 0}}));
  CommitUnits({{"Display.Units.Grade", 1}});
  EXPECT_EQ(Slope(), 0.001);
  EXPECT_TRUE(m_trace.Contains("Registry: Navigation\\SlopeMemoryAdjustmentIncrement set to 0.001"));
}

TEST_F(UnitsCommitted, ACrossSlopeAdjustmentOnOneStepOfTheOldUnitMovesToOneStepOfTheNew) {
  // atan(0.001) is one step of the starting unit, so the dozer value follows the unit; 0.05 is no
  // such step and must stay.
  m_dozer.SetValue(std::atan(0.001), nullptr);
  m_grader.SetValue(0.05, nullptr);

  CommitUnits({{"Display.Units.Crossfall", 0}});
  EXPECT_DOUBLE_EQ(m_dozer.GetValue(), std::atan(0.01));
  EXPECT_EQ(m_grader.GetValue(), 0.05) << "an adjustment of its own is kept";

  CommitUnits({{"Display.Units.Crossfall", 3}});
  EXPECT_DOUBLE_EQ(m_dozer.GetValue(), std::atan(std::tan(0.1 * kPi / 180)));

  // Units with the same step leave the adjustments alone.
  m_grader.SetValue(std::atan(0.001), nullptr);
  // Going from 3 to 1 keeps the grader value because atan(0.001) is not one step of unit 3. Going
  // from 1 to 2 keeps it because both steps are 0.001.
  CommitUnits({{"Display.Units.Crossfall", 1}});
  CommitUnits({{"Display.Units.Crossfall", 2}});
  EXPECT_EQ(m_grader.GetValue(), std::atan(0.001));
  // Four unit commits give four messages; neither the direct SetValue calls nor the moved
  // adjustments add one.
  EXPECT_EQ(m_receiver.Take().size(), 4u);
}

TEST_F(UnitsCommitted, EveryUnitsCommitPublishesOneConfigurationChange) {
  m_navigation->SetDouble(m_depthID, 0.05, eLogNever);
  m_navigation->SetDouble(m_slopeID, 0.02, eLogNever);
  RegisterUnitsCommitCallback(m_store);  // a second registration under the same tag is ignored
  m_trace.Clear();

  CommitUnits({{"Display.Units.Temperature", 1}});
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{15, 0}}));
  EXPECT_EQ(Depth(), 0.05);
  EXPECT_EQ(Slope(), 0.02);
  EXPECT_FALSE(m_trace.Contains("Registry: "));

  m_dozer.SetValue(0.01, nullptr);
  EXPECT_TRUE(m_receiver.Take().empty()) << "no unit changed";

  // Two keys in one set still give one message. The slope increment 0.02 is no step of a grade
  // unit, yet it is reset: unlike the adjustments, it is replaced whatever it held.
  CommitUnits({{"Display.Units.Grade", 2}, {"Display.Units.Distance", 2}});
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{15, 1}}));
  EXPECT_EQ(Slope(), 0.001);

  // Without the Navigation section the increments stay as they are; the message still goes out.
  SetUnitsNavigationKey(nullptr);
  CommitUnits({{"Display.Units.Distance", 0}, {"Display.Units.Grade", 0}});
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{15, 1}}));
  // With the section attached, grade unit 0 would have set 0.01.
  EXPECT_EQ(Slope(), 0.001);
}

TEST_F(UnitsCommitted, CommitsOnOtherThreadsSurviveARedeclarationOfTheUnits) {
  constexpr int kCommits = 200;
  std::atomic<int> commits{0};
  std::thread committer([&] {
    for (int i = 0; i < kCommits; ++i) {
      // Alternating 1 and 0 makes each commit a real change, so each must publish.
      CommitUnits({{"Display.Units.Temperature", i & 1 ? 0 : 1}});
      ++commits;
    }
  });
  while (commits.load() < kCommits) DeclareUnitsStoreKeys(m_store);
  committer.join();
  // Exactly one message per commit: a redeclaration may neither lose a commit nor publish a
  // message of its own.
  EXPECT_EQ(m_receiver.Take().size(), size_t{kCommits});
}

// The registry object points the units reaction at its Navigation section. Once the registry is
// gone, a change of units must leave that section alone (its key went with the registry) and
// still tell the modules.
TEST(UnitsCommittedAfterTheRegistry, AChangeOfUnitsLeavesTheGoneNavigationSectionAlone) {
  CTemporaryHive hive;
  CTraceCapture trace;
  CConfigurationChangeReceiver receiver;
  SubscribeToMessage<CConfigurationChangeMessage>(&receiver);
  {
    CRegistry registry;
    registry.BuildSections(24, false);
    registry.ValidateEntries(false);
  }
  CKeyID<int> distance;
  ASSERT_TRUE(distance.Find(GetAppSettings(), "Display.Units.Distance"));
  const int before = distance.GetValue();
  // Drops what building the sections published, so the check below sees the one commit.
  receiver.Take();
  trace.Clear();

  CChangeSet changes;
  // Picks a foot unit that differs from the current one, so the commit is a change whatever the
  // store held.
  distance.SetValue(before == 0 ? 2 : 0, &changes);
  changes.Commit();
  EXPECT_FALSE(trace.Contains("DepthMemoryAdjustmentIncrement"));
  EXPECT_EQ(receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{15, 1}}));

  distance.SetValue(before, nullptr);  // the store is the process's
  UnsubscribeFromMessage<CConfigurationChangeMessage>(&receiver);
}

}  // namespace
