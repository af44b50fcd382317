#include "SharedLib/units/Utilities.h"

#include <gtest/gtest.h>
#include "host/dialog/DialogManager.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Thread.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/bitmap/Fonts.h"

#include <cmath>
#include <numbers>

#include "SharedLib/numeric/Numeric.h"

TEST(Utilities, ParseDoubleIsLocaleFreeAndStopsWhereTheNumberEnds) {
  struct Case {
    const char* text;
    double value;
    size_t used;
  } cases[] = {{"-12.5e2x", -1250, 7},      {"3e", 3, 1},         {"abc", 0, 0},          {"  +7.25", 7.25, 7},
               {"5.", 5, 2},                {".5", 0.5, 2},       {".", 0, 0},            {"1D3", 1000, 3},
               {"2E-2", 0.02, 4},           {"007", 7, 3},        {"1e+", 1, 1},          {"-0", 0, 2},
               {"12345678901234567890", 12345678901234567890.0, 20}};
  for (const Case& c : cases) {
    const char* end = nullptr;
    EXPECT_DOUBLE_EQ(ParseDouble(c.text, &end), c.value) << c.text;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text;
  }
  EXPECT_NEAR(ParseDouble("0.1234567890123"), 0.1234567890123, 1e-16);
  EXPECT_NEAR(ParseDouble("987654.1234567890123"), 987654.1234567890123, 1e-9);

  const char* end = nullptr;
  EXPECT_EQ(ParseInt(" -42z", &end), -42);
  EXPECT_EQ(*end, 'z');
  EXPECT_EQ(ParseHex("  00fF1g", &end), 0xFF1u);
  EXPECT_EQ(*end, 'g');
  const char* none = "xyz";
  EXPECT_EQ(ParseHex(none, &end), 0u);
  EXPECT_EQ(end, none);

  EXPECT_EQ(StringToDouble("abc", 2), kNoValue);
  EXPECT_DOUBLE_EQ(StringToDouble("1.006", 2), 1.01);
  EXPECT_DOUBLE_EQ(StringToDouble("-2.5", 0), -3);  // half away from zero
  EXPECT_DOUBLE_EQ(StringToDouble("2.5", 0), 3);
  EXPECT_DOUBLE_EQ(StringToDouble("1.23456", kNoValue), 1.23456);
  EXPECT_EQ(StringToDoubleOrInvalid("--"), kNoValue);
  EXPECT_DOUBLE_EQ(SignedPower(-8, 1.0 / 3), -2);
  EXPECT_EQ(SignedPower(0, 2), 0);
  EXPECT_EQ(SignedPower(0, 0), 1);
}

TEST(Utilities, TextsAndByteDumps) {
  std::vector<std::string> parts;
  EXPECT_EQ(SplitString("a,,b,", ',', &parts, false), 2u);
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitString("a,,b,", ',', &parts, true), 4u);
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(KeepLettersAndDigits("Ab-9 Z!"), "A9Z");
  EXPECT_EQ(FormatString2("%2 of %1 (100%%)", "ten", "one"), "one of ten (100%)");
  EXPECT_EQ(FormatString1("%1%2", "x"), "x%2");

  char16_t wide[4] = {9, 9, 9, 9};
  EXPECT_EQ(CopyNarrowToWideBuffer("\xE9" "bcd", wide, 4, true), 3u);
  EXPECT_EQ(wide[0], 0xE9);
  EXPECT_EQ(wide[3], 0);
  char narrow[8] = {};
  EXPECT_EQ(CopyWideToNarrowBuffer(u"\u0141z", narrow, 0, true), 2u);
  EXPECT_EQ(narrow[0], 0x41);
  EXPECT_EQ(narrow[2], 0);

  const BYTE bytes[] = {1, 255, 'A'};
  EXPECT_EQ(FormatHexBytes(bytes, 2), "[01 ff]");
  EXPECT_EQ(FormatHexBytes(bytes, 0), "[]");
  EXPECT_EQ(FormatHexBytes(nullptr, 3), "N/A");
  EXPECT_EQ(FormatBytesHexAndText(bytes, 3), "<..A> [01 ff 41]");

  const std::u16string text = u"a\"b\n\tc\u20AC";
  const std::u16string escaped = EscapeForDescription(text);
  EXPECT_EQ(escaped, u"\"a\\\"b\\n\\tc\\x8364#\"");
  EXPECT_EQ(UnescapeDescription(escaped), text);
  EXPECT_EQ(UnescapeDescription(u"\"\\x65#\""), u"A");
  EXPECT_EQ(UnescapeDescription(u"\"x\\x65 rest\""), u"x\\x65 rest");
}

// Backslashes are not escaped, so a text may hold a backslash and an x of its own; only a
// backslash, an x, decimal digits and a "#" are a character code.
TEST(Utilities, UnescapeKeepsABackslashXThatIsNotACharacterCode) {
  EXPECT_EQ(UnescapeDescription(u"\"C:\\xfiles#1\""), u"C:\\xfiles#1");
  EXPECT_EQ(UnescapeDescription(u"\"\\x12ab#\""), u"\\x12ab#");
  EXPECT_EQ(UnescapeDescription(u"\"\\xy#\\x66#\""), u"\\xy#B");
  const std::u16string path = u"C:\\xfiles#1 \u20AC";
  EXPECT_EQ(UnescapeDescription(EscapeForDescription(path)), path);
}

TEST(Utilities, TimesUnitsAnglesAndCrc) {
  SYSTEMTIME st{};
  st.wYear = 1980;
  st.wMonth = 1;
  st.wDay = 13;
  st.wSecond = 1;
  WORD week = 0;
  DWORD ms = 0;
  GetGpsWeekAndMillisecondsAt(st, &week, &ms);
  EXPECT_EQ(week, 1);
  EXPECT_EQ(ms, 1000u);
  st.wDay = 12;  // the last half second of week 0
  st.wHour = 23;
  st.wMinute = 59;
  st.wSecond = 59;
  st.wMilliseconds = 500;
  GetGpsWeekAndMillisecondsAt(st, &week, &ms);
  EXPECT_EQ(week, 0);
  EXPECT_EQ(ms, 7u * 86400000u - 500u);
  st.wMonth = 13;
  GetGpsWeekAndMillisecondsAt(st, &week, &ms);
  EXPECT_EQ(week, 1000);
  EXPECT_EQ(GetUtcTimestampString().size(), 15u);
  EXPECT_EQ(FormatLogTimestamp().size(), 18u);

  CDistanceUnitsDescriptor feet;
  MakeDistanceUnitsDescriptor(eUsSurveyFeet, true, &feet);
  EXPECT_TRUE(feet.m_bImperial);
  EXPECT_EQ(feet.m_strLabel, "FT");
  EXPECT_EQ(feet.m_nDecimals, 3);
  CDistanceUnitsDescriptor untouched;
  MakeDistanceUnitsDescriptor(9, false, &untouched);
  EXPECT_EQ(untouched.m_strLabel, "");
  EXPECT_NEAR(ConvertDistanceToMetres(100, eCentimetres), 1, 1e-12);
  EXPECT_NEAR(ConvertDistanceToMetres(12 * 3.28083989501, eInches), 1, 1e-12);
  EXPECT_EQ(ConvertDistanceToMetres(kNoValue, eInches), kNoValue);
  EXPECT_EQ(ConvertDistanceToMetres(5, 42), 5);

  CSlopeValueScaler percent(1, false), degrees(3, true), unknown(4, false);
  EXPECT_NEAR(percent.AngleToSlope(std::atan(0.02)), 2, 1e-12);
  EXPECT_NEAR(percent.SlopeToAngle(2), std::atan(0.02), 1e-15);
  EXPECT_NEAR(degrees.AngleToSlope(std::numbers::pi / 4), -45, 1e-12);
  EXPECT_EQ(unknown.AngleToSlope(0.1), kNoValue);
  EXPECT_EQ(percent.AngleToSlope(kNoValue), kNoValue);

  EXPECT_TRUE(IsHeadingReversed(0, std::numbers::pi));
  EXPECT_FALSE(IsHeadingReversed(0, std::numbers::pi / 2));
  EXPECT_TRUE(IsHeadingReversed(0.1, -2.5));
  EXPECT_FALSE(IsHeadingReversed(kNoValue, 1));

  const BYTE check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
}

TEST(Utilities, SystemMessagePlaceholders) {
  const std::vector<std::string> arguments = {"one", "two", "three", "4", "5", "6", "7", "8", "9", "ten"};
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%1 and %2", "one and two"},
      {"%2 before %1", "two before one"},
      {"%1!s! typed", "one typed"},
      {"%10 is two digits", "ten is two digits"},
      {"100%% sure%! %.", "100% sure! ."},
      {"line%nnext", "line\r\nnext"},
      {"cut%0 here", "cut"},
      {"%11 has no argument", "%11 has no argument"},
      {"trailing %", "trailing %"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSystemMessage(c.text, arguments), c.expected) << c.text;
}

TEST(Utilities, AvailableMemoryIsWhatTheMachineCanGiveNotTheAddressSpace) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  const ULONGLONG available = GetAvailableVirtualMemory();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, status.ullTotalPhys);  // the free address space of a 64-bit process is terabytes
}

// A second CBT hook, called after the toolkit's, sees the box as the toolkit left it and ends it.
HHOOK g_observer = nullptr;
HFONT g_seenFont = nullptr;
std::string g_seenYes, g_seenNo;

LRESULT ObserveMessageBox(int code, WPARAM wParam, LPARAM lParam) {
  HWND box = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE && box) {  // not the activation of nothing as the box goes
    char text[128] = {};
    GetWindowText(GetDlgItem(box, IDYES), text, sizeof text);
    g_seenYes = text;
    GetWindowText(GetDlgItem(box, IDNO), text, sizeof text);
    g_seenNo = text;
    g_seenFont = reinterpret_cast<HFONT>(SendMessage(GetDlgItem(box, IDNO), WM_GETFONT, 0, 0));
    PostMessage(box, WM_COMMAND, IDNO, 0);
  }
  return CallNextHookEx(g_observer, code, wParam, lParam);
}

TEST(Utilities, MessageBoxWithFontGivesTheBoxTheProgramsFontAndButtonTexts) {
  ASSERT_TRUE(SetFontFromSpec(40, "Tahoma:11:0:0:0"));
  g_observer = SetWindowsHookEx(WH_CBT, ObserveMessageBox, nullptr, GetCurrentThreadId());
  EXPECT_EQ(MessageBoxWithFont(nullptr, "Delete the design?", "Designs", MB_YESNO), IDNO);
  UnhookWindowsHookEx(g_observer);
  EXPECT_EQ(g_seenFont, GetFontSlot(40));
  EXPECT_EQ(g_seenYes, LoadResourceString(20082));
  EXPECT_EQ(g_seenNo, LoadResourceString(20083));
  DeleteFontSlots();
}
