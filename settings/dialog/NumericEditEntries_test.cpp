/*
 * Drives the distance and slope edit entries through a dialog: the tests open an entry, type into
 * its edit, ask CanProceed as OK would, call Apply and then look at the stored value, in metres or
 * radians. The distance entry is run over a store key as well as over a registry entry. Where a
 * message box may appear, a CMessageBoxAnswer has to be in scope before CanProceed is called.
 * Distances take their display unit from a setting made before the entry is constructed, while a
 * slope entry gets its unit as a constructor argument.
 */
#include "settings/dialog/NumericEditEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "settings/AppSettings.h"
#include "settings/RegEntry.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/testing/DoubleEntryDialogTest.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using ui::testing::CMessageBoxAnswer;
using ui::testing::MakeStringModule;

// The string module of SetUp and the entries have to use the same id; the two limits take the
// places of %1 and %2 in its text.
constexpr UINT kRangeText = 1265;
CRegEntryID kHOffset("HOffsetAdjustmentForTest");
// SetUp adds no entry of this name, so a lookup finds nothing.
CRegEntryID kMissing("NoSuchIncrement");

// A dialog with an edit and a unit static, a store key of 0 to 0.125 m and a registry entry of
// 0 to 15 m.
class NumericEditEntriesTest : public settings::testing::CDoubleEntryDialogTest {
 protected:
  void SetUp() override {
    CDoubleEntryDialogTest::SetUp();
    host::SetCurrentResourceModule(MakeStringModule({{kRangeText, "The increment must be between %1 and %2."},
                                                     {20300, "Parameter Value Error"},
                                                     {20509, "Press OK to continue."}}));
    m_key.Initialise(store::GetAppSettings(), "Test.NumericEntries.Increment",
                     store::MakeKeyAttributes(0.01, 0, 0.125, 1e308, 1e308));
    // The focus test and the test without the apply flag expect exactly this value at their end,
    // so it is set here and not left to what the shared settings hold.
    m_key.SetValue(0.01, nullptr);
    // The limit is an angle: arctan(0.1) is a slope of 10 %, which is why the refusal further down
    // names 10.0.
    m_angle.Initialise(store::GetAppSettings(), "Test.NumericEntries.SlopeIncrement",
                       store::MakeKeyAttributes(0, 0, std::atan(0.1), 1e308, 1e308));
    m_pEntry =
        m_registry.GetMachineRegKey()->CreateSubKey("Application")->AddEntry<double>(kHOffset, 0.1, 0, 15, 0, 15);
    // Comes after the entry has been added, so that the tree is complete when it is created.
    m_root.CreateAndValidate(false);
  }

  store::CKeyID<double> m_key;
  store::CKeyID<double> m_angle;
  // Members are constructed in this order and destroyed in reverse, so the hive outlives the key
  // and registry objects that follow it.
  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegistry m_registry{&m_root};
  CRegEntry<double>* m_pEntry = nullptr;
};

using CStoreDistance = UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>>;
using CRegistryDistance = UI::CDistanceEditEntry<CRegistry, CRegEntryID>;
using CStoreSlope = UI::CSlopeEditEntry<store::CAppSettings, store::CKeyID<double>>;

TEST_F(NumericEditEntriesTest, ADistanceOnAStoreKeyIsCheckedAgainstItsRangeInTheDisplayUnit) {
  const struct {
    const char* what;
    // 1 shows metres with three decimals and 2 feet with two: the upper limit of 0.125 m appears
    // as 0.125 / 0.3048 = 0.41 ft.
    int units;
    const char* typed;  // null: left as loaded
    bool accepted;
    const char* message;  // a text the range message holds, or null for no message
    // In metres whatever the unit: 0.1 ft is 0.1 * 0.3048 = 0.03048 m. A refused value leaves the
    // 0.01 from the start of the case.
    double stored;
  } cases[] = {
      {"unchanged text writes nothing", 1, nullptr, true, nullptr, 0.01},
      {"a value in range", 1, "0.05", true, nullptr, 0.05},
      {"above the range", 1, "0.2", false, "between 0.000 and 0.125", 0.01},
      {"required and empty", 1, "", false, "between 0.000 and 0.125", 0.01},
      {"feet: the limits in feet", 2, "1", false, "between 0.00 and 0.41", 0.01},
      {"feet: a value in range", 2, "0.1", true, nullptr, 0.03048},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one key, so the 0.05 written by one must not become the starting value of
    // the next.
    m_key.SetValue(0.01, nullptr);
    SetDistanceUnitsForTest(c.units);
    // With both flags true the input is unsigned and must not be left empty; the focus test passes
    // false for both and gets the opposite.
    CStoreDistance entry(kEdit, kUnits, store::GetAppSettings(), m_key, true, true, kRangeText, nullptr);
    Open(entry);
    EXPECT_EQ(entry.GetEdit().GetAllowedCharacters().find('-'), std::string::npos) << "unsigned input";
    if (c.typed) Type(entry, c.typed);
    {
      CMessageBoxAnswer answer(VK_RETURN);
      EXPECT_EQ(entry.CanProceed(), c.accepted);
      EXPECT_EQ(answer.WasShown(), c.message != nullptr);
      if (c.message) {
        EXPECT_NE(answer.Text().find(c.message), std::string::npos) << answer.Text();
      }
    }
    // Apply follows only an accepted value, as in a dialog. For the refused ones the next check
    // shows that CanProceed itself wrote nothing.
    if (c.accepted) entry.Apply();
    EXPECT_NEAR(m_key.GetValue(), c.stored, 1e-9);
    // Holds after Apply too: writing the value does not make the typed text the new starting point
    // for the comparison.
    EXPECT_EQ(entry.HasChanged(), c.typed != nullptr);
  }
}

TEST_F(NumericEditEntriesTest, ARegistryEntryIsWrittenWhenChangedAndAMissingOneNever) {
  {
    CRegistryDistance entry(kEdit, kUnits, m_registry, kHOffset, true, true, kRangeText, nullptr);
    Open(entry);
    EXPECT_EQ(TextOf(entry.GetEdit()), "0.100");
    Type(entry, "2.5");
    EXPECT_TRUE(entry.CanProceed());
    entry.Apply();
    // 2.5 has an exact binary form and is entered in metres, so no tolerance is needed.
    EXPECT_EQ(m_pEntry->GetValue(), 2.5);
  }
  CRegistryDistance missing(kEdit, kUnits, m_registry, kMissing, true, true, kRangeText, nullptr);
  Open(missing);
  EXPECT_EQ(TextOf(missing.GetEdit()), "0.000");
  Type(missing, "1");
  CMessageBoxAnswer answer(VK_RETURN);
  EXPECT_FALSE(missing.CanProceed());
  // Without an entry both limits read as 0, so the typed 1 is refused. CDoubleEntry in
  // RegistryDoubleEntry.h differs here: it accepts any value when its entry is missing.
  EXPECT_NE(answer.Text().find("between 0.000 and 0.000"), std::string::npos) << answer.Text();
  // Called in spite of the refusal, to show that a missing entry takes no write and that the
  // existing one keeps its 2.5.
  missing.Apply();
  EXPECT_EQ(m_pEntry->GetValue(), 2.5);
}

TEST_F(NumericEditEntriesTest, ASlopeShowsInItsUnitAndIsWrittenBackAsAnAngle) {
  const struct {
    // 1 and 2 show the tangent times 100, with one and two decimals, and 3 shows degrees with two.
    // 0 and 5 accept a ratio: 1:20 is a tangent of 1 / 20 = 0.05.
    int units;
    // Null where the loaded text is not compared.
    const char* shown;
    const char* typed;
    double written;
  } cases[] = {
      {1, "2.0", "3.0", std::atan(0.03)},     {2, "2.00", "1.25", std::atan(0.0125)},
      {3, "1.15", "2.00", 2.0 * M_PI / 180},  {0, nullptr, "1:20", std::atan(0.05)},
      {5, nullptr, "1:40", std::atan(0.025)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    m_angle.SetValue(std::atan(0.02), nullptr);
    CStoreSlope entry(kEdit, kUnits, store::GetAppSettings(), m_angle, c.units, true, true, kRangeText, nullptr);
    Open(entry);
    if (c.shown) {
      EXPECT_EQ(TextOf(entry.GetEdit()), c.shown);
    }
    EXPECT_FALSE(entry.HasChanged());
    // In degrees arctan(0.02) is about 1.1458 and shows as 1.15. Writing that text back would move
    // the angle, which the exact comparison below would catch.
    entry.Apply();
    EXPECT_EQ(m_angle.GetValue(), std::atan(0.02)) << "unchanged: the rounded text is not written back";
    Type(entry, c.typed);
    EXPECT_TRUE(entry.CanProceed());
    entry.Apply();
    EXPECT_NEAR(m_angle.GetValue(), c.written, 1e-9);
  }
  // Above arctan(0.1): refused with the limits as slopes.
  CStoreSlope entry(kEdit, kUnits, store::GetAppSettings(), m_angle, 1, true, true, kRangeText, nullptr);
  Open(entry);
  Type(entry, "12");
  CMessageBoxAnswer answer(VK_RETURN);
  EXPECT_FALSE(entry.CanProceed());
  // The limits go through the same unit as the value: 0 and arctan(0.1) become 0.0 and 10.0, and
  // the typed 12 lies above.
  EXPECT_NE(answer.Text().find("between 0.0 and 10.0"), std::string::npos) << answer.Text();
}

// A typed value counts as the unit's decimals show it: it is checked and stored rounded, so a
// figure past the last decimal neither trips the range nor reaches the setting.
TEST_F(NumericEditEntriesTest, TypedValuesAreTakenToTheUnitsDecimals) {
  // Types the text and applies it, which must pass without a message.
  const auto typeAndApply = [this](auto& entry, const char* typed) {
    Open(entry);
    Type(entry, typed);
    // No box is expected here; the answer makes sure that one which does appear is closed and then
    // reported by the check on WasShown.
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_TRUE(entry.CanProceed());
    EXPECT_FALSE(answer.WasShown());
    entry.Apply();
  };
  const struct {
    int units;
    const char* typed;
    double stored;  // metres
  } distances[] = {
      {1, "0.1254", 0.125},  // at the top of 0 to 0.125 m once rounded
      {1, "0.0504", 0.05},
      {2, "0.104", 0.03048},  // 0.10 ft
  };
  for (const auto& c : distances) {
    SCOPED_TRACE(c.typed);
    m_key.SetValue(0.01, nullptr);
    SetDistanceUnitsForTest(c.units);
    CStoreDistance entry(kEdit, kUnits, store::GetAppSettings(), m_key, true, true, kRangeText, nullptr);
    typeAndApply(entry, c.typed);
    // The tolerance covers only the floating-point error of the unit conversion; an unrounded
    // 0.0504 would be off by 0.0004.
    EXPECT_NEAR(m_key.GetValue(), c.stored, 1e-12);
  }
  // Rounding happens in the shown unit, before the conversion to an angle: one decimal takes 10.04
  // to 10.0, two take 1.254 to 1.25 and 2.004 to 2.00.
  const struct {
    int units;
    const char* typed;
    double stored;  // radians
  } slopes[] = {
      {1, "10.04", std::atan(0.1)},  // 10.0 %, the top of the range
      {2, "1.254", std::atan(0.0125)},
      {3, "2.004", 2.0 * M_PI / 180},
  };
  for (const auto& c : slopes) {
    SCOPED_TRACE(c.typed);
    m_angle.SetValue(std::atan(0.02), nullptr);
    CStoreSlope entry(kEdit, kUnits, store::GetAppSettings(), m_angle, c.units, true, true, kRangeText, nullptr);
    typeAndApply(entry, c.typed);
    EXPECT_NEAR(m_angle.GetValue(), c.stored, 1e-12);
  }
}

TEST_F(NumericEditEntriesTest, TheFocusCallbackHearsTheEditsFocus) {
  // Both calls append to one string, so the log proves their order and number as well as that they
  // came.
  struct CFocus : UI::CFocusCallback {
    void FocusGained() override { m_strLog += "gained "; }
    void FocusLost() override { m_strLog += "lost "; }
    std::string m_strLog;
  } focus;
  // No value is refused in this test, so the range text id can be 0.
  CStoreDistance entry(kEdit, kUnits, store::GetAppSettings(), m_key, false, false, 0, &focus);
  Open(entry);
  EXPECT_NE(entry.GetEdit().GetAllowedCharacters().find('-'), std::string::npos) << "signed input";
  // The notifications are passed in directly, so the result does not depend on which window really
  // has the focus.
  entry.OnEditFocus(true);
  entry.OnEditFocus(false);
  EXPECT_EQ(focus.m_strLog, "gained lost ");
  // Not required: an empty edit passes and writes nothing.
  Type(entry, "");
  EXPECT_TRUE(entry.CanProceed());
  entry.Apply();
  EXPECT_EQ(m_key.GetValue(), 0.01);
}

// A level ratio is typed as its run: the first character turns the edit into "1: ".
TEST_F(NumericEditEntriesTest, ARatioIsTypedAsItsRunAfterOne) {
  // Plays a key press in two steps, and their order matters: the entry hears of the character
  // first and may set the text to "1: ", then the edit inserts the character behind it. With '2'
  // and '0' the text goes from "1: " to "1: 2" to "1: 20"; the second digit finds a slope that is
  // no longer level and leaves the prefix alone.
  const auto typeCharacter = [](CStoreSlope& entry, char character) {
    entry.OnCharacter(static_cast<UINT>(character));
    ::SendMessage(entry.GetEdit().m_hWnd, WM_CHAR, static_cast<WPARAM>(character), 1);
  };
  // An angle of 0 is the level slope that the replacement by "1: " depends on.
  m_angle.SetValue(0, nullptr);
  {
    CStoreSlope entry(kEdit, kUnits, store::GetAppSettings(), m_angle, 0, true, true, kRangeText, nullptr);
    Open(entry);
    EXPECT_TRUE(entry.CanProceed()) << "a level slope as shown is a value";
    entry.OnCharacter('\t');
    EXPECT_NE(TextOf(entry.GetEdit()), "1: ") << "Tab is not typing";
    typeCharacter(entry, '2');
    typeCharacter(entry, '0');
    EXPECT_EQ(TextOf(entry.GetEdit()), "1: 20");
    EXPECT_TRUE(entry.CanProceed());
    entry.Apply();
    EXPECT_NEAR(m_angle.GetValue(), std::atan(0.05), 1e-9);
  }
  // Not for an empty edit, a slope that is not level or a unit other than a ratio.
  const struct {
    int units;
    const char* text;
  } untouched[] = {{0, ""}, {0, "1:20"}, {5, "0.05"}, {1, "0.0"}, {3, "0.00"}};
  for (const auto& c : untouched) {
    SCOPED_TRACE(c.text);
    CStoreSlope entry(kEdit, kUnits, store::GetAppSettings(), m_angle, c.units, true, true, kRangeText, nullptr);
    Open(entry);
    Type(entry, c.text);
    // The character is not sent to the edit as well, so a changed text could only come from the
    // entry itself.
    entry.OnCharacter('1');
    EXPECT_EQ(TextOf(entry.GetEdit()), c.text);
  }
}

// Without the apply flag the entry checks its value on OK and leaves the writing to its dialog.
TEST_F(NumericEditEntriesTest, ADistanceWithoutTheApplyFlagChecksButNeverWrites) {
  // The last argument is the apply flag; the entries of the other tests leave it out and do write.
  CStoreDistance entry(kEdit, kUnits, store::GetAppSettings(), m_key, true, true, kRangeText, nullptr, nullptr, false);
  Open(entry);
  Type(entry, "0.2");
  {
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_FALSE(entry.CanProceed());
  }
  Type(entry, "0.05");
  EXPECT_TRUE(entry.CanProceed());
  // The change is still reported although Apply writes nothing, so the dialog can tell from it
  // whether there is something to write.
  EXPECT_TRUE(entry.HasChanged());
  entry.Apply();
  EXPECT_EQ(m_key.GetValue(), 0.01);
}

}  // namespace
