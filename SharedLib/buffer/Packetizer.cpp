#include "SharedLib/buffer/Packetizer.h"

#include <mutex>

#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle DefaultTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

void CPacketizer::Reset() {
  std::lock_guard<CCriticalSection> hold(m_lock);
  m_ring.Clear();
  m_bAckSeen = false;
  m_bNakSeen = false;
}

bool CPacketizer::AddBytes(const BYTE* bytes, size_t n) {
  std::lock_guard<CCriticalSection> hold(m_lock);
  if (!bytes) n = 0;
  const int overwritten = m_ring.PushBytes(bytes, n);
  m_lOverwritten += overwritten;
  if (m_lOverwritten > 1024 || (overwritten == 0 && m_lOverwritten > 0)) {
    WriteTraceIfEnabled(DefaultTrace(eTraceWarning), "Packetizer not keeping up: %lu bytes overwritten",
                        static_cast<unsigned long>(m_lOverwritten));
    m_lOverwritten = 0;
  }
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == kPacketEtx || bytes[i] == kPacketAck || bytes[i] == kPacketNak) return true;
  }
  return false;
}

bool CPacketizer::FindValidPacket(CDataCollectorPacket* packet) {
  std::lock_guard<CCriticalSection> hold(m_lock);
  m_bAckSeen = false;
  m_bNakSeen = false;
  while (m_ring.GetCount() > 0) {
    const BYTE first = m_ring.Peek(0);
    if (first == kPacketStx) {
      if (m_ring.GetCount() < CDataCollectorPacket::kFrameOverhead) return false;
      const int length = m_ring.Peek(3);
      if (m_ring.GetCount() < length + CDataCollectorPacket::kFrameOverhead) return false;
      if (m_ring.Peek(length + 5) != kPacketEtx) {
        WriteTraceIfEnabled(DefaultTrace(eTraceInfo),
                            "FindValidPacket(): STX found, but no matching ETX, skipping to next STX...");
      } else if (m_ring.SumBytes(1, length + 3) == m_ring.Peek(length + 4)) {
        if (packet) {
          packet->m_bStatus = m_ring.Peek(1);
          packet->m_bType = m_ring.Peek(2);
          packet->m_bLength = static_cast<BYTE>(length);
          for (int i = 0; i < length; ++i) packet->m_abData[i] = m_ring.Peek(4 + i);
        }
        m_ring.Skip(length + CDataCollectorPacket::kFrameOverhead);
        return true;
      } else {
        WriteTraceIfEnabled(DefaultTrace(eTraceInfo), "FindValidPacket(): Invalid checksum...discarding packet");
      }
    } else if (first == kPacketAck) {
      m_bAckSeen = true;
    } else if (first == kPacketNak) {
      m_bNakSeen = true;
    }
    m_ring.Skip(1);
  }
  return false;
}
