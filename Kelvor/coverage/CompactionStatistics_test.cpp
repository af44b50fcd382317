#include "Kelvor/coverage/CompactionStatistics.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "settings/schema/CommonSections.h"

TEST(CompactionStatistics, WindowSizesFollowTheAreaAndTheCellSize) {
  struct SCase {
    double m_dArea;
    uint32_t m_nCell;
    int m_nWindow;
  };
  for (const SCase& c : {SCase{4, 34, 6}, SCase{0, 34, 0}, SCase{0.01, 34, 1}, SCase{11.56, 34, 10}, SCase{1, 100, 1},
                         SCase{2.25, 10, 15}})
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

TEST_F(StatisticsFixture, ACancelledPassIsMarkedIncompleteAndOtherMapsGiveNothing) {
  HANDLE cancel = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  m_grid->SetCancelEvent(cancel);
  m_pSettings->ComputeWindowSizes();
  CInFieldCompactionReportResponse report(m_pSettings);
  GatherStatistics(*m_grid, 6, report, *m_pSettings);
  EXPECT_FALSE(report.m_bComplete);
  EXPECT_EQ(report.m_nCompactionCells, 0u);
  m_grid->SetCancelEvent(nullptr);
  CloseHandle(cancel);
  CInFieldCompactionReportResponse other(m_pSettings);
  GatherStatistics(*m_grid, 3, other, *m_pSettings);
  EXPECT_TRUE(other.m_bComplete);
  EXPECT_EQ(other.m_nCompactionCells + other.m_nPassCells, 0u);
  EXPECT_EQ(other.GetFirstPassTime(), 0);
}
