/*
 * Checks the program's replaced operator new and operator delete, which keep a running count of
 * the bytes requested and not yet released. The count is shared by the whole process, so each test
 * compares differences from a starting value, never absolute numbers. Plain, array, over-aligned
 * and nothrow forms are covered, as well as requests that must fail.
 */
#include "ShellLib/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

#include "Kelvor/app/testing/AddressSanitizer.h"

namespace {

// Keeps the compiler from dropping an allocation whose result is never used.
void Keep(void* p) { asm volatile("" : : "g"(p) : "memory"); }

TEST(CountingAllocatorTest, CountsRequestedSizesUntilReleased) {
  const uint32_t start = GetAllocatedBytes();
  void* first = ::operator new(100);
  void* second = ::operator new[](50);
  Keep(first);
  Keep(second);
  // The counts are all taken before the first EXPECT, so nothing the assertions allocate can slip
  // into the differences.
  const uint32_t afterBoth = GetAllocatedBytes();
  ::operator delete(first);
  const uint32_t afterRelease = GetAllocatedBytes();
  ::operator delete[](second);
  const uint32_t end = GetAllocatedBytes();

  // Exactly 100 + 50: the allocator's own header per block is left out of the count.
  EXPECT_EQ(afterBoth - start, 150u);
  EXPECT_EQ(afterBoth - afterRelease, 100u);
  EXPECT_EQ(end, start);
}

TEST(CountingAllocatorTest, ZeroBytesGiveDistinctBlocksAndCountNothing) {
  const uint32_t start = GetAllocatedBytes();
  void* a = ::operator new(0);
  void* b = ::operator new(0);
  Keep(a);
  Keep(b);
  const uint32_t during = GetAllocatedBytes();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(during, start);
  ::operator delete(a);
  ::operator delete(b);
}

// An alignment of 64 above the default makes new and delete pick the overloads that take
// std::align_val_t.
struct alignas(64) CWideAligned {
  unsigned char m_bytes[64];
};

TEST(CountingAllocatorTest, KeepsTheAlignmentNewPromises) {
  const uint32_t start = GetAllocatedBytes();
  for (std::size_t size : {1u, 4u, 12u, 24u, 100u, 4096u}) {
    void* p = ::operator new(size);
    Keep(p);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u) << size;
    ::operator delete(p);
  }
  auto* wide = new CWideAligned[3];
  Keep(wide);
  const uint32_t during = GetAllocatedBytes();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
  // 3 * 64 = 192 bytes; the type has a trivial destructor, so the array needs no stored element
  // count.
  EXPECT_EQ(during - start, 3 * sizeof(CWideAligned));
  delete[] wide;
  EXPECT_EQ(GetAllocatedBytes(), start);
}

int g_nHandlerCalls = 0;
// operator new calls the handler and tries again for as long as one is installed. Removing itself
// here ends that loop after one round, so that std::bad_alloc is thrown.
void GiveUp() {
  ++g_nHandlerCalls;
  std::set_new_handler(nullptr);
}

TEST(CountingAllocatorTest, AFailedAllocationThrowsOrAnswersNullAndCountsNothing) {
  // A size that cannot take the header fails before the heap is asked.
  // Hidden from the compiler, which would refuse the constant.
  volatile std::size_t hidden = std::numeric_limits<std::size_t>::max() - 2;
  const std::size_t impossible = hidden;
  const uint32_t start = GetAllocatedBytes();

  g_nHandlerCalls = 0;
  std::set_new_handler(&GiveUp);
  EXPECT_THROW(Keep(::operator new(impossible)), std::bad_alloc);
  EXPECT_EQ(g_nHandlerCalls, 1);  // the new-handler had its chance first
  // The handler is gone by now, so this form throws straight away.
  EXPECT_THROW(Keep(::operator new[](impossible, std::align_val_t{64})), std::bad_alloc);
  EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](impossible, std::align_val_t{64}, std::nothrow), nullptr);
#if !defined(QUENRIX_TEST_ASAN)
  // A size the heap refuses (the sanitizer's heap would stop the program instead).
  volatile std::size_t huge = std::size_t{1} << 62;
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
#endif
  EXPECT_EQ(GetAllocatedBytes(), start);
}

}  // namespace
