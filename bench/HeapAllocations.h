#pragma once
// Every heap allocation of the process, counted on its way to the C library's allocator. It
// replaces malloc, calloc and realloc, so exactly one source file of a benchmark program includes
// it.

#include <atomic>
#include <cstddef>

namespace bench_heap {
inline std::atomic<unsigned long long> g_ullHeapAllocations{0};
inline unsigned long long HeapAllocations() { return g_ullHeapAllocations.load(std::memory_order_relaxed); }
}  // namespace bench_heap

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) noexcept {
  bench_heap::g_ullHeapAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  bench_heap::g_ullHeapAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) noexcept {
  bench_heap::g_ullHeapAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}
}
