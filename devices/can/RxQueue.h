#pragma once
// The receive queue between an adapter's receive thread and the I/O manager thread. It is
// bounded: when the consumer falls behind, new frames are dropped and counted (and one log line is
// written per overflow episode) instead of the queue growing without end. Its event is
// manual-reset, set by every push and reset only by the consumer when it empties the queue, so no
// wake-up is lost between a push and a pop.

#include <cstdint>
#include <deque>

#include "devices/can/CANFrame.h"
#include "host/kernel/Sync.h"
#include "host/win/WinTypes.h"

namespace HW {

class CRxQueue {
 public:
  static constexpr size_t kDefaultCapacity = 8192;  // about one second of a full 1 Mbit/s bus

  explicit CRxQueue(size_t capacity = kDefaultCapacity);
  ~CRxQueue();
  CRxQueue(const CRxQueue&) = delete;
  CRxQueue& operator=(const CRxQueue&) = delete;

  // False when the queue is full and the frame was dropped.
  bool Push(const CCANFrame& frame);
  // False when empty.
  bool Pop(CCANFrame& frame);
  void Clear();
  HANDLE GetEvent() const { return m_hEvent; }

  size_t GetCount() const;
  size_t GetCapacity() const { return m_capacity; }
  // Frames dropped because the queue was full, since construction.
  uint32_t GetOverflowCount() const;

 private:
  mutable CCriticalSection m_lock;
  std::deque<CCANFrame> m_frames;
  size_t m_capacity;
  uint32_t m_dwOverflows = 0;
  bool m_bOverflowing = false;  // a drop was logged and no push has succeeded since
  HANDLE m_hEvent;
};

}  // namespace HW
