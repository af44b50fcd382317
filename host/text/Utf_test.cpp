#include "host/text/Utf.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf, Utf8DecodesAndReplacesMalformedSequences) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
      {"invalid lead bytes", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated sequence keeps the next character", "\xE2\x82z", u"\uFFFDz"},
      {"truncated at the end", "ab\xF0\x9F\x98", u"ab\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
}

TEST(Utf, Utf16EncodesAndReplacesUnpairedSurrogates) {
  struct Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {"pair", u"x\U0001F600", "x\xF0\x9F\x98\x80"},
      {"lone high surrogate", std::u16string{0xD83D, u'a'}, "\xEF\xBF\xBD" "a"},
      {"lone low surrogate", std::u16string{0xDE00}, "\xEF\xBF\xBD"},
      {"high surrogate at the end", std::u16string{u'a', 0xD83D}, "a\xEF\xBF\xBD"},
      {"reversed pair", std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::Utf16ToUtf8(c.utf16), c.utf8) << c.name;
}

TEST(Utf, LittleEndianBytes) {
  const std::vector<uint8_t> bytes = host::Utf8ToUtf16LeBytes("A\xE2\x82\xAC", true);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x41, 0x00, 0xAC, 0x20, 0x00, 0x00}));
  EXPECT_EQ(host::Utf8ToUtf16LeBytes("", true), (std::vector<uint8_t>{0, 0}));
  EXPECT_TRUE(host::Utf8ToUtf16LeBytes("", false).empty());
  EXPECT_EQ(host::Utf16LeBytesToUtf8(bytes.data(), 4), "A\xE2\x82\xAC");
  // An odd final byte is half a code unit.
  EXPECT_EQ(host::Utf16FromLeBytes(bytes.data(), 3), (std::u16string{u'A', 0xFFFD}));
  EXPECT_TRUE(host::Utf16FromLeBytes(nullptr, 4).empty());
}

}  // namespace
