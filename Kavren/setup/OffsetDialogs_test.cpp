// The offset dialogs headless: the limits, stepping across zero, the side of a magnitude, text
// that is no number, feet and inches, and the list of kinds on each machine.

#include "Kavren/setup/OffsetDialogs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kavren/setup/testing/SetupDialogTest.h"

namespace setup {
namespace {

using namespace testing;
using D = COffsetDialog;

// Runs each dialog through scripted steps: every Up or BoxTitled step acts on the window then in
// front, and the keys and published changes are checked once the dialog has returned.
class OffsetDialogsTest : public CSetupDialogTest {
 protected:
  // Units type 1 makes the dialogs show metres. The feet and inches test replaces it before it
  // opens anything.
  void SetUp() override {
    CSetupDialogTest::SetUp();
    Keys().UnitsDistance.SetValue(static_cast<kavren::EDistanceUnitsType>(1), nullptr);
  }
  // Gives the numeric value behind the edit text, which can differ from that text after clamping.
  // Needs an open COffsetDialog in front.
  static COffsetValue& Value() { return *Front<D>()->m_pValue; }
};

TEST_F(OffsetDialogsTest, VerticalStepsAcrossZeroClampsTypedTextAndWritesOnOk) {
  Keys().VertOffset.SetValue(0.01, nullptr);
  Run(ShowVerticalOffsetDialog, {Up("open", [] {
        EXPECT_EQ(Text(D::kEdit), "0.010");
        EXPECT_EQ(Text(D::kSign), "+ is above design.");
        EXPECT_EQ(Text(D::kUnit), "m");
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");  // metric: no units key
        EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+ 0.010");
        EXPECT_EQ(CModalScript::SoftkeyCaption(4), "-0.010");
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set 0.000");
        // 0.010 - 0.010 has to count as zero, with sign 0, or the label would still name a side.
        Press(4);
        EXPECT_EQ(Text(D::kSign), "No offset.");
        EXPECT_EQ(Value().GetSign(), 0);
        Press(4);
        EXPECT_EQ(Text(D::kEdit), "-0.010");
        EXPECT_EQ(Text(D::kSign), "- is below design.");
        // Typed beyond the limit: the value is clamped, the edit keeps the text.
        Type(D::kEdit, "-500");
        // The vertical value is signed, so its range runs from -300 to 300 and the typed -500
        // stops at the lower end.
        EXPECT_DOUBLE_EQ(Value().GetValue(), -300);
        EXPECT_EQ(Text(D::kEdit), "-500");
        // The sign key works on the clamped value and not on the typed text: -300 becomes 300, and
        // the edit is rewritten from it.
        Press(2);
        EXPECT_EQ(Text(D::kEdit), "300.000");
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_DOUBLE_EQ(Keys().VertOffset.GetValue(), 300);
  // Several presses and a typed text still give a single change, because the setting is written
  // once, on OK.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{18, 0}}));
}

TEST_F(OffsetDialogsTest, TextThatIsNoNumberIsRefusedOnOkAndNothingIsWritten) {
  Keys().VertOffset.SetValue(0.5, nullptr);
  Run(ShowVerticalOffsetDialog, {Up("type",
                                    [] {
                                      // A lone minus is a normal stage of typing a negative
                                      // number, so it is accepted in the edit and refused only
                                      // when OK is pressed.
                                      Type(D::kEdit, "-");
                                      CModalScript::Key(VK_RETURN);
                                    }),
                                 BoxTitled("Parameter Value Error",
                                           [] {
                                             EXPECT_NE(CModalScript::FrontBox(), nullptr);
                                             CModalScript::Key(VK_RETURN);
                                           }),
                                 Up("still open", [] {
                                   // After the box is dismissed the dialog is still open and the
                                   // text is left as typed, so the operator can correct it.
                                   EXPECT_EQ(Text(D::kEdit), "-");
                                   CModalScript::Key(VK_ESCAPE);
                                 })});
  EXPECT_DOUBLE_EQ(Keys().VertOffset.GetValue(), 0.5);
  EXPECT_TRUE(Changes().empty());
}

TEST_F(OffsetDialogsTest, HorizontalIsAMagnitudeWhoseSideOnlyTheSignKeyChanges) {
  // The stored sign is split on opening: the edit gets the magnitude 0.020 and the label gets the
  // side, left for a negative value.
  Keys().HorzOffset.SetValue(-0.02, nullptr);
  Run(ShowHorizontalOffsetDialog, {Up("open", [] {
        EXPECT_EQ(Text(D::kEdit), "0.020");
        EXPECT_EQ(Text(D::kSign), "Left of guidance line.");
        EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Left /\nRight");
        // Steps of 0.010 from 0.020 reach zero on the second press. The third must stay there,
        // since a magnitude does not cross to the other side.
        for (int i = 0; i < 3; ++i) Press(4);
        EXPECT_EQ(Text(D::kEdit), "0.000");
        EXPECT_EQ(Text(D::kSign), "No offset.");
        // At zero the side is not visible but the key still flips it, from left to right, so the
        // following step of 0.010 appears on the right and is stored as positive.
        Press(2);
        Press(3);
        EXPECT_EQ(Text(D::kSign), "Right of guidance line.");
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_NEAR(Keys().HorzOffset.GetValue(), 0.01, 1e-12);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{2, 0}}));
}

TEST_F(OffsetDialogsTest, SlopeIsPercentUpToOneHundredWithItsDirectionAsAnIcon) {
  // The key holds an angle in radians and the dialog shows its tangent in percent: atan(0.02) is
  // 2.0 %.
  Keys().SlopeOffset.SetValue(-std::atan(0.02), nullptr);
  Run(ShowSlopeOffsetDialog, {Up("open", [] {
        EXPECT_EQ(Text(D::kEdit), "2.0");
        EXPECT_EQ(Text(D::kSign), "%grade\\");
        EXPECT_EQ(Text(D::kUnit), "%");
        EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+ 0.1");
        // Typed text is limited to 100 %, which is 45 degrees, and keeps the negative direction.
        // The stored result is therefore -atan(1.0).
        Type(D::kEdit, "150");
        EXPECT_DOUBLE_EQ(Value().GetValue(), 100);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_NEAR(Keys().SlopeOffset.GetValue(), -std::atan(1.0), 1e-12);
  // Zero writes 0 whatever the side.
  Run(ShowMoldPitchOffsetDialog, {Up("zero", [] {
        Press(5);
        EXPECT_EQ(Text(D::kSign), "%pitchlevel");
        CModalScript::Key(VK_RETURN);
      })});
  // Compared exactly, with no tolerance, because zero must be stored as a true 0 and not as a
  // small angle.
  EXPECT_EQ(Keys().PitchOffset.GetValue(), 0);
}

TEST_F(OffsetDialogsTest, FeetAndInchesRoundTripAndTheChoiceIsWrittenOnlyOnOk) {
  Keys().UnitsDistance.SetValue(static_cast<kavren::EDistanceUnitsType>(2), nullptr);
  Keys().UnitsDistanceImperialOffsetInches.SetValue(false, nullptr);
  // 0.3048 m is exactly 1 ft or 12 in, so switching units back and forth loses nothing to rounding
  // here.
  Keys().VertOffset.SetValue(0.3048, nullptr);
  Run(ShowVerticalOffsetDialog, {Up("open", [] {
        EXPECT_EQ(Text(D::kEdit), "1.000");
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Units:\nft");
        Press(0);
        EXPECT_EQ(Text(D::kEdit), "12.00");
        EXPECT_EQ(Text(D::kUnit), "in");
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Units:\nin");
        // Toggling the unit also replaces the step, which is half an inch here, so the caption has
        // to follow.
        EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+ 0.50");
        Press(0);
        EXPECT_EQ(Text(D::kEdit), "1.000");
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_NEAR(Keys().VertOffset.GetValue(), 0.3048, 1e-9);
  EXPECT_FALSE(Keys().UnitsDistanceImperialOffsetInches.GetValue());
  // Two toggles end on the unit the dialog opened with and the offset is the same, so OK has
  // nothing to publish.
  EXPECT_TRUE(Changes().empty());
  Run(ShowVerticalOffsetDialog, {Up("inches",
                                    [] {
                                      // The toggle alone counts as a modification: Escape brings
                                      // up a box titled with a single space, and Enter on it
                                      // leaves the dialog with the key still false.
                                      Press(0);
                                      CModalScript::Key(VK_ESCAPE);
                                    }),
                                 BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_FALSE(Keys().UnitsDistanceImperialOffsetInches.GetValue());
  Run(ShowVerticalOffsetDialog, {Up("inches", [] {
        Press(0);
        CModalScript::Key(VK_RETURN);
      })});
  // The same toggle followed by OK does write the choice, in contrast to the Escape run before it.
  EXPECT_TRUE(Keys().UnitsDistanceImperialOffsetInches.GetValue());
  // The unit entry is one of the dialog's modified entries, so the offset change follows.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{15, 0}, {18, 0}}));
}

TEST_F(OffsetDialogsTest, APaverWithoutAGuidanceLineListsOnlyTheVerticalOffsetAndHidesTheNote) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // DisplayOffsetSelectionDialog returns nothing, so the lambda supplies the INT_PTR result that
  // the modal functions passed to Run return.
  Run(
      [] {
        DisplayOffsetSelectionDialog();
        return INT_PTR{0};
      },
      {Up("list",
          [] {
            // Control 133 is the list box, asked directly through window messages for its count
            // and, on the kerb machine, its selection.
            HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, 133);
            EXPECT_EQ(::SendMessage(list, LB_GETCOUNT, 0, 0), 1);
            CModalScript::Key(VK_RETURN);
          }),
       Up("vertical",
          [] {
            ASSERT_NE(Front<D>(), nullptr);
            EXPECT_FALSE(Visible(D::kNote));
            CModalScript::Key(VK_ESCAPE);
          }),
       Up("list again", [] {
         // Closing the offset dialog brings back the list, which is no COffsetDialog. It needs an
         // Escape of its own before the run can end.
         EXPECT_EQ(Front<D>(), nullptr);
         CModalScript::Key(VK_ESCAPE);
       })});
}

TEST_F(OffsetDialogsTest, KerbMachineListsFourKindsAndThePaverHorizontalStepsByHalfTheScreed) {
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  Run(
      [] {
        DisplayOffsetSelectionDialog();
        return INT_PTR{0};
      },
      {Up("list", [] {
        HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, 133);
        EXPECT_EQ(::SendMessage(list, LB_GETCOUNT, 0, 0), 4);
        // The first kind is selected on opening, so Enter can be used straight away.
        EXPECT_EQ(::SendMessage(list, LB_GETCURSEL, 0, 0), 0);
        CModalScript::Key(VK_ESCAPE);
      })});
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  Keys().PaverScreedWidth.SetValue(5.0, nullptr);
  // Starting from zero makes the result of one press equal the step itself: half of 5.0 m is
  // 2.500.
  Keys().HorzOffset.SetValue(0.0, nullptr);
  Run(ShowHorizontalOffsetDialog, {Up("half", [] {
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "+ Half\nScreed");
        Press(0);
        EXPECT_EQ(Text(D::kEdit), "2.500");
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_DOUBLE_EQ(Keys().HorzOffset.GetValue(), 2.5);
}

// The list of kinds stays inside its dialog, its texts clear of the list's border.
TEST_F(OffsetDialogsTest, SelectionListScreen) {
  // The kerb machine gives the longest list these tests open, four kinds, which leaves the least
  // room in the dialog.
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  Run(
      [] {
        DisplayOffsetSelectionDialog();
        return INT_PTR{0};
      },
      {Up("list", [] {
        ExpectScreen("offset_selection.png");
        CModalScript::Key(VK_ESCAPE);
      })});
}

TEST_F(OffsetDialogsTest, Screen) {
  // A negative offset puts a minus in the edit and the longer "below design" text in the picture.
  Keys().VertOffset.SetValue(-0.125, nullptr);
  Run(ShowVerticalOffsetDialog, {Up("open", [] {
        ExpectScreen("vertical_offset.png");
        CModalScript::Key(VK_ESCAPE);
      })});
}

}  // namespace
}  // namespace setup
