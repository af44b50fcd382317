#include "SharedLib/trace/Trace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceFormatting.h"
#include "SharedLib/trace/TraceText.h"
#include "host/kernel/Tick.h"
#include "host/testing/InChildProcess.h"

namespace {

// The length of a valid time stamp at the start of the line ("05Mar 08:30:00.250 "), 0 when
// there is none.
size_t StampLength(const std::string& line) {
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  static const char kShape[] = "99Mmm 99:99:99.999 ";
  if (line.size() < sizeof kShape - 1) return 0;
  for (size_t i = 0; i < sizeof kShape - 1; ++i) {
    const char c = line[i];
    const char shape = kShape[i];
    if (shape == '9' ? !isdigit(static_cast<unsigned char>(c)) : (shape != 'M' && shape != 'm' && c != shape)) return 0;
  }
  const size_t month = kMonths.find(line.substr(2, 3));
  return month != std::string::npos && month % 3 == 0 ? sizeof kShape - 1 : 0;
}

// The line after its time stamp, or a note that the stamp is wrong.
std::string AfterStamp(const std::string& line) {
  const size_t length = StampLength(line);
  return length ? line.substr(length) : "<bad time stamp> " + line;
}

// The first line written by `write`.
template <class F>
std::string LineOf(F write) {
  CTraceCapture capture;
  write();
  auto lines = capture.Lines();
  return lines.empty() ? std::string("<nothing written>") : lines[0];
}

}  // namespace

TEST(Trace, LinesHaveTheHeaderTheLevelWordAndTheCategory) {
  // Registering a category, or enabling more of its levels, lasts as long as the process.
  host::testing::ExpectPassesInChildProcess([] {
    TraceCategory* hal = RegisterTraceCategory("HAL", 0);
    const struct {
      ETraceLevel level;
      const char* word;
    } kLevels[] = {{eTraceDebug, "D"},
                   {eTraceInfo, "-"},
                   {eTraceWarning, "WARNING -"},
                   {eTraceError, "ERROR -"},
                   {eTraceFatal, "FATAL -"}};
    for (const auto& level : kLevels) {
      const std::string line = LineOf([&] { WriteTrace(TraceHandle{hal, level.level}, "value %d", 42); });
      EXPECT_EQ(AfterStamp(line), std::string(level.word) + " <HAL> value 42\r\n");
    }
    // The default category's lines have no category name.
    const std::string line = LineOf([] { WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "plain"); });
    EXPECT_EQ(AfterStamp(line), "- plain\r\n");
  });
}

TEST(Trace, TheHeaderCarriesTheUtcDateAndTime) {
  SYSTEMTIME before, after;
  GetSystemTime(&before);
  const std::string line = LineOf([] { WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "now"); });
  GetSystemTime(&after);
  static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char prefix[32];
  snprintf(prefix, sizeof prefix, "%02d%s %02d:", before.wDay, kNames[before.wMonth - 1], before.wHour);
  if (before.wHour == after.wHour) {
    EXPECT_EQ(line.substr(0, strlen(prefix)), prefix) << line;
  }
}

TEST(Trace, EveryLineEndsInExactlyOneCarriageReturnAndLineFeed) {
  const TraceHandle handle{GetDefaultTraceCategory(), eTraceError};
  for (const char* text : {"text\n", "text\r\n", "text", "text\r"}) {
    const std::string line = LineOf([&] { WriteTrace(handle, text); });
    EXPECT_EQ(line.substr(line.size() - 6), "text\r\n") << text;
  }
  // Only the last line break is replaced.
  const std::string doubled = LineOf([&] { WriteTrace(handle, "text\n\n"); });
  EXPECT_EQ(doubled.substr(doubled.size() - 7), "text\n\r\n");
}

TEST(Trace, AnInvalidFormatIsWrittenAsAFormatError) {
  const TraceHandle handle{GetDefaultTraceCategory(), eTraceError};
  for (const char* format : {"bad %y here", "writes %n", "cut %"}) {
    const std::string line = LineOf([&] { WriteTrace(handle, format, 1); });
    EXPECT_NE(line.find(std::string("<FORMAT ERROR '") + format + "'>\r\n"), std::string::npos) << line;
  }
  // Long texts are formatted whole.
  const std::string long_text(5000, 'x');
  EXPECT_NE(LineOf([&] { WriteTrace(handle, "%s!", long_text.c_str()); }).find(long_text + "!\r\n"), std::string::npos);
}

TEST(Trace, FormatsOfTheOriginalPlatformAreUnderstood) {
  const std::string line = LineOf([] {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "%lu %I64d %S", static_cast<DWORD>(4000000000u),
               static_cast<LONGLONG>(-5), "name");
  });
  EXPECT_NE(line.find("4000000000 -5 name\r\n"), std::string::npos) << line;
}

TEST(TraceCategory, RegistrationCanOnlyEnableMoreLevels) {
  // Categories and their levels last as long as the process: the test needs fresh ones.
  host::testing::ExpectPassesInChildProcess([] {
    TraceCategory* first = RegisterTraceCategory("Registration", 1);
    EXPECT_FALSE(first->IsEnabled(eTraceDebug));
    EXPECT_TRUE(first->IsEnabled(eTraceInfo));
    EXPECT_EQ(RegisterTraceCategory("Registration", 3), first);
    EXPECT_TRUE(first->IsEnabled(eTraceInfo));  // not muted by the second registration
    RegisterTraceCategory("Registration", 0);
    EXPECT_TRUE(first->IsEnabled(eTraceDebug));
    EXPECT_EQ(RegisterTraceCategory("", 3), GetDefaultTraceCategory());
    EXPECT_EQ(RegisterTraceCategory(nullptr, 3), GetDefaultTraceCategory());

    // Nothing is written or formatted for a muted level.
    CTraceCapture capture;
    WriteTraceIfEnabled(TraceHandle{RegisterTraceCategory("Muted", 5), eTraceFatal}, "%s", "never");
    WriteCategoryTrace(RegisterTraceCategory("Quiet", 2), eTraceInfo, "never");
    EXPECT_TRUE(capture.Lines().empty());
  });
}

TEST(TraceCategory, PatternsMatchByExactNameLeadingOrTrailingAsterisk) {
  // The patterns change the levels of every category of the process.
  host::testing::ExpectPassesInChildProcess([] {
    TraceCategory* dhGps = RegisterTraceCategory("DH.GPS", 1);
    TraceCategory* dhLaser = RegisterTraceCategory("DH.Laser", 1);
    TraceCategory* dhx = RegisterTraceCategory("DHX", 1);
    TraceCategory* gps = RegisterTraceCategory("GPS", 1);

    SetTraceCategoryLevels("DH.*", 0);
    EXPECT_TRUE(dhGps->IsEnabled(eTraceDebug));
    EXPECT_TRUE(dhLaser->IsEnabled(eTraceDebug));
    EXPECT_FALSE(dhx->IsEnabled(eTraceDebug));

    SetTraceCategoryLevels("*GPS", 3);  // names ending in GPS, applied exactly: mutes too
    EXPECT_FALSE(dhGps->IsEnabled(eTraceWarning));
    EXPECT_FALSE(gps->IsEnabled(eTraceWarning));
    EXPECT_TRUE(gps->IsEnabled(eTraceError));
    EXPECT_TRUE(dhLaser->IsEnabled(eTraceWarning));

    SetTraceCategoryLevels("DH.Laser", 4);
    EXPECT_FALSE(dhLaser->IsEnabled(eTraceError));
    SetTraceCategoryLevels("dh.laser", 0);  // case-sensitive
    EXPECT_FALSE(dhLaser->IsEnabled(eTraceError));

    // The leading asterisk is tested first: "*mid*" matches names ending in "mid*".
    TraceCategory* star = RegisterTraceCategory("Pattern.mid*", 1);
    TraceCategory* plain = RegisterTraceCategory("Pattern.mid", 1);
    SetTraceCategoryLevels("*mid*", 0);
    EXPECT_TRUE(star->IsEnabled(eTraceDebug));
    EXPECT_FALSE(plain->IsEnabled(eTraceDebug));

    SetTraceCategoryLevels("*", 5);  // every category, the default one included
    for (TraceCategory* category : {dhGps, dhLaser, dhx, gps, GetDefaultTraceCategory()})
      EXPECT_FALSE(category->IsEnabled(eTraceFatal));
    SetTraceCategoryLevels("*", 0);
    EXPECT_TRUE(GetDefaultTraceCategory()->IsEnabled(eTraceDebug));
  });
}

TEST(TraceCategory, TheTableHoldsAtMost127CategoriesAndFurtherNamesShareTheDefault) {
  // A full table stays full for the life of the process (entries are never removed).
  host::testing::ExpectPassesInChildProcess([] {
    LONG count = 0;
    TraceCategory* table = GetTraceCategoryTable(&count);
    EXPECT_STREQ(table[0].GetName(), "");
    EXPECT_STREQ(table[1].GetName(), "PROFILE");
    for (int i = count; i < 127; ++i) {
      const std::string name = "Category" + std::to_string(i);
      EXPECT_NE(RegisterTraceCategory(name.c_str(), 1), GetDefaultTraceCategory()) << name;
    }
    GetTraceCategoryTable(&count);
    EXPECT_EQ(count, 127);
    for (int i = 0; i < 5; ++i) {
      const std::string name = "Overflow" + std::to_string(i);
      EXPECT_EQ(RegisterTraceCategory(name.c_str(), 1), GetDefaultTraceCategory());
    }
    GetTraceCategoryTable(&count);
    EXPECT_EQ(count, 127);
    EXPECT_NE(RegisterTraceCategory("Category126", 1), GetDefaultTraceCategory());  // still found
  });
}

TEST(TraceText, ContinuationLinesAreIndentedUnderTheText) {
  CTraceCapture capture;
  TraceText text(GetDefaultTraceCategory(), eTraceError);
  AppendTraceText(text, "The following %d threads", 2);
  AppendTraceLine(text, "%s", "First");
  AppendTraceLine(text, "%s", "Second");
  FlushTraceText(text);
  ASSERT_EQ(capture.Lines().size(), 1u);
  const std::string line = capture.Lines()[0];
  const std::string indent(21, ' ');
  EXPECT_EQ(AfterStamp(line), "ERROR - The following 2 threads\r\n" + indent + "First\r\n" + indent + "Second\r\n");
  EXPECT_TRUE(text.m_buffer.m_text.empty());

  TraceText muted(RegisterTraceCategory("MutedText", 5), eTraceError);
  AppendTraceText(muted, "never");
  EXPECT_TRUE(muted.m_buffer.m_text.empty());
}

TEST(TraceFormatting, HexDumpAndByteString) {
  unsigned char bytes[17];
  for (int i = 0; i < 17; ++i) bytes[i] = static_cast<unsigned char>('A' + i);
  bytes[1] = 0x01;
  const std::string dump = FormatHexDump(bytes, sizeof bytes);
  ASSERT_EQ(dump.size(), 2u * 76);
  EXPECT_EQ(dump.substr(0, 76), "\r\n        0x0000    4101 4344 4546 4748 494A 4B4C 4D4E 4F50 A.CDEFGHIJKLMNOP");
  EXPECT_EQ(dump.substr(76), "\r\n        0x0010    51                                      Q               ");
  EXPECT_EQ(FormatHexDump(bytes, 0), "");

  const unsigned char three[] = {10, 255, 16};
  EXPECT_EQ(FormatHexByteString(3, three), "0A FF 10");
  EXPECT_EQ(FormatHexByteString(0, three), "");
}

TEST(TraceFormatting, SystemErrorTextsAndNarrowCopies) {
  EXPECT_EQ(FormatSystemErrorText(2), "2: The system cannot find the file specified.");
  EXPECT_EQ(FormatSystemErrorText(99999).substr(0, 7), "99999: ");

  char buffer[256];
  const std::string longName(300, 'n');
  EXPECT_EQ(std::string(CopyWideToNarrow(buffer, longName.c_str())).size(), 255u);
  std::string accented(254, 'a');
  accented += "\xC3\xA9";  // an é across the 255th byte is left out whole
  EXPECT_EQ(std::string(CopyWideToNarrow(buffer, accented.c_str())), std::string(254, 'a'));

  const char* file = "x";
  LONG line = 7;
  EXPECT_FALSE(GetRecordedAssertion(&file, &line));
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(line, 0);
}
