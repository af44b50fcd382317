#pragma once
// The section records a navigation processor publishes at each position, kept for reuse: a
// record that no subscriber holds any more keeps its buffers, so that the sections of the steady
// state are built without allocating.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

#include "host/win/WinTypes.h"

// A record of the pool for the position of that tick: one that nobody else holds any more,
// recycled, or a new one where the pool has room; a record of its own while every one of them is
// still held.
template <typename TRecord, size_t N, typename TMake>
std::shared_ptr<TRecord> TakeSectionRecord(std::array<std::shared_ptr<TRecord>, N>& records, DWORD timeStamp,
                                           const TMake& make) {
  for (std::shared_ptr<TRecord>& record : records) {
    if (record == nullptr) {
      record = make();
      return record;
    }
    if (record.use_count() == 1) {
      // The last other holder let go on its own thread: what it did with the record comes first.
      std::atomic_thread_fence(std::memory_order_acquire);
      record->Recycle(timeStamp);
      return record;
    }
  }
  return make();
}
