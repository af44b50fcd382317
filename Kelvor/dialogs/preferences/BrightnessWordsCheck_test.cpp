// The brightness dialog's announcements to the lightbar, its log lines, and the keypad's
// brightness key.

#include <gtest/gtest.h>

#include "Kelvor/dialogs/preferences/BrightnessDialog.h"
#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"

namespace preferences {
namespace {

using namespace testing;
namespace A = regid::CommonApplication;
namespace L = regid::Lightbars;
using D = CAdjustBrightnessDialog;
using Events = std::vector<std::pair<int, unsigned int>>;

// Starting levels from which the expected numbers follow: the display at 10 gives 9 after one step
// down, the keypad at 3 gives 4 after one step up. The lightbar's setting starts at 8.
class BrightnessWordsTest : public CPreferencesTest {
 protected:
  BrightnessWordsTest() {
    SetBacklightLevel(10);
    SetKeypadBacklightLevel(3);
    SetInternalLightbarLevel(0);
    WriteByte(ESection::eCommonApplication, A::DisplayIntensity, 10, eLogNever);
    WriteByte(ESection::eLightbars, L::Intensity, 8, eLogNever);
    WriteByte(ESection::eCommonApplication, A::KeypadBacklightIntensity, 3, eLogNever);
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(&m_events);
  }
  // The receiver was subscribed by address, so it has to be taken off before the members are
  // destroyed, which happens right after this body.
  ~BrightnessWordsTest() override { UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(&m_events); }
  CMachineTestRegistry m_registry{24};
  CSimpleMessageReceiver<ESimpleUIEvent> m_events;
};

TEST_F(BrightnessWordsTest, TheLightbarIsToldOfTheDialogOnOpenOkAndEsc) {
  SBrightnessFacts lightbar;
  lightbar.m_bHasLightbar = true;
  // Drops whatever arrived before the dialog opened; the lists below are compared whole and in
  // order.
  m_events.Take();
  Run([&] { return D(lightbar).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(m_events.Take(), (Events{{14, 0}, {15, 0}}));
  Run([&] { return D(lightbar).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_ESCAPE); })});
  // The Take after the first run emptied the receiver, so this pair belongs to the Esc run alone.
  EXPECT_EQ(m_events.Take(), (Events{{14, 0}, {15, 0}}));
  // Without a lightbar: nothing on open or OK, 15 still on Esc.
  SBrightnessFacts display;
  Run([&] { return D(display).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_RETURN); })});
  // The default facts have no lightbar, and an OK visit must then publish no UI event at all.
  EXPECT_TRUE(m_events.Take().empty());
  Run([&] { return D(display).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(m_events.Take(), (Events{{15, 0}}));
}

TEST_F(BrightnessWordsTest, OkLogsEachLevelThatMoved) {
  SBrightnessFacts facts;
  facts.m_bHasLightbar = facts.m_bKeypadBacklight = true;
  // Capturing has to start before Run, because the log lines are written when OK is handled inside
  // it.
  CTraceCapture log;
  Run([&] { return D(facts).DoModal(); }, {Up("open", [] {
        CModalScript::Key(VK_DOWN);
        CModalScript::FrontPage<D>()->SoftkeyReleased(D::eKeypad);
        CModalScript::Key(VK_UP);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_TRUE(log.Contains("Adjust Brightness Dialog: Backlight intensity level set to 9"));
  EXPECT_TRUE(log.Contains("Adjust Brightness Dialog: Keypad backlight intensity level set to 4"));
  // The lightbar is present but never selected. Leaving the level out of the text makes the check
  // cover a line with any number.
  EXPECT_FALSE(log.Contains("Adjust Brightness Dialog: Lightbar intensity level set to"));
}

TEST_F(BrightnessWordsTest, TheF8KeyTakesThePlatformsBacklightLevel) {
  SBrightnessFacts facts;
  Run([&] { return D(facts).DoModal(); }, {Up("open",
                                              [] {
                                                // Changes the backlight the way the platform would,
                                                // before the key reaches the dialog. The display
                                                // starts at 10, so a 6 in the edit can't be the old
                                                // level.
                                                SetBacklightLevel(6);
                                                CModalScript::Key(VK_F8);
                                              }),
                                           Up("after the key", [] {
                                             // Checked in a step of its own, after the one that
                                             // sent the key.
                                             EXPECT_EQ(Text(D::kEdit), "6");
                                             EXPECT_EQ(CModalScript::FrontPage<D>()->GetStartLevel(D::eDisplay), 6);
                                             CModalScript::Key(VK_ESCAPE);
                                           })});
  // Setting and device both stay at 6 after Esc, because the key made 6 the level that Esc goes
  // back to.
  EXPECT_EQ(ReadByte(ESection::eCommonApplication, A::DisplayIntensity), 6);
  EXPECT_EQ(GetBacklightLevel(), 6);
}

}  // namespace
}  // namespace preferences
