#include "Kelvor/coverage/SearchWindows.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "SharedLib/time/DrivenTickClock.h"

namespace {

using SKey = std::tuple<int32_t, int32_t, double>;

// Every window of the map found by looking at each W × W square of existing cells directly.
std::multiset<SKey> BruteForce(CGridModel& grid, int w, bool passCount) {
  std::multiset<SKey> found;
  const auto s = static_cast<int32_t>(grid.GetCellSize());
  std::set<std::pair<int32_t, int32_t>> cells;
  for (const auto& [key, block] : grid.GetBlockMap())
    for (uint32_t i = 0; i < grid.GetCellsPerSide() * grid.GetCellsPerSide(); ++i) {
      const SGridPoint p = grid.CellPosition(i, block->m_origin);
      cells.insert({p.x - s / 2, p.y - s / 2});
    }
  for (const auto& [x, y] : cells) {
    int counted = 0;
    double sum = 0;
    for (int dy = 0; dy < w; ++dy)
      for (int dx = 0; dx < w; ++dx) {
        WORD kzq = 0, rmv = 0;
        BYTE passes = 0;
        double previous = 0;
        int64_t time = 0;
        if (!grid.GetKZQCell({x + dx * s + 1, y + dy * s + 1}, &kzq, &rmv, &passes, &previous, &time)) continue;
        if (passCount ? time > 0 : time >= 1 && (kzq || rmv)) ++counted, sum += passCount ? passes : kzq;
      }
    if (counted == w * w) found.insert({x, y, sum / counted});
  }
  return found;
}

std::multiset<SKey> Found(const CSearchWindowProcessor& p) {
  std::multiset<SKey> found;
  for (const SSearchWindow& w : p.GetCandidates()) found.insert({w.m_nX, w.m_nY, w.m_dMean});
  return found;
}

// Feeds every block in map order, as the statistics pass does.
void Feed(CGridModel& grid, const std::vector<std::shared_ptr<CSearchWindowProcessor>>& processors) {
  CCommonBlockProcessor<kzq_time_t_packed> blocks(grid);
  for (const auto& processor : processors) blocks.AddProcessor(processor);
  for (const auto& [key, block] : grid.GetBlockMap()) {
    CCommonBlock* b = block;
    ASSERT_TRUE(grid.FindBlock(b, b->m_origin));
    blocks.AddBlock(b);
  }
}

// Hands the processor 2 x 2 windows of passed cells, each at (x, y) with that pass count.
void AddPassCountWindows(CSearchWindowProcessor& p, const std::vector<std::tuple<int32_t, int32_t, BYTE>>& windows) {
  kzq_time_t_packed cell{};
  cell.time = 1;
  for (const auto& [x, y, passes] : windows) {
    cell.passes = passes;
    p.BeginWindow();
    for (int i = 0; i < 4; ++i) p.AddCell(cell);
    p.EndWindow(x, y);
  }
}

}  // namespace

// Random maps with seams and four-block corners: the windows found are exactly those a direct
// search finds, and the selection never overlaps and keeps to the pass-count limit.
TEST(SearchWindows, FindEveryWindowADirectSearchFinds) {
  CDrivenTickClock clock;
  std::mt19937 random(1234);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    auto grid = CreateGridModel(6, 34, 5);  // blocks of 170 cm
    // A patch of up to 4 × 3 blocks with holes (missing blocks) and unpassed cells.
    for (int by = -1; by < 2; ++by)
      for (int bx = -2; bx < 2; ++bx) {
        if (random() % 5 == 0) continue;
        for (int i = 0; i < 25; ++i) {
          const SGridPoint p{bx * 170 + (i % 5) * 34 + 17, by * 170 + (i / 5) * 34 + 17};
          const int kind = static_cast<int>(random() % 10);
          if (kind == 0) {
            grid->SetKZQCell(0, 0, 0, kNoValue, kNoValue, 0, p);  // never passed
          } else {
            grid->SetKZQCell(kind == 1 ? 0 : static_cast<WORD>(100 + random() % 900), kind == 1 ? 0 : 5,
                             static_cast<BYTE>(1 + random() % 6), kNoValue, kNoValue, 10, p);
          }
        }
      }
    for (int w : {1, 2, 3, 5, 6}) {
      SCOPED_TRACE(w);
      auto weak = std::make_shared<CWeakCMVAreaSearchWindowProc>(w, 34, 5);
      auto passes = std::make_shared<CLowPassCountSearchWindowProc>(w, 34, 5, 3.0);
      Feed(*grid, {weak, passes});
      // Windows wider than a block are not searched.
      EXPECT_EQ(Found(*weak), w <= 5 ? BruteForce(*grid, w, false) : std::multiset<SKey>{});
      EXPECT_EQ(Found(*passes), w <= 5 ? BruteForce(*grid, w, true) : std::multiset<SKey>{});
      for (const auto& [processor, limit] : {std::pair<CSearchWindowProcessor*, double>{weak.get(), 1e308},
                                             std::pair<CSearchWindowProcessor*, double>{passes.get(), 3.0}}) {
        const std::vector<SSearchWindow> chosen = processor->SelectLowest(4);
        const double h = processor->GetHalfSide();
        for (size_t i = 0; i < chosen.size(); ++i) {
          EXPECT_LE(chosen[i].m_dMean, limit);
          for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(std::abs(chosen[i].m_nX - chosen[j].m_nX) < 2 * h &&
                         std::abs(chosen[i].m_nY - chosen[j].m_nY) < 2 * h);
        }
        // The first is the lowest of all.
        if (!processor->GetCandidates().empty()) {
          double lowest = 1e308;
          for (const SSearchWindow& c : processor->GetCandidates()) lowest = std::min(lowest, c.m_dMean);
          if (lowest <= limit) {
            EXPECT_EQ(chosen.at(0).m_dMean, lowest);
          }
        }
      }
    }
  }
}

// One block of elevation-and-compaction cells on its own, N = 10, W = 4: its 49 interior windows,
// less the one holding a passed cell without values (weak areas only) and the one holding a
// cell never passed (both). A window larger than the block finds nothing.
TEST(SearchWindows, CutFillCellsCountByTheirOwnTimes) {
  CDrivenTickClock clock;
  auto grid = CreateGridModel(7, 34, 10);
  for (int i = 0; i < 100; ++i) {
    const SGridPoint p{17 + 34 * (i % 10), 17 + 34 * (i / 10)};
    const bool empty = i == 0, never = i == 99;
    ASSERT_TRUE(grid->SetKZQCutFillCell(empty ? 0 : 300, empty ? 0 : 10, 2, 40, kNoValue, kNoValue, never ? 0 : 5, p));
  }
  for (const int w : {4, 11}) {
    SCOPED_TRACE(w);
    auto weak = std::make_shared<CWeakCMVAreaSearchWindowProc>(w, 34, 10);
    auto passes = std::make_shared<CLowPassCountSearchWindowProc>(w, 34, 10, 3.0);
    {
      CCommonBlockProcessor<kzqcutfill_time_t_packed> blocks(*grid);
      blocks.AddProcessor(weak);
      blocks.AddProcessor(passes);
      CCommonBlock* b = grid->GetBlockMap().begin()->second;
      ASSERT_TRUE(grid->FindBlock(b, b->m_origin));
      blocks.AddBlock(b);
    }
    EXPECT_EQ(weak->GetCandidates().size(), w == 4 ? 47u : 0u);
    EXPECT_EQ(passes->GetCandidates().size(), w == 4 ? 48u : 0u);
    for (const SSearchWindow& c : weak->GetCandidates()) EXPECT_EQ(c.m_dMean, 300);
  }
}

// Selection: overlapping windows give way to the next one that does not overlap; touching ones
// do not overlap; no more than asked, and none for a request of 0.
TEST(SearchWindows, SelectionSkipsOverlappingWindows) {
  CLowPassCountSearchWindowProc p(2, 10, 10, 3.0);  // squares of 20 cm
  AddPassCountWindows(p, {{0, 0, 1}, {10, 0, 1}, {20, 0, 2}, {0, 40, 4}});
  const std::vector<SSearchWindow> chosen = p.SelectLowest(5);
  ASSERT_EQ(chosen.size(), 2u);  // (10, 0) overlaps (0, 0); the 4-pass window is above the limit
  EXPECT_EQ(chosen[0].m_nX, 0);
  EXPECT_EQ(chosen[1].m_nX, 20);  // touches (0, 0)'s square only along an edge
  EXPECT_TRUE(p.SelectLowest(0).empty());
  EXPECT_EQ(p.SelectLowest(1).size(), 1u);
}

// The pass-count limit bounds the lowest windows only: the highest are chosen down to the smallest
// mean of all candidates, so every separate window is listed, highest first.
TEST(SearchWindows, HighestSelectionKeepsNoPassCountLimit) {
  CLowPassCountSearchWindowProc p(2, 10, 10, 3.0);
  AddPassCountWindows(p, {{0, 0, 5}, {40, 0, 2}, {80, 0, 4}});
  const std::vector<SSearchWindow> highest = p.SelectHighest(5);
  ASSERT_EQ(highest.size(), 3u);
  EXPECT_DOUBLE_EQ(highest[0].m_dMean, 5.0);
  EXPECT_DOUBLE_EQ(highest[1].m_dMean, 4.0);
  EXPECT_DOUBLE_EQ(highest[2].m_dMean, 2.0);
  EXPECT_EQ(highest[2].m_nX, 40);
  const std::vector<SSearchWindow> lowest = p.SelectLowest(5);
  ASSERT_EQ(lowest.size(), 1u);  // 4 and 5 passes are above the limit of 3
  EXPECT_DOUBLE_EQ(lowest[0].m_dMean, 2.0);
}

TEST(AveragingWordBuffer, KeepsItsFiguresAndSaysWhenTheCountWraps) {
  CAveragingWordBuffer buffer;
  EXPECT_DOUBLE_EQ(buffer.GetMean(), 0);
  for (WORD v : {300, 100, 65535, 200}) buffer.Add(v);
  EXPECT_EQ(buffer.m_nCount, 4u);
  EXPECT_EQ(buffer.m_nMin, 100);
  EXPECT_EQ(buffer.m_nMax, 65535);
  EXPECT_DOUBLE_EQ(buffer.GetMean(), (300 + 100 + 65535 + 200) / 4.0);
  CTraceCapture trace;
  buffer.m_nCount = 0xFFFFFFFFu;
  buffer.Add(1);
  EXPECT_TRUE(trace.Contains("Averaging word buffer has too many measurements."));
  buffer.Clear();
  EXPECT_EQ(buffer.m_nCount + buffer.m_nSum + buffer.m_nMax, 0u);
}
