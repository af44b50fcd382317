#include "SharedLib/text/StringFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "host/win/WinError.h"

namespace {

int32_t FormatInto(std::string* text, size_t position, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = FormatIntoString(text, position, format, args);
  va_end(args);
  return result;
}

int32_t FormatIntoWide(std::string* text, size_t position, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = FormatIntoWideString(text, position, format, args);
  va_end(args);
  return result;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  std::string text = "old contents";
  int32_t result = AssignFormattedString(&text, format, args...);
  EXPECT_EQ(result, result < 0 ? -1 : static_cast<int32_t>(text.size())) << format;
  return text;
}

TEST(StringFormatTest, ConversionsOfTheOriginalRunTimeLibrary) {
  struct Case {
    std::string actual;
    const char* expected;
  } cases[] = {
      {Format("%I64d", std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Format("%I64u", std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {Format("%I64X", uint64_t{0xDEADBEEFCAFEBABE}), "DEADBEEFCAFEBABE"},
      {Format("%016I64X", uint64_t{0x1234}), "0000000000001234"},
      {Format("%I64x|%d", uint64_t{0xABC}, 7), "abc|7"},
      {Format("%I32d", int32_t{-12}), "-12"},
      // The original's long is 32 bits: a 32-bit argument, and the next one still lines up.
      {Format("%ld %d", int32_t{-5}, 7), "-5 7"},
      {Format("%li", int32_t{-2147483647 - 1}), "-2147483648"},
      {Format("%lu", uint32_t{4000000000u}), "4000000000"},
      {Format("%lx %08lX", uint32_t{0xFFFFFFFFu}, uint32_t{0xBEEF}), "ffffffff 0000BEEF"},
      {Format("%06lu", uint32_t{42}), "000042"},
      {Format("%Iu %Id", size_t{123456789012}, ptrdiff_t{-3}), "123456789012 -3"},
      {Format("%zu", size_t{77}), "77"},
      {Format("%lld %llu", int64_t{-1}, uint64_t{1} << 40), "-1 1099511627776"},
      {Format("%S|%ls|%ws|%hs|%s", "wide", "long", "w", "short", "plain"), "wide|long|w|short|plain"},
      {Format("in %S at %d", "Thread \xC3\xA0", 3), "in Thread \xC3\xA0 at 3"},
      {Format("%C%lc%hc%c", 'A', 'b', 'C', 'd'), "AbCd"},
      {Format("%hd %hu", 70000, 70000), "4464 4464"},
      {Format("%.15lg %.15lg %.15lg", 1.0 / 3, -2.5, 1e308), "0.333333333333333 -2.5 1e+308"},
      {Format("%lf %le %Lf", 2.5, 1234.5, static_cast<long double>(0.25)), "2.500000 1.234500e+03 0.250000"},
      {Format("%0.05f|%7.4f|%+.3f|%#.2f", 1.0, 3.14159, 2.0, 3.0), "1.00000| 3.1416|+2.000|3.00"},
      {Format("%*d|%-*d|%.*f|%.*s", 5, 42, 4, 7, 2, 3.14159, 3, "abcdef"), "   42|7   |3.14|abc"},
      {Format("%#x %o %X %u %i", 255, 8, 255, 4294967295u, -9), "0xff 10 FF 4294967295 -9"},
      {Format("100%% of %s", "it"), "100% of it"},
      {Format("Exception 0x%08x at program address 0x%08x in %s", 0xC0000005u, 0x401000u, "UI"),
       "Exception 0xc0000005 at program address 0x00401000 in UI"},
      {Format("no conversions"), "no conversions"},
      {Format(""), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(StringFormatTest, RejectedFormatsLeaveTheFailureText) {
  const char* formats[] = {"%y", "trailing %", "%n", "%ln", "%I64", "%lk", "%'d", "%Z", "%5", "%.3"};
  for (const char* format : formats) {
    std::string text = "kept";
    int count = 0;
    EXPECT_EQ(FormatInto(&text, text.size(), format, 1, &count), -1) << format;
    EXPECT_EQ(text, std::string("kept") + kFormatErrorText) << format;
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Format(format, 1, &count), " FORMAT ERROR ") << format;
  }
  std::string text;
  EXPECT_EQ(FormatInto(&text, 0, nullptr), -1);
  EXPECT_EQ(text, " FORMAT ERROR ");
}

TEST(StringFormatTest, RoomGrowsUntilTheTextFits) {
  // 20 characters do not fit the first room of 15.
  std::string text;
  EXPECT_EQ(FormatInto(&text, 0, "%s", "abcdefghijklmnopqrst"), 20);
  EXPECT_EQ(text, "abcdefghijklmnopqrst");
  // Exactly the first room, and texts that need several steps of growth.
  for (size_t length : {15u, 16u, 214u, 215u, 513u, 5000u, 100000u}) {
    std::string big(length, 'x');
    std::string target = "<>";
    EXPECT_EQ(FormatInto(&target, 1, "%s", big.c_str()), static_cast<int32_t>(length));
    EXPECT_EQ(target, "<" + big + ">");
  }
}

TEST(StringFormatTest, PositionReplacesOrAppends) {
  std::string text;
  EXPECT_EQ(FormatInto(&text, 0, "%d", 12), 2);
  EXPECT_EQ(FormatInto(&text, text.size(), "+%d", 34), 3);
  EXPECT_EQ(text, "12+34");
  EXPECT_EQ(FormatIntoWide(&text, 2, "%s", "..."), 3);
  EXPECT_EQ(text, "12...+34");
  EXPECT_EQ(FormatInto(&text, 2, "%y"), -1);
  EXPECT_EQ(text, "12 FORMAT ERROR ...+34");
  // Beyond the end: nothing changes.
  SetLastError(0);
  EXPECT_EQ(FormatInto(&text, text.size() + 1, "%d", 5), -1);
  EXPECT_EQ(text, "12 FORMAT ERROR ...+34");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(StringFormatTest, AssignReplacesTheContents) {
  std::string text = "previous";
  EXPECT_EQ(AssignFormattedString(&text, "%d items", 3), 7);
  EXPECT_EQ(text, "3 items");
  EXPECT_EQ(AssignFormattedString(&text, "%q"), -1);
  EXPECT_EQ(text, " FORMAT ERROR ");
}

}  // namespace
