/*
 * Exercises the edit helpers on an edit control in a small frame window, with injected keystrokes
 * and message boxes whose answer is set beforehand. A test fills the edit either as a dialog does,
 * through SetDoubleToWindow, or as the operator does, through Type; the choice matters because it
 * decides the modified mark and whether a value is questioned. It then compares the result with
 * the expected one and, where a box is involved, the box's texts and the focus. The registry
 * entries are shared by the whole process, so the test that writes one first sets its starting
 * value.
 */
#include "settings/dialog/ValueEdit.h"

#include <gtest/gtest.h>

#include <cmath>

#include <optional>
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/testing/SettingsTestSupport.h"

using ui::testing::CMessageBoxAnswer;
using ui::testing::MakeStringModule;

namespace {

// US survey feet per metre: 39.37 / 12.
constexpr double kUsFeet = 3.28083333333;

// Caller texts of the tests.
constexpr UINT kRangeText = 5000;  // "Must be between %1 and %2."

// The key is made in the program's store and not in a local one, so the tests give their keys
// different names.
store::CKeyID<double> DoubleKey(const char* name, double defaultValue, double min, double max, double minWarning,
                                double maxWarning) {
  store::CKeyID<double> key;
  key.Initialise(store::GetAppSettings(), name,
                 store::MakeKeyAttributes(defaultValue, min, max, minWarning, maxWarning));
  return key;
}

// Entries of the program's registry tree, declared once per process below the root key.
struct CTreeEntries {
  CRegEntryID width{"BladeWidth"}, optional{"OptionalOffset"}, plain{"PlainLength"}, flag{"SomeFlag"};
  CKelvorRegKey* key = nullptr;
  CRegEntry<double>* widthEntry = nullptr;
  CTreeEntries() {
    key = GetKelvorRootKey().CreateSubKey("DialogTest")->CreateSubKey("Blade");
    // Default 3, usual range 2 to 4, hard range 1 to 6. Of the values the tests type, 3 passes, 5
    // is questioned and 7 is refused.
    widthEntry = key->AddEntry<double>(width, 3.0, 2.0, 4.0, 1.0, 6.0);
    // Without a default value and without usual limits, so neither an empty edit nor a 7 raises a
    // question.
    key->AddNullableDouble(optional, 1e308, 1e308, 1e308, 0, 10);
    // Declared without limits, so the check by name lets even -1000 pass.
    key->AddEntry<double>(plain, 0.0);
    // Not a double, so a search for a double entry of this name must come back empty.
    key->AddEntry<bool>(flag, false);
  }
};
CTreeEntries& TreeEntries() {
  // Built at the first call and kept until the process ends. A value that one test writes to an
  // entry is therefore still there for the next.
  static CTreeEntries entries;
  return entries;
}

class ValueEditTest : public ::testing::Test {
 protected:
  // Made in SetUp but held by the fixture, so the screen size stays in force until after TearDown.
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    host::ResetInputState();
    host::SetCurrentResourceModule(MakeStringModule({{kRangeText, "Must be between %1 and %2."}}));
    m_savedDistanceUnits = GetDistanceUnits();  // the units are the program store's
    // Unit 1 has a scale of 1 and three decimals, so a text such as "7.000" is in metres.
    SetDistanceUnitsForTest(1);
    ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "Frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 110, 30), &m_frame, 100));
    // A second field to take the focus, so that a refused check can be seen to bring it back to
    // the edit.
    ASSERT_TRUE(m_other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 40, 110, 60), &m_frame, 101));
    m_frame.SetActiveWindow();
  }
  void TearDown() override {
    m_edit.DestroyWindow();
    m_other.DestroyWindow();
    m_frame.DestroyWindow();
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
    host::ResetInputState();
    SetDistanceUnitsForTest(m_savedDistanceUnits);
  }

  // Replaces the edit's text the way the operator does: erase, then type.
  void Type(const std::string& text) {
    m_edit.SetFocus();
    m_edit.SetWindowText("");
    // The characters go in as key input because typing is what withdraws the confirmation of a
    // value and marks the edit as modified.
    for (char c : text) host::InjectChar(static_cast<unsigned char>(c));
    if (text.empty()) {  // erased with the keys, so the edit counts as modified
      host::InjectChar('0');
      host::InjectChar(VK_BACK);
    }
    // Delivers the characters while the edit still has the focus; they have to arrive before the
    // next line moves it.
    host::PumpMessages();
    m_other.SetFocus();  // the check runs when the operator leaves the field
  }
  std::string EditText() {
    char text[64];
    m_edit.GetWindowText(text, sizeof text);
    return text;
  }
  bool EditHasFocus() const { return ::GetFocus() == m_edit.m_hWnd; }

  int m_savedDistanceUnits = 1;
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CWnd m_frame;
  CQM_Edit m_edit;
  CEdit m_other;
};

TEST_F(ValueEditTest, TheFormatterFollowsTheDisplayDistanceUnits) {
  struct Case {
    int kind;
    bool fine;
    double scale;
    int decimals;
  };
  // The columns are unit number, fine, scale and decimals. For the foot units 0 and 2, fine keeps
  // the scale and raises the decimals from two to three.
  const Case cases[] = {
      {0, false, kUsFeet, 2}, {0, true, kUsFeet, 3}, {1, false, 1, 3},   {2, false, 3.28083989501, 2},
      {2, true, 3.28083989501, 3}, {3, false, 100, 1}, {4, false, 32.8083989501, 0},
  };
  for (const Case& c : cases) {
    SetDistanceUnitsForTest(c.kind);
    CDialogDistanceValueScalerFormatter formatter(c.fine);
    EXPECT_NEAR(formatter.m_dScale, c.scale, 1e-9) << c.kind;
    EXPECT_EQ(formatter.m_nMaxDecimals, c.decimals) << c.kind;
    // Equal minimum and maximum decimals give texts of a fixed form, which the exact text
    // comparisons in this file depend on.
    EXPECT_EQ(formatter.m_nMinDecimals, c.decimals) << c.kind;
  }
  // A formatter made before a change of units follows it on request.
  SetDistanceUnitsForTest(1);
  CDialogDistanceValueScalerFormatter formatter;
  SetDistanceUnitsForTest(3);
  formatter.UpdateFromDistanceUnits();
  EXPECT_EQ(formatter.m_dScale, 100);
  // Format does not scale: 12.34 is taken as a display value and cut to the one decimal of unit 3,
  // so it does not become 1234.
  EXPECT_EQ(formatter.Format(12.34), "12.3");
}

TEST_F(ValueEditTest, ValuesAreShownAndReadInDisplayUnits) {
  SetDistanceUnitsForTest(0);
  CDialogDistanceValueScalerFormatter feet;
  SetDoubleToWindow(&m_edit, 1.0, feet, &feet.m_dScale, false);
  // 1 m times 3.28083 is 3.28083 feet, shown with two decimals.
  EXPECT_EQ(EditText(), "3.28");
  EXPECT_TRUE(m_edit.GetModify());
  int start = -1, end = -1;
  m_edit.GetSel(start, end);
  // Start and end are both 4, the length of "3.28": the caret is at the end and nothing is
  // selected.
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4);
  SetDoubleToWindow(&m_edit, 2.0, feet, &feet.m_dScale, true);
  EXPECT_EQ(EditText(), "6.56");
  EXPECT_FALSE(m_edit.GetModify());

  const double two = 2;
  const double noValue = 1e308;
  struct Case {
    const char* text;
    const double* decimals;
    const double* scale;
    double expected;
  };
  // Decimals and scale are passed by pointer, as the function takes them. Pointing at 1e308 turns
  // off the rounding in one row and the scaling in others.
  const Case cases[] = {
      {"10.00", &two, &feet.m_dScale, 10.00 / kUsFeet},
      {"10.006", &two, &feet.m_dScale, 10.01 / kUsFeet},  // rounded before scaling
      {"10.006", &noValue, &feet.m_dScale, 10.006 / kUsFeet},
      {"10.006", &two, &noValue, 10.01},  // no scaling
      {"", &two, &feet.m_dScale, 1e308},
      {"abc", &two, &feet.m_dScale, 1e308},
      {"0.0000.25", &two, &feet.m_dScale, 1e308},  // a number only in part is none
      {"12.5m", &two, &noValue, 1e308},
      {" 12.5 ", &two, &noValue, 12.5},
  };
  for (const Case& c : cases) {
    m_edit.SetWindowText(c.text);
    EXPECT_DOUBLE_EQ(GetDoubleFromWindow(&m_edit, c.scale, c.decimals), c.expected) << c.text;
  }
  // The no-value double shows as an empty field.
  SetDoubleToWindow(&m_edit, 1e308, feet, &feet.m_dScale, false);
  EXPECT_EQ(EditText(), "");
}

TEST_F(ValueEditTest, ReadEditValueGivesItsCodes) {
  CDialogDistanceValueScalerFormatter metres;
  struct Case {
    const char* text;
    double max;
    bool required;
    int code;
    double value;
  };
  // The minimum is 0 in every row. 10 lies on the maximum and passes, 10.5 and -1 fall outside,
  // and a maximum of 1e308 lets 1e6 through. Two spaces count as blank, not as an unreadable
  // number, hence code 1.
  const Case cases[] = {
      {"", 10, false, 0, 1e308}, {"  ", 10, true, 1, 1e308}, {"", 10, true, 1, 1e308},
      {"abc", 10, false, 2, 1e308}, {"5 ", 10, true, 0, 5},  {"10", 10, true, 0, 10},
      {"10.5", 10, true, 3, 1e308}, {"-1", 10, true, 3, 1e308}, {"1e6", 1e308, true, 0, 1e6},
  };
  for (const Case& c : cases) {
    m_edit.SetWindowText(c.text);
    // Starts at 0, so an expected 1e308 can come from nowhere but the function.
    double value = 0;
    EXPECT_EQ(ReadEditValue(&m_edit, &value, 0, c.max, metres, c.required), c.code) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(ValueEditTest, AnUnusualValueIsQuestionedOncePerSpellOfTyping) {
  CDialogDistanceValueScalerFormatter metres;
  const double warnLow = 1, warnHigh = 5, min = 0, max = 10;
  // Neither nullable nor silent, so a call may show a box. The answer object of the surrounding
  // block supplies the key that closes it and tells whether it appeared.
  auto check = [&] {
    return ValidateEditAgainstLimits(&m_edit, kRangeText, &warnLow, &warnHigh, &min, &max, metres, false, false);
  };
  // A value the dialog put there is not questioned.
  SetDoubleToWindow(&m_edit, 7, metres, &metres.m_dScale, false);
  {
    CMessageBoxAnswer answer(VK_ESCAPE);
    // 7 lies outside the usual 1 to 5, so passing without a box shows that a value set by the
    // dialog starts out confirmed.
    EXPECT_TRUE(check());
    EXPECT_FALSE(answer.WasShown());
  }
  Type("7");
  {
    CMessageBoxAnswer answer(VK_ESCAPE);
    // The same 7, now typed, is questioned, and Esc refuses it. Type had moved the focus away, so
    // finding it on the edit shows that the check brought it back.
    EXPECT_FALSE(check());
    ASSERT_TRUE(answer.WasShown());
    EXPECT_EQ(answer.Title(), "Warning");
    EXPECT_EQ(answer.Text(), "You have entered a value of 7.000 for this item but it usually lies between the range 1.000 and 5.000.");
    EXPECT_EQ(answer.WhatToDo(), "Press OK to accept this value or press Esc to re-enter the value.");
    EXPECT_TRUE(EditHasFocus());
  }
  {
    // Checked again without typing: accepted without a question.
    CMessageBoxAnswer answer(VK_ESCAPE);
    EXPECT_TRUE(check());
    EXPECT_FALSE(answer.WasShown());
  }
  // New typing withdraws the confirmation, so 8 is questioned although the 7 before it had been
  // settled.
  Type("8");
  {
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_TRUE(check());
    EXPECT_TRUE(answer.WasShown());
  }
  {
    CMessageBoxAnswer answer(VK_ESCAPE);
    // Esc is waiting as the answer but is not needed: the OK given for 8 holds until the operator
    // types again.
    EXPECT_TRUE(check());
    EXPECT_FALSE(answer.WasShown());
  }
  // Inside the warning range nothing is asked.
  Type("3");
  CMessageBoxAnswer answer(VK_ESCAPE);
  EXPECT_TRUE(check());
  EXPECT_FALSE(answer.WasShown());
}

// The operator's way through a number field: the shown "0.000" gives way to what is typed, so
// the value read is the one typed, not "0.0000.25" read as 0.
TEST_F(ValueEditTest, TypingOverTheShownValueGivesTheTypedValue) {
  CDialogDistanceValueScalerFormatter metres;
  const double one = 1, decimals = 3;
  m_edit.SetCharacterClasses(kSignedDecimal);
  SetDoubleToWindow(&m_edit, 0.0, metres, &one, false);
  EXPECT_EQ(EditText(), "0.000");
  m_edit.SetFocus();
  // Typed without the helper, which empties the field first and so would not show whether "0.000"
  // gives way to the first key.
  for (char c : std::string("0.25")) host::InjectChar(static_cast<unsigned char>(c));
  host::PumpMessages();
  EXPECT_EQ(EditText(), "0.25");
  EXPECT_DOUBLE_EQ(GetDoubleFromWindow(&m_edit, &one, &decimals), 0.25);
}

TEST_F(ValueEditTest, OutOfRangeEmptyAndUnreadableEditsAreRefusedWithTheRangeRoundedInward) {
  SetDistanceUnitsForTest(0);
  CDialogDistanceValueScalerFormatter feet;
  // 1 m = 3.2808 ft and 2 m = 6.5617 ft: shown as 3.29 and 6.56, both inside the range.
  const double warnLow = 1, warnHigh = 2, min = 1, max = 2;
  auto check = [&](bool nullable, bool silent) {
    return ValidateEditAgainstLimits(&m_edit, kRangeText, &warnLow, &warnHigh, &min, &max, feet, nullable, silent);
  };
  // "4.0.5" begins with a number inside the range but is none; a nullable field refuses it too,
  // for only an empty field means no value.
  struct Refused {
    const char* text;
    bool nullable;
  };
  // 7 feet are 2.13 m, above the maximum, and 3.2 feet are 0.975 m, just below the minimum. Empty
  // and unreadable texts get the same range box, since the check has one error box for all
  // refusals.
  for (const Refused& r : {Refused{"7", false}, {"3.2", false}, {"", false}, {"4.0.5", false}, {"4.0.5", true}}) {
    const char* text = r.text;
    Type(text);
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_FALSE(check(r.nullable, false)) << text;
    ASSERT_TRUE(answer.WasShown()) << text;
    EXPECT_EQ(answer.Title(), "Parameter Value Error");
    EXPECT_EQ(answer.Text(), "Must be between 3.29 and 6.56.");
    EXPECT_EQ(answer.WhatToDo(), "Press OK to continue.");
    EXPECT_TRUE(EditHasFocus());
  }
  // Empty: accepted only when nullable; silent checks ask nothing.
  struct Case {
    const char* text;
    bool nullable;
    bool expected;
  };
  // 6.5 feet are 1.98 m and lie inside 1 to 2 m. 7 is refused although the field is nullable,
  // because that excuses an empty field alone.
  const Case silentCases[] = {{"", true, true},     {"", false, false},     {"7", true, false},
                              {"6.5", false, true}, {"4.0.5", true, false}, {"4.0.5", false, false}};
  for (const Case& c : silentCases) {
    Type(c.text);
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_EQ(check(c.nullable, true), c.expected) << c.text;
    EXPECT_FALSE(answer.WasShown()) << c.text;
  }
  Type("");
  CMessageBoxAnswer answer(VK_RETURN);
  // The question of a box does not arise: an empty nullable field is accepted before the limits
  // are looked at.
  EXPECT_TRUE(check(true, false));
  EXPECT_FALSE(answer.WasShown());
}

TEST_F(ValueEditTest, StoreKeysUseTheirHardLimitsForMissingWarningLimits) {
  CDialogDistanceValueScalerFormatter metres;
  // Hard range 0 to 10; the two 1e308 at the end leave the usual limits out, and the check puts 0
  // and 10 in their place.
  const store::CKeyID<double> noWarnings = DoubleKey("Test.Dialog.NoWarnings", 2, 0, 10, 1e308, 1e308);
  const store::CKeyID<double> warnings = DoubleKey("Test.Dialog.Warnings", 2, 0, 10, 1, 5);
  const store::CKeyID<double> noLowerLimit = DoubleKey("Test.Dialog.NoLowerLimit", 2, 1e308, 10, 1e308, 1e308);
  struct Case {
    const store::CKeyID<double>* key;
    const char* text;
    bool expected;
    bool asked;
  };
  // Each box is answered with Esc, so a questioned value counts as refused: 7 lies inside 0 to 10
  // but above the usual 5. 9.5 and 0 pass unasked for the key without usual limits.
  const Case cases[] = {
      {&noWarnings, "9.5", true, false}, {&noWarnings, "0", true, false}, {&noWarnings, "11", false, true},
      {&warnings, "7", false, true},     {&warnings, "4", true, false},
      // 1e308 as a lower limit is no limit, not a limit above every value.
      {&noLowerLimit, "-50", true, false}, {&noLowerLimit, "11", false, true},
  };
  for (const Case& c : cases) {
    Type(c.text);
    CMessageBoxAnswer answer(VK_ESCAPE);
    EXPECT_EQ(ValidateEditAgainstKeyID(&m_edit, kRangeText, *c.key, metres, false, false), c.expected) << c.text;
    EXPECT_EQ(answer.WasShown(), c.asked) << c.text;
  }
}

TEST_F(ValueEditTest, RegistryEntriesAreFoundByNameInTheWholeTree) {
  // The first call also declares the entries that the cases below look up by name.
  CTreeEntries& tree = TreeEntries();
  CDialogDistanceValueScalerFormatter metres;
  struct Case {
    const char* name;
    const char* text;
    bool expected;
    bool asked;
  };
  // A missing name and an entry of another type both refuse a harmless 3, and do so without a box.
  // The row in small letters shows that names are matched regardless of case.
  const Case cases[] = {
      {"NoSuchEntry", "3", false, false},
      {"SomeFlag", "3", false, false},  // not a double entry
      {"BladeWidth", "3", true, false},
      {"bladewidth", "5", false, true},  // warning, answered Esc
      {"BladeWidth", "7", false, true},  // out of range
      {"PlainLength", "-1000", true, false},  // declared without limits
  };
  for (const Case& c : cases) {
    Type(c.text);
    CMessageBoxAnswer answer(VK_ESCAPE);
    EXPECT_EQ(ValidateEditAgainstRegEntryName(&m_edit, kRangeText, c.name, metres, false, false), c.expected)
        << c.name << " " << c.text;
    EXPECT_EQ(answer.WasShown(), c.asked) << c.name << " " << c.text;
  }
  // The search from the root has to arrive at the very entry that its own key, two levels down,
  // returns.
  EXPECT_EQ(FindRegEntryInTree(&GetKelvorRootKey(), "OptionalOffset"), tree.key->FindEntry(tree.optional));
}

TEST_F(ValueEditTest, AKeyEntryUsesItsOwnTestsAndAsksOnlyAboutModifiedEdits) {
  CTreeEntries& tree = TreeEntries();
  CDialogDistanceValueScalerFormatter metres;
  auto check = [&](const CRegEntryID& id, bool silent) {
    return ValidateEditAgainstRegEntry(&m_edit, kRangeText, tree.key, id, metres, silent);
  };
  // Outside the warning range but not modified: accepted without a question.
  SetDoubleToWindow(&m_edit, 5, metres, &metres.m_dScale, true);
  // Withdraws the confirmation by hand, which leaves the missing modified mark as the one reason
  // for not asking about 5.
  m_edit.m_bFresh = false;
  {
    CMessageBoxAnswer answer(VK_ESCAPE);
    EXPECT_TRUE(check(tree.width, false));
    EXPECT_FALSE(answer.WasShown());
  }
  Type("5");
  {
    CMessageBoxAnswer answer(VK_ESCAPE);
    // 5 lies between the usual maximum of 4 and the hard maximum of 6, and this time the edit is
    // modified, so the question comes.
    EXPECT_FALSE(check(tree.width, false));
    ASSERT_TRUE(answer.WasShown());
    EXPECT_EQ(answer.Text(), "You have entered a value of 5.000 for this item but it usually lies between the range 2.000 and 4.000.");
    EXPECT_TRUE(EditHasFocus());
  }
  {
    CMessageBoxAnswer answer(VK_ESCAPE);
    // Here too the flag outlives the Esc, and the second check passes unasked.
    EXPECT_TRUE(check(tree.width, false));
    EXPECT_FALSE(answer.WasShown());
  }
  Type("7");
  {
    CMessageBoxAnswer answer(VK_RETURN);
    // 7 is above the hard maximum of 6. Return closes this box, but unlike in the warning box it
    // does not accept the value.
    EXPECT_FALSE(check(tree.width, false));
    ASSERT_TRUE(answer.WasShown());
    EXPECT_EQ(answer.Text(), "Must be between 1.000 and 6.000.");
  }
  EXPECT_FALSE(check(tree.width, true));
  // The nullable entry takes an empty edit; its missing limits are no limits.
  Type("");
  // No argument says that empty is allowed: the entry receives 1e308 and accepts it as its own no
  // value.
  EXPECT_TRUE(check(tree.optional, false));
  Type("7");
  EXPECT_TRUE(check(tree.optional, false));
  // A name the key does not have is refused and logged.
  CRegEntryID missing("Missing");
  EXPECT_FALSE(check(missing, false));
  EXPECT_TRUE(m_trace.Contains("Could not find entry \"Missing\""));
}

TEST_F(ValueEditTest, IsEditChangedForKeyIDComparesWithTheKeyAndWritesNothing) {
  CDialogDistanceValueScalerFormatter metres;
  const store::CKeyID<double> key = DoubleKey("Test.Dialog.Changed", 2, 0, 10, 1e308, 1e308);
  // Written outright, so that the comparisons below start from a known 2.
  key.SetValue(2, nullptr);
  double value = 0;
  SetDoubleToWindow(&m_edit, 2.5, metres, &metres.m_dScale, true);
  EXPECT_FALSE(IsEditChangedForKeyID(&m_edit, key, metres, &value));
  EXPECT_EQ(value, 2.5);  // stored even when the edit is not modified
  struct Case {
    const char* text;
    bool changed;
    double value;
  };
  // With 2 stored, "2.000" is the same number and "2.001" differs by 0.001, far more than the
  // tolerance of 1e-9. 20 is above the key's maximum of 10, and an empty edit reads as 1e308; both
  // count as changed.
  const Case cases[] = {{"2", false, 2}, {"2.000", false, 2}, {"2.001", true, 2.001}, {"20", true, 20},
                        {"", true, 1e308}};
  for (const Case& c : cases) {
    Type(c.text);
    EXPECT_EQ(IsEditChangedForKeyID(&m_edit, key, metres, &value), c.changed) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
  // Still 2 after rows that reported a change: the function compares and leaves the storing to its
  // caller.
  EXPECT_EQ(key.GetValue(), 2);
}

TEST_F(ValueEditTest, StoreEditToRegEntryWritesOnlyAChangedValueWhenAsked) {
  CTreeEntries& tree = TreeEntries();
  CDialogDistanceValueScalerFormatter metres;
  // Tests share this entry, so it is put at 3 before anything is compared with it.
  tree.widthEntry->SetValue(3, eLogNever);
  SetDoubleToWindow(&m_edit, 3.5, metres, &metres.m_dScale, true);
  EXPECT_FALSE(StoreEditToRegEntry(&m_edit, "BladeWidth", metres, true));  // not modified
  Type("3");
  // Modified, but equal to the stored 3, so neither a change nor a write follows.
  EXPECT_FALSE(StoreEditToRegEntry(&m_edit, "BladeWidth", metres, true));
  Type("3.5");
  // With store false the change to 3.5 is reported and the entry keeps its 3.
  EXPECT_TRUE(StoreEditToRegEntry(&m_edit, "BladeWidth", metres, false));
  EXPECT_EQ(tree.widthEntry->GetValue(), 3);
  EXPECT_TRUE(StoreEditToRegEntry(&m_edit, "BladeWidth", metres, true));
  EXPECT_EQ(tree.widthEntry->GetValue(), 3.5);
  EXPECT_TRUE(m_trace.Contains("DialogTest\\Blade\\BladeWidth set to 3.5"));
  // The entry's range check replaces a value outside its limits by the default.
  Type("9");
  // 9 is above the hard maximum of 6, so the entry takes its default of 3. The result still tells
  // that the edit differed from the 3.5 stored before.
  EXPECT_TRUE(StoreEditToRegEntry(&m_edit, "BladeWidth", metres, true));
  EXPECT_EQ(tree.widthEntry->GetValue(), 3);
  // A missing entry counts as 0 and is not written.
  Type("0");
  // 0 equals the 0 that stands in for a missing entry, so nothing has changed; the 1 typed next
  // differs from it and is reported.
  EXPECT_FALSE(StoreEditToRegEntry(&m_edit, "NoSuchEntry", metres, true));
  Type("1");
  EXPECT_TRUE(StoreEditToRegEntry(&m_edit, "NoSuchEntry", metres, true));
}

TEST_F(ValueEditTest, InvalidValueMessagesNameTheField) {
  // The message templates are left out, so the built-in English texts must appear. The warning
  // title is put in, to be found at the end of the test in place of the built-in one.
  host::SetCurrentResourceModule(
      MakeStringModule({{6000, "blade width"}, {6001, "Blade"}, {6002, "Press OK."}, {20329, "Achtung"}}));
  struct Case {
    int code;
    const char* high;
    const char* expected;
  };
  // The lowest value is "1" in each row. Code 3 without a highest value falls back on the
  // not-valid text, and code 4 shows the field name with nothing around it.
  const Case cases[] = {
      {1, "9", "The blade width value cannot be blank."},
      {2, "9", "The blade width value is not valid."},
      {3, "9", "The blade width value is out of range (valid range is 1 to 9)."},
      {3, "", "The blade width value is not valid."},
      {4, "9", "blade width"},
      {5, "9", "The blade width value is not valid."},
  };
  for (const Case& c : cases) {
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_EQ(ShowInvalidValueMessage(c.code, 6001, 6000, 6002, "1", c.high), IDOK) << c.code;
    EXPECT_EQ(answer.Title(), "Blade");
    EXPECT_EQ(answer.Text(), c.expected) << c.code;
    EXPECT_EQ(answer.WhatToDo(), "Press OK.");
  }
  // 0 stands for a good reading, and 6 and -1 are no codes at all; none of them may show a box.
  for (int code : {0, 6, -1}) {
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_EQ(ShowInvalidValueMessage(code, 6001, 6000, 6002, "1", "9"), 0);
    EXPECT_FALSE(answer.WasShown());
  }
  // A string of the loaded resources wins over the built-in English text.
  const double low = 1, high = 2, min = 0, max = 10;
  CDialogDistanceValueScalerFormatter metres;
  // Inside the hard 0 to 10 and outside the usual 1 to 2, which brings up the warning box whose
  // title is compared below.
  Type("5");
  CMessageBoxAnswer answer(VK_RETURN);
  EXPECT_TRUE(ValidateEditAgainstLimits(&m_edit, kRangeText, &low, &high, &min, &max, metres, false, false));
  EXPECT_EQ(answer.Title(), "Achtung");
}

TEST_F(ValueEditTest, WarningTextsShowTheValueAndTheWarningRangeRoundedInwardInDisplayUnits) {
  SetDistanceUnitsForTest(0);  // US survey feet, two decimals
  CDialogDistanceValueScalerFormatter formatter;
  const double warnLow = 1.0, warnHigh = 2.0, minimum = 0.0, maximum = 10.0;
  Type("9.00");  // 2.743 m: inside the hard limits, outside the warning limits
  {
    CMessageBoxAnswer esc(VK_ESCAPE);
    // The value makes the full round: "9.00" is read as 2.743 m, compared in metres and scaled
    // back to 9.00 for the text. The two limits are scaled as well, but rounded toward each other.
    EXPECT_FALSE(ValidateEditAgainstLimits(&m_edit, kRangeText, &warnLow, &warnHigh, &minimum, &maximum, formatter,
                                           false, false));
    ASSERT_TRUE(esc.WasShown());
    EXPECT_EQ(esc.Title(), "Warning");
    // 1 m = 3.2808 ft rounds up to 3.29; 2 m = 6.5617 ft rounds down to 6.56.
    EXPECT_EQ(esc.Text(),
              "You have entered a value of 9.00 for this item but it usually lies between the range 3.29 and 6.56.");
    EXPECT_EQ(esc.WhatToDo(), "Press OK to accept this value or press Esc to re-enter the value.");
    EXPECT_TRUE(EditHasFocus());
  }
}

}  // namespace
