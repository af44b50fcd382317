#include "Kelvor/coverage/RenderingIterators.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/coverage/CellTypes.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

// A view of 1 cm per pixel (100 integer units of 0.1 mm), 1000 pixels square, origin at the
// world origin.
struct SView {
  explicit SView(int quadrant = 0) {
    screen.SetScreenRect({0, 0, 1000, 1000});
    screen.SetUnitsPerPixel(100);
    screen.SetOrigin(space.WorldToInteger(0, 10));
    screen.SetRotationQuadrant(quadrant);
  }
  CViewportTransform screen;
  CIntegerSpace space;
};

}  // namespace

// Nearest-first order by the block distance key, an empty rectangle, and the cell pass row by
// row (x fastest) after the block pass.
TEST(RenderingIterators, BlocksNearestFirstThenCellsRowByRow) {
  CDrivenTickClock clock;
  auto grid = CreateGridModel(1, 10, 10);  // blocks of 100 cm
  for (int bx = 0; bx < 4; ++bx) grid->SetCoverageCell(static_cast<BYTE>(bx + 1), 1, {bx * 100 + 5, 5});
  SView view;
  CRenderingIterator it;
  EXPECT_FALSE(it.Begin({1000, 1000}, {2000, 2000}, grid.get(), true, 0, 0, false, view.screen, view.space));
  // Centre at x = 3.5 m: the block at 300 cm is nearest (key 0), the one at 0 farthest (key 9).
  ASSERT_TRUE(it.Begin({0, 0}, {399, 99}, grid.get(), false, 3.5, 0.5, true, view.screen, view.space));
  std::vector<int32_t> order;
  for (CCommonBlock* block : it.GetBlocks()) order.push_back(block->m_origin.x);
  EXPECT_EQ(order.front(), 300);
  EXPECT_EQ(order.back(), 0);
  EXPECT_EQ(it.GetMode(), CRenderingIterator::eBlockPass);
  int blockSteps = 1;
  while (it.GetMode() == CRenderingIterator::eBlockPass && it.Next(view.screen, view.space)) ++blockSteps;
  EXPECT_EQ(blockSteps, 5);  // four blocks, then the first cell of the cell pass
  ASSERT_EQ(it.GetMode(), CRenderingIterator::eCellPass);
  RECT first, second, eleventh;
  it.GetCellRect(&first);
  ASSERT_TRUE(it.Next(view.screen, view.space));
  it.GetCellRect(&second);
  for (int i = 0; i < 9; ++i) it.Next(view.screen, view.space);
  it.GetCellRect(&eleventh);
  EXPECT_EQ(second.left - first.left, 10);  // x fastest
  EXPECT_EQ(second.top, first.top);
  EXPECT_EQ(eleventh.left, first.left);  // the second row, one cell up the screen
  EXPECT_EQ(first.top - eleventh.top, 10);
  int cells = 11;
  while (it.Next(view.screen, view.space)) ++cells;
  EXPECT_EQ(cells, 400);
}

// The rectangle takes every block whose origin lies between its corners once the lower corner is
// moved down to its block's origin.
TEST(RenderingIterators, TheBlocksOfARectangle) {
  CDrivenTickClock clock;
  auto grid = CreateGridModel(1, 10, 10);  // blocks of 100 cm
  for (const SGridPoint p : {SGridPoint{5, 5}, SGridPoint{105, 5}, SGridPoint{5, 105}, SGridPoint{-95, 5}})
    grid->SetCoverageCell(1, 1, p);
  SView view;
  const struct {
    SGridPoint m_min, m_max;
    std::vector<SGridPoint> m_blocks;
  } cases[] = {
      {{150, 50}, {160, 60}, {{100, 0}}},
      {{0, 0}, {99, 99}, {{0, 0}}},
      {{-1, 0}, {100, 100}, {{-100, 0}, {0, 0}, {100, 0}, {0, 100}}},
  };
  for (const auto& c : cases) {
    CRenderingIterator it;
    ASSERT_TRUE(it.Begin(c.m_min, c.m_max, grid.get(), true, 0, 0, false, view.screen, view.space));
    std::vector<SGridPoint> blocks;
    for (CCommonBlock* block : it.GetBlocks()) blocks.push_back(block->m_origin);
    EXPECT_EQ(blocks, c.m_blocks) << c.m_min.x << "," << c.m_min.y;
  }
}

// A quarter turn swaps the axes: inside a row the cell pass moves along the screen's y.
TEST(RenderingIterators, AQuarterTurnSwapsTheAxes) {
  CDrivenTickClock clock;
  auto grid = CreateGridModel(1, 10, 10);
  grid->SetCoverageCell(1, 1, {5, 5});
  SView view(1);
  CRenderingIterator it;
  ASSERT_TRUE(it.Begin({0, 0}, {99, 99}, grid.get(), false, 0, 0, false, view.screen, view.space));
  EXPECT_TRUE(it.IsAxisSwapped());
  ASSERT_TRUE(it.Next(view.screen, view.space));  // into the cell pass
  RECT first, second;
  it.GetCellRect(&first);
  it.Next(view.screen, view.space);
  it.GetCellRect(&second);
  EXPECT_EQ(second.left, first.left);
  EXPECT_EQ(std::abs(second.top - first.top), 10);
}

// Changes while tracking is off widen the extent only; then every change, twice the same cell
// included, is replayed; a grid that goes leaves the iterator without it.
TEST(RenderingIterators, ChangesAreTrackedAndReplayed) {
  CDrivenTickClock clock;
  auto grid = CreateGridModel(1, 10, 10);
  CRenderingUpdateIterator updates;
  grid->SetCoverageCell(1, 1, {5, 5});
  grid->SetCoverageCell(1, 1, {-5, 250});
  EXPECT_FALSE(updates.HasUpdates());
  SGridPoint min, max;
  ASSERT_TRUE(updates.TakeChangedBlockExtent(&min, &max));
  EXPECT_EQ(min, (SGridPoint{-101, -1}));
  EXPECT_EQ(max, (SGridPoint{1, 201}));
  EXPECT_FALSE(updates.TakeChangedBlockExtent(&min, &max));
  EXPECT_TRUE(updates.IsTracking());
  grid->SetCoverageCell(2, 2, {15, 25});
  grid->SetCoverageCell(3, 3, {15, 25});
  grid->SetCoverageCell(4, 4, {105, 5});
  EXPECT_TRUE(updates.HasUpdates());
  SView view;
  ASSERT_TRUE(updates.BeginUpdates(grid.get(), CRenderingIterator::eCellPass, view.screen, view.space));
  std::vector<int> values;
  RECT rect;
  do {
    const BYTE* cell = updates.GetCellRect(&rect);
    ASSERT_NE(cell, nullptr);
    values.push_back(cell[0]);
  } while (updates.Next(view.screen, view.space));
  EXPECT_EQ(values, (std::vector<int>{3, 3, 4}));  // the same cell twice, as it is now
  updates.Reset();
  EXPECT_FALSE(updates.HasUpdates());
  grid->SetCoverageCell(5, 5, {15, 25});
  grid.reset();
  EXPECT_FALSE(updates.BeginUpdates(nullptr, CRenderingIterator::eCellPass, view.screen, view.space));
}
