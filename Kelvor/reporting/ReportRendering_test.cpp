/*
 * Checks what a report template becomes on paper: which driver is made and which dots, feeds and
 * raw texts it receives. The rule, text and gauge tests go through Print, which renders a template
 * with an empty macro table into a recording driver, and then count the rows and set dots kept
 * there. The tab stop test holds its own printer, and the last test takes the real path:
 * CreateDriver, Open, Render, then a comparison of the bitmap file with a stored picture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/reporting/PrinterDrivers.h"
#include "Kelvor/reporting/ReportPrinter.h"
#include "Kelvor/reporting/TemplateMacros.h"
#include "Kelvor/reporting/testing/ReportPicture.h"
#include "host/file/ShellOpen.h"
#include "host/file/testing/TempRoot.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;
using reporting::CReportPrinter;
using reporting::CTemplateMacros;

// A driver that keeps each raster line's dots (true for a set dot) and the raw texts.
class CRecordingDriver : public reporting::tSerialPrinterDriverBase {
 public:
  CRecordingDriver() : tSerialPrinterDriverBase("COM3:", 38400, -1) {}
  bool Open(std::string*) override { return true; }
  // These two numbers stand behind the expectations below: 568 dots make a full row, and one
  // millimetre is 203 / 25.4, about 7.99 dots.
  bool Setup(const std::string&, int* width, int* resolution) override {
    *width = 568;
    *resolution = 203;
    return true;
  }
  bool BeginJob() override { return ++m_nJobs > 0; }
  void NewRasterLine() override { m_lines.emplace_back(); }
  // A dot that comes before any NewRasterLine opens the first row itself, so back() has a row to
  // work on.
  bool PutDot(bool on) override {
    if (m_lines.empty()) m_lines.emplace_back();
    m_lines.back().push_back(on);
    return true;
  }
  bool EndJob() override { return ++m_nEnded > 0; }
  // Fed lines are kept as rows without dots, so m_lines.size() counts paper feeds as well as drawn
  // rows; InkedLines leaves them out.
  void FeedLines(int count) override {
    for (int i = 0; i < count; ++i) m_lines.emplace_back();
  }
  bool SendRaw(const std::string& text) override {
    m_raw.push_back(text);
    return true;
  }
  int Set(size_t line) const {
    int n = 0;
    for (bool dot : m_lines.at(line)) n += dot;
    return n;
  }
  // The lines that hold at least one dot.
  int InkedLines() const {
    int n = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) n += Set(i) > 0;
    return n;
  }

  std::vector<std::vector<bool>> m_lines;
  std::vector<std::string> m_raw;
  int m_nJobs = 0, m_nEnded = 0;
};

// The printer is gone when this returns, so a test that reads the tab stops builds its own; the
// null list sends the report to the driver alone.
std::unique_ptr<CRecordingDriver> Print(const std::string& templateText) {
  CReportPrinter printer(templateText, false);
  auto driver = std::make_unique<CRecordingDriver>();
  printer.Render(nullptr, driver.get(), CTemplateMacros());
  return driver;
}

class ReportRenderingTest : public ::testing::Test {
 protected:
  CMachineTestRegistry m_registry{32};
};

}  // namespace

// Settings and "$CFG$PRT=" choose the driver; numbers the template cannot give keep the setting.
TEST_F(ReportRenderingTest, TheDriverFollowsSettingsAndTemplate) {
  struct Case {
    std::string config;
    bool escpos;
    std::string port;
    DWORD baud;
    int dpi;
  };
  // The fields are type, port, baud rate and resolution, and an empty one keeps what was there:
  // the last case has ESCPOS and COM5: from its first entry and -2 from its second. "fast" is no
  // number, so 38400 stays, while "  1200baud" gives 1200 and 200.6 rounds to 201. A second "=" or
  // a lower-case "prt" leaves the entry without effect. The type "bmp" in lower case gives the
  // ESC/POS driver.
  for (const Case& c : std::vector<Case>{{"", false, "COM3:", 38400, -1},
                                         {"$CFG$PRT=ESCPOS-GSv00;COM9:;9600", true, "COM9:", 9600, -1},
                                         {"$CFG$PRT=;;fast;200.6", false, "COM3:", 38400, 201},
                                         {"$CFG$PRT=ESCPOS;x=y", false, "COM3:", 38400, -1},
                                         {"$CFG$prt=ESCPOS", false, "COM3:", 38400, -1},
                                         {"$CFG$PRT=bmp;;  1200baud;9600.5", true, "COM3:", 1200, 9601},
                                         {"$CFG$PRT=ESCPOS;COM5:\n$CFG$PRT=;;;-2", true, "COM5:", 38400, -2}}) {
    CReportPrinter printer(c.config + "\nline", false);
    auto driver = printer.CreateDriver();
    ASSERT_TRUE(driver) << c.config;
    EXPECT_EQ(dynamic_cast<reporting::tESCPOS_PrinterDriver*>(driver.get()) != nullptr, c.escpos) << c.config;
    EXPECT_EQ(driver->GetPortName(), c.port) << c.config;
    EXPECT_EQ(driver->GetBaudRate(), c.baud) << c.config;
    EXPECT_EQ(driver->GetResolutionOverride(), c.dpi) << c.config;
  }
}

// Rules, feeds, images and raw bytes as dots and calls.
TEST_F(ReportRenderingTest, RulesFeedsImagesAndRawBytes) {
  auto single = Print("$-----");
  ASSERT_EQ(single->m_lines.size(), 3u);
  EXPECT_EQ(single->Set(1), 568);
  auto dotted = Print("$.....");
  EXPECT_EQ(dotted->Set(1), 284);
  EXPECT_FALSE(dotted->m_lines[1][0]) << "dot 0 is never set";
  EXPECT_TRUE(dotted->m_lines[1][1]);
  auto twice = Print("$=");
  ASSERT_EQ(twice->m_lines.size(), 6u);
  EXPECT_EQ(twice->InkedLines(), 2);
  EXPECT_EQ(Print("$///")->m_lines.size(), 3u);
  // A space is a clear dot and an "x" a set one, so the row has six dots and is not filled up to
  // the paper width.
  auto image = Print("$IMG$ xx  x");
  ASSERT_EQ(image->m_lines.size(), 1u);
  EXPECT_EQ(image->m_lines[0], (std::vector<bool>{false, true, true, false, false, true}));
  EXPECT_EQ(Print("$PRT$1B 40")->m_raw, std::vector<std::string>{"1B 40"});
}

// Text: a big line sends every row and every dot twice; an empty line still has its rows;
// reverse sets the background.
TEST_F(ReportRenderingTest, TextLinesAsDots) {
  auto normal = Print("Compaction");
  auto big = Print("$BIG$Compaction");
  ASSERT_FALSE(normal->m_lines.empty());
  EXPECT_EQ(big->m_lines.size(), 2 * normal->m_lines.size());
  EXPECT_EQ(normal->m_lines[0].size(), 568u);
  EXPECT_EQ(big->m_lines[0].size(), 1136u);
  int normalDots = 0, bigDots = 0;
  for (size_t i = 0; i < normal->m_lines.size(); ++i) normalDots += normal->Set(i);
  for (size_t i = 0; i < big->m_lines.size(); ++i) bigDots += big->Set(i);
  EXPECT_GT(normalDots, 0);
  EXPECT_EQ(bigDots, 4 * normalDots);

  auto empty = Print("");
  EXPECT_EQ(empty->m_lines.size(), normal->m_lines.size()) << "one blank band of the font's height";
  EXPECT_EQ(empty->InkedLines(), 0);
  // A space has no ink of its own, so the 568 set dots are the reversed background across the full
  // width.
  auto reverse = Print("$REV$ ");
  EXPECT_EQ(reverse->Set(0), 568);
  auto small = Print("$SML$Compaction");
  EXPECT_LT(small->m_lines.size(), normal->m_lines.size());
}

// Tab stops: 20 and 40 mm at 203 dpi give 159 and 319 and eight more at 319; a list that does
// not grow gives ten equal columns.
TEST_F(ReportRenderingTest, TabStops) {
  CReportPrinter printer("$TAB$20;40\nA\tB", false);
  CRecordingDriver driver;
  printer.Render(nullptr, &driver, CTemplateMacros());
  // 20 * 203 / 25.4 = 159.8 and 40 * 203 / 25.4 = 319.7, both cut down to whole dots.
  EXPECT_EQ(printer.GetTabStops(), (std::vector<int>{159, 319, 319, 319, 319, 319, 319, 319, 319, 319}));
  // "B" starts at the first stop: no dot between the end of "A" and dot 159.
  bool inkAtStop = false, inkBetween = false;
  // The dot indexes are not checked, so each row needs at least 175 dots; the text band's 568 give
  // that, a fed row would have none.
  for (size_t i = 0; i < driver.m_lines.size(); ++i) {
    for (int x = 40; x < 159; ++x) inkBetween = inkBetween || driver.m_lines[i][static_cast<size_t>(x)];
    for (int x = 159; x < 175; ++x) inkAtStop = inkAtStop || driver.m_lines[i][static_cast<size_t>(x)];
  }
  EXPECT_TRUE(inkAtStop);
  EXPECT_FALSE(inkBetween);

  const std::vector<int> tenths{56, 113, 170, 227, 284, 340, 397, 454, 511, 568};
  // A stop of 35 after 40, a first stop of 0 and a field that is no number each discard the whole
  // list. The columns are then n * 568 / 10 cut down, as 113.6 to 113.
  for (const char* list : {"$TAB$20;40;35", "$TAB$0;20", "$TAB$x;20"}) {
    CReportPrinter discarded(list, false);
    discarded.Render(nullptr, &driver, CTemplateMacros());
    EXPECT_EQ(discarded.GetTabStops(), tenths) << list;
  }
  // Whole millimetres, empty fields dropped, at most ten stops.
  CReportPrinter rounded("$TAB$;20.4;;40.6\n$TAB$1;2;3;4;5;6;7;8;9;10;11;12", false);
  rounded.Render(nullptr, &driver, CTemplateMacros());
  EXPECT_EQ(rounded.GetTabStops(), (std::vector<int>{7, 15, 23, 31, 39, 47, 55, 63, 71, 79}));
  // Rounding to millimetres comes before the change to dots: 40.6 becomes 41 mm, and 41 * 203 /
  // 25.4 = 327.7 is cut to 327.
  CReportPrinter halves("$TAB$;20.4;;40.6", false);
  halves.Render(nullptr, &driver, CTemplateMacros());
  EXPECT_EQ(halves.GetTabStops(), (std::vector<int>{159, 327, 327, 327, 327, 327, 327, 327, 327, 327}));
}

// Bar gauges: 45.5% fills that share of the gauge; 120% draws none.
TEST_F(ReportRenderingTest, BarGauges) {
  const auto inked = [](const CRecordingDriver& driver) {
    int n = 0;
    for (size_t i = 0; i < driver.m_lines.size(); ++i) n += driver.Set(i);
    return n;
  };
  // The counts include the dots of the text, which change with its digits, so the gauges are
  // compared by more or less and not by exact figures.
  const int plain = inked(*Print("$BAR$Passes 120%"));
  const int half = inked(*Print("$BAR$Passes 45.5%"));
  const int full = inked(*Print("$BAR$Passes 100.0%"));
  EXPECT_EQ(inked(*Print("Passes 120%")), plain) << "no gauge over 100";
  EXPECT_GT(half, plain);
  EXPECT_GT(full, half);
}

namespace {

class ReportPictureTest : public host::testing::CTempRootTest {
 protected:
  CMachineTestRegistry m_registry{32};
};

}  // namespace

// A report of every line kind printed into the bitmap file, compared with the reviewed picture.
TEST_F(ReportPictureTest, AReportOnPaper) {
  host::SetShellOpenHandler([](const std::string&) { return true; });
  CTemplateMacros macros;
  macros.AddGlobalMacro("Machine", "Roller 7");
  // Groups 0 to 2 give areas 1 to 3 with 25.0, 55.0 and 85.0, so the repeated bar line prints
  // three growing gauges. In "%PERCENT%%" the last sign stays as text.
  for (int g = 0; g < 3; ++g) {
    macros.AddMacro("Area", g, std::to_string(g + 1));
    macros.AddMacro("Percent", g, std::to_string(30 * g + 25) + ".0");
  }
  CReportPrinter printer(
      "$BIG$In-field report\n$=\nMachine:\t%MACHINE%\n$TAB$30;60\n$REP$$BAR$Area %AREA%\t%PERCENT%%\n$-\n"
      "$SML$small text\n$REV$ reversed \n$IMG$ x x x x x x x x\n$.\n$//\nEnd",
      false);
  auto driver = printer.CreateDriver();
  auto* bitmap = dynamic_cast<reporting::tBitmapFile_PrinterDriver*>(driver.get());
  ASSERT_NE(bitmap, nullptr);
  bitmap->m_strFileName = "\\REPORT.BMP";
  ASSERT_TRUE(driver->Open(nullptr));
  printer.Render(nullptr, driver.get(), macros);
  host::SetShellOpenHandler(nullptr);
  reporting::testing::ExpectReportBitmapMatches(Host("REPORT.BMP"), Host("drawn.png"),
                                                std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/points/report_print.png");
}
