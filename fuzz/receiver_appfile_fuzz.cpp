// Receiver configuration files (".cfg") over any bytes a storage card may hold: the body length,
// every page's framing, checksum and page order, and the records joined from the pages.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Kelvor/position/AppFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\appfile\\input.cfg";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("appfile") + "/input.cfg";
  return path;
}

std::vector<uint8_t> FileOf(const std::vector<CReceiverConfigurationRecord>& records) {
  const std::vector<uint8_t> body = CAppFileWriter::BuildPages(CAppFileWriter::BuildPayload(records));
  std::vector<uint8_t> file(2 + body.size());
  file[0] = static_cast<uint8_t>(body.size());
  file[1] = static_cast<uint8_t>(body.size() >> 8);
  std::copy(body.begin(), body.end(), file.begin() + 2);
  return file;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("empty.cfg", FileOf({}));
  seeds.Add("one-record.cfg", FileOf({CReceiverConfigurationRecord(15, {1, 2, 3})}));
  std::vector<CReceiverConfigurationRecord> several;
  for (BYTE length : {0, 17, 255, 3}) several.emplace_back(15, std::vector<BYTE>(length, length));
  seeds.Add("three-pages.cfg", FileOf(several));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  std::vector<CReceiverConfigurationRecord> records;
  CAppFileReader().ReadRecords(kInput, &records);
  return 0;
}
