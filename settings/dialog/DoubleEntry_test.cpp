#include "settings/dialog/DoubleEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/units/Utilities.h"
#include "host/controls/Controls.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

constexpr int kLabel = 100, kEdit = 101, kUnits = 102;

class DoubleEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    m_savedDistanceUnits = GetDistanceUnits();
    SetDistanceUnitsForTest(0);  // US survey feet: every shown value is scaled
    ASSERT_TRUE(m_dialog.CreateEx(0, nullptr, "Dialog", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    // Plain windows, as a dialog template makes them: the entry binds them to its own objects.
    AddControl(WC_STATIC, "Offset", 0, kLabel);
    AddControl(WC_EDIT, "", 70, kEdit);
    AddControl(WC_STATIC, "", 180, kUnits);
  }
  void TearDown() override {
    m_dialog.DestroyWindow();
    host::DeleteTempMaps();
    SetDistanceUnitsForTest(m_savedDistanceUnits);
  }
  void AddControl(const char* windowClass, const char* text, int x, int id) {
    ASSERT_NE(::CreateWindowEx(0, windowClass, text, WS_CHILD | WS_VISIBLE, x, 10, 100, 20, m_dialog.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr),
              nullptr);
  }
  void Open(UI::CDoubleEntryBase& entry) {
    CDataExchange exchange(&m_dialog, FALSE);
    entry.DoDataExchange(&exchange);
    entry.Initialise(&m_dialog);
  }
  static std::string TextOf(CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return std::string(text);
  }
  static bool IsShown(CWnd& window) { return (window.GetStyle() & WS_VISIBLE) != 0; }

  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  int m_savedDistanceUnits = 1;
  CTemporaryHive m_hive;
  CWnd m_dialog;
};

TEST_F(DoubleEntryTest, TheValueShowsInTheDisplayUnitAndReadsBackInMetresUnrounded) {
  UI::CDoubleEntryBase entry(5000, kEdit, kUnits, nullptr, 2);
  Open(entry);
  CDistanceUnitsDescriptor feet;
  MakeDistanceUnitsDescriptor(0, false, &feet);
  EXPECT_EQ(TextOf(entry.GetUnits()), feet.m_strLabel);
  EXPECT_EQ(entry.GetEdit().GetLimitText(), 72u);
  entry.ShowValue(1.0);
  EXPECT_EQ(TextOf(entry.GetEdit()), "3.28");
  EXPECT_FALSE(entry.HasChanged());
  // Read without the shown decimals' rounding.
  entry.GetEdit().SetWindowText("3.281");
  EXPECT_NEAR(entry.GetCurrentValue(), 3.281 / feet.m_dFactor, 1e-12);
  for (const char* text : {"", "abc"}) {
    entry.GetEdit().SetWindowText(text);
    EXPECT_EQ(entry.GetCurrentValue(), kNoValue) << '"' << text << '"';
  }
}

TEST_F(DoubleEntryTest, AChangeIsAnyOtherTextAndTheStateComesBackWithItsModifiedMark) {
  UI::CDoubleEntryBase entry(5000, kEdit, kUnits, nullptr, 2);
  Open(entry);
  entry.ShowValue(1.0);
  entry.GetEdit().SetWindowText("3.280");  // the same number, other characters
  EXPECT_TRUE(entry.HasChanged());
  entry.GetEdit().SetWindowText("3.28");
  EXPECT_FALSE(entry.HasChanged());

  entry.GetEdit().SetWindowText("7.5");
  entry.GetEdit().SetModify(TRUE);
  entry.SaveState();
  entry.GetEdit().SetWindowText("1");
  entry.GetEdit().SetModify(FALSE);
  entry.RestoreState();
  EXPECT_EQ(TextOf(entry.GetEdit()), "7.5");
  EXPECT_TRUE(entry.GetEdit().GetModify());
  EXPECT_TRUE(entry.HasChanged());
}

TEST_F(DoubleEntryTest, ShowingAndHidingMovesEveryControlOfTheEntryTogether) {
  UI::CLabelledDoubleEntry labelled(5000, kLabel, kEdit, kUnits, nullptr, 0xFFFF);
  Open(labelled);
  labelled.Show(false);
  EXPECT_FALSE(IsShown(labelled.GetLabel()));
  EXPECT_FALSE(IsShown(labelled.GetEdit()));
  EXPECT_FALSE(IsShown(labelled.GetUnits()));
  labelled.Show(true);
  EXPECT_TRUE(IsShown(labelled.GetLabel()));
  EXPECT_TRUE(IsShown(labelled.GetEdit()));
  EXPECT_TRUE(IsShown(labelled.GetUnits()));
}

}  // namespace
