#include "host/kernel/Memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

namespace {

TEST(Memory, FiguresAreConsistentAndFollowTheAddressSpaceLimit) {
  MEMORYSTATUSEX status{};
  EXPECT_FALSE(GlobalMemoryStatusEx(&status)) << "dwLength must be set";
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_LT(status.ullAvailVirtual, status.ullTotalVirtual);

  // A mapping of 64 MiB shows as that much less free address space.
  const ULONGLONG before = status.ullAvailVirtual;
  void* block = mmap(nullptr, 64 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_LE(status.ullAvailVirtual + (60 << 20), before);
  munmap(block, 64 << 20);
}

}  // namespace
