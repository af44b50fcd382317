#include "host/gdi/DeviceContext.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/gdi/Region.h"
#include "host/gdi/Screen.h"
#include "host/gdi/SysColor.h"
#include "host/testing/ScreenSize.h"
#include "host/win/WinError.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC over a colour bitmap, cleared to white.
class CMemoryDc {
 public:
  CMemoryDc(int w, int h) : m_w(w), m_h(h) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    PatBlt(m_dc, 0, 0, w, h, WHITENESS);
  }
  ~CMemoryDc() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  // The pixels as a picture: '#' for the colour, '.' for white, '?' for anything else.
  std::string Picture(COLORREF ink, int w = -1, int h = -1) const {
    std::string out;
    for (int y = 0; y < (h < 0 ? m_h : h); ++y) {
      for (int x = 0; x < (w < 0 ? m_w : w); ++x) {
        COLORREF c = GetPixel(m_dc, x, y);
        out += c == ink ? '#' : c == kWhite ? '.' : '?';
      }
      out += '\n';
    }
    return out;
  }
  int Count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) n += GetPixel(m_dc, x, y) == colour;
    return n;
  }
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  int m_w, m_h;
};

TEST(DeviceContext, LinesCoverWindowsPixelsWithoutTheLastPoint) {
  CMemoryDc m(8, 5);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
  HGDIOBJ old = SelectObject(m.m_dc, pen);
  MoveToEx(m.m_dc, 0, 0, nullptr);
  LineTo(m.m_dc, 4, 0);  // pixels 0..3
  MoveToEx(m.m_dc, 0, 1, nullptr);
  LineTo(m.m_dc, 4, 4);  // a diagonal-ish run, without (4, 4)
  POINT pts[] = {{7, 0}, {7, 3}, {5, 3}};
  Polyline(m.m_dc, pts, 3);
  EXPECT_EQ(m.Picture(kBlack),
            "####...#\n"
            "#......#\n"
            ".##....#\n"
            "...#..##\n"
            "........\n");
  POINT pos;
  GetCurrentPositionEx(m.m_dc, &pos);
  EXPECT_EQ(pos.x, 4);
  EXPECT_EQ(pos.y, 4);
  SelectObject(m.m_dc, old);
  EXPECT_TRUE(DeleteObject(pen));
}

TEST(DeviceContext, DashedPensAndRop2) {
  CMemoryDc m(30, 3);
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ old = SelectObject(m.m_dc, dot);
  SetBkMode(m.m_dc, TRANSPARENT);
  MoveToEx(m.m_dc, 0, 0, nullptr);
  LineTo(m.m_dc, 12, 0);
  EXPECT_EQ(m.Picture(kBlack, 12, 1), "###...###...\n");
  // XOR twice restores the pixels; R2_NOT inverts whatever is there.
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(m.m_dc, red);
  SetROP2(m.m_dc, R2_XORPEN);
  for (int i = 0; i < 2; ++i) {
    MoveToEx(m.m_dc, 0, 1, nullptr);
    LineTo(m.m_dc, 10, 1);
  }
  EXPECT_EQ(GetPixel(m.m_dc, 3, 1), kWhite);
  MoveToEx(m.m_dc, 0, 2, nullptr);
  LineTo(m.m_dc, 10, 2);
  EXPECT_EQ(GetPixel(m.m_dc, 3, 2), RGB(0, 255, 255));  // white ^ red
  SetROP2(m.m_dc, R2_NOT);
  MoveToEx(m.m_dc, 0, 2, nullptr);
  LineTo(m.m_dc, 10, 2);
  EXPECT_EQ(GetPixel(m.m_dc, 3, 2), kRed);
  SelectObject(m.m_dc, old);
  DeleteObject(dot);
  DeleteObject(red);
}

TEST(DeviceContext, RectanglesExcludeRightAndBottom) {
  CMemoryDc m(8, 6);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(m.m_dc, red);
  Rectangle(m.m_dc, 1, 1, 6, 5);  // black frame at x 1..5, y 1..4; red inside
  EXPECT_EQ(m.Picture(kBlack),
            "........\n"
            ".#####..\n"
            ".#???#..\n"
            ".#???#..\n"
            ".#####..\n"
            "........\n");
  EXPECT_EQ(m.Count(kRed), 6);
  // FillRect covers [left, right) x [top, bottom); a null pen makes Rectangle one smaller.
  PatBlt(m.m_dc, 0, 0, 8, 6, WHITENESS);
  RECT r{2, 1, 5, 3};
  FillRect(m.m_dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(m.Count(kBlack), 6);
  SelectObject(m.m_dc, GetStockObject(NULL_PEN));
  SelectObject(m.m_dc, GetStockObject(BLACK_BRUSH));
  PatBlt(m.m_dc, 0, 0, 8, 6, WHITENESS);
  Rectangle(m.m_dc, 0, 0, 4, 4);
  EXPECT_EQ(m.Count(kBlack), 9);
  // FrameRect, InvertRect, system colour brushes by index + 1.
  PatBlt(m.m_dc, 0, 0, 8, 6, WHITENESS);
  RECT f{0, 0, 4, 3};
  FrameRect(m.m_dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(m.Picture(kBlack, 5, 3), "####.\n#..#.\n####.\n");
  InvertRect(m.m_dc, &f);
  EXPECT_EQ(m.Picture(kBlack, 5, 3), ".....\n.##..\n.....\n");
  RECT all{0, 0, 8, 6};
  FillRect(m.m_dc, &all, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(GetPixel(m.m_dc, 7, 5), GetSysColor(COLOR_BTNFACE));
  SelectObject(m.m_dc, oldBrush);
  DeleteObject(red);
}

TEST(DeviceContext, ComplexClipRegionsWithBoxesBesideTheDrawing) {
  CMemoryDc m(10, 10);
  HRGN clip = CreateRectRgn(0, 0, 3, 10);
  HRGN corner = CreateRectRgn(7, 0, 10, 3);
  CombineRgn(clip, clip, corner, RGN_OR);
  EXPECT_EQ(SelectClipRgn(m.m_dc, clip), COMPLEXREGION);
  DeleteObject(clip);
  DeleteObject(corner);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT beside{4, 5, 10, 10};  // touches no clip box
  FillRect(m.m_dc, &beside, black);
  EXPECT_EQ(m.Count(kBlack), 0);
  RECT across{2, 0, 8, 2};  // x 2 in the left box, x 7 in the corner
  FillRect(m.m_dc, &across, black);
  EXPECT_EQ(m.Count(kBlack), 4);
  CMemoryDc src(10, 10);
  PatBlt(src.m_dc, 0, 0, 10, 10, BLACKNESS);
  BitBlt(m.m_dc, 4, 5, 6, 5, src.m_dc, 0, 0, SRCCOPY);
  EXPECT_EQ(m.Count(kBlack), 4);
  BitBlt(m.m_dc, 0, 0, 10, 10, src.m_dc, 0, 0, SRCCOPY);
  EXPECT_EQ(m.Count(kBlack), 3 * 10 + 3 * 3);
}

TEST(DeviceContext, PolygonFillModes) {
  // A five-pointed star: the centre is outside with ALTERNATE, inside with WINDING.
  CMemoryDc m(40, 40);
  POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  SelectObject(m.m_dc, GetStockObject(NULL_PEN));
  SelectObject(m.m_dc, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(SetPolyFillMode(m.m_dc, ALTERNATE), ALTERNATE);
  Polygon(m.m_dc, star, 5);
  EXPECT_EQ(GetPixel(m.m_dc, 20, 20), kWhite);
  EXPECT_EQ(GetPixel(m.m_dc, 20, 8), kBlack);
  SetPolyFillMode(m.m_dc, WINDING);
  Polygon(m.m_dc, star, 5);
  EXPECT_EQ(GetPixel(m.m_dc, 20, 20), kBlack);
  // A square polygon fills exactly like FillRect.
  PatBlt(m.m_dc, 0, 0, 40, 40, WHITENESS);
  POINT square[] = {{4, 4}, {10, 4}, {10, 9}, {4, 9}};
  Polygon(m.m_dc, square, 4);
  EXPECT_EQ(m.Count(kBlack), 30);
  EXPECT_EQ(GetPixel(m.m_dc, 9, 8), kBlack);
  EXPECT_EQ(GetPixel(m.m_dc, 10, 8), kWhite);
}

// Polygons fill without Cairo; Cairo's no-antialias fill of the same path is the oracle, pixel
// for pixel, for both fill rules, over random polygons that cross themselves, run off the
// picture or a clip and have edges through pixel centres.
TEST(DeviceContext, PolygonFillsMatchTheNoAntialiasRasteriser) {
  constexpr int kSize = 40;
  CMemoryDc m(kSize, kSize);
  SelectObject(m.m_dc, GetStockObject(NULL_PEN));
  SelectObject(m.m_dc, GetStockObject(BLACK_BRUSH));
  cairo_surface_t* oracle = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coordinate(-6, kSize + 6), corners(3, 8);
  int differing = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<POINT> points(static_cast<size_t>(corners(random)));
    for (POINT& point : points) point = {coordinate(random), coordinate(random)};
    const bool winding = round % 2 == 1;
    const bool clipped = round % 4 >= 2;  // and through a clip inside the picture
    PatBlt(m.m_dc, 0, 0, kSize, kSize, WHITENESS);
    SetPolyFillMode(m.m_dc, winding ? WINDING : ALTERNATE);
    if (clipped) IntersectClipRect(m.m_dc, 5, 7, 33, 30);
    Polygon(m.m_dc, points.data(), static_cast<int>(points.size()));
    SelectClipRgn(m.m_dc, nullptr);

    cairo_t* cr = cairo_create(oracle);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (clipped) {
      cairo_rectangle(cr, 5, 7, 28, 23);
      cairo_clip(cr);
    }
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(oracle);
    const unsigned char* data = cairo_image_surface_get_data(oracle);
    const int stride = cairo_image_surface_get_stride(oracle);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        uint32_t expected = 0;
        std::memcpy(&expected, data + y * stride + x * 4, sizeof(expected));
        const bool inked = (expected & 0xFFFFFF) == 0;
        if (inked != (GetPixel(m.m_dc, x, y) == kBlack) && differing++ < 5) {
          std::string corners;
          for (const POINT& point : points) corners += std::to_string(point.x) + "," + std::to_string(point.y) + " ";
          ADD_FAILURE() << "round " << round << " pixel (" << x << ", " << y << ") inked " << inked << ": " << corners;
        }
      }
  }
  cairo_surface_destroy(oracle);
  EXPECT_EQ(differing, 0);
}

TEST(DeviceContext, BitBltRasterOperations) {
  CMemoryDc src(4, 1), dst(4, 1);
  SetPixel(src.m_dc, 0, 0, RGB(0xF0, 0x0F, 0x00));
  SetPixel(src.m_dc, 1, 0, kBlack);
  struct Case {
    DWORD rop;
    COLORREF dest;     // destination before
    COLORREF result0;  // at x 0 (source 0xF00F00 as RGB)
    COLORREF result1;  // at x 1 (source black)
  };
  const Case cases[] = {
      {SRCCOPY, kBlue, RGB(0xF0, 0x0F, 0), kBlack},
      {SRCAND, RGB(0xFF, 0xFF, 0xFF), RGB(0xF0, 0x0F, 0), kBlack},
      {SRCPAINT, kBlue, RGB(0xF0, 0x0F, 0xFF), kBlue},
      {SRCINVERT, RGB(0xFF, 0, 0), RGB(0x0F, 0x0F, 0), RGB(0xFF, 0, 0)},
      {DSTINVERT, kBlue, RGB(0xFF, 0xFF, 0), RGB(0xFF, 0xFF, 0)},
      {BLACKNESS, kBlue, kBlack, kBlack},
      {WHITENESS, kBlue, kWhite, kWhite},
      {NOTSRCCOPY, kBlue, RGB(0x0F, 0xF0, 0xFF), kWhite},
      {PATCOPY, kBlue, kRed, kRed},
  };
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(dst.m_dc, red);
  for (const Case& c : cases) {
    HBRUSH fill = CreateSolidBrush(c.dest);
    RECT all{0, 0, 4, 1};
    FillRect(dst.m_dc, &all, fill);
    DeleteObject(fill);
    EXPECT_TRUE(BitBlt(dst.m_dc, 0, 0, 2, 1, src.m_dc, 0, 0, c.rop)) << std::hex << c.rop;
    EXPECT_EQ(GetPixel(dst.m_dc, 0, 0), c.result0) << std::hex << c.rop;
    EXPECT_EQ(GetPixel(dst.m_dc, 1, 0), c.result1) << std::hex << c.rop;
    EXPECT_EQ(GetPixel(dst.m_dc, 2, 0), c.dest) << std::hex << c.rop;
  }
  SelectObject(dst.m_dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(DeviceContext, TransparentBltAndStretchAndMonochromeMasks) {
  CMemoryDc src(4, 2), dst(8, 4);
  RECT left{0, 0, 2, 2};
  FillRect(src.m_dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // right half stays white
  RECT all{0, 0, 8, 4};
  HBRUSH blue = CreateSolidBrush(kBlue);
  FillRect(dst.m_dc, &all, blue);
  EXPECT_TRUE(TransparentBlt(dst.m_dc, 0, 0, 4, 2, src.m_dc, 0, 0, 4, 2, kWhite));
  EXPECT_EQ(dst.Picture(kBlack, 4, 1), "##??\n");  // white left the blue showing
  EXPECT_EQ(GetPixel(dst.m_dc, 3, 0), kBlue);
  EXPECT_TRUE(StretchBlt(dst.m_dc, 0, 0, 8, 4, src.m_dc, 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(dst.Picture(kBlack, 8, 1), "####....\n");
  EXPECT_EQ(GetPixel(dst.m_dc, 3, 3), kBlack);

  // Colour to monochrome: the source background colour becomes white, the rest black; back to
  // colour: black bits take the text colour, white ones the background colour.
  HDC maskDc = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(4, 2, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  SetBkColor(src.m_dc, kWhite);
  BitBlt(maskDc, 0, 0, 4, 2, src.m_dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(maskDc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(maskDc, 3, 0), kWhite);
  SetTextColor(dst.m_dc, kRed);
  SetBkColor(dst.m_dc, kBlue);
  BitBlt(dst.m_dc, 0, 0, 4, 2, maskDc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dst.m_dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dst.m_dc, 3, 0), kBlue);
  // A compatible bitmap of a memory DC that still has its default bitmap is monochrome.
  HDC fresh = CreateCompatibleDC(nullptr);
  HBITMAP compatible = CreateCompatibleBitmap(fresh, 3, 3);
  DeleteDC(fresh);
  BITMAP info;
  GetObject(compatible, sizeof(info), &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteObject(compatible);
  SelectObject(maskDc, oldMask);
  DeleteDC(maskDc);
  DeleteObject(mask);
  DeleteObject(blue);
}

TEST(DeviceContext, DibSectionsKeepTheCallersLayout) {
  struct Case {
    WORD bits;
    int height;  // negative: top-down
  };
  const Case cases[] = {{16, 3}, {16, -3}, {24, 3}, {32, 3}, {32, -3}, {8, 3}};
  for (const Case& c : cases) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = 5;
    info.header.biHeight = c.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = c.bits;
    info.colours[1] = RGBQUAD{0, 0, 255, 0};    // red
    info.colours[2] = RGBQUAD{255, 255, 255, 0};  // white
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib && bits) << c.bits;
    int stride = ((5 * c.bits + 31) / 32) * 4;
    DIBSECTION ds;
    ASSERT_EQ(GetObject(dib, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    // Drawing reaches the caller's bits: the top row is the last one in memory when bottom-up.
    SetPixel(dc, 1, 0, kRed);
    int topRow = c.height < 0 ? 0 : 2;
    auto* row = static_cast<uint8_t*>(bits) + topRow * stride;
    switch (c.bits) {
      case 16: EXPECT_EQ(row[2] | (row[3] << 8), 0x7C00) << c.height; break;  // 5-5-5 red
      case 24: EXPECT_EQ((std::vector<int>{row[3], row[4], row[5]}), (std::vector<int>{0, 0, 255})); break;
      case 32: EXPECT_EQ(row[6], 255); break;
      case 8: EXPECT_EQ(row[1], 1); break;  // nearest palette entry
    }
    // And what the caller writes is what GDI reads.
    auto* bottom = static_cast<uint8_t*>(bits) + (c.height < 0 ? 2 : 0) * stride;
    switch (c.bits) {
      case 16: bottom[0] = 0xFF; bottom[1] = 0x7F; break;  // white
      case 24: std::memset(bottom, 0xFF, 3); break;
      case 32: std::memset(bottom, 0xFF, 4); break;
      case 8: bottom[0] = 2; break;
    }
    EXPECT_EQ(GetPixel(dc, 0, 2), kWhite) << c.bits << " " << c.height;
    EXPECT_EQ(GetPixel(dc, 0, 1), kBlack);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
  }
}

TEST(DeviceContext, ScreenCaptureIntoAPalettisedSection) {
  // The snapshot path: the screen into a 24-bit top-down section, then into an 8-bit one whose
  // palette holds the screen's colours; every pixel maps to its nearest entry.
  host::testing::CScreenSizeForTest screenSize(16, 8);
  HDC window = host::CreateScreenDC(POINT{0, 0}, nullptr);
  RECT left{0, 0, 8, 8}, right{8, 0, 16, 8};
  FillRect(window, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH nearlyRed = CreateSolidBrush(RGB(250, 4, 0));
  FillRect(window, &right, nearlyRed);
  DeleteObject(nearlyRed);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, 8, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
  info.colours[0] = RGBQUAD{255, 255, 255, 0};
  info.colours[1] = RGBQUAD{0, 0, 255, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(window, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(dib);
  HDC memory = CreateCompatibleDC(window);
  HGDIOBJ old = SelectObject(memory, dib);
  ASSERT_TRUE(BitBlt(memory, 0, 0, 16, 8, window, 0, 0, SRCCOPY));
  const auto* pixels = static_cast<const uint8_t*>(bits);
  EXPECT_EQ(pixels[0], 0);   // white
  EXPECT_EQ(pixels[15], 1);  // nearest to the red entry
  // GetDIBits reads the same into the caller's own 8-bit buffer and table.
  std::vector<uint8_t> copy(16 * 8, 0xEE);
  EXPECT_EQ(GetDIBits(memory, dib, 0, 8, copy.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 8);
  EXPECT_EQ(copy[0], 0);
  EXPECT_EQ(copy[15], 1);
  RGBQUAD table[2];
  EXPECT_EQ(GetDIBColorTable(memory, 0, 2, table), 2u);
  EXPECT_EQ(table[1].rgbRed, 255);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(dib);
  host::DeleteScreenDC(window);
}

TEST(DeviceContext, ScreenDcDrawsAtItsOriginInsideItsRegionAndAddsDamage) {
  host::CScreen& screen = host::GetScreen();
  host::testing::CScreenSizeForTest screenSize(100, 80);
  screen.TakeDamage();
  // A window at (20, 10) whose right part (x >= 50 on screen) is covered.
  HRGN visible = CreateRectRgn(20, 10, 50, 40);
  HDC dc = host::CreateScreenDC(POINT{20, 10}, visible);
  DeleteObject(visible);  // the DC keeps its own copy
  RECT client{0, 0, 60, 30};
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(screen.GetPixelColour(20, 10), kWhite);
  EXPECT_EQ(screen.GetPixelColour(49, 39), kWhite);
  EXPECT_EQ(screen.GetPixelColour(50, 10), kBlack);  // covered part untouched
  EXPECT_EQ(screen.GetPixelColour(19, 10), kBlack);
  std::vector<RECT> damage = screen.TakeDamage();
  ASSERT_EQ(damage.size(), 1u);
  RECT expected{20, 10, 50, 40};
  EXPECT_TRUE(EqualRect(&damage[0], &expected));
  // A clip region is in the DC's device coordinates; the viewport moves logical ones.
  HRGN clip = CreateRectRgn(0, 0, 5, 5);
  EXPECT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
  DeleteObject(clip);
  SetViewportOrgEx(dc, 2, 2, nullptr);
  EXPECT_EQ(SetPixel(dc, 0, 0, kRed), kRed);
  EXPECT_EQ(screen.GetPixelColour(22, 12), kRed);
  EXPECT_EQ(SetPixel(dc, 3, 3, kRed), CLR_INVALID);  // device (5, 5): clipped
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  RECT expectedBox{-2, -2, 3, 3};
  EXPECT_TRUE(EqualRect(&box, &expectedBox));
  // The window moves: the same DC follows.
  HRGN moved = CreateRectRgn(0, 0, 100, 80);
  EXPECT_TRUE(host::UpdateScreenDC(dc, POINT{60, 60}, moved));
  DeleteObject(moved);
  SetPixel(dc, 0, 0, kBlue);
  EXPECT_EQ(screen.GetPixelColour(62, 62), kBlue);
  EXPECT_FALSE(DeleteDC(dc));  // screen DCs go back through the window system
  EXPECT_TRUE(host::DeleteScreenDC(dc));
  EXPECT_EQ(SetPixel(dc, 0, 0, kBlue), CLR_INVALID);
}

TEST(DeviceContext, SaveAndRestore) {
  CMemoryDc m(4, 4);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  int level = SaveDC(m.m_dc);
  EXPECT_EQ(level, 1);
  SelectObject(m.m_dc, red);
  SetTextColor(m.m_dc, kBlue);
  SetViewportOrgEx(m.m_dc, 1, 1, nullptr);
  IntersectClipRect(m.m_dc, 0, 0, 1, 1);
  EXPECT_EQ(SaveDC(m.m_dc), 2);
  EXPECT_FALSE(DeleteObject(red));  // selected
  EXPECT_TRUE(RestoreDC(m.m_dc, 1));
  EXPECT_EQ(GetTextColor(m.m_dc), kBlack);
  EXPECT_EQ(GetCurrentObject(m.m_dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SetPixel(m.m_dc, 3, 3, kRed), kRed);  // clip and viewport are back
  EXPECT_FALSE(RestoreDC(m.m_dc, -1));           // nothing saved any more
  EXPECT_TRUE(DeleteObject(red));
}

TEST(DeviceContext, BadHandlesGiveWindowsResults) {
  // Stock objects are made on first use and then count as live: make them before counting.
  DeleteDC(CreateCompatibleDC(nullptr));
  GetSysColorBrush(COLOR_WINDOW);
  size_t dcsBefore = host::CountDCs();
  size_t objectsBefore = host::CountGdiObjects();
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  HBITMAP staleBitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  DeleteObject(staleBitmap);
  HDC made = reinterpret_cast<HDC>(static_cast<uintptr_t>(0xDEADBEEF));
  RECT r{0, 0, 2, 2};
  POINT pts[3] = {{0, 0}, {1, 1}, {2, 0}};
  SIZE size;
  TEXTMETRIC tm;
  for (HDC bad : {stale, made, static_cast<HDC>(nullptr)}) {
    EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_FALSE(LineTo(bad, 1, 1));
    EXPECT_FALSE(Polygon(bad, pts, 3));
    EXPECT_FALSE(Rectangle(bad, 0, 0, 1, 1));
    EXPECT_EQ(FillRect(bad, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(GetPixel(bad, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
    EXPECT_FALSE(TextOut(bad, 0, 0, "x", 1));
    EXPECT_EQ(DrawText(bad, "x", 1, &r, 0), 0);
    EXPECT_FALSE(GetTextExtentPoint32(bad, "x", 1, &size));
    EXPECT_FALSE(GetTextMetrics(bad, &tm));
    EXPECT_EQ(SaveDC(bad), 0);
    EXPECT_FALSE(DeleteDC(bad));
    EXPECT_EQ(GetDeviceCaps(bad, BITSPIXEL), 0);
    EXPECT_EQ(GetClipBox(bad, &r), ERROR);
  }
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(dc, staleBitmap), nullptr);
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(stale)), nullptr);  // a DC is no object to select
  EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(staleBitmap)), 0);
  EXPECT_EQ(CreatePatternBrush(staleBitmap), nullptr);
  EXPECT_EQ(GetObject(staleBitmap, sizeof(BITMAP), &size), 0);
  EXPECT_EQ(GetObjectType(stale), 0u);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects survive
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
  // A bitmap sits in one DC at a time.
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(SelectObject(dc, bitmap));
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  DeleteDC(dc);
  EXPECT_TRUE(SelectObject(other, bitmap));
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(host::CountDCs(), dcsBefore);
  EXPECT_EQ(host::CountGdiObjects(), objectsBefore);
}

TEST(DeviceContext, ViewThreadBlitsAreWholeWhileAnotherThreadDraws) {
  // A view thread renders frames of one flat colour into its memory DC and blits each under the
  // screen lock; a second thread keeps drawing elsewhere. Each snapshot the presenter takes under
  // the lock shows one whole frame, never two colours.
  host::CScreen& screen = host::GetScreen();
  host::testing::CScreenSizeForTest screenSize(200, 100);
  std::atomic<bool> stop{false};
  std::thread view([&] {
    HDC window = host::CreateScreenDC(POINT{0, 0}, nullptr);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP frame = CreateCompatibleBitmap(window, 100, 100);
    HGDIOBJ old = SelectObject(memory, frame);
    for (int i = 0; i < 200 && !stop; ++i) {
      HBRUSH brush = CreateSolidBrush(i % 2 ? kRed : kBlue);
      RECT all{0, 0, 100, 100};
      FillRect(memory, &all, brush);
      DeleteObject(brush);
      std::lock_guard<std::recursive_mutex> guard(screen.GetLock());
      BitBlt(window, 0, 0, 100, 100, memory, 0, 0, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteObject(frame);
    DeleteDC(memory);
    host::DeleteScreenDC(window);
  });
  std::thread other([&] {
    HRGN right = CreateRectRgn(100, 0, 200, 100);
    HDC dc = host::CreateScreenDC(POINT{100, 0}, right);
    DeleteObject(right);
    while (!stop) {
      RECT r{0, 0, 200, 100};  // clipped to its own half
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      TextOut(dc, 5, 5, "busy", 4);
    }
    host::DeleteScreenDC(dc);
  });
  int mixed = 0;
  for (int i = 0; i < 200; ++i) {
    std::lock_guard<std::recursive_mutex> guard(screen.GetLock());
    COLORREF first = screen.GetPixelColour(0, 0);
    COLORREF last = screen.GetPixelColour(99, 99);
    if (first != last) ++mixed;
    EXPECT_NE(screen.GetPixelColour(99, 50), kWhite);  // the other thread stays on its side
  }
  view.join();
  stop = true;
  other.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
