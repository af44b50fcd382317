#include "SharedLib/bus/BlockPoolRegistry.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/FixedBlockPool.h"

TEST(BlockPoolRegistry, ANewPoolJoinsAtTheEndEmptyWithItsBlockSize) {
  const size_t before = GetBlockPoolRegistry().size();
  CFixedBlockPool* pool = new CFixedBlockPool(136);
  const std::vector<CFixedBlockPool*>& pools = GetBlockPoolRegistry();
  ASSERT_EQ(pools.size(), before + 1);
  EXPECT_EQ(pools.back(), pool);
  EXPECT_EQ(pool->GetBlockSize(), 136u);
  EXPECT_EQ(pool->GetFreeCount(), 0);
  EXPECT_EQ(pool->GetInUseCount(), 0);
  // The message pools made before the test ran are in it too.
  EXPECT_NE(std::find(pools.begin(), pools.end(), GetPoolForSize(64)), pools.end());
}
