#pragma once
// S-record files for tests, made by srec_cat (Debian's srecord) from a binary image, and
// srec_cat's own binary of a file as the oracle of what its records hold. Tests that need it skip
// with a message when srec_cat is missing.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_firmware {

struct SRecordOptions {
  uint32_t offset = 0x00100000;  // the address of the image's first byte
  unsigned blockSize = 32;       // data bytes per record
  bool header = true;            // an S0 line
  bool dataCount = true;         // an S5 line
  bool startAddress = true;      // an S7 line
  bool crlf = false;
  bool lowerCase = false;
};

bool HaveSrecCat();
// Runs srec_cat with the arguments (no shell); true when it exited with 0.
bool RunSrecCat(const std::vector<std::string>& arguments);
// Writes the image as an S-record file at the host path.
bool WriteSRecordFile(const std::string& hostPath, const std::vector<uint8_t>& image, const SRecordOptions& options);
// srec_cat's binary of the file, starting at `offset`.
std::vector<uint8_t> SrecCatBinary(const std::string& hostPath, uint32_t offset);
// One S3 line (no line end) with its count and checksum, the hexadecimal digits in upper or lower
// case; for hand-made cases and for files too large to make with srec_cat in a benchmark.
std::string MakeS3Line(uint32_t address, const std::vector<uint8_t>& data, bool lowerCase = false);
// A deterministic pseudo-random image.
std::vector<uint8_t> MakeImage(size_t size, uint32_t seed = 1);

}  // namespace testing_firmware
