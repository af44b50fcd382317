#include "SharedLib/numeric/IntExtent.h"

#include <gtest/gtest.h>


TEST(IntExtent, ConvertsBoundsInOrderAndEmptyExtentsToTheEmptyExtent) {
  const Extent2D extent = ToDoubleExtent(IntExtent{-5, 0, 10, 20, false});
  EXPECT_EQ(extent.m_dMinX, -5.0);
  EXPECT_EQ(extent.m_dMinY, 0.0);
  EXPECT_EQ(extent.m_dMaxX, 10.0);
  EXPECT_EQ(extent.m_dMaxY, 20.0);
  EXPECT_FALSE(extent.m_bEmpty);

  const Extent2D empty = ToDoubleExtent(IntExtent{1, 2, 3, 4, true});
  EXPECT_TRUE(empty.m_bEmpty);
  for (double bound : {empty.m_dMinX, empty.m_dMinY, empty.m_dMaxX, empty.m_dMaxY}) EXPECT_EQ(bound, 1e308);
}
