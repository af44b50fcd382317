#include "host/kernel/Library.h"

#include <gtest/gtest.h>

namespace {

TEST(Library, FileNamesFollowTheCallersNames) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {{"vcand32", "libvcand32.so"},
               {"vcand32.dll", "libvcand32.so"},
               {"canusbdrv.DLL", "libcanusbdrv.so"},
               {"icsneo40", "libicsneo40.so"},
               {"libz.so", "libz.so"}};
  for (const Case& c : cases) EXPECT_EQ(host::LibraryFileName(c.name), c.file) << c.name;
}

TEST(Library, LoadsByNameFindsEntryPointsAndReportsWhatIsMissing) {
  host::AddLibrarySearchFolder(QUENRIX_TEST_LIBRARY_DIR);
  HMODULE module = LoadLibrary("quenrixprobe.dll");
  ASSERT_NE(module, nullptr);
  auto answer = host::GetProcAddressAs<int (*)()>(module, "ProbeAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  EXPECT_EQ(LoadLibrary("nosuchdriver"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(nullptr, "ProbeAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
