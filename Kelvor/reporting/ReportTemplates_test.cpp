/*
 * Follows template text through macro expansion and line-code parsing to the report's text lines,
 * and such lines into the report text file. The expansion tests share MakeMacros, whose table has
 * no group 2 of GAP, and Texts, which renders without a driver and keeps the text alone.
 * ParseLineCodes is also called directly for what the text list does not show: kind, styles and
 * raw text. The file tests add a temporary root and a registry, because the design's path and the
 * byte order mark setting are read from there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/reporting/ReportPrinter.h"
#include "Kelvor/reporting/TemplateMacros.h"
#include "host/file/testing/TempRoot.h"
#include "settings/schema/CommonSections.h"

namespace {

using reporting::CReportPrinter;
using reporting::CTemplateMacros;
using reporting::SReportTextLine;

// Macros for groups 0 to 3 of NAME, groups 0, 1 and 3 of GAP, a global SITE, and string 20509.
CTemplateMacros MakeMacros() {
  CTemplateMacros macros;
  // An id other than 20509 gives an empty text, which is how "[%IDS=4%]" becomes "[]".
  macros.m_loadString = [](UINT id) { return id == 20509 ? std::string("Press OK to continue.") : std::string(); };
  macros.AddGlobalMacro("Site", "North %NAME% yard");  // a value is never expanded again
  for (int g = 0; g < 4; ++g) macros.AddMacro("Name", g, "N" + std::to_string(g));
  for (int g : {0, 1, 3}) macros.AddMacro("Gap", g, "G" + std::to_string(g));
  macros.AddMacro("Icon", 0, "$#=3");
  return macros;
}

std::vector<std::string> Texts(const std::string& templateText, bool testPrint = false) {
  CReportPrinter printer(templateText, testPrint);
  std::vector<SReportTextLine> lines;
  printer.Render(&lines, nullptr, MakeMacros());
  std::vector<std::string> texts;
  for (const SReportTextLine& line : lines) texts.push_back(line.m_strText);
  return texts;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(TemplateMacrosTest, KeysAreUpperCaseWithUnderscores) {
  EXPECT_EQ(CTemplateMacros::MakeKey("Target Pass Count"), "%TARGET_PASS_COUNT%");
}

// Template lines to report text lines: repeats, conditions, string resources, codes.
TEST(TemplateMacrosTest, TemplateLinesBecomeReportLines) {
  struct Case {
    const char* what;
    std::string templateText;
    Lines expected;
  };
  // A repeat ends at the first group that fills none of its references: "%GAP%" alone stops at
  // group 2 and does not reach G3. With "%NAME%" beside it group 2 is half filled, so its row is
  // dropped and the repeat goes on to group 3.
  const std::vector<Case> cases = {
      {"four groups, four rows", "$REP$row %NAME%", {"row N0", "row N1", "row N2", "row N3"}},
      {"group 2 missing ends the rows", "$REP$%GAP%", {"G0", "G1"}},
      {"a partly filled group gives no row", "$REP$%NAME% %GAP%", {"N0 G0", "N1 G1", "N3 G3"}},
      {"no reference: once", "$REP$plain", {"plain"}},
      {"condition: the first group only", "$IF$%NAME%!", {"N0!"}},
      {"condition filled by none: gone", "before\n$IF$%NONE%\nafter", {"before", "after"}},
      {"backslash n in a repeat", "$REP$a\\nb", {"a", "b"}},
      {"backslash n elsewhere stays", "a\\nb", {"a\\nb"}},
      {"string resource", "%IDS=20509%", {"Press OK to continue."}},
      {"unknown resource removed", "[%IDS=4%]", {"[]"}},
      {"no number stays", "%IDS=x%", {"%IDS=x%"}},
      {"unknown and lower-case keys stay", "%NOPE% %site%", {"%NOPE% %site%"}},
      {"values are not expanded again", "%SITE%", {"North %NAME% yard"}},
      {"big", "$BIG$Word", {"Word"}},
      {"image row: no text", "$IMG$ xx  x", {}},
      {"rule", "$-----", {"-----"}},
      {"feed: one empty line", "$///", {""}},
      {"comments and configuration", "; note\n$CFG$TXT=BOM\nkept", {"kept"}},
      {"codes only at the start", "a $BIG$", {"a $BIG$"}},
      {"trailing line feed: an empty last line", "one\n", {"one", ""}},
      {"carriage returns removed", "a\r\nb", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(c.templateText), c.expected) << c.what;
}

// Icons: "$ICOn$" names one; a macro's "$#=n" lets "$ICO$" take its number.
TEST(TemplateMacrosTest, LineCodesGiveIconsKindsAndStyles) {
  // The second line expands to "$ICO$$#=3Three": the macro's value brings the number, both codes
  // are taken out, and "Three" is left with icon 3.
  CReportPrinter printer("$ICO4$Four\n$REP$$ICO$%ICON%Three\n$REV$$BIG$both", false);
  std::vector<SReportTextLine> lines;
  printer.Render(&lines, nullptr, MakeMacros());
  EXPECT_EQ(lines, (std::vector<SReportTextLine>{{"Four", 4}, {"Three", 3}, {"both", 0}}));
  const reporting::SParsedReportLine both = CReportPrinter::ParseLineCodes("$REV$$BIG$both");
  EXPECT_TRUE(both.m_bBig && both.m_bReverse);
  // The "$" alone is taken off; the space between the slashes stays in what the printer gets.
  EXPECT_EQ(CReportPrinter::ParseLineCodes("$/ //").m_strRaw, "/ //");
  EXPECT_EQ(CReportPrinter::ParseLineCodes("$TAB$20;40").m_kind, reporting::EReportLineKind::eTabs);
}

// The codes of a line, each removed wherever it stands; the last kind found wins.
TEST(TemplateMacrosTest, EachCodeGivesItsKind) {
  // Rules lose just the "$", so "$=$=" shows "==". "$ICO$" needs a "$#=" number in the line:
  // "$ICO$a$#=4" gives icon 4, while "$ICO$plain" has none and keeps its code as text. Image, tab
  // and raw lines have an empty list text, since their content is not for the screen.
  const struct {
    const char* line;
    const char* text;
    reporting::EReportLineKind kind;
    int icon;
  } cases[] = {
      {"$-----", "-----", reporting::EReportLineKind::eSingleRule, 0},
      {"$=$=", "==", reporting::EReportLineKind::eDoubleRule, 0},
      {"$BAR$x$ICO3$", "x", reporting::EReportLineKind::eBar, 3},
      {"$ICO$a$#=4", "a", reporting::EReportLineKind::eText, 4},
      {"$IMG$ x x", "", reporting::EReportLineKind::eImage, 0},
      {"$TAB$10,20", "", reporting::EReportLineKind::eTabs, 0},
      {"$PRT$1B40", "", reporting::EReportLineKind::eRaw, 0},
      {"$ICO$plain", "$ICO$plain", reporting::EReportLineKind::eText, 0},
  };
  for (const auto& c : cases) {
    const auto parsed = CReportPrinter::ParseLineCodes(c.line);
    EXPECT_EQ(parsed.m_strText, c.text) << c.line;
    EXPECT_EQ(parsed.m_kind, c.kind) << c.line;
    EXPECT_EQ(parsed.m_nIcon, c.icon) << c.line;
  }
  const auto big = CReportPrinter::ParseLineCodes("$BIG$$REV$word");
  EXPECT_EQ(big.m_strText, "word");
  EXPECT_TRUE(big.m_bBig);
  EXPECT_TRUE(big.m_bReverse);
  EXPECT_FALSE(big.m_bSmall);
}

TEST(TemplateMacrosTest, ATestPrintTakesTheFirstThreeLines) {
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += "L" + std::to_string(i) + "\n";
  EXPECT_EQ(Texts(ten, true), (Lines{"Test Print", "L1", "L2", "L3", "End Test"}));
}

// A runaway repeat stays bounded.
TEST(TemplateMacrosTest, ExpansionIsBounded) {
  CTemplateMacros macros;
  // The 99 groups of 4000 characters ask for 396000 in all; Expand has to return true here while
  // the output keeps within the limit.
  for (int g = 0; g < 99; ++g) macros.AddMacro("X", g, std::string(4000, 'x'));
  std::string out;
  EXPECT_TRUE(macros.Expand("$REP$%X%", &out, "\n"));
  EXPECT_LE(out.size(), CTemplateMacros::kMaxExpandedLine);
}

class ReportFileTest : public host::testing::CTempRootTest {
 protected:
  CMachineTestRegistry m_registry{32};
};

// The report text file beside the design: UTF-8, CR LF after each line, the BOM when the
// template asks; on the card when no design is loaded.
TEST_F(ReportFileTest, TheReportFileHoldsTheLines) {
  MakeFolder("d");
  WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
  // The empty text must come out as a bare CR LF, and icon 2 of "end" leaves no trace in the file.
  const std::vector<SReportTextLine> lines{{"Caf\xC3\xA9", 0}, {"", 0}, {"end", 2}};
  for (bool bom : {false, true}) {
    CReportPrinter printer(bom ? "$CFG$TXT=BOM\nx" : "x", false);
    printer.m_strMachinePart = "Roller/1";
    // CreateDriver reads the template's configuration, so it has to run before WriteReportFile for
    // "TXT=BOM" to count; the driver it returns is dropped.
    printer.CreateDriver();
    std::string path;
    ASSERT_TRUE(printer.WriteReportFile("Compactor", lines, &path));
    // The name goes on with the UTC time, so just its beginning is compared. The "/" of the
    // machine part has become "_", as it could otherwise part folders.
    ASSERT_EQ(path.rfind("\\d\\Roller_1_CompactorReport_", 0), 0u) << path;
    std::string relative = path.substr(1);
    for (char& c : relative)
      if (c == '\\') c = '/';
    EXPECT_EQ(ReadHost(relative), std::string(bom ? "\xEF\xBB\xBF" : "") + "Caf\xC3\xA9\r\n\r\nend\r\n");
    std::filesystem::remove(Host(relative));
  }
  WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "", eLogNever);
  MakeFolder("_Storage Card");
  CReportPrinter printer("x", false);
  printer.m_strMachinePart = "R";
  std::string path;
  ASSERT_TRUE(printer.WriteReportFile("Compactor", lines, &path));
  EXPECT_EQ(path.rfind("\\_Storage Card\\R_CompactorReport_", 0), 0u) << path;

  // The setting asks for the mark; a "TXT" entry without "BOM" takes it away again.
  WriteBool(ESection::eCoverage, regid::Coverage::InFieldReportBOM, true, eLogNever);
  for (bool plain : {false, true}) {
    // The setting stays true for both passes, so the template entry alone makes the difference:
    // without one the mark is on, with "TXT=plain" it is off.
    CReportPrinter marked(plain ? "$CFG$TXT=plain\nx" : "x", false);
    marked.CreateDriver();
    EXPECT_EQ(marked.HasByteOrderMark(), !plain) << plain;
  }
}
