/*
 * Exercises the dialog manager, the message box and the edit, list box and tree controls on a 320
 * by 240 test screen, with injected keys and direct messages. A modal call returns only once its
 * dialog has ended, so those tests set up a CScript beforehand whose steps act from inside the
 * running loop; the modeless fixture pumps the queue by hand instead. The dialog procedures report
 * to a struct whose address travels as the creation parameter through WM_INITDIALOG into
 * DWLP_USER, so that struct has to outlive the window. The edit, list box and tree key tables run
 * against one live control, where a row starts from the state the rows before it left.
 */
#include "host/dialog/DialogManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <optional>
#include "host/controls/Controls.h"
#include "host/dialog/testing/DialogTesting.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"

using host::testing::Control;
using host::testing::CScript;
using host::testing::Tap;

namespace {

constexpr int kEdit = 10;
constexpr int kList = 11;

// Controls in template order: edit, list, a static text, OK (default), Cancel.
host::CDialogTemplate FormTemplate() {
  host::CDialogTemplate t;
  // Positions and sizes below are dialog units: 160 by 90 comes to 240 by 146 pixels (160 * 6 / 4
  // and 90 * 13 / 8, rounded down), which fits the 320 by 240 screen of the fixture.
  t.m_dwStyle = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME;
  t.m_x = 10;
  t.m_y = 10;
  t.m_cx = 160;
  t.m_cy = 90;
  t.m_strCaption = "Form";
  t.m_strFontName = "Tahoma";
  t.m_nPointSize = 8;
  // The order here is the Tab order the tests expect. The static text has no WS_TABSTOP, so Tab
  // goes from the list straight to OK.
  t.m_controls = {Control("edit", kEdit, 7, 7, 80, 12, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
                  Control("listbox", kList, 7, 24, 80, 40, "", WS_TABSTOP | WS_BORDER | LBS_NOTIFY),
                  Control("static", -1, 95, 7, 60, 8, "Label", SS_LEFT),
                  Control("button", IDOK, 95, 50, 50, 14, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON),
                  Control("button", IDCANCEL, 95, 68, 50, 14, "Cancel", WS_TABSTOP | BS_PUSHBUTTON)};
  return t;
}

// What the test dialog procedure saw.
struct CSeen {
  std::vector<int> focus;       // control ids with the focus, recorded by the script
  std::vector<LPARAM> posted;   // WM_APP parameters
  std::vector<WORD> notifications;
};

// DWLP_USER holds null until WM_INITDIALOG stores the creation parameter, and stays null when a
// test passes 0, hence the checks of seen before it is used.
INT_PTR FormProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* seen = reinterpret_cast<CSeen*>(GetWindowLongPtr(hDlg, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: SetWindowLongPtr(hDlg, DWLP_USER, lParam); return TRUE;
    case WM_APP:
      if (seen) seen->posted.push_back(lParam);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // The button's id doubles as the dialog's result, so a modal call returns IDOK or
        // IDCANCEL. These commands end the dialog before the recording below, so they leave no
        // entry in notifications.
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
      }
      // Only the notification code is kept, not the id of the control that sent it. Tests
      // therefore count one code and clear the list before the part they look at.
      if (seen) seen->notifications.push_back(HIWORD(wParam));
      return TRUE;
    default: return FALSE;
  }
}

class DialogTest : public ::testing::Test {
 protected:
  // Optional so that the screen size can be set in SetUp instead of at construction. TearDown does
  // not reset it: it ends with the fixture object, after TearDown has run.
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    // Reset before and after the test, so that a key left down or a queued event cannot reach the
    // next one.
    host::ResetInputState();
  }
  void TearDown() override { host::ResetInputState(); }
};

int FocusId() { return GetDlgCtrlID(GetFocus()); }

// Stops in order are edit, list, OK, Cancel. The steps go edit, list, OK, then two Tabs over
// Cancel back to the edit, Shift+Tab to Cancel, and Tab to the edit once more.
TEST_F(DialogTest, TabMovesTheFocusOverTabStopsAndEnterEndsWithIdok) {
  CSeen seen;
  // The script has to exist before the modal call, which blocks until the last step's Enter ends
  // the dialog.
  CScript script({[&] {
                    // The focus is noted before the key goes in, so every entry shows where the
                    // keys of the step before left it.
                    seen.focus.push_back(FocusId());
                    Tap(VK_TAB);
                  },
                  [&] {
                    seen.focus.push_back(FocusId());
                    Tap(VK_TAB);
                  },
                  [&] {
                    seen.focus.push_back(FocusId());
                    Tap(VK_TAB);
                    // Two Tabs in one step: the first reaches Cancel, the second wraps to the
                    // edit. Cancel is therefore not recorded here, only the edit at the start of
                    // the next step.
                    Tap(VK_TAB);
                  },
                  [&] {
                    // Past the last tab stop the focus wraps to the first; Shift+Tab goes back.
                    seen.focus.push_back(FocusId());
                    // Shift stays down around the whole Tab so that it counts as Shift+Tab, and is
                    // let go so that the Tab of the next step moves forward again.
                    host::InjectKey(VK_SHIFT, true);
                    Tap(VK_TAB);
                    host::InjectKey(VK_SHIFT, false);
                  },
                  [&] {
                    seen.focus.push_back(FocusId());
                    Tap(VK_TAB);
                  },
                  [&] {
                    // Enter in the edit gives the default button's command.
                    seen.focus.push_back(FocusId());
                    Tap(VK_RETURN);
                  }});
  const host::CDialogTemplate t = FormTemplate();
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, FormProc, reinterpret_cast<LPARAM>(&seen)), IDOK);
  EXPECT_EQ(seen.focus, (std::vector<int>{kEdit, kList, IDOK, kEdit, IDCANCEL, kEdit}));
}

TEST_F(DialogTest, EscEndsWithIdcancelAndEnterOnAButtonClicksIt) {
  CSeen seen;
  // Esc is pressed with the focus still in the edit, so the command comes from the dialog manager
  // and not from a focused Cancel button.
  CScript script({[&] { Tap(VK_ESCAPE); }});
  const host::CDialogTemplate t = FormTemplate();
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, FormProc, reinterpret_cast<LPARAM>(&seen)), IDCANCEL);

  // Enter on the focused Cancel button clicks Cancel, not the default button.
  CScript onCancel({[&] { SetFocus(GetDlgItem(GetActiveWindow(), IDCANCEL)); }, [&] { Tap(VK_RETURN); }});
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, FormProc, reinterpret_cast<LPARAM>(&seen)), IDCANCEL);
}

// The first step does not return until the inner dialog has ended. The second and third steps thus
// run in the inner loop with the first still on the stack, and the last two run in the outer loop
// again.
TEST_F(DialogTest, NestedModalDialogsBothReceivePostedMessages) {
  CSeen outer, inner;
  HWND outerDlg = nullptr, innerDlg = nullptr;
  INT_PTR innerResult = 0;
  const host::CDialogTemplate t = FormTemplate();
  CScript script({[&] {
                    outerDlg = GetActiveWindow();
                    // Passing outerDlg as the owner is what disables it while the inner dialog
                    // runs, which the next step checks.
                    innerResult = DialogBoxIndirectParam(nullptr, &t, outerDlg, FormProc, reinterpret_cast<LPARAM>(&inner));
                  },
                  [&] {
                    innerDlg = GetActiveWindow();
                    EXPECT_FALSE(IsWindowEnabled(outerDlg));
                    // Being disabled keeps input from a window but not posted messages. The inner
                    // loop dispatches for the whole thread, so the outer dialog gets its 1 while
                    // the inner one runs.
                    PostMessage(outerDlg, WM_APP, 0, 1);
                    PostMessage(innerDlg, WM_APP, 0, 2);
                  },
                  [&] { Tap(VK_ESCAPE); },
                  [&] {
                    EXPECT_TRUE(IsWindowEnabled(outerDlg));
                    EXPECT_EQ(GetActiveWindow(), outerDlg);
                    // With the inner dialog gone this message goes through the outer dialog's own
                    // loop, giving {1, 3} for the outer one and {2} for the inner.
                    PostMessage(outerDlg, WM_APP, 0, 3);
                  },
                  [&] { Tap(VK_RETURN); }});
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, FormProc, reinterpret_cast<LPARAM>(&outer)), IDOK);
  EXPECT_EQ(innerResult, IDCANCEL);
  EXPECT_NE(innerDlg, outerDlg);
  EXPECT_EQ(outer.posted, (std::vector<LPARAM>{1, 3}));
  EXPECT_EQ(inner.posted, (std::vector<LPARAM>{2}));
  // The modal loop destroys its dialog on the way out, so neither handle names a window any more.
  EXPECT_FALSE(IsWindow(innerDlg));
  EXPECT_FALSE(IsWindow(outerDlg));
}

// A modeless dialog pumped by hand, as a loop with IsDialogMessage does.
class ModelessTest : public DialogTest {
 protected:
  // The base SetUp goes first, so the dialog is created on the small screen with clean input
  // state. The closing Pump handles whatever creation left in the queue before a test begins.
  void SetUp() override {
    DialogTest::SetUp();
    const host::CDialogTemplate t = FormTemplate();
    m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, FormProc, reinterpret_cast<LPARAM>(&m_seen));
    ASSERT_NE(m_dlg, nullptr);
    Pump();
  }
  // The window goes first: its procedure still holds the address of m_seen and may be called while
  // it is being destroyed.
  void TearDown() override {
    DestroyWindow(m_dlg);
    DialogTest::TearDown();
  }
  // Runs until the queue is empty. A message IsDialogMessage has taken is already dealt with, so
  // dispatching it again would handle it twice; TranslateMessage is for the others, whose key
  // presses may yield characters.
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(m_dlg, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
  }
  // InjectChar takes a character code, not a UTF-8 byte, so the text has to be ASCII: a two-byte
  // letter would go in as two characters. The cast keeps a byte from 0x80 up from turning
  // negative.
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) host::InjectChar(static_cast<unsigned char>(*p));
    Pump();
  }
  // Holds texts up to 255 bytes plus the ending null; a longer one would come back cut.
  std::string Text(int id) {
    char buffer[256];
    GetDlgItemText(m_dlg, id, buffer, sizeof buffer);
    return buffer;
  }
  LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessage(m_dlg, id, message, wParam, lParam);
  }
  HWND m_dlg = nullptr;
  CSeen m_seen;
};

TEST_F(ModelessTest, TheEditTakesTypedTextKeysAndSelectionMessages) {
  // FormProc answers TRUE to WM_INITDIALOG, which leaves the initial focus to the dialog manager:
  // it goes to the first tab stop.
  ASSERT_EQ(FocusId(), kEdit);
  Type("Grade");
  EXPECT_EQ(Text(kEdit), "Grade");
  // One EN_CHANGE per typed character. Counting the code instead of comparing the list leaves room
  // for other notices, such as those for the focus.
  EXPECT_EQ(std::count(m_seen.notifications.begin(), m_seen.notifications.end(), EN_CHANGE), 5);
  host::InjectChar(0xE9);  // é: two bytes, one character
  Pump();
  EXPECT_EQ(Text(kEdit), "Grade\xC3\xA9");
  // Backspace has to remove both bytes of the é, leaving "Grade". Two steps left put the caret
  // between "a" and "d", so the X gives "GraXde".
  Tap(VK_BACK);
  Tap(VK_LEFT);
  Tap(VK_LEFT);
  Pump();
  Type("X");
  EXPECT_EQ(Text(kEdit), "GraXde");

  // A selection is replaced by what is typed or by EM_REPLACESEL.
  Send(kEdit, EM_SETSEL, 0, 3);
  DWORD from = 0, to = 0;
  Send(kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 3u);
  // The selection 0 to 3 is "Gra", so "GraXde" becomes "Slope" followed by "Xde".
  Send(kEdit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("Slope"));
  EXPECT_EQ(Text(kEdit), "SlopeXde");
  Tap(VK_HOME);
  // Home has put the caret at 0; End with Shift held extends the selection from there over the
  // whole text, which Delete then removes in one go.
  host::InjectKey(VK_SHIFT, true);
  Tap(VK_END);
  host::InjectKey(VK_SHIFT, false);
  Tap(VK_DELETE);
  Pump();
  EXPECT_EQ(Text(kEdit), "");

  // The limit holds for typing; WM_SETTEXT resets the modify flag.
  Send(kEdit, EM_LIMITTEXT, 3);
  Type("12345");
  // With a limit of 3 the edit takes "1", "2" and "3" and drops the "4" and "5", keeping what was
  // already there.
  EXPECT_EQ(Text(kEdit), "123");
  EXPECT_TRUE(Send(kEdit, EM_GETMODIFY));
  SetDlgItemText(m_dlg, kEdit, "7");
  EXPECT_FALSE(Send(kEdit, EM_GETMODIFY));
  EXPECT_EQ(Text(kEdit), "7");
}

TEST_F(ModelessTest, ANumberEditRefusesOtherCharactersAndAReadOnlyOneAll) {
  // The old style is read and ORed in, so that the border and tab stop bits survive. The edit has
  // to look at its style while typing, since ES_NUMBER arrives after it was created.
  SetWindowLong(GetDlgItem(m_dlg, kEdit), GWL_STYLE, GetWindowLong(GetDlgItem(m_dlg, kEdit), GWL_STYLE) | ES_NUMBER);
  Type("1a2.3");
  EXPECT_EQ(Text(kEdit), "123");
  Send(kEdit, EM_SETREADONLY, TRUE);
  Type("4");
  // Read-only has to stop deletion as well as typing, so Backspace must leave "123" whole.
  Tap(VK_BACK);
  Pump();
  EXPECT_EQ(Text(kEdit), "123");
}

// The edit's messages on "Grade", in order: each row's answer and the text after it (null: not
// looked at), with the selection, limit and read-only rules at their edges.
TEST_F(ModelessTest, TheEditMessageRows) {
  SetDlgItemText(m_dlg, kEdit, "Grade");
  // The rows are one continuous run, so moving or adding a row can change later answers. For
  // example, EM_SETSEL 2, 99 on "Grade" is clipped to 2 to 5 and selects "ade", and EM_REPLACESEL
  // with "ound" then gives "Ground". EM_GETSEL packs the start in the low word and the end in the
  // high word of its answer.
  struct Row {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    const char* text;
  } rows[] = {
      {EM_GETMODIFY, 0, 0, 0, "Grade"},
      {EM_GETSEL, 0, 0, MAKELRESULT(0, 0), nullptr},
      {EM_SETSEL, 1, 3, 0, nullptr},
      {EM_GETSEL, 0, 0, MAKELRESULT(1, 3), nullptr},
      {EM_SETSEL, static_cast<WPARAM>(-1), 0, 0, nullptr},  // a negative start: the caret alone
      {EM_GETSEL, 0, 0, MAKELRESULT(3, 3), nullptr},
      {EM_SETSEL, 2, 99, 0, nullptr},  // clipped to the text
      {EM_GETSEL, 0, 0, MAKELRESULT(2, 5), nullptr},
      {EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("ound"), 0, "Ground"},
      {EM_GETMODIFY, 0, 0, 1, nullptr},
      {EM_SETMODIFY, 0, 0, 0, nullptr},
      {EM_GETMODIFY, 0, 0, 0, nullptr},
      {EM_SETSEL, 0, static_cast<LPARAM>(-1), 0, nullptr},  // a negative end: to the end
      {WM_CLEAR, 0, 0, 0, ""},
      {EM_LIMITTEXT, 2, 0, 0, nullptr},
      {EM_GETLIMITTEXT, 0, 0, 2, nullptr},
      {WM_CHAR, 'a', 0, 0, "a"},
      {WM_CHAR, 'b', 0, 0, "ab"},
      {WM_CHAR, 'c', 0, 0, "ab"},   // over the limit
      {WM_CHAR, 0x01, 0, 0, "ab"},  // a control character types nothing
      {WM_KEYDOWN, VK_HOME, 0, 0, nullptr},
      {WM_KEYDOWN, VK_DELETE, 0, 0, "b"},
      {WM_KEYDOWN, VK_END, 0, 0, nullptr},
      {WM_KEYDOWN, VK_DELETE, 0, 0, "b"},  // nothing after the caret
      {WM_CHAR, VK_BACK, 0, 0, ""},
      {WM_CHAR, VK_BACK, 0, 0, ""},  // nothing before the caret
      {EM_SETREADONLY, TRUE, 0, TRUE, nullptr},
      {WM_CHAR, 'x', 0, 0, ""},
      {EM_SETREADONLY, FALSE, 0, TRUE, nullptr},
      {WM_CHAR, 'x', 0, 0, "x"},
      {EM_LIMITTEXT, 0, 0, 0, nullptr},  // 0: no limit of its own
      {EM_GETLIMITTEXT, 0, 0, 0x7FFFFFFE, nullptr},
      {EM_GETPASSWORDCHAR, 0, 0, 0, nullptr},
      {EM_SETPASSWORDCHAR, '#', 0, 0, nullptr},
      {EM_GETPASSWORDCHAR, 0, 0, '#', "x"},  // the text stays as typed
      {WM_GETDLGCODE, 0, 0, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS, nullptr},
      {WM_ERASEBKGND, 0, 0, 1, nullptr},
  };
  for (const Row& row : rows) {
    // Sent straight to the edit, past the queue and the dialog manager. No WM_CHAR is made from a
    // WM_KEYDOWN here, which is why typing rows use WM_CHAR and caret rows WM_KEYDOWN. The message
    // number printed in hex tells which row failed.
    EXPECT_EQ(Send(kEdit, row.message, row.wParam, row.lParam), row.answer)
        << std::hex << row.message << std::dec << " " << row.wParam;
    if (row.text) {
      EXPECT_EQ(Text(kEdit), row.text) << std::hex << row.message << std::dec << " " << row.wParam;
    }
  }
  // An edit made with the password style shows stars from the start.
  HWND password = CreateWindowEx(0, "edit", "", WS_CHILD | ES_PASSWORD, 0, 0, 60, 12, m_dlg, nullptr, nullptr, nullptr);
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), '*');
  DestroyWindow(password);
}

TEST_F(ModelessTest, TheListBoxSelectsWithArrowsAndKeepsItemData) {
  for (const char* item : {"Alpha\t1", "Bravo\t2", "Charlie\t3"}) Send(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(Send(kList, LB_GETCOUNT), 3);
  // The data goes on "Bravo", at index 1, and is looked up again at index 0 once "Alpha" has been
  // deleted.
  EXPECT_EQ(Send(kList, LB_SETITEMDATA, 1, 1670), TRUE);
  EXPECT_EQ(Send(kList, LB_GETITEMDATA, 1), 1670);
  EXPECT_EQ(Send(kList, LB_GETCURSEL), LB_ERR);
  // Setting the selection by message does not notify; keys do.
  m_seen.notifications.clear();
  EXPECT_EQ(Send(kList, LB_SETCURSEL, 0), 0);
  EXPECT_TRUE(m_seen.notifications.empty());
  SetFocus(GetDlgItem(m_dlg, kList));
  // Cleared a second time because taking the focus can itself send a notice.
  m_seen.notifications.clear();
  Tap(VK_DOWN);
  Pump();
  EXPECT_EQ(Send(kList, LB_GETCURSEL), 1);
  EXPECT_EQ(std::count(m_seen.notifications.begin(), m_seen.notifications.end(), LBN_SELCHANGE), 1);
  // End goes from item 1 to 2 and is the second change; Down then has nowhere to go and must stay
  // silent, so the count ends at 2.
  Tap(VK_END);
  Tap(VK_DOWN);  // stays on the last item: no second change
  Pump();
  EXPECT_EQ(Send(kList, LB_GETCURSEL), 2);
  EXPECT_EQ(std::count(m_seen.notifications.begin(), m_seen.notifications.end(), LBN_SELCHANGE), 2);
  // The arrows stayed in the list: the dialog manager did not move the focus.
  EXPECT_EQ(FocusId(), kList);

  char text[32];
  // The answer is the length without the ending null: seven letters, the tab and the digit make 9.
  // LB_GETTEXT is given no buffer size, so the buffer must be large enough for the item.
  EXPECT_EQ(Send(kList, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 9);
  EXPECT_STREQ(text, "Charlie\t3");
  // A start index of -1 searches from the top. The exact search ignores case but needs the whole
  // text, tab included; LB_FINDSTRING on the next line is content with a prefix.
  EXPECT_EQ(Send(kList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("bravo\t2")), 1);
  EXPECT_EQ(Send(kList, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Ch")), 2);
  const int stops[] = {40};
  EXPECT_TRUE(Send(kList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)));
  // Deleting an item before the selection moves the selection with its item.
  EXPECT_EQ(Send(kList, LB_DELETESTRING, 0), 2);
  // "Charlie" was selected at index 2 and now stands at 1, with the selection still on it.
  EXPECT_EQ(Send(kList, LB_GETCURSEL), 1);
  EXPECT_EQ(Send(kList, LB_GETITEMDATA, 0), 1670);
  EXPECT_EQ(Send(kList, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(text)), LB_ERR);
  // An index past the end is answered with LB_ERR and also clears the selection, as the next line
  // checks.
  EXPECT_EQ(Send(kList, LB_SETCURSEL, 9), LB_ERR);
  EXPECT_EQ(Send(kList, LB_GETCURSEL), LB_ERR);
}

TEST_F(DialogTest, AMultipleSelectionListBoxTogglesItems) {
  // No dialog is created in this test, so the classes are registered by hand before CreateWindowEx
  // asks for them by name.
  RegisterStandardControls();
  HWND parent = CreateWindowEx(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND list = CreateWindowEx(0, "listbox", "", WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, 0, 0, 100, 100, parent, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  for (const char* item : {"a", "b", "c"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // LB_SETSEL takes the on/off flag in wParam and the index in lParam, the other way round from
  // messages that have the index in wParam.
  SendMessage(list, LB_SETSEL, TRUE, 0);
  SendMessage(list, LB_SETSEL, TRUE, 2);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
  int items[3] = {};
  // The answer is the number of indices written, in rising order: items becomes {0, 2, 0}, and the
  // last 0 is only the initial value.
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 3, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[1], 2);
  SetFocus(list);
  Tap(VK_SPACE);  // the caret is on item 0
  // The list sits on a plain popup, so the queue is emptied without IsDialogMessage. Item 0 was
  // selected, so Space turns it off.
  host::PumpMessages();
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 0, 0), 0);
  // LB_SETCURSEL belongs to single-selection lists; a multiple-selection one has to refuse it.
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 0, 0), LB_ERR);
  DestroyWindow(parent);
}

// A visible control of the class on a popup of its own, 100 by 100; the popup is the caller's to
// destroy.
HWND ControlOnPopup(const char* className, DWORD style, HWND* popup) {
  RegisterStandardControls();
  *popup = CreateWindowEx(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // The popup is stored before the control is made, so the caller has a popup to destroy even when
  // this returns null. Destroying the popup takes the control with it.
  return CreateWindowEx(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, *popup, nullptr, nullptr,
                        nullptr);
}

// The list box's messages on a single-selection list of "Alpha", "Bravo", "Charlie", in order:
// each row's answer, with the index and selection rules at their edges.
TEST_F(DialogTest, TheListBoxMessageRows) {
  HWND parent = nullptr;
  HWND list = ControlOnPopup("listbox", 0, &parent);
  ASSERT_NE(list, nullptr);
  for (const char* item : {"Alpha", "Bravo", "Charlie"})
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // Filled by the one LB_GETITEMRECT row that succeeds. The row after it passes the same rectangle
  // with a bad index, so the checks after the loop also show that a refused call leaves it alone.
  RECT rect{};
  // The rows build on one another: LB_SELECTSTRING finds "Bravo" by the prefix "br" in any case
  // and selects 1, LB_SETCARETINDEX moves the selection to 2, and deleting item 0 brings it back
  // to 1. Top index 1 and item height 20 set the rectangle checked at the end.
  struct Row {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
  } rows[] = {
      {LB_GETCOUNT, 0, 0, 3},
      {LB_GETTEXTLEN, 2, 0, 7},
      {LB_GETTEXTLEN, 3, 0, LB_ERR},
      {LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("br"), 1},
      {LB_GETCURSEL, 0, 0, 1},
      {LB_GETSEL, 1, 0, 1},
      {LB_GETSEL, 0, 0, 0},
      {LB_GETCARETINDEX, 0, 0, 1},
      {LB_SETCARETINDEX, 2, 0, 0},  // moves the single selection too
      {LB_GETCURSEL, 0, 0, 2},
      {LB_SETCARETINDEX, 3, 0, LB_ERR},
      {LB_SETSEL, TRUE, 0, LB_ERR},  // multiple selection only
      {LB_GETSELCOUNT, 0, 0, LB_ERR},
      {LB_SETTOPINDEX, 1, 0, 0},
      {LB_GETTOPINDEX, 0, 0, 1},
      {LB_SETTOPINDEX, 3, 0, LB_ERR},
      {LB_SETITEMHEIGHT, 0, 0, LB_ERR},
      {LB_SETITEMHEIGHT, 0, 256, LB_ERR},
      {LB_SETITEMHEIGHT, 0, 20, 0},
      {LB_GETITEMHEIGHT, 0, 0, 20},
      {LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect), 1},
      {LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&rect), LB_ERR},
      {LB_GETITEMRECT, 0, 0, LB_ERR},
      {WM_GETDLGCODE, 0, 0, DLGC_WANTARROWS | DLGC_WANTCHARS},
      {WM_ERASEBKGND, 0, 0, 1},
      {LB_DELETESTRING, 3, 0, LB_ERR},
      {LB_DELETESTRING, 0, 0, 2},
      {LB_GETCURSEL, 0, 0, 1},  // follows its item
      {LB_RESETCONTENT, 0, 0, 0},
      {LB_GETCURSEL, 0, 0, LB_ERR},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SendMessage(list, row.message, row.wParam, row.lParam), row.answer)
        << std::hex << row.message << std::dec << " " << row.wParam;
  }
  // Item 2, with item 1 at the top: one row down.
  EXPECT_EQ(rect.top, 20);
  // The top is (2 - 1) * 20 = 20, and one item height further gives 40.
  EXPECT_EQ(rect.bottom, 40);
  DestroyWindow(parent);
}

TEST_F(DialogTest, TheChildWalkSeesTheStandardClassesInTemplateOrder) {
  host::CDialogTemplate t;
  t.m_dwStyle = WS_POPUP | WS_VISIBLE;
  t.m_cx = 200;
  t.m_cy = 120;
  const std::vector<std::string> classes = {"static", "button", "edit", "listbox", "systreeview32", "msctls_trackbar32",
                                            "msctls_progress32", "scrollbar"};
  int id = 100;
  for (const auto& c : classes) {
    // Ids count up from 100 with the template order, so eight classes end at 107. Rows are 12
    // units apart and 10 high, which keeps the controls from overlapping.
    t.m_controls.push_back(Control(c.c_str(), id, 5, 5 + (id - 100) * 12, 80, 10, "", 0));
    ++id;
  }
  // A null dialog procedure is allowed: the dialog then has the default handling alone.
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  std::vector<std::string> seen;
  std::vector<int> ids;
  // Walks the siblings from the first child on. Creation order has to be kept here, because the
  // walk is compared with the template order, and the class names must come back in the same
  // letter case.
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[101];
    GetClassName(c, name, sizeof name);
    seen.push_back(name);
    ids.push_back(GetDlgCtrlID(c));
  }
  EXPECT_EQ(seen, classes);
  EXPECT_EQ(ids.front(), 100);
  EXPECT_EQ(ids.back(), 107);
  // Sizes are dialog units scaled by the fixed base units.
  RECT rc;
  GetWindowRect(GetDlgItem(dlg, 100), &rc);
  // 80 units across are 80 * 6 / 4 = 120 pixels; 10 down are 10 * 13 / 8 = 16.25, cut to 16. The
  // static has no border that could add to this.
  EXPECT_EQ(rc.right - rc.left, 120);
  EXPECT_EQ(rc.bottom - rc.top, 16);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, TabRunsThroughTheControlsOfAPageInsideTheDialog) {
  host::CDialogTemplate outer = FormTemplate();
  outer.m_controls = {Control("button", IDOK, 5, 60, 50, 14, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON)};
  HWND dlg = CreateDialogIndirectParam(nullptr, &outer, nullptr, FormProc, 0);
  ASSERT_NE(dlg, nullptr);
  host::CDialogTemplate page;
  page.m_dwStyle = WS_CHILD | WS_VISIBLE | DS_CONTROL;
  page.m_cx = 100;
  page.m_cy = 50;
  page.m_controls = {Control("edit", 31, 5, 5, 60, 12, "", WS_TABSTOP | WS_BORDER),
                     Control("edit", 32, 5, 20, 60, 12, "", WS_TABSTOP | WS_BORDER)};
  // The page becomes a child window of the dialog, created after OK and so behind it in the Tab
  // order.
  HWND child = CreateDialogIndirectParam(nullptr, &page, dlg, nullptr, 0);
  ASSERT_NE(child, nullptr);
  // The template does not ask for this style. It is what makes the Tab search go into the page
  // instead of treating it as one control.
  EXPECT_TRUE(GetWindowLong(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  SetFocus(GetDlgItem(dlg, IDOK));
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    // The message is built by hand and handed over directly, without the queue. It has to name the
    // control that has the focus now, so GetFocus is read anew in every round.
    MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessage(dlg, &msg));
    order.push_back(FocusId());
  }
  EXPECT_EQ(order, (std::vector<int>{31, 32, IDOK}));
  // Esc in the page's edit is the outer dialog's Cancel.
  SetFocus(GetDlgItem(child, 32));
  MSG esc{GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessage(dlg, &esc));
  INT_PTR result = 0;
  // The outer dialog has no Cancel button, yet Esc still yields the IDCANCEL command, which
  // FormProc turns into EndDialog. On a modeless dialog that only hides it and keeps the code, so
  // the result can be read until DestroyWindow.
  EXPECT_TRUE(host::IsDialogEnded(dlg, &result));
  EXPECT_EQ(result, IDCANCEL);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, BadTemplatesFailWithAnError) {
  host::CDialogTemplate t = FormTemplate();
  // The control is last, so the ones before it are valid: one unknown class makes the whole dialog
  // fail.
  t.m_controls.push_back(Control("customlist", 5, 0, 0, 10, 10, "", 0));
  EXPECT_EQ(CreateDialogIndirectParam(nullptr, &t, nullptr, FormProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A modal call reports failure as -1, which cannot be mistaken for a button id. The error is
  // read right after, before another call can replace it.
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(64000), nullptr, FormProc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_FALSE(EndDialog(nullptr, IDOK));
}

TEST_F(DialogTest, TheMessageBoxShowsItsButtonTextsAndEscAnswersNo) {
  std::string yes, no, text;
  // One script serves two boxes: this step answers the first MessageBox, and the Enter step waits
  // for the second. The texts are copied out here because the box is gone by the time they are
  // compared.
  CScript script({[&] {
                    HWND box = GetActiveWindow();
                    char buffer[64];
                    GetDlgItemText(box, IDYES, buffer, sizeof buffer);
                    yes = buffer;
                    GetDlgItemText(box, IDNO, buffer, sizeof buffer);
                    no = buffer;
                    GetWindowText(box, buffer, sizeof buffer);
                    text = buffer;
                    Tap(VK_ESCAPE);
                  },
                  [&] { Tap(VK_RETURN); }});
  // A Yes/No box has no Cancel button, so Esc has to come back as IDNO.
  EXPECT_EQ(MessageBox(nullptr, "Overwrite the file?", "Save", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(yes, "Yes");
  EXPECT_EQ(no, "No");
  EXPECT_EQ(text, "Save");
  // Enter presses the default button (the first unless MB_DEFBUTTON2).
  EXPECT_EQ(MessageBox(nullptr, "Continue?", "Run", MB_OKCANCEL), IDOK);
}

}  // namespace

namespace {

// A dialog with a tree whose expanding notices it refuses while asked to.
struct CTreeSeen {
  bool refuse = false;
  std::vector<UINT> actions;  // the expanding notices' actions
};

// Answers only the expanding notice; other messages get FALSE and with it the default handling.
// Before WM_INITDIALOG has stored the pointer there is nowhere to record, so notices that early
// are left to the default too.
INT_PTR TreeProc(HWND hDlg, UINT message, WPARAM, LPARAM lParam) {
  auto* seen = reinterpret_cast<CTreeSeen*>(GetWindowLongPtr(hDlg, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(hDlg, DWLP_USER, lParam);
    return TRUE;
  }
  if (message != WM_NOTIFY || !seen) return FALSE;
  const auto* notice = reinterpret_cast<const NMTREEVIEW*>(lParam);
  if (notice->hdr.code != TVN_ITEMEXPANDING) return FALSE;
  // Recorded before the answer is chosen, so refused attempts show up in the list as well.
  seen->actions.push_back(notice->action);
  // The answer to the tree goes through DWLP_MSGRESULT, where TRUE refuses the change. The TRUE
  // returned below only says that the message was handled; returning the refusal itself would not
  // reach the tree as an answer.
  SetWindowLongPtr(hDlg, DWLP_MSGRESULT, seen->refuse ? TRUE : FALSE);
  return TRUE;
}

// The relations TVM_GETNEXTITEM answers on a tree of A (children A1, A2) and B, A open, and the
// arrow keys' steps over it.
TEST_F(DialogTest, TheTreeViewRelationRows) {
  HWND parent = nullptr;
  HWND tree = ControlOnPopup("SysTreeView32", 0, &parent);
  ASSERT_NE(tree, nullptr);
  // Inserts one item under the given parent and gives back its handle. The cast is needed because
  // pszText is not const, the same struct also serving to read texts.
  const auto add = [&](HTREEITEM under, const char* text, HTREEITEM after = TVI_LAST) {
    TVINSERTSTRUCT insert{};
    insert.hParent = under;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  };
  // The items go in out of order on purpose: A is put before B with TVI_FIRST, and TVI_SORT places
  // A1 before A2 by its text. The rows then tell tree order from insertion order.
  HTREEITEM b = add(TVI_ROOT, "B");
  HTREEITEM a = add(TVI_ROOT, "A", TVI_FIRST);
  HTREEITEM a2 = add(a, "A2");
  HTREEITEM a1 = add(a, "A1", TVI_SORT);
  // With A open the visible order is A, A1, A2, B. Closed, its children would drop out of it and
  // the row from B back to A2 could not hold.
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
  struct Row {
    UINT code;
    HTREEITEM from;
    HTREEITEM answer;
  } rows[] = {
      {TVGN_ROOT, nullptr, a},
      {TVGN_CHILD, TVI_ROOT, a},
      {TVGN_CHILD, a, a1},
      {TVGN_CHILD, a1, nullptr},
      {TVGN_NEXT, a, b},
      {TVGN_NEXT, b, nullptr},
      {TVGN_PREVIOUS, a2, a1},
      {TVGN_PREVIOUS, a1, nullptr},
      {TVGN_PARENT, a2, a},
      {TVGN_PARENT, a, nullptr},
      {TVGN_NEXTVISIBLE, a2, b},
      {TVGN_PREVIOUSVISIBLE, b, a2},
      {TVGN_PREVIOUSVISIBLE, a, nullptr},
      {TVGN_CARET, nullptr, nullptr},
      {TVGN_NEXT, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(
        reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, row.code, reinterpret_cast<LPARAM>(row.from))),
        row.answer)
        << row.code;
  }
  // The count takes in items at every depth, the two children as well as A and B.
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 4);
  const auto caret = [&] { return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); };
  // The keys from A: down to A1, end to B, left from B nowhere, home to A, left closes A, right
  // opens it, right again steps into A1 and left steps out to A.
  struct Key {
    WPARAM key;
    HTREEITEM caret;
  } keys[] = {{VK_DOWN, a}, {VK_DOWN, a1}, {VK_END, b},    {VK_LEFT, b}, {VK_HOME, a},
              {VK_LEFT, a}, {VK_RIGHT, a}, {VK_RIGHT, a1}, {VK_LEFT, a}};
  // Nothing is selected at first, as the TVGN_CARET row showed, so the first Down lands on A. Keys
  // are sent straight to the tree, which needs no focus for them.
  for (const Key& k : keys) {
    SendMessage(tree, WM_KEYDOWN, k.key, 0);
    EXPECT_EQ(caret(), k.caret) << k.key;
  }
  DestroyWindow(parent);
}

TEST_F(DialogTest, ATreeItemStaysAsItIsWhenItsParentRefusesTheExpandingNotice) {
  constexpr int kTree = 12;
  host::CDialogTemplate t = FormTemplate();
  t.m_controls = {Control("SysTreeView32", kTree, 7, 7, 140, 70, "", WS_TABSTOP | WS_BORDER)};
  CTreeSeen seen;
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, TreeProc, reinterpret_cast<LPARAM>(&seen));
  ASSERT_NE(dlg, nullptr);
  HWND tree = GetDlgItem(dlg, kTree);
  TVINSERTSTRUCT insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<char*>("Mainfall");
  auto* parent = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  // The struct is used again with the new item as parent. The child is there because an item
  // without children has nothing to expand.
  insert.hParent = parent;
  insert.item.pszText = const_cast<char*>("Blade On Ground");
  SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
  // Asks the tree for the item's current state, so the checks see what the tree really did and not
  // what the procedure answered.
  const auto expanded = [&] {
    TVITEM item{};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = parent;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    return (item.state & TVIS_EXPANDED) != 0;
  };
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  EXPECT_TRUE(expanded());
  seen.refuse = true;
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(parent));
  // Makes the item the caret, which the Left key acts on.
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(parent));
  SendMessage(tree, WM_KEYDOWN, VK_LEFT, 0);
  // One check for both refused attempts, the message and the key: had either one gone through, the
  // item would be closed.
  EXPECT_TRUE(expanded());
  seen.refuse = false;
  SendMessage(tree, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_FALSE(expanded());
  // The four notices are the expansion, the refused collapse by message, the refused Left and the
  // Left that was let through. Both ways of closing must ask the parent first.
  EXPECT_EQ(seen.actions, (std::vector<UINT>{TVE_EXPAND, TVE_COLLAPSE, TVE_COLLAPSE, TVE_COLLAPSE}));
  DestroyWindow(dlg);
}

}  // namespace
