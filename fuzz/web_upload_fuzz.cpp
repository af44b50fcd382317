// The firmware upload's extractor over any request body a client may post: the bytes are stored
// as the upload file and taken apart into a fresh folder. Whatever the body, every file made must
// lie directly in that folder under a name without a folder part, nothing may appear beside it,
// and every name reported as written must be there.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Kelvor/web/FirmwareUpload.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

// One ustar header block and the entry's data padded to 512 bytes.
std::string TarEntry(const std::string& name, char type, const std::string& data) {
  char header[512] = {};
  std::memcpy(header, name.data(), std::min<size_t>(name.size(), 100));
  std::snprintf(header + 100, 8, "%07o", 0644);
  std::snprintf(header + 124, 12, "%011o", static_cast<unsigned>(data.size()));
  header[156] = type;
  std::memcpy(header + 257,
              "ustar\0"
              "00",
              8);
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::snprintf(header + 148, 8, "%06o", sum);
  std::string entry(header, sizeof header);
  entry += data;
  entry.append((512 - data.size() % 512) % 512, '\0');
  return entry;
}

std::string Part(const std::string& name, const std::string& content) {
  return "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--b0undary--\r\n";
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("plain", Part("C:\\fw\\unit.bin", "firmware bytes\r\n--b0undarX"));
  const std::string tar = TarEntry("a.bin", '0', std::string(700, 'a')) + TarEntry("dir", '5', "") +
                          TarEntry("b.bin", '0', std::string(1024, 'b')) + TarEntry("link", '2', "") +
                          std::string(1024, '\0');
  seeds.Add("tar", Part("set.tar", tar));
  seeds.Add("tar-escape", Part("x.TAR", TarEntry("../up.bin", '0', "x") + TarEntry("/abs", '0', "y")));
  seeds.Add("no-name", "--b\r\nContent-Disposition: form-data\r\n\r\nraw");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzz::ScratchFolder("web_upload");
  const std::string body = folder + "/uploaded", target = folder + "/target";
  {
    std::ofstream out(body, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  fs::create_directory(target);
  const www::SExtractResult result = www::ExtractUploadedFile(body, target);
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path() != body && entry.path() != target) std::abort();
  for (const auto& entry : fs::recursive_directory_iterator(target)) {
    if (!entry.is_regular_file() || entry.is_symlink() || entry.path().parent_path() != target) std::abort();
    if (!www::IsSafeEntryName(entry.path().filename().string())) std::abort();
  }
  for (const std::string& name : result.m_written)
    if (!www::IsSafeEntryName(name) || !fs::exists(target + "/" + name)) std::abort();
  return 0;
}
