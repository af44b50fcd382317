#include "Kavren/app/KavrenBeeper.h"

#include <gtest/gtest.h>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/platform/Beeper.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/kernel/Thread.h"
#include "host/user/WinUser.h"

namespace kavren {
namespace {

class KavrenBeeperTest : public testing::CPavingStoreTest {};

TEST_F(KavrenBeeperTest, PatternsFollowTheTwoSettings) {
  const struct {
    int warnings;
    int keyClick;
  } kCases[] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.warnings * 10 + c.keyClick);
    Keys().BeeperWarningMessages.SetValue(c.warnings, nullptr);
    Keys().BeeperKeyOrSwitch.SetValue(c.keyClick, nullptr);
    CKavrenBeeper beeper;
    beeper.Initialise();
    for (int pattern = 0; pattern < CBeeper::kPatternCount; ++pattern) {
      const bool expected = pattern == CBeeper::eKeySwitch ? c.keyClick != 0
                            : (pattern >= CBeeper::eWarningMessages && pattern <= CBeeper::eMessageDisappears)
                                ? c.warnings != 0
                                : false;
      EXPECT_EQ(expected, beeper.IsEnabled(pattern)) << pattern;
    }
    EXPECT_EQ(c.keyClick != 0, beeper.IsKeyClickInstalled());
    EXPECT_FALSE(beeper.HasChanged());
  }
}

TEST_F(KavrenBeeperTest, ReloadFollowsAChangedSettingAndSaveWritesItBack) {
  Keys().BeeperWarningMessages.SetValue(0, nullptr);
  Keys().BeeperKeyOrSwitch.SetValue(1, nullptr);
  CKavrenBeeper beeper;
  beeper.Initialise();
  ASSERT_TRUE(beeper.IsKeyClickInstalled());
  Keys().BeeperKeyOrSwitch.SetValue(0, nullptr);
  EXPECT_TRUE(beeper.HasChanged());
  beeper.Reload();
  EXPECT_FALSE(beeper.IsKeyClickInstalled());
  EXPECT_FALSE(beeper.IsEnabled(CBeeper::eKeySwitch));

  beeper.SetEnabled(CBeeper::eWarningMessages, true);
  beeper.Store();
  EXPECT_EQ(1, Keys().BeeperWarningMessages.GetValue());
  EXPECT_EQ(0, Keys().BeeperKeyOrSwitch.GetValue());
}

// Whether a key press on this thread clicks: the key-click hook publishes a beep as the key
// message is taken from the queue.
bool KeyPressClicks() {
  CPublishedMessages<CBeeperMessage> beeps;
  ::PostThreadMessage(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0);
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  return beeps.Count() > 0;
}

// The beeper options dialog switches the hook through the base beeper while it edits and puts it
// back from the edited flag; the settings that turn the click on again afterwards bring it back.
TEST_F(KavrenBeeperTest, TheKeyClickComesBackAfterTheOptionsDialogTurnedItOff) {
  Keys().BeeperWarningMessages.SetValue(1, nullptr);
  Keys().BeeperKeyOrSwitch.SetValue(1, nullptr);
  CKavrenBeeper beeper;
  beeper.Initialise();
  ASSERT_TRUE(KeyPressClicks());
  // The dialog: editing without clicks, the click switched off, OK.
  beeper.DisableKeyClick();
  beeper.SetEnabled(CBeeper::eKeySwitch, false);
  beeper.Store();
  beeper.ApplySettings();
  EXPECT_EQ(0, Keys().BeeperKeyOrSwitch.GetValue());
  EXPECT_FALSE(KeyPressClicks());
  // A restored settings file switches it on again.
  Keys().BeeperKeyOrSwitch.SetValue(1, nullptr);
  beeper.Reload();
  EXPECT_TRUE(KeyPressClicks());
}

TEST(KavrenBeeperPatternTest, ConfigurablePatterns) {
  for (int pattern = 0; pattern < CBeeper::kPatternCount; ++pattern)
    EXPECT_EQ(pattern == 3 || pattern == 4 || pattern == 5 || pattern == 10,
              CKavrenBeeper::IsConfigurablePattern(pattern))
        << pattern;
}

}  // namespace
}  // namespace kavren
