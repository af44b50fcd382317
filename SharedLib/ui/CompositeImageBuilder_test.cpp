#include "SharedLib/ui/CompositeImageBuilder.h"

#include <gtest/gtest.h>

#include <string>

#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "host/user/WinUser.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kGrey = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF kUnder = RGB(0, 120, 0);  // what a transparent pixel shows

// An image list of `count` solid images width x height, image n in colours[n].
void MakeSource(CImageList* list, int width, int height, std::initializer_list<COLORREF> colours) {
  ASSERT_TRUE(list->Create(width, height, ILC_COLOR24 | ILC_MASK, 0, 4));
  HDC screen = ::GetDC(nullptr);
  HBITMAP strip = ::CreateCompatibleBitmap(screen, width * static_cast<int>(colours.size()), height);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, strip);
  int n = 0;
  for (COLORREF colour : colours) {
    RECT r{n * width, 0, (n + 1) * width, height};
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
    ++n;
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  ASSERT_GE(ImageList_AddMasked(list->GetSafeHandle(), strip, kWhite), 0);
  ::DeleteObject(strip);
}

// One image of the list drawn over kUnder, one character a pixel: 'R' red, 'B' blue, 'g' grey,
// 'w' white, '.' transparent, '?' anything else.
std::string Rendered(CImageList* list, int image, int width, int height) {
  HDC screen = ::GetDC(nullptr);
  HBITMAP canvas = ::CreateCompatibleBitmap(screen, width, height);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, canvas);
  RECT all{0, 0, width, height};
  HBRUSH under = ::CreateSolidBrush(kUnder);
  ::FillRect(dc, &all, under);
  ::DeleteObject(under);
  ImageList_Draw(list->GetSafeHandle(), image, dc, 0, 0, ILD_TRANSPARENT);
  std::string text;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = ::GetPixel(dc, x, y);
      text += c == kRed ? 'R' : c == kBlue ? 'B' : c == kGrey ? 'g' : c == kWhite ? 'w' : c == kUnder ? '.' : '?';
    }
    text += '\n';
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(canvas);
  ::ReleaseDC(nullptr, screen);
  return text;
}

class CompositeImageBuilderTest : public ::testing::Test {
 protected:
  host::testing::CScreenSizeForTest m_screenSize{320, 240};
};

TEST_F(CompositeImageBuilderTest, ColumnsAreRefusedOutsideTheCountOrWithoutAnImage) {
  CImageList red, empty, target;
  MakeSource(&red, 2, 2, {kRed});
  ASSERT_TRUE(empty.Create(2, 2, ILC_COLOR24, 0, 4));
  CCompositeImageBuilder six(&target, 4, 6, kWhite);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(six.SetColumn(i, &red, 0)) << i;
  CCompositeImageBuilder two(&target, 4, 2, kWhite);
  EXPECT_FALSE(two.SetColumn(2, &red, 0));
  EXPECT_FALSE(two.SetColumn(-1, &red, 0));
  EXPECT_FALSE(two.SetColumn(0, nullptr, 0));
  EXPECT_FALSE(two.SetColumn(0, &empty, 0));
  EXPECT_TRUE(two.SetColumn(0, &red, 0));
  // Column 1 has no list: nothing is prepared, nothing drawn, no target made.
  EXPECT_FALSE(two.Prepare());
  EXPECT_EQ(target.GetSafeHandle(), nullptr);
  EXPECT_FALSE(two.DrawColumn(1, 0, false));
  EXPECT_FALSE(two.AddComposite());
}

TEST_F(CompositeImageBuilderTest, RowsCentreEachImageInItsColumnOnTheBackground) {
  CImageList left, right, target;
  MakeSource(&left, 2, 2, {kRed, kBlue});
  MakeSource(&right, 1, 3, {kBlue});
  CCompositeImageBuilder builder(&target, 4, 2, kUnder);
  ASSERT_TRUE(builder.SetColumn(0, &left, 4));   // 4 wide: offset (4 - 2) / 2 = 1, (4 - 2) / 2 = 1
  ASSERT_TRUE(builder.SetColumn(1, &right, 0));  // the image's own width: offset 0, (4 - 3) / 2 = 0
  ASSERT_TRUE(builder.Prepare());
  ASSERT_TRUE(builder.DrawColumn(0, 0, false));
  ASSERT_TRUE(builder.DrawColumn(1, 0, false));
  ASSERT_TRUE(builder.AddComposite());
  // Row 2: column 0 shows image 1; column 1 is not drawn and keeps row 1's picture.
  ASSERT_TRUE(builder.DrawColumn(0, 1, false));
  ASSERT_TRUE(builder.AddComposite());
  // Row 3: image -1 leaves plain background.
  ASSERT_TRUE(builder.DrawColumn(0, -1, false));
  ASSERT_TRUE(builder.DrawColumn(1, -1, false));
  ASSERT_TRUE(builder.AddComposite());
  EXPECT_EQ(target.GetImageCount(), 3);
  EXPECT_EQ(Rendered(&target, 0, 5, 4), "....B\n.RR.B\n.RR.B\n.....\n");
  EXPECT_EQ(Rendered(&target, 1, 5, 4), "....B\n.BB.B\n.BB.B\n.....\n");
  EXPECT_EQ(Rendered(&target, 2, 5, 4), ".....\n.....\n.....\n.....\n");
}

TEST_F(CompositeImageBuilderTest, AWhiteRowIsTransparentWhereverTheCheckerboardIsWhite) {
  CImageList source, target;
  MakeSource(&source, 2, 2, {kRed});
  CCompositeImageBuilder builder(&target, 4, 2, kWhite);
  ASSERT_TRUE(builder.SetColumn(0, &source, 4));
  ASSERT_TRUE(builder.SetColumn(1, &source, 4));
  ASSERT_TRUE(builder.Prepare());
  ASSERT_TRUE(builder.DrawColumn(0, 0, true));   // checkerboard of grey and white under the image
  ASSERT_TRUE(builder.DrawColumn(1, -1, true));  // the checkerboard alone
  ASSERT_TRUE(builder.AddComposite());
  EXPECT_EQ(Rendered(&target, 0, 8, 4), ".g.g.g.g\ngRR.g.g.\n.RRg.g.g\ng.g.g.g.\n");
  builder.SetHighlight(kBlue, true);
  ASSERT_TRUE(builder.DrawColumn(1, -1, true));
  ASSERT_TRUE(builder.AddComposite());
  EXPECT_EQ(Rendered(&target, 1, 8, 4), ".g.gBBBB\ngRR.BBBB\n.RRgBBBB\ng.g.BBBB\n");
}

}  // namespace
