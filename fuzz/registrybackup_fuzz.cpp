// Registry backup images restored into the registry. The first byte chooses the reader:
//   bit 0 clear: the rest is the newest numbered backup file of a backup folder (RestoreRegistry);
//   bit 0 set:   the rest is an image file headed by a version string (RestoreKeysFromFile), and
//                bit 1 restores only its stored tree "Kelvor\Machine" under the program's key.
// A restore may write below the program's settings root only. What it wrote must back up again,
// and that backup must restore into exactly the same tree.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SharedLib/registrybackup/RegistryBackup.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/RegistryTree.h"

namespace {

constexpr uint8_t kVersionFile = 0x01, kOneTree = 0x02;
constexpr const char* kRoot = registry_backup::kProgramKeyRoot;  // "Software\Quenrix"
constexpr const char* kProgramKey = "Software\\Quenrix\\Kelvor";

void SetValue(const std::string& path, const char* name, DWORD type, const std::string& data) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &key, nullptr) != ERROR_SUCCESS)
    std::abort();
  RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

// A small program key as the settings keep it: sub-keys, values of several types and sizes.
void MakeSettings() {
  const std::string machine = std::string(kProgramKey) + "\\Machine";
  SetValue(machine, "MachineType", REG_BINARY, std::string(1, '\x18'));
  SetValue(machine + "\\Controls", "Gain", REG_BINARY, std::string("\x01\x02\x03", 3));
  SetValue(machine + "\\Controls", "Name", REG_SZ, std::string("G\0r\0\xE4\0\0\0", 8));
  SetValue(std::string(kProgramKey) + "\\Common", "Version", REG_DWORD, std::string("\x7A\x62\0\0", 4));
  SetValue(std::string(kProgramKey) + "\\Common\\Empty", "", REG_NONE, "");
}

std::string Flagged(uint8_t flags, const std::vector<uint8_t>& bytes) {
  return std::string(1, static_cast<char>(flags)) + std::string(bytes.begin(), bytes.end());
}

void Write(const std::string& hostPath, const uint8_t* data, size_t size) {
  std::ofstream(hostPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  fuzz::ClearRegistry();
  MakeSettings();
  const std::string folder = fuzz::ScratchFolder("registrybackup-seed");
  if (!BackupRegistry("\\scratch\\registrybackup-seed", {kProgramKey})) std::abort();
  seeds.Add("backup-of-program-key", Flagged(0, fuzz::ReadWholeFile(folder + "/reg.backup.1")));
  if (!BackupRegistry("\\scratch\\registrybackup-seed", {kProgramKey + std::string("\\Common")})) std::abort();
  seeds.Add("backup-of-one-tree", Flagged(0, fuzz::ReadWholeFile(folder + "/reg.backup.2")));
  // A tree outside the settings root, which a restore reads over.
  SetValue("Software\\Other\\Run", "Command", REG_SZ, std::string("x\0\0\0", 4));
  if (!BackupRegistry("\\scratch\\registrybackup-seed", {"Software\\Other", kProgramKey + std::string("\\Common")}))
    std::abort();
  seeds.Add("backup-outside-the-root", Flagged(0, fuzz::ReadWholeFile(folder + "/reg.backup.3")));

  const std::vector<std::string> names = {"Kelvor\\Machine", "Kelvor\\Common"};
  if (!WriteKeysWithVersion("\\scratch\\registrybackup-seed\\file.reg",
                            "Quenrix Systems,Stelko,12.00,Grader,Version:25210",
                            {kProgramKey + std::string("\\Machine"), kProgramKey + std::string("\\Common")}, &names))
    std::abort();
  const std::vector<uint8_t> file = fuzz::ReadWholeFile(folder + "/file.reg");
  seeds.Add("version-file-one-tree", Flagged(kVersionFile | kOneTree, file));
  seeds.Add("version-file-outside-the-root", Flagged(kVersionFile, file));
  fuzz::ClearRegistry();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string folder = fuzz::ScratchFolder("registrybackup");
  fuzz::ClearRegistry();
  const uint8_t flags = data[0];
  bool restored;
  if (flags & kVersionFile) {
    Write(folder + "/file.reg", data + 1, size - 1);
    restored = (flags & kOneTree) ? RestoreKeysFromFile("\\scratch\\registrybackup\\file.reg", "Kelvor\\Machine",
                                                        kProgramKey + std::string("\\Machine"))
                                  : RestoreKeysFromFile("\\scratch\\registrybackup\\file.reg", "", "");
  } else {
    // The restore renames the backup it used: the folder starts empty each time.
    fuzz::ScratchFolder("registrybackup");
    Write(folder + "/reg.backup.1", data + 1, size - 1);
    restored = RestoreRegistry("\\scratch\\registrybackup");
  }
  if (!fuzz::OnlyTheSettingsRootExists()) std::abort();
  if (!restored || fuzz::RegistrySubKeys(kRoot).empty()) return 0;

  std::vector<BYTE> first;
  if (!SerialiseKeys({kRoot}, nullptr, &first, registry_backup::kImageCapacity)) std::abort();
  fuzz::ClearRegistry();
  size_t position = 0;
  if (!RestoreKeys(HKEY_CURRENT_USER, first.data(), first.size(), &position, "", "") || position != first.size())
    std::abort();
  std::vector<BYTE> second;
  if (!SerialiseKeys({kRoot}, nullptr, &second, registry_backup::kImageCapacity) || second != first) std::abort();
  return 0;
}
