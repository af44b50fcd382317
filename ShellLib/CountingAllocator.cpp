#include "ShellLib/CountingAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint32_t> g_allocatedBytes{0};

constexpr std::size_t kDefaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// The header sits right before the address handed out: the size in its last 8 bytes, and the
// offset from the heap block's start to the address handed out in the 8 bytes before (the
// aligned forms only, whose blocks start wherever aligned_alloc put them).
struct Header {
  std::size_t m_nOffset;
  std::size_t m_nSize;
};
static_assert(sizeof(Header) <= kDefaultAlignment, "the header must fit the default alignment");

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }

// One try at the heap; null when it fails or when size and header do not fit a size_t.
void* TryAllocate(std::size_t size, std::size_t alignment) {
  const std::size_t headerSize = alignment < kDefaultAlignment ? kDefaultAlignment : alignment;
  if (size > static_cast<std::size_t>(-1) - headerSize) return nullptr;
  std::size_t total = headerSize + size;
  void* block;
  if (headerSize == kDefaultAlignment) {
    block = std::malloc(total);
  } else {
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (total + headerSize - 1) / headerSize * headerSize;
    if (rounded < total) return nullptr;
    block = std::aligned_alloc(headerSize, rounded);
  }
  if (!block) return nullptr;
  void* user = static_cast<unsigned char*>(block) + headerSize;
  Header* header = HeaderOf(user);
  header->m_nOffset = headerSize;
  header->m_nSize = size;
  g_allocatedBytes.fetch_add(static_cast<uint32_t>(size), std::memory_order_relaxed);
  return user;
}

// Keeps asking the new-handler, as operator new must, until the heap gives or there is none.
void* Allocate(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (void* p = TryAllocate(size, alignment)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

void Release(void* p) noexcept {
  if (!p) return;
  Header* header = HeaderOf(p);
  g_allocatedBytes.fetch_sub(static_cast<uint32_t>(header->m_nSize), std::memory_order_relaxed);
  std::free(static_cast<unsigned char*>(p) - header->m_nOffset);
}

}  // namespace

uint32_t GetAllocatedBytes() { return g_allocatedBytes.load(std::memory_order_seq_cst); }

void* operator new(std::size_t size) { return Allocate(size, kDefaultAlignment); }
void* operator new[](std::size_t size) { return Allocate(size, kDefaultAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, kDefaultAlignment); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
