#pragma once
// What the firmware upgrade dialogs know about firmware files: which names are firmware files,
// the version a name holds, which files fit which device (by the device's preferred address),
// and the list of files that fit the devices on the bus, from the storage card's root folder and
// the internal disk's firmware folder.
//
// A valid name is a prefix, exactly three version digits (major, then two of minor: KV_123.s is
// 1.23), its first "." and the extension ".s" in either case. Prefixes: "KV_", "PB_", "QJ_",
// "QKZN_", "QKXN_", "LOAD_"; "QKZV" or "QKXV" and one more character; the five-character models
// of kModelPrefixes; "KJMON205", "KJMON225", "KJMON228". Comparisons are exact and
// case-sensitive. A file fits a prefix when its name contains it.

#include <string>
#include <vector>

#include "devices/framework/SoftwareVersion.h"

namespace firmware {

// Firmware kinds; the loader kinds are 4, 8, 10 and 19.
constexpr int kKindLoader = 4;
constexpr int kKindKJ205Monitor = 8;
constexpr int kKindKJ225Monitor = 10;
constexpr int kKindSensorLoader = 19;
bool IsLoaderKind(int kind);

struct CFirmwareFileEntry {
  std::string m_strPath;  // the full program path
  std::string m_strName;  // the file name
  int m_nKind = -1;
  CSoftwareVersion m_version;  // major and minor, no build part
  bool m_bFromCard = false;
};

// One device on the bus as the file list needs it.
struct CFirmwareDevice {
  int m_nAddress = 0;  // the device's preferred address
  bool m_bReferencePresent = false;
  bool m_bIsKJ228 = false;  // addresses 49 to 52: a KJ228 rather than a KJ225
};

// One prefix a device's files are searched by, its kind and the kind's display name.
struct CFirmwarePrefix {
  const char* m_pszPrefix;
  int m_nKind;
  const char* m_pszDisplayName;
};

// Whether the name is a firmware file name; with `version`, the version it holds.
bool IsValidFirmwareFileName(const std::string& name, CSoftwareVersion* version = nullptr);

// The prefixes that fit a device. `silent` tells an address that has no firmware files at all
// (nothing to log) from one the table does not know (the caller logs it).
std::vector<CFirmwarePrefix> GetDevicePrefixes(const CFirmwareDevice& device, bool* silent = nullptr);
// The loader prefixes the devices present add: "LOAD_" (kind 4) when any of 1, 5, 9, 10, 68 is
// there, "VX755" (kind 19) when 4 or 6 is.
std::vector<CFirmwarePrefix> GetLoaderPrefixes(const std::vector<CFirmwareDevice>& devices);
// Whether a device at that address takes files of that kind (the table read the other way).
bool DeviceAcceptsKind(const CFirmwareDevice& device, int kind);
const char* GetKindDisplayName(int kind);

// The valid "*.s" file names of a folder, in listing order; empty when it is not a folder.
std::vector<std::string> ListFirmwareFiles(const std::string& folder);

struct CFirmwareListResult {
  enum EOutcome { eListed, eNoValidNames, eNoneFitting, eNoFiles };
  EOutcome m_eOutcome = eNoFiles;
  std::vector<CFirmwareFileEntry> m_vecEntries;
};
// The list of the file-selection dialog: for every device and every prefix of its row, every
// fitting file of the disk folder and then of the card folder. A file of the same kind and
// version as a listed entry is dropped, except that a card file replaces a disk entry.
CFirmwareListResult BuildFirmwareList(const std::vector<CFirmwareDevice>& devices, const std::string& diskFolder,
                                      const std::string& cardFolder);
// A row's name: the kind's display name, and " (" text ")" when the file name holds more text
// between its first and last ".".
std::string FormatEntryName(const CFirmwareFileEntry& entry);

}  // namespace firmware
