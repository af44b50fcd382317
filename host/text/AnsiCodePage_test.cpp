#include "host/text/AnsiCodePage.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(AnsiCodePageTest, ConvertsTheWholeCodePageBothWays) {
  std::string every;
  for (int b = 1; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::string utf8 = AnsiToUtf8(every);
  EXPECT_EQ(Utf8ToAnsi(utf8), every);
  EXPECT_EQ(AnsiToUtf8("\x80 caf\xE9 \x9F"), "\xE2\x82\xAC caf\xC3\xA9 \xC5\xB8");
}

TEST(AnsiCodePageTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
  // A Greek letter, a CJK character and a character beyond the basic plane: one '?' each.
  EXPECT_EQ(Utf8ToAnsi("a\xCE\xA9"
                       "b\xE4\xB8\xAD"
                       "c\xF0\x9F\x98\x80"
                       "d"),
            "a?b?c?d");
}

}  // namespace
}  // namespace host
