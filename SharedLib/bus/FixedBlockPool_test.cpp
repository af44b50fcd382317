/*
 * Exercises the block pools through their public counts: blocks free, blocks in use, and the
 * report built from them. Tests that expect exact counts make a pool of their own, which starts
 * empty; it comes from new and stays for the run because its destructor is deleted. The others ask
 * for the process-wide pool of a size, so what they can expect depends on who else uses that size.
 */
#include "SharedLib/bus/FixedBlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(FixedBlockPool, ReusesFreedBlocksLastInFirstOutAndNeverShrinks) {
  CFixedBlockPool& pool = *new CFixedBlockPool(40);
  void* a = AllocatePoolBlock(&pool);
  void* b = AllocatePoolBlock(&pool);
  void* c = AllocatePoolBlock(&pool);
  EXPECT_EQ(pool.GetInUseCount(), 3);
  EXPECT_EQ(pool.GetFreeCount(), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);

  FreePoolBlock(a);
  FreePoolBlock(c);
  EXPECT_EQ(pool.GetFreeCount(), 2);
  EXPECT_EQ(pool.GetInUseCount(), 1);
  EXPECT_EQ(AllocatePoolBlock(&pool), c);  // the last one freed comes back first
  EXPECT_EQ(AllocatePoolBlock(&pool), a);
  EXPECT_EQ(pool.GetFreeCount() + pool.GetInUseCount(), 3);  // every block ever made

  for (void* block : {a, b, c}) FreePoolBlock(block);
  EXPECT_EQ(pool.GetFreeCount(), 3);
  EXPECT_EQ(pool.GetInUseCount(), 0);
  // Reading the header of a freed block is valid here, since blocks never go back to the heap.
  EXPECT_EQ(CFixedBlockPool::OwnerOf(b), &pool);
}

TEST(FixedBlockPool, OnePoolPerSizeInThePoolList) {
  CFixedBlockPool* pool = GetPoolForSize(100);
  EXPECT_EQ(GetPoolForSize(100), pool);
  // 97 and 100 both round up to 104, while 200 is already a multiple of 8.
  EXPECT_EQ(GetPoolForSize(97), pool);  // sizes share a pool within one step of 8
  EXPECT_NE(GetPoolForSize(200), pool);
  EXPECT_GE(pool->GetBlockSize(), 100u);
  const auto& pools = GetPoolList();
  EXPECT_NE(std::find(pools.begin(), pools.end(), pool), pools.end());
}

TEST(FixedBlockPool, ReportHasOneLinePerPool) {
  CFixedBlockPool* pool = GetPoolForSize(1800);
  void* block = AllocatePoolBlock(pool);
  const std::string report = FormatPoolReport();
  FreePoolBlock(block);
  EXPECT_NE(report.find("(size 1800 : items 0 : 0 bytes total : 1 in use)\r\n"), std::string::npos) << report;
  size_t lines = 0;
  for (size_t at = 0; at < report.size(); ++lines) {
    EXPECT_EQ(report.compare(at, 6, "(size "), 0) << report.substr(at);
    // The ending searched for is 10 characters long, so this lands on the next line's start, or on
    // the report's end.
    at = report.find(" in use)\r\n", at) + 10;
  }
  EXPECT_EQ(lines, GetPoolList().size());
}

TEST(FixedBlockPool, IndexBlocksUpTo64PointersComeFromThePools) {
  CFixedBlockPool* pool = GetPoolForSize(64 * sizeof(void*));
  // Other code may hold blocks of this size, so only the change from this count is checked.
  const LONG inUse = pool->GetInUseCount();
  void* small = AllocateSizedPoolBlock(64);
  EXPECT_EQ(CFixedBlockPool::OwnerOf(small), pool);
  EXPECT_EQ(pool->GetInUseCount(), inUse + 1);
  // 65 pointers take 520 bytes, far below kLargestPooledBlock: the pointer count sets this limit.
  void* large = AllocateSizedPoolBlock(65);
  EXPECT_EQ(pool->GetInUseCount(), inUse + 1);
  FreeSizedPoolBlock(large, 65);
  FreeSizedPoolBlock(small, 64);
  EXPECT_EQ(pool->GetInUseCount(), inUse);
}

TEST(FixedBlockPool, BlocksFreedOnAnotherThreadComeBackWhenItEndsAndThePoolDoesNotGrow) {
  CFixedBlockPool& pool = *new CFixedBlockPool(56);
  std::vector<void*> blocks(200);
  for (void*& block : blocks) block = AllocatePoolBlock(&pool);
  std::thread([&] {
    for (void* block : blocks) FreePoolBlock(block);
    EXPECT_EQ(pool.GetFreeCount(), 200);  // what this thread's cache holds counts as free
    EXPECT_EQ(pool.GetInUseCount(), 0);
  }).join();

  // The ended thread's cache went back to the shared list: the blocks serve this thread again.
  for (void*& block : blocks) block = AllocatePoolBlock(&pool);
  EXPECT_EQ(pool.GetInUseCount(), 200);
  // Had the pool made even one new block, a returned one would still be free.
  EXPECT_EQ(pool.GetFreeCount(), 0);
  for (void* block : blocks) FreePoolBlock(block);
  EXPECT_EQ(pool.GetFreeCount(), 200);
}
