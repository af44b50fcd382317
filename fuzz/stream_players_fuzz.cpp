// The stream recording players over any file: the input is played once as a GNSS recording and
// once as a total-station recording, with the elapsed time moving on by steps its bytes choose.
// Every packet handed out must fit the buffer and lie within the file; every player must reach
// the end of the file.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kelvor/extras/StreamRecording.h"
#include "Kelvor/extras/testing/XJVQReportBuilder.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<uint8_t> Frames(uint32_t firstTime, int reports) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < reports; ++i) {
    extras::xjvq_testing::ReportBuilder report;
    report.PositionTime(firstTime + 200 * static_cast<uint32_t>(i)).Zone(1, 2, 3).Velocity().Zeros(i * 90);
    report.U8(0).End(99);
    for (const auto& page : report.Pages(static_cast<BYTE>(i))) {
      BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
      const int n = page.ToFrame(frame);
      bytes.insert(bytes.end(), frame, frame + n);
    }
  }
  return bytes;
}

std::vector<uint8_t> QYJRecords() {
  std::vector<uint8_t> bytes;
  const uint32_t ticks[] = {1000, 1166, 1332, 2000};
  const size_t lengths[] = {4, 15, 300, 15};
  for (int i = 0; i < 4; ++i) {
    const uint32_t t = ticks[i];
    const size_t n = lengths[i];
    const uint8_t header[] = {static_cast<uint8_t>(t),       static_cast<uint8_t>(t >> 8),
                              static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 24),
                              static_cast<uint8_t>(n),       static_cast<uint8_t>(n >> 8)};
    bytes.insert(bytes.end(), header, header + 6);
    bytes.insert(bytes.end(), n, 0x5A);
  }
  return bytes;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("gnss-reports", Frames(5000, 4));
  seeds.Add("gnss-week-end", Frames(604799800, 3));
  seeds.Add("total-station-records", QYJRecords());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<BYTE> file(data, data + size);
  // The step of elapsed time between polls: at least 1 ms, at most 256 s.
  const uint64_t step = size > 0 ? (static_cast<uint64_t>(data[0]) + 1) * 1000 : 1000;
  // Every packet is due once the elapsed time reaches the tick's whole range.
  const uint64_t maxPolls = size + 0xFFFFFFFFull / step + 2;
  const auto tick = [](uint64_t elapsed) {
    return static_cast<DWORD>(elapsed > 0xFFFFFFFFull ? 0xFFFFFFFFull : elapsed);
  };
  constexpr size_t kBuffer = 255;
  BYTE out[kBuffer + 16];

  extras::CXJVQPlayer gnss(file);
  size_t handed = 0;
  uint64_t elapsed = 0;
  for (uint64_t polls = 0; !gnss.IsAtEnd(); ++polls, elapsed += step) {
    std::memset(out + kBuffer, 0xA5, 16);
    const int n = gnss.NextPacket(tick(elapsed), out, kBuffer);
    if (n < 0 || static_cast<size_t>(n) > kBuffer || out[kBuffer] != 0xA5) std::abort();
    handed += static_cast<size_t>(n);
    if (handed > size || polls > maxPolls) std::abort();
  }

  extras::CQYJPlayer station(file);
  handed = 0;
  elapsed = 0;
  for (uint64_t polls = 0; !station.IsAtEnd(); ++polls, elapsed += step) {
    std::memset(out + 256 - 1, 0xA5, 16);
    const int n = station.NextRecord(tick(elapsed), out, 255);
    if (n < 0 || n > 255 || out[255] != 0xA5) std::abort();
    handed += static_cast<size_t>(n);
    if (handed > size || polls > maxPolls) std::abort();
  }
  return 0;
}
