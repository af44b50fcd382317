// Configuration files (machine ".MCH", operator ".DSP", program key ".REG") restored through
// RestoreConfiguration, as the restore dialog and the command line's import run it, into a
// machine's live settings. The first byte chooses the kind (its low two bits, modulo 3) and, with
// bit 2, the command line's form that takes the current machine's name. The rest is the file.
//
// A restore that fails must leave the live settings exactly as they were; none may leave a
// backup key behind or write outside the settings root.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SharedLib/file/FileCE.h"
#include "SharedLib/file/TreeFile.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/RegistryTree.h"
#include "settings/RegistryBlob.h"
#include "settings/RegistryHelpers.h"
#include "settings/SettingsMessageBox.h"
#include "settings/access/ConfigurationFile.h"

namespace {

constexpr uint8_t kUseCurrentName = 0x04;
const std::string kKelvor = "Software\\Quenrix\\Kelvor";
constexpr const char* kHeaderPrefix = "Quenrix Systems,Stelko,12.00-44572,";

void SetUp() {
  SetProgramRegistryKeyName("Kelvor");
  SetRegistryProductIdentity("Stelko", "Quenrix Systems");
  SetConfigurationFileIdentity("Quenrix Systems", "Stelko", "12.00-44572");
  SetConfigurationFileHooks({[] { return std::string("Grader"); }, nullptr, nullptr});
  SetSettingsMessageBoxHook([](UINT, UINT, UINT) { return 1; });
}

void SetBytes(const std::string& path, const char* name, std::vector<BYTE> data) {
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(data.size()), data.data());
  if (!WriteRegistryBlob(path, name, blob)) std::abort();
}

// A machine as a restore finds it: settings in all three trees, a supported receiver and a valve
// calibration the merge keeps.
void MakeLiveMachine(BYTE marker) {
  SetBytes(kKelvor + "\\Machine", "MachineType", {24});
  SetBytes(kKelvor + "\\Machine\\Application", "MastSensorType", {3});
  SetBytes(kKelvor + "\\Machine\\Controls", "Gain", {marker, 2, 3});
  SetBytes(kKelvor + "\\Operation\\ValveCal\\GX735_01", "Other", {marker});
  CRegistryTimestampedBlob calibration;
  calibration.SetTimestamp(100 + marker);
  calibration.SetData(1, &marker);
  if (!WriteRegistryTimestampedBlob(kKelvor + "\\Operation\\ValveCal\\GX735_01", "LiftLift_Left", calibration))
    std::abort();
  SetBytes(kKelvor + "\\Common\\Application", "DisplayIntensity", {marker});
  SetBytes(kKelvor + "\\Common", "Version", {0x7A, 0x62, 0, 0});  // 25210
  WriteRegistryString(kKelvor + "\\Common", "Product", "Stelko");
  WriteRegistryString(kKelvor + "\\Common", "Manufacturer", "Quenrix Systems");
}

bool HasBackupKeys() {
  for (const std::string& key : fuzz::RegistrySubKeys("Software\\Quenrix"))
    if (key.find("_Backup_") != std::string::npos) return true;
  for (const std::string& key : fuzz::RegistrySubKeys(kKelvor))
    if (key.find("_Backup_") != std::string::npos) return true;
  return false;
}

std::string Seed(int kind, const std::string& hostPath) {
  const std::vector<uint8_t> bytes = fuzz::ReadWholeFile(hostPath);
  return std::string(1, static_cast<char>(kind)) + std::string(bytes.begin(), bytes.end());
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  SetUp();
  fuzz::ClearRegistry();
  MakeLiveMachine(7);
  const std::string folder = fuzz::ScratchFolder("configuration-seed");
  if (!SaveConfigurationFile("\\scratch\\configuration-seed\\Grader.MCH", false) ||
      !SaveConfigurationFile("\\scratch\\configuration-seed\\Operator.DSP", true))
    std::abort();
  seeds.Add("machine", Seed(eConfigurationMachine, folder + "/Grader.MCH"));
  seeds.Add("machine-current-name", Seed(eConfigurationMachine | kUseCurrentName, folder + "/Grader.MCH"));
  seeds.Add("operator", Seed(eConfigurationOperator, folder + "/Operator.DSP"));
  // No save writes a whole program key: the system's own files carry it under its code name.
  CFileCE file(4096);
  if (!file.OpenFile("\\scratch\\configuration-seed\\All.REG", CFileCE::modeCreate | CFileCE::modeWrite) ||
      !WriteTreeFile(&file, std::string(kHeaderPrefix) + "Grader,Version:25210", {{kKelvor, "Kelvor"}}) ||
      !file.Close())
    std::abort();
  seeds.Add("program-key", Seed(eConfigurationProgramKey, folder + "/All.REG"));
  fuzz::ClearRegistry();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string file = [] {
    SetUp();
    return fuzz::ScratchFolder("configuration") + "/file.cfg";
  }();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  fuzz::ClearRegistry();
  MakeLiveMachine(9);
  static const fuzz::RegistryDump before = fuzz::DumpRegistry("Software");  // the same each time

  int result = -1;
  const bool restored = RestoreConfiguration("\\scratch\\configuration\\file.cfg", (data[0] & kUseCurrentName) != 0,
                                             (data[0] & 0x03) % 3, &result);
  if (restored != (result == eRestoreSucceeded)) std::abort();
  if (!restored && fuzz::DumpRegistry("Software") != before) std::abort();
  if (HasBackupKeys() || !fuzz::OnlyTheSettingsRootExists()) std::abort();
  return 0;
}
