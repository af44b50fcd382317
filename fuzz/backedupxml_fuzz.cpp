// XML documents kept with a backup copy (CBackedUpXmlDocument): the main file and its ".old"
// copy hold any bytes and the document loads with its fallback. The first byte says which files
// exist (bit 0 the main file, bit 1 ".old"); the rest is the main file's bytes, a zero byte, and
// the ".old" file's bytes. A document that loads must save, and the saved file must load again
// (from the main file) with the same root element.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "SharedLib/xml/BackedUpXmlDocument.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr uint8_t kMain = 0x01, kOld = 0x02;
constexpr const char* kPath = "\\scratch\\xml\\sync.xml";

void Put(const std::string& hostPath, bool exists, std::string_view bytes) {
  std::remove(hostPath.c_str());
  if (exists) std::ofstream(hostPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The root element and all within it, without the layout the saving printer adds. (Text outside
// the root, which tinyxml2 lets through, gains a line break at each save: that is not content.)
std::string Printed(const tinyxml2::XMLDocument& document) {
  tinyxml2::XMLPrinter printer(nullptr, true);
  document.RootElement()->Accept(&printer);
  return printer.CStr();
}

// A document as the system writes one, and its bytes.
std::string Saved(const char* root, const char* attribute, const char* text) {
  const std::string folder = fuzz::ScratchFolder("xml");
  CBackedUpXmlDocument document(kPath);
  tinyxml2::XMLElement* element = document.CreateRoot(root);
  element->SetAttribute("v", attribute);
  element->InsertNewChildElement("Entry")->SetText(text);
  if (!document.SaveWithBackup()) std::abort();
  const std::vector<uint8_t> bytes = fuzz::ReadWholeFile(folder + "/sync.xml");
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string first = Saved("Sync", "1", "first & <last>");
  const std::string second = Saved("Sync", "2", "");
  seeds.Add("main-only", std::string(1, kMain) + first + std::string(1, '\0'));
  seeds.Add("main-and-old", std::string(1, kMain | kOld) + second + std::string(1, '\0') + first);
  seeds.Add("damaged-main",
            std::string(1, kMain | kOld) + second.substr(0, second.size() / 2) + std::string(1, '\0') + first);
  seeds.Add("old-only", std::string(1, kOld) + std::string(1, '\0') + first);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string folder = fuzz::ScratchFolder("xml");
  const std::string main = folder + "/sync.xml";
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t zero = rest.find('\0');
  Put(main, data[0] & kMain, rest.substr(0, zero));
  Put(main + ".old", data[0] & kOld, zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1));
  std::remove((main + ".tmp").c_str());

  CBackedUpXmlDocument document(kPath);
  if (!document.LoadWithBackup()) return 0;
  const std::string before = Printed(document);
  if (!document.SaveWithBackup()) std::abort();
  CBackedUpXmlDocument again(kPath);
  if (!again.LoadWithBackup() || again.IsLoadedFromBackup() || Printed(again) != before) std::abort();
  return 0;
}
