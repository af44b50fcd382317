/*
 * Builds a dialog template in memory, creates a modeless dialog from it, brings its controls to
 * fixed states with messages and compares the screen with a stored picture. Screen size, input
 * state and focus are set by the test itself, so the picture does not hang on what ran before.
 */
#include <gtest/gtest.h>

#include "host/controls/Controls.h"
#include "host/dialog/DialogManager.h"
#include "host/dialog/testing/DialogTesting.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"

using host::testing::Control;

namespace {

// A dialog with one of each drawn control, in 8-point Tahoma, as a screen of the program shows.
TEST(DialogScreen, AReferenceDialogLooksAsItsImage) {
  host::testing::CScreenSizeForTest screenSize(320, 240);
  host::ResetInputState();
  host::CDialogTemplate t;
  t.m_dwStyle = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME;
  // Template positions and sizes are dialog units, which scale with the font: another font or
  // point size moves and resizes the controls in the picture.
  t.m_x = 4;
  t.m_y = 4;
  t.m_cx = 200;
  t.m_cy = 125;
  t.m_strCaption = "Valve Calibration";
  t.m_strFontName = "Tahoma";
  t.m_nPointSize = 8;
  t.m_controls = {
      Control("static", -1, 7, 7, 120, 8, "Select an option and press OK.", SS_LEFT),
      Control("listbox", 20, 7, 18, 90, 40, "", WS_BORDER | WS_TABSTOP | LBS_USETABSTOPS),
      Control("button", 21, 105, 16, 88, 44, "Options", BS_GROUPBOX),
      Control("button", 22, 111, 27, 78, 10, "Auto tune", BS_AUTOCHECKBOX | WS_TABSTOP),
      Control("button", 23, 111, 41, 78, 10, "Manual", BS_AUTORADIOBUTTON | WS_TABSTOP),
      Control("edit", 24, 7, 64, 90, 12, "1.250", WS_BORDER | WS_TABSTOP),
      Control("msctls_progress32", 25, 105, 64, 88, 10, "", 0),
      Control("msctls_trackbar32", 26, 7, 80, 90, 14, "", WS_TABSTOP),
      Control("static", 27, 105, 80, 88, 12, "Right", SS_RIGHT | SS_SUNKEN),
      Control("button", IDOK, 88, 104, 50, 14, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP),
      Control("button", IDCANCEL, 143, 104, 50, 14, "Cancel", WS_TABSTOP),
  };
  // Modeless creation returns at once and runs no message loop, so the test pumps messages itself
  // and must destroy the window.
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  for (const char* item : {"Valve Calibration", "Valve Tune\t148"})
    SendDlgItemMessage(dlg, 20, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // Indexes count from zero, so 1 selects the row with the tab in it.
  SendDlgItemMessage(dlg, 20, LB_SETCURSEL, 1, 0);
  CheckDlgButton(dlg, 22, BST_CHECKED);
  CheckDlgButton(dlg, 23, BST_CHECKED);
  SendDlgItemMessage(dlg, 25, PBM_SETPOS, 60, 0);
  // Here wParam is the redraw flag and lParam the position, unlike PBM_SETPOS above, which takes
  // the position in wParam.
  SendDlgItemMessage(dlg, 26, TBM_SETPOS, TRUE, 25);
  // No focus rectangle or caret: the picture does not depend on the caret's blink.
  SetFocus(nullptr);
  host::PumpMessages();
  host::testing::ExpectScreenMatches("reference_dialog.png");
  DestroyWindow(dlg);
}

}  // namespace
