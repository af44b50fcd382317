#pragma once
// Test support: writes a language package as the language dialog lists it, a zip holding its
// manifest and the bundle the manifest names. An empty bundle leaves the bundle out, so that the
// package names a bundle it does not hold. Header-only.

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace shell::testing {

// False when the zip cannot be made.
inline bool WriteLanguagePackage(const std::string& hostPath, const std::string& name, const std::string& code,
                                 const std::string& bundle) {
  zipFile zip = zipOpen(hostPath.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  const std::string manifest =
      "<languagePackage name=\"" + name + "\" code=\"" + code + "\" bundle=\"" + code + ".qrb\" version=\"1\"/>";
  std::vector<std::pair<std::string, std::string>> entries{{"manifest.xml", manifest}};
  if (!bundle.empty()) entries.emplace_back(code + ".qrb", bundle);
  for (const auto& [entry, data] : entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  return true;
}

}  // namespace shell::testing
