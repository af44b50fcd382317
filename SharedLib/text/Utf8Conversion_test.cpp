#include "SharedLib/text/Utf8Conversion.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "host/win/WinError.h"

namespace {

std::string ToUtf8(const std::u16string& wide) { return WideToUtf8String(wide.data(), wide.size()); }

std::u16string ToUtf16(const std::string& utf8) {
  std::u16string out;
  size_t written = InsertUtf8AsWide(&out, 0, utf8.data(), utf8.size());
  EXPECT_EQ(written, out.size());
  return out;
}

// The C library's converter, for input that is valid in both directions.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

std::string LeBytes(const std::u16string& wide) {
  std::string bytes;
  for (char16_t unit : wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

TEST(Utf8ConversionTest, WideToUtf8) {
  struct Case {
    std::u16string wide;
    std::string utf8;
  } cases[] = {
      {u"A", "A"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
      {u"\u00E0", "\xC3\xA0"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{0xD83D}, "\xEF\xBF\xBD"},            // high surrogate at the end
      {std::u16string{0xD83D, u'x'}, "\xEF\xBF\xBDx"},     // high surrogate without its low one
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {std::u16string{0xDC00}, "\xED\xB0\x80"},            // low surrogate on its own: its three bytes
      {std::u16string{u'a', 0xDFFF, u'b'}, "a\xED\xBF\xBF" "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.wide), c.utf8) << testing::PrintToString(c.utf8);
}

TEST(Utf8ConversionTest, Utf8ToWide) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"A", u"A"},
      {"\xC3\xA0", u"\u00E0"},
      {"\xC1\xA1", u"\uFFFD"},                          // overlong two-byte form
      {std::string("\xC0\x80", 2), u"\uFFFD"},
      {"a\x9F" "b", u"a\uFFFD" "b"},                    // lone continuation byte
      {"\xE2\x82" "x", u"\uFFFD\uFFFDx"},               // truncated: each byte on its own
      {"\xE0\x80\x80", u"\uFFFD"},                      // overlong three-byte form
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xED\xB0\x80", std::u16string{0xDC00}},        // an encoded surrogate comes back as itself
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xF4\x90\x80\x80", u"\uFFFD"},                  // beyond U+10FFFF
      {"\xF0\x80\x80\x80", u"\uFFFD"},                  // overlong four-byte form
      {"\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
      {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"},
      {"\xC3" "A", u"\uFFFD" "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf16(c.utf8), c.wide) << testing::PrintToString(c.utf8);
}

TEST(Utf8ConversionTest, ValidTextAgreesWithIconv) {
  const std::string texts[] = {
      "plain ASCII text 0123456789",
      "Gr\xC3\xBC\xC3\x9F" "e, \xC3\xA0 bient\xC3\xB4t",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9",
      "\xF0\x9F\x98\x80 \xF0\x9F\x9A\x9C \xF4\x8F\xBF\xBF \xEF\xBF\xBF",
      "\\JXData\\Designs\\Stra\xC3\x9F" "e 12.xml",
  };
  for (const std::string& text : texts) {
    std::u16string wide = ToUtf16(text);
    EXPECT_EQ(LeBytes(wide), Iconv("UTF-16LE", "UTF-8", text));
    EXPECT_EQ(ToUtf8(wide), Iconv("UTF-8", "UTF-16LE", LeBytes(wide)));
    EXPECT_EQ(ToUtf8(wide), text);
  }
}

TEST(Utf8ConversionTest, InsertsAtThePosition) {
  std::string narrow = "[]";
  std::u16string wide = u"\u00E0\U0001F600";
  EXPECT_EQ(InsertWideAsUtf8(&narrow, 1, wide.data(), wide.size()), 6u);
  EXPECT_EQ(narrow, "[\xC3\xA0\xF0\x9F\x98\x80]");
  EXPECT_EQ(InsertWideAsUtf8(&narrow, 0, wide.data(), 0), 0u);
  EXPECT_EQ(WideToUtf8String(nullptr, 0), "");

  std::u16string target = u"<>";
  EXPECT_EQ(InsertUtf8AsWide(&target, 1, "\xC3\xA0z", 3), 2u);
  EXPECT_EQ(target, u"<\u00E0z>");
  EXPECT_EQ(InsertUtf8AsWide(&target, 0, "abc", 0), 0u);
  EXPECT_EQ(target, u"<\u00E0z>");

  SetLastError(0);
  EXPECT_EQ(InsertUtf8AsWide(&target, 10, "abc", 3), 0u);
  EXPECT_EQ(InsertWideAsUtf8(&narrow, 100, wide.data(), wide.size()), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(target, u"<\u00E0z>");
}

}  // namespace
