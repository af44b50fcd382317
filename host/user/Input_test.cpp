#include <gtest/gtest.h>

#include <thread>

#include "host/user/UserHost.h"
#include "host/user/testing/UserTesting.h"

using host::testing::CreateTestWindow;
using host::testing::Log;
using host::testing::SetHandler;

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetInputState();
    m_frame = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100});
    m_edit = CreateTestWindow(WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 30}, m_frame, 1);
    m_other = CreateTestWindow(WS_CHILD | WS_VISIBLE, RECT{100, 10, 190, 30}, m_frame, 2);
    host::PumpMessages();
    Log().Clear();
  }
  void TearDown() override {
    DestroyWindow(m_frame);
    host::ResetInputState();
  }

  // Reads every waiting message as a message loop does; returns what was read.
  std::vector<MSG> Pump() {
    std::vector<MSG> read;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      read.push_back(msg);
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    return read;
  }

  HWND m_frame = nullptr;
  HWND m_edit = nullptr;
  HWND m_other = nullptr;
};

struct KeyStep {
  BYTE vk;
  bool down;
  bool alt;
  UINT message;      // what the focus window reads
  DWORD lParam;      // its key data
  UINT charMessage;  // what TranslateMessage adds (0: nothing)
  WPARAM ch;
};

TEST_F(InputTest, InjectedKeysGiveTheKeyboardsMessagesAndKeyData) {
  SetFocus(m_edit);
  // Alt+F4 would close the window by default.
  SetHandler(m_edit, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) return 0;
    return std::nullopt;
  });
  const KeyStep steps[] = {
      // A digit: down, its character, up. Scan code 0x06, repeat count 1.
      {'5', true, false, WM_KEYDOWN, 0x00060001, WM_CHAR, '5'},
      {'5', false, false, WM_KEYUP, 0xC0060001, 0, 0},
      // A soft key held down repeats with the previous-state bit; its release has both high bits.
      {VK_F3, true, false, WM_KEYDOWN, 0x003D0001, 0, 0},
      {VK_F3, true, false, WM_KEYDOWN, 0x403D0001, 0, 0},
      {VK_F3, false, false, WM_KEYUP, 0xC03D0001, 0, 0},
      // An extended key.
      {VK_LEFT, true, false, WM_KEYDOWN, 0x014B0001, 0, 0},
      {VK_LEFT, false, false, WM_KEYUP, 0xC14B0001, 0, 0},
      // Alt and a key while it is held: system keys with the context bit.
      {VK_MENU, true, false, WM_SYSKEYDOWN, 0x20380001, 0, 0},
      {VK_F4, true, false, WM_SYSKEYDOWN, 0x203E0001, 0, 0},
      {'1', true, false, WM_SYSKEYDOWN, 0x20020001, WM_SYSCHAR, '1'},
      {'1', false, false, WM_SYSKEYUP, 0xE0020001, 0, 0},
      {VK_F4, false, false, WM_SYSKEYUP, 0xE03E0001, 0, 0},
      {VK_MENU, false, false, WM_SYSKEYUP, 0xC0380001, 0, 0},
      // A key sent as if Alt were held.
      {VK_RIGHT, true, true, WM_SYSKEYDOWN, 0x214D0001, 0, 0},
      {VK_RIGHT, false, true, WM_SYSKEYUP, 0xE14D0001, 0, 0},
      // Enter and Escape have characters too.
      {VK_RETURN, true, false, WM_KEYDOWN, 0x001C0001, WM_CHAR, '\r'},
      {VK_RETURN, false, false, WM_KEYUP, 0xC01C0001, 0, 0},
  };
  for (const KeyStep& step : steps) {
    SCOPED_TRACE(testing::Message() << "vk " << int(step.vk) << (step.down ? " down" : " up"));
    host::InjectKey(step.vk, step.down, step.alt);
    std::vector<MSG> read = Pump();
    ASSERT_GE(read.size(), 1u);
    EXPECT_EQ(read[0].hwnd, m_edit);
    EXPECT_EQ(read[0].message, step.message);
    EXPECT_EQ(read[0].wParam, static_cast<WPARAM>(step.vk == VK_MENU ? VK_MENU : step.vk));
    EXPECT_EQ(static_cast<DWORD>(read[0].lParam), step.lParam);
    if (step.charMessage) {
      ASSERT_EQ(read.size(), 2u);
      EXPECT_EQ(read[1].message, step.charMessage);
      EXPECT_EQ(read[1].wParam, step.ch);
      EXPECT_EQ(read[1].lParam, read[0].lParam);
    } else {
      EXPECT_EQ(read.size(), 1u);
    }
  }
}

TEST_F(InputTest, KeyStateFollowsWhatTheThreadHasRead) {
  SetFocus(m_edit);
  host::InjectKey(VK_F2, true);
  // The keyboard knows at once; the thread's own state changes when it reads the key.
  EXPECT_TRUE(GetAsyncKeyState(VK_F2) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_F2) & 0x8000);
  Pump();
  EXPECT_TRUE(GetKeyState(VK_F2) & 0x8000);
  EXPECT_EQ(GetKeyState(VK_F2) & 1, 1);  // toggled by the press
  host::InjectKey(VK_F2, false);
  Pump();
  EXPECT_EQ(GetKeyState(VK_F2), 1);  // up, still toggled
  host::InjectKey(VK_F2, true);
  host::InjectKey(VK_F2, false);
  Pump();
  EXPECT_EQ(GetKeyState(VK_F2), 0);
  BYTE state[256];
  ASSERT_TRUE(GetKeyboardState(state));
  EXPECT_EQ(state[VK_F2], 0);

  // Another thread (the I/O thread reading keyboard-wired switches) sees the keyboard's state.
  host::InjectKey(VK_NUMLOCK, true);
  SHORT seen = 0;
  std::thread([&] { seen = GetAsyncKeyState(VK_NUMLOCK); }).join();
  EXPECT_TRUE(seen & 0x8000);
  // Shift changes the character a key gives.
  host::InjectKey(VK_SHIFT, true);
  host::InjectKey('A', true);
  std::vector<MSG> read = Pump();
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.back().message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(read.back().wParam, static_cast<WPARAM>('A'));
  EXPECT_TRUE(GetKeyState(VK_LSHIFT) & 0x8000);
}

TEST_F(InputTest, FocusChangesSendKillFocusThenSetFocus) {
  SetFocus(m_edit);
  Log().Clear();
  EXPECT_EQ(SetFocus(m_other), m_edit);
  EXPECT_EQ(GetFocus(), m_other);
  auto all = Log().All();
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& m : all)
    if (m.message == WM_KILLFOCUS || m.message == WM_SETFOCUS) order.emplace_back(m.hwnd, m.message);
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{m_edit, WM_KILLFOCUS}, {m_other, WM_SETFOCUS}}));
  EXPECT_EQ(Log().Of(m_edit, WM_KILLFOCUS)[0].wParam, reinterpret_cast<WPARAM>(m_other));
  EXPECT_EQ(Log().Of(m_other, WM_SETFOCUS)[0].wParam, reinterpret_cast<WPARAM>(m_edit));
  // Again to the same window: nothing happens.
  Log().Clear();
  SetFocus(m_other);
  EXPECT_TRUE(Log().All().empty());

  // A hidden focus window hands the focus to its parent; a disabled window cannot take it.
  ShowWindow(m_other, SW_HIDE);
  EXPECT_EQ(GetFocus(), m_frame);
  EnableWindow(m_edit, FALSE);
  EXPECT_EQ(SetFocus(m_edit), nullptr);
  EXPECT_EQ(GetFocus(), m_frame);
}

TEST_F(InputTest, KeysGoToTheWindowThatHasTheFocusWhenTheyAreRead) {
  SetFocus(m_edit);
  SetHandler(m_edit, [this](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KEYDOWN) SetFocus(m_other);  // as a page opening a dialog would
    return std::nullopt;
  });
  host::InjectKey(VK_F1, true);
  host::InjectKey(VK_F1, false);
  std::vector<MSG> read = Pump();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].hwnd, m_edit);
  EXPECT_EQ(read[1].hwnd, m_other);
  EXPECT_EQ(read[1].message, static_cast<UINT>(WM_KEYUP));

  // Without a focus window keys go to the active window as system keys.
  SetFocus(nullptr);
  host::InjectKey(VK_F5, true);
  read = Pump();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].hwnd, m_frame);
  EXPECT_EQ(read[0].message, static_cast<UINT>(WM_SYSKEYDOWN));
  host::InjectKey(VK_F5, false);
  Pump();
}

TEST_F(InputTest, ActivationMovesBetweenTopLevelWindows) {
  EXPECT_EQ(GetActiveWindow(), m_frame);
  // A message window shown without activation leaves the focus where it is.
  HWND message = CreateTestWindow(WS_POPUP, RECT{0, 0, 50, 20}, m_frame);
  SetFocus(m_edit);
  ShowWindow(message, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(message));
  EXPECT_EQ(GetActiveWindow(), m_frame);
  EXPECT_EQ(GetFocus(), m_edit);
  DestroyWindow(message);
  EXPECT_EQ(GetFocus(), m_edit);
  HWND dialog = CreateTestWindow(WS_POPUP | WS_VISIBLE, RECT{20, 20, 120, 80}, m_frame);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetFocus(), dialog);
  auto deactivate = Log().Of(m_frame, WM_ACTIVATE);
  ASSERT_FALSE(deactivate.empty());
  EXPECT_EQ(LOWORD(deactivate.back().wParam), WA_INACTIVE);
  // Closing it gives the activation back to its owner.
  Log().Clear();
  DestroyWindow(dialog);
  EXPECT_EQ(GetActiveWindow(), m_frame);
  auto activate = Log().Of(m_frame, WM_ACTIVATE);
  ASSERT_EQ(activate.size(), 1u);
  EXPECT_EQ(LOWORD(activate[0].wParam), WA_ACTIVE);
}

TEST_F(InputTest, ClicksGoToTheWindowUnderThePointOrTheCapture) {
  host::InjectMouse(20, 15, 0);
  host::InjectMouse(20, 15, MK_LBUTTON);
  host::InjectMouse(20, 15, 0);
  std::vector<MSG> read = Pump();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(read[1].hwnd, m_edit);
  EXPECT_EQ(read[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(read[1].lParam, MAKELPARAM(10, 5));
  EXPECT_EQ(read[1].wParam, MK_LBUTTON);
  EXPECT_EQ(read[2].message, static_cast<UINT>(WM_LBUTTONUP));

  SetCapture(m_edit);
  host::InjectMouse(150, 20, MK_LBUTTON);  // over the other window
  read = Pump();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].hwnd, m_edit);
  EXPECT_EQ(read[1].lParam, MAKELPARAM(140, 10));
  Log().Clear();
  ReleaseCapture();
  EXPECT_EQ(Log().Of(m_edit, WM_CAPTURECHANGED).size(), 1u);
  host::InjectMouse(150, 20, 0);
  read = Pump();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].hwnd, m_other);
}

TEST_F(InputTest, TheCaretIsShownAndHiddenByCount) {
  ASSERT_TRUE(CreateCaret(m_edit, nullptr, 2, 12));
  HWND owner;
  RECT rc;
  bool visible = true;
  ASSERT_TRUE(host::GetCaretState(&owner, &rc, &visible));
  EXPECT_EQ(owner, m_edit);
  EXPECT_FALSE(visible);  // a new caret is hidden
  ShowCaret(m_edit);
  SetCaretPos(5, 3);
  host::GetCaretState(&owner, &rc, &visible);
  EXPECT_TRUE(visible);
  EXPECT_EQ(rc.left, 5);
  EXPECT_EQ(rc.bottom, 15);
  HideCaret(m_edit);
  HideCaret(m_edit);
  ShowCaret(m_edit);
  host::GetCaretState(&owner, &rc, &visible);
  EXPECT_FALSE(visible);
  DestroyWindow(m_edit);
  EXPECT_FALSE(host::GetCaretState(&owner, &rc, &visible));  // it went with its window
}

}  // namespace
