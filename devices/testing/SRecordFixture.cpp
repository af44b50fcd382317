#include "devices/testing/SRecordFixture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/kernel/Process.h"
#include "host/kernel/Wait.h"

namespace testing_firmware {

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string TemporaryName(const std::string& hostPath, const char* suffix) { return hostPath + suffix; }

}  // namespace

bool RunSrecCat(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{"srec_cat"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const std::string commandLine = host::JoinCommandLine(all);
  STARTUPINFO startup{sizeof(STARTUPINFO), 0, 0};
  PROCESS_INFORMATION process{};
  if (!CreateProcess(nullptr, commandLine.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return code == 0;
}

bool HaveSrecCat() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::error_code error;
    if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / "srec_cat", error)) return true;
  }
  return false;
}

std::string MakeS3Line(uint32_t address, const std::vector<uint8_t>& data, bool lowerCase) {
  const unsigned count = static_cast<unsigned>(data.size()) + 5;
  unsigned sum = count + (address >> 24) + (address >> 16 & 0xFF) + (address >> 8 & 0xFF) + (address & 0xFF);
  const char* byteFormat = lowerCase ? "%02x" : "%02X";
  char text[16];
  std::snprintf(text, sizeof text, lowerCase ? "S3%02x%08x" : "S3%02X%08X", count, address);
  std::string line = text;
  line.reserve(2 * count + 4);
  for (uint8_t byte : data) {
    std::snprintf(text, sizeof text, byteFormat, byte);
    line += text;
    sum += byte;
  }
  std::snprintf(text, sizeof text, byteFormat, ~sum & 0xFF);
  return line + text;
}

std::vector<uint8_t> MakeImage(size_t size, uint32_t seed) {
  std::vector<uint8_t> image(size);
  uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : image) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return image;
}

bool WriteSRecordFile(const std::string& hostPath, const std::vector<uint8_t>& image, const SRecordOptions& options) {
  const std::string binary = TemporaryName(hostPath, ".in.bin");
  {
    std::ofstream out(binary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) return false;
  }
  std::vector<std::string> arguments{binary,
                                     "-binary",
                                     "-offset",
                                     Hex(options.offset),
                                     "-o",
                                     hostPath,
                                     "-motorola",
                                     "-address-length=4",
                                     "-obs=" + std::to_string(options.blockSize)};
  if (options.header) arguments.push_back("-header=fixture");
  if (options.startAddress) arguments.push_back("-execution-start-address=" + Hex(options.offset));
  arguments.push_back(options.dataCount ? "-enable=data-count" : "-disable=data-count");
  if (options.crlf) arguments.push_back("-line-termination=crlf");
  const bool made = RunSrecCat(arguments);
  std::remove(binary.c_str());
  if (!made) return false;
  if (options.lowerCase) {
    std::ifstream in(hostPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The record type letter stays upper case; only the hexadecimal digits change.
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != 'S') text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out << text;
  }
  return true;
}

std::vector<uint8_t> SrecCatBinary(const std::string& hostPath, uint32_t offset) {
  const std::string binary = TemporaryName(hostPath, ".out.bin");
  std::vector<uint8_t> result;
  if (RunSrecCat({hostPath, "-offset", "-" + Hex(offset), "-o", binary, "-binary"})) {
    std::ifstream in(binary, std::ios::binary);
    result.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(binary.c_str());
  return result;
}

}  // namespace testing_firmware
