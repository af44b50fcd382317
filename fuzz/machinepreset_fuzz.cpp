// The machine configuration wizard's checks of a preset's keys, as Finish applies them: every key
// of the presets a document holds goes through the date rule and the value encoding of its type,
// and valve tables through the key search. An accepted integer must have its type's width and
// read back as the text's value; a refused one must give a reason and no bytes. The document is
// the input as it stands (the reader's own file handling has its own target).

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kelvor/machine/PartialSettingsReader.h"
#include "Kelvor/wizard/MachineConfigurationWizard.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kDocument[] =
    "<?xml version=\"1.0\"?><partialsettings><category type=\"ZAZ Model\">"
    "<machine type=\"grader\" reference=\"G1\"><displayname language=\"eng\">Grader</displayname>"
    "<regkey name=\"Machine\\Controls\\MaxLeftValveCommand\" type=\"uint8\">240</regkey>"
    "<regkey name=\"Machine\\Controls\\MaxRightValveCommand\" type=\"uint8\">300</regkey>"
    "<regkey name=\"Machine\\Controls\\Cutoff%DATE%Old\" type=\"double\">1.5</regkey>"
    "<regkey name=\"Machine\\Controls\\Offset\" type=\"int16\">-2</regkey>"
    "<regkey name=\"Machine\\Controls\\Name\" type=\"string\">A7</regkey>"
    "<regkey name=\"Machine\\Controls\\On\" type=\"bool\">TRUE</regkey>"
    "<regkey name=\"Machine\\Controls\\MaximumControlsDeviationDefault\" type=\"double\">0.3</regkey>"
    "<regkey name=\"Operation\\ValveCal\" type=\"valvecal\"><ValveCalibration><Valve Mask=\"2\" "
    "SerialNumber=\"SN42\" Time=\"2007 11 5 10:30\"><Raise Velocity=\"10\" Command=\"20\"/>"
    "<Lower Velocity=\"10\" Command=\"20\"/></Valve></ValveCalibration></regkey>"
    "</machine></category></partialsettings>";

int Width(int type) {
  switch (type) {
    case 1:
    case 2: return 8;
    case 3:
    case 6:
    case 10: return 1;
    case 4:
    case 7: return 2;
    case 5:
    case 8: return 4;
    default: return -1;
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) { seeds.Add("grader-model", kDocument); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPartialSettingsReader reader;
  if (!reader.ParseStoredDocument(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (const auto& machine : reader.GetMachines()) {
    FindPresetKeyContaining(*machine, "MaximumControlsDeviationDefault");
    for (const auto& key : machine->m_registryValues) {
      const std::string name = ApplyPresetDateRule(key.m_strName);
      if (name.find("%DATE%") != std::string::npos) std::abort();
      std::vector<unsigned char> bytes;
      std::string reason;
      const bool accepted = EncodePresetValue(key.m_nType, key.m_strValue, &bytes, &reason);
      if (accepted != reason.empty()) std::abort();
      if (!accepted && !bytes.empty()) std::abort();
      const int width = Width(key.m_nType);
      if (accepted && width > 0 && static_cast<int>(bytes.size()) != width) std::abort();
      if (accepted && (key.m_nType == 9 || key.m_nType == 0) && bytes.size() % 2 != 0) std::abort();
      // An accepted signed integer reads back as the text's value.
      if (accepted && (key.m_nType == 7 || key.m_nType == 8)) {
        long long value = 0;
        std::memcpy(&value, bytes.data(), bytes.size());
        if (key.m_nType == 7) value = static_cast<int16_t>(value);
        if (key.m_nType == 8) value = static_cast<int32_t>(value);
        if (value != std::strtoll(key.m_strValue.c_str(), nullptr, 10)) std::abort();
      }
    }
  }
  return 0;
}
