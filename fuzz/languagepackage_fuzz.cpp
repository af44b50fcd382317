// Language packages through host::SelectLanguagePackage, the entry point the program uses. The
// first byte is a flag:
//   bit 0 clear: the rest is the package file itself (a zip), written as it is;
//   bit 0 set:   the rest is manifest.xml, a zero byte, and the bundle, which the target zips
//                (as "de.qrb", the name the seeds' manifests give) with minizip, so that
//                mutations reach the manifest and bundle checks behind the zip's CRCs;
//   bit 1:       (with bit 0) the bundle's payload size and CRC-32 are written into its header;
//   bit 2:       (with bit 0) the entries are stored, not deflated.
// A package that is taken must carry the manifest's name and code and become the current module.

#include <tinyxml2.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ResourceBundles.h"
#include "host/resources/ResourceModule.h"

namespace {

constexpr uint8_t kBuilt = 0x01, kSeal = 0x02, kStored = 0x04;
const char kBundleEntry[] = "de.qrb";
const char kManifest[] = R"(<languagePackage name="Deutsch" code="de" bundle="de.qrb" version="1"/>)";

struct CEntry {
  std::string m_strName;
  std::string m_strData;
};

// A package as the tests and a packager write it: one zip with the entries in order.
bool WriteZip(const std::string& path, const std::vector<CEntry>& entries, bool stored) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const CEntry& entry : entries) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip(zip, entry.m_strName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION) == ZIP_OK;
    const unsigned size = static_cast<unsigned>(entry.m_strData.size());
    ok = ok && zipWriteInFileInZip(zip, entry.m_strData.data(), size) == ZIP_OK;
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::string Bundle(const std::string& source) {
  const std::vector<uint8_t> bytes = fuzz::CompileResources(source);
  return std::string(bytes.begin(), bytes.end());
}

std::string Built(uint8_t flags, const std::string& manifest, const std::string& bundle) {
  return std::string(1, static_cast<char>(kBuilt | flags)) + manifest + std::string(1, '\0') + bundle;
}

std::string ZipSeed(const std::vector<CEntry>& entries) {
  const std::string path = fuzz::ScratchFolder("languagepackage-seed") + "/seed.zip";
  if (!WriteZip(path, entries, false)) {
    std::fprintf(stderr, "fuzz: cannot write a seed package\n");
    std::exit(2);
  }
  const std::vector<uint8_t> bytes = fuzz::ReadWholeFile(path);
  return std::string(1, '\0') + std::string(bytes.begin(), bytes.end());
}

// The manifest's name and code as the package reader should have taken them.
bool ManifestNames(const std::string& manifest, std::string* name, std::string* code) {
  tinyxml2::XMLDocument document;
  if (document.Parse(manifest.data(), manifest.size()) != tinyxml2::XML_SUCCESS) return false;
  const tinyxml2::XMLElement* root = document.FirstChildElement("languagePackage");
  if (!root || !root->Attribute("name") || !root->Attribute("code")) return false;
  *name = root->Attribute("name");
  *code = root->Attribute("code");
  return true;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string strings = Bundle(
      "string 1 \"Hallo\"\nstring 2 \"Gr\xC3\xBC\xC3\x9F"
      "e\"\n");
  const std::string full = Bundle(
      "string 1 \"Hallo\"\nbitmap 394 strip.png\ndialog 5 0 0 40 20\n  caption \"Titel\"\n"
      "  control button 1 2 2 20 10 \"OK\"\nend\n");
  seeds.Add("zip-strings", ZipSeed({{"manifest.xml", kManifest}, {kBundleEntry, strings}}));
  seeds.Add("zip-full", ZipSeed({{"manifest.xml", kManifest}, {kBundleEntry, full}}));
  seeds.Add("zip-no-bundle", ZipSeed({{"manifest.xml", kManifest}}));
  seeds.Add("built-strings", Built(kSeal, kManifest, strings));
  seeds.Add("built-full-stored", Built(kSeal | kStored, kManifest, full));
  seeds.Add(
      "built-path-name",
      Built(0, R"(<?xml version="1.0"?><languagePackage name="x" code="x" bundle="../de.qrb" version="1"/>)", strings));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = fuzz::ScratchFolder("languagepackage") + "/package.zip";
  const uint8_t flags = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string manifest;
  if (flags & kBuilt) {
    const size_t zero = rest.find('\0');
    manifest = rest.substr(0, zero);
    std::string bundle = zero == std::string::npos ? std::string() : rest.substr(zero + 1);
    if (flags & kSeal) fuzz::SealBundle(reinterpret_cast<uint8_t*>(bundle.data()), bundle.size());
    if (!WriteZip(path, {{"manifest.xml", manifest}, {kBundleEntry, bundle}}, (flags & kStored) != 0)) std::abort();
  } else {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(rest.data(), static_cast<std::streamsize>(rest.size()));
  }

  host::SetCurrentResourceModule(nullptr);
  if (host::SelectLanguagePackage(path.c_str())) {
    auto current = host::GetCurrentResourceModule();
    if (current == host::GetBuiltInResources()) std::abort();
    // A package the target zipped came with this manifest: the module carries its name and code.
    std::string name, code;
    if ((flags & kBuilt) &&
        (!ManifestNames(manifest, &name, &code) || current->GetName() != name || current->GetLanguageCode() != code))
      std::abort();
  }
  host::SetCurrentResourceModule(nullptr);
  return 0;
}
