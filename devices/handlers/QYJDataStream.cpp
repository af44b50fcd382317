/*
 * Strips the header from the radio's data messages and feeds their bytes to the packetizer, then
 * hands on the packets that are now complete. Header and length are checked before the write, so a
 * refused message leaves the packetizer unchanged.
 */
#include "devices/handlers/QYJDataStream.h"

#include "SharedLib/trace/Trace.h"

CQYJDataStream::CQYJDataStream(std::string name, const TraceHandle& warning, const TraceHandle& trace)
    : m_strName(std::move(name)), m_warning(warning), m_trace(trace), m_packetizer(warning, trace) {}

bool CQYJDataStream::OnDataMessage(const BYTE* data, size_t size, DWORD tick, bool logonCheck, bool logPackets,
                                   const PacketSink& sink) {
  if (size < 2 || data[0] != kHeader0 || data[1] != kHeader1) return false;
  if (size < 4) {
    WriteTraceIfEnabled(m_warning, "%s: QYJ data message of %u bytes has no length, refused", m_strName.c_str(),
                        static_cast<unsigned>(size));
    return false;
  }
  // The bytes 0x01 0x2C give 300. Message bytes beyond this count are ignored.
  const size_t length = (size_t{data[2]} << 8) | data[3];
  if (length == 0) return true;
  if (length > size - 4) {
    WriteTraceIfEnabled(m_warning, "%s: QYJ data message claims %u data bytes but holds %u, refused", m_strName.c_str(),
                        static_cast<unsigned>(length), static_cast<unsigned>(size - 4));
    return false;
  }
  m_packetizer.Write(data + 4, length);

  int found = 0;
  for (;;) {
    const int n = m_packetizer.NextPacket(m_abPacket, CQYJPacketizer::kPacketCapacity, logonCheck);
    if (n == 0) break;
    // In range even for a packet of full capacity, as the buffer has one byte more.
    m_abPacket[n] = 0;  // the packet also reads as text in the log lines
    const char* text = reinterpret_cast<const char*>(m_abPacket);
    // Both lines only while the handler logs its packets: a tracking instrument sends several a
    // second.
    ++found;
    if (logPackets) {
      WriteTraceIfEnabled(m_trace, "%s: Packet found %s", m_strName.c_str(), text);
      if (found > 1) WriteTraceIfEnabled(m_trace, "%s: 2 Packets found %s", m_strName.c_str(), text);
    }
    // The next packet overwrites this buffer, so a sink must copy what it wants to keep.
    if (sink) sink(m_abPacket, n, tick);
  }
  return true;
}
