#pragma once
// A fixed-capacity ring that keeps the newest entries: once full, each push overwrites the oldest.
// Entries can also leave from the oldest end (a queue that never allocates after Resize). Not locked: its owner holds
// its own lock around every call. A ring of capacity 0 holds nothing and ignores pushes.

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
class CRingBuffer {
 public:
  virtual ~CRingBuffer() = default;

  // Discards the contents and gives the ring the new capacity.
  void Resize(size_t capacity) {
    m_entries.assign(capacity, T{});
    m_head = 0;
    m_count = 0;
    m_total = 0;
  }
  void Clear() {
    m_head = 0;
    m_count = 0;
    m_total = 0;
  }

  // True when the oldest entry was overwritten (and copied to *evicted when given).
  bool Push(const T& entry, T* evicted = nullptr) {
    const size_t capacity = m_entries.size();
    if (capacity == 0) return false;
    const size_t position = (m_head + m_count) % capacity;
    const bool full = m_count == capacity;
    if (full && evicted) *evicted = m_entries[position];
    m_entries[position] = entry;
    ++m_total;
    if (full) {
      m_head = (m_head + 1) % capacity;
    } else {
      ++m_count;
    }
    return full;
  }

  // Index 0 is the oldest entry; callers keep the index below GetCount().
  T At(size_t index) const {
    if (m_entries.empty()) return T{};
    return m_entries[(index + m_head) % m_entries.size()];
  }

  T Newest() const { return m_count == 0 ? T{} : At(m_count - 1); }
  // Forgets the oldest entry; nothing when empty.
  void DropOldest() {
    if (m_count == 0) return;
    m_head = (m_head + 1) % m_entries.size();
    --m_count;
  }
  // Forgets the newest entry (a ring being wound back); nothing when empty.
  void DropNewest() {
    if (m_count > 0) --m_count;
  }

  size_t GetCapacity() const { return m_entries.size(); }
  size_t GetHead() const { return m_head; }
  size_t GetCount() const { return m_count; }
  uint64_t GetTotal() const { return m_total; }

 private:
  std::vector<T> m_entries;
  size_t m_head = 0;
  size_t m_count = 0;
  uint64_t m_total = 0;
};
