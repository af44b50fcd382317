// The total station's byte stream through its data messages and the packetizer, cut two ways: into
// messages as large as the radio sends, and into small pieces. Both ways must give the same
// packets, and every packet must come out with the message that holds its last byte. The input
// is one flag byte (bit 0: the logon check), one byte that bounds the small pieces (1 to 255
// bytes), and the stream.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "devices/handlers/QYJDataStream.h"
#include "devices/testing/QYJInstrumentBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

// The most data bytes one message of the radio carries (a J1939 transfer of 1785 bytes, less the
// message's four header bytes).
constexpr size_t kLargestPiece = 1781;

struct CFound {
  std::vector<uint8_t> m_bytes;
  size_t m_nEnd;  // offset in the stream one past the packet's last byte

  bool operator==(const CFound& other) const { return m_bytes == other.m_bytes && m_nEnd == other.m_nEnd; }
};

// The stream fed in pieces whose sizes `nextPiece` chooses. Every message has its own tick, and a
// packet must carry the tick of the message in which its last byte came.
template <typename NextPiece>
std::vector<CFound> Feed(const uint8_t* stream, size_t size, bool logonCheck, NextPiece nextPiece) {
  CQYJDataStream data("QYJ", kWarning, kInfo);
  std::vector<CFound> found;
  size_t start = 0, end = 0;
  DWORD tick = 0;
  const CQYJDataStream::PacketSink sink = [&](const BYTE* packet, int length, DWORD packetTick) {
    if (packetTick != tick || length < 1 || length > CQYJPacketizer::kPacketCapacity) std::abort();
    // What is still buffered lies behind the packet in the stream.
    const size_t packetEnd = end - static_cast<size_t>(data.GetPacketizer().GetCount());
    if (packetEnd <= start || packetEnd > end) std::abort();
    found.push_back({std::vector<uint8_t>(packet, packet + length), packetEnd});
  };
  while (start < size) {
    end = start + std::min(nextPiece(), size - start);
    const std::vector<uint8_t> message = qyj_testing::DataMessage({stream + start, stream + end});
    ++tick;
    if (!data.OnDataMessage(message.data(), message.size(), tick, logonCheck, false, sink)) std::abort();
    start = end;
  }
  return found;
}

std::vector<uint8_t> Input(bool logonCheck, uint8_t piece, std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> input{static_cast<uint8_t>(logonCheck ? 1 : 0), piece};
  for (const std::vector<uint8_t>& part : parts) input.insert(input.end(), part.begin(), part.end());
  return input;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  using namespace qyj_testing;
  // An overlong run and two answers behind it in one message: the answers once waited for the next
  // message, and the last of the stream never came out.
  seeds.Add("overlong-then-answers",
            Input(false, 7, {std::vector<uint8_t>(300, 'x'), TextPacket("240\r\n"), TextPacket("0\r\n")}));
  seeds.Add("tracking-and-two-overlong-runs",
            Input(false, 40,
                  {TrackingPacket(69, 1234567, 1570796, 45678), std::vector<uint8_t>(600, 'y'),
                   TrackingPacket(69, 7654321, 1570796, 45678), TextPacket("159\r\n")}));
  seeds.Add("radio-status-and-logon", Input(true, 2, {{'3', '.', '6', '\r', '0', '.', '6', '\r', '\n', '\r', '>'}}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool logonCheck = (data[0] & 1) != 0;
  const size_t smallest = std::max<size_t>(1, data[1]);
  const uint8_t* stream = data + 2;
  const size_t length = size - 2;

  const std::vector<CFound> whole = Feed(stream, length, logonCheck, [] { return kLargestPiece; });
  // Piece sizes from 1 to the bound, from a small generator seeded by the input.
  uint32_t state = 0x9E3779B9u ^ (static_cast<uint32_t>(data[1]) << 8) ^ static_cast<uint32_t>(length);
  const std::vector<CFound> cut = Feed(stream, length, logonCheck, [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return 1 + state % smallest;
  });
  if (whole != cut) std::abort();
  return 0;
}
