#include "SharedLib/bus/MessageBase.h"

#include <new>

#include "SharedLib/bus/FixedBlockPool.h"

namespace {

// Ends the message's life without freeing its memory: the control block still lives in the same
// block and gives the block back when it goes (CInBlockAllocator::deallocate).
struct CDestroyInBlock {
  void operator()(const CMessageBase* message) const { message->~CMessageBase(); }
};

// Places the control block in the room in front of the message and, when the control block goes,
// frees the whole block.
template <class T>
class CInBlockAllocator {
 public:
  using value_type = T;

  explicit CInBlockAllocator(void* room) noexcept : m_pRoom(room) {}
  template <class U>
  CInBlockAllocator(const CInBlockAllocator<U>& other) noexcept : m_pRoom(other.m_pRoom) {}

  T* allocate(size_t n) {
    static_assert(sizeof(T) <= CMessageBase::kOwnershipRoom && alignof(T) <= 16,
                  "the control block fits in front of the message");
    if (n != 1) throw std::bad_alloc();
    return static_cast<T*>(m_pRoom);
  }
  void deallocate(T* p, size_t) noexcept { FreePoolBlock(p); }

  template <class U>
  bool operator==(const CInBlockAllocator<U>& other) const noexcept {
    return m_pRoom == other.m_pRoom;
  }

  void* m_pRoom;
};

}  // namespace

void* CMessageBase::operator new(size_t size) {
  void* block =
      size <= kLargestPooledBlock - kOwnershipRoom ? AllocatePoolBlock(GetPoolForSize(size + kOwnershipRoom)) : nullptr;
  if (!block) throw std::bad_alloc();  // the heap is exhausted
  return static_cast<char*>(block) + kOwnershipRoom;
}

void CMessageBase::operator delete(void* object) {
  if (object) FreePoolBlock(static_cast<char*>(object) - kOwnershipRoom);
}

std::shared_ptr<const CMessageBase> CMessageBase::Own() {
  // The room sits in front of the complete object, which a derived message need not start at.
  void* room = static_cast<char*>(dynamic_cast<void*>(this)) - kOwnershipRoom;
  const CMessageBase* self = this;
  std::shared_ptr<const CMessageBase> owner(self, CDestroyInBlock(), CInBlockAllocator<const CMessageBase>(room));
  OnOwned(owner);
  return owner;
}
