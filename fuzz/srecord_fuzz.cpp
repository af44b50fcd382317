// The S-record firmware file reader over any file the storage card may hold: the bytes are
// written to a file and read record by record with the two data limits the upgrade uses. Every
// record handed out must hold what its line said (a count of 5 or more, data within the limit,
// a checksum that matches), and the reading must end either at the end of the file or with the
// error flag, never both.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "devices/firmware/UpgradeFirmwareFileReader.h"
#include "devices/testing/SRecordFixture.h"
#include "fuzz/FuzzSupport.h"

namespace {

using testing_firmware::MakeS3Line;

const char kInput[] = "\\scratch\\srecord\\input.s";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("srecord") + "/input.s";
  return path;
}

std::vector<uint8_t> Bytes(size_t count, uint8_t first) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
  return bytes;
}

void ReadAll(unsigned limit) {
  CUpgradeFirmwareFileReader reader;
  if (!reader.Open(kInput)) return;  // an empty file
  SRecord record;
  while (reader.ReadRecord(record, limit)) {
    if (record.count < 5 || record.DataLength() > limit) std::abort();
    unsigned sum = record.count + (record.address >> 24) + (record.address >> 16 & 0xFF) +
                   (record.address >> 8 & 0xFF) + (record.address & 0xFF);
    for (unsigned i = 0; i < record.DataLength(); ++i) sum += record.data[i];
    if (static_cast<uint8_t>(~sum) != record.checksum) std::abort();
  }
  if (reader.m_bEndOfFile == reader.m_bError) std::abort();
  if (reader.ReadRecord(record, limit)) std::abort();  // once ended, always ended
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("application", "S00600004844521B\r\n" + MakeS3Line(0x00100000, Bytes(16, 1)) + "\r\n" +
                               MakeS3Line(0x00100010, Bytes(128, 9)) + "\r\n" + MakeS3Line(0x00100090, {}) +
                               "\r\nS5030002FA\r\nS70500100000EA\r\n");
  seeds.Add("loader-lower-case",
            MakeS3Line(0x00001000, Bytes(32, 3), true) + "\n" + MakeS3Line(0x00001020, Bytes(5, 200), true) + "\n\n");
  seeds.Add("bad-checksum", MakeS3Line(0x00100000, Bytes(8, 1)).substr(0, 28) + "00\n");
  seeds.Add("blank-inside", MakeS3Line(0x00100000, Bytes(4, 1)) + "\n\n" + MakeS3Line(0x00100004, Bytes(4, 5)) + "\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(InputHostPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  ReadAll(128);
  ReadAll(32);
  return 0;
}
