#include "host/kernel/Memory.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/file/testing/TempRoot.h"
#include "host/win/WinError.h"

namespace {

constexpr ULONGLONG kMiB = ULONGLONG{1} << 20;
constexpr ULONGLONG kGiB = ULONGLONG{1} << 30;
constexpr ULONGLONG kNoLimit = host::MemorySources::kNoLimit;

TEST(Memory, AvailableVirtualIsWhatTheMachineCanStillGive) {
  MEMORYSTATUSEX status{};
  EXPECT_FALSE(GlobalMemoryStatusEx(&status)) << "dwLength must be set";
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GT(status.ullAvailVirtual, 0u);
  // Not the free address space, which on a 64-bit process is terabytes.
  EXPECT_LE(status.ullAvailVirtual, status.ullTotalPhys);
  EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
}

// The meminfo of a machine with 8 GiB, 6 GiB of it available, and 1 GiB of swap free.
const char* const kMeminfo =
    "MemTotal:        8388608 kB\n"
    "MemFree:         2097152 kB\n"
    "MemAvailable:    6291456 kB\n"
    "Buffers:          262144 kB\n"
    "SwapTotal:       2097152 kB\n"
    "SwapFree:        1048576 kB\n";

struct MemoryCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // below the folder: proc/... and cgroup/...
  ULONGLONG addressSpaceLimit;
  ULONGLONG availVirtual;
};

class MemorySourcesTest : public host::testing::CTempRootTest {
 protected:
  BOOL Read(const MemoryCase& c, MEMORYSTATUSEX* status) {
    std::error_code ignored;
    std::filesystem::remove_all(Host("proc"), ignored);
    std::filesystem::remove_all(Host("cgroup"), ignored);
    for (const auto& [path, content] : c.files) WriteHost(path, content);
    host::MemorySources sources;
    sources.procFolder = Host("proc");
    sources.cgroupFolder = Host("cgroup");
    sources.addressSpaceLimit = c.addressSpaceLimit;
    *status = MEMORYSTATUSEX{};
    status->dwLength = sizeof *status;
    return host::ReadMemoryStatus(sources, status);
  }
};

TEST_F(MemorySourcesTest, AvailableVirtualIsTheLeastOfMemoryCgroupLimitsAndAddressSpace) {
  const std::string status = "Name:\tgrade\nVmPeak:\t 4194304 kB\nVmSize:\t 3145728 kB\n";  // 3 GiB mapped
  const MemoryCase cases[] = {
      {"no limits: the available physical memory",
       {{"proc/meminfo", kMeminfo}, {"proc/self/status", status}, {"proc/self/cgroup", "0::/\n"}},
       kNoLimit,
       6 * kGiB},
      {"cgroup v2 limit",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "0::/app.slice/grade.service\n"},
        {"cgroup/app.slice/grade.service/memory.max", "2147483648\n"},
        {"cgroup/app.slice/grade.service/memory.current", "536870912\n"}},
       kNoLimit,
       1536 * kMiB},
      {"cgroup v2 limit of a parent binds its children",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "0::/app.slice/grade.service\n"},
        {"cgroup/app.slice/grade.service/memory.max", "max\n"},
        {"cgroup/app.slice/grade.service/memory.current", "536870912\n"},
        {"cgroup/app.slice/memory.max", "1073741824\n"},
        {"cgroup/app.slice/memory.current", "805306368\n"}},
       kNoLimit,
       256 * kMiB},
      {"cgroup v2 usage above its limit: nothing left",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "0::/grade\n"},
        {"cgroup/grade/memory.max", "1073741824\n"},
        {"cgroup/grade/memory.current", "1073745920\n"}},
       kNoLimit,
       0},
      {"a container that sees its own cgroup as the top",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "0::/system.slice/box.scope\n"},
        {"cgroup/memory.max", "1073741824\n"},
        {"cgroup/memory.current", "268435456\n"}},
       kNoLimit,
       768 * kMiB},
      {"cgroup v2 in the unified folder beside v1 hierarchies",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "4:memory:/\n1:cpu:/\n0::/grade\n"},
        {"cgroup/unified/grade/memory.max", "1073741824\n"},
        {"cgroup/unified/grade/memory.current", "536870912\n"}},
       kNoLimit,
       512 * kMiB},
      {"cgroup v1 memory limit",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "9:name=systemd:/\n4:memory:/grade\n0::/\n"},
        {"cgroup/memory/grade/memory.limit_in_bytes", "1073741824\n"},
        {"cgroup/memory/grade/memory.usage_in_bytes", "268435456\n"}},
       kNoLimit,
       768 * kMiB},
      {"cgroup v1 without a limit (the kernel's largest value)",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "4:memory:/grade\n"},
        {"cgroup/memory/grade/memory.limit_in_bytes", "9223372036854771712\n"},
        {"cgroup/memory/grade/memory.usage_in_bytes", "268435456\n"}},
       kNoLimit,
       6 * kGiB},
      {"RLIMIT_AS less what is mapped",
       {{"proc/meminfo", kMeminfo}, {"proc/self/status", status}, {"proc/self/cgroup", "0::/\n"}},
       4 * kGiB,
       1 * kGiB},
      {"RLIMIT_AS already used up",
       {{"proc/meminfo", kMeminfo}, {"proc/self/status", status}},
       2 * kGiB,
       0},
      {"the least of all three",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/status", status},
        {"proc/self/cgroup", "0::/grade\n"},
        {"cgroup/grade/memory.max", "2147483648\n"},
        {"cgroup/grade/memory.current", "0\n"}},
       4 * kGiB + 512 * kMiB,
       1536 * kMiB},
      {"a kernel without MemAvailable: free memory and buffers",
       {{"proc/meminfo", "MemTotal: 8388608 kB\nMemFree: 2097152 kB\nBuffers: 262144 kB\n"}},
       kNoLimit,
       2304 * kMiB},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    MEMORYSTATUSEX memory;
    ASSERT_TRUE(Read(c, &memory));
    EXPECT_EQ(memory.ullAvailVirtual, c.availVirtual);
  }
}

TEST_F(MemorySourcesTest, PhysicalFiguresComeFromMeminfo) {
  MEMORYSTATUSEX memory;
  ASSERT_TRUE(Read({"meminfo", {{"proc/meminfo", kMeminfo}}, 3 * kGiB, 0}, &memory));
  EXPECT_EQ(memory.ullTotalPhys, 8 * kGiB);
  EXPECT_EQ(memory.ullAvailPhys, 6 * kGiB);
  EXPECT_EQ(memory.dwMemoryLoad, 25u);
  EXPECT_EQ(memory.ullTotalPageFile, 10 * kGiB);
  EXPECT_EQ(memory.ullAvailPageFile, 7 * kGiB);
  EXPECT_EQ(memory.ullTotalVirtual, 3 * kGiB);  // the address space is the RLIMIT_AS limit

  // Without meminfo there are no figures.
  EXPECT_FALSE(Read({"no meminfo", {{"proc/self/cgroup", "0::/\n"}}, kNoLimit, 0}, &memory));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Memory, LargeBlocksAreAlignedToHugePagesAndWholeToTheirEnd) {
  EXPECT_EQ(host::AllocateLargeBlock(0), nullptr);
  for (size_t bytes : {size_t{1}, size_t{5} << 20}) {
    auto* block = static_cast<unsigned char*>(host::AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t{2} << 20), 0u);
    block[bytes - 1] = 2;  // the whole block is the caller's
    block[0] = 1;
    EXPECT_EQ(block[0], 1);
    host::FreeLargeBlock(block);
  }
  host::FreeLargeBlock(nullptr);
}

}  // namespace
