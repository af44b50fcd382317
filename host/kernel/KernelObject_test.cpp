#include "host/kernel/detail/KernelObject.h"

#include <gtest/gtest.h>

namespace {

struct CCountingObject : host::CKernelObject {
  int* closes;
  explicit CCountingObject(int* c) : closes(c) {}
  int GetWaitFds(pollfd*) const override { return 0; }
  bool TryAcquire() override { return false; }
  const char* GetKindName() const override { return "test"; }
  void OnLastHandleClosed() override { ++*closes; }
};

TEST(HandleTable, OnlyTheLastCloseOfDuplicatedHandlesTellsTheObject) {
  int closes = 0;
  size_t before = host::CountOpenHandles();
  HANDLE first = host::RegisterHandle(std::make_shared<CCountingObject>(&closes));
  HANDLE second = nullptr;
  ASSERT_TRUE(DuplicateHandle(nullptr, first, nullptr, &second, 0, FALSE, 0));
  EXPECT_NE(first, second);
  EXPECT_EQ(host::CountOpenHandles(), before + 2);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(closes, 0);
  EXPECT_NE(host::LookupHandle(second), nullptr);
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(CloseHandle(second));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(host::CountOpenHandles(), before);
}

TEST(HandleTable, ReadAndWriteOnAnObjectWithoutIoFailCleanly) {
  int closes = 0;
  HANDLE h = host::RegisterHandle(std::make_shared<CCountingObject>(&closes));
  char buffer[4];
  DWORD n = 99;
  EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(0x99), buffer, 1, &n, nullptr));
  CloseHandle(h);
}

}  // namespace
