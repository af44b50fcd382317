// The unit items each machine is offered, by the flag that brings each one in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/UnitsDialog.h"
#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "settings/dialog/ToolkitChangeSet.h"
#include "settings/schema/DisplayUnits.h"

namespace preferences {
namespace {

using namespace testing;

class UnitsWordsTest : public CPreferencesTest {
 protected:
  void SetUp() override {
    DeclareUnitsStoreKeys();
    m_previous = store::RegisterToolkitChangeSets();
  }
  void TearDown() override { UI::SetSettingsChangeSetFactory(std::move(m_previous)); }
  UI::SettingsChangeSetFactory m_previous;
};

TEST_F(UnitsWordsTest, EachItemComesWithItsConditionOnly) {
  SUnitsFacts excavator;
  excavator.m_bExcavator = true;
  SUnitsFacts laserCatcher;
  laserCatcher.m_bExcavatorLaserCatcher = true;
  SUnitsFacts crossSlope;
  crossSlope.m_bUsingBladeCrossSlopeSensor = true;
  SUnitsFacts mainFall;
  mainFall.m_bUsingMainFallSensor = true;
  SUnitsFacts mastOptionsOff;
  mastOptionsOff.m_bPositioningMast = true;
  mastOptionsOff.m_bTemperature = true;
  mastOptionsOff.m_optionEnabled = [](int option) { return option != 73 && option != 76 && option != 227; };
  SUnitsFacts gradeOff;
  gradeOff.m_bPositioningMast = true;
  gradeOff.m_optionEnabled = [](int option) { return option != 74 && option != 75 && option != 72; };
  const struct {
    const char* what;
    SUnitsFacts facts;
    std::vector<UINT> labels;
  } cases[] = {
      {"excavator: cross slope, no grade", excavator, {20222, 20236, 5470}},
      {"laser catcher: grade", laserCatcher, {20222, 20235, 5470}},
      {"cross-slope sensor", crossSlope, {20222, 20236, 5470}},
      {"main-fall sensor", mainFall, {20222, 20235, 5470}},
      {"speed, station and temperature options off", mastOptionsOff, {20222, 20235, 20236, 5470}},
      {"distance, grade and cross-slope options off", gradeOff, {20223, 20240, 5470}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CUnitsDialog dialog(c.facts);
    EXPECT_EQ(dialog.GetItemLabels(), c.labels);
  }
}

}  // namespace
}  // namespace preferences
