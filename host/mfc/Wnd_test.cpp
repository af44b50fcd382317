/*
 * Runs the window, dialog, control, drawing and application classes through real message traffic
 * and checks object bindings, the messages received and the pixels on the test screen. Dialogs
 * come from templates built in code. Modal ones are worked by a script that runs while DoModal
 * blocks; modeless ones get injected keys and a pump run by hand. Small subclasses override
 * handlers to record what reached them, and the tests compare those records. Input state and
 * temporary window objects outlast a single test, so the fixture clears them.
 */
#include "host/mfc/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <optional>
#include "host/dialog/testing/DialogTesting.h"
#include "host/mfc/Ctrls.h"
#include "host/mfc/Dialog.h"
#include "host/mfc/FrameWnd.h"
#include "host/mfc/WinApp.h"
#include "host/testing/ScreenSize.h"

using host::testing::Control;
using host::testing::CScript;
using host::testing::Tap;

namespace {

// Fixes position, size and font so that a test states only its style and controls. The control
// list is taken by value and moved into the template.
host::CDialogTemplate Template(DWORD style, std::vector<host::CDialogControl> controls) {
  host::CDialogTemplate t;
  t.m_dwStyle = style;
  t.m_x = 10;
  t.m_y = 10;
  t.m_cx = 150;
  t.m_cy = 80;
  t.m_strCaption = "Test";
  t.m_strFontName = "Tahoma";
  t.m_nPointSize = 8;
  t.m_controls = std::move(controls);
  return t;
}

class MfcTest : public ::testing::Test {
 protected:
  // An optional delays the 320 by 240 screen until SetUp. It goes with the fixture object, so it
  // still exists while TearDown runs.
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    host::ResetInputState();
  }
  void TearDown() override {
    // FromHandle keeps the temporary objects it makes for unbound windows, so they are dropped
    // here before the next test looks up handles.
    host::DeleteTempMaps();
    host::ResetInputState();
  }
};

// A static that paints itself red.
class CRedStatic : public CStatic {
 public:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 0, 0));
    // Proves that the paint handler ran, which a red pixel alone would not show.
    ++m_nPaints;
  }
  int m_nPaints = 0;
};

class CRedDialog : public CDialog {
 public:
  // The template's controls exist by the time this runs, so static 30 can be bound here. The
  // result is kept in a member because the test can only look at it after DoModal returns.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_bSubclassed = m_static.SubclassDlgItem(30, this);
    return TRUE;
  }
  CRedStatic m_static;
  BOOL m_bSubclassed = FALSE;
};

// The pixel and the bindings are sampled inside the script, because the windows no longer exist
// once DoModal has returned.
TEST_F(MfcTest, ASubclassedTemplateStaticDrawsItselfInAModalDialog) {
  const host::CDialogTemplate t =
      Template(WS_POPUP | WS_CAPTION | WS_VISIBLE, {Control("static", 30, 10, 10, 40, 20, "CLASS=Red", SS_LEFT),
                                                    Control("button", IDOK, 90, 60, 50, 14, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP)});
  CRedDialog dialog;
  dialog.InitModalIndirect(&t);
  COLORREF centre = 0;
  bool bound = false;
  CScript script({[&] {
                    RECT rc;
                    ::GetWindowRect(dialog.m_static.m_hWnd, &rc);
                    // GetWindowRect gives screen coordinates, which is what the screen image is
                    // indexed by, so the centre needs no conversion.
                    centre = host::GetScreen().GetPixelColour((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
                    // The permanent lookup finds attached objects and makes no temporary, so
                    // equality here means a true binding.
                    bound = CWnd::FromHandlePermanent(dialog.m_static.m_hWnd) == &dialog.m_static &&
                            CWnd::FromHandlePermanent(dialog.m_hWnd) == &dialog;
                    // Return presses the default button, whose id IDOK becomes the result of
                    // DoModal.
                    Tap(VK_RETURN);
                  }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_bSubclassed);
  EXPECT_TRUE(bound);
  EXPECT_GT(dialog.m_static.m_nPaints, 0);
  EXPECT_EQ(centre, RGB(255, 0, 0));
  // The window is gone and the objects are unbound.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_static.m_hWnd, nullptr);
}

// No template is registered under this id, so DoModal fails before a window is made and returns
// -1, which differs from any button's id.
TEST_F(MfcTest, AMissingTemplateGivesMinusOne) {
  CDialog dialog(64001);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// A list that handles its own selection changes.
class CReflectingList : public CListBox {
 public:
  // The control sees its own notification before the parent does. TRUE marks it as handled and
  // keeps it from the dialog's OnCommand; other messages take the base path.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
      ++m_nChanges;
      return TRUE;
    }
    return CListBox::OnChildNotify(message, wParam, lParam, result);
  }
  int m_nChanges = 0;
};

class CListDialog : public CDialog {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The high word of wParam holds the notification code and the low word the control's id.
    if (HIWORD(wParam) == LBN_SELCHANGE) m_changedIds.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  std::vector<int> m_changedIds;
};

// Empties the queue without blocking. Each message is offered to the pre-translation chain first,
// and one that the chain takes is not dispatched. Tab needs this: dispatched directly it would go
// to the focused list instead of moving the focus.
void PumpThroughChain() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!host::PreTranslateChain(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
}

TEST_F(MfcTest, NotificationsAreReflectedToTheControlsObjectFirst) {
  const host::CDialogTemplate t = Template(
      WS_POPUP | WS_VISIBLE, {Control("listbox", 40, 5, 5, 60, 40, "", WS_TABSTOP | LBS_NOTIFY | WS_BORDER),
                              Control("listbox", 41, 70, 5, 60, 40, "", WS_TABSTOP | LBS_NOTIFY | WS_BORDER)});
  CListDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&t));
  CReflectingList reflecting;
  ASSERT_TRUE(reflecting.SubclassDlgItem(40, &dialog));
  // List 41 is left without an object of its own, so GetDlgItem supplies a general one; the cast
  // gives access to the list box calls, which work through its handle.
  auto* plain = static_cast<CListBox*>(dialog.GetDlgItem(41));
  for (const char* item : {"one", "two"}) {
    reflecting.AddString(item);
    plain->AddString(item);
  }
  reflecting.SetItemData(1, 148);
  EXPECT_EQ(reflecting.GetItemData(1), 148u);
  CString text;
  reflecting.GetText(1, text);
  EXPECT_EQ(text, "two");

  reflecting.SetFocus();
  // Nothing is selected yet, so the first Down selects item 0 and gives exactly one change.
  Tap(VK_DOWN);
  PumpThroughChain();
  EXPECT_EQ(reflecting.m_nChanges, 1);
  EXPECT_EQ(reflecting.GetCurSel(), 0);
  // Tab is the dialog's; the plain list's notification reaches the dialog.
  Tap(VK_TAB);
  Tap(VK_DOWN);
  PumpThroughChain();
  EXPECT_EQ(CWnd::GetFocus()->m_hWnd, plain->m_hWnd);
  // Id 40 is absent because the reflecting list consumed its own change; 41 has no handler and
  // goes on to the dialog.
  EXPECT_EQ(dialog.m_changedIds, (std::vector<int>{41}));
  dialog.DestroyWindow();
  // The list object is still alive here, so this checks that destroying the dialog's window
  // unbinds its children's objects as well.
  EXPECT_EQ(reflecting.m_hWnd, nullptr);
}

// The pre-translation chain: a page inside a sheet inside the application.
std::vector<std::string> g_chain;

class CChainApp : public CWinApp {
 public:
  // Returns FALSE even for F2, so recording a key does not stop it.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) g_chain.push_back("app");
    return FALSE;
  }
};

class CPage : public CDialog {
 public:
  // F2 returns before the base class call, so the dialog's own key handling cannot take it and the
  // message moves on to the sheet. Other keys keep their normal dialog handling.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) {
      g_chain.push_back("page");
      return FALSE;
    }
    return CDialog::PreTranslateMessage(msg);
  }
};

class CSheet : public CDialog {
 public:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // DS_CONTROL makes the page a child dialog whose controls work as part of the sheet.
    m_pageTemplate = Template(WS_CHILD | WS_VISIBLE | DS_CONTROL, {Control("edit", 50, 5, 5, 60, 12, "", WS_TABSTOP | WS_BORDER)});
    m_page.CreateIndirect(&m_pageTemplate, this);
    m_page.GetDlgItem(50)->SetFocus();
    // FALSE keeps the focus just given to the edit; TRUE would let the dialog choose its own first
    // control, and F2 would not start inside the page.
    return FALSE;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) {
      g_chain.push_back("sheet");
      return FALSE;
    }
    return CDialog::PreTranslateMessage(msg);
  }
  host::CDialogTemplate m_pageTemplate;
  CPage m_page;
};

TEST_F(MfcTest, MessagesGoThroughPageThenSheetThenApplication) {
  CChainApp app;
  // The record is a global, so entries from an earlier run in the same process must go.
  g_chain.clear();
  const host::CDialogTemplate t = Template(WS_POPUP | WS_CAPTION | WS_VISIBLE, {});
  CSheet sheet;
  sheet.InitModalIndirect(&t);
  int focused = 0;
  // F2 and Escape are separate steps, so F2 has passed along the chain before Escape closes the
  // sheet.
  CScript script({[&] {
                    focused = ::GetDlgCtrlID(::GetFocus());
                    Tap(VK_F2);
                  },
                  [&] { Tap(VK_ESCAPE); }});
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(focused, 50);
  // The order runs from the innermost window outward, and it reaches the application only because
  // both dialogs returned FALSE.
  EXPECT_EQ(g_chain, (std::vector<std::string>{"page", "sheet", "app"}));
}

class CIdleApp : public CWinApp {
 public:
  // TRUE asks for another idle call, FALSE lets the loop wait for a message. Counts 0 and 1 ask
  // for more and count 2 ends the period. The first period posts two messages to wake the loop,
  // the second posts the quit that ends it.
  BOOL OnIdle(LONG count) override {
    CWinApp::OnIdle(count);
    m_counts.push_back(count);
    if (count < 2) return TRUE;
    if (++m_periods == 1) {
      PostThreadMessage(WM_APP, 0, 0);
      PostThreadMessage(WM_APP, 0, 0);
    } else {
      PostQuitMessage(7);
    }
    return FALSE;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Thread messages have no window to be dispatched to, so this is where they can be counted.
    if (msg->message == WM_APP) ++m_threadMessages;
    return FALSE;
  }
  std::vector<LONG> m_counts;
  int m_periods = 0;
  int m_threadMessages = 0;
};

TEST_F(MfcTest, TheRunLoopCallsOnIdleUntilItDeclinesAndEndsOnQuit) {
  CIdleApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxGetThread(), &app);
  EXPECT_EQ(app.Run(), 7);
  // Both posted messages are taken before the loop is idle again, so they start one new period and
  // not two: 0, 1, 2 and then 0, 1, 2.
  EXPECT_EQ(app.m_counts, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(app.m_threadMessages, 2);
}

class CCountingFrame : public CFrameWnd {
 public:
  int OnCreate(LPCREATESTRUCT cs) override {
    ++m_nCreates;
    return CFrameWnd::OnCreate(cs);
  }
  // Leaves out the base call, which would delete the object; the test's frame is a local variable.
  void PostNcDestroy() override { m_bGone = true; }
  int m_nCreates = 0;
  bool m_bGone = false;
};

TEST_F(MfcTest, AFrameIsBoundFromItsFirstMessageAndUnboundWhenDestroyed) {
  CCountingFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 80)));
  // OnCreate can only be counted here if the object was already bound when the creation message
  // arrived.
  EXPECT_EQ(frame.m_nCreates, 1);
  EXPECT_EQ(CWnd::FromHandle(frame.m_hWnd), &frame);
  CString title;
  frame.GetWindowText(title);
  EXPECT_EQ(title, "Main");
  // A window with no object gets a temporary one, the same until the temporaries go.
  HWND bare = CreateWindowEx(0, "static", "bare", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame.m_hWnd, nullptr, nullptr,
                             nullptr);
  CWnd* temporary = CWnd::FromHandle(bare);
  // Looking for a permanent object still finds none, although a temporary one now exists for the
  // handle.
  EXPECT_EQ(CWnd::FromHandlePermanent(bare), nullptr);
  EXPECT_EQ(CWnd::FromHandle(bare), temporary);
  EXPECT_EQ(temporary->GetParent(), &frame);
  EXPECT_TRUE(frame.DestroyWindow());
  EXPECT_TRUE(frame.m_bGone);
  EXPECT_EQ(frame.m_hWnd, nullptr);
  // Child windows are destroyed along with their parent.
  EXPECT_FALSE(::IsWindow(bare));
}

TEST_F(MfcTest, DeviceContextsDrawThroughTheirObjects) {
  // On the heap because this class deletes itself when its window is destroyed.
  CFrameWnd* frame = new CFrameWnd();
  ASSERT_TRUE(frame->Create(nullptr, "Paint", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40)));
  // Lets the frame's first painting finish, so that it cannot cover what is drawn below.
  host::PumpMessages();
  {
    CClientDC client(frame);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&client));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&client, 20, 10));
    EXPECT_EQ(bitmap.GetBitmapSize(), CSize(20, 10));
    // The old bitmap is kept to be put back: the bitmap and font are destroyed before the memory
    // context, and a GDI object must not be deleted while selected.
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, 20, 10, RGB(0, 128, 0));
    CFont font;
    // The size is in tenths of a point, so 80 means 8 points.
    ASSERT_TRUE(font.CreatePointFont(80, "Tahoma"));
    CFont* oldFont = memory.SelectObject(&font);
    EXPECT_GT(memory.GetTextExtent("Grade").cx, 0);
    memory.SelectObject(oldFont);
    client.BitBlt(5, 5, 20, 10, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
  }
  RECT rc;
  ::GetClientRect(frame->m_hWnd, &rc);
  // The copy covers x 5 to 24 and y 5 to 14 of the client area, so (10, 10) lies inside it.
  POINT p{10, 10};
  ::ClientToScreen(frame->m_hWnd, &p);
  EXPECT_EQ(host::GetScreen().GetPixelColour(p.x, p.y), RGB(0, 128, 0));
  frame->DestroyWindow();  // deletes itself
}

TEST_F(MfcTest, TreeSliderAndProgressControlsKeepTheirState) {
  const host::CDialogTemplate t =
      Template(WS_POPUP | WS_VISIBLE, {Control("systreeview32", 60, 5, 5, 80, 50, "", WS_TABSTOP | WS_BORDER),
                                       Control("msctls_trackbar32", 61, 90, 5, 50, 14, "", WS_TABSTOP),
                                       Control("msctls_progress32", 62, 90, 25, 50, 10, "", 0)});
  CDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&t));
  CTreeCtrl tree;
  CSliderCtrl slider;
  CProgressCtrl progress;
  ASSERT_TRUE(tree.SubclassDlgItem(60, &dialog));
  ASSERT_TRUE(slider.SubclassDlgItem(61, &dialog));
  ASSERT_TRUE(progress.SubclassDlgItem(62, &dialog));

  HTREEITEM root = tree.InsertItem("Logging", 0, 1);
  // The two numbers are the normal and the selected image, read back below as 2 and 3.
  HTREEITEM child = tree.InsertItem("Serial", 2, 3, root);
  tree.InsertItem("Bus", 4, 5, root);
  EXPECT_EQ(tree.GetCount(), 3u);
  EXPECT_EQ(tree.GetChildItem(root), child);
  EXPECT_EQ(tree.GetParentItem(child), root);
  EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(child)), "Bus");
  int image = 0, selected = 0;
  ASSERT_TRUE(tree.GetItemImage(child, image, selected));
  EXPECT_EQ(image, 2);
  EXPECT_EQ(selected, 3);
  EXPECT_TRUE(tree.SelectItem(child));  // selecting shows it: its parent expands
  EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), TVIS_EXPANDED);
  tree.SetFocus();
  // Serial is the first child, so Up moves to its parent.
  Tap(VK_UP);
  PumpThroughChain();
  EXPECT_EQ(tree.GetSelectedItem(), root);
  // Deleting the root takes both children with it, so the count falls from 3 to 0 and the
  // selection is cleared.
  EXPECT_TRUE(tree.DeleteItem(root));
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);

  slider.SetRange(0, 10);
  // Beyond the range, so it is held at 10; Left then gives 9.
  slider.SetPos(15);
  EXPECT_EQ(slider.GetPos(), 10);
  slider.SetFocus();
  Tap(VK_LEFT);
  PumpThroughChain();
  EXPECT_EQ(slider.GetPos(), 9);

  progress.SetRange32(0, 200);
  progress.SetPos(150);
  progress.SetStep(100);
  // StepIt returns the position before the step. 150 + 100 = 250 is 50 past the end of 200, hence
  // 50 afterwards.
  EXPECT_EQ(progress.StepIt(), 150);
  EXPECT_EQ(progress.GetPos(), 50);  // past the end it starts again
  int low = -1, high = -1;
  progress.GetRange(low, high);
  EXPECT_EQ(high, 200);
  dialog.DestroyWindow();
}

// A window that records the scroll notifications of its controls.
class CScrollParent : public CFrameWnd {
 public:
  void OnVScroll(UINT code, UINT, CScrollBar* bar) override {
    m_codes.push_back(static_cast<int>(code));
    m_bar = bar;
  }
  // Adding 100 tells horizontal codes from vertical ones in the shared list.
  void OnHScroll(UINT code, UINT, CScrollBar*) override { m_codes.push_back(100 + static_cast<int>(code)); }
  std::vector<int> m_codes;
  CScrollBar* m_bar = nullptr;
};

TEST_F(MfcTest, ScrollBarsAndTrackbarsNotifyTheirParent) {
  CScrollParent parent;
  // The frame is a local variable, so it must not delete itself.
  parent.m_bAutoDelete = false;
  ASSERT_TRUE(parent.Create(nullptr, "Scroll", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 120)));
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_VERT, CRect(180, 0, 196, 100), &parent, 80));
  // Range 0 to 99 with a page of 10 allows positions up to 99 - 10 + 1 = 90, so the requested 95
  // is cut to 90.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
  bar.SetScrollInfo(&si);
  EXPECT_EQ(bar.GetScrollPos(), 90);  // the last position shows the last page
  bar.SetScrollPos(-5);
  EXPECT_EQ(bar.GetScrollPos(), 0);
  // A click on the lower arrow and one on the track below the thumb.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 95));
  // The thumb is near the top after the reset to 0, so y 60 falls on the track below it. No button
  // release is sent: each press gives its action and the end code.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 60));
  EXPECT_EQ(parent.m_codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(parent.m_bar, &bar);

  parent.m_codes.clear();
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 150, 20), &parent, 81));
  slider.SetRange(0, 50);
  slider.SetFocus();
  // Right moves the slider from 0 to 1, and Page Down adds 50 / 5 = 10.
  Tap(VK_RIGHT);
  Tap(VK_NEXT);
  host::PumpMessages();
  EXPECT_EQ(slider.GetPos(), 11);  // a line of 1 and a page of a fifth of the range
  EXPECT_EQ(parent.m_codes, (std::vector<int>{100 + TB_LINEDOWN, 100 + TB_ENDTRACK, 100 + TB_PAGEDOWN, 100 + TB_ENDTRACK}));
  parent.DestroyWindow();
}

TEST_F(MfcTest, AnImageListCutsABitmapIntoImages) {
  CFrameWnd* frame = new CFrameWnd();
  ASSERT_TRUE(frame->Create(nullptr, "Images", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40)));
  CClientDC dc(frame);
  CBitmap strip;
  ASSERT_TRUE(strip.CreateCompatibleBitmap(&dc, 48, 16));
  {
    // The inner block ends the strip's use in a memory context before the image list reads it,
    // since a bitmap can be selected into only one context at a time.
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&strip);
    memory.FillSolidRect(0, 0, 48, 16, RGB(255, 0, 255));  // the mask colour
    // Image 1 spans x 16 to 31 of the strip, so the square lies at 4 to 11 both ways within that
    // image.
    memory.FillSolidRect(20, 4, 8, 8, RGB(0, 0, 200));     // image 1: a blue square
    memory.SelectObject(old);
  }
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 0));
  // Returns the index of the first image added; a strip 48 wide gives 48 / 16 = 3 images.
  EXPECT_EQ(images.Add(&strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(images.GetImageCount(), 3);
  // A white ground makes it visible where the mask leaves pixels untouched.
  dc.FillSolidRect(0, 0, 40, 20, RGB(255, 255, 255));
  EXPECT_TRUE(images.Draw(&dc, 1, CPoint(0, 0), ILD_TRANSPARENT));
  // Valid indexes are 0 to 2, so 3 draws nothing and fails.
  EXPECT_FALSE(images.Draw(&dc, 3, CPoint(0, 0), ILD_TRANSPARENT));
  // (8, 8) is within the blue square; (1, 1) has the mask colour and must stay white.
  POINT inside{8, 8}, outside{1, 1};
  ::ClientToScreen(frame->m_hWnd, &inside);
  ::ClientToScreen(frame->m_hWnd, &outside);
  EXPECT_EQ(host::GetScreen().GetPixelColour(inside.x, inside.y), RGB(0, 0, 200));
  EXPECT_EQ(host::GetScreen().GetPixelColour(outside.x, outside.y), RGB(255, 255, 255));
  frame->DestroyWindow();
}

// An edit that takes digits only: its handler passes the others' messages on by not calling
// Default.
class CDigitEdit : public CEdit {
 public:
  void OnChar(UINT ch, UINT repeat, UINT flags) override {
    if (ch >= '0' && ch <= '9')
      CEdit::OnChar(ch, repeat, flags);
    else
      ++m_nRefused;
  }
  // Adds to the base flags instead of replacing them, so DLGC_HASSETSEL is still reported.
  UINT OnGetDlgCode() override { return CEdit::OnGetDlgCode() | DLGC_WANTTAB; }
  int m_nRefused = 0;
};

TEST_F(MfcTest, AControlMadeByCreateIsBoundAndItsHandlersFilterInput) {
  CFrameWnd* frame = new CFrameWnd();
  ASSERT_TRUE(frame->Create(nullptr, "Keypad", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 60)));
  CDigitEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 100, 25), frame, 70));
  EXPECT_EQ(CWnd::FromHandlePermanent(edit.m_hWnd), &edit);
  EXPECT_EQ(frame->GetDlgItem(70), &edit);
  edit.SetFocus();
  // Going through unsigned char keeps a character above 127 from turning negative.
  for (char ch : std::string("1a2b3")) host::InjectChar(static_cast<unsigned char>(ch));
  host::PumpMessages();
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, "123");
  EXPECT_EQ(edit.m_nRefused, 2);
  EXPECT_TRUE(edit.SendMessage(WM_GETDLGCODE) & DLGC_WANTTAB);
  EXPECT_TRUE(edit.SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL);
  // From 0 to -1 selects the whole text, which GetSel reports as 0 to 3 for "123".
  edit.SetSel(0, -1);
  int from = -1, to = -1;
  edit.GetSel(from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 3);
  frame->DestroyWindow();
  EXPECT_EQ(edit.m_hWnd, nullptr);
}

}  // namespace
