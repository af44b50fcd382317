#pragma once
// Cuts valid data-collector frames out of a received byte stream. The receive thread adds bytes
// in chunks of any size (AddBytes); the thread that handles packets takes frames out
// (FindValidPacket), which skips noise and damaged frames one byte at a time and notes ACK and NAK
// bytes, while a frame still arriving stays in the ring. Both calls take the packetizer's lock.

#include <cstddef>

#include "SharedLib/buffer/ByteRingBuffer.h"
#include "SharedLib/buffer/DataCollectorPacket.h"
#include "host/kernel/Sync.h"

class CPacketizer {
 public:
  // Clears the ring and both flags.
  void Reset();
  // True when any of the bytes is ETX, ACK or NAK (a frame or an answer may be complete).
  bool AddBytes(const BYTE* bytes, size_t n);
  // Clears both flags, then looks for the oldest valid frame: true with the packet filled and the
  // frame removed, false when the ring ran empty or a frame is still incomplete.
  bool FindValidPacket(CDataCollectorPacket* packet);

  // Set by FindValidPacket when it passed an ACK or NAK byte.
  bool WasAckSeen() const { return m_bAckSeen; }
  bool WasNakSeen() const { return m_bNakSeen; }

 private:
  CCriticalSection m_lock;
  CByteRingBuffer m_ring;
  bool m_bAckSeen = false;
  bool m_bNakSeen = false;
  LONG m_lOverwritten = 0;  // bytes lost since the last warning
};
