#include "settings/dialog/ChoiceEntries.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "host/controls/Controls.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "settings/RegEntry.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

constexpr int kEdit = 101;

class CCountChanges : public UI::CSomethingChanged {
 public:
  void Changed() override { ++m_nCount; }
  int m_nCount = 0;
};

// A plain window with one edit, as a dialog template makes it, over a section of one Boolean and
// one byte entry (limits 0 to 20).
class ChoiceEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    m_pBool = m_root.AddEntry<bool>(m_boolId, true);
    m_pByte = m_root.AddEntry<BYTE>(m_byteId, 7, 0, 20, 0, 20);
    m_pBool->SetValue(true, eLogNever);
    m_pByte->SetValue(7, eLogNever);
    ASSERT_TRUE(m_dialog.CreateEx(0, nullptr, "Dialog", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    ASSERT_NE(::CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, m_dialog.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEdit)), nullptr, nullptr),
              nullptr);
  }
  void TearDown() override {
    m_dialog.DestroyWindow();
    host::DeleteTempMaps();
  }
  void Open(UI::CEntry& entry) {
    CDataExchange exchange(&m_dialog, FALSE);
    entry.DoDataExchange(&exchange);
    entry.Initialise(&m_dialog);
  }
  static void Press(CWnd& edit, UINT key) { edit.SendMessage(WM_KEYDOWN, key, 1); }

  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegEntryID m_boolId{"Choice"}, m_byteId{"Count"};
  CRegEntry<bool>* m_pBool = nullptr;
  CRegEntry<BYTE>* m_pByte = nullptr;
  CWnd m_dialog;
};

// Unchanged: nothing written, nobody told. Changed: written on apply and the callback told once.
TEST_F(ChoiceEntriesTest, YesNoWritesOnlyAChangedChoice) {
  auto changes = std::make_shared<CCountChanges>();
  UI::CYesNoEntry entry(kEdit, &m_root, m_boolId, changes);
  Open(entry);
  EXPECT_TRUE(entry.GetChoice());
  EXPECT_FALSE(entry.HasChanged());
  entry.Apply();
  entry.NotifyIfChanged();
  EXPECT_EQ(changes->m_nCount, 0);
  Press(entry.GetEdit(), VK_DOWN);
  EXPECT_FALSE(entry.GetChoice());
  EXPECT_TRUE(entry.HasChanged());
  entry.Apply();
  entry.NotifyIfChanged();
  EXPECT_FALSE(m_pBool->GetValue());
  EXPECT_EQ(changes->m_nCount, 1);
}

// The edit stops at the entry's maximum, tells the target after each key, and writes a change.
TEST_F(ChoiceEntriesTest, IntegerEditKeepsToTheLimitAndNotifies) {
  int notified = 0;
  UI::CIntegerEnumEditEntry entry(kEdit, &m_root, m_byteId, nullptr, [&](CEnumEdit&) { ++notified; });
  Open(entry);
  EXPECT_EQ(entry.GetEdit().GetValue(), 7);
  EXPECT_EQ(entry.GetEdit().GetMaximum(), 20);
  entry.GetEdit().OnKeyDown(VK_UP, 30, 0);
  EXPECT_EQ(entry.GetEdit().GetValue(), 20);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(entry.HasChanged());
  entry.Apply();
  EXPECT_EQ(m_pByte->GetValue(), 20);
}

}  // namespace
