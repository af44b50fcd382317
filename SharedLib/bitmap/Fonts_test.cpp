/*
 * Checks font specifications, the font table, the scale factors and the letter width against real
 * GDI fonts and a real window. The table and the control box type are shared by the whole process,
 * so the tests that fill slots end with DeleteFontSlots, and the scaling test puts the earlier
 * type back.
 */
#include "SharedLib/bitmap/Fonts.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

TEST(Fonts, SpecificationsParseIntoTheRecordOrAreRefused) {
  struct Case {
    const char* m_spec;
    bool m_bOk;
    const char* m_face;
    int m_height, m_weight, m_italic, m_charset;
  };
  const Case cases[] = {
      {"Tahoma:20:700:0:0", true, "Tahoma", 20, 700, 0, 0},
      {"Liberation Sans:11:1:1:1", true, "Liberation Sans", 11, 1, 1, 1},
      {"Tahoma:20:700:0", false, "", 0, 0, 0, 0},  // four fields
      {":20:0:0:0", false, "", 0, 0, 0, 0},
      {"Tahoma", false, "", 0, 0, 0, 0},
      {"", false, "", 0, 0, 0, 0},
      {"0123456789012345678901234567890:20:0:0:0", true, "0123456789012345678901234567890", 20, 0, 0, 0},
      // A face longer than the record holds (from a language package) is refused, not overrun.
      {"01234567890123456789012345678901:20:0:0:0", false, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Left uninitialised: ParseFontSpec clears the record itself before it reads the fields.
    LOGFONT font;
    EXPECT_EQ(ParseFontSpec(c.m_spec, &font), c.m_bOk) << c.m_spec;
    if (!c.m_bOk) continue;
    EXPECT_STREQ(font.lfFaceName, c.m_face);
    EXPECT_EQ(font.lfHeight, c.m_height);
    EXPECT_EQ(font.lfWeight, c.m_weight);
    EXPECT_EQ(font.lfItalic, c.m_italic);
    EXPECT_EQ(font.lfCharSet, c.m_charset);
    EXPECT_EQ(FormatFontSpec(font), c.m_spec);
  }
}

TEST(Fonts, TheTableRefusesAndLogsWhatItCannotUse) {
  CTraceCapture trace;
  for (const char* spec : {"Tahoma:20:0:0", "012345678901234567890123456789012345:20:0:0:0"}) {
    trace.Clear();
    // The slot is filled first, so that the null found afterwards proves the refused text emptied
    // it.
    ASSERT_TRUE(SetFontFromSpec(7, "Tahoma:11:0:0:0"));
    EXPECT_FALSE(SetFontFromSpec(7, spec));
    EXPECT_EQ(GetFontSlot(7), nullptr) << spec;
    EXPECT_TRUE(trace.Contains("Fontspec \"" + std::string(spec) + "\" not understood, or font creation failed"));
  }
  // The trace is cleared on each pass, so only the second specification, with its face of 36
  // characters, can have left this message.
  EXPECT_TRUE(trace.Contains("the face name is longer than 31 characters"));
  DeleteFontSlots();
}

TEST(Fonts, AnyWeightIsBoldAndTheHeightIsACharacterHeight) {
  for (const char* spec : {"Tahoma:20:700:0:0", "Tahoma:20:1:0:0"}) {
    ASSERT_TRUE(SetFontFromSpec(3, spec));
    LOGFONT made{};
    ASSERT_GT(GetObject(GetFontSlot(3), sizeof made, &made), 0);
    EXPECT_EQ(made.lfWeight, FW_BOLD) << spec;
    // A negative lfHeight asks GDI for a character height instead of a cell height, so 20 in the
    // text becomes -20 in the font.
    EXPECT_EQ(made.lfHeight, -20) << spec;
    EXPECT_EQ(FindFontIndex(GetFontSlot(3)), 3);
  }
  CFont other;
  ASSERT_TRUE(CreateFontFromSpec("Tahoma:20:0:0:0", &other));
  EXPECT_EQ(FindFontIndex(other), kFontSlotCount);
  EXPECT_EQ(FindFontIndex(nullptr), kFontSlotCount);
  DeleteFontSlots();
}

TEST(Fonts, PixelMeasuresGrowOnTheLargeScreenOnly) {
  const LONG type = GetControlBoxType();
  SetControlBoxType(3);
  // 25 x 2.0 / 1.1 = 45.45 gives 45 down, and 25 x 1.8 / 1.1 = 40.9 gives 41 across.
  EXPECT_EQ(ScaleByVerticalFactor(25), 45);
  EXPECT_EQ(ScaleByHorizontalFactor(25), 41);
  SetControlBoxType(2);
  EXPECT_EQ(ScaleByVerticalFactor(25), 25);
  EXPECT_EQ(ScaleByHorizontalFactor(25), 25);
  SetControlBoxType(type);
  // (4 x 30 - 2) / 6 = 118 / 6, cut to 19.
  EXPECT_EQ(PixelsToDialogUnits(30, 6), 19);
  EXPECT_EQ(PixelsToDialogUnits(30, 0), 0);
}

TEST(Fonts, TheAverageLetterWidthIsMeasuredOverBothAlphabetsAndRounded) {
  EXPECT_EQ(GetAverageCharWidth(nullptr), 0);
  ASSERT_TRUE(SetFontFromSpec(2, "Tahoma:12:0:0:0"));
  CWnd window;
  window.CreateEx(0, nullptr, "Fonts", WS_POPUP, CRect(0, 0, 100, 40), nullptr, 0);
  EXPECT_EQ(GetAverageCharWidth(window.m_hWnd), 0);  // no font given yet
  ::SendMessage(window.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontSlot(2)), FALSE);
  HDC dc = ::GetDC(window.m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, GetFontSlot(2));
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  ::GetTextExtentPoint32(dc, letters.c_str(), static_cast<int>(letters.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(window.m_hWnd, dc);
  // The text has 52 letters, so dividing by 26 gives twice the average width, and adding 1 before
  // halving rounds it: an extent of 300 gives 11, then 6.
  EXPECT_EQ(GetAverageCharWidth(window.m_hWnd), (size.cx / 26 + 1) / 2);
  // The window goes first, because it still uses the font of slot 2.
  window.DestroyWindow();
  DeleteFontSlots();
  CQM_ImageList images;
  EXPECT_FALSE(images.AddBitmap(64999));  // no such bitmap resource
}

}  // namespace
