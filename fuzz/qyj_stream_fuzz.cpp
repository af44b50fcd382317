// The total station's data stream: any sequence of data messages from the radio, through the
// packetizer to the tracking packet decoding. The input is a run of messages, each one length
// byte (its top bit turns the logon check on) followed by that many message bytes. Every packet
// must fit the packet buffer and end on one of its markers; every decoded tracking packet must
// hold decimal values.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "devices/handlers/QYJDataStream.h"
#include "devices/handlers/QYJTrackingPacket.h"
#include "devices/testing/QYJInstrumentBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

void CheckPacket(const BYTE* packet, int length) {
  if (length < 1 || length > CQYJPacketizer::kPacketCapacity) std::abort();
  const BYTE last = packet[length - 1];
  if (last != 0x04 && last != '\r' && last != '>') std::abort();
  CQYJTrackingPacket decoded;
  if (decoded.Decode(packet, length, kWarning) != EQYJTrackingPacket::eDecoded) return;
  if (decoded.m_nStatus < 0 || decoded.m_nStatus > 99) std::abort();
  if (decoded.m_dHorizontal < 0 || decoded.m_dHorizontal >= 10.0) std::abort();
  if (decoded.m_dZenith < 0 || decoded.m_dZenith >= 10.0) std::abort();
  if (decoded.m_dDistance < 0 || decoded.m_dDistance >= 10000.0) std::abort();
}

// The messages, each with its length byte.
std::vector<uint8_t> Script(std::initializer_list<std::vector<uint8_t>> messages, bool logonCheck = false) {
  std::vector<uint8_t> script;
  for (const std::vector<uint8_t>& message : messages) {
    script.push_back(static_cast<uint8_t>(message.size() | (logonCheck ? 0x80 : 0)));
    script.insert(script.end(), message.begin(), message.end());
  }
  return script;
}

std::vector<uint8_t> Bytes(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  using namespace qyj_testing;
  const std::vector<uint8_t> tracking = TrackingPacket(69, 1234567, 1570796, 45678);
  seeds.Add("tracking-split", Script({DataMessage({tracking.begin(), tracking.begin() + 6}),
                                      DataMessage({tracking.begin() + 6, tracking.end()})}));
  seeds.Add("answers", Script({DataMessage(Bytes(TextPacket("0\r\n"), TextPacket("240\r\n"))),
                               DataMessage(TextPacket("201=12-3.4\r\n"))}));
  seeds.Add("radio-status-and-logon",
            Script({DataMessage({'3', '.', '6', '\r', '0', '.', '6', '\r'}), DataMessage({'\n', '\r', '>'})}, true));
  seeds.Add("short-length", Script({{0xD5, 0x28, 0x00, 0x20, '2', '4'}}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CQYJDataStream stream("QYJ", kWarning, kInfo);
  const CQYJDataStream::PacketSink sink = [](const BYTE* packet, int length, DWORD) { CheckPacket(packet, length); };
  size_t at = 0;
  while (at < size) {
    const bool logonCheck = (data[at] & 0x80) != 0;
    const size_t n = std::min<size_t>(data[at] & 0x7F, size - at - 1);
    ++at;
    // A copy of exactly the message's bytes, so that reading past them is caught.
    const std::vector<uint8_t> message(data + at, data + at + n);
    stream.OnDataMessage(message.data(), message.size(), 0, logonCheck, false, sink);
    at += n;
  }
  return 0;
}
