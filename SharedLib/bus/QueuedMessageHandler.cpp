#include "SharedLib/bus/QueuedMessageHandler.h"

#include <new>

#include "SharedLib/bus/FixedBlockPool.h"
#include "SharedLib/bus/MessageBase.h"
#include "SharedLib/bus/MessageVisitor.h"

// A block of queue entries. Publishers fill the entries in order and link the next chunk when
// this one is full; the owner frees a chunk once it has passed all of its entries and the next
// chunk exists, so no publisher touches a chunk after the owner can free it.
struct CQueuedMessageHandler::CChunk {
  static constexpr uint32_t kEntries = 16;

  static CChunk* Make() {
    void* block = AllocatePoolBlock(GetPoolForSize(sizeof(CChunk)));
    if (!block) throw std::bad_alloc();  // the heap is exhausted
    return new (block) CChunk;
  }
  static void Free(CChunk* chunk) {
    chunk->~CChunk();
    FreePoolBlock(chunk);
  }

  std::atomic<CChunk*> pNext{nullptr};
  // Entries filled; an entry is complete before it is counted here.
  std::atomic<uint32_t> uWritten{0};
  // Each holds one reference to its message; null once taken or purged.
  std::shared_ptr<const CMessageBase> entries[kEntries];
};

CQueuedMessageHandler::CQueuedMessageHandler()
    : m_hQueueEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_pQueueEvent(host::LookupEvent(m_hQueueEvent)),
      m_pTail(CChunk::Make()),
      m_pHead(m_pTail) {}

CQueuedMessageHandler::~CQueuedMessageHandler() {
  if (m_hQueueEvent) CloseHandle(m_hQueueEvent);
  for (CChunk* chunk = m_pHead; chunk;) {
    CChunk* next = chunk->pNext.load(std::memory_order_acquire);
    CChunk::Free(chunk);
    chunk = next;
  }
}

void CQueuedMessageHandler::Enqueue(std::shared_ptr<const CMessageBase> message) {
  {
    std::lock_guard<std::mutex> guard(m_appendLock);
    CChunk* tail = m_pTail;
    uint32_t index = tail->uWritten.load(std::memory_order_relaxed);
    if (index == CChunk::kEntries) {
      CChunk* next = CChunk::Make();
      tail->pNext.store(next, std::memory_order_release);
      m_pTail = tail = next;
      index = 0;
    }
    tail->entries[index] = std::move(message);
    tail->uWritten.store(index + 1, std::memory_order_release);
    // Only publishers write the count, one at a time: a store, not a locked increment.
    m_ullAppended.store(m_ullAppended.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    // Only the message that finds the event reset signals: it stays set while more wait.
    if (!m_bEventSet && m_pQueueEvent) {
      m_bEventSet = true;
      host::SetEventObject(*m_pQueueEvent);
    }
  }
}

int64_t CQueuedMessageHandler::CountQueued() const {
  // Taken first: read the other way round, a take between the two reads could show a queue that
  // is not there.
  const uint64_t taken = m_ullTaken.load(std::memory_order_acquire);
  return static_cast<int64_t>(m_ullAppended.load(std::memory_order_acquire) - taken);
}

void CQueuedMessageHandler::QueueMessage(std::shared_ptr<const CMessageBase> message) { Enqueue(std::move(message)); }

std::shared_ptr<const CMessageBase> CQueuedMessageHandler::TakeOldest() {
  for (;;) {
    CChunk* head = m_pHead;
    if (m_uHeadIndex < head->uWritten.load(std::memory_order_acquire)) {
      std::shared_ptr<const CMessageBase> message = std::move(head->entries[m_uHeadIndex++]);
      if (message) return message;
      continue;  // purged
    }
    if (m_uHeadIndex < CChunk::kEntries) return nullptr;
    CChunk* next = head->pNext.load(std::memory_order_acquire);
    if (!next) return nullptr;
    CChunk::Free(head);
    m_pHead = next;
    m_uHeadIndex = 0;
  }
}

void CQueuedMessageHandler::ResetEventIfEmpty() {
  // Above zero the count is never more than the messages there are. Otherwise it is exact once no
  // publisher is between appending and counting, that is under their lock, under which they also
  // set the event: so the event is reset exactly when the queue is empty, never after a set that
  // a message still waits for.
  if (CountQueued() > 0 || !m_pQueueEvent) return;
  std::lock_guard<std::mutex> guard(m_appendLock);
  if (CountQueued() == 0 && m_bEventSet) {
    m_bEventSet = false;
    host::ResetEventObject(*m_pQueueEvent);
  }
}

bool CQueuedMessageHandler::ProcessNextMessage() {
  std::shared_ptr<const CMessageBase> message;
  {
    std::lock_guard<CCriticalSection> guard(m_takeLock);
    message = TakeOldest();
    // Only the owner writes the count, under the taking lock.
    if (message) m_ullTaken.store(m_ullTaken.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    ResetEventIfEmpty();
  }
  if (!message) return false;
  message->DeliverTo(*this);
  return true;
}

void CQueuedMessageHandler::PurgeQueue(CMessageVisitor& visitor) {
  std::lock_guard<CCriticalSection> guard(m_takeLock);
  LONG removed = 0;
  uint32_t index = m_uHeadIndex;
  for (CChunk* chunk = m_pHead; chunk; chunk = chunk->pNext.load(std::memory_order_acquire), index = 0) {
    const uint32_t written = chunk->uWritten.load(std::memory_order_acquire);
    for (; index < written; ++index) {
      std::shared_ptr<const CMessageBase>& entry = chunk->entries[index];
      if (entry && !visitor.Keep(entry)) {
        entry.reset();
        ++removed;
      }
    }
    if (written < CChunk::kEntries) break;
  }
  if (removed)
    m_ullTaken.store(m_ullTaken.load(std::memory_order_relaxed) + static_cast<uint64_t>(removed),
                     std::memory_order_release);
  ResetEventIfEmpty();
}

size_t CQueuedMessageHandler::GetQueueLength() const {
  const int64_t length = CountQueued();
  return length > 0 ? static_cast<size_t>(length) : 0;
}
