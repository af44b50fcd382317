#include "NavigationEngineLib/surface/GridOutline.h"

#include <gtest/gtest.h>

namespace {

using tOutline = std::vector<std::pair<double, double>>;

// Cells from text rows, '#' set.
std::vector<uint8_t> Cells(const std::vector<const char*>& rows) {
  std::vector<uint8_t> cells;
  for (const char* row : rows)
    for (const char* c = row; *c; ++c) cells.push_back(*c == '#' ? 1 : 0);
  return cells;
}

TEST(GridOutline, ThePicturesSetCellsGiveTheirOutlineInColumnsAndRows) {
  // A frame of unset cells round a 3 x 2 block: the outline runs through the block's corner cells.
  const auto outlines = TraceGridOutlines(5, 4, Cells({".....", ".###.", ".###.", "....."}));
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0], (tOutline{{1, 1}, {3, 1}, {3, 2}, {1, 2}, {1, 1}}));
}

TEST(GridOutline, AnEmptyGridOrAWrongSizeGivesNoOutline) {
  EXPECT_TRUE(TraceGridOutlines(3, 2, Cells({"...", "..."})).empty());
  EXPECT_TRUE(TraceGridOutlines(3, 2, Cells({"###"})).empty());
  EXPECT_TRUE(TraceGridOutlines(0, 0, {}).empty());
}

}  // namespace
