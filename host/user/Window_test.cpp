/*
 * Checks the host's window manager through the Win32 calls that programs make: class registration,
 * creation and destruction, z-order and ownership, window data, frame geometry, visible regions
 * and the default window procedure. The tests share one message log, so those that judge message
 * traffic clear it just before the action they measure and then filter it by window or message.
 * Registered classes and top-level windows also outlive a single call, so the tests destroy the
 * windows they make and unregister the classes they add. ASSERT is used where the following lines
 * could not work without the result, EXPECT elsewhere.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "host/gdi/Gdi.h"
#include "host/gdi/GdiObject.h"
#include "host/gdi/Region.h"
#include "host/gdi/SysColor.h"
#include "host/user/UserHost.h"
#include "host/user/testing/UserTesting.h"

using host::testing::CreateTestWindow;
using host::testing::Log;
using host::testing::SetHandler;
using host::testing::TestClass;

namespace {

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

std::vector<RECT> RegionRects(HRGN rgn) { return host::GetRegionRects(rgn); }

// Compares position by position, so the same area cut up or listed differently counts as
// different. Expected lists must therefore follow the order in which the region reports its
// rectangles, the upper band first.
bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom)
      return false;
  return true;
}

TEST(WindowClass, RegistersOnceByNameWithoutCase) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "Probe";
  wc.cbWndExtra = 8;
  ATOM atom = RegisterClass(&wc);
  ASSERT_NE(atom, 0);
  // Just the letter case of the name changes; the rest of the structure is the one that registered
  // a moment ago, so the refusal can come from the name alone.
  wc.lpszClassName = "PROBE";
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  WNDCLASS info{};
  ASSERT_TRUE(GetClassInfo(nullptr, "probe", &info));
  EXPECT_EQ(info.lpfnWndProc, &PlainProc);
  EXPECT_EQ(info.cbWndExtra, 8);

  // By atom as well as by name; the class cannot go while it has windows.
  HWND hwnd = CreateWindowEx(0, MAKEINTATOM(atom), "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  char name[16];
  // The count leaves out the terminator, and the name comes back as it was registered, not in the
  // spelling of a later lookup.
  EXPECT_EQ(GetClassName(hwnd, name, sizeof name), 5);
  EXPECT_STREQ(name, "Probe");
  EXPECT_FALSE(UnregisterClass("Probe", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClass("Probe", nullptr));
  // With the last window destroyed and the class removed, the name no longer resolves, so creation
  // fails before there is any window to clean up.
  EXPECT_EQ(CreateWindowEx(0, "Probe", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST(WindowLifetime, CreationSendsItsMessagesInOrder) {
  Log().Clear();
  HWND top = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{10, 20, 110, 70});
  ASSERT_NE(top, nullptr);
  // WS_VISIBLE makes creation run through to showing the window, which is why activation and focus
  // end the sequence without a ShowWindow call.
  std::vector<UINT> seen = Log().Messages(top, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                                                WM_ACTIVATE, WM_SETFOCUS});
  std::vector<UINT> expected{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS};
  EXPECT_EQ(seen, expected);
  auto create = Log().Of(top, WM_CREATE);
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), top);
  DestroyWindow(top);
}

TEST(WindowLifetime, MinusOneFromCreateFailsTheCreation) {
  HWND seen = nullptr;
  WNDCLASS wc{};
  wc.lpszClassName = "Refuser";
  // The lambda captures nothing, which is what lets it convert to a plain WNDPROC. It refuses at
  // WM_CREATE, after the window already has a handle, so the half-made window has to be taken down
  // again before the call returns null.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CREATE) return -1;
    return DefWindowProc(h, m, w, l);
  };
  ASSERT_NE(RegisterClass(&wc), 0);
  (void)seen;
  HWND hwnd = CreateWindowEx(0, "Refuser", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(hwnd, nullptr);
  // Nothing of it is left: the class can go.
  EXPECT_TRUE(UnregisterClass("Refuser", nullptr));
}

TEST(WindowLifetime, DestroySendsDestroyDownAndNcDestroyUp) {
  HWND parent = CreateTestWindow(WS_POPUP, RECT{0, 0, 100, 100});
  HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, parent, 7);
  HWND grandchild = CreateTestWindow(WS_CHILD | WS_VISIBLE, RECT{0, 0, 5, 5}, child, 8);
  // Cleared after the three creations, so the log holds just what the destruction sends.
  Log().Clear();
  ASSERT_TRUE(DestroyWindow(parent));
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& m : Log().All())
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.hwnd, m.message);
  // WM_DESTROY reaches a parent while its children still exist. WM_NCDESTROY reaches it after they
  // are gone, so the same chain is walked back from grandchild to parent. Handles are kept beside
  // the messages because the order across windows is what counts here.
  std::vector<std::pair<HWND, UINT>> expected{{parent, WM_DESTROY},       {child, WM_DESTROY},
                                              {grandchild, WM_DESTROY},   {grandchild, WM_NCDESTROY},
                                              {child, WM_NCDESTROY},      {parent, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
}

TEST(WindowLifetime, OnlyTheOwningThreadDestroysAWindow) {
  HWND hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  BOOL result = TRUE;
  DWORD error = 0;
  // The last error is kept per thread, so it must be read inside the thread that made the failing
  // call. Joining at once makes both results readable here, and leaves the window untouched by any
  // other thread when its owner destroys it below.
  std::thread([&] {
    result = DestroyWindow(hwnd);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST(WindowLifetime, AStaleHandleNeverNamesANewWindow) {
  HWND stale = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10});
  ASSERT_TRUE(DestroyWindow(stale));
  EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Each window is destroyed before the next is made, which gives the host every chance to reuse a
  // handle. A set size of 300 shows that the new handles also differ from one another, not just
  // from the stale one.
  std::set<HWND> made;
  for (int i = 0; i < 300; ++i) {
    HWND h = CreateTestWindow(WS_POPUP, RECT{0, 0, 1, 1});
    ASSERT_NE(h, stale);
    made.insert(h);
    DestroyWindow(h);
  }
  EXPECT_EQ(made.size(), 300u);
  EXPECT_FALSE(IsWindow(stale));
  // Sending to a dead handle gives 0 instead of reaching some other window.
  EXPECT_EQ(SendMessage(stale, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST(WindowTree, ChildOrderRelationsAndLookups) {
  HWND dialog = CreateTestWindow(WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0, 0, "Dialog");
  HWND a = CreateTestWindow(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, dialog, 101, 0, "A");
  HWND b = CreateTestWindow(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, dialog, 102, 0, "B");
  HWND c = CreateTestWindow(WS_CHILD, RECT{0, 0, 10, 10}, dialog, 103, 0, "C");
  HWND inner = CreateTestWindow(WS_CHILD, RECT{0, 0, 5, 5}, b, 201);
  // A new window goes on top of its siblings.
  EXPECT_EQ(GetWindow(dialog, GW_CHILD), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), c);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
  // Top to bottom the order goes from c, b, a to a, c, b when a is raised, and to a, b, c when c
  // is sent to the bottom. The zero coordinates and sizes are ignored because of the two SWP
  // flags.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(dialog, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // just below a
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);

  EXPECT_EQ(GetParent(b), dialog);
  EXPECT_EQ(GetParent(dialog), nullptr);
  EXPECT_TRUE(IsChild(dialog, inner));
  EXPECT_FALSE(IsChild(b, a));
  EXPECT_EQ(GetDlgItem(dialog, 102), b);
  EXPECT_EQ(GetDlgItem(dialog, 201), nullptr);  // only direct children
  EXPECT_EQ(GetDlgCtrlID(inner), 201);
  // Visibility needs the style bit on the window and on its ancestors: b has its own bit but
  // dialog does not, while c lacks even its own.
  EXPECT_FALSE(IsWindowVisible(b));  // its parent is hidden
  EXPECT_FALSE(IsWindowVisible(c));

  // The callback cannot capture, so the vector travels through the LPARAM. The walk takes siblings
  // from the top down and goes into the descendants too, so inner follows its parent b. Returning
  // TRUE keeps it going.
  std::vector<HWND> walked;
  EnumChildWindows(
      dialog,
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walked));
  EXPECT_EQ(walked, (std::vector<HWND>{a, c, b, inner}));

  char text[8];
  EXPECT_EQ(GetWindowText(b, text, sizeof text), 1);
  EXPECT_STREQ(text, "B");
  EXPECT_TRUE(SetWindowText(dialog, "Größe"));
  // Lengths count UTF-8 bytes, not letters: five letters, two of which take two bytes each, give
  // 7.
  EXPECT_EQ(GetWindowTextLength(dialog), 7);
  // A short buffer never cuts a UTF-8 sequence.
  char shortBuffer[4];
  // Four bytes leave three for text. "Gr" uses two, and the next letter needs two more, so the
  // copy stops at 2 and not at 3.
  EXPECT_EQ(GetWindowText(dialog, shortBuffer, sizeof shortBuffer), 2);
  EXPECT_STREQ(shortBuffer, "Gr");

  // Owned pop-ups are reported as parent, and as owner.
  HWND popup = CreateTestWindow(WS_POPUP, RECT{0, 0, 10, 10}, a);
  // The pop-up was given the child a as its owner, but a child cannot own: the top-level window
  // above it, dialog, takes that place.
  EXPECT_EQ(GetParent(popup), dialog);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), dialog);
  DestroyWindow(dialog);
  EXPECT_FALSE(IsWindow(popup));  // owned windows go with their owner
}

TEST(WindowData, LongsUserDataExtraBytesAndSubclassing) {
  HWND parent = CreateTestWindow(WS_POPUP, RECT{0, 0, 50, 50});
  HWND hwnd = CreateTestWindow(WS_CHILD, RECT{0, 0, 10, 10}, parent, 42);
  EXPECT_EQ(GetWindowLong(hwnd, GWL_ID), 42);
  EXPECT_TRUE(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD);
  // The setters return the value they replace, so 0 here shows that the slot started out empty.
  EXPECT_EQ(SetWindowLongPtr(hwnd, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 1234);
  // Non-negative indexes are byte offsets into the window's extra bytes; this one fills bytes 4 to
  // 7.
  EXPECT_EQ(SetWindowLong(hwnd, 4, 0x55AA), 0);
  EXPECT_EQ(GetWindowLong(hwnd, 4), 0x55AA);
  EXPECT_EQ(GetWindowLong(hwnd, 13), 0);  // 13 + 4 bytes run past the 16 extra bytes
  // A stored value may itself be 0, so the last error is what tells a bad index from an empty
  // slot.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  Log().Clear();
  SetWindowLong(hwnd, GWL_STYLE, GetWindowLong(hwnd, GWL_STYLE) | WS_BORDER);
  EXPECT_EQ(Log().Messages(hwnd, {WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));

  // These are static because a lambda used as a WNDPROC cannot capture locals. Statics keep their
  // value when the test is repeated in one process, hence the explicit reset of the counter.
  static WNDPROC previous;
  static int seen;
  seen = 0;
  WNDPROC sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 5) {
      ++seen;
      return 77;
    }
    return CallWindowProc(previous, h, m, w, l);
  };
  // Replacing the procedure returns the old one, which must be kept: the new procedure hands it
  // everything it does not answer itself, including the messages of the destruction at the end.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(SendMessage(hwnd, WM_USER + 5, 0, 0), 77);
  EXPECT_EQ(seen, 1);
  Log().Clear();
  SendMessage(hwnd, WM_USER + 6, 0, 0);  // passed on to the class procedure
  EXPECT_EQ(Log().Messages(hwnd, {WM_USER + 6}).size(), 1u);
  DestroyWindow(parent);
}

TEST(WindowGeometry, FramesClientAreasAndCoordinates) {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  RECT want{0, 0, 480, 234};
  // Grows the wanted client area outwards to the whole frame, so left and top turn negative by the
  // thickness of the frame on those sides.
  ASSERT_TRUE(AdjustWindowRectEx(&want, style, FALSE, 0));
  HWND frame = CreateTestWindow(style, RECT{0, 0, 10, 10});
  // The way the main window makes its client area exactly the display size.
  MoveWindow(frame, 0, 0, want.right - want.left, want.bottom - want.top, TRUE);
  RECT client;
  GetClientRect(frame, &client);
  EXPECT_EQ(client.right, 480);
  EXPECT_EQ(client.bottom, 234);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  // The frame stands at 0,0 on the screen, so its client origin lies exactly as far in as the
  // adjusted rectangle reached out.
  EXPECT_EQ(origin.x, -want.left);
  EXPECT_EQ(origin.y, -want.top);

  // The metrics callers read describe the same frame.
  EXPECT_EQ(want.right - want.left, 480 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
  // The dialog frame counts twice, at top and bottom, but the caption once.
  EXPECT_EQ(want.bottom - want.top, 234 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));

  HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{30, 40, 130, 90}, frame, 1);
  RECT rc;
  GetWindowRect(child, &rc);
  // A child's position counts from the client origin of its parent, while GetWindowRect answers in
  // screen coordinates.
  EXPECT_EQ(rc.left, origin.x + 30);
  EXPECT_EQ(rc.top, origin.y + 40);
  GetClientRect(child, &rc);
  EXPECT_EQ(rc.right, 98);  // a one-pixel border on each side
  POINT pts[2] = {{0, 0}, {5, 5}};
  MapWindowPoints(child, frame, pts, 2);
  // The child's client origin is its position plus its border: 30 + 1 and 40 + 1. The second point
  // adds 5, giving 36.
  EXPECT_EQ(pts[0].x, 31);
  EXPECT_EQ(pts[0].y, 41);
  EXPECT_EQ(pts[1].x, 36);

  POINT inside{origin.x + 50, origin.y + 50};
  EXPECT_EQ(WindowFromPoint(inside), child);
  EXPECT_EQ(ChildWindowFromPoint(frame, POINT{50, 50}), child);
  // A point in the client area that no child covers gives the parent itself, not null.
  EXPECT_EQ(ChildWindowFromPoint(frame, POINT{5, 5}), frame);
  EnableWindow(child, FALSE);
  EXPECT_EQ(WindowFromPoint(inside), frame);  // disabled children are passed over

  // Moving and sizing report the new client origin and size.
  Log().Clear();
  MoveWindow(child, 10, 10, 50, 20, TRUE);
  auto sizes = Log().Of(child, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // WM_SIZE carries the client size: 50 by 20 less one pixel on each side is 48 by 18. WM_MOVE
  // below likewise gives the client origin, 10 + 1 in both directions.
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(48, 18));
  auto moves = Log().Of(child, WM_MOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(11, 11));
  Log().Clear();
  SetWindowPos(child, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // SWP_NOSIZE makes the zero width and height meaningless, so the move must not be reported as a
  // change of size.
  EXPECT_TRUE(Log().Of(child, WM_SIZE).empty());
  EXPECT_EQ(Log().Of(child, WM_MOVE).size(), 1u);
  DestroyWindow(frame);
}

TEST(WindowGeometry, VisibleRegionsLeaveOutWhatCoversTheWindow) {
  HWND parent = CreateTestWindow(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 200, 100});
  HWND lower = CreateTestWindow(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{10, 10, 110, 60}, parent, 1);
  HWND upper = CreateTestWindow(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{60, 30, 160, 90}, parent, 2);
  HRGN rgn = host::CreateVisibleRegion(lower, false);
  // The later sibling, upper, lies on top and hides 60,30 to 110,60. What remains is a full-width
  // band down to 30 and below it a strip that ends at 60. The parent stands at 0,0 without a
  // border, so screen and parent coordinates agree.
  EXPECT_TRUE(SameRects(RegionRects(rgn), {RECT{10, 10, 110, 30}, RECT{10, 30, 60, 60}}));
  DeleteObject(rgn);

  // The parent clips its children; a window above the parent takes its part too.
  HWND cover = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{150, 0, 300, 20});
  rgn = host::CreateVisibleRegion(parent, false);
  // RGN_COPY reads just the first source, so copying the region onto itself must leave it as it
  // was.
  CombineRgn(rgn, rgn, nullptr, RGN_COPY);
  EXPECT_FALSE(PtInRegion(rgn, 20, 20));   // lower
  EXPECT_FALSE(PtInRegion(rgn, 150, 80));  // upper
  EXPECT_FALSE(PtInRegion(rgn, 160, 10));  // cover
  EXPECT_TRUE(PtInRegion(rgn, 5, 5));
  DeleteObject(rgn);

  // A window region cuts the window to its shape, for it and for what lies below.
  SetWindowRgn(upper, CreateRectRgn(0, 0, 20, 20), FALSE);
  rgn = host::CreateVisibleRegion(lower, false);
  // The region counts from the window's own corner, so upper now covers just 60,30 to 80,50. That
  // uncovers 100,55, which it hid before, while 65,35 stays hidden. The window owns the region
  // once it is set, so it is not deleted here.
  EXPECT_TRUE(PtInRegion(rgn, 100, 55));
  EXPECT_FALSE(PtInRegion(rgn, 65, 35));
  DeleteObject(rgn);
  // GetWindowRgn copies into a region that must already exist, hence the empty one. The copy
  // belongs to the caller, who deletes it.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(upper, shape), SIMPLEREGION);
  DeleteObject(shape);

  // The child keeps its own visible bit, yet nothing of it can be seen under a hidden parent.
  ShowWindow(parent, SW_HIDE);
  rgn = host::CreateVisibleRegion(lower, false);
  RECT box;
  EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
  DeleteObject(rgn);
  DestroyWindow(cover);
  DestroyWindow(parent);
}

TEST(WindowTree, TopmostAndOwnedWindowsStayAbove) {
  HWND topmost = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 0, WS_EX_TOPMOST);
  HWND owner = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
  HWND owned = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, owner);
  HWND other = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
  HWND desktop = GetDesktopWindow();
  EXPECT_EQ(GetWindow(desktop, GW_CHILD), topmost);
  // Although made last, other goes to the top of the ordinary windows only and stays below the
  // topmost one.
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), other);
  // Bringing the owner up brings its owned window along, above it.
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), owned);
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
  SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Making a window topmost also places it above those that already are, and sets the extended
  // style bit.
  EXPECT_EQ(GetWindow(desktop, GW_CHILD), other);
  EXPECT_TRUE(GetWindowLong(other, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The owned window is missing from the list because it goes with its owner.
  for (HWND h : {topmost, owner, other}) DestroyWindow(h);
}

}  // namespace

namespace {

// The default window procedure's messages on a plain window, in order: each row's answer.
TEST(DefaultWindowProcedure, TheMessageRows) {
  HWND hwnd = CreateTestWindow(WS_POPUP, RECT{0, 0, 50, 20});
  ASSERT_NE(hwnd, nullptr);
  // The colour rows set this context's text and background colours, so it is held until those have
  // been read back.
  HDC hdc = GetDC(hwnd);
  char small[4] = {};
  // Starts with a non-zero byte, so that even a lone terminator written into it would show.
  char none[1] = {'x'};
  const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // The rows run from top to bottom on one window and build on each other: a text or font set by
  // one row is what a later row reads. Moving a row can change the answers after it.
  const struct Row {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
  } rows[] = {
      {WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Grade"), TRUE},
      {WM_GETTEXTLENGTH, 0, 0, 5},
      {WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small), 3},  // what fits with its terminator
      {WM_GETTEXT, 0, reinterpret_cast<LPARAM>(none), 0},              // no room: the buffer untouched
      {WM_GETTEXT, sizeof small, 0, 0},
      {WM_SETTEXT, 0, 0, TRUE},  // no text: empty
      {WM_GETTEXTLENGTH, 0, 0, 0},
      {WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE, 0},
      {WM_GETFONT, 0, 0, reinterpret_cast<LRESULT>(font)},
      {WM_NCCALCSIZE, FALSE, 0, 0},
      {WM_WINDOWPOSCHANGED, 0, 0, 0},
      {WM_NCACTIVATE, TRUE, 0, TRUE},
      {WM_MOUSEACTIVATE, 0, 0, MA_ACTIVATE},  // no parent to ask
      {WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(hdc), 0,
       reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR))},
      {WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hdc), 0, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW))},
      {WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hdc), 0, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW))},
      {WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), 0, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE))},
      {WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc), 0, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE))},
      {WM_SYSCOMMAND, SC_KEYMENU, 0, 0},
      {WM_KEYDOWN, 'A', 0, 0},
      {WM_APP + 7, 1, 2, 0},  // no row: 0
  };
  for (const Row& row : rows) {
    // The message number goes out in hex with a failure, since the loop gives the same source line
    // for each row.
    EXPECT_EQ(DefWindowProc(hwnd, row.message, row.wParam, row.lParam), row.answer) << std::hex << row.message;
  }
  // Four bytes hold three characters of "Grade" and the terminator. The check can wait until after
  // the loop because the later rows do not write to this buffer.
  EXPECT_STREQ(small, "Gra");
  EXPECT_EQ(none[0], 'x');
  EXPECT_EQ(GetTextColor(hdc), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetBkColor(hdc), GetSysColor(COLOR_3DFACE));  // the last colour asked for
  ReleaseDC(hwnd, hdc);
  // By default WM_CLOSE destroys the window, so it comes last, after the context is released, and
  // takes the place of a DestroyWindow call.
  EXPECT_EQ(DefWindowProc(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
