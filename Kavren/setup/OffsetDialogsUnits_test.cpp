// The offset dialogs' units and sides worked out by hand: the vertical offset opening in inches,
// the paver's half-screed step in feet, the unsigned horizontal value refusing a typed minus, and
// the mould pitch keeping its direction when written.

#include <gtest/gtest.h>

#include <cmath>

#include "Kavren/setup/OffsetDialogs.h"
#include "Kavren/setup/testing/SetupDialogTest.h"

namespace setup {
namespace {

using namespace testing;
using D = COffsetDialog;

// Sets no units itself: the distance tests each pick a units type before opening a dialog, and the
// pitch test needs none.
class OffsetDialogsUnitsTest : public CSetupDialogTest {
 protected:
  // Only usable inside a step, while a COffsetDialog is in front, because it goes through that
  // dialog's value pointer.
  static COffsetValue& Value() { return *Front<D>()->m_pValue; }
};

// The stored -0.0254 m is exactly -1 in, so the opening text shows the conversion without any
// rounding.
TEST_F(OffsetDialogsUnitsTest, VerticalOpensInInchesOnImperialUnitsAndWritesMetres) {
  Keys().UnitsDistance.SetValue(static_cast<kavren::EDistanceUnitsType>(2), nullptr);
  Keys().UnitsDistanceImperialOffsetInches.SetValue(true, nullptr);
  Keys().VertOffset.SetValue(-0.0254, nullptr);
  Run(ShowVerticalOffsetDialog, {Up("open", [] {
        EXPECT_EQ(Text(D::kEdit), "-1.00");
        EXPECT_EQ(Text(D::kUnit), "in");
        EXPECT_EQ(Text(D::kSign), "- is below design.");
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Units:\nin");
        Press(3);  // + 0.50 in
        EXPECT_EQ(Text(D::kEdit), "-0.50");
        // -0.50 in / 12 is -0.04167 ft, which the three decimals for feet turn into -0.042.
        Press(0);  // back to feet
        EXPECT_EQ(Text(D::kUnit), "ft");
        EXPECT_EQ(Text(D::kEdit), "-0.042");
        CModalScript::Key(VK_RETURN);
      })});
  // -0.5 in re-rounded to feet: -0.042 ft.
  EXPECT_NEAR(Keys().VertOffset.GetValue(), -0.042 * 0.3048, 1e-9);
  // The key started true, so false here shows that OK wrote the unit toggled to in the dialog.
  EXPECT_FALSE(Keys().UnitsDistanceImperialOffsetInches.GetValue());
}

TEST_F(OffsetDialogsUnitsTest, PaverHalfScreedStepIsInTheDialogsUnit) {
  Keys().UnitsDistance.SetValue(static_cast<kavren::EDistanceUnitsType>(2), nullptr);
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  Keys().PaverScreedWidth.SetValue(5.0, nullptr);
  Keys().HorzOffset.SetValue(0.0, nullptr);
  Run(ShowHorizontalOffsetDialog, {Up("half", [] {
        Press(0);
        // 2.5 m in feet, three decimals.
        EXPECT_EQ(Text(D::kEdit), "8.202");
        CModalScript::Key(VK_RETURN);
      })});
  // The rounded 8.202 ft is what gets stored, about 2.49997 m; the 1e-9 tolerance tells it apart
  // from 2.5 m.
  EXPECT_NEAR(Keys().HorzOffset.GetValue(), 8.202 * 0.3048, 1e-9);
}

TEST_F(OffsetDialogsUnitsTest, UnsignedValueClampsATypedMinusToZeroAndKeepsItsSide) {
  Keys().UnitsDistance.SetValue(static_cast<kavren::EDistanceUnitsType>(1), nullptr);
  Keys().HorzOffset.SetValue(-1.0, nullptr);
  Run(ShowHorizontalOffsetDialog, {Up("type", [] {
        Type(D::kEdit, "-5");
        // An unsigned value has zero as its lower limit, so -5 becomes 0 and is not read as 5 to
        // the left.
        EXPECT_EQ(Value().GetValue(), 0.0);
        EXPECT_EQ(Text(D::kSign), "No offset.");
        // The side from the stored -1.0 survives the zero: the next step of 0.01 is to the left
        // again and is written as -0.01.
        Press(3);
        EXPECT_EQ(Text(D::kSign), "Left of guidance line.");
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_NEAR(Keys().HorzOffset.GetValue(), -0.01, 1e-12);
}

TEST_F(OffsetDialogsUnitsTest, MouldPitchKeepsItsDirectionWhenWritten) {
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  // The key holds an angle in radians while the dialog edits percent: atan(0.05) shows as 5.0.
  Keys().PitchOffset.SetValue(-std::atan(0.05), nullptr);
  Run(ShowMoldPitchOffsetDialog, {Up("open", [] {
        EXPECT_EQ(Text(D::kEdit), "5.0");
        EXPECT_EQ(Text(D::kSign), "%pitch-");
        // The step acts on the magnitude, so plus makes a negative pitch steeper: 5.0 to 5.1,
        // written as -atan(0.051).
        Press(3);
        EXPECT_EQ(Text(D::kEdit), "5.1");
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_NEAR(Keys().PitchOffset.GetValue(), -std::atan(0.051), 1e-12);
}

}  // namespace
}  // namespace setup
