#include "devices/handlers/QYJPacketizer.h"

#include "SharedLib/trace/Trace.h"

int CQYJPacketizer::Write(const BYTE* bytes, size_t n) {
  const int replaced = m_ring.PushBytes(bytes, n);
  if (replaced > 0) {
    WriteTraceIfEnabled(m_warning, "QYJ Packetizer not keeping up: %lu bytes overwritten",
                        static_cast<unsigned long>(replaced));
  }
  return replaced;
}

bool CQYJPacketizer::EndsAt(int i, bool logonCheck) const {
  if (m_ring.Peek(i) == 0x04) return true;
  if (i >= 3 && m_ring.Peek(i - 3) == '0' && m_ring.Peek(i - 2) == '.' && m_ring.Peek(i - 1) == '6' &&
      m_ring.Peek(i) == '\r') {
    return true;
  }
  if (logonCheck && i >= 2 && m_ring.Peek(i - 2) == '\n' && m_ring.Peek(i - 1) == '\r' && m_ring.Peek(i) == '>') {
    WriteTraceIfEnabled(m_trace, "Found Waiting for Logon");
    return true;
  }
  return false;
}

int CQYJPacketizer::NextPacket(BYTE* destination, int capacity, bool logonCheck) {
  // An overlong packet is discarded and the scan goes on behind it, so that 0 always means that
  // no packet is complete: a caller that stops at 0 would otherwise leave a complete packet behind
  // the discarded bytes for the next write, which gives it a later message's tick, or none.
  for (;;) {
    const int count = m_ring.GetCount();
    int i = 0;
    while (i < count && i < capacity && !EndsAt(i, logonCheck)) ++i;
    if (i == count) return 0;
    const int length = i + 1;
    if (length <= capacity) return m_ring.PopBytes(destination, length);
    WriteTraceIfEnabled(m_warning, "QYJ buffer (%lu bytes) too small, discarding data.",
                        static_cast<unsigned long>(capacity));
    m_ring.Skip(length);
  }
}
