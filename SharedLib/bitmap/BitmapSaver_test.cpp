#include "SharedLib/bitmap/BitmapSaver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "SharedLib/platform/ControlBox.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"
#include "host/user/WinUser.h"

namespace {

void Fill(const RECT& rect, COLORREF colour) {
  HDC screen = host::CreateScreenDC(POINT{0, 0}, nullptr);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(screen, &rect, brush);
  DeleteObject(brush);
  host::DeleteScreenDC(screen);
}

DWORD Entry(const RGBQUAD& q) {
  return static_cast<DWORD>(q.rgbRed) << 16 | static_cast<DWORD>(q.rgbGreen) << 8 | q.rgbBlue;
}

// The palette colour of a pixel, counted from the top row.
DWORD ColourAt(const CQM_BitmapSaver& saver, int x, int y) {
  const int row = CQM_BitmapSaver::RowSize(saver.GetWidth(), 8);
  const BYTE index = saver.GetPixels()[static_cast<size_t>(saver.GetHeight() - 1 - y) * row + x];
  return Entry(saver.GetPalette()[index]);
}

TEST(BitmapSaver, ATwoColourScreenPutsTheMoreFrequentColourFirstAndZerosAfter) {
  host::testing::CScreenSizeForTest screenSize(64, 40);
  Fill(RECT{0, 0, 64, 40}, RGB(255, 255, 255));
  Fill(RECT{10, 5, 30, 25}, RGB(200, 0, 0));
  CQM_BitmapSaver saver(nullptr, 0, 0, 64, 40);
  ASSERT_TRUE(saver.Capture());
  const BITMAPINFOHEADER& header = saver.GetHeader();
  EXPECT_EQ(header.biWidth, 64);
  EXPECT_EQ(header.biHeight, 40);  // bottom-up
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_EQ(header.biClrUsed, 256u);
  EXPECT_EQ(header.biSizeImage, 40u * 64u);
  EXPECT_EQ(Entry(saver.GetPalette()[0]), 0xFFFFFFu);
  EXPECT_EQ(Entry(saver.GetPalette()[1]), 0xC80000u);
  for (int i = 2; i < 256; ++i) EXPECT_EQ(Entry(saver.GetPalette()[i]), 0u) << i;
  EXPECT_EQ(ColourAt(saver, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(ColourAt(saver, 10, 5), 0xC80000u);
  EXPECT_EQ(ColourAt(saver, 29, 24), 0xC80000u);
  EXPECT_EQ(ColourAt(saver, 30, 25), 0xFFFFFFu);
}

TEST(BitmapSaver, RowsArePaddedToWholeFourByteWords) {
  struct Case {
    int width, bits, bytes;
  };
  for (Case c :
       {Case{3, 8, 4}, Case{4, 8, 4}, Case{5, 8, 8}, Case{3, 24, 12}, Case{5, 24, 16}, Case{33, 1, 8}, Case{1, 32, 4}})
    EXPECT_EQ(CQM_BitmapSaver::RowSize(c.width, c.bits), c.bytes) << c.width << "x" << c.bits;
  host::testing::CScreenSizeForTest screenSize(63, 5);
  Fill(RECT{0, 0, 63, 5}, RGB(1, 2, 3));
  CQM_BitmapSaver saver(nullptr, 0, 0, 63, 5);
  ASSERT_TRUE(saver.Capture());
  EXPECT_EQ(saver.GetHeader().biSizeImage, 5u * 64u);
  EXPECT_EQ(ColourAt(saver, 62, 4), 0x010203u);
}

TEST(BitmapSaver, ZeroSizesReachTheScreenEdges) {
  host::testing::CScreenSizeForTest screenSize(480, 272);
  const LONG previous = GetControlBoxType();
  SetControlBoxType(2);  // 480 x 272
  Fill(RECT{0, 0, 480, 272}, RGB(0, 0, 0));
  Fill(RECT{100, 30, 101, 31}, RGB(0, 255, 0));
  Fill(RECT{479, 271, 480, 272}, RGB(0, 0, 255));
  CQM_BitmapSaver saver(nullptr, 100, 30, 0, 0);
  ASSERT_TRUE(saver.Capture());
  EXPECT_EQ(saver.GetWidth(), 380);
  EXPECT_EQ(saver.GetHeight(), 242);
  EXPECT_EQ(saver.GetHeader().biSizeImage, 242u * 380u);
  EXPECT_EQ(ColourAt(saver, 0, 0), 0x00FF00u);
  EXPECT_EQ(ColourAt(saver, 379, 241), 0x0000FFu);
  SetControlBoxType(previous);
}

TEST(BitmapSaver, ExactlyTwoHundredAndFiftySixColoursAreAllKept) {
  host::testing::CScreenSizeForTest screenSize(256, 10);
  // Column x in a colour of its own, 10 pixels each: every count ties.
  auto colour = [](int x) { return RGB(x, 255 - x, (x * 7) & 0xFF); };
  for (int x = 0; x < 256; ++x) Fill(RECT{x, 0, x + 1, 10}, colour(x));
  CQM_BitmapSaver saver(nullptr, 0, 0, 256, 10);
  ASSERT_TRUE(saver.Capture());
  std::set<DWORD> palette;
  for (int i = 0; i < 256; ++i) palette.insert(Entry(saver.GetPalette()[i]));
  EXPECT_EQ(palette.size(), 256u);
  int wrong = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 256; ++x) {
      const COLORREF c = colour(x);
      const DWORD expected = static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
      if (ColourAt(saver, x, y) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // Ties: the higher 0x00BBGGRR key first.
  DWORD best = 0;
  for (int x = 0; x < 256; ++x) {
    const COLORREF c = colour(x);
    best = std::max<DWORD>(best, static_cast<DWORD>(GetBValue(c)) << 16 | GetGValue(c) << 8 | GetRValue(c));
  }
  const RGBQUAD& top = saver.GetPalette()[0];
  EXPECT_EQ(static_cast<DWORD>(top.rgbBlue) << 16 | static_cast<DWORD>(top.rgbGreen) << 8 | top.rgbRed, best);
}

TEST(BitmapSaver, MoreThan256ColoursKeepTheMostFrequentAndMapTheRestToTheNearest) {
  host::testing::CScreenSizeForTest screenSize(300, 20);
  Fill(RECT{0, 0, 300, 20}, RGB(0, 0, 0));
  // 299 single-pixel colours along the top row beside a black field: only the 255 most frequent
  // of them can stay beside black, and every one of them is counted once, so the higher keys win.
  for (int x = 1; x < 300; ++x) Fill(RECT{x, 0, x + 1, 1}, RGB(x & 0xFF, x >> 8 ? 200 : 100, 50));
  CQM_BitmapSaver saver(nullptr, 0, 0, 300, 20);
  ASSERT_TRUE(saver.Capture());
  EXPECT_EQ(saver.GetColourCount(), 300u);
  EXPECT_EQ(Entry(saver.GetPalette()[0]), 0u);  // black, the most frequent
  EXPECT_EQ(ColourAt(saver, 5, 10), 0u);
  // Kept: the 44 colours of green 200 and those of green 100 from red 45 up; red 1 to 44 of green
  // 100 went, and map to their nearest kept colour.
  EXPECT_EQ(ColourAt(saver, 256, 0), 0x00C832u);
  EXPECT_EQ(ColourAt(saver, 45, 0), 0x2D6432u);
  EXPECT_EQ(ColourAt(saver, 10, 0), 0x2D6432u);
}

// TVM_GETITEMRECT: the item goes in the rectangle's first bytes; an empty rectangle when refused.
RECT ItemRect(HWND tree, HTREEITEM item, bool textOnly) {
  RECT rect{};
  std::memcpy(&rect, &item, sizeof item);
  if (!SendMessage(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&rect))) return RECT{};
  return rect;
}

// The focused tree's selected label gets a one-pixel frame in the active caption's colour, on
// the screen, for the picture to show where the focus is.
TEST(BitmapSaver, TheFocusedTreesSelectedLabelIsFramedForTheSnapshot) {
  host::testing::CScreenSizeForTest screenSize(200, 120);
  RegisterStandardControls();
  HWND page =
      CreateWindowEx(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr, nullptr, nullptr);
  HWND tree =
      CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE, 10, 10, 180, 100, page, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tree);
  TVINSERTSTRUCT insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<char*>("Designs");
  SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
  insert.item.pszText = const_cast<char*>("Road A");
  auto second = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second));
  SetFocus(tree);
  host::PumpMessages();
  const RECT label = ItemRect(tree, second, true);
  const RECT row = ItemRect(tree, second, false);
  EXPECT_EQ(row.top, label.top);  // the second row, below the first
  EXPECT_GT(row.top, 0);
  EXPECT_EQ(row.right - row.left, 180);
  EXPECT_LT(label.right - label.left, 180);
  // The classic scheme's caption colour is the selection's: the frame shows as a solid border
  // over the dotted focus rectangle the tree draws itself.
  const COLORREF frame = GetSysColor(COLOR_ACTIVECAPTION);
  auto offFrame = [&] {
    POINT origin{label.left, label.top};
    ClientToScreen(tree, &origin);
    const int w = label.right - label.left, h = label.bottom - label.top;
    int count = 0;
    for (int x = 0; x < w; ++x)
      for (int y : {0, h - 1}) count += host::GetScreen().GetPixelColour(origin.x + x, origin.y + y) != frame;
    for (int y = 0; y < h; ++y)
      for (int x : {0, w - 1}) count += host::GetScreen().GetPixelColour(origin.x + x, origin.y + y) != frame;
    return count;
  };
  EXPECT_GT(offFrame(), 0);
  CQM_BitmapSaver::ShowFocusForSnapshot();
  EXPECT_EQ(offFrame(), 0);
  CQM_BitmapSaver::RestoreFocusAfterSnapshot();
  host::PumpMessages();
  EXPECT_GT(offFrame(), 0);
  // An item that a collapsed parent hides has no rectangle.
  insert.hParent = second;
  insert.item.pszText = const_cast<char*>("Hidden");
  auto hidden = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  RECT rect{};
  std::memcpy(&rect, &hidden, sizeof hidden);
  EXPECT_FALSE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
  DestroyWindow(page);
}

}  // namespace
