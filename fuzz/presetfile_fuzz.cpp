// Machine preset files ("psf") through CPartialSettingsReader::Load, as the configuration wizard
// reads them from their folder, then the preset lists built from what was read. The first byte
// is a flag:
//   bit 0: the target scrambles the rest with the preset key before writing the file (as the
//          files are shipped), so that mutations work on the document text;
//   bit 1: plain-text files are allowed (developer mode).
// The lists must hold each display name once (ignoring case), sorted, each entry numbered once.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Kelvor/machine/PartialSettingsReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr uint8_t kScramble = 0x01, kPlainAllowed = 0x02;

const char kDocument[] =
    "<?xml version=\"1.0\"?>\n"
    "<partialsettings><category type=\"ZAZ Model\">"
    "<machine type=\"Dozer\" reference=\"D6\">"
    "<displayname language=\"\">Standard</displayname>"
    "<displayname language=\"eng\">Track dozer</displayname>"
    "<regkey name=\"Machine\\Controls\\ValveType\" type=\"UINT8\">6</regkey>"
    "<regkey name=\"Operation\\ValveCal\\X\" type=\"valvecal\"><Valve Mask=\"1\" SerialNumber=\"7\" "
    "Time=\"0\"/></regkey>"
    "</machine>"
    "<machine type=\"grader\"><displayname>Grader</displayname><regkey name=\"Machine\\Blade\\Width\" "
    "type=\"double\">4.27</regkey></machine>"
    "</category></partialsettings>\n";

const char kOptions[] =
    "<?xml version=\"1.0\"?><partialsettings><category type=\"ZAZ Options\">"
    "<machine type=\"dozer\"><displayname>Beta</displayname></machine>"
    "<machine type=\"dozer\"><displayname>beta</displayname></machine>"
    "<machine type=\"excavator\"><displayname language=\"deu\">Bagger</displayname>"
    "<regkey name=\"Machine\\Application\\Mode\" type=\"appsetting\">1</regkey></machine>"
    "</category></partialsettings>";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void CheckList(const std::vector<CPresetListEntry>& list, std::set<uint16_t>* numbers) {
  std::set<std::string> names;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!names.insert(Lower(list[i].m_strDisplayName)).second) std::abort();
    if (i > 0 && list[i].m_strDisplayName < list[i - 1].m_strDisplayName) std::abort();
    if (!numbers->insert(list[i].m_wEntryNumber).second) std::abort();
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  for (const auto& [name, text] : {std::pair<const char*, const char*>{"model", kDocument}, {"options", kOptions}}) {
    seeds.Add(std::string(name) + "-plain-text", std::string(1, static_cast<char>(kScramble)) + text);
    // As shipped: scrambled by the system's writer and read in the field's mode.
    std::vector<char> scrambled(text, text + std::char_traits<char>::length(text));
    ScramblePresetBytes(scrambled);
    seeds.Add(std::string(name) + "-scrambled", std::string(1, '\0') + std::string(scrambled.begin(), scrambled.end()));
  }
  seeds.Add("plain-in-developer-mode", std::string(1, static_cast<char>(kPlainAllowed)) + kOptions);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The folder's Windows path below the system root, and the file in it.
  static const std::string file = fuzz::ScratchFolder("presets") + "/a.psf";
  const uint8_t flags = data[0];
  std::vector<char> bytes(data + 1, data + size);
  if (flags & kScramble) ScramblePresetBytes(bytes);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  CPartialSettingsReader reader;
  reader.Load("", "\\scratch\\presets", (flags & kPlainAllowed) != 0, "psf");
  if (reader.GetFileList().size() != 1) std::abort();
  std::set<uint16_t> numbers;
  uint16_t counter = 1;
  for (int machineType : {23, 24, 25, 34}) {
    std::vector<CPresetListEntry> models, options;
    BuildPresetLists(reader.GetMachines(), machineType, "eng", &models, &options, &counter);
    CheckList(models, &numbers);
    CheckList(options, &numbers);
  }
  return 0;
}
