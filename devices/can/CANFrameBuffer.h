#pragma once
// The recent traffic of one CAN port, newest frames kept in a ring: what the router records of
// every frame it delivers or sends. The traffic viewer reads it from the UI thread, so every access
// takes the buffer's lock.

#include <cstdint>
#include <mutex>

#include "devices/can/CANFrame.h"
#include "devices/can/RingBuffer.h"
#include "host/kernel/Sync.h"

struct CBufferedCANFrame {
  CCANFrame frame;
  uint8_t channel = 0;
  bool transmitted = false;
  uint32_t bufferTime = 0;  // program tick when it was recorded
};

class CCANFrameBuffer {
 public:
  explicit CCANFrameBuffer(size_t capacity);

  void Record(int channel, const CCANFrame& frame, bool transmitted);
  void Clear();
  void SetCapacity(size_t capacity);

  size_t GetCount() const;
  uint64_t GetTotal() const;
  // Index 0 is the oldest frame held.
  CBufferedCANFrame At(size_t index) const;

 private:
  mutable CCriticalSection m_lock;
  CRingBuffer<CBufferedCANFrame> m_ring;
};
