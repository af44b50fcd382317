#include "Kelvor/coverage/CompactionStatistics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Tick.h"
#include "settings/schema/CommonSections.h"

TEST(CompactionStatistics, WindowSizesFollowTheAreaAndTheCellSize) {
  struct SCase {
    double m_dArea;
    uint32_t m_nCell;
    int m_nWindow;
  };
  for (const SCase& c :
       {SCase{4, 34, 6}, SCase{0, 34, 0}, SCase{0.01, 34, 1}, SCase{11.56, 34, 10}, SCase{1, 100, 1},
        SCase{2.25, 10, 15}, SCase{0.25, 20, 3} /* 2.5: halves away from zero */, SCase{0.0625, 20, 1}})
    EXPECT_EQ(CCompactionStatisticsSettings::WindowSize(c.m_dArea, c.m_nCell), c.m_nWindow) << c.m_dArea;
}

namespace {

// One block of 4 × 4 cells of 50 cm: the lower half passed (time 10) with compaction values
// 100, 200, ... 800 and 1, 2, 1, 2 ... passes, one cell with a lift of 0.3 m; the upper half
// never passed.
class StatisticsFixture : public ::testing::Test {
 protected:
  StatisticsFixture() {
    for (int i = 0; i < 8; ++i) {
      const SGridPoint p{25 + 50 * (i % 4), 25 + 50 * (i / 4)};
      m_grid->SetKZQCell(static_cast<WORD>(100 * (i + 1)), 5, static_cast<BYTE>(1 + i % 2), i == 0 ? 1.0 : kNoValue,
                         i == 0 ? 1.3 : kNoValue, 10 + i, p);
    }
    m_grid->SetKZQCell(0, 0, 0, kNoValue, kNoValue, 0, {25, 175});
    m_pSettings->m_dScale = 100;
    m_pSettings->m_nCellSize = 50;
    m_pSettings->m_nCellsPerSide = 4;
  }

  CDrivenTickClock m_clock;
  CMachineTestRegistry m_registry{32};
  std::unique_ptr<CGridModel> m_grid = CreateGridModel(6, 50, 4);
  std::shared_ptr<CCompactionStatisticsSettings> m_pSettings = std::make_shared<CCompactionStatisticsSettings>();
};

}  // namespace

TEST_F(StatisticsFixture, AMapAgainstFiguresWorkedByHand) {
  m_pSettings->m_dWeakAreaSize = 1;  // 2 × 2 cells
  m_pSettings->m_dUnderPassedAreaSize = 1;
  m_pSettings->m_nWeakAreas = 3;
  m_pSettings->m_nUnderPassedAreas = 3;
  m_pSettings->m_nPassCountLimit = 4;
  m_pSettings->ComputeWindowSizes();
  CInFieldCompactionReportResponse report(m_pSettings);
  GatherStatistics(*m_grid, 6, report, *m_pSettings);
  EXPECT_TRUE(report.m_bComplete);
  EXPECT_DOUBLE_EQ(report.GetMeanKZQ(), 450);
  EXPECT_EQ(report.GetFirstPassTime(), 10);
  EXPECT_DOUBLE_EQ(report.GetCoveredArea(), 8 * 0.25);
  // Bands 650, 400, 300, 100, 0: 700 and 800 | 400 .. 600 | 300 | 100, 200 | none.
  ASSERT_EQ(report.m_bands.size(), 5u);
  EXPECT_DOUBLE_EQ(report.GetBinPercent(0), 25);
  EXPECT_DOUBLE_EQ(report.GetBinPercent(1), 37.5);
  EXPECT_DOUBLE_EQ(report.GetBinPercent(2), 12.5);
  EXPECT_DOUBLE_EQ(report.GetBinPercent(3), 25);
  EXPECT_DOUBLE_EQ(report.GetMeanPassCount(), 1.5);
  EXPECT_DOUBLE_EQ(report.GetPassCountPercent(2), 50);
  EXPECT_EQ(report.m_lift.m_nCount, 1u);
  EXPECT_EQ(report.m_nOverLiftCells, 1u);  // 0.3 m over 0.2 × 1.1
  // The windows of the lower half: columns 0..2 of row 0; the lowest (100, 200, 500, 600) is at
  // the origin, the next that does not overlap it starts at column 2 (300, 400, 700, 800).
  const auto& weak = report.GetWeakAreas();
  ASSERT_EQ(weak.size(), 2u);
  EXPECT_DOUBLE_EQ(weak[0].m_dMean, 350);
  EXPECT_DOUBLE_EQ(weak[0].m_dFirst, 0.5);
  EXPECT_DOUBLE_EQ(weak[0].m_dSecond, 0.5);
  EXPECT_DOUBLE_EQ(weak[1].m_dMean, 550);
  EXPECT_DOUBLE_EQ(weak[1].m_dFirst, 1.5);
  const auto& under = report.GetUnderPassedAreas();
  ASSERT_EQ(under.size(), 2u);
  EXPECT_DOUBLE_EQ(under[0].m_dMean, 1.5);
}

namespace {

// A line east along y = 0 from x = 0 to 1 m with stations 100 to 101 m: the lower row of the
// fixture's cells (x 0.25 to 1.75 m) is partly beyond its end.
std::unique_ptr<CGuidableLine> StationedLine() {
  CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, kLineworkHasStations, false);
  polyline->AddPoint({0, 0});
  polyline->AddPoint({10000, 0});
  polyline->GetStationing()->assign({100, 101});
  CGuidableGraphicalEntityList list(0, false);
  list.PushBack(polyline);
  CGraphicalEntity::Release(polyline);
  return std::make_unique<CGuidableLine>(list, CIntegerSpace(), 0, true, 0, 0);
}

// A line without elements that signals the cancel event when it is asked for the n-th time.
class CCancellingLine : public CGuidableLine {
 public:
  CCancellingLine(HANDLE event, int n) : CGuidableLine(CIntegerSpace()), m_hEvent(event), m_nCalls(n) {}
  const CIntegerSpace& GetIntegerSpace() const override {
    if (--m_nCalls == 0) SetEvent(m_hEvent);
    return CGuidableLine::GetIntegerSpace();
  }

 private:
  HANDLE m_hEvent;
  mutable int m_nCalls;
};

}  // namespace

// With a guidance line the areas get stations and offsets, an area beyond the line's end is
// logged and left out, and the extremes follow the cells located on the line.
TEST_F(StatisticsFixture, AreasAndExtremesAlongTheGuidanceLine) {
  m_pSettings->m_dWeakAreaSize = 1;
  m_pSettings->m_nWeakAreas = 3;
  m_pSettings->ComputeWindowSizes();
  const auto line = StationedLine();
  CTraceCapture capture;
  CInFieldCompactionReportResponse report(m_pSettings);
  GatherStatistics(*m_grid, 6, report, *m_pSettings, line.get());
  EXPECT_TRUE(report.m_bStationOffset);
  const auto& weak = report.GetWeakAreas();
  ASSERT_EQ(weak.size(), 1u);
  EXPECT_DOUBLE_EQ(weak[0].m_dMean, 350);
  EXPECT_NEAR(weak[0].m_dFirst, 100.5, 1e-6);
  EXPECT_NEAR(weak[0].m_dSecond, -0.5, 1e-6);  // left of the line's direction
  EXPECT_TRUE(capture.Contains("Compaction Report: Null position found when looking up station offset(x=100,y=0)"));
  ASSERT_FALSE(report.m_lowest.m_bEmpty);
  EXPECT_NEAR(report.m_lowest.m_dStation, 100.25, 1e-6);
  EXPECT_NEAR(report.m_highest.m_dStation, 100.75, 1e-6);
  EXPECT_NEAR(report.m_highest.m_dOffset, -0.25, 1e-6);

  CInFieldCompactionReportResponse plain(m_pSettings);
  GatherStatistics(*m_grid, 6, plain, *m_pSettings);
  EXPECT_FALSE(plain.m_bStationOffset);
  EXPECT_TRUE(plain.m_lowest.m_bEmpty);
  ASSERT_EQ(plain.GetWeakAreas().size(), 2u);
  EXPECT_DOUBLE_EQ(plain.GetWeakAreas()[1].m_dFirst, 1.5);
}

// The per-cell rules: a cell never passed gives nothing, a cell without compaction and RMV
// values counts its passes only, and passes are capped at the required passes plus one.
TEST_F(StatisticsFixture, CellsCountByTheirFields) {
  m_pSettings->m_nRequiredPasses = 8;
  struct SCase {
    const char* m_pszName;
    kzq_time_t_packed m_cell;
    uint32_t m_nCompactionCells, m_nPassCells, m_nLifts;
    int m_nCapped;
  };
  const SCase cases[] = {
      {"never passed", {3, 500, 5, 0, 1.0, 1.2}, 0, 0, 0, 0},
      {"no values", {3, 0, 0, 20, kNoValue, kNoValue}, 0, 1, 0, 3},
      {"passed 12 times", {12, 500, 5, 20, 1.0, 1.2}, 1, 1, 1, 9},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CInFieldCompactionReportResponse report(m_pSettings);
    report.AddKZQCell(c.m_cell, {25, 25});
    EXPECT_EQ(report.m_nCompactionCells, c.m_nCompactionCells);
    EXPECT_EQ(report.m_nPassCells, c.m_nPassCells);
    EXPECT_EQ(report.m_lift.m_nCount, c.m_nLifts);
    if (c.m_nCapped) {
      EXPECT_DOUBLE_EQ(report.GetPassCountPercent(c.m_nCapped), 100);
    }
    EXPECT_DOUBLE_EQ(report.GetPassCountPercent(12), 0);
  }
}

// The over-lift limit is the largest lift plus its percentage, a lift above it counts; the
// covered area takes the larger of the compaction and the pass counts.
TEST_F(StatisticsFixture, OverLiftLimitAndCoveredArea) {
  WriteDouble(ESection::eCoverage, regid::Coverage::MaxLiftThickness, 0.25, eLogNever);
  WriteDouble(ESection::eCoverage, regid::Coverage::InFieldReportOverLiftPercent, 100.0, eLogNever);
  auto settings = std::make_shared<CCompactionStatisticsSettings>();
  EXPECT_DOUBLE_EQ(settings->m_dOverLiftLimit, 0.5);
  settings->m_nCellSize = 34;
  CInFieldCompactionReportResponse report(settings);
  report.AddLiftThickness(0.5);
  EXPECT_EQ(report.m_nOverLiftCells, 0u);
  report.AddLiftThickness(0.5001);
  EXPECT_EQ(report.m_nOverLiftCells, 1u);
  report.m_nCompactionCells = 3;
  report.m_nPassCells = 5;
  EXPECT_DOUBLE_EQ(report.GetCoveredArea(), 34.0 * 34 * 5 / 10000);
  report.m_nCompactionCells = 7;
  EXPECT_DOUBLE_EQ(report.GetCoveredArea(), 34.0 * 34 * 7 / 10000);
  CInFieldCompactionReportResponse without;
  without.m_nPassCells = 5;
  EXPECT_EQ(without.GetCoveredArea(), 0);
}

// A value counts into the highest band whose threshold it reaches (650, 400, 300, 100, then 0 for
// the rest); a value of 0 with an RMV value counts at the bottom, with neither it does not count.
// An elevation-and-compaction cell counts by the same fields at its own offsets.
TEST_F(StatisticsFixture, ValuesCountIntoTheBandTheyReach) {
  m_pSettings->m_nRequiredPasses = 8;
  CInFieldCompactionReportResponse report(m_pSettings);
  std::vector<int32_t> thresholds;
  for (const auto& band : report.m_bands) thresholds.push_back(band.m_nThreshold);
  ASSERT_EQ(thresholds, (std::vector<int32_t>{650, 400, 300, 100, 0}));
  const std::pair<WORD, WORD> values[] = {{650, 0}, {649, 0}, {400, 0}, {299, 0}, {100, 0}, {99, 0}, {0, 5}, {0, 0}};
  for (const auto& [kzq, rmv] : values) report.AddKZQValue(kzq, rmv);
  std::vector<uint32_t> counts;
  for (const auto& band : report.m_bands) counts.push_back(band.m_nCount);
  EXPECT_EQ(counts, (std::vector<uint32_t>{1, 2, 0, 2, 2}));
  EXPECT_EQ(report.m_nCompactionCells, 7u);

  CInFieldCompactionReportResponse cutFill(m_pSettings);
  cutFill.AddKZQCutFillCell({3, 450, 5, -250, 20, 1.0, 1.25}, {25, 25});
  cutFill.AddKZQCutFillCell({3, 450, 5, -250, 0, 1.0, 1.25}, {75, 25});  // never passed
  EXPECT_EQ(cutFill.m_nCompactionCells, 1u);
  EXPECT_EQ(cutFill.m_nPassCells, 1u);
  EXPECT_EQ(cutFill.m_nEarliestPassTime, 20);
  ASSERT_EQ(cutFill.m_lift.m_nCount, 1u);
  EXPECT_DOUBLE_EQ(cutFill.m_lift.m_dSum, 0.25);
  EXPECT_DOUBLE_EQ(cutFill.GetPassCountPercent(3), 100);
}

// A record made without settings has no bands: a compaction cell given to it counts into none.
TEST(CompactionStatisticsDefaultRecord, ACellCountsIntoNoBand) {
  CInFieldCompactionReportResponse report;
  ASSERT_TRUE(report.m_bands.empty());
  report.AddKZQCell({2, 450, 5, 20, kNoValue, kNoValue}, {25, 25});
  report.AddKZQValue(450, 5);
  EXPECT_TRUE(report.m_bands.empty());
  EXPECT_EQ(report.m_nCompactionCells, 0u);
  EXPECT_EQ(report.m_kzq.m_nCount, 0u);
  EXPECT_DOUBLE_EQ(report.GetBinPercent(0), 0);
}

TEST_F(StatisticsFixture, TheLogShowsStatusBandsPassCountsAndSevenAreas) {
  CInFieldCompactionReportResponse report(m_pSettings);
  report.m_bComplete = false;
  report.AddKZQCell({2, 450, 5, 20, kNoValue, kNoValue}, {25, 25});
  report.SetWeakAreas(std::vector<CInFieldCompactionReportResponse::SArea>(8, {250, 12.5, -3}));
  CInFieldCompactionReportResponse copy;
  copy.CopyFrom(report);
  EXPECT_EQ(copy.m_pSettings, m_pSettings);
  EXPECT_EQ(copy.GetWeakAreas().size(), 8u);
  CTraceCapture capture;
  copy.WriteLog();
  EXPECT_TRUE(capture.Contains("Compaction Report - Status = Aborted"));
  EXPECT_EQ(capture.Count("Compaction Report - Threshold = "), report.m_bands.size());
  EXPECT_TRUE(capture.Contains("Compaction Report - Threshold = 400 Count = 1"));
  EXPECT_TRUE(capture.Contains("Compaction Report - Pass Counts = 2 Count = 1"));
  EXPECT_EQ(capture.Count("Compaction Report - Low CMV Area ("), 7u);
  EXPECT_TRUE(capture.Contains("Compaction Report - Low CMV Area (0) 12, -3 Ave CMV = 2.5E+02"));
  EXPECT_EQ(capture.Count("Low Pass Count Area"), 0u);
}

// The cancel event signalled in the middle of the first block's cells stops that block and the
// pass: the second block is not visited and no areas are searched.
TEST_F(StatisticsFixture, ACancelDuringThePassMarksItIncompleteAndOtherMapsGiveNothing) {
  m_grid->SetKZQCell(900, 5, 1, kNoValue, kNoValue, 30, {225, 25});
  HANDLE cancel = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_grid->SetCancelEvent(cancel);
  m_pSettings->m_dWeakAreaSize = 1;
  m_pSettings->m_nWeakAreas = 3;
  m_pSettings->ComputeWindowSizes();
  const CCancellingLine line(cancel, 3);
  CInFieldCompactionReportResponse report(m_pSettings);
  GatherStatistics(*m_grid, 6, report, *m_pSettings, &line);
  EXPECT_FALSE(report.m_bComplete);
  EXPECT_EQ(report.m_nCompactionCells, 3u);
  EXPECT_TRUE(report.GetWeakAreas().empty());
  m_grid->SetCancelEvent(nullptr);
  CloseHandle(cancel);
  CInFieldCompactionReportResponse other(m_pSettings);
  GatherStatistics(*m_grid, 3, other, *m_pSettings);
  EXPECT_TRUE(other.m_bComplete);
  EXPECT_EQ(other.m_nCompactionCells + other.m_nPassCells, 0u);
  EXPECT_EQ(other.GetFirstPassTime(), 0);
}

// A cell passed just now carries the UTC seconds a swath stamps; the report's own time is on the
// same base in every zone, so the first pass never comes after the report (east of UTC the
// local-time conversion put it two hours later).
TEST_F(StatisticsFixture, TheReportTimeAndThePassTimesShareOneTimeBase) {
  const char* saved = getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  for (const char* zone : {"EET-2", "EST5", "UTC0"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    DWORD passed = 0;
    ASSERT_TRUE(SystemTimeToUnixTime(utc, &passed));
    std::unique_ptr<CGridModel> grid = CreateGridModel(6, 50, 4);
    grid->SetKZQCell(500, 5, 1, kNoValue, kNoValue, passed, {25, 25});
    CInFieldCompactionReportResponse report(m_pSettings);
    GatherStatistics(*grid, 6, report, *m_pSettings);
    ASSERT_EQ(report.GetFirstPassTime(), static_cast<int32_t>(passed));
    EXPECT_GE(report.GetReportTime(), report.GetFirstPassTime());
    EXPECT_LT(report.GetReportTime() - report.GetFirstPassTime(), 60);
  }
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
