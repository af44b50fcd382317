/*
 * Checks the report macros by rendering short templates through CReportPrinter and comparing the
 * lines with literal text. The fixture loads the program strings, pins the facts and fills a
 * response; a test then writes the settings it needs, changes the facts or the response, and
 * renders. Report builds new macros on every call, so such a change counts from the next call on.
 */
#include "Kelvor/reporting/InFieldReportMacros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/coverage/CompactionStatistics.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/reporting/ReportPrinter.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;
using reporting::CInFieldReportMacros;
using reporting::CReportPrinter;
using reporting::SReportTextLine;
using Lines = std::vector<std::string>;

class InFieldReportMacrosTest : public ::testing::Test {
 protected:
  InFieldReportMacrosTest() {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings(), {}, {}));
    // Fixed facts keep the expected texts independent of the display settings and the control box.
    // The report time stays at -1 here; the test of the times sets it.
    m_facts.m_nDistanceUnits = 1;
    m_facts.m_dUtcOffsetHours = 0;
    m_facts.m_nStationFormat = 1;
    m_facts.m_strSerial = "SN7";
    m_facts.m_strKZQName = "KZQ";
    // With 100 cells in total a count equals its percentage: 20 cells must print as 20%.
    m_pReport->m_nPassCells = 100;
    // Passes 6 and 7 have no entry, yet their rows are expected with 0%. The entry for 9 passes
    // lands in the ">8" row when eight passes are required.
    m_pReport->m_passCounts = {{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 20}, {8, 30}, {9, 10}};
    m_pReport->m_nCompactionCells = 100;
    m_pReport->m_bands.assign(5, {});
    // Band b gets 10 * b cells, so the bands hold 0, 10, 20, 30 and 40 cells, which add up to the
    // 100 above.
    for (int b = 0; b < 5; ++b) m_pReport->m_bands[static_cast<size_t>(b)].m_nCount = static_cast<uint32_t>(10 * b);
  }
  ~InFieldReportMacrosTest() override { host::SetCurrentResourceModule(nullptr); }
  // Keeps only the text of each line. A test that also compares icons has to call the printer
  // itself, as CompactionBands does.
  Lines Report(const std::string& templateText) {
    CInFieldReportMacros macros(m_pReport, m_facts);
    CReportPrinter printer(templateText, false);
    std::vector<SReportTextLine> lines;
    printer.Render(&lines, nullptr, macros);
    Lines texts;
    for (const SReportTextLine& line : lines) texts.push_back(line.m_strText);
    return texts;
  }

  CMachineTestRegistry m_registry{32};
  reporting::SInFieldReportFacts m_facts;
  std::shared_ptr<CInFieldCompactionReportResponse> m_pReport = std::make_shared<CInFieldCompactionReportResponse>();
};

}  // namespace

// Eight required passes: full bins 1 to 8 and more than 8; half bins up to 4, 5 to 8, more
// than 8. Three required passes: no half bins.
TEST_F(InFieldReportMacrosTest, PassCountRows) {
  WriteByte(ESection::eCoverage, C::CoverageRequiredPasses, 8, eLogNever);
  EXPECT_EQ(Report("$REP$%PASS_COUNT% %PASS_COUNT_PERCENT%"),
            (Lines{"=1  10%", "=2  10%", "=3  10%", "=4  10%", "=5  20%", "=6   0%", "=7   0%", "=8  30%", ">8  10%"}));
  // Half of 8 is 4, so bins 1 to 4 fall together: 10 + 10 + 10 + 10 = 40 cells. The bins above 4
  // keep their own rows.
  EXPECT_EQ(Report("$REP$%PASS_COUNT_HALF_BIN% %PASS_COUNT_PERCENT_HALF_BIN%"),
            (Lines{"<=4  40%", "=5  20%", "=6   0%", "=7   0%", "=8  30%", ">8  10%"}));
  WriteByte(ESection::eCoverage, C::CoverageRequiredPasses, 3, eLogNever);
  EXPECT_EQ(Report("$REP$%PASS_COUNT_HALF_BIN%"), Lines{});
}

// Target 50 and scales 130, 80, 60, 20: the five ranges with icons 5 to 1 and bands 4 to 0.
TEST_F(InFieldReportMacrosTest, CompactionBands) {
  // The setting holds tenths, so 500 is a target of 50. The scales are percentages of it: 130%
  // gives 65, 80% gives 40, 60% gives 30 and 20% gives 10, the limits expected below.
  WriteUShort(ESection::eCoverage, C::CoverageTargetKZQ, 500, eLogNever);
  WriteUShort(ESection::eCoverage, C::KZQScale1, 130, eLogNever);
  WriteUShort(ESection::eCoverage, C::KZQScale2, 80, eLogNever);
  WriteUShort(ESection::eCoverage, C::KZQScale3, 60, eLogNever);
  WriteUShort(ESection::eCoverage, C::KZQScale4, 20, eLogNever);
  CInFieldReportMacros macros(m_pReport, m_facts);
  CReportPrinter printer("$REP$$ICO$%KZQ_PERCENT_RANGE% %KZQ_PERCENT_VALUE%", false);
  std::vector<SReportTextLine> lines;
  printer.Render(&lines, nullptr, macros);
  EXPECT_EQ(lines, (std::vector<SReportTextLine>{
                       {" <10  40%", 5}, {"10-30  30%", 4}, {"30-40  20%", 3}, {"40-65  10%", 2}, {" >65   0%", 1}}));
}

// No weak areas: one "None" row, and an "$IF$" header on the head macro drops out; areas in
// stations and offsets give their rows.
TEST_F(InFieldReportMacrosTest, WeakAreaRows) {
  const std::string templateText = "$IF$Stn%LOW_KZQ_STN_HEAD%\n$REP$%LOW_KZQ_IDX% %LOW_KZQ_AVG% %LOW_KZQ_STN%";
  // "None" takes the place of the index and the other two macros are empty, which leaves the two
  // blanks of the template at the end of the line.
  EXPECT_EQ(Report(templateText), (Lines{"None  "}));
  m_pReport->m_bStationOffset = true;
  // The first value of a weak area is in tenths: 123 prints as 12.3. The station 20.25 is rounded
  // to 20.3.
  m_pReport->SetWeakAreas({{123, 10, 2}, {456, 20.25, -1}});
  EXPECT_EQ(Report(templateText), (Lines{"Stn", "1 12.3 10.0", "2 45.6 20.3"}));
  // An average number of passes is not in tenths: 2.5 prints as 2.5.
  m_pReport->SetUnderPassedAreas({{2.5, 1, 2}});
  EXPECT_EQ(Report("$REP$%LOW_PASS_IDX% %LOW_PASS_AVG% %LOW_PASS_OFFS%"), (Lines{"1 2.5 2.0"}));
}

// Times: start 0 is invalid everywhere; 45 s and 125 s durations; a UTC offset of -3.5 hours;
// a start after the end gives no duration.
TEST_F(InFieldReportMacrosTest, TimesAndDurations) {
  const std::string line = "%START_YEAR%-%START_MONTH%-%START_DAY% %START_TIME% [%DURATION%]";
  // 1700000000 is 2023-11-14 22:13:20 UTC, so 45 seconds earlier is 22:12:35.
  m_facts.m_nReportTime = 1700000000;
  EXPECT_EQ(Report(line), Lines{"---------- --:--:-- []"});
  m_pReport->m_bSawTime = true;
  m_pReport->m_nEarliestPassTime = 1700000000 - 45;
  EXPECT_EQ(Report(line), Lines{"2023-11-14 22:12:35 [45 Seconds]"});
  m_pReport->m_nEarliestPassTime = 1700000000 - 125;
  // 125 seconds before the report time is 22:11:15 UTC, and 3.5 hours less gives 18:41:15. The
  // duration does not depend on the offset.
  m_facts.m_dUtcOffsetHours = -3.5;
  EXPECT_EQ(Report(line), Lines{"2023-11-14 18:41:15 [2 Minutes]"});
  m_pReport->m_nEarliestPassTime = 1700000000 + 30;  // after the report time: no duration
  m_facts.m_dUtcOffsetHours = 0;
  EXPECT_EQ(Report(line), Lines{"2023-11-14 22:13:50 []"});
}

// Settings and fixed macros, also without a response (the test print).
TEST_F(InFieldReportMacrosTest, SettingsAndFixedMacros) {
  WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\North Yard.dxf", eLogNever);
  WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "Roller 7", eLogNever);
  CInFieldReportMacros macros(nullptr, m_facts);
  CReportPrinter printer("%MACHINE% %SERIAL_NUMBER% %SITE_DESIGN% %UNITS%%\\T%%KZQ% %DURATION%", false);
  std::vector<SReportTextLine> lines;
  printer.Render(&lines, nullptr, macros);
  ASSERT_EQ(lines.size(), 1u);
  // The design name loses its folder and extension. Without a response there is no duration macro,
  // so its name stays in the text as it was written.
  EXPECT_EQ(lines[0].m_strText, "Roller 7 SN7 North Yard m\tKZQ %DURATION%");
}
