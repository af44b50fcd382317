/*
 * Checks the screen and information-line rules by feeding hand-built fact structs to the free
 * functions, then checks the composition through two fakes. Both fakes append text to one shared
 * record, so a single list shows how calls on the windows interleave with calls on the display
 * manager. The composition asks the fixture for its facts at each decision, so a test changes the
 * outcome by assigning new facts between calls. The window factory is global and captures the
 * fixture, which is why teardown has to clear it.
 */
#include "Kelvor/app/RunScreenComposition.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Kelvor/app/NeighbourServices.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using Screens = std::array<bool, kRunScreenCount>;

// Starting point for the cases: each copies it and changes one or two facts, so a changed result
// can be traced to those. The excavator flag, the 3D system type and the navigation model keep
// their defaults.
SRunScreenFacts AllOptionsOn(bool is3D) {
  SRunScreenFacts facts;
  facts.m_bOption120 = facts.m_bOption121 = facts.m_bOption122 = facts.m_bOption123 = true;
  facts.m_bOption124 = facts.m_bOption125 = facts.m_bOption190 = facts.m_bOption192 = true;
  facts.m_bIs3DSystem = is3D;
  return facts;
}

TEST(RunScreenComposition, EnabledScreensFollowTheOptionsAndTheMachine) {
  struct Case {
    const char* name;
    SRunScreenFacts facts;
    int left, right;
    Screens expected;
  };
  SRunScreenFacts noSplit = AllOptionsOn(true);
  noSplit.m_bOption192 = false;
  // Navigation model 1 takes away the profile and the split screen although option 192 is still
  // on. The cross-section stays and moves to its stand-alone screen, giving screens 0 and 1.
  SRunScreenFacts model1 = AllOptionsOn(true);
  model1.m_bIs3DSystemType = true;
  model1.m_nNavigationModel = 1;
  // The machine still counts as a 3D system here; just the stored system type differs. The result
  // is therefore the same as with all options on: screens 0 and 3.
  SRunScreenFacts model1On2D = model1;
  model1On2D.m_bIs3DSystemType = false;
  // Option 120 gates the side windows too. The case passes two lines for each of them, yet screens
  // 5 and 6 stay off and screen 0 comes on as the 3D fallback.
  SRunScreenFacts no120 = AllOptionsOn(true);
  no120.m_bOption120 = false;
  // Built on the 2D base, so screen 0 stays off. The excavator flag adds screen 4, which also
  // needs option 190, as the next case shows.
  SRunScreenFacts excavator = AllOptionsOn(false);
  excavator.m_bIsExcavatorFamily2 = true;
  SRunScreenFacts excavatorNo190 = excavator;
  excavatorNo190.m_bOption190 = false;
  // Option 192 is off so that the split screen does not hide which stand-alone screens a 2D
  // machine gets: screen 1 alone, although the options for the others are on.
  SRunScreenFacts twoD = AllOptionsOn(false);
  twoD.m_bOption192 = false;

  // The two numbers are the line counts of windows 5 and 6, and the braces hold the flags of
  // screens 0 to 6 in order. For example, counts of 2 and 0 add screen 5 but not screen 6.
  const Case cases[] = {
      {"2D dozer, every option off: the fallback screen 1", SRunScreenFacts{}, 3, 3, {0, 1, 0, 0, 0, 0, 0}},
      {"3D machine, every option off: the fallback screen 0", SRunScreenFacts{.m_bIs3DSystem = true}, 0, 0,
       {1, 0, 0, 0, 0, 0, 0}},
      {"split screen replaces the stand-alone section screens", AllOptionsOn(true), 0, 0, {1, 0, 0, 1, 0, 0, 0}},
      {"without the split screen both stand-alone screens", noSplit, 0, 0, {1, 1, 1, 0, 0, 0, 0}},
      {"3D system type with navigation model 1: no section views", model1, 0, 0, {1, 1, 0, 0, 0, 0, 0}},
      {"navigation model 1 counts only on a 3D system type", model1On2D, 0, 0, {1, 0, 0, 1, 0, 0, 0}},
      {"option 120 off: only the fallback", no120, 2, 2, {1, 0, 0, 0, 0, 0, 0}},
      {"excavator: split and level view", excavator, 0, 0, {0, 0, 0, 1, 1, 0, 0}},
      {"excavator without option 190: no level view", excavatorNo190, 0, 0, {0, 0, 0, 1, 0, 0, 0}},
      {"2D machine: cross-section only, no plan or profile", twoD, 0, 0, {0, 1, 0, 0, 0, 0, 0}},
      {"side windows need lines of their own", AllOptionsOn(true), 2, 0, {1, 0, 0, 1, 0, 1, 0}},
      {"right side window", AllOptionsOn(true), 0, 1, {1, 0, 0, 1, 0, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeEnabledScreens(c.facts, c.left, c.right), c.expected) << c.name;
}

TEST(RunScreenComposition, ManagerModeSwitchesOption120On) {
  // The query reports 122 alone as on, so option 120 can come out on just through the manager-mode
  // argument.
  SetOperatorOptionsQuery([](int option) { return option == 122; });
  EXPECT_FALSE(ReadRunScreenFacts(false).m_bOption120);
  const SRunScreenFacts manager = ReadRunScreenFacts(true);
  EXPECT_TRUE(manager.m_bOption120);
  EXPECT_TRUE(manager.m_bOption122);
  EXPECT_FALSE(manager.m_bOption121) << "the other options stay as stored";
  EXPECT_TRUE(IsCrossSectionScreenEnabled(manager));
  // Clearing the query sets up the last check and also keeps this test's lambda from leaking into
  // later tests, since the query is global.
  SetOperatorOptionsQuery(nullptr);
  EXPECT_TRUE(ReadRunScreenFacts(false).m_bOption122) << "no options list: the run screen's options count as on";
}

// ---- Information lines ----

SInformationLineFacts AllFactsSet() {
  SInformationLineFacts f;
  // A fact added to the struct must be added here as well. Left out, it would stay false, and the
  // test that relies on all facts being set would no longer cover it. The combination describes no
  // real machine, being dozer, excavator and compactor at once.
  bool* const flags[] = {&f.m_bIs3DSystem, &f.m_bIs3DSystem2, &f.m_bIs3DSystem3, &f.m_bIs3DLite,
                         &f.m_bIs3DCabMounted, &f.m_bIsGNSSSystem2, &f.m_bIsMast2DOrLaserAugmented,
                         &f.m_bUsingMainFallSensor, &f.m_bUsingBladePitchSensor, &f.m_bCrossSlopeKnown,
                         &f.m_bHasCrossSlopeSensing, &f.m_bGuidanceHasLeftSensor, &f.m_bGuidanceHasRightSensor,
                         &f.m_bBladeAngleVariable, &f.m_bBladeRotationKnown, &f.m_bQJ655MastFittedLeft,
                         &f.m_bQJ655MastFittedRight, &f.m_bIsExcavatorFamily2, &f.m_bExcavatorFixedBody,
                         &f.m_bHasExtendableStick, &f.m_bExcavatorRotationGuidanceOn, &f.m_bIsCompactorFamily,
                         &f.m_bCompactionVariant1, &f.m_bIsDozerOrGrader, &f.m_bIsDozerFamily, &f.m_bIsGrader,
                         &f.m_bIsMillerPlaner, &f.m_bIsTowedScraperSingleGNSS, &f.m_bIsKWOBLTTT,
                         &f.m_bControlsConfigured, &f.m_bDeveloperMenuEnabled};
  for (bool* flag : flags) *flag = true;
  return f;
}

// The parameter type picks the overload that takes facts; the one-argument overload of the same
// name reads the current machine instead. The scan covers codes 0 to 70 inclusive, so codes
// outside that range need cases of their own.
std::set<int> Items(bool (*answer)(int, const SInformationLineFacts&), const SInformationLineFacts& facts) {
  std::set<int> items;
  for (int item = 0; item <= kHighestInformationLineItem; ++item)
    if (answer(item, facts)) items.insert(item);
  return items;
}

std::set<int> AllItemsBut(std::set<int> left_out) {
  std::set<int> items;
  for (int item = 0; item <= kHighestInformationLineItem; ++item)
    if (!left_out.count(item)) items.insert(item);
  return items;
}

// Every code has its rule: with every fact set, only the never-shown items, and the items whose
// rule needs a fact clear, are missing.
TEST(InformationLines, EveryItemCodeHasItsRule) {
  // Items 27, 28, 29, 42, 44 and 57 are missing from both answers here and with no fact set. Item
  // 33 is missing because the excavator flag is on. The others absent from the selectable list,
  // such as 16 and 20, come back when no fact is set, so their rules need some fact to be clear.
  const SInformationLineFacts all = AllFactsSet();
  EXPECT_EQ(Items(IsInformationLineAvailable, all), AllItemsBut({27, 28, 29, 42, 44, 57, 33}));
  EXPECT_EQ(Items(IsInformationLineSelectable, all), AllItemsBut({27, 28, 29, 42, 44, 57, 16, 17, 21, 22, 23, 20, 32, 33}));

  // With no facts the two answers differ widely: item 0 alone is available, while items such as 1
  // to 26 can still be chosen. Selectable therefore does not imply available.
  const SInformationLineFacts none;
  EXPECT_EQ(Items(IsInformationLineAvailable, none), std::set<int>{0});
  EXPECT_EQ(Items(IsInformationLineSelectable, none),
            (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                           24, 25, 26, 30, 32, 33, 34, 35, 37, 46, 47, 48, 49, 50, 51, 52, 68, 69}));
}

TEST(InformationLines, RulesThatCombineFacts) {
  struct Case {
    const char* name;
    int item;
    SInformationLineFacts facts;
    bool available, selectable;
  };
  // Facts not named in a row are false, and designated initializers must follow the order of the
  // struct's fields. The row for code -1 sets all facts to show that none of them makes a negative
  // code available.
  const Case cases[] = {
      {"item 45 without compaction variant 1", 45, {.m_bIsCompactorFamily = true}, false, false},
      {"item 45 with compaction variant 1", 45, {.m_bCompactionVariant1 = true}, true, true},
      {"codes above 70", 71, {}, true, true},
      {"far above 70", 5000, {}, true, true},
      {"negative code", -1, AllFactsSet(), false, false},
      {"left cut/fill needs cross-slope sensing and a left sensor", 12,
       {.m_bHasCrossSlopeSensing = true, .m_bGuidanceHasRightSensor = true}, false, true},
      {"left cut/fill on a 3D cab-mounted machine: not selectable", 12,
       {.m_bIs3DCabMounted = true, .m_bHasCrossSlopeSensing = true, .m_bGuidanceHasLeftSensor = true}, true, false},
      {"...unless it is the KWOBL TTT", 13,
       {.m_bIs3DCabMounted = true, .m_bHasCrossSlopeSensing = true, .m_bGuidanceHasRightSensor = true,
        .m_bIsKWOBLTTT = true},
       true, true},
      {"controls limit needs configured controls to show", 59, {.m_bIsGrader = true}, false, true},
      {"controls limit on a configured dozer", 59, {.m_bIsDozerFamily = true, .m_bControlsConfigured = true}, true,
       true},
      {"on-ground line on an excavator only with the developer menu", 60, {.m_bIsExcavatorFamily2 = true}, false,
       false},
      {"on-ground line with the developer menu", 60, {.m_bIsExcavatorFamily2 = true, .m_bDeveloperMenuEnabled = true},
       true, true},
      {"laser strike height on a compactor with a QJ655 mast", 20,
       {.m_bQJ655MastFittedRight = true, .m_bIsCompactorFamily = true}, true, false},
      {"reach on an excavator without a fixed body", 54, {.m_bIsExcavatorFamily2 = true}, false, true},
      {"blade rotation on an excavator", 33,
       {.m_bBladeAngleVariable = true, .m_bBladeRotationKnown = true, .m_bIsExcavatorFamily2 = true}, false, false},
      {"blade rotation on a grader", 33, {.m_bBladeAngleVariable = true, .m_bBladeRotationKnown = true}, true, true},
      {"machine pitch from the main-fall sensor", 7, {.m_bUsingMainFallSensor = true}, true, true},
      {"slope on an excavator", 8, {.m_bIsExcavatorFamily2 = true}, true, true},
      {"design elevation on 3D lite", 14, {.m_bIs3DLite = true}, true, true},
      {"GNSS lines on a miller-planer", 16, {.m_bIsGNSSSystem2 = true, .m_bIsMillerPlaner = true}, true, false},
  };
  // Both answers are checked for each row because they can differ either way: the first item 12
  // row is selectable but not available, the second available but not selectable.
  for (const Case& c : cases) {
    EXPECT_EQ(IsInformationLineAvailable(c.item, c.facts), c.available) << c.name;
    EXPECT_EQ(IsInformationLineSelectable(c.item, c.facts), c.selectable) << c.name;
  }
}

// ---- Composition ----

struct CRecord {
  std::vector<std::string> m_calls;
  // The views whose modules count as created. It starts empty, so a test that names none gets
  // screens without views.
  std::set<ERunScreenView> m_views;
  // Read at each line-count query, so a test can change it after the windows are built.
  int m_nLeftLines = 0;
};

class CFakeDisplay : public CRunScreenDisplay {
 public:
  explicit CFakeDisplay(CRecord& record) : m_record(record) {}
  void AddInformationWindow(int screen, int window) override {
    m_record.m_calls.push_back("screen " + std::to_string(screen) + " window " + std::to_string(window));
  }
  void AddView(int screen, ERunScreenView view) override {
    // The view is recorded as its enum number, so renumbering the enum changes the expected
    // strings: the plan view reads 0 and the level view 5.
    m_record.m_calls.push_back("screen " + std::to_string(screen) + " view " + std::to_string(static_cast<int>(view)));
  }
  void EnableScreen(int screen, bool enabled) override {
    m_record.m_calls.push_back("enable " + std::to_string(screen) + (enabled ? " on" : " off"));
  }
  void LayOutScreens() override { m_record.m_calls.push_back("lay out"); }
  void ReselectCurrentScreen() override { m_record.m_calls.push_back("reselect"); }
  void SelectScreen(int screen) override { m_record.m_calls.push_back("select " + std::to_string(screen)); }

 private:
  CRecord& m_record;
};

class CFakeWindows : public CInformationWindowSet {
 public:
  explicit CFakeWindows(CRecord& record) : m_record(record) {}
  void CreateDisplayLineSet() override { m_record.m_calls.push_back("line set"); }
  void CreateInformationWindow(int window) override { m_record.m_calls.push_back("create " + std::to_string(window)); }
  void DeleteInformationWindow(int window) override { m_record.m_calls.push_back("delete " + std::to_string(window)); }
  void DeleteDisplayLineSet() override { m_record.m_calls.push_back("delete line set"); }
  void ReloadLines(int window) override { m_record.m_calls.push_back("reload " + std::to_string(window)); }
  // Window 5 alone can have lines. Window 6 reports 0, which keeps screen 6 off in the composition
  // tests.
  int GetLineCount(int window) const override { return window == 5 ? m_record.m_nLeftLines : 0; }
  // Queries leave no entry in the record, so the expected call lists hold actions alone.
  bool HasView(ERunScreenView view) const override { return m_record.m_views.count(view) != 0; }
  // This and the two configuration-change methods do nothing and record nothing, so these tests do
  // not show whether they are called.
  void RefreshDisplayLines() override {}
  void PassConfigurationChangeToDisplayLines(const std::shared_ptr<const CConfigurationChangeMessage>&) override {}
  void PassConfigurationChange(int, unsigned int) override {}

 private:
  CRecord& m_record;
};

class RunScreenBuild : public ::testing::Test {
 protected:
  // The factory lambdas capture this fixture. Left registered, one would point to a destroyed
  // object, and the test that expects no factory would depend on the order of the tests.
  void TearDown() override { SetInformationWindowFactory(nullptr); }

  // Declared first because the fakes keep references to it. Members are destroyed in reverse
  // order, so the composition and its windows go while the record still exists.
  CRecord m_record;
  CFakeDisplay m_display{m_record};
  SRunScreenFacts m_facts;
  // Returns a copy of the fixture's facts as they are at each call.
  CRunScreenComposition m_composition{[this] { return m_facts; }};
};

// Relies on no factory being registered by default. The trace capture must exist before Create
// runs, or the skip message would be missed.
TEST_F(RunScreenBuild, WithoutTheRunScreenSubsystemNothingIsBuilt) {
  CTraceCapture trace;
  EXPECT_FALSE(m_composition.Create(&m_display));
  EXPECT_TRUE(m_record.m_calls.empty());
  EXPECT_FALSE(m_composition.HasWindows());
  EXPECT_TRUE(trace.Contains("Information windows and run-screen composition: no factory registered - skipped"));
}

TEST_F(RunScreenBuild, BuildsWindowsAndScreensInOrderAndSelectsScreenZero) {
  SetInformationWindowFactory([this] { return std::make_unique<CFakeWindows>(m_record); });
  // The views for screens 1 and 2 are left out, so those screens get just their information
  // windows in the expected calls.
  m_record.m_views = {ERunScreenView::ePlanView, ERunScreenView::eSplitProfileView, ERunScreenView::eLevelView};
  m_facts = AllOptionsOn(true);
  ASSERT_TRUE(m_composition.Create(&m_display));

  // Window 3 is created after the others, and lines are reloaded once all seven windows exist.
  // Screens are filled even when they end up disabled, as screen 4 is. The flag of screen 3 is set
  // last, and layout, reselection and the choice of screen 0 follow when all flags are known.
  const std::vector<std::string> expected = {
      "line set", "create 0", "create 1", "create 2", "create 4", "create 5", "create 6", "create 3",
      "reload 0", "reload 1", "reload 2", "reload 3", "reload 4", "reload 5", "reload 6",
      // views whose module was not created are left out
      "screen 0 window 0", "screen 0 view 0", "screen 3 window 3", "screen 3 view 4", "screen 1 window 1",
      "screen 2 window 2", "screen 4 window 4", "screen 4 view 5", "screen 5 window 5", "screen 6 window 6",
      "enable 0 on", "enable 1 off", "enable 2 off", "enable 4 off", "enable 5 off", "enable 6 off", "enable 3 on",
      "lay out", "reselect", "select 0"};
  EXPECT_EQ(m_record.m_calls, expected);

  // Drops the build calls so that the next comparison sees the deletions alone.
  m_record.m_calls.clear();
  m_composition.DeleteWindows();
  EXPECT_EQ(m_record.m_calls, (std::vector<std::string>{"delete 5", "delete 6", "delete 0", "delete 1", "delete 2",
                                                        "delete 4", "delete line set", "delete 3"}));
  EXPECT_FALSE(m_composition.HasWindows());
}

TEST_F(RunScreenBuild, UpdateFollowsTheFactsAndNeedsADisplayManager) {
  SetInformationWindowFactory([this] { return std::make_unique<CFakeWindows>(m_record); });
  // Creation succeeds without a display manager: the windows are built but no screen is touched.
  // The calls recorded so far are cleared before Update is tried.
  ASSERT_TRUE(m_composition.Create(nullptr));
  m_record.m_calls.clear();
  m_composition.Update(nullptr);
  EXPECT_TRUE(m_record.m_calls.empty()) << "no display manager: nothing happens";

  // The facts change after the windows were built, and the same composition picks them up without
  // being created again.
  m_facts = AllOptionsOn(true);
  m_record.m_nLeftLines = 1;
  EXPECT_TRUE(m_composition.HasLeftInformationLines());
  EXPECT_FALSE(m_composition.HasRightInformationLines());
  m_composition.Update(&m_display);
  // One line in window 5 turns screen 5 on. Compared with Create, the windows are not rebuilt and
  // screen 0 is not selected; the current screen is reselected instead.
  EXPECT_EQ(m_record.m_calls, (std::vector<std::string>{"enable 0 on", "enable 1 off", "enable 2 off", "enable 4 off",
                                                        "enable 5 on", "enable 6 off", "enable 3 on", "lay out",
                                                        "reselect"}));
  // The line count is still 1, so the answer turns false through the option alone.
  m_facts.m_bOption124 = false;
  EXPECT_FALSE(m_composition.HasLeftInformationLines());
}

}  // namespace
