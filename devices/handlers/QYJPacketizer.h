#pragma once
// Cuts the instrument's packets out of the byte stream that the radio carries. The stream's
// message boundaries have nothing to do with the packets, so the bytes are gathered in a ring of
// 2048 and a packet ends at the first of: the radio's status "0.6" and a carriage return, a
// 0x04 byte, or (while the logon check is on) a line feed, carriage return and ">" (the radio
// waiting for a logon). No allocation per write or per packet. No lock: the handler owns it on
// the I/O thread.

#include <cstddef>

#include "SharedLib/buffer/ByteRingBuffer.h"
#include "SharedLib/trace/TraceCategory.h"

class CQYJPacketizer {
 public:
  static constexpr int kPacketCapacity = 256;

  // The lines go to the handler's warning and trace levels.
  CQYJPacketizer(const TraceHandle& warning, const TraceHandle& trace) : m_warning(warning), m_trace(trace) {}

  // Appends the bytes; the oldest are replaced when the ring is full. Returns how many were.
  int Write(const BYTE* bytes, size_t n);
  // Copies the oldest complete packet out (at most capacity bytes) and returns its length, or 0
  // when no packet is complete. A packet longer than the capacity is discarded with the capacity
  // plus one bytes, and the packet behind it is looked for at once.
  int NextPacket(BYTE* destination, int capacity, bool logonCheck);

  int GetCount() const { return m_ring.GetCount(); }
  void Clear() { m_ring.Clear(); }

 private:
  bool EndsAt(int i, bool logonCheck) const;

  TraceHandle m_warning;
  TraceHandle m_trace;
  CByteRingBuffer m_ring;
};
