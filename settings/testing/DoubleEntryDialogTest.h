#pragma once
// Test support: the fixture of the double entries' tests, a plain dialog window over the program
// store's display distance unit (metres while a test runs, the unit before it afterwards) with
// the edit and unit static an entry binds to, made as a dialog template would make them.
// Header-only.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "host/controls/Controls.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "settings/dialog/DoubleEntry.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/testing/SettingsTestSupport.h"

namespace settings::testing {

class CDoubleEntryDialogTest : public ::testing::Test {
 public:
  static constexpr int kEdit = 101, kUnits = 102;

 protected:
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    host::ResetInputState();
    m_savedDistanceUnits = GetDistanceUnits();
    SetDistanceUnitsForTest(1);
    ASSERT_TRUE(m_dialog.CreateEx(0, nullptr, "Dialog", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    m_dialog.SetActiveWindow();
  }
  void TearDown() override {
    m_dialog.DestroyWindow();
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
    host::ResetInputState();
    SetDistanceUnitsForTest(m_savedDistanceUnits);
  }
  // Binds and initialises the entry on the edit and the unit static.
  void Open(UI::CDoubleEntryBase& entry) {
    for (const auto& [windowClass, x, id] : {std::tuple{WC_EDIT, 10, kEdit}, std::tuple{WC_STATIC, 120, kUnits}})
      if (!::GetDlgItem(m_dialog.m_hWnd, id)) {
        ASSERT_NE(::CreateWindowEx(0, windowClass, "", WS_CHILD | WS_VISIBLE, x, 10, 100, 20, m_dialog.m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr),
                  nullptr);
      }
    CDataExchange exchange(&m_dialog, FALSE);
    entry.DoDataExchange(&exchange);
    entry.Initialise(&m_dialog);
  }
  static std::string TextOf(CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return std::string(text);
  }
  // The operator's typing: the text, marked modified.
  static void Type(UI::CDoubleEntryBase& entry, const char* text) {
    entry.GetEdit().SetWindowText(text);
    entry.GetEdit().SetModify(TRUE);
    entry.GetEdit().m_bFresh = false;
  }

  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  int m_savedDistanceUnits = 1;
  CWnd m_dialog;
};

}  // namespace settings::testing
