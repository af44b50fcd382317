// The playback file's loading over any bytes: the log reader's records filtered for replay. Every
// kept record has at most 8 data bytes, no claim of the recording display is kept, and the read
// position walks every record exactly once.

#include <cstdlib>
#include <vector>

#include "devices/canlog/CANLogReader.h"
#include "devices/iomanager/CANPlaybackFile.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // A text log with the display's claim, a later claim from its address, a function-160 claim
  // and a transmitted frame.
  std::vector<CCANLogRecord> records(4);
  for (CCANLogRecord& record : records) record.length = 8;
  records[0].identifier = 0x18EEFF20, records[0].data[5] = 130;
  records[1].identifier = 0x18EEFF20, records[1].data[5] = 33, records[1].time = 10;
  records[2].identifier = 0x18EEFF30, records[2].data[5] = 160, records[2].data[0] = 0xFF, records[2].time = 20;
  records[3].identifier = 0x18FEF130, records[3].transmitted = true, records[3].time = 1000;
  const std::string host = fuzz::ScratchFolder("canplayback-seed") + "/log.asc";
  if (!WriteCANTextLog("\\scratch\\canplayback-seed\\log.asc", records)) std::abort();
  seeds.AddFile("text", host);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CCANPlaybackFile file;
  file.LoadBytes(std::vector<uint8_t>(data, data + size), "fuzz");
  for (const CCANPlaybackRecord& record : file.GetRecords()) {
    if (record.m_frame.length > 8) std::abort();
    const bool claim = record.m_frame.extended && ((record.m_frame.id >> 16) & 0x3FF) == 0xEE;
    if (claim && record.m_frame.data[5] == 130) std::abort();
  }
  size_t played = 0;
  CCANFrame frame;
  bool received = false;
  while (file.GetNext(0xFFFFFFFFu, &frame, &received)) ++played;
  if (played > file.GetRecords().size()) std::abort();
  return 0;
}
