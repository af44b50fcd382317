// The data-collector packetizer over any received byte stream, cut into chunks of the sizes the
// first byte chooses. Every frame it finds must frame again into one it finds the same.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "SharedLib/buffer/Packetizer.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool SamePacket(const CDataCollectorPacket& a, const CDataCollectorPacket& b) {
  return a.m_bType == b.m_bType && a.m_bStatus == b.m_bStatus && a.m_bLength == b.m_bLength &&
         std::memcmp(a.m_abData, b.m_abData, a.m_bLength) == 0;
}

void CheckRoundTrip(const CDataCollectorPacket& found) {
  BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
  const int n = found.ToFrame(frame);
  CPacketizer again;
  again.AddBytes(frame, static_cast<size_t>(n));
  CDataCollectorPacket second;
  if (!again.FindValidPacket(&second) || !SamePacket(found, second)) std::abort();
}

std::vector<uint8_t> Framed(BYTE type, BYTE status, std::vector<BYTE> data) {
  CDataCollectorPacket packet(type, static_cast<BYTE>(data.size()));
  packet.m_bStatus = status;
  std::copy(data.begin(), data.end(), packet.m_abData);
  std::vector<uint8_t> frame(data.size() + CDataCollectorPacket::kFrameOverhead);
  frame.resize(static_cast<size_t>(packet.ToFrame(frame.data())));
  return frame;
}

// A seed is the chunk size byte followed by the stream.
std::vector<uint8_t> Seed(uint8_t chunk, std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> seed(1, chunk);
  for (const std::vector<uint8_t>& part : parts) seed.insert(seed.end(), part.begin(), part.end());
  return seed;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("one-frame", Seed(7, {Framed(0x4B, 0x28, {1, 2, 3, kPacketStx, kPacketEtx})}));
  seeds.Add("noise-answers-long-frame",
            Seed(0, {{0x55, kPacketAck, kPacketStx, 0x01}, Framed(7, 0, std::vector<BYTE>(200, 0x5A)), {kPacketNak}}));

  CMultiPageDataCollectorPacket page(0, 1, reinterpret_cast<const BYTE*>("page payload"), 12);
  std::vector<uint8_t> pageFrame(page.m_bLength + CDataCollectorPacket::kFrameOverhead);
  page.ToFrame(pageFrame.data());
  seeds.Add("multi-page", Seed(3, {pageFrame}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = data[0] == 0 ? size : data[0];
  ++data;
  --size;
  CPacketizer packetizer;
  CDataCollectorPacket packet;
  for (size_t at = 0; at < size; at += chunk) {
    const size_t n = std::min(chunk, size - at);
    packetizer.AddBytes(data + at, n);
    while (packetizer.FindValidPacket(&packet)) CheckRoundTrip(packet);
  }
  return 0;
}
