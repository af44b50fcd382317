#include <cairo.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/gdi/Gdi.h"
#include "host/gdi/ShortenedText.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"

namespace {

// A child's window procedure that paints its client area with paint(window, dc, client, text).
template <void (*Paint)(HWND, HDC, const RECT&, const std::string&)>
LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  char text[64];
  GetWindowText(hwnd, text, sizeof text);
  Paint(hwnd, hdc, rc, text);
  EndPaint(hwnd, &ps);
  return 0;
}

// A line of text on white.
void PaintLabel(HWND hwnd, HDC hdc, const RECT& rc, const std::string& text) {
  HFONT font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(0, 0, 128));
  RECT area = rc;
  DrawText(hdc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
}
constexpr auto LabelProc = &PaintingProc<PaintLabel>;

// The text through an off-screen bitmap of the window's size, noted as shortened when it ends in
// "~" (as a soft key notes a caption cut to its width).
void PaintBufferedLabel(HWND, HDC hdc, const RECT& rc, const std::string& text) {
  HDC memory = CreateCompatibleDC(hdc);
  HBITMAP bitmap = CreateCompatibleBitmap(hdc, rc.right, rc.bottom);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  FillRect(memory, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (!text.empty() && text.back() == '~') host::NoteShortenedText(hdc, text);
  TextOut(memory, 2, 0, text.c_str(), static_cast<int>(text.size()));
  BitBlt(hdc, 0, 0, rc.right, rc.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
constexpr auto BufferedLabelProc = &PaintingProc<PaintBufferedLabel>;

void ExpectScreenMatches(const std::string& name) {
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/user/" + name);
}

TEST(Screenshot, ASimpleWindowLooksAsItsReference) {
  host::testing::CScreenSizeForTest screenSize(160, 100);
  WNDCLASS frameClass{};
  frameClass.lpfnWndProc = DefWindowProc;
  frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  frameClass.lpszClassName = "ShotFrame";
  ASSERT_TRUE(RegisterClass(&frameClass));
  WNDCLASS labelClass{};
  labelClass.lpfnWndProc = LabelProc;
  labelClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  labelClass.lpszClassName = "ShotLabel";
  ASSERT_TRUE(RegisterClass(&labelClass));

  HWND frame = CreateWindowEx(0, "ShotFrame", "Settings", WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 8, 6,
                              144, 88, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HWND label = CreateWindowEx(WS_EX_CLIENTEDGE, "ShotLabel", "Grade 1.25%", WS_CHILD | WS_VISIBLE, 10, 12, 118,
                              30, frame, reinterpret_cast<HMENU>(101), nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Tahoma");
  SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  host::PumpMessages();

  ExpectScreenMatches("simple_window.png");
  DestroyWindow(frame);
  DeleteObject(font);
  UnregisterClass("ShotLabel", nullptr);
  UnregisterClass("ShotFrame", nullptr);
}

// A text wider than its label, and a label that starts left of its parent's client area, are
// noted as cut; a label that holds its text is not, and neither is a window no longer shown.
TEST(Screenshot, TextsThatRunPastTheirRoomAreNotedAsCut) {
  host::testing::CScreenSizeForTest screenSize(160, 100);
  WNDCLASS frameClass{};
  frameClass.lpfnWndProc = DefWindowProc;
  frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  frameClass.lpszClassName = "CutFrame";
  ASSERT_TRUE(RegisterClass(&frameClass));
  WNDCLASS labelClass{};
  labelClass.lpfnWndProc = LabelProc;
  labelClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  labelClass.lpszClassName = "CutLabel";
  ASSERT_TRUE(RegisterClass(&labelClass));
  HWND frame =
      CreateWindowEx(0, "CutFrame", "", WS_POPUP | WS_VISIBLE, 10, 10, 140, 80, nullptr, nullptr, nullptr, nullptr);
  const auto label = [frame](const char* text, int x, int y, int width) {
    return CreateWindowEx(0, "CutLabel", text, WS_CHILD | WS_VISIBLE, x, y, width, 16, frame, nullptr, nullptr,
                          nullptr);
  };
  label("Fits", 10, 2, 100);
  label("Horizontal offset of the blade", 10, 22, 40);  // wider than its label
  HWND outside = label("Offset", -12, 42, 60);          // its first letters left of the frame
  host::PumpMessages();
  std::vector<std::string> cut = host::testing::CutTextsOnScreen();
  std::sort(cut.begin(), cut.end());
  EXPECT_EQ(cut, (std::vector<std::string>{"\"Horizontal offset of the blade\" (CutLabel)", "\"Offset\" (CutLabel)"}));
  ShowWindow(outside, SW_HIDE);
  EXPECT_EQ(host::testing::CutTextsOnScreen().size(), 1u);
  DestroyWindow(frame);
  EXPECT_TRUE(host::testing::CutTextsOnScreen().empty());
  UnregisterClass("CutLabel", nullptr);
  UnregisterClass("CutFrame", nullptr);
}

// A window that draws into a memory DC made from its own DC has its texts checked against that
// bitmap; a text its drawer shortened is noted as cut too; a repaint that fits drops the notes.
TEST(Screenshot, TextsDrawnOffScreenOrShortenedForAWindowAreNotedAsCut) {
  host::testing::CScreenSizeForTest screenSize(160, 100);
  for (const auto& [name, proc] :
       {std::pair{"BufferedFrame", &DefWindowProc}, std::pair{"BufferedLabel", BufferedLabelProc}}) {
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = proc;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    windowClass.lpszClassName = name;
    ASSERT_TRUE(RegisterClass(&windowClass)) << name;
  }
  HWND frame =
      CreateWindowEx(0, "BufferedFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 100, nullptr, nullptr, nullptr, nullptr);
  const auto label = [frame](const char* text, int y) {
    return CreateWindowEx(0, "BufferedLabel", text, WS_CHILD | WS_VISIBLE, 10, y, 50, 16, frame, nullptr, nullptr,
                          nullptr);
  };
  label("Fits", 2);
  HWND wide = label("Design: Sample Plane", 22);  // wider than its bitmap
  label("Pla~", 42);                              // fits, but shortened by its drawer
  host::PumpMessages();
  std::vector<std::string> cut = host::testing::CutTextsOnScreen();
  std::sort(cut.begin(), cut.end());
  EXPECT_EQ(cut, (std::vector<std::string>{"\"Design: Sample Plane\" (BufferedLabel)", "\"Pla~\" (BufferedLabel)"}));
  // Only the shortened one fails a screen comparison.
  EXPECT_EQ(host::testing::CutTextsOnScreen(true), (std::vector<std::string>{"\"Pla~\" (BufferedLabel)"}));
  EXPECT_NONFATAL_FAILURE(host::testing::ExpectNoShortenedTextOnScreen("this screen"),
                          "text shortened to fit on this screen: \"Pla~\"");
  SetWindowText(wide, "Plane");
  InvalidateRect(wide, nullptr, TRUE);
  host::PumpMessages();
  EXPECT_EQ(host::testing::CutTextsOnScreen(), (std::vector<std::string>{"\"Pla~\" (BufferedLabel)"}));
  DestroyWindow(frame);
  UnregisterClass("BufferedLabel", nullptr);
  UnregisterClass("BufferedFrame", nullptr);
}

}  // namespace
