// The blade wear dialog headless: the picture and explanation by machine type, the height in
// feet, the range box, a changed height stored with change 10 and the changed flag, an unchanged
// one closing without a word, and Esc's question.

#include "Kelvor/dialogs/setup/BladeWearDialog.h"

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/machine/SettingsAccess.h"

namespace setup {
namespace {

using ui::testing::BoxTitled;
using namespace regid;
using testing::CModalScript;
using testing::IsShown;
using ui::testing::ControlText;
using Dialog = CBladeWearDialog;

TEST(BladeWearPictureTest, EachMachineTypeHasItsPictureAndText) {
  // Types 25, 33 and 37 stand for those without a picture, and must give 0 for both the control
  // and the text.
  const struct {
    int type, control;
    UINT text;
  } cases[] = {{23, 261, 1537},  {29, 261, 1537}, {30, 261, 1537}, {31, 261, 1537}, {32, 261, 1537}, {34, 261, 1537},
               {38, 261, 1537},  {39, 261, 1537}, {24, 262, 1538}, {26, 264, 1947}, {27, 264, 1947}, {28, 264, 1947},
               {36, 4463, 4467}, {25, 0, 0},      {33, 0, 0},      {37, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetBladeWearPicture(c.type).m_nControl, c.control) << c.type;
    EXPECT_EQ(GetBladeWearPicture(c.type).m_nText, c.text) << c.type;
  }
}

// Each test starts from 0.1524 m, which is exactly half a foot, and Stored reads the setting back
// in metres whatever units the dialog shows.
class BladeWearDialogTest : public testing::CSetupDialogTest {
 protected:
  void SetUp() override { WriteDouble(ESection::eDimensions, Dimensions::CuttingEdgeDepth, 0.1524, eLogNever); }
  static double Stored() { return ReadDouble(ESection::eDimensions, Dimensions::CuttingEdgeDepth); }
};

// One run covers both outcomes of OK: the first value is refused with a box and the dialog stays
// open, then the second is accepted and closes it.
TEST_F(BladeWearDialogTest, FeetShownAChangeStoredAndAnnouncedAndARangeBox) {
  SetDistanceUnits(2);
  // Reading the changes also clears them, so the check at the end sees just those that the dialog
  // announced.
  Changes();  // the units' own change
  Dialog dialog(nullptr);
  std::vector<std::string> seen;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          // Copied now and checked after the run, when the window and its controls
                          // are gone.
                          seen = {ControlText(d.m_hWnd, Dialog::kEdit), ControlText(d.m_hWnd, Dialog::kUnit),
                                  ControlText(d.m_hWnd, Dialog::kLabel)};
                          EXPECT_TRUE(IsShown(d.m_hWnd, 261));
                          EXPECT_FALSE(IsShown(d.m_hWnd, 262));
                          // Every machine's picture is there to be shown.
                          for (int id : {261, 262, 264, 4463})
                            EXPECT_NE(::SendDlgItemMessage(d.m_hWnd, id, STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << id;
                          // Emptied first, so that the typed digits do not join the height already
                          // shown.
                          d.GetEdit().SetWindowText("");
                          // The value is in feet: 400 is 121.92 m.
                          Type(d.GetEdit(), "400");  // beyond the hard limit of 100 m
                          CModalScript::Key(VK_RETURN);
                        },
                        {BoxTitled("Parameter Value Error",
                                   [] {
                                     EXPECT_NE(CModalScript::FrontBox()->GetMessageText().find("cutting edge height"),
                                               std::string::npos);
                                     CModalScript::Key(VK_RETURN);
                                   }),
                         Back<Dialog>([&] {
                           dialog.GetEdit().SetWindowText("");
                           Type(dialog.GetEdit(), "0.25");
                           CModalScript::Key(VK_RETURN);
                         })}),
            IDOK);
  // 0.1524 m divided by 0.3048 is 0.5, shown with two decimals.
  EXPECT_EQ(seen[0], "0.50");
  EXPECT_EQ(seen[2], "Cutting edge height:");
  // The typed 0.25 ft is stored as 0.0762 m. The tolerance allows for rounding in the conversion.
  EXPECT_NEAR(Stored(), 0.25 * 0.3048, 1e-9);
  // Exactly one announcement is expected, so the refused 400 must not have caused one.
  EXPECT_EQ(Changes(), std::vector<int>{Dialog::kConfigurationChange});
  EXPECT_EQ(ReadStoreInt(Dialog::kChangedFlag), 1);
}

// Two dialogs run in turn on the same setting. The first leaves the height alone and OK announces
// nothing, and the second changes it and gives it up with Esc.
TEST_F(BladeWearDialogTest, UnchangedClosesSilentlyAndEscAsksAfterAChange) {
  WriteDouble(ESection::eDimensions, Dimensions::CuttingEdgeDepth, 0.1, eLogNever);
  Dialog unchanged(nullptr);
  EXPECT_EQ(Run<Dialog>(unchanged, [](Dialog&) { CModalScript::Key(VK_RETURN); }), IDOK);
  EXPECT_TRUE(Changes().empty());
  Dialog changed(nullptr);
  EXPECT_EQ(Run<Dialog>(changed,
                        [](Dialog& d) {
                          d.GetEdit().SetWindowText("");
                          Type(d.GetEdit(), "0.2");
                          CModalScript::Key(VK_ESCAPE);
                        },
                        {BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })}),
            IDCANCEL);
  // Compared without the wider tolerance used above, since the setting must not have been
  // rewritten at all.
  EXPECT_DOUBLE_EQ(Stored(), 0.1);
  EXPECT_TRUE(Changes().empty());
}

// Type 25 has no picture. The class derives from the common setup fixture and not from
// BladeWearDialogTest, whose SetUp writes a height that this machine has no entry for.
class BladeWearExcavatorTest : public testing::CSetupDialogTest {
 protected:
  BladeWearExcavatorTest() : CSetupDialogTest(25) {}
};

// With no cutting edge entry, OK says that nothing can be stored and closes as cancelled.
TEST_F(BladeWearExcavatorTest, NoPictureNoExplanationAndNothingToStore) {
  // Clears changes left by the setup, so that the final check covers the dialog alone.
  Changes();
  Dialog dialog(nullptr);
  std::string boxText;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [](Dialog& d) {
                          for (int id : Dialog::kPictures) EXPECT_FALSE(IsShown(d.m_hWnd, id)) << id;
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kExplanation), "");
                          // An ordinary height is typed, so the box can only come from the missing
                          // entry and not from an empty or excessive value.
                          Type(d.GetEdit(), "0.25");
                          CModalScript::Key(VK_RETURN);
                        },
                        {BoxTitled("Blade Wear",
                                   [&] {
                                     boxText = CModalScript::FrontBox()->GetMessageText();
                                     CModalScript::Key(VK_RETURN);
                                   })}),
            IDCANCEL);
  EXPECT_NE(boxText.find("no cutting edge height"), std::string::npos) << boxText;
  EXPECT_TRUE(Changes().empty());
}

}  // namespace
}  // namespace setup
