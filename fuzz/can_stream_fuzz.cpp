// The CAN-over-stream decoder over any received byte stream, read in place in pieces of the sizes
// the first byte chooses, as the stream thread reads its transport. Every frame it finds must
// encode and decode again to the same frame, and it may never hold more than its unterminated
// tail bound.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/stream/CANStreamCodec.h"
#include "devices/testing/TestFrames.h"
#include "fuzz/FuzzSupport.h"

namespace {

using HW::CScrambleTable;
using HW::CStreamFrameDecoder;

// A fixed draw sequence, so that a finding replays.
HW::StreamRandom Draws(uint32_t seed) {
  return [state = seed]() mutable {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
}

bool SameFrame(const CCANFrame& a, const CCANFrame& b) {
  return a.id == b.id && a.extended == b.extended && a.length == b.length && std::memcmp(a.data, b.data, a.length) == 0;
}

void CheckRoundTrip(const CCANFrame& found) {
  if (found.length > 8) std::abort();
  uint8_t record[HW::kStreamRecordSize];
  HW::EncodeStreamRecord(found, CScrambleTable::BuiltIn(), Draws(found.id), record);
  if (!HW::IsStreamTerminator(record[HW::kStreamRecordSize - 1])) std::abort();
  for (size_t i = 0; i + 1 < HW::kStreamRecordSize; ++i)
    if (HW::IsStreamTerminator(record[i])) std::abort();
  const CCANFrame again = HW::DecodeStreamRecord(record, record[HW::kStreamRecordSize - 1], CScrambleTable::BuiltIn());
  if (!SameFrame(found, again)) std::abort();
}

std::vector<uint8_t> Encoded(const std::vector<CCANFrame>& frames, uint32_t seed) {
  std::vector<uint8_t> stream;
  const HW::StreamRandom random = Draws(seed);
  for (const CCANFrame& frame : frames) {
    uint8_t record[HW::kStreamRecordSize];
    HW::EncodeStreamRecord(frame, CScrambleTable::BuiltIn(), random, record);
    stream.insert(stream.end(), record, record + sizeof record);
  }
  return stream;
}

using testing_can::MakeFrame;

// A seed is the piece size byte followed by the stream.
std::vector<uint8_t> Seed(uint8_t piece, std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> seed(1, piece);
  for (const std::vector<uint8_t>& part : parts) seed.insert(seed.end(), part.begin(), part.end());
  return seed;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::vector<CCANFrame> frames = {MakeFrame(0x18FEF180, true, {1, 2, 3, 4, 5, 6, 7, 8}),
                                         MakeFrame(0x7E8, false, {0x02}), MakeFrame(0x0CEF80F6, true, {})};
  const std::vector<uint8_t> stream = Encoded(frames, 7);
  seeds.Add("frames-in-pieces", Seed(5, {stream}));
  // A record cut short, garbage and a stray terminator: the decoder resynchronises.
  seeds.Add("broken-then-whole", Seed(0, {std::vector<uint8_t>(stream.begin() + 4, stream.begin() + 17),
                                          {0x00, 0x7F, 0xA3, 0x11}, Encoded({frames[1]}, 9)}));
  seeds.Add("long-unterminated", Seed(64, {std::vector<uint8_t>(600, 0x41), Encoded({frames[0]}, 3)}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] == 0 ? size : data[0];
  ++data;
  --size;
  CStreamFrameDecoder decoder(CScrambleTable::BuiltIn());
  const auto onFrame = [](const CCANFrame& frame) { CheckRoundTrip(frame); };
  for (size_t at = 0; at < size;) {
    // As the stream thread reads: straight into the decoder's free space, at most what fits.
    const size_t n = std::min({piece, size - at, decoder.FreeSize()});
    std::memcpy(decoder.FreeSpace(), data + at, n);
    decoder.Commit(n, onFrame);
    if (decoder.GetHeld() > CStreamFrameDecoder::kBufferSize / 2) std::abort();
    at += n;
  }
  return 0;
}
