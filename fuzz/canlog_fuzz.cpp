// The CAN log reader over any file the playback may be given: the bytes are written to a file and
// read through Open, whatever layout they look like. Every record read must come back the same
// from the text layout the system writes (the only layout that can hold every record read).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SharedLib/time/DrivenTickClock.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/canlog/CANLogReader.h"
#include "devices/testing/TestFrames.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The program's names of the files below the scratch folder (the system root is the target's).
const char kInput[] = "\\scratch\\canlog\\input.can";
const char kBack[] = "\\scratch\\canlog\\back.asc";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("canlog") + "/input.can";
  return path;
}

std::vector<CCANLogRecord> ReadAll(CCANLogReader& reader) {
  std::vector<CCANLogRecord> records;
  CCANLogRecord record;
  while (reader.ReadRecord(record)) records.push_back(record);
  return records;
}

bool SameRecord(const CCANLogRecord& a, const CCANLogRecord& b) {
  return a.time == b.time && a.identifier == b.identifier && a.transmitted == b.transmitted && a.length == b.length &&
         std::memcmp(a.data, b.data, a.length) == 0;
}

void CheckTextRoundTrip(const std::vector<CCANLogRecord>& records) {
  if (!WriteCANTextLog(kBack, records)) std::abort();
  CCANLogReader again;
  if (!again.Open(kBack) || again.GetLayout() != ECANLogLayout::Text) std::abort();
  const std::vector<CCANLogRecord> back = ReadAll(again);
  if (!again.GetError().empty() || back.size() != records.size()) std::abort();
  for (size_t i = 0; i < records.size(); ++i)
    if (!SameRecord(records[i], back[i])) std::abort();
}

using testing_can::MakeFrame;

// A binary log as the frame buffer writes it: a claim that left the ring (so it opens the log
// from the claim snapshot), then traffic on two channels, one frame sent by the display.
std::vector<uint8_t> BinaryLog() {
  CDrivenTickClock clock(123456);
  CCANFrameBuffer buffer(4);
  CCANFrame claim = MakeFrame(0x18EEFF28, {0x05, 0x00, 0x60, 0x11, 0x00, 0x8F, 0x00, 0x30});
  buffer.Record(2, claim, false);
  const std::vector<CCANFrame> traffic = {MakeFrame(0x0CFF0028, {1, 2}), MakeFrame(0x18FEF1FE, {}),
                                          MakeFrame(0x0CFF0055, {1, 2, 3, 4, 5, 6, 7, 8}), MakeFrame(0x7E8, {0x10})};
  for (size_t i = 0; i < traffic.size(); ++i) {
    clock.Advance(1001);
    buffer.Record(i == 1 ? 0 : 2, traffic[i], i == 2);
  }
  const std::string host = fuzz::ScratchFolder("canlog-seed") + "/log.can";
  if (!buffer.WriteLog("\\scratch\\canlog-seed\\log.can")) std::abort();
  return fuzz::ReadWholeFile(host);
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::vector<uint8_t> binary = BinaryLog();
  seeds.Add("binary", binary);
  seeds.Add("binary-truncated", std::vector<uint8_t>(binary.begin(), binary.end() - 3));
  // The records without the header: the reader takes them as one of its headerless layouts.
  seeds.Add("headerless", std::vector<uint8_t>(binary.begin() + 10, binary.end()));

  std::vector<CCANLogRecord> records(4);
  records[0].time = 1001, records[0].identifier = 0x18EEFF28, records[0].length = 8;
  for (uint8_t i = 0; i < 8; ++i) records[0].data[i] = static_cast<uint8_t>(0xA0 + i);
  records[1].time = 4294967295u, records[1].identifier = 0x0CFF0055, records[1].transmitted = true;
  records[1].length = 2, records[1].data[0] = 0xAB;
  records[2].time = 0, records[2].identifier = 0x123;
  records[3].time = 2000123, records[3].identifier = 0x1FFFFFFF, records[3].length = 1;
  const std::string host = fuzz::ScratchFolder("canlog-seed") + "/log.asc";
  if (!WriteCANTextLog("\\scratch\\canlog-seed\\log.asc", records)) std::abort();
  seeds.AddFile("text", host);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(InputHostPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  CCANLogReader reader;
  if (!reader.Open(kInput)) std::abort();  // the file exists: only its content can be wrong
  const std::vector<CCANLogRecord> records = ReadAll(reader);
  CheckTextRoundTrip(records);
  return 0;
}
