#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"

namespace {

// A white memory DC with a font selected.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateBitmap(200, 60, 1, 32, nullptr);
    m_oldBitmap = SelectObject(m_dc, m_bitmap);
    PatBlt(m_dc, 0, 0, 200, 60, WHITENESS);
  }
  void TearDown() override {
    SelectObject(m_dc, m_oldBitmap);
    if (m_oldFont) SelectObject(m_dc, m_oldFont);
    if (m_font) DeleteObject(m_font);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  void Use(int height, const char* face, int weight = FW_NORMAL) {
    if (m_oldFont) SelectObject(m_dc, m_oldFont);
    if (m_font) DeleteObject(m_font);
    m_font = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
    m_oldFont = SelectObject(m_dc, m_font);
  }
  // Bounding box of non-white pixels.
  RECT Ink() {
    RECT r{1000, 1000, -1, -1};
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x)
        if (GetPixel(m_dc, x, y) != RGB(255, 255, 255)) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  HFONT m_font = nullptr;
  HGDIOBJ m_oldFont = nullptr;
};

TEST_F(TextTest, MetricsAndExtentsOfThePinnedFonts) {
  struct Case {
    const char* face;
    int height;
    int weight;
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmAveCharWidth;
    LONG extent;  // of "Hello, World 123"
  };
  // Observed once with the pinned fonts and checked against the fonts' own tables: ascent and
  // descent are the OS/2 win metrics scaled to the em, rounded.
  const Case cases[] = {
      {"Arial", -13, FW_NORMAL, 15, 12, 3, 2, 6, 95},
      {"Tahoma", -13, FW_NORMAL, 16, 13, 3, 3, 6, 95},
      {"Tahoma", -11, FW_BOLD, 13, 11, 2, 2, 0, 0},
      {"MS Sans Serif", 16, FW_NORMAL, 16, 13, 3, 3, 0, 0},
      {"Courier New", -13, FW_NORMAL, 15, 11, 4, 2, 8, 128},
  };
  for (const Case& c : cases) {
    Use(c.height, c.face, c.weight);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(m_dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.face << c.height;
    EXPECT_EQ(tm.tmAscent, c.tmAscent) << c.face << c.height;
    EXPECT_EQ(tm.tmDescent, c.tmDescent) << c.face << c.height;
    EXPECT_EQ(tm.tmInternalLeading, c.tmInternalLeading) << c.face << c.height;
    if (c.tmAveCharWidth) {
      EXPECT_EQ(tm.tmAveCharWidth, c.tmAveCharWidth) << c.face;
    }
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32(m_dc, "Hello, World 123", 16, &size));
    EXPECT_EQ(size.cy, c.tmHeight);
    if (c.extent) {
      EXPECT_EQ(size.cx, c.extent) << c.face;
    }
  }
  // Wider for bold, the sum of the parts for a split text, zero for nothing.
  Use(-13, "Arial");
  SIZE a, b, ab, none;
  GetTextExtentPoint32(m_dc, "Hello", 5, &a);
  GetTextExtentPoint32(m_dc, "World", 5, &b);
  GetTextExtentPoint32(m_dc, "HelloWorld", 10, &ab);
  EXPECT_EQ(ab.cx, a.cx + b.cx);
  GetTextExtentPoint32(m_dc, "", 0, &none);
  EXPECT_EQ(none.cx, 0);
  Use(-13, "Arial", FW_BOLD);
  SIZE bold;
  GetTextExtentPoint32(m_dc, "Hello", 5, &bold);
  EXPECT_GT(bold.cx, a.cx);
}

TEST_F(TextTest, TextOutAlignmentAndBackground) {
  Use(-13, "Arial");
  TEXTMETRIC tm;
  GetTextMetrics(m_dc, &tm);
  SIZE size;
  GetTextExtentPoint32(m_dc, "Ag", 2, &size);
  SetBkMode(m_dc, OPAQUE);
  SetBkColor(m_dc, RGB(0, 0, 255));
  TextOut(m_dc, 10, 5, "Ag", 2);
  RECT ink = Ink();
  EXPECT_EQ(ink.left, 10);  // the opaque cell starts at the reference point
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 10 + size.cx);
  EXPECT_EQ(ink.bottom, 5 + tm.tmHeight);
  // Baseline and right alignment move the cell.
  PatBlt(m_dc, 0, 0, 200, 60, WHITENESS);
  SetTextAlign(m_dc, TA_RIGHT | TA_BASELINE);
  TextOut(m_dc, 100, 40, "Ag", 2);
  ink = Ink();
  EXPECT_EQ(ink.right, 100);
  EXPECT_EQ(ink.top, 40 - tm.tmAscent);
  // Transparent text leaves the background alone.
  PatBlt(m_dc, 0, 0, 200, 60, WHITENESS);
  SetTextAlign(m_dc, TA_LEFT | TA_TOP);
  SetBkMode(m_dc, TRANSPARENT);
  SetTextColor(m_dc, RGB(255, 0, 0));
  TextOut(m_dc, 10, 5, "Ag", 2);
  EXPECT_EQ(GetPixel(m_dc, 10, 5), RGB(255, 255, 255));
  ink = Ink();
  EXPECT_GT(ink.right - ink.left, 5);
  // ETO_OPAQUE | ETO_CLIPPED fills the rectangle and keeps the text inside it.
  PatBlt(m_dc, 0, 0, 200, 60, WHITENESS);
  RECT box{10, 5, 14, 30};
  ExtTextOut(m_dc, 10, 5, ETO_OPAQUE | ETO_CLIPPED, &box, "WWWW", 4, nullptr);
  ink = Ink();
  EXPECT_TRUE(EqualRect(&ink, &box));
}

TEST_F(TextTest, DrawTextLayout) {
  Use(-13, "Arial");
  TEXTMETRIC tm;
  GetTextMetrics(m_dc, &tm);
  SIZE size;
  GetTextExtentPoint32(m_dc, "OK", 2, &size);
  // DT_CALCRECT on one line: the text's own size.
  RECT r{5, 5, 195, 55};
  EXPECT_EQ(DrawText(m_dc, "OK", -1, &r, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  EXPECT_EQ(r.right - r.left, size.cx);
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
  // Centred both ways.
  r = RECT{0, 0, 200, 60};
  SetBkMode(m_dc, OPAQUE);
  SetBkColor(m_dc, RGB(0, 0, 0));
  DrawText(m_dc, "OK", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  RECT ink = Ink();
  EXPECT_EQ(ink.left, (200 - size.cx) / 2);
  EXPECT_EQ(ink.top, (60 - tm.tmHeight) / 2);
  // Word breaking: three lines in a narrow box; the measured height says so.
  SIZE firstLine;
  GetTextExtentPoint32(m_dc, "one two", 7, &firstLine);
  RECT narrow{0, 0, firstLine.cx, 60};
  int height = DrawText(m_dc, "one two three four", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(height, 3 * tm.tmHeight);  // "one two" / "three" / "four"
  EXPECT_EQ(narrow.right, firstLine.cx);
  RECT lines{0, 0, 200, 60};
  EXPECT_EQ(DrawText(m_dc, "a\nb\r\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  // '&' underlines the next character and is not drawn; "&&" is one '&'; DT_NOPREFIX shows both.
  SIZE amp, noAmp;
  RECT a{0, 0, 200, 20}, b{0, 0, 200, 20};
  DrawText(m_dc, "&File", -1, &a, DT_SINGLELINE | DT_CALCRECT);
  DrawText(m_dc, "&File", -1, &b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  GetTextExtentPoint32(m_dc, "File", 4, &noAmp);
  GetTextExtentPoint32(m_dc, "&File", 5, &amp);
  EXPECT_EQ(a.right, noAmp.cx);
  EXPECT_EQ(b.right, amp.cx);
  // Clipped to the rectangle unless DT_NOCLIP.
  PatBlt(m_dc, 0, 0, 200, 60, WHITENESS);
  RECT small{10, 10, 20, 20};
  DrawText(m_dc, "WWWWWW", -1, &small, DT_SINGLELINE);
  ink = Ink();
  EXPECT_TRUE(EqualRect(&ink, &small));
  PatBlt(m_dc, 0, 0, 200, 60, WHITENESS);
  DrawText(m_dc, "WWWWWW", -1, &small, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Ink().right, 20);
}

TEST_F(TextTest, FontSpecifications) {
  struct Case {
    const char* spec;
    bool ok;
    LONG height, weight;
    BYTE italic, charset;
  };
  const Case cases[] = {
      {"Tahoma:11:0:0:0", true, 11, 0, 0, 0},
      {"Arial:20:700:0:0", true, 20, 700, 0, 0},
      {"Arial Narrow:-9:1:1:1", true, -9, 1, 1, 1},
      {"Arial:20:700:0", false, 0, 0, 0, 0},
      {":20:700:0:0", false, 0, 0, 0, 0},
      {"Arial:x:700:0:0", false, 0, 0, 0, 0},
      {"Arial:20:700:0:0:9", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LOGFONT lf;
    EXPECT_EQ(host::ParseFontSpec(c.spec, &lf), c.ok) << c.spec;
    if (!c.ok) continue;
    EXPECT_EQ(lf.lfHeight, c.height) << c.spec;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.spec;
    EXPECT_EQ(lf.lfItalic, c.italic) << c.spec;
    EXPECT_EQ(lf.lfCharSet, c.charset) << c.spec;
  }
  // GetObject returns the LOGFONT as created.
  LOGFONT lf{};
  lf.lfHeight = -20;
  lf.lfWeight = FW_BOLD;
  lf.lfEscapement = 900;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirect(&lf);
  LOGFONT back{};
  EXPECT_EQ(GetObject(font, sizeof(back), &back), static_cast<int>(sizeof(LOGFONT)));
  EXPECT_EQ(back.lfHeight, -20);
  EXPECT_EQ(back.lfEscapement, 900);
  EXPECT_STREQ(back.lfFaceName, "Arial");
  EXPECT_STREQ(host::ResolveFontFace("arial"), "Liberation Sans");
  EXPECT_STREQ(host::ResolveFontFace("MS Sans Serif"), "Tahoma");
  EXPECT_STREQ(host::ResolveFontFace("Unknown Face"), "Liberation Sans");
  DeleteObject(font);
}

// Measured and drawn text is kept shaped per font: a font made where a deleted one was, and
// strings measured again after many others have passed through, still get their own widths and
// pixels.
TEST_F(TextTest, ShapedTextFollowsItsFontAndOutlivesTheCache) {
  auto extent = [&](const char* text) {
    SIZE size{};
    GetTextExtentPoint32(m_dc, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
  };
  Use(-30, "Arial");
  const LONG large = extent("WWW");
  for (int i = 0; i < 8; ++i) {
    Use(-10, "Arial");
    EXPECT_LT(extent("WWW"), large / 2) << i;
    Use(-30, "Arial");
    EXPECT_EQ(extent("WWW"), large) << i;
  }

  Use(-12, "Tahoma");
  auto row = [&](int y) {
    std::string pixels;
    for (int x = 0; x < 200; ++x) pixels += GetPixel(m_dc, x, y) == RGB(255, 255, 255) ? '.' : '#';
    return pixels;
  };
  auto draw = [&] {
    PatBlt(m_dc, 0, 0, 200, 60, WHITENESS);
    TextOut(m_dc, 2, 2, "000.123 0 Rx 18FEF1A5", 21);
    std::string ink;
    for (int y = 0; y < 20; ++y) ink += row(y);
    return ink;
  };
  const std::string first = draw();
  const LONG width = extent("000.123 0 Rx 18FEF1A5");
  EXPECT_EQ(draw(), first);
  char text[32];
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(text, sizeof text, "%04d", i);
    TextOut(m_dc, 0, 30, text, static_cast<int>(std::strlen(text)));
  }
  EXPECT_EQ(draw(), first);
  EXPECT_EQ(extent("000.123 0 Rx 18FEF1A5"), width);
  EXPECT_NE(first.find('#'), std::string::npos);
}

TEST_F(TextTest, RotatedTextRunsUpwards) {
  LOGFONT lf{};
  lf.lfHeight = -13;
  lf.lfEscapement = 900;
  std::strcpy(lf.lfFaceName, "Arial");
  m_font = CreateFontIndirect(&lf);
  m_oldFont = SelectObject(m_dc, m_font);
  SetBkMode(m_dc, TRANSPARENT);
  TextOut(m_dc, 100, 55, "Rotated", 7);
  RECT ink = Ink();
  // Above the reference point and to its right (the cell's top now faces left).
  EXPECT_GE(ink.left, 100);
  EXPECT_LE(ink.right, 100 + 16);
  EXPECT_LE(ink.bottom, 56);
  EXPECT_GT(ink.bottom - ink.top, 30);
}

}  // namespace
