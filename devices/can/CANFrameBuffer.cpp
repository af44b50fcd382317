#include "devices/can/CANFrameBuffer.h"

#include "SharedLib/time/VirtualTick.h"

CCANFrameBuffer::CCANFrameBuffer(size_t capacity) { m_ring.Resize(capacity); }

void CCANFrameBuffer::Record(int channel, const CCANFrame& frame, bool transmitted) {
  CBufferedCANFrame entry;
  entry.frame = frame;
  entry.channel = static_cast<uint8_t>(channel);
  entry.transmitted = transmitted;
  entry.bufferTime = GetCurrentTickCount();
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_ring.Push(entry);
}

void CCANFrameBuffer::Clear() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_ring.Clear();
}

void CCANFrameBuffer::SetCapacity(size_t capacity) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_ring.Resize(capacity);
}

size_t CCANFrameBuffer::GetCount() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_ring.GetCount();
}

uint64_t CCANFrameBuffer::GetTotal() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_ring.GetTotal();
}

CBufferedCANFrame CCANFrameBuffer::At(size_t index) const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_ring.At(index);
}
