#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <optional>
#include "host/gdi/Gdi.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "host/kernel/detail/EventObject.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "host/user/testing/UserTesting.h"

using host::testing::CreateTestWindow;
using host::testing::Log;
using host::testing::SetHandler;

namespace {

std::vector<RECT> Rects(const HRGN rgn) { return host::GetRegionRects(rgn); }

bool Equal(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class PaintTest : public ::testing::Test {
 protected:
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(320, 200);
    m_window = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{10, 10, 110, 90});
    host::PumpMessages();
    Log().Clear();
  }
  void TearDown() override {
    if (IsWindow(m_window)) DestroyWindow(m_window);
  }
  static host::CScreen& GetScreen() { return host::GetScreen(); }

  HWND m_window = nullptr;
};

TEST_F(PaintTest, TwoInvalidationsGiveOnePaintWithTheirUnion) {
  RECT first{0, 0, 10, 10}, second{50, 20, 60, 30};
  std::vector<RECT> painted;
  std::vector<BOOL> erase;
  SetHandler(m_window, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, update, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    painted.push_back(ps.rcPaint);
    erase.push_back(ps.fErase);
    auto rects = Rects(update);
    EXPECT_EQ(rects.size(), 2u);
    DeleteObject(update);
    EndPaint(h, &ps);
    return 0;
  });
  InvalidateRect(m_window, &first, FALSE);
  InvalidateRect(m_window, &second, FALSE);
  host::PumpMessages();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_TRUE(Equal(painted[0], RECT{0, 0, 60, 30}));
  EXPECT_FALSE(erase[0]);
  EXPECT_TRUE(Log().Of(m_window, WM_ERASEBKGND).empty());

  // Asked with erase, the background is erased once, from BeginPaint, before the painting.
  Log().Clear();
  InvalidateRect(m_window, &first, TRUE);
  InvalidateRect(m_window, &second, FALSE);
  host::PumpMessages();
  EXPECT_EQ(Log().Messages(m_window, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_FALSE(erase[1]);  // the class brush erased it
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceAndAnIgnoredPaintEnds) {
  InvalidateRect(m_window, nullptr, TRUE);
  UpdateWindow(m_window);
  EXPECT_EQ(Log().Of(m_window, WM_PAINT).size(), 1u);
  UpdateWindow(m_window);  // nothing left to paint
  EXPECT_EQ(Log().Of(m_window, WM_PAINT).size(), 1u);

  // A window that does not paint gets its WM_PAINT once, not forever.
  SetHandler(m_window, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) return 0;
    return std::nullopt;
  });
  Log().Clear();
  InvalidateRect(m_window, nullptr, FALSE);
  EXPECT_EQ(host::PumpMessages(), 1);
  EXPECT_EQ(Log().Of(m_window, WM_PAINT).size(), 1u);
}

TEST_F(PaintTest, ParentsPaintBeforeTheirChildrenAndUncoveredPartsRepaint) {
  HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, RECT{10, 10, 40, 40}, m_window, 1);
  host::PumpMessages();
  Log().Clear();
  // A parent that does not clip its children paints over them: they are painted after it.
  InvalidateRect(m_window, nullptr, TRUE);
  host::PumpMessages();
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& m : Log().All())
    if (m.message == WM_PAINT) order.emplace_back(m.hwnd, m.message);
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{m_window, WM_PAINT}, {child, WM_PAINT}}));

  // A window that covered part of another and goes away leaves that part to repaint.
  HWND cover = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{80, 70, 200, 150});
  host::PumpMessages();
  std::vector<RECT> update;
  SetHandler(m_window, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, rgn, FALSE);
    update = Rects(rgn);
    DeleteObject(rgn);
    return std::nullopt;
  });
  DestroyWindow(cover);
  host::PumpMessages();
  ASSERT_EQ(update.size(), 1u);
  EXPECT_TRUE(Equal(update[0], RECT{70, 60, 100, 80}));  // window coordinates of the overlap
}

TEST_F(PaintTest, AViewThreadBlitsIntoItsWindowWhileTheUiThreadIsBusy) {
  HWND view = CreateTestWindow(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 80}, m_window, 5);
  HWND cover = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{60, 10, 200, 40});
  host::PumpMessages();
  auto drawn = std::make_shared<host::CEvent>(true, false);
  auto again = std::make_shared<host::CEvent>(true, false);
  auto done = std::make_shared<host::CEvent>(true, false);
  std::thread viewThread([&] {
    HDC windowDC = GetDC(view);  // kept for the life of the view
    HDC memory = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, 100, 80);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, 100, 80};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, red);
    auto blit = [&] {
      std::lock_guard<std::recursive_mutex> tree(host::GetWindowTreeLock());
      BitBlt(windowDC, 0, 0, 100, 80, memory, 0, 0, SRCCOPY);
    };
    blit();
    drawn->Set();
    std::shared_ptr<host::CKernelObject> wait[] = {again};
    host::WaitOnObjects(wait, 1, false, INFINITE);
    blit();
    done->Set();
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteObject(red);
    DeleteDC(memory);
    ReleaseDC(view, windowDC);
  });
  // The UI thread is busy and reads no messages meanwhile.
  std::shared_ptr<host::CKernelObject> wait[] = {drawn};
  host::WaitOnObjects(wait, 1, false, INFINITE);
  host::CScreen& screen = GetScreen();
  const COLORREF red = RGB(255, 0, 0);
  EXPECT_EQ(screen.GetPixelColour(20, 20), red);   // view, uncovered
  EXPECT_NE(screen.GetPixelColour(80, 20), red);   // under the covering window
  EXPECT_EQ(screen.GetPixelColour(80, 60), red);
  EXPECT_TRUE(screen.HasDamage());

  // The view's DC follows the tree: once the cover is gone, the same DC reaches there too.
  DestroyWindow(cover);
  again->Set();
  wait[0] = done;
  host::WaitOnObjects(wait, 1, false, INFINITE);
  viewThread.join();
  EXPECT_EQ(screen.GetPixelColour(80, 20), red);
  EXPECT_NE(screen.GetPixelColour(150, 20), red);  // never outside the view
}

TEST_F(PaintTest, DefaultProcessingOfSystemKeys) {
  SetFocus(m_window);
  // Alt pressed and released alone asks for the keyboard menu; with another key between, not.
  host::InjectKey(VK_MENU, true);
  host::InjectKey(VK_MENU, false);
  host::PumpMessages();
  auto commands = Log().Of(m_window, WM_SYSCOMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, SC_KEYMENU);
  Log().Clear();
  host::InjectKey(VK_MENU, true);
  host::InjectKey(VK_LEFT, true);
  host::InjectKey(VK_LEFT, false);
  host::InjectKey(VK_MENU, false);
  host::PumpMessages();
  EXPECT_TRUE(Log().Of(m_window, WM_SYSCOMMAND).empty());
  // Alt+F4 closes the window.
  host::InjectKey(VK_MENU, true);
  host::InjectKey(VK_F4, true);
  host::PumpMessages();
  EXPECT_FALSE(IsWindow(m_window));
  host::ResetInputState();
}

}  // namespace
