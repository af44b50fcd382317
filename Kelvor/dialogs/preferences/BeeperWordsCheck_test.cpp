// Which beeper events each machine lists, in tree order, and their names and descriptions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "ShellLib/dialogs/BeeperDialog.h"

namespace preferences {
namespace {

using namespace testing;

class BeeperWordsTest : public CPreferencesTest {};

// The lists are compared unsorted, so the order is part of the test: 16, 22, 18 and 17 must come
// before 7 or 10 although their numbers are higher.
TEST_F(BeeperWordsTest, EventsListedFollowTheMachineInTreeOrder) {
  SBeeperFacts forced;
  forced.m_bAllOptionsForced = true;
  SBeeperFacts forcedBox2 = forced;
  // Box type 2 shortens even a forced list: of the 22 events, 11 stay. Among 16, 22, 18 and 17
  // only 18 remains.
  forcedBox2.m_bControlBoxType2 = true;
  SBeeperFacts bare;
  SBeeperFacts totalStation;
  totalStation.m_bTotalStation = true;
  // ReadBeeperFacts never yields this combination. Measure-up alone must add nothing, so the list
  // equals the bare machine's.
  SBeeperFacts measureUpOnly;
  measureUpOnly.m_bTotalStationMeasureUp = true;
  // Starts from the total station's facts, so the only difference between the two lists is 22,
  // right after 16.
  SBeeperFacts measureUp = totalStation;
  measureUp.m_bTotalStationMeasureUp = true;
  SBeeperFacts sensors;
  // Three capabilities in one case: the laser catcher brings 19 to 21, the other two bring 18 and
  // 17.
  sensors.m_bSonicTracer = sensors.m_bLaserReceiver = sensors.m_bLaserCatcher = true;
  const struct {
    const char* what;
    SBeeperFacts facts;
    std::vector<int> events;
  } cases[] = {
      {"all options forced", forced, {0, 1, 2, 3, 4, 5, 6, 16, 22, 18, 17, 7, 8, 9, 10, 11, 12, 13, 14, 19, 20, 21}},
      {"all options forced, control box type 2", forcedBox2, {0, 1, 2, 3, 4, 5, 18, 10, 19, 20, 21}},
      {"no capability", bare, {0, 1, 2, 3, 4, 5, 10}},
      {"total station", totalStation, {0, 1, 2, 3, 4, 5, 16, 10}},
      {"measure-up without a total station", measureUpOnly, {0, 1, 2, 3, 4, 5, 10}},
      {"total station with its measure-up", measureUp, {0, 1, 2, 3, 4, 5, 16, 22, 10}},
      {"sonic tracer, laser receiver, laser catcher", sensors, {0, 1, 2, 3, 4, 5, 18, 17, 10, 19, 20, 21}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetListedBeeperEvents(c.facts), c.events);
  }
}

TEST_F(BeeperWordsTest, NamesAndDescriptions) {
  EXPECT_EQ(GetBeeperEventName(16), "QYJ/ZWJ Tracking");
  EXPECT_EQ(GetBeeperEventName(22), "ZWJ Measure-up");
  // 22 is the last number with a name; 23 and -1 lie just outside on either side and must give
  // "N/A".
  EXPECT_EQ(GetBeeperEventName(23), "N/A");
  EXPECT_EQ(GetBeeperEventName(-1), "N/A");
  EXPECT_EQ(GetBeeperEventDescription(1, "bucket"),
            "Sounds when the bucket is within the vertical tolerance of grade.");
  EXPECT_EQ(GetBeeperEventDescription(2, "drum"),
            "Sounds when the drum is more than one times the vertical tolerance and less than four times the vertical "
            "tolerance below grade.");
  // This sentence does not mention the tool, so the word passed in leaves no trace.
  EXPECT_EQ(GetBeeperEventDescription(21, "blade"),
            "Sounds when laser catcher is receiving strikes inside on-grade window. Valid for 3 seconds once laser "
            "strike is lost.");
  // 15 lies inside the range but has no description, and no list above contains it.
  EXPECT_EQ(GetBeeperEventDescription(15, "blade"), "N/A");
  EXPECT_EQ(GetBeeperEventDescription(23, "blade"), "N/A");
}

}  // namespace
}  // namespace preferences
