/*
 * Runs sheets, dialogs and child-control layout against real windows on a simulated toolkit
 * screen. The sheet and dialog tests take their templates from a resource module built in memory,
 * which the fixture installs before each test. DoModal blocks, so those tests hand a lambda to
 * CInsideModalLoop first; it acts on the open window, stores what it sees in locals and must close
 * the window itself. The expectations are then checked after DoModal has returned. The page
 * scaling tests need no templates and build their own window with two children.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

using ui::testing::CInsideModalLoop;
using ui::testing::MakeControl;

namespace {

constexpr UINT kFirst = 300;
constexpr UINT kSecond = 301;
constexpr UINT kMissing = 399;

// String 7 is the sheet title, and the two page templates differ only in number and caption.
// kMissing is left out on purpose, so that a page can ask for a template that is not there.
std::shared_ptr<host::CResourceModule> Resources() {
  auto page = [](UINT id, const char* caption) {
    return ui::testing::MakePageTemplate(id, 200, 100, caption,
                                         {MakeControl("edit", 11, 80, 8, 60, 12, "1.0", WS_TABSTOP)});
  };
  return ui::testing::MakeResourceModule({{7, "Mast"}}, {page(kFirst, "Mast Setup"), page(kSecond, "Mast Limits")});
}

// A page whose answers the tests switch through public members while the sheet is open. With the
// defaults it lets the user leave and cancel.
class CPage : public CQM_PropertyPage {
 public:
  explicit CPage(UINT id) : CQM_PropertyPage(id) {}
  // The flag is tested first, so a refusing page never reaches the base class's own handling.
  bool OnKillActive() override { return m_bMayLeave && CQM_PropertyPage::OnKillActive(); }
  bool OnQueryCancel() override { return m_bMayCancel; }
  // Only a first argument of 5 gets the set answer; other queries get 0.
  LRESULT OnQuerySiblings(WPARAM a, LPARAM) override { return a == 5 ? m_nAnswer : 0; }
  bool m_bMayLeave = true;
  bool m_bMayCancel = true;
  LRESULT m_nAnswer = 0;
};

class SoftkeySheetWords : public ::testing::Test {
 protected:
  void SetUp() override { host::SetCurrentResourceModule(Resources()); }
  void TearDown() override {
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
  }
  // As a member it is built before SetUp and destroyed after TearDown, so the screen outlives the
  // resource module's use.
  ui::testing::CToolkitScreen m_screen{2};
};

// The English title comes from the program's built-in resources, which do not hold the test's
// templates: a page then goes by its number.
TEST_F(SoftkeySheetWords, APageWithoutABuiltInTemplateIsTitledByItsNumber) {
  CPage missing(kMissing);
  EXPECT_EQ(missing.GetTitle(), "IDD#399");
}

TEST_F(SoftkeySheetWords, ASheetRefusesToLeaveOrCancelWhenItsPageSaysNo) {
  CQM_SoftkeyPropertySheet sheet(7, nullptr);
  // stranger has the same template number as first but is never added, so the sheet has to tell
  // pages apart by object, not by number.
  CPage first(kFirst), second(kSecond), stranger(kFirst);
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  EXPECT_EQ(sheet.GetIdentity().m_eKind, eWindowKindPropertySheet);
  std::string title, pageText;
  // The start value -1 is neither TRUE nor FALSE, so the checks below fail if the lambda never
  // ran.
  BOOL refused = -1, notListed = -1, moved = -1;
  LRESULT siblings = -1;
  bool stillOpen = false;
  CTraceCapture trace;
  CInsideModalLoop inside([&] {
    char text[64] = {};
    ::GetWindowText(sheet.m_hWnd, text, sizeof text);
    title = text;
    ::GetWindowText(first.m_hWnd, text, sizeof text);
    pageText = text;
    first.m_bMayLeave = false;
    // The first page is active and refuses to be left, so the move to index 1 must fail.
    refused = sheet.SetActivePage(1);
    notListed = sheet.SetActivePage(&stranger);
    first.m_bMayLeave = true;
    moved = sheet.SetActivePage(&second);
    // The first page answers 0 and the second 9, so the 9 expected below can only come from the
    // second page.
    first.m_nAnswer = 0;
    second.m_nAnswer = 9;
    siblings = sheet.QuerySiblings(5, 0);
    // The second page is active by now, so it is the one asked about cancelling. SendMessage
    // returns only after the sheet has handled the command, so the window can be checked straight
    // away.
    second.m_bMayCancel = false;
    ::SendMessage(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    stillOpen = ::IsWindow(sheet.m_hWnd) && ::IsWindowVisible(sheet.m_hWnd);
    // With the refusal lifted, the next cancel closes the sheet and lets DoModal return.
    second.m_bMayCancel = true;
    ::SendMessage(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(title, "Mast");
  EXPECT_EQ(pageText, "Mast");  // a page's text is its sheet's
  EXPECT_EQ(refused, FALSE);
  EXPECT_EQ(notListed, FALSE);
  EXPECT_EQ(moved, TRUE);
  EXPECT_EQ(siblings, 9);
  EXPECT_TRUE(stillOpen);
  // The English title is that of page 300, the page shown on opening, although page 301 was active
  // at the end.
  EXPECT_TRUE(trace.Contains("Entered Dialog: \"Mast\"    English: \"IDD#300\""));
}

class CClosingDialog : public CQM_SoftkeyDialog {
 public:
  CClosingDialog() : CQM_SoftkeyDialog(kSecond, nullptr) {}
};

// Unlike the sheet above, which is titled by string 7, the dialog is titled by its template's
// caption. The result 8 sets Close apart from IDOK (1) and IDCANCEL (2).
TEST_F(SoftkeySheetWords, ASoftkeyDialogTakesItsCaptionAndCloseEndsWith8) {
  CClosingDialog dialog;
  std::string title;
  CInsideModalLoop inside([&] {
    char text[64] = {};
    ::GetWindowText(dialog.GetDialogSheet().m_hWnd, text, sizeof text);
    title = text;
    dialog.Close();
  });
  EXPECT_EQ(dialog.DoModal(), 8);
  EXPECT_EQ(title, "Mast Limits");
  EXPECT_EQ(dialog.GetDialogSheet().GetIdentity().m_eKind, eWindowKindSoftkeyDialog);
}

class CCountingWindow : public CWnd {
 public:
  // Counts messages that are dispatched to the window, not those merely posted, then leaves the
  // handling to the base class.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) ++m_nCommands;
    if (message == WM_USER + 5) ++m_nOthers;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int m_nCommands = 0, m_nOthers = 0;
};

TEST_F(SoftkeySheetWords, PumpingADialogsMessagesDropsItsQueuedCommands) {
  // One command is queued before the ordinary message and one after it, so the pump must drop
  // commands at both places and still deliver what lies between.
  CCountingWindow window;
  window.CreateEx(0, nullptr, "Busy", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
  ::PostMessage(window.m_hWnd, WM_COMMAND, IDOK, 0);
  ::PostMessage(window.m_hWnd, WM_USER + 5, 0, 0);
  ::PostMessage(window.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  PumpDialogMessages(&window);
  EXPECT_EQ(window.m_nCommands, 0);
  EXPECT_EQ(window.m_nOthers, 1);
  MSG msg;
  // An empty queue shows that the commands were taken out and dropped, not left for a later loop.
  EXPECT_FALSE(::PeekMessage(&msg, window.m_hWnd, 0, 0, PM_NOREMOVE));
  window.DestroyWindow();
}

}  // namespace

namespace {

// A plain window with an edit and a picture static at the given pixel rectangles.
struct CScaledPage {
  // The rectangles are in the page's client coordinates; CreateWindowEx wants a position and a
  // size, hence the subtractions.
  explicit CScaledPage(const RECT& edit, const RECT& picture) {
    m_page.CreateEx(0, nullptr, "Page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
    m_edit = ::CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, edit.left, edit.top, edit.right - edit.left,
                              edit.bottom - edit.top, m_page.m_hWnd, nullptr, nullptr, nullptr);
    m_picture = ::CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, picture.left, picture.top,
                                 picture.right - picture.left, picture.bottom - picture.top, m_page.m_hWnd, nullptr,
                                 nullptr, nullptr);
  }
  // Destroying the page also destroys its two children.
  ~CScaledPage() { m_page.DestroyWindow(); }
  // GetWindowRect answers in screen coordinates; converting them to the page's client area makes
  // the result comparable with the rectangles given to the constructor.
  CRect Rect(HWND child) {
    CRect rect;
    ::GetWindowRect(child, &rect);
    m_page.ScreenToClient(&rect);
    return rect;
  }
  CWnd m_page;
  HWND m_edit;
  HWND m_picture;
};

TEST(PageScaling, ControlsGrowByTheBoxFactorsAndPicturesKeepTheirSizeAroundTheirScaledCentre) {
  struct Case {
    LONG type;
    CRect edit, picture;  // expected
  };
  // Edit (11, 7)-(61, 19), picture (10, 10)-(30, 30), 20 x 20.
  const Case cases[] = {
      {2, CRect(12, 7, 67, 20), CRect(12, 12, 32, 32)},    // 1.1 across and down
      {3, CRect(19, 14, 109, 38), CRect(26, 30, 46, 50)},  // 1.8 across, 2.0 down
  };
  // For type 3 the edit's left edge is 11 * 1.8 = 19.8, cut to 19, and its top 7 * 2.0 = 14. The
  // picture's centre (20, 20) moves to (36, 40); taking off half of its unchanged 20 x 20 size
  // gives (26, 30).
  for (const Case& c : cases) {
    ui::testing::CToolkitScreen screen(c.type);
    // The slot is filled before ApplyDialogFont, because the page and its controls are expected to
    // end up with the font of slot 2.
    ASSERT_TRUE(SetFontFromSpec(2, "Tahoma:12:0:0:0"));
    CScaledPage page(RECT{11, 7, 61, 19}, RECT{10, 10, 30, 30});
    ApplyDialogFont(&page.m_page);
    EXPECT_EQ(page.Rect(page.m_edit), c.edit) << c.type;
    EXPECT_EQ(page.Rect(page.m_picture), c.picture) << c.type;
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessage(page.m_edit, WM_GETFONT, 0, 0)), GetFontSlot(2));
    EXPECT_EQ(reinterpret_cast<HFONT>(page.m_page.SendMessage(WM_GETFONT)), GetFontSlot(2));
  }
}

TEST(PageScaling, CentringMovesTheGroupToTheMiddleLessThreePixelsAndDownByTheGiven) {
  ui::testing::CToolkitScreen screen(2);
  CScaledPage page(RECT{11, 7, 61, 19}, RECT{100, 40, 120, 60});
  CRect client;
  page.m_page.GetClientRect(&client);
  CentreChildControls(&page.m_page, 7);
  // The group runs from 11 to 120 (109 wide).
  const int left = (client.Width() - 109) / 2 - 3;
  // The client area is 400 wide, so left is 291 / 2 = 145, less 3, which is 142. The edit moves
  // from 11 to 142 and from 7 down to 14; the picture keeps its distance of 100 - 11 = 89 from the
  // edit.
  EXPECT_EQ(page.Rect(page.m_edit), CRect(left, 14, left + 50, 26));
  EXPECT_EQ(page.Rect(page.m_picture), CRect(left + 89, 47, left + 109, 67));
}

}  // namespace
