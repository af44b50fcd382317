/*
 * Checks the list text, the current index and the reset through the declared settings keys. Tests
 * that write settings mostly gather the change in one change set and commit it before reading
 * back, because a read without a revision sees the latest committed state. The fixture's receiver
 * collects configuration changes, and taking them empties it, so one case does not count another's
 * announcement.
 */
#include "NavigationEngineLib/vguidance/LiteMemories.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"

namespace {

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

class LiteMemoriesTest : public ::testing::Test {
 protected:
  // The keys are declared before their defaults are restored. The receiver subscribes after that,
  // and the final Take discards whatever it already holds.
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    SubscribeToMessage<CConfigurationChangeMessage>(&m_receiver);
    m_receiver.Take();
  }
  // The receiver is a member of the fixture, so its pointer must be withdrawn before the fixture
  // is destroyed.
  void TearDown() override { UnsubscribeFromMessage<CConfigurationChangeMessage>(&m_receiver); }
  const CVerticalGuidanceKeys& Keys() const { return GetVerticalGuidanceKeys(); }
  // A null change set makes the writes visible at once. Text and index are written independently,
  // so an index outside the list can be stored.
  void Store(const std::string& text, int index) {
    Keys().LevelAndSlopingPlaneMemory.SetValue(text, nullptr);
    Keys().CurrentLevelAndSlopingPlaneMemoryIndex.SetValue(index, nullptr);
  }

  // Constructed before SetUp runs and destroyed after TearDown, so the fakes outlast the
  // subscription.
  CRegisteredVerticalGuidanceFakes m_fakes;
  CConfigurationChangeReceiver m_receiver;
};

TEST_F(LiteMemoriesTest, TheListTextRoundTripsAndADamagedOneStillLoads) {
  // The leading 2 is no valid index for two memories; parsing skips it and formatting writes
  // whatever index it is given.
  const std::string two = "2:0.010000,0.020000,-0.020000:0.000000,0.000000,0.000000";
  const std::vector<C3DCoord> parsed = ParseLiteMemoryText(two);
  EXPECT_EQ(parsed, (std::vector<C3DCoord>{{0.01, 0.02, -0.02}, {0, 0, 0}}));
  EXPECT_EQ(FormatLiteMemoryText(2, parsed), two);
  EXPECT_EQ(FormatLiteMemoryText(0, {{0.01, 0, 0}}), "0:0.010000,0.000000,0.000000");

  struct SCase {
    const char* text;
    std::vector<C3DCoord> memories;
  };
  // In the numeric case "nan", "inf" and the overflowing "1e999" read as 0, while "0.5abc" keeps
  // its leading 0.5. The three colons of "junk:::0,1" start three memories, the first two blank.
  const SCase cases[] = {
      {"", {}},
      {"7", {{0, 0, 0}}},
      {"0:", {{0, 0, 0}}},
      {"0:x,0.5,y", {{0, 0.5, 0}}},
      {"0:0.1", {{0.1, 0, 0}}},
      {"0:1,2,3,4", {{1, 2, 3}}},
      {"0: +0.25,-1e2,nan:inf,1e999,0.5abc", {{0.25, -100, 0}, {0, 0, 0.5}}},
      {"junk:::0,1", {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}},
  };
  for (const SCase& c : cases) EXPECT_EQ(ParseLiteMemoryText(c.text), c.memories) << c.text;
}

TEST_F(LiteMemoriesTest, WritingPutsTheCommittedIndexInFrontAndReadingTakesTheIndexKey) {
  Store("", 1);
  store::CChangeSet set;
  // Index 0 is pending while 1 is committed, so the text must begin with 1 although the key reads
  // 0 after the commit.
  SetLspMemoryIndex(0, &set);
  WriteLspMemories({{0.01, 0, 0}, {0, 0.02, -0.02}}, &set);
  set.Commit();
  EXPECT_EQ(Keys().LevelAndSlopingPlaneMemory.GetValue(), "1:0.010000,0.000000,0.000000:0.000000,0.020000,-0.020000");
  EXPECT_EQ(GetLspMemoryIndex(), 0);
  EXPECT_EQ(ReadLspMemories().size(), 2u);
}

TEST_F(LiteMemoriesTest, SelectingTheNextPlaneWrapsAndAnIndexOutsideTheListReadsAsTheFirst) {
  const std::string three = "0:0.1,0,0:0.2,0,0:0.3,0,0";
  struct SCase {
    std::string text;
    int index;
    int read;
    int next;
  };
  // The columns are the text, the stored index, the index it reads as and the index after one
  // step. A stored -3 reads as 0 and therefore steps to 1; with an empty list the step stays at 0.
  const SCase cases[] = {{"", 0, 0, 0},    {"", 5, 0, 0},     {three, 0, 0, 1}, {three, 1, 1, 2},
                         {three, 2, 2, 0}, {three, -3, 0, 1}, {three, 3, 0, 1}, {three, 1000, 0, 1}};
  for (const SCase& c : cases) {
    Store(c.text, c.index);
    EXPECT_EQ(GetLspMemoryIndex(), c.read) << c.text << " " << c.index;
    store::CChangeSet set;
    SelectNextLspMemory(&set);
    set.Commit();
    EXPECT_EQ(Keys().CurrentLevelAndSlopingPlaneMemoryIndex.GetValue(), c.next) << c.text << " " << c.index;
    bool announced = false;
    // Searches everything received since the last Take, so other announcements do not fail the
    // case.
    for (const auto& [change, parameter] : m_receiver.Take()) announced |= change == 57 && parameter == 0;
    EXPECT_TRUE(announced) << c.text << " " << c.index;
  }
}

TEST_F(LiteMemoriesTest, ResettingPutsEveryLiteMemoryKeyBackToItsDefault) {
  const CVerticalGuidanceKeys& k = Keys();
  store::CChangeSet set;
  for (const store::CKeyID<int>* key :
       {&k.CurrentLevelAndSlopingPlaneMemoryIndex, &k.CurrentAlignmentsWithProfileMemoryIndex,
        &k.CurrentPadsOrPitsMemoryIndex, &k.CurrentFoundationsAndFootingsMemoryIndex})
    key->SetValue(3, &set);
  // The values differ from the 0 and the empty text expected after the reset.
  for (const store::CKeyID<std::string>* key : {&k.LevelAndSlopingPlaneMemory, &k.AlignmentsWithProfileMemory,
                                                &k.PadsOrPitsMemory, &k.FoundationsAndFootingsMemory})
    key->SetValue("0:1,2,3", &set);
  set.Commit();
  store::CChangeSet reset;
  ResetLiteMemories(&reset);
  reset.Commit();
  // The list type is spelled out because the pointers are to int and string keys, from which no
  // common element type could be deduced.
  for (const store::CKeyIDBase* key : std::initializer_list<const store::CKeyIDBase*>{
           &k.CurrentLevelAndSlopingPlaneMemoryIndex, &k.LevelAndSlopingPlaneMemory,
           &k.CurrentAlignmentsWithProfileMemoryIndex, &k.AlignmentsWithProfileMemory, &k.CurrentPadsOrPitsMemoryIndex,
           &k.PadsOrPitsMemory, &k.CurrentFoundationsAndFootingsMemoryIndex, &k.FoundationsAndFootingsMemory})
    EXPECT_TRUE(key->GetName().find("Display.VGSettings.3DLite.Memories.") == 0) << key->GetName();
  EXPECT_EQ(k.CurrentPadsOrPitsMemoryIndex.GetValue(), 0);
  EXPECT_EQ(k.FoundationsAndFootingsMemory.GetValue(), "");
  EXPECT_EQ(GetLspMemoryIndex(), 0);
  EXPECT_TRUE(ReadLspMemories().empty());
}

// A locale whose decimal point is a comma: an installed one, or one built for the test.
bool UseCommaLocale() {
  // setlocale returns null and changes nothing when a locale is not installed, so the names can be
  // tried in turn.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  const std::string folder = ::testing::TempDir() + "lite-memories-locales";
  const std::string command =
      "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  // glibc looks for locales in LOCPATH, so it must be set before the setlocale call that loads the
  // new one.
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST_F(LiteMemoriesTest, AListWrittenAndReadUnderACommaDecimalLocaleKeepsItsPoint) {
  if (!UseCommaLocale()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  // Shows that the comma is really in force; under a point locale the expectations below would
  // prove nothing.
  char check[16];
  std::snprintf(check, sizeof check, "%.1f", 0.5);
  ASSERT_STREQ(check, "0,5");
  Store("", 0);
  store::CChangeSet set;
  WriteLspMemories({{0.01, -0.5, 0.25}}, &set);
  set.Commit();
  const std::string text = Keys().LevelAndSlopingPlaneMemory.GetValue();
  const std::vector<C3DCoord> read = ReadLspMemories();
  // Text and list are captured first, then the process-wide locale is put back before the
  // comparisons.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "0:0.010000,-0.500000,0.250000");
  // Exact comparison works because these values fit in six decimals and parse back to the same
  // doubles.
  EXPECT_EQ(read, (std::vector<C3DCoord>{{0.01, -0.5, 0.25}}));
}

}  // namespace
