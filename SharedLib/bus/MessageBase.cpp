#include "SharedLib/bus/MessageBase.h"

#include <new>

#include "SharedLib/bus/FixedBlockPool.h"

void* CMessageBase::operator new(size_t size) {
  void* block = size <= kLargestPooledBlock ? AllocatePoolBlock(GetPoolForSize(size)) : nullptr;
  if (!block) throw std::bad_alloc();  // the heap is exhausted
  return block;
}

void CMessageBase::operator delete(void* block) { FreePoolBlock(block); }
