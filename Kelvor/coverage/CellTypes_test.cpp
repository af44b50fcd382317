#include "Kelvor/coverage/CellTypes.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/coverage/KZQProofingSummary.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"

namespace {

WORD Kzq(CGridModel& grid, SGridPoint p, BYTE* passes = nullptr, double* previous = nullptr) {
  WORD kzq = 0, rmv = 0;
  BYTE n = 0;
  double prev = 0;
  int64_t time = 0;
  int32_t mapped = 0;
  EXPECT_TRUE(grid.GetBytesPerCell() == 25 ? grid.GetKZQCell(p, &kzq, &rmv, &n, &prev, &time)
                                           : grid.GetKZQCutFillCell(p, &kzq, &rmv, &n, &mapped, &prev, &time));
  if (passes) *passes = n;
  if (previous) *previous = prev;
  return kzq;
}

}  // namespace

// A never-written cell reads as its map's no-value cell: 0 on coverage and ripper maps, 0xFF on
// a radio map, no elevation on terrain.
TEST(CellTypes, NeverWrittenCellsReadAsNoValue) {
  CDrivenTickClock clock;
  for (const auto& [map, value] : std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {4, 0xFF}}) {
    auto grid = CreateGridModel(map, 34, 10);
    ASSERT_TRUE(grid->SetCoverageCell(3, 1, {0, 0}));
    BYTE got = 1;
    int64_t time = 1;
    ASSERT_TRUE(grid->GetCoverageCell({100, 100}, &got, &time));
    EXPECT_EQ(got, value) << map;
    EXPECT_EQ(time, 0);
    EXPECT_FALSE(grid->GetCoverageCell({1000, 1000}, &got, &time));  // no block there
  }
  auto terrain = CreateGridModel(3, 100, 10);
  ASSERT_TRUE(terrain->SetElevationCell(5, 1, {0, 0}));
  int32_t elevation = 0;
  int64_t time = 0;
  ASSERT_TRUE(terrain->GetElevationCell({150, 150}, &elevation, &time));
  EXPECT_EQ(elevation, kNoElevationCm);
  // Times are stored as their low 32 bits and come back sign-extended.
  ASSERT_TRUE(terrain->SetElevationCell(5, 0x1FFFFFFFFll, {0, 0}));
  ASSERT_TRUE(terrain->GetElevationCell({0, 0}, &elevation, &time));
  EXPECT_EQ(time, -1);
}

// Passes of the machine over a compaction cell, in the three modes, up to the pass-count cap.
TEST(CellTypes, UpdatesCountPassesAndKeepOrClearValuesByMode) {
  CDrivenTickClock clock;
  for (int map : {6, 7}) {
    SCOPED_TRACE(map);
    auto grid = CreateGridModel(map, 34, 10);
    auto update = [&](WORD kzq, int mode, SGridPoint p = {0, 0}) {
      return map == 6 ? grid->UpdateKZQCell(kzq, 9, 1.0, 5, p, mode)
                      : grid->UpdateKZQCutFillCell(kzq, 9, -3, 1.0, 5, p, mode);
    };
    EXPECT_EQ(update(400, 2), 1);  // first pass in mode 2: nothing to keep
    EXPECT_EQ(Kzq(*grid, {0, 0}), 0);
    EXPECT_EQ(update(400, 0), 2);
    EXPECT_EQ(update(700, 2), 3);
    EXPECT_EQ(Kzq(*grid, {0, 0}), 400);  // mode 2 keeps the stored value
    EXPECT_EQ(update(700, 1), 4);
    EXPECT_EQ(Kzq(*grid, {0, 0}), 0);  // mode 1 clears it
    for (int i = 4; i < 300; ++i) update(1, 0);
    BYTE passes = 0;
    Kzq(*grid, {0, 0}, &passes);
    EXPECT_EQ(passes, 255);
  }
}

// Block summaries need a quarter of the cells valued (25 of 100 with N = 10).
TEST(CellTypes, BlockSummariesNeedAQuarterOfTheCells) {
  CDrivenTickClock clock;
  for (const int valued : {24, 25}) {
    SCOPED_TRACE(valued);
    auto coverage = CreateGridModel(1, 10, 10);
    auto elevation = CreateGridModel(3, 10, 10);
    auto kzq = CreateGridModel(7, 10, 10);
    kzq->SetProofingTimeThreshold(100);
    for (int i = 0; i < valued; ++i) {
      const SGridPoint p{5 + 10 * (i % 10), 5 + 10 * (i / 10)};
      coverage->SetCoverageCell(static_cast<BYTE>(2 + i % 2), 1, p);
      elevation->SetElevationCell(-100 - i, 1, p);
      // Cells after the threshold have 600 and RMV 20, those before 300 and RMV 10.
      const bool late = i < 10;
      kzq->SetKZQCutFillCell(late ? 600 : 300, late ? 20 : 10, 3, i < 5 ? 40 : kNoElevationCm, kNoValue, kNoValue,
                             late ? 101 : 100, p);
    }
    for (auto* grid : {coverage.get(), elevation.get(), kzq.get()}) {
      CCommonBlock* block = grid->GetBlock({0, 0}, false);
      grid->ComputeBlockSummary(*block);
    }
    const CCommonBlock& c = *coverage->GetBlock({0, 0}, false);
    const CCommonBlock& e = *elevation->GetBlock({0, 0}, false);
    const CCommonBlock& k = *kzq->GetBlock({0, 0}, false);
    if (valued == 24) {
      EXPECT_EQ(c.m_nMainSummary, 0);
      EXPECT_EQ(e.m_nMainSummary, kNoElevationCm);
      EXPECT_EQ(k.m_nMainSummary, 0);
      EXPECT_EQ(k.m_nPassCountMean, 0);
      EXPECT_EQ(k.m_nCutFillMean, kNoElevationCm);
    } else {
      EXPECT_EQ(c.m_nMainSummary, (13 * 2 + 12 * 3) / 25);
      EXPECT_EQ(e.m_nMainSummary, -(100 * 25 + 300) / 25);
      EXPECT_EQ(k.m_nMainSummary, (10 * 600 + 15 * 300) / 25);
      EXPECT_EQ(k.m_nRMVMean, (10 * 20 + 15 * 10) / 25);
      EXPECT_EQ(k.m_nProofingKZQMean, 600);  // only the cells passed after the threshold
      EXPECT_EQ(k.m_nProofingRMVMean, 20);
      EXPECT_EQ(k.m_nProofingThresholdUsed, 100);
      EXPECT_EQ(k.m_nPassCountMean, 3);
      EXPECT_EQ(k.m_nCutFillMean, 40);
    }
  }
}

// A new lift: passed cells lose their values, the current elevation becomes the previous lift's,
// and the blocks are written out.
TEST(CellTypes, ANewLayerMovesTheCurrentElevationDown) {
  CDrivenTickClock clock;
  auto grid = CreateGridModel(6, 34, 10);
  grid->SetJobPublisher([](CThreadedJob* job) {
    job->Run();  // no file: the write fails at once
    delete job;
  });
  ASSERT_TRUE(grid->SetKZQCell(500, 10, 4, 0.5, 1.25, 9, {0, 0}));
  ASSERT_TRUE(grid->SetKZQCell(0, 0, 0, 0.75, kNoValue, 0, {40, 0}));  // never passed
  grid->StartNewLayer();
  BYTE passes = 9;
  double previous = 0;
  EXPECT_EQ(Kzq(*grid, {0, 0}, &passes, &previous), 0);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(previous, 1.25);
  Kzq(*grid, {40, 0}, &passes, &previous);
  EXPECT_EQ(previous, 0.75);
}

// A new lift on the elevation-and-compaction map clears every cell, passed or not, and moves
// each current elevation down; the compaction map moves only passed cells. A second new lift
// finds no current elevation left to move.
TEST(CellTypes, ANewLayerOnEachCompactionMap) {
  CDrivenTickClock clock;
  for (const int map : {6, 7}) {
    SCOPED_TRACE(map);
    auto grid = CreateGridModel(map, 34, 10);
    grid->SetJobPublisher([](CThreadedJob* job) {
      job->Run();
      delete job;
    });
    const SGridPoint passed{0, 0}, never{40, 0};
    if (map == 6) {
      ASSERT_TRUE(grid->SetKZQCell(500, 10, 4, 0.5, 1.25, 9, passed));
      ASSERT_TRUE(grid->SetKZQCell(0, 0, 0, 0.75, 2.0, 0, never));
    } else {
      ASSERT_TRUE(grid->SetKZQCutFillCell(500, 10, 4, 40, 0.5, 1.25, 9, passed));
      ASSERT_TRUE(grid->SetKZQCutFillCell(0, 0, 0, 30, 0.75, 2.0, 0, never));
    }
    for (int lift = 0; lift < 2; ++lift) {
      grid->StartNewLayer();
      const struct {
        SGridPoint m_p;
        double m_dPrevious;
      } cells[] = {{passed, 1.25}, {never, map == 7 ? 2.0 : 0.75}};
      for (const auto& c : cells) {
        WORD kzq = 9, rmv = 9;
        BYTE passes = 9;
        int32_t mapped = 9;
        double previous = 0;
        int64_t time = 9;
        ASSERT_TRUE(map == 6 ? grid->GetKZQCell(c.m_p, &kzq, &rmv, &passes, &previous, &time)
                             : grid->GetKZQCutFillCell(c.m_p, &kzq, &rmv, &passes, &mapped, &previous, &time));
        EXPECT_EQ(previous, c.m_dPrevious) << "lift " << lift << " x " << c.m_p.x;
        EXPECT_EQ(kzq, 0);
        EXPECT_EQ(passes, 0);
        EXPECT_EQ(time, 0);
        if (map == 7) {
          EXPECT_EQ(rmv, 0);
          EXPECT_EQ(mapped, kNoElevationCm);
        }
      }
    }
  }
}

// Times keep their low 32 bits and read back sign-extended.
TEST(CellTypes, TimesKeepTheirLow32Bits) {
  CDrivenTickClock clock;
  auto grid = CreateGridModel(1, 34, 10);
  ASSERT_TRUE(grid->SetCoverageCell(3, 0x180000001LL, {0, 0}));
  BYTE value = 0;
  int64_t time = 0;
  ASSERT_TRUE(grid->GetCoverageCell({0, 0}, &value, &time));
  EXPECT_EQ(time, -2147483647);
}

// Proofing collects only cells passed after the start (strictly), into bands at the thresholds.
TEST(CellTypes, ProofingCollectsCellsPassedAfterTheStartIntoBands) {
  CDrivenTickClock clock;
  CMachineTestRegistry registry(32);
  auto grid = CreateGridModel(6, 34, 10);
  const std::vector<std::pair<WORD, int64_t>> cells{{650, 11}, {649, 11}, {400, 12}, {0, 12}, {800, 10}, {100, 13}};
  int x = 0;
  for (const auto& [kzq, time] : cells) grid->SetKZQCell(kzq, 0, 1, kNoValue, kNoValue, time, {x += 34, 0});
  CKZQProofingSummary summary;  // the defaults: 650, 400, 300, 100 and 0
  std::vector<int32_t> thresholds;
  for (const auto& band : summary.m_bands) thresholds.push_back(band.m_nThreshold);
  EXPECT_EQ(thresholds, (std::vector<int32_t>{650, 400, 300, 100, 0}));
  grid->CollectProofingValues(summary, 10);  // the cell passed at 10 is left out
  std::vector<uint32_t> counts;
  for (const auto& band : summary.m_bands) counts.push_back(band.m_nCount);
  EXPECT_EQ(counts, (std::vector<uint32_t>{1, 2, 0, 1, 1}));
  EXPECT_EQ(summary.m_nTotal, 5u);
  EXPECT_DOUBLE_EQ(summary.GetPercentage(1), 40.0);
  EXPECT_EQ(CKZQProofingSummary(std::vector<int32_t>{}).GetPercentage(0), 0.0);
  // Two equal thresholds: a value there is counted once.
  CKZQProofingSummary twice({300, 300});
  twice.AddValue(300);
  EXPECT_EQ(twice.m_nTotal, 1u);
  EXPECT_EQ(twice.m_bands[0].m_nCount + twice.m_bands[1].m_nCount, 1u);
  summary.WriteDebugTrace();
  EXPECT_TRUE(registry.Log().Contains("KZQProofDebug - Threshold = 650 Count = 1"));
}
