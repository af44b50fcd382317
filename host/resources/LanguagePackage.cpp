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

// Reads one entry of the zip (by exact name); false with the reason in *error.
bool ReadEntry(unzFile zip, const char* name, std::vector<uint8_t>* out, std::string* error) {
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
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    *error = std::string("cannot open ") + name;
    return false;
  }
  out->resize(info.uncompressed_size);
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

}  // namespace

std::shared_ptr<CResourceModule> LoadLanguagePackage(const char* path) {
  std::string error;
  std::shared_ptr<CResourceModule> module;
  unzFile zip = path ? unzOpen(path) : nullptr;
  do {
    if (!zip) {
      error = "it is not a readable zip file";
      break;
    }
    std::vector<uint8_t> manifestBytes;
    if (!ReadEntry(zip, "manifest.xml", &manifestBytes, &error)) break;
    tinyxml2::XMLDocument manifest;
    if (manifest.Parse(reinterpret_cast<const char*>(manifestBytes.data()), manifestBytes.size()) != tinyxml2::XML_SUCCESS) {
      error = std::string("manifest.xml is not well-formed XML (") + manifest.ErrorStr() + ")";
      break;
    }
    const tinyxml2::XMLElement* root = manifest.FirstChildElement("languagePackage");
    const char* name = root ? root->Attribute("name") : nullptr;
    const char* code = root ? root->Attribute("code") : nullptr;
    const char* bundleName = root ? root->Attribute("bundle") : nullptr;
    int version = 0;
    if (!root || !name || !code || !bundleName || root->QueryIntAttribute("version", &version) != tinyxml2::XML_SUCCESS) {
      error = "manifest.xml lacks languagePackage with name, code, bundle and version";
      break;
    }
    if (version != 1) {
      error = "manifest version " + std::to_string(version) + " is not supported";
      break;
    }
    if (!IsPlainName(bundleName)) {
      error = std::string("bundle name \"") + bundleName + "\" is not a plain file name";
      break;
    }
    std::vector<uint8_t> bundleBytes;
    if (!ReadEntry(zip, bundleName, &bundleBytes, &error)) break;
    module = CResourceModule::FromBundle(bundleBytes.data(), bundleBytes.size(), &error);
    if (module) module->SetName(name, code);
  } while (false);
  if (zip) unzClose(zip);
  if (!module)
    Log(ELogLevel::Error, "Language package \"%s\" refused: %s", path ? path : "(null)", error.c_str());
  return module;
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
