// Language packages: a zip holding manifest.xml and the resource bundle it names, read as data.

#include <tinyxml2.h>
#include <unzip.h>

#include <string>
#include <vector>

#include "host/kernel/HostLog.h"
#include "host/resources/ResourceModule.h"

namespace host {
namespace {

constexpr uLong kMaxEntrySize = 64u << 20;

// Makes one entry of the zip (by exact name) current and gives its size; false with the reason in
// *error when it is missing, unreadable or too large.
bool FindEntry(unzFile zip, const char* name, std::string* error, uLong* size = nullptr) {
  if (unzLocateFile(zip, name, 1) != UNZ_OK) {
    *error = std::string("it has no ") + name;
    return false;
  }
  unz_file_info info;
  if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > kMaxEntrySize) {
    *error = std::string(name) + " is unreadable or too large";
    return false;
  }
  if (size) *size = info.uncompressed_size;
  return true;
}

// Reads one entry of the zip (by exact name); false with the reason in *error.
bool ReadEntry(unzFile zip, const char* name, std::vector<uint8_t>* out, std::string* error) {
  uLong size = 0;
  if (!FindEntry(zip, name, error, &size)) return false;
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    *error = std::string("cannot open ") + name;
    return false;
  }
  out->resize(size);
  int read = out->empty() ? 0 : unzReadCurrentFile(zip, out->data(), static_cast<unsigned>(out->size()));
  // unzCloseCurrentFile checks the entry's CRC once it has been read whole.
  int closed = unzCloseCurrentFile(zip);
  if (read != static_cast<int>(out->size()) || closed != UNZ_OK) {
    *error = std::string(name) + " is damaged";
    return false;
  }
  return true;
}

// A bundle name must be a plain file name inside the zip.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

// What manifest.xml says of the package.
struct SManifest {
  std::string m_strName;
  std::string m_strCode;
  std::string m_strBundle;
};

// Reads and checks manifest.xml; false with the reason in *error.
bool ReadManifest(unzFile zip, SManifest* manifest, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadEntry(zip, "manifest.xml", &bytes, error)) return false;
  tinyxml2::XMLDocument document;
  if (document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS) {
    *error = std::string("manifest.xml is not well-formed XML (") + document.ErrorStr() + ")";
    return false;
  }
  const tinyxml2::XMLElement* root = document.FirstChildElement("languagePackage");
  const char* name = root ? root->Attribute("name") : nullptr;
  const char* code = root ? root->Attribute("code") : nullptr;
  const char* bundleName = root ? root->Attribute("bundle") : nullptr;
  int version = 0;
  if (!root || !name || !code || !bundleName || root->QueryIntAttribute("version", &version) != tinyxml2::XML_SUCCESS) {
    *error = "manifest.xml lacks languagePackage with name, code, bundle and version";
    return false;
  }
  if (version != 1) {
    *error = "manifest version " + std::to_string(version) + " is not supported";
    return false;
  }
  if (!IsPlainName(bundleName)) {
    *error = std::string("bundle name \"") + bundleName + "\" is not a plain file name";
    return false;
  }
  *manifest = {name, code, bundleName};
  return true;
}

// Opens the package and reads its manifest, then hands the open zip to `use`; logs a refusal.
template <typename Use>
bool WithManifest(const char* path, Use use) {
  std::string error;
  unzFile zip = path ? unzOpen(path) : nullptr;
  SManifest manifest;
  bool ok = false;
  if (!zip)
    error = "it is not a readable zip file";
  else
    ok = ReadManifest(zip, &manifest, &error) && use(zip, manifest, &error);
  if (zip) unzClose(zip);
  if (!ok) Log(ELogLevel::Error, "Language package \"%s\" refused: %s", path ? path : "(null)", error.c_str());
  return ok;
}

}  // namespace

std::shared_ptr<CResourceModule> LoadLanguagePackage(const char* path) {
  std::shared_ptr<CResourceModule> module;
  WithManifest(path, [&](unzFile zip, const SManifest& manifest, std::string* error) {
    std::vector<uint8_t> bundleBytes;
    if (!ReadEntry(zip, manifest.m_strBundle.c_str(), &bundleBytes, error)) return false;
    module = CResourceModule::FromBundle(bundleBytes.data(), bundleBytes.size(), error);
    if (module) module->SetName(manifest.m_strName.c_str(), manifest.m_strCode.c_str());
    return module != nullptr;
  });
  return module;
}

std::string ReadLanguagePackageName(const char* path) {
  std::string name;
  WithManifest(path, [&](unzFile zip, const SManifest& manifest, std::string* error) {
    if (!FindEntry(zip, manifest.m_strBundle.c_str(), error)) return false;
    name = manifest.m_strName;
    return true;
  });
  return name;
}

bool SelectLanguagePackage(const char* path) {
  auto module = LoadLanguagePackage(path);
  if (!module) return false;
  SetCurrentResourceModule(module);
  Log(ELogLevel::Info, "Language package \"%s\" (%s) is now current", module->GetName().c_str(),
      module->GetLanguageCode().c_str());
  return true;
}

}  // namespace host
