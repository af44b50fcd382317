#pragma once
// The instrument's data messages (PGN 0xFFD2 from the radio): 0xD5, 0x28, the number of data
// bytes (16-bit big-endian) and the bytes, a piece of the instrument's stream with no regard to
// its packets. Each message's bytes go into the packetizer, and every packet that is complete
// afterwards is handed to the sink, oldest first, from a fixed 256-byte packet buffer.

#include <cstddef>
#include <functional>
#include <string>

#include "devices/handlers/QYJPacketizer.h"

class CQYJDataStream {
 public:
  static constexpr BYTE kHeader0 = 0xD5;
  static constexpr BYTE kHeader1 = 0x28;
  static constexpr DWORD kPGN = 0xFFD2;

  // The packet, its length and the tick of its message.
  using PacketSink = std::function<void(const BYTE* packet, int length, DWORD tick)>;

  // name: the handler's name for its log lines; the lines go to its warning and trace levels.
  CQYJDataStream(std::string name, const TraceHandle& warning, const TraceHandle& trace);

  // Returns false (not consumed) for a message that is not a data message, and for one whose
  // length field counts more bytes than it holds (logged, nothing of it kept). logonCheck: the
  // radio's logon prompt ends a packet; logPackets: every packet found is logged, and the second
  // and later ones of one message once more.
  bool OnDataMessage(const BYTE* data, size_t size, DWORD tick, bool logonCheck, bool logPackets,
                     const PacketSink& sink);

  CQYJPacketizer& GetPacketizer() { return m_packetizer; }

 private:
  std::string m_strName;
  TraceHandle m_warning;
  TraceHandle m_trace;
  CQYJPacketizer m_packetizer;
  BYTE m_abPacket[CQYJPacketizer::kPacketCapacity + 1] = {};  // one more for the text's end
};
