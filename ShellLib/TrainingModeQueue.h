#pragma once
// The training-mode frame queue: a ring of a fixed number of entries between one sending thread
// (the CAN generator worker, or the I/O manager thread for injected frames) and the receive side
// of a training-mode port. One slot always stays free, so a queue of n entries holds n - 1.
// Every operation takes the queue's own lock; nothing else is shared.

#include <cstddef>
#include <mutex>
#include <vector>

#include "SharedLib/trace/Trace.h"
#include "devices/can/CANFrame.h"

namespace training {

template <typename T>
class CTrainingModeQueue {
 public:
  explicit CTrainingModeQueue(size_t entries) : m_entries(entries < 2 ? 2 : entries) {}

  // False (with the log line) when full; the entry is then dropped.
  bool Add(const T& entry) {
    std::lock_guard<std::mutex> guard(m_lock);
    if ((m_nTail + 1) % m_entries.size() == m_nHead) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                          "Training mode CAN frame queue full: Add() failed.");
      return false;
    }
    m_entries[m_nTail] = entry;
    m_nTail = (m_nTail + 1) % m_entries.size();
    return true;
  }
  // False when empty; else the oldest entry.
  bool Get(T& entry) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nHead == m_nTail) return false;
    entry = m_entries[m_nHead];
    m_nHead = (m_nHead + 1) % m_entries.size();
    return true;
  }
  bool IsEmpty() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nHead == m_nTail;
  }
  bool IsFull() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return (m_nTail + 1) % m_entries.size() == m_nHead;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nHead = 0;
    m_nTail = 0;
  }
  size_t GetEntryCount() const { return m_entries.size(); }

 private:
  mutable std::mutex m_lock;
  std::vector<T> m_entries;
  size_t m_nHead = 0;
  size_t m_nTail = 0;
};

// The CAN frame form (200 entries) and the entry count of the total-station chunk form.
inline constexpr size_t kTrainingCANQueueEntries = 200;
inline constexpr size_t kTrainingChunkQueueEntries = 60;
using CTrainingModeCANFrameQueue = CTrainingModeQueue<CCANFrame>;

}  // namespace training
