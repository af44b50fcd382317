/*
 * Checks CString through its public methods: format conversion, clamped searches, edits and direct
 * buffer writes. Several tests carry one string through a series of steps, so a step's expected
 * value depends on those before it and the order matters.
 */
#include "host/mfc/String.h"

#include <gtest/gtest.h>

namespace {

TEST(CString, FormatTakesTheMsvcConversions) {
  struct Case {
    const char* expected;
    CString actual;
  };
  // The arguments travel on through C varargs, so they must be plain C types matching their
  // conversions; hence the LL suffixes and size_t{7}.
  auto f = [](const char* format, auto... args) {
    CString s;
    s.Format(format, args...);
    return s;
  };
  const Case cases[] = {
      {"12345678901", f("%I64d", 12345678901LL)},
      {"ffffffffff", f("%I64x", 0xFFFFFFFFFFULL)},
      {"42", f("%I32u", 42u)},
      {"7", f("%Iu", size_t{7})},
      {"wide text", f("%S %ls", "wide", "text")},
      {"x", f("%C", 'x')},
      {" 1.25|-3", f("%5.2f|%d", 1.25, -3)},
      {"100%", f("%d%%", 100)},
      {"Grad\xC3\xA9 5", f("%s %d", "Grad\xC3\xA9", 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
  CString s("a");
  s.AppendFormat("-%03d", 7);
  EXPECT_EQ(s, "a-007");
  // Long results are not cut.
  CString longer;
  // The 600 bytes show that the result is sized by measuring, not by a fixed buffer.
  longer.Format("%s%s", std::string(300, 'x').c_str(), std::string(300, 'y').c_str());
  EXPECT_EQ(longer.GetLength(), 600);
}

TEST(CString, PartsAndSearchesClampToTheString) {
  const CString s("Grade 1.25%");
  EXPECT_EQ(s.Left(5), "Grade");
  EXPECT_EQ(s.Left(99), s);
  EXPECT_EQ(s.Left(-1), "");
  EXPECT_EQ(s.Right(5), "1.25%");
  EXPECT_EQ(s.Mid(6), "1.25%");
  EXPECT_EQ(s.Mid(6, 2), "1.");
  // A start past the end is clamped to it, leaving nothing to take.
  EXPECT_EQ(s.Mid(50, 2), "");
  EXPECT_EQ(s.Find('1'), 6);
  EXPECT_EQ(s.Find("25"), 8);
  EXPECT_EQ(s.Find('z'), -1);
  // The letter does occur, at 0, but a start beyond the 11 bytes gives -1.
  EXPECT_EQ(s.Find('G', 99), -1);
  EXPECT_EQ(s.ReverseFind('e'), 4);
  EXPECT_EQ(s.FindOneOf(".%"), 7);
  EXPECT_EQ(s.GetAt(0), 'G');
  EXPECT_EQ(s.GetAt(99), '\0');
  EXPECT_EQ(CString("\xC3\xA9").GetLength(), 2);  // bytes, not characters
  // Stops at the e, the first byte not in the set; the order of letters in the set does not
  // matter.
  EXPECT_EQ(s.SpanIncluding("Gard"), "Grad");
  EXPECT_EQ(s.SpanExcluding(" "), "Grade");
}

TEST(CString, EditsTrimsAndTokens) {
  CString s("  a,b,,c  ");
  EXPECT_EQ(s.Trim(), "a,b,,c");
  EXPECT_EQ(s.Replace(",,", ","), 1);
  EXPECT_EQ(s, "a,b,c");
  EXPECT_EQ(s.Replace(',', ';'), 2);
  EXPECT_EQ(s.Remove(';'), 2);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(s.Insert(1, "XY"), 5);
  EXPECT_EQ(s.Delete(0, 2), 3);
  EXPECT_EQ(s, "Ybc");
  // Index 9 is outside the three bytes, so nothing is removed and the unchanged length comes back.
  EXPECT_EQ(s.Delete(9), 3);
  EXPECT_EQ(s.MakeUpper(), "YBC");
  EXPECT_EQ(CString("xxAxx").Trim('x'), "A");
  EXPECT_EQ(CString("--A").TrimLeft('-'), "A");
  EXPECT_EQ(CString("A \t\n").TrimRight(), "A");

  const CString list(";one;;two;three");
  std::vector<std::string> tokens;
  int at = 0;
  // The index is tested before each push: "three" ends the list and leaves it at 16, so the token
  // is kept, and only the next call sets -1.
  for (CString t = list.Tokenize(";", at); at != -1; t = list.Tokenize(";", at)) tokens.push_back(t.str());
  EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));

  EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
  EXPECT_LT(CString("abc").Compare("abd"), 0);
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_EQ(CString("a") + "b" + 'c' + CString("d"), "abcd");
  EXPECT_EQ(CString('-', 3), "---");
}

TEST(CString, BuffersTakeTheLengthBack) {
  CString s;
  char* p = s.GetBuffer(16);
  strcpy(p, "written");
  s.ReleaseBuffer();
  EXPECT_EQ(s, "written");
  EXPECT_EQ(s.GetLength(), 7);
  // Cuts "written" to "wri" before the first letter is overwritten.
  p = s.GetBufferSetLength(3);
  p[0] = 'W';
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, "Wri");
  // A string id the resources lack leaves the string empty.
  EXPECT_FALSE(s.LoadString(65000));
  // The string held "Wri" until then, so this proves that the failed load cleared it.
  EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
