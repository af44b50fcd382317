// The USB sync log on the drive, shortened at each insertion: whatever the drive's log holds, the
// trim keeps its last 100000 bytes from a line start (or the whole log when it is not longer), and
// an entry appended afterwards follows it whole.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Kelvor/sync/USBSyncLog.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("short", std::string("03Mar 14:05:09.042 entry\r\n"));
  std::string lines;
  while (lines.size() < 100100) lines += "03Mar 14:05:09.042 USB storage device inserted\r\n";
  seeds.Add("long", lines);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzz::ScratchFolder("card");
  const std::string path = folder + "/USBSync.log";
  const std::string before(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary) << before;
  USBDataSync::CUSBSyncLog log("\\scratch\\card");
  log.Trim();
  const std::string after = Read(path);
  if (before.size() <= USBDataSync::CUSBSyncLog::kTrimSize) {
    if (after != before) std::abort();
  } else {
    const size_t cut = before.size() - USBDataSync::CUSBSyncLog::kTrimSize;
    const size_t lineFeed = before.find('\n', cut);
    const std::string expected = lineFeed == std::string::npos ? std::string() : before.substr(lineFeed + 1);
    if (after != expected) std::abort();
  }
  log.Write("entry");
  const std::string written = Read(path);
  if (written.compare(0, after.size(), after) != 0 || written.size() < after.size() + 26) std::abort();
  return 0;
}
