// Owned pop-ups move up with their owner: in the order they had, and drawn where they come into
// view over a window that covered them.
#include <gtest/gtest.h>

#include <optional>

#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "host/user/testing/UserTesting.h"

using host::testing::CreateTestWindow;
using host::testing::Log;

namespace {

class OwnedWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_screenSize.emplace(320, 200); }
  void TearDown() override {
    for (HWND h : m_windows)
      if (IsWindow(h)) DestroyWindow(h);
  }
  HWND Make(const RECT& rect, HWND owner = nullptr) {
    m_windows.push_back(CreateTestWindow(WS_POPUP | WS_VISIBLE, rect, owner));
    return m_windows.back();
  }
  static void BringUp(HWND hwnd) { SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  std::vector<HWND> m_windows;
};

TEST_F(OwnedWindowsTest, RaisedOwnerKeepsItsOwnedWindowsInTheirOrder) {
  HWND owner = Make(RECT{0, 0, 100, 100});
  HWND lower = Make(RECT{10, 10, 50, 50}, owner);
  HWND upper = Make(RECT{20, 20, 60, 60}, owner);
  HWND other = Make(RECT{0, 0, 100, 100});
  ASSERT_EQ(GetWindow(other, GW_HWNDNEXT), upper);
  ASSERT_EQ(GetWindow(upper, GW_HWNDNEXT), lower);

  BringUp(owner);
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), upper);
  EXPECT_EQ(GetWindow(upper, GW_HWNDNEXT), lower);
  EXPECT_EQ(GetWindow(lower, GW_HWNDNEXT), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
}

// A dialog's own pop-up (its key panel) lies over the main window's pop-up at the same place. The
// dialog goes and the main window comes up with what it owns, the dialog's pop-up still over the
// main window's; when that pop-up goes last, the main window's is drawn where it lay.
TEST_F(OwnedWindowsTest, OwnedWindowRaisedOverACoverIsDrawnWhereItComesIntoView) {
  const RECT side{200, 0, 260, 200};
  HWND main = Make(RECT{0, 0, 260, 200});
  HWND panel = Make(side, main);
  HWND dialog = Make(RECT{0, 0, 200, 200}, main);
  HWND dialogPanel = Make(side, dialog);
  host::PumpMessages();
  Log().Clear();

  ShowWindow(dialog, SW_HIDE);
  BringUp(main);
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), dialogPanel) << "the dialog's pop-up stays over its owner";
  ShowWindow(dialogPanel, SW_HIDE);
  host::PumpMessages();
  EXPECT_EQ(Log().Messages(panel, {WM_PAINT}).size(), 1u) << "the main window's pop-up is not drawn";

  // Raised straight over a window that covered it, the pop-up is drawn as well.
  HWND cover = Make(side);
  host::PumpMessages();
  Log().Clear();
  BringUp(main);
  host::PumpMessages();
  EXPECT_EQ(GetWindow(main, GW_HWNDNEXT), cover);
  EXPECT_EQ(Log().Messages(panel, {WM_PAINT}).size(), 1u);
}

}  // namespace
