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
    const uint64_t before = m_ullAppended.load(std::memory_order_relaxed);
    m_ullAppended.store(before + 1);
    // Only the message that finds the queue empty signals: the event stays set while more wait.
    // An event found set needs nothing even if the owner is about to reset it: the owner looks at
    // the count again after its reset, and this message is counted by then.
    if (m_pQueueEvent && !host::IsEventObjectSet(*m_pQueueEvent) && m_ullTaken.load() == before) {
      host::SetEventObject(*m_pQueueEvent);
      // The owner may have taken this message and reset the event before the set: then the
      // queue is empty, and stays so while this lock keeps other publishers out.
      if (m_ullTaken.load() == before + 1) host::ResetEventObject(*m_pQueueEvent);
    }
  }
}

void CQueuedMessageHandler::QueueMessage(std::shared_ptr<const CMessageBase> message) { Enqueue(std::move(message)); }

std::shared_ptr<const CMessageBase> CQueuedMessageHandler::TakeOldest() {
  for (;;) {
    CChunk* head = m_pHead;
    if (m_uHeadIndex == m_uHeadWrittenSeen) m_uHeadWrittenSeen = head->uWritten.load(std::memory_order_acquire);
    if (m_uHeadIndex < m_uHeadWrittenSeen) {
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
    m_uHeadWrittenSeen = 0;
  }
}

// Whether more messages were counted as appended than as taken.
static bool IsAhead(uint64_t appended, uint64_t taken) { return static_cast<int64_t>(appended - taken) > 0; }

void CQueuedMessageHandler::ResetEventIfEmpty() {
  // At zero or below the queue may still hold the one message a publisher has appended and not
  // yet counted; that publisher then sets the event if it finds it reset. So the owner resets and
  // then looks again: a publisher that counted before that second look finds the event set again
  // here, one that counts after it finds the event reset and sets it. Neither side waits for the
  // other; a publisher whose set came after the owner took its message resets the event itself.
  if (!m_pQueueEvent) return;
  const uint64_t taken = m_ullTaken.load(std::memory_order_relaxed);
  if (IsAhead(m_ullAppendedSeen, taken)) return;
  m_ullAppendedSeen = m_ullAppended.load();
  if (IsAhead(m_ullAppendedSeen, taken)) return;
  host::ResetEventObject(*m_pQueueEvent);
  m_ullAppendedSeen = m_ullAppended.load();
  if (IsAhead(m_ullAppendedSeen, taken)) host::SetEventObject(*m_pQueueEvent);
}

bool CQueuedMessageHandler::ProcessNextMessage() {
  std::shared_ptr<const CMessageBase> message;
  {
    std::lock_guard<CCriticalSection> guard(m_takeLock);
    message = TakeOldest();
    if (message) m_ullTaken.store(m_ullTaken.load(std::memory_order_relaxed) + 1);
    ResetEventIfEmpty();
  }
  if (!message) return false;
  message->DeliverTo(*this);
  return true;
}

void CQueuedMessageHandler::PurgeQueue(CMessageVisitor& visitor) {
  std::lock_guard<CCriticalSection> guard(m_takeLock);
  uint64_t removed = 0;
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
  if (removed) m_ullTaken.store(m_ullTaken.load(std::memory_order_relaxed) + removed);
  ResetEventIfEmpty();
}

size_t CQueuedMessageHandler::GetQueueLength() const {
  const uint64_t taken = m_ullTaken.load();
  const int64_t length = static_cast<int64_t>(m_ullAppended.load() - taken);
  return length > 0 ? static_cast<size_t>(length) : 0;
}
