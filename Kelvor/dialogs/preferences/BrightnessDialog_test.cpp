// The brightness dialog headless, with the backlight, keypad and internal lightbar levels the
// desktop control box records: live changes, Esc and the forced close putting the starting
// levels back, the keypad's brightness keys, and no light at all.

#include "Kelvor/dialogs/preferences/BrightnessDialog.h"

#include <gtest/gtest.h>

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

// Valid just inside a step of Run, while the dialog is the page in front.
D* Front() { return CModalScript::FrontPage<D>(); }
void Press(BYTE key) { CModalScript::Key(key); }

// Gives the lights known levels before a dialog reads them. Device level and stored setting agree
// for the display (10) and the keypad (3); the internal lightbar has 0 in the device and 8 in the
// setting, so the two can be told apart.
class BrightnessDialogTest : public CPreferencesTest {
 protected:
  BrightnessDialogTest() {
    SetBacklightLevel(10);
    SetKeypadBacklightLevel(3);
    SetInternalLightbarLevel(0);
    WriteByte(ESection::eCommonApplication, A::DisplayIntensity, 10, eLogNever);
    WriteByte(ESection::eLightbars, L::Intensity, 8, eLogNever);
    WriteByte(ESection::eCommonApplication, A::KeypadBacklightIntensity, 3, eLogNever);
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(&m_events);
  }
  // Unsubscribes while m_events still exists: members are destroyed after the destructor body, and
  // the subscription was made with the receiver's address.
  ~BrightnessDialogTest() override { UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(&m_events); }
  // The option functions stay null, so no operator option takes a light away here.
  static SBrightnessFacts AllLights() {
    SBrightnessFacts facts;
    facts.m_bHasLightbar = facts.m_bInternalLightbar = facts.m_bKeypadBacklight = true;
    return facts;
  }
  static int Display() { return ReadByte(ESection::eCommonApplication, A::DisplayIntensity); }
  static int Lightbar() { return ReadByte(ESection::eLightbars, L::Intensity); }
  // A member, so it is built before the constructor body runs its WriteByte calls.
  CMachineTestRegistry m_registry{24};
  // The UI events published to the lightbar.
  CSimpleMessageReceiver<ESimpleUIEvent> m_events;
};

// Takes two lights through one visit: the display goes 10, 11, 12 and the lightbar 8 to 15, then
// Esc and the Return that answers the box bring back 10 and 8.
TEST_F(BrightnessDialogTest, EachChangeIsSetAtOnceAndEscConfirmedPutsTheStartingLevelsBack) {
  Run([] { return D(AllLights()).DoModal(); }, {Up("open",
                                                   [] {
                                                     EXPECT_EQ(Text(D::kEdit), "10");
                                                     Press(VK_UP);
                                                     Press(VK_UP);
                                                     // Read while the dialog is still open, before any
                                                     // OK: the device and the setting both hold 12
                                                     // already.
                                                     EXPECT_EQ(GetBacklightLevel(), 12);
                                                     EXPECT_EQ(Display(), 12);
                                                     Front()->SoftkeyReleased(D::eLightbar);
                                                     EXPECT_EQ(Text(D::kLabel), "Internal lightbar brightness:");
                                                     // Jumps from the stored 8 straight to 15, the top of
                                                     // the edit's range of 0 to 15.
                                                     Front()->SoftkeyReleased(D::kMaximumKey);
                                                     EXPECT_EQ(Lightbar(), 15);
                                                     CModalScript::Key(VK_ESCAPE);
                                                   }),
                                                BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(GetBacklightLevel(), 10);
  EXPECT_EQ(Display(), 10);
  EXPECT_EQ(Lightbar(), 8);
  // Configuration change 13 for each lightbar level set: the maximum and the restore.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{13, 0}, {13, 0}}));
}

TEST_F(BrightnessDialogTest, OkKeepsTheLevels) {
  Run([] { return D(AllLights()).DoModal(); }, {Up("open", [] {
        Press(VK_DOWN);
        CModalScript::Key(VK_RETURN);
      })});
  // One step down from 10; a restore on the OK path would show as 10 here.
  EXPECT_EQ(GetBacklightLevel(), 9);
  EXPECT_EQ(Display(), 9);
}

TEST_F(BrightnessDialogTest, TheBrightnessKeysMoveTheStartingLevel) {
  Run([] { return D(AllLights()).DoModal(); }, {Up("open", [] {
        // Takes the display to 11, so the key handling below has a changed level to replace as
        // well as the starting level of 10.
        Press(VK_UP);
        // The platform changed the backlight and the internal lightbar with its keys.
        SetBacklightLevel(4);
        // The fixture stored 8 for the lightbar, so the 6 expected below as its starting level
        // comes from this call.
        SetInternalLightbarLevel(6);
        Front()->OnBrightnessKey();
        EXPECT_EQ(Text(D::kEdit), "4");
        EXPECT_EQ(Front()->GetStartLevel(D::eDisplay), 4);
        EXPECT_EQ(Front()->GetStartLevel(D::eLightbar), 6);
        // Nothing differs now: Esc asks nothing.
        CModalScript::Key(VK_ESCAPE);
      })});
  // Esc goes back to the starting levels, and these are now 4 and 6 instead of the fixture's 10
  // and 8.
  EXPECT_EQ(GetBacklightLevel(), 4);
  EXPECT_EQ(Display(), 4);
  EXPECT_EQ(Lightbar(), 6);
}

// No step for a question box is listed, since a forced close must not ask. The display goes from
// 10 to 11 and has to be back at 10 in both places.
TEST_F(BrightnessDialogTest, AForcedCloseRestoresWithoutAsking) {
  Run([] { return D(AllLights()).DoModal(); }, {Up("open", [] {
        Press(VK_UP);
        Front()->ForcedClose();
        // Comes after ForcedClose, so the levels are put back before the test ends the modal run.
        Front()->GetDialogSheet().EndDialog(3);
      })});
  EXPECT_EQ(GetBacklightLevel(), 10);
  EXPECT_EQ(Display(), 10);
}

TEST_F(BrightnessDialogTest, OnlyTheKeypadAndNoLightAtAll) {
  SBrightnessFacts keypad;
  keypad.m_bKeypadBacklight = true;
  // With 215 the one option on, the display is not offered and the keypad is adjusted from the
  // start: its label and its level 3 show without a soft key press.
  keypad.m_optionEnabled = [](int option) { return option == 215; };
  Run([&] { return D(keypad).DoModal(); }, {Up("open", [] {
        EXPECT_EQ(Text(D::kLabel), "Keypad Backlight Brightness");
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
        EXPECT_EQ(Text(D::kEdit), "3");
        CModalScript::Key(VK_ESCAPE);
      })});
  SBrightnessFacts none;
  none.m_optionEnabled = [](int) { return false; };
  // Called without Run, as there is no open dialog to drive: DoModal has to return by itself.
  EXPECT_EQ(D(none).DoModal(), D::kNoLight);
}

TEST_F(BrightnessDialogTest, Screens) {
  for (LONG type : {2, 3}) {
    UseScreen(type);
    // Nothing is changed in the dialog, so Esc closes it without a question and one step is
    // enough.
    Run([] { return D(AllLights()).DoModal(); }, {Up("open", [type] {
          ExpectScreen(type == 2 ? "brightness_480.png" : "brightness_800.png");
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

TEST_F(BrightnessDialogTest, TheLightbarIsToldOfTheDialogOnOpenOkAndEsc) {
  SBrightnessFacts lightbar;
  lightbar.m_bHasLightbar = true;
  // Empties the receiver, so the first comparison sees just what the dialog publishes.
  m_events.Take();
  Run([&] { return D(lightbar).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(m_events.Take(), (Events{{14, 0}, {15, 0}}));
  Run([&] { return D(lightbar).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(m_events.Take(), (Events{{14, 0}, {15, 0}}));
  // Without a lightbar: nothing on open or OK, 15 still on Esc.
  SBrightnessFacts display;
  Run([&] { return D(display).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_TRUE(m_events.Take().empty());
  Run([&] { return D(display).DoModal(); }, {Up("open", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(m_events.Take(), (Events{{15, 0}}));
}

// The display moves from 10 to 9 and the keypad from 3 to 4 while the lightbar is left alone, so
// one run covers lights with and without a log line.
TEST_F(BrightnessDialogTest, OkLogsEachLevelThatMoved) {
  SBrightnessFacts facts;
  facts.m_bHasLightbar = facts.m_bKeypadBacklight = true;
  CTraceCapture log;
  Run([&] { return D(facts).DoModal(); }, {Up("open", [] {
        CModalScript::Key(VK_DOWN);
        CModalScript::FrontPage<D>()->SoftkeyReleased(D::eKeypad);
        CModalScript::Key(VK_UP);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_TRUE(log.Contains("Adjust Brightness Dialog: Backlight intensity level set to 9"));
  EXPECT_TRUE(log.Contains("Adjust Brightness Dialog: Keypad backlight intensity level set to 4"));
  // The text stops before the number, so a lightbar line with any level would fail the check.
  EXPECT_FALSE(log.Contains("Adjust Brightness Dialog: Lightbar intensity level set to"));
}

TEST_F(BrightnessDialogTest, TheF8KeyTakesThePlatformsBacklightLevel) {
  SBrightnessFacts facts;
  Run([&] { return D(facts).DoModal(); }, {Up("open",
                                              [] {
                                                // Plays the platform's part: the backlight has
                                                // changed by the time the dialog sees the key.
                                                SetBacklightLevel(6);
                                                CModalScript::Key(VK_F8);
                                              }),
                                           Up("after the key", [] {
                                             EXPECT_EQ(Text(D::kEdit), "6");
                                             EXPECT_EQ(CModalScript::FrontPage<D>()->GetStartLevel(D::eDisplay), 6);
                                             CModalScript::Key(VK_ESCAPE);
                                           })});
  // The fixture stored 10, so a 6 here shows that the dialog took the platform's level into the
  // setting and that Esc did not undo it.
  EXPECT_EQ(ReadByte(ESection::eCommonApplication, A::DisplayIntensity), 6);
  EXPECT_EQ(GetBacklightLevel(), 6);
}

}  // namespace
}  // namespace preferences
