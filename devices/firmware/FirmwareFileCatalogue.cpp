#include "devices/firmware/FirmwareFileCatalogue.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/FileSystem.h"
#include "host/file/FindFile.h"

namespace firmware {

namespace {

const char* const kUnderscorePrefixes[] = {"KV_", "PB_", "QJ_", "QKZN_", "QKXN_", "LOAD_"};
const char* const kFourLetterPrefixes[] = {"QKZV", "QKXV"};
const char* const kModelPrefixes[] = {"KV755", "KV795", "KV715", "VQ795", "KJ205", "KJ225", "KJ228",
                                      "UW755", "GX735", "GX785", "GX739", "VJ755", "VJ735", "WQ755",
                                      "ZB755", "VX755", "NK255", "KV835", "YF735"};
const char* const kMonitorPrefixes[] = {"KJMON205", "KJMON225", "KJMON228"};

// The device address table: address, then the prefixes with their kinds and display names.
struct CAddressRow {
  std::initializer_list<int> m_addresses;
  std::initializer_list<CFirmwarePrefix> m_prefixes;
};
const CAddressRow kAddressRows[] = {
    {{1}, {{"QKZVM", 2, "QKZ83 - Valve"}, {"QKXVM", 2, "QKZ83 - Valve"}}},
    {{4}, {{"UW755", 15, "UW755"}}},
    {{5}, {{"QJ_", 5, "Quenrix QJ655"}}},
    {{6}, {{"VJ755", 17, "VJ755"}}},
    {{9}, {{"KV_", 0, "KV83"}}},
    {{10}, {{"QKZN_", 3, "QKZ83 - Network"}, {"QKXN_", 3, "QKZ83 - Network"}}},
    {{24}, {{"GX735", 13, "GX735"}}},
    {{25, 26, 42, 43}, {{"KJ205", 7, "KJ205"}, {"KJMON205", 8, "KJ205 loader"}}},
    {{28}, {{"VJ735", 16, "VJ735"}}},
    {{29}, {{"GX785", 14, "GX785"}}},
    {{30}, {{"KV755", 6, "KV755"}}},
    {{33}, {{"WQ755", 18, "WQ755"}}},
    {{34}, {{"ZB755", 20, "ZB755"}}},
    {{53}, {{"GX739", 22, "GX739"}}},
    {{58}, {{"KV795", 24, "KV79x"}}},
    {{59}, {{"KV715", 25, "KV715"}}},
    {{60}, {{"VQ795", 26, "VQ795"}}},
    {{68}, {{"KV835", 1, "KV835"}}},
    {{78}, {{"YF735", 27, "YF735"}}},
    {{242}, {{"NK255", 21, "NK255"}}},
};
// Addresses 36, 37 and 48 with the reference-present flag (no valid file name admits "IVRA", so
// these rows never list a file), and 49 to 52 by receiver.
const std::initializer_list<CFirmwarePrefix> kIvraPrefixes = {{"IVRA", 23, "Ivra radio module"}};
const std::initializer_list<CFirmwarePrefix> kKJ228Prefixes = {{"KJ228", 11, "KJ228"},
                                                               {"KJMON228", 12, "KJ228 loader"}};
const std::initializer_list<CFirmwarePrefix> kKJ225Prefixes = {{"KJ225", 9, "KJ225"}, {"KJMON225", 10, "KJ225 loader"}};
const CFirmwarePrefix kLoaderPrefix = {"LOAD_", kKindLoader, "Loader"};
const CFirmwarePrefix kSensorLoaderPrefix = {"VX755", kKindSensorLoader, "Loader"};

bool IsSilentAddress(int address) {
  static const std::initializer_list<std::pair<int, int>> kRanges = {
      {11, 11}, {14, 15}, {20, 20},   {35, 35},   {38, 41},   {44, 44},   {47, 47},
      {61, 65}, {81, 82}, {200, 203}, {240, 241}, {243, 245}, {249, 249}, {251, 255}};
  for (const auto& [low, high] : kRanges) {
    if (address >= low && address <= high) return true;
  }
  return false;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the name's prefix, or 0 when it has none of the valid forms.
size_t PrefixLength(const std::string& name) {
  for (const char* prefix : kUnderscorePrefixes) {
    if (StartsWith(name, prefix)) return std::strlen(prefix);
  }
  for (const char* prefix : kMonitorPrefixes) {
    if (StartsWith(name, prefix)) return 8;
  }
  for (const char* prefix : kModelPrefixes) {
    if (StartsWith(name, prefix)) return 5;
  }
  for (const char* prefix : kFourLetterPrefixes) {
    if (StartsWith(name, prefix) && name.size() > 4) return 5;
  }
  return 0;
}

const CFirmwarePrefix* FindKind(const std::initializer_list<CFirmwarePrefix>& prefixes, int kind) {
  for (const CFirmwarePrefix& prefix : prefixes) {
    if (prefix.m_nKind == kind) return &prefix;
  }
  return nullptr;
}

}  // namespace

bool IsLoaderKind(int kind) {
  return kind == kKindLoader || kind == kKindKJ205Monitor || kind == kKindKJ225Monitor || kind == kKindSensorLoader;
}

bool IsValidFirmwareFileName(const std::string& name, CSoftwareVersion* version) {
  const size_t prefix = PrefixLength(name);
  if (prefix == 0 || name.size() < prefix + 3) return false;
  if (name.find('.') != prefix + 3) return false;  // exactly three version characters
  if (!IsDigit(name[prefix]) || !IsDigit(name[prefix + 1]) || !IsDigit(name[prefix + 2])) return false;
  if (name.size() < 2 || name[name.size() - 2] != '.' || std::tolower(name.back()) != 's') return false;
  if (version) {
    *version = CSoftwareVersion(CSoftwareVersion::kNoBuild, static_cast<BYTE>(name[prefix] - '0'),
                                static_cast<BYTE>((name[prefix + 1] - '0') * 10 + (name[prefix + 2] - '0')));
  }
  return true;
}

std::vector<CFirmwarePrefix> GetDevicePrefixes(const CFirmwareDevice& device, bool* silent) {
  if (silent) *silent = false;
  for (const CAddressRow& row : kAddressRows) {
    if (std::find(row.m_addresses.begin(), row.m_addresses.end(), device.m_nAddress) != row.m_addresses.end()) {
      return std::vector<CFirmwarePrefix>(row.m_prefixes);
    }
  }
  const int address = device.m_nAddress;
  if ((address == 36 || address == 37 || address == 48) && device.m_bReferencePresent) {
    return std::vector<CFirmwarePrefix>(kIvraPrefixes);
  }
  if (address >= 49 && address <= 52) {
    return std::vector<CFirmwarePrefix>(device.m_bIsKJ228 ? kKJ228Prefixes : kKJ225Prefixes);
  }
  if (silent) *silent = IsSilentAddress(address);
  return {};
}

std::vector<CFirmwarePrefix> GetLoaderPrefixes(const std::vector<CFirmwareDevice>& devices) {
  bool loader = false;
  bool sensorLoader = false;
  for (const CFirmwareDevice& device : devices) {
    const int a = device.m_nAddress;
    loader = loader || a == 1 || a == 5 || a == 9 || a == 10 || a == 68;
    sensorLoader = sensorLoader || a == 4 || a == 6;
  }
  std::vector<CFirmwarePrefix> prefixes;
  if (loader) prefixes.push_back(kLoaderPrefix);
  if (sensorLoader) prefixes.push_back(kSensorLoaderPrefix);
  return prefixes;
}

bool DeviceAcceptsKind(const CFirmwareDevice& device, int kind) {
  for (const CFirmwarePrefix& prefix : GetDevicePrefixes(device)) {
    if (prefix.m_nKind == kind) return true;
  }
  for (const CFirmwarePrefix& prefix : GetLoaderPrefixes({device})) {
    if (prefix.m_nKind == kind) return true;
  }
  return false;
}

const char* GetKindDisplayName(int kind) {
  for (const CAddressRow& row : kAddressRows) {
    if (const CFirmwarePrefix* prefix = FindKind(row.m_prefixes, kind)) return prefix->m_pszDisplayName;
  }
  for (const auto* prefixes : {&kIvraPrefixes, &kKJ228Prefixes, &kKJ225Prefixes}) {
    if (const CFirmwarePrefix* prefix = FindKind(*prefixes, kind)) return prefix->m_pszDisplayName;
  }
  if (kind == kKindLoader || kind == kKindSensorLoader) return "Loader";
  return "";
}

std::vector<std::string> ListFirmwareFiles(const std::string& folder) {
  const CStorageCardActivity searching(eCardActivityFiles);
  std::vector<std::string> names;
  const DWORD attributes = GetFileAttributes(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return names;
  WIN32_FIND_DATA data{};
  HANDLE find = FindFirstFile((folder + "\\*.s").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(data.cFileName);
  } while (FindNextFile(find, &data));
  FindClose(find);
  return names;
}

CFirmwareListResult BuildFirmwareList(const std::vector<CFirmwareDevice>& devices, const std::string& diskFolder,
                                      const std::string& cardFolder) {
  CFirmwareListResult result;
  struct CFound {
    std::string m_strPath;
    std::string m_strName;
    CSoftwareVersion m_version;
    bool m_bFromCard;
  };
  std::vector<CFound> found;
  for (const auto& [folder, fromCard] : {std::pair{diskFolder, false}, std::pair{cardFolder, true}}) {
    for (const std::string& name : ListFirmwareFiles(folder)) {
      CSoftwareVersion version;
      if (IsValidFirmwareFileName(name, &version)) found.push_back({folder + "\\" + name, name, version, fromCard});
    }
  }
  if (found.empty()) {
    result.m_eOutcome = CFirmwareListResult::eNoValidNames;
    return result;
  }

  std::vector<CFirmwarePrefix> prefixes;
  for (const CFirmwareDevice& device : devices) {
    bool silent = false;
    const std::vector<CFirmwarePrefix> own = GetDevicePrefixes(device, &silent);
    if (own.empty() && !silent) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "Couldn't match the CANDevice ECU %d",
                          device.m_nAddress);
    }
    prefixes.insert(prefixes.end(), own.begin(), own.end());
  }
  const std::vector<CFirmwarePrefix> loaders = GetLoaderPrefixes(devices);
  prefixes.insert(prefixes.end(), loaders.begin(), loaders.end());

  for (const CFirmwarePrefix& prefix : prefixes) {
    for (const CFound& file : found) {
      if (file.m_strName.find(prefix.m_pszPrefix) == std::string::npos) continue;
      auto same =
          std::find_if(result.m_vecEntries.begin(), result.m_vecEntries.end(), [&](const CFirmwareFileEntry& entry) {
            return entry.m_nKind == prefix.m_nKind && entry.m_version == file.m_version;
          });
      CFirmwareFileEntry entry{file.m_strPath, file.m_strName, prefix.m_nKind, file.m_version, file.m_bFromCard};
      if (same == result.m_vecEntries.end()) {
        result.m_vecEntries.push_back(entry);
      } else if (file.m_bFromCard && !same->m_bFromCard) {
        *same = entry;
      }
    }
  }
  result.m_eOutcome = result.m_vecEntries.empty() ? CFirmwareListResult::eNoneFitting : CFirmwareListResult::eListed;
  return result;
}

std::string FormatEntryName(const CFirmwareFileEntry& entry) {
  std::string text = GetKindDisplayName(entry.m_nKind);
  const size_t first = entry.m_strName.find('.');
  const size_t last = entry.m_strName.rfind('.');
  if (first != std::string::npos && last > first + 1) {
    text += " (" + entry.m_strName.substr(first + 1, last - first - 1) + ")";
  }
  return text;
}

}  // namespace firmware
