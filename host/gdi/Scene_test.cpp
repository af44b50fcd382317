// A test scene drawn with most of the drawing calls, compared pixel for pixel with a checked-in
// reference image. On a mismatch the drawn image is written to a temporary folder named in the failure.

#include <gtest/gtest.h>

#include <string>

#include "host/gdi/Gdi.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;
const std::string kReference = std::string(QUENRIX_TESTDATA_DIR) + "/gdi/scene.png";

void DrawScene(HDC dc) {
  RECT all{0, 0, kWidth, kHeight};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));

  // A raised panel with a sunken well, and a focus rectangle.
  RECT panel{4, 4, 116, 76};
  DrawEdge(dc, &panel, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  RECT well{10, 10, 110, 40};
  DrawEdge(dc, &well, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &well, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT tahoma = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ oldFont = SelectObject(dc, tahoma);
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, "Grade &offset", -1, &well, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  RECT focus{12, 44, 108, 58};
  DrawFocusRect(dc, &focus);
  RECT label{12, 44, 108, 58};
  DrawText(dc, "Tahoma 8 pt", -1, &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);

  // Pens: solid, wide, dashed, dotted; a polyline.
  HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(192, 0, 0));
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 128, 0));
  HGDIOBJ oldPen = SelectObject(dc, thin);
  for (int i = 0; i < 8; ++i) {
    MoveToEx(dc, 124, 6 + i * 4, nullptr);
    LineTo(dc, 124 + 14 * i, 6);
  }
  SelectObject(dc, wide);
  POINT zigzag[] = {{124, 50}, {140, 40}, {156, 58}, {172, 40}, {188, 58}};
  Polyline(dc, zigzag, 5);
  SelectObject(dc, dash);
  MoveToEx(dc, 124, 64, nullptr);
  LineTo(dc, 236, 64);
  SelectObject(dc, dot);
  MoveToEx(dc, 124, 68, nullptr);
  LineTo(dc, 236, 72);

  // Shapes with brushes: solid, hatched, pattern; an ellipse; a star in both fill modes.
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
  const WORD checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP patternBits = CreateBitmap(8, 8, 1, 1, checker);
  HBRUSH pattern = CreatePatternBrush(patternBits);
  SelectObject(dc, thin);
  HGDIOBJ oldBrush = SelectObject(dc, yellow);
  Rectangle(dc, 4, 82, 40, 110);
  SelectObject(dc, hatch);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  Rectangle(dc, 44, 82, 80, 110);
  SelectObject(dc, pattern);
  SetTextColor(dc, RGB(128, 0, 128));
  Rectangle(dc, 84, 82, 116, 110);
  SelectObject(dc, yellow);
  Ellipse(dc, 124, 80, 164, 110);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  RoundRect(dc, 170, 80, 236, 110, 12, 12);
  POINT star[] = {{20, 114}, {31, 156}, {2, 128}, {38, 128}, {9, 156}};
  SetPolyFillMode(dc, ALTERNATE);
  Polygon(dc, star, 5);
  for (POINT& p : star) p.x += 40;
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);

  // Text: Arial with an opaque background, bold, baseline-aligned and rotated.
  HFONT arial = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT bold = CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT upright = CreateFont(-11, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  SelectObject(dc, arial);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 128));
  TextOut(dc, 90, 116, "12.345 m", 8);
  SelectObject(dc, bold);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  TextOut(dc, 220, 150, "Cut 0.02", 8);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SelectObject(dc, upright);
  TextOut(dc, 224, 156, "Up", 2);

  // A blit with a mask colour and an inverted strip.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP icon = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ oldIcon = SelectObject(memory, icon);
  RECT iconRect{0, 0, 16, 16};
  FillRect(memory, &iconRect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(memory, GetStockObject(BLACK_BRUSH));
  Ellipse(memory, 2, 2, 14, 14);
  TransparentBlt(dc, 92, 134, 16, 16, memory, 0, 0, 16, 16, RGB(255, 255, 255));
  StretchBlt(dc, 112, 134, 32, 16, memory, 0, 0, 16, 16, SRCINVERT);
  RECT strip{150, 134, 170, 150};
  InvertRect(dc, &strip);
  SelectObject(memory, oldIcon);
  DeleteObject(icon);
  DeleteDC(memory);

  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(tahoma), static_cast<HGDIOBJ>(arial), static_cast<HGDIOBJ>(bold),
                    static_cast<HGDIOBJ>(upright), static_cast<HGDIOBJ>(thin), static_cast<HGDIOBJ>(wide),
                    static_cast<HGDIOBJ>(dash), static_cast<HGDIOBJ>(dot), static_cast<HGDIOBJ>(yellow),
                    static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(pattern), static_cast<HGDIOBJ>(patternBits)}) {
    EXPECT_TRUE(DeleteObject(o));
  }
}

TEST(Scene, MatchesTheReferenceImage) {
  host::testing::CScreenSizeForTest screenSize(kWidth, kHeight);
  // Drawn into a memory DC and blitted, as views do.
  HDC window = host::CreateScreenDC(POINT{0, 0}, nullptr);
  HDC memory = CreateCompatibleDC(window);
  HBITMAP frame = CreateCompatibleBitmap(window, kWidth, kHeight);
  HGDIOBJ old = SelectObject(memory, frame);
  DrawScene(memory);
  BitBlt(window, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(frame);
  DeleteDC(memory);
  host::DeleteScreenDC(window);

  host::testing::ExpectScreenMatchesFile(kReference);
}

}  // namespace
