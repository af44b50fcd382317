#pragma once
// The bytes the process holds on the heap, counted on their way to and from the C library's
// allocator (the usable size of every block). It replaces malloc, calloc, realloc, free and the
// aligned allocations, so exactly one source file of a benchmark program includes it, and no
// other counting header.

#include <malloc.h>

#include <atomic>
#include <cstddef>

namespace bench_heap {
inline std::atomic<long long> g_llHeapBytes{0};
inline long long HeapBytes() { return g_llHeapBytes.load(std::memory_order_relaxed); }
}  // namespace bench_heap

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);

inline void CountHeapBlock(void* block, long long sign) {
  if (block != nullptr)
    bench_heap::g_llHeapBytes.fetch_add(sign * static_cast<long long>(malloc_usable_size(block)),
                                        std::memory_order_relaxed);
}

void* malloc(size_t size) noexcept {
  void* block = __libc_malloc(size);
  CountHeapBlock(block, 1);
  return block;
}
void* calloc(size_t count, size_t size) noexcept {
  void* block = __libc_calloc(count, size);
  CountHeapBlock(block, 1);
  return block;
}
void* realloc(void* block, size_t size) noexcept {
  CountHeapBlock(block, -1);
  void* moved = __libc_realloc(block, size);
  // A failed realloc leaves the old block in place.
  CountHeapBlock(moved != nullptr || size == 0 ? moved : block, 1);
  return moved;
}
void* memalign(size_t alignment, size_t size) noexcept {
  void* block = __libc_memalign(alignment, size);
  CountHeapBlock(block, 1);
  return block;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* block = memalign(alignment, size);
  if (block == nullptr) return 12;  // ENOMEM
  *result = block;
  return 0;
}
void free(void* block) noexcept {
  CountHeapBlock(block, -1);
  __libc_free(block);
}
}
