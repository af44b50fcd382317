/*
 * Checks the two registry-bound distance entries in a dialog: the plain one, which edits the
 * stored value, and the adjustment, which edits an amount that Apply adds to it. The tests set the
 * stored value through m_pEntry, type or set a value in the edit and compare the entry afterwards.
 * The plain entry is held to the registry entry's limits, the adjustment to those given to its
 * constructor.
 */
#include "settings/dialog/RegistryDoubleEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "settings/RegEntry.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/testing/DoubleEntryDialogTest.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using ui::testing::CMessageBoxAnswer;
using ui::testing::MakeStringModule;

constexpr UINT kRangeText = 5426;
CRegEntryID kAdjustment("LinkedElevationOffsetAdjustment");
CRegEntryID kMissing("NoSuchAdjustment");

// A dialog with an edit and a unit static over the program's registry object, whose tree holds
// the adjustment entry in a section of its own (limits -100 to 100 m, as the electric mast's).
class RegistryDoubleEntryTest : public settings::testing::CDoubleEntryDialogTest {
 protected:
  void SetUp() override {
    CDoubleEntryDialogTest::SetUp();
    host::SetCurrentResourceModule(MakeStringModule({{kRangeText, "Must be between %1 and %2."}}));
    // The entry sits one level below the machine key, so the lookup from the root has to descend
    // through child keys to reach it.
    m_pEntry = m_registry.GetMachineRegKey()
                   ->CreateSubKey("ElectricMast")
                   ->AddEntry<double>(kAdjustment, 0.0, -100.0, 100.0, -100.0, 100.0);
    m_root.CreateAndValidate(false);
  }

  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegistry m_registry{&m_root};
  CRegEntry<double>* m_pEntry = nullptr;
};

using CEntry = UI::CDoubleEntry<CRegistry, CRegEntryID>;
using CAdjustment = UI::CDoubleAdjustmentEntryThatAllowsSetting<CRegistry, CRegEntryID>;

TEST_F(RegistryDoubleEntryTest, TheStoredValueIsShownCheckedAgainstItsLimitsAndWrittenOnlyWhenChanged) {
  m_pEntry->SetValue(1.0, eLogNever);
  SetDistanceUnitsForTest(0);  // US survey feet
  {
    CEntry entry(kRangeText, kEdit, kUnits, nullptr, 2, m_registry, kAdjustment);
    Open(entry);
    EXPECT_EQ(TextOf(entry.GetEdit()), "3.28");
    EXPECT_FALSE(entry.HasChanged());
    entry.Apply();
    EXPECT_EQ(m_pEntry->GetValue(), 1.0) << "an unchanged text writes nothing, not the rounded 3.28 ft";

    // The limit of 100 m is 328.08 ft, so 400 is refused and the message names the limits in feet.
    Type(entry, "400");  // beyond 100 m
    {
      CMessageBoxAnswer answer(VK_RETURN);
      EXPECT_FALSE(entry.CanProceed());
      EXPECT_TRUE(answer.WasShown());
      EXPECT_NE(answer.Text().find("-328.08"), std::string::npos) << answer.Text();
    }
    Type(entry, "32.8084");
    EXPECT_TRUE(entry.CanProceed());
    entry.Apply();
    // The plain entry stores the typed figure without rounding it: 32.8084 ft gives about 10.00002
    // m, whereas 32.81 ft would give about 10.0005 and miss the tolerance.
    EXPECT_NEAR(m_pEntry->GetValue(), 32.8084 / 3.2808333, 1e-5);

    // The setter shows metres in the display unit and marks the edit modified.
    entry.GetEdit().SetModify(FALSE);
    // Typing may have left the modify flag set, so it was cleared above; the flag found afterwards
    // comes from this call.
    entry.SetValue(2.0);
    EXPECT_EQ(TextOf(entry.GetEdit()), "6.56");
    EXPECT_TRUE(entry.GetEdit().GetModify());
  }

  // A missing entry reads 0, passes the check and is not written.
  CEntry missing(kRangeText, kEdit, kUnits, nullptr, 2, m_registry, kMissing);
  Open(missing);
  EXPECT_EQ(TextOf(missing.GetEdit()), "0.00");
  Type(missing, "5");
  EXPECT_TRUE(missing.CanProceed());
  missing.Apply();
}

TEST_F(RegistryDoubleEntryTest, TheAdjustmentStartsAtZeroAndIsSetOnlyWithinItsLimits) {
  CAdjustment entry(kRangeText, kEdit, kUnits, nullptr, m_registry, kAdjustment, -0.03, 0.03);
  Open(entry);
  const std::string zero = TextOf(entry.GetEdit());
  EXPECT_EQ(std::stod(zero), 0.0);
  // The modify flag and HasChanged are independent: the edit is marked modified after showing 0,
  // yet that text counts as unchanged and Apply would write nothing.
  EXPECT_TRUE(entry.GetEdit().GetModify());
  EXPECT_FALSE(entry.HasChanged());
  // The combined value of the digit, sign and decimal point classes.
  EXPECT_EQ(entry.GetEdit().GetCurrentClasses(), 104u);

  // Thirty-one steps of 1 mm from 0: the last would leave the limit and is refused.
  int shown = 0;
  for (int press = 0; press < 31; ++press) {
    // Rounding to five places keeps the error of repeated additions from building up, so step 30
    // lands on 0.03 and is accepted, while step 31 asks for 0.031.
    const double next = RoundToDecimalPlaces(entry.GetCurrentValue() + 0.001, 5);
    if (entry.SetValue(next)) ++shown;
  }
  EXPECT_EQ(shown, 30);
  EXPECT_NEAR(entry.GetCurrentValue(), 0.03, 1e-12);
  const std::string top = TextOf(entry.GetEdit());
  EXPECT_FALSE(entry.SetValue(-0.0301));
  EXPECT_FALSE(entry.SetValue(1e308));
  // The two refused calls must leave the text as it was.
  EXPECT_EQ(TextOf(entry.GetEdit()), top);
  for (const char* text : {"", "-"}) {
    // Neither text holds a number, and 1e308 is how the entry reports that.
    entry.GetEdit().SetWindowText(text);
    EXPECT_EQ(entry.GetCurrentValue(), 1e308) << '"' << text << '"';
  }
}

TEST_F(RegistryDoubleEntryTest, AnAdjustmentLimitOf1e308IsNoLimitOnThatSide) {
  CAdjustment entry(kRangeText, kEdit, kUnits, nullptr, m_registry, kAdjustment, 1e308, 0.03);
  Open(entry);
  // The lower check is skipped for 1e308, so -50 passes, while the upper limit of 0.03 still
  // refuses 0.04.
  EXPECT_TRUE(entry.SetValue(-50.0));
  EXPECT_FALSE(entry.SetValue(0.04));
}

TEST_F(RegistryDoubleEntryTest, OKAddsTheEnteredAmountToTheStoredValue) {
  struct Case {
    const char* typed;  // null: the initial 0 left as it is
    const CRegEntryID* id;
    double stored;
    bool proceeds;
    // The registry value after OK: 0.015 + (-0.02) = -0.005. The limits apply to the amount and
    // not to the sum, so 0.031 is refused for exceeding 0.03.
    double after;
  };
  const Case cases[] = {
      {"-0.02", &kAdjustment, 0.015, true, -0.005},
      {nullptr, &kAdjustment, 0.015, true, 0.015},  // unchanged: nothing written
      {"0.0", &kAdjustment, 0.015, true, 0.015},    // another text for 0: adds nothing
      {"0.031", &kAdjustment, 0.015, false, 0.015},
      {"", &kAdjustment, 0.015, false, 0.015},
      {"0.01", &kMissing, 0.015, true, 0.015},  // no such entry: nothing written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(initial)");
    m_pEntry->SetValue(c.stored, eLogNever);
    CAdjustment entry(kRangeText, kEdit, kUnits, nullptr, m_registry, *c.id, -0.03, 0.03);
    Open(entry);
    if (c.typed) Type(entry, c.typed);
    CMessageBoxAnswer answer(VK_RETURN);
    // CanProceed compares the amount with -0.03 to 0.03 without looking up the registry entry, so
    // 0.01 passes for the missing one too, and it is Apply that then writes nothing.
    ASSERT_EQ(entry.CanProceed(), c.proceeds);
    EXPECT_EQ(answer.WasShown(), !c.proceeds);
    if (c.proceeds) entry.Apply();
    EXPECT_NEAR(m_pEntry->GetValue(), c.after, 1e-12);
  }
}

}  // namespace
