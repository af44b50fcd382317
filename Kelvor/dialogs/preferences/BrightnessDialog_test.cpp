// The brightness dialog headless, with the backlight, keypad and internal lightbar levels the
// desktop control box records: live changes, Esc and the forced close putting the starting
// levels back, the keypad's brightness keys, and no light at all.

#include "Kelvor/dialogs/preferences/BrightnessDialog.h"

#include <gtest/gtest.h>

#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/ControlBox.h"

namespace preferences {
namespace {

using namespace testing;
namespace A = regid::CommonApplication;
namespace L = regid::Lightbars;
using D = CAdjustBrightnessDialog;

D* Front() { return CModalScript::FrontPage<D>(); }
void Press(BYTE key) { CModalScript::Key(key); }

class BrightnessDialogTest : public CPreferencesTest {
 protected:
  BrightnessDialogTest() {
    SetBacklightLevel(10);
    SetKeypadBacklightLevel(3);
    SetInternalLightbarLevel(0);
    WriteByte(ESection::eCommonApplication, A::DisplayIntensity, 10, eLogNever);
    WriteByte(ESection::eLightbars, L::Intensity, 8, eLogNever);
    WriteByte(ESection::eCommonApplication, A::KeypadBacklightIntensity, 3, eLogNever);
  }
  static SBrightnessFacts AllLights() {
    SBrightnessFacts facts;
    facts.m_bHasLightbar = facts.m_bInternalLightbar = facts.m_bKeypadBacklight = true;
    return facts;
  }
  static int Display() { return ReadByte(ESection::eCommonApplication, A::DisplayIntensity); }
  static int Lightbar() { return ReadByte(ESection::eLightbars, L::Intensity); }
  CMachineTestRegistry m_registry{24};
};

TEST_F(BrightnessDialogTest, EachChangeIsSetAtOnceAndEscConfirmedPutsTheStartingLevelsBack) {
  Run([] { return D(AllLights()).DoModal(); }, {Up("open",
                                                   [] {
                                                     EXPECT_EQ(Text(D::kEdit), "10");
                                                     Press(VK_UP);
                                                     Press(VK_UP);
                                                     EXPECT_EQ(GetBacklightLevel(), 12);
                                                     EXPECT_EQ(Display(), 12);
                                                     Front()->SoftkeyReleased(D::eLightbar);
                                                     EXPECT_EQ(Text(D::kLabel), "Internal lightbar brightness:");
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
  EXPECT_EQ(GetBacklightLevel(), 9);
  EXPECT_EQ(Display(), 9);
}

TEST_F(BrightnessDialogTest, TheBrightnessKeysMoveTheStartingLevel) {
  Run([] { return D(AllLights()).DoModal(); }, {Up("open", [] {
        Press(VK_UP);
        // The platform changed the backlight and the internal lightbar with its keys.
        SetBacklightLevel(4);
        SetInternalLightbarLevel(6);
        Front()->OnBrightnessKey();
        EXPECT_EQ(Text(D::kEdit), "4");
        EXPECT_EQ(Front()->GetStartLevel(D::eDisplay), 4);
        EXPECT_EQ(Front()->GetStartLevel(D::eLightbar), 6);
        // Nothing differs now: Esc asks nothing.
        CModalScript::Key(VK_ESCAPE);
      })});
  EXPECT_EQ(GetBacklightLevel(), 4);
  EXPECT_EQ(Display(), 4);
  EXPECT_EQ(Lightbar(), 6);
}

TEST_F(BrightnessDialogTest, AForcedCloseRestoresWithoutAsking) {
  Run([] { return D(AllLights()).DoModal(); }, {Up("open", [] {
        Press(VK_UP);
        Front()->ForcedClose();
        Front()->GetDialogSheet().EndDialog(3);
      })});
  EXPECT_EQ(GetBacklightLevel(), 10);
  EXPECT_EQ(Display(), 10);
}

TEST_F(BrightnessDialogTest, OnlyTheKeypadAndNoLightAtAll) {
  SBrightnessFacts keypad;
  keypad.m_bKeypadBacklight = true;
  keypad.m_optionEnabled = [](int option) { return option == 215; };
  Run([&] { return D(keypad).DoModal(); }, {Up("open", [] {
        EXPECT_EQ(Text(D::kLabel), "Keypad Backlight Brightness");
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
        EXPECT_EQ(Text(D::kEdit), "3");
        CModalScript::Key(VK_ESCAPE);
      })});
  SBrightnessFacts none;
  none.m_optionEnabled = [](int) { return false; };
  EXPECT_EQ(D(none).DoModal(), D::kNoLight);
}

TEST_F(BrightnessDialogTest, Screens) {
  for (LONG type : {2, 3}) {
    UseScreen(type);
    Run([] { return D(AllLights()).DoModal(); }, {Up("open", [type] {
          ExpectScreen(type == 2 ? "brightness_480.png" : "brightness_800.png");
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

}  // namespace
}  // namespace preferences
