#include "SharedLib/bus/BlockPoolRegistry.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/FixedBlockPool.h"

TEST(BlockPoolRegistry, ANewPoolJoinsAtTheEndEmptyWithItsBlockSize) {
  // The message pool of its size, made now if no message of that size came before.
  CFixedBlockPool* const messagePool = GetPoolForSize(64);
  const size_t before = GetBlockPoolRegistry().size();
  CFixedBlockPool* pool = new CFixedBlockPool(136);
  const std::vector<CFixedBlockPool*>& pools = GetBlockPoolRegistry();
  ASSERT_EQ(pools.size(), before + 1);
  EXPECT_EQ(pools.back(), pool);
  EXPECT_EQ(pool->GetBlockSize(), 136u);
  EXPECT_EQ(pool->GetFreeCount(), 0);
  EXPECT_EQ(pool->GetInUseCount(), 0);
  // The message pools are in it too.
  EXPECT_NE(std::find(pools.begin(), pools.end(), messagePool), pools.end());
}
