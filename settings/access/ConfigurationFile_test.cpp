#include "settings/access/ConfigurationFile.h"

#include <gtest/gtest.h>

#include <map>

#include "SharedLib/file/FileCE.h"
#include "SharedLib/file/TreeFile.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/File.h"
#include "host/file/testing/TempRoot.h"
#include "host/registry/Registry.h"
#include "settings/RegistryHelpers.h"
#include "settings/SettingsMessageBox.h"
#include "settings/access/SettingsNeighbours.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

const std::string kQuenrix = "Software\\Quenrix\\";
const std::string kKelvor = kQuenrix + "Kelvor\\";

// Every key and value of a tree, "key\\sub|value" -> type and bytes, to compare trees exactly.
using TreeDump = std::map<std::string, std::vector<BYTE>>;

void DumpTree(const std::string& path, const std::string& prefix, TreeDump* dump) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  (*dump)[prefix] = {};
  std::vector<std::string> values;
  ListRegistryValueNames(key, &values);
  for (const std::string& name : values) {
    std::vector<BYTE> data(70000);
    DWORD size = static_cast<DWORD>(data.size()), type = 0;
    RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size);
    data.resize(size);
    data.push_back(static_cast<BYTE>(type));
    (*dump)[prefix + "|" + name] = data;
  }
  std::vector<std::string> children;
  ListRegistrySubkeys(key, &children);
  RegCloseKey(key);
  for (const std::string& child : children) DumpTree(path + "\\" + child, prefix + "\\" + child, dump);
}

TreeDump Dump(const std::string& path) {
  TreeDump dump;
  DumpTree(path, "", &dump);
  return dump;
}

void SetBytes(const std::string& path, const char* name, std::vector<BYTE> data) {
  ASSERT_TRUE(WriteRegistryBlob(path, name, [&] {
    CRegistryBlob blob;
    blob.SetData(static_cast<LONG>(data.size()), data.data());
    return blob;
  }()));
}

std::vector<BYTE> GetBytes(const std::string& path, const char* name) {
  CRegistryBlob blob;
  if (!ReadRegistryBlob(path, name, &blob)) return {};
  return std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize());
}

void SetStamped(const std::string& path, const char* name, LONG stamp, BYTE data) {
  CRegistryTimestampedBlob blob;
  blob.SetTimestamp(stamp);
  blob.SetData(1, &data);
  ASSERT_TRUE(WriteRegistryTimestampedBlob(path, name, blob));
}

LONG GetStamp(const std::string& path, const char* name) {
  CRegistryTimestampedBlob blob;
  return ReadRegistryTimestampedBlob(path, name, &blob) ? blob.GetTimestamp() : -1;
}

class ConfigurationFiles : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    host::SetRegistryHivePath(Host("hive.db"));
    SetProgramRegistryKeyName("Kelvor");
    SetRegistryProductIdentity("Stelko", "Quenrix Systems");
    SetConfigurationFileIdentity("Quenrix Systems", "Stelko", "12.00-44572");
    SetConfigurationFileHooks({[] { return std::string("Grader"); }, nullptr, nullptr});
    SetSettingsMessageBoxHook([this](UINT caption, UINT text, UINT prompt) {
      EXPECT_EQ(caption, 20102u);
      EXPECT_EQ(prompt, 20509u);
      m_messages.push_back(text);
      return 1;
    });
  }
  void TearDown() override {
    SetApplicationRegistry(nullptr);
    SetSettingsMessageBoxHook(nullptr);
    SetConfigurationFileHooks({});
    SetRegistryProductIdentity("", "");
    SetProgramRegistryKeyName("Kelvor");
    host::CloseRegistryHive();
    CTempRootTest::TearDown();
  }

  // A machine as the restore finds it: settings in all three trees, a supported receiver.
  static void MakeLiveMachine(const std::string& root, BYTE marker) {
    SetBytes(root + "Machine", "MachineType", {24});
    SetBytes(root + "Machine\\Application", "MastSensorType", {3});
    SetBytes(root + "Machine\\Controls", "Gain", {marker, 2, 3});
    SetBytes(root + "Operation\\ValveCal\\GX735_01", "Other", {marker});
    SetBytes(root + "Common\\Application", "DisplayIntensity", {marker});
    SetBytes(root + "Common", "Version", {0x7A, 0x62, 0, 0});  // 25210
    WriteRegistryString(root + "Common", "Product", "Stelko");
    WriteRegistryString(root + "Common", "Manufacturer", "Quenrix Systems");
  }

  // A file written directly, for headers and tree sets a save never writes.
  void WriteConfiguration(const std::string& name, const std::string& header, const std::vector<CTreeFileKey>& keys) {
    CFileCE file(4096);
    ASSERT_TRUE(file.OpenFile(("\\" + name).c_str(), CFileCE::modeCreate | CFileCE::modeWrite));
    ASSERT_TRUE(WriteTreeFile(&file, header, keys));
    ASSERT_TRUE(file.Close());
  }

  static bool NoBackupKeys() {
    for (const char* key : {"Kelvor\\Machine_Backup_", "Kelvor\\Operation_Backup_", "Kelvor\\Common_Backup_",
                            "Kelvor_Backup_", "Other\\Machine_Backup_", "Other\\Operation_Backup_",
                            "Other\\Common_Backup_", "Other_Backup_"})
      if (RegistryKeyExists(kQuenrix + key)) return false;
    return true;
  }

  std::vector<UINT> m_messages;
};

TEST_F(ConfigurationFiles, SavedFilesRestoreIntoAnotherProgramKey) {
  MakeLiveMachine(kKelvor, 7);
  ASSERT_TRUE(SaveConfigurationFile("\\Grader.MCH", false));
  ASSERT_TRUE(SaveConfigurationFile("\\Operator.DSP", true));
  // The whole program key: no save writes one, the system's own files carry the code name.
  WriteConfiguration("All.REG", "Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210",
                     {{"Software\\Quenrix\\Kelvor", "Kelvor"}});

  HANDLE file = CreateFile("\\Grader.MCH", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::string header;
  ASSERT_TRUE(ReadTreeFileHeader(file, &header));
  CloseHandle(file);
  EXPECT_EQ(header, "Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210");

  struct Case {
    const char* file;
    int kind;
    std::vector<std::string> restored;  // trees below the program key that now hold the file's values
    std::vector<std::string> kept;      // trees that keep the target's own values
  };
  const Case cases[] = {
      {"Grader.MCH", eConfigurationMachine, {"Machine", "Operation"}, {"Common"}},
      {"Operator.DSP", eConfigurationOperator, {"Common"}, {"Machine", "Operation"}},
      {"All.REG", eConfigurationProgramKey, {"Machine", "Operation", "Common"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetProgramRegistryKeyName("Other");
    DeleteRegistryKey("Software\\Quenrix", "Other");
    MakeLiveMachine(kQuenrix + "Other\\", 9);
    SetBytes(kQuenrix + "Other\\Machine\\Controls", "OnlyBefore", {1});
    const TreeDump before = Dump(kQuenrix + "Other");

    int result = -1;
    ASSERT_TRUE(RestoreConfiguration("\\" + std::string(c.file), false, c.kind, &result));
    EXPECT_EQ(result, eRestoreSucceeded);
    for (const std::string& tree : c.restored)
      EXPECT_EQ(Dump(kQuenrix + "Other\\" + tree), Dump(kKelvor + tree)) << tree;
    for (const std::string& tree : c.kept) {
      TreeDump expected;
      for (const auto& [name, data] : before)
        if (name.rfind("\\" + tree, 0) == 0) expected[name.substr(tree.size() + 1)] = data;
      EXPECT_EQ(Dump(kQuenrix + "Other\\" + tree), expected) << tree;
    }
    EXPECT_TRUE(NoBackupKeys());
    EXPECT_TRUE(m_messages.empty());
  }
}

TEST_F(ConfigurationFiles, HeaderVersions) {
  struct Case {
    const char* header;
    LONG version;
    const char* name;
  };
  const Case cases[] = {
      {"V1.5 Machine settings", 1, ""},
      {"Quenrix Systems,Stelko,Version:25000,Grader,Left", 2, "Grader,Left"},
      {"Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210", 25210, "Grader"},
      {"Quenrix Systems,Stelko,12.00-44572,Operator,Version:13", 13, "Operator"},
      {"Quenrix Systems,Stelko,12.00-44572,Grader,Version:", 0, ""},
      {"Quenrix Systems,Stelko,12.00-44572,Grader,Version:-5", 0, ""},
      {"Quenrix Systems,Stelko,12.00-44572,Grader,Release:25210", 0, ""},
      {"Quenrix Systems,Stelko,12.00-44572,Grader", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    std::string name = "unchanged";
    EXPECT_EQ(ParseConfigurationHeader(c.header, &name), c.version) << c.header;
    EXPECT_EQ(name, c.name) << c.header;
  }
}

// Every refusal and failure ends with its result, its message and its log line, and leaves the
// live settings exactly as they were.
TEST_F(ConfigurationFiles, RefusedFilesLeaveTheSettingsAsTheyWere) {
  CTraceCapture trace;
  MakeLiveMachine(kKelvor, 7);
  const TreeDump before = Dump("Software\\Quenrix\\Kelvor");
  const std::vector<CTreeFileKey> machineTrees = {{kKelvor + "Machine", "Kelvor\\Machine"},
                                                  {kKelvor + "Operation", "Kelvor\\Operation"}};
  const std::string prefix = "Quenrix Systems,Stelko,12.00-44572,";
  WriteConfiguration("NotOperator.DSP", prefix + "Grader,Version:25210", {{kKelvor + "Common", "Kelvor\\Common"}});
  WriteConfiguration("Operator.MCH", prefix + "Operator,Version:25210", machineTrees);
  WriteConfiguration("Old.REG", prefix + "Grader,Version:12", {{"Software\\Quenrix\\Kelvor", "Kelvor"}});
  WriteConfiguration("Old.MCH", prefix + "Grader,Version:12", machineTrees);
  WriteConfiguration("Newer.MCH", prefix + "Grader,Version:25211", machineTrees);
  WriteConfiguration("Truck.MCH", prefix + "ForemansTruckSingleGPS,Version:25210", machineTrees);
  WriteConfiguration("NoOperation.MCH", prefix + "Grader,Version:25210", {machineTrees[0]});
  WriteHost("Empty.MCH");

  struct Case {
    const char* file;
    int kind;
    int result;
    std::vector<UINT> messages;
    const char* line;
  };
  const Case cases[] = {
      {"NotOperator.DSP", eConfigurationOperator, eRestoreCannotRead, {1436}, nullptr},
      {"Operator.MCH", eConfigurationMachine, eRestoreCannotRead, {1436}, nullptr},
      {"Old.REG", eConfigurationProgramKey, eRestoreNoLongerSupported, {2279},
       "Registry upgrade from version 12 is no longer supported"},
      {"Old.MCH", eConfigurationMachine, eRestoreCannotRead, {1436}, nullptr},
      {"Newer.MCH", eConfigurationMachine, eRestoreFileTooNew, {1658}, nullptr},
      {"Truck.MCH", eConfigurationMachine, eRestoreMachineNotSupported, {2979},
       "RestoreConfigurationDialog: Unable to restore configuration for foremans truck"},
      {"NoOperation.MCH", eConfigurationMachine, eRestoreCannotRead, {1436}, nullptr},
      {"Missing.MCH", eConfigurationMachine, eRestoreCannotOpen, {1436}, "Exception opening reg file <\\Missing.MCH>"},
      {"Empty.MCH", eConfigurationMachine, eRestoreCannotRead, {1436},
       "RestoreConfigurationDialog: Error reading configuration file header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    m_messages.clear();
    trace.Clear();
    int result = -1;
    EXPECT_FALSE(RestoreConfiguration("\\" + std::string(c.file), false, c.kind, &result));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(m_messages, c.messages);
    if (c.line) {
      EXPECT_TRUE(trace.Contains(c.line));
    }
    EXPECT_EQ(Dump("Software\\Quenrix\\Kelvor"), before);
    EXPECT_TRUE(NoBackupKeys());
  }
  // The foreman's-truck test is not one of the operator settings.
  WriteConfiguration("Truck.DSP", prefix + "Operator,Version:25210", {{kKelvor + "Common", "Kelvor\\Common"}});
  EXPECT_TRUE(RestoreConfiguration("\\Truck.DSP", false, eConfigurationOperator));
}

// The command line's import checks the file against the current machine's name, not its own.
TEST_F(ConfigurationFiles, ImportUsesTheCurrentMachinesName) {
  MakeLiveMachine(kKelvor, 7);
  const std::vector<CTreeFileKey> machineTrees = {{kKelvor + "Machine", "Kelvor\\Machine"},
                                                  {kKelvor + "Operation", "Kelvor\\Operation"}};
  WriteConfiguration("Truck.MCH", "Quenrix Systems,Stelko,12.00-44572,ForemansTruckSingleGPS,Version:25210",
                     machineTrees);
  int result = -1;
  EXPECT_TRUE(RestoreConfiguration("\\Truck.MCH", true, eConfigurationMachine, &result));
  EXPECT_EQ(result, eRestoreSucceeded);

  WriteConfiguration("Grader.MCH", "Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210", machineTrees);
  SetConfigurationFileHooks({[] { return std::string("ForemansTruckSingleGPS"); }, nullptr, nullptr});
  EXPECT_FALSE(RestoreConfiguration("\\Grader.MCH", true, eConfigurationMachine, &result));
  EXPECT_EQ(result, eRestoreMachineNotSupported);
  EXPECT_EQ(m_messages, std::vector<UINT>{2979});
  EXPECT_TRUE(NoBackupKeys());
}

TEST_F(ConfigurationFiles, UnsupportedReceiverRollsBackAndAnEarlierFailureKeepsItsMessage) {
  CTraceCapture trace;
  MakeLiveMachine(kKelvor, 7);
  const TreeDump before = Dump("Software\\Quenrix\\Kelvor");
  // The file's machine: mast sensor type 2 with receiver 1.
  SetProgramRegistryKeyName("Source");
  MakeLiveMachine(kQuenrix + "Source\\", 5);
  SetBytes(kQuenrix + "Source\\Machine\\GPS", "MastSensorType", {2, 0, 0, 0});
  SetBytes(kQuenrix + "Source\\Machine\\GPS", "UserSelectedReceiver", {1, 0, 0, 0});
  const std::string header = "Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210";
  WriteConfiguration("Dated.MCH", header,
                     {{kQuenrix + "Source\\Machine", "Kelvor\\Machine"},
                      {kQuenrix + "Source\\Operation", "Kelvor\\Operation"}});
  WriteConfiguration("DatedNoOperation.MCH", header, {{kQuenrix + "Source\\Machine", "Kelvor\\Machine"}});
  SetProgramRegistryKeyName("Kelvor");

  int result = -1;
  EXPECT_FALSE(RestoreConfiguration("\\Dated.MCH", false, eConfigurationMachine, &result));
  EXPECT_EQ(result, eRestoreNoLongerSupported);
  EXPECT_EQ(m_messages, std::vector<UINT>{2279});
  EXPECT_TRUE(trace.Contains("RestoreConfigurationDialog: Non-Dessek GPS is no longer supported"));
  EXPECT_EQ(Dump("Software\\Quenrix\\Kelvor"), before);

  // The Operation tree is missing: that failure's result and message stand, not the receiver's.
  m_messages.clear();
  trace.Clear();
  EXPECT_FALSE(RestoreConfiguration("\\DatedNoOperation.MCH", false, eConfigurationMachine, &result));
  EXPECT_EQ(result, eRestoreCannotRead);
  EXPECT_EQ(m_messages, std::vector<UINT>{1436});
  EXPECT_FALSE(trace.Contains("Non-Dessek"));
  EXPECT_EQ(Dump("Software\\Quenrix\\Kelvor"), before);
  EXPECT_TRUE(NoBackupKeys());
}

// A restore that fails after the first tree was replaced puts back exactly what there was,
// including a tree that did not exist before (the file's copy goes again).
TEST_F(ConfigurationFiles, RestoreFailingPartWayRestoresThePreviousSettingsExactly) {
  CTraceCapture trace;
  SetProgramRegistryKeyName("Source");
  MakeLiveMachine(kQuenrix + "Source\\", 5);
  WriteConfiguration("Grader.MCH", "Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210",
                     {{kQuenrix + "Source\\Machine", "Kelvor\\Machine"},
                      {kQuenrix + "Source\\Operation", "Kelvor\\Operation"}});
  SetProgramRegistryKeyName("Kelvor");
  MakeLiveMachine(kKelvor, 7);
  DeleteRegistryKey("Software\\Quenrix\\Kelvor", "Operation");
  const TreeDump before = Dump("Software\\Quenrix\\Kelvor");

  std::string status;
  SetConfigurationFileHooks({[] { return std::string("Grader"); }, [&](const std::string& text) { status = text; },
                             [](DWORD, EUpgradeScope scope) {
                               EXPECT_EQ(scope, eUpgradeMachine);
                               return static_cast<DWORD>(eRegistryNoVersion);
                             }});
  int result = -1;
  EXPECT_FALSE(RestoreConfiguration("\\Grader.MCH", false, eConfigurationMachine, &result));
  EXPECT_EQ(result, eRestoreCannotRead);
  EXPECT_TRUE(trace.Contains("RestoreConfigurationDialog: Error restoring configuration file (\\Grader.MCH)"));
  EXPECT_FALSE(status.empty()) << "the status window is told the restore is being cancelled";
  EXPECT_EQ(Dump("Software\\Quenrix\\Kelvor"), before);
  EXPECT_FALSE(RegistryKeyExists(kKelvor + "Operation"));
  EXPECT_TRUE(NoBackupKeys());
}

TEST_F(ConfigurationFiles, ValveCalibrationsKeepTheNewerStampPerModule) {
  // The file: module V1 with LiftLift_Left stamped 100 and LiftTilt_Lift stamped 300.
  SetProgramRegistryKeyName("Source");
  MakeLiveMachine(kQuenrix + "Source\\", 5);
  SetStamped(kQuenrix + "Source\\Operation\\ValveCal\\V1", "LiftLift_Left", 100, 1);
  SetStamped(kQuenrix + "Source\\Operation\\ValveCal\\V1", "LiftTilt_Lift", 300, 1);
  WriteConfiguration("Grader.MCH", "Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210",
                     {{kQuenrix + "Source\\Machine", "Kelvor\\Machine"},
                      {kQuenrix + "Source\\Operation", "Kelvor\\Operation"}});
  // The machine before: V1 stamped 200 and 100, and module V2 that the file does not have.
  SetProgramRegistryKeyName("Kelvor");
  MakeLiveMachine(kKelvor, 7);
  SetStamped(kKelvor + "Operation\\ValveCal\\V1", "LiftLift_Left", 200, 2);
  SetStamped(kKelvor + "Operation\\ValveCal\\V1", "LiftTilt_Lift", 100, 2);
  SetStamped(kKelvor + "Operation\\ValveCal\\V2", "LiftLift_Right", 50, 2);

  ASSERT_TRUE(RestoreConfiguration("\\Grader.MCH", false, eConfigurationMachine));
  EXPECT_EQ(GetStamp(kKelvor + "Operation\\ValveCal\\V1", "LiftLift_Left"), 200);
  EXPECT_EQ(GetBytes(kKelvor + "Operation\\ValveCal\\V1", "LiftLift_Left"), (std::vector<BYTE>{200, 0, 0, 0, 2}));
  EXPECT_EQ(GetStamp(kKelvor + "Operation\\ValveCal\\V1", "LiftTilt_Lift"), 300);
  EXPECT_EQ(GetStamp(kKelvor + "Operation\\ValveCal\\V2", "LiftLift_Right"), 50);
  EXPECT_EQ(GetBytes(kKelvor + "Machine\\Controls", "Gain"), (std::vector<BYTE>{5, 2, 3}));
  EXPECT_TRUE(NoBackupKeys());
}

TEST_F(ConfigurationFiles, UnitSettingsSurviveARestore) {
  CRegistry registry;
  registry.BuildSections(23, false);
  registry.ValidateEntries(false);
  SetApplicationRegistry(&registry);
  CKelvorRegKey* application = registry.GetCommonApplicationRegKey();

  application->SetBool(regid::CommonApplication::DemonstrationModeOn, false, eLogAlways);
  application->SetBool(regid::CommonApplication::AllowAnyValveSerialNumber, false, eLogAlways);
  application->SetByte(regid::CommonApplication::DisplayIntensity, 4, eLogAlways);
  ASSERT_TRUE(SaveConfigurationFile("\\Operator.DSP", true));
  application->SetBool(regid::CommonApplication::DemonstrationModeOn, true, eLogAlways);
  application->SetBool(regid::CommonApplication::AllowAnyValveSerialNumber, true, eLogAlways);
  application->SetByte(regid::CommonApplication::DisplayIntensity, 9, eLogAlways);

  ASSERT_TRUE(RestoreConfiguration("\\Operator.DSP", false, eConfigurationOperator));
  // Read from the registry itself: the entries' cached values were the unit's all along.
  BYTE demonstration = 0xEE, anyValve = 0xEE, intensity = 0xEE;
  const std::string path = kKelvor + "Common\\Application";
  ASSERT_TRUE(ReadRegistryBinary1(path, "DemonstrationModeOn", &demonstration));
  ASSERT_TRUE(ReadRegistryBinary1(path, "AllowAnyValveSerialNumber", &anyValve));
  ASSERT_TRUE(ReadRegistryBinary1(path, "DisplayIntensity", &intensity));
  EXPECT_EQ(demonstration, 1);
  EXPECT_EQ(anyValve, 1);
  EXPECT_EQ(intensity, 9);
}

TEST_F(ConfigurationFiles, FailedSaveKeepsTheOldFile) {
  CTraceCapture trace;
  MakeLiveMachine(kKelvor, 7);
  ASSERT_TRUE(SaveConfigurationFile("\\Grader.MCH", false));
  const std::string saved = ReadHost("Grader.MCH");
  SetConfigurationFileIdentity(std::string(1100, 'M'), "Stelko", "12.00-44572");
  EXPECT_FALSE(SaveConfigurationFile("\\Grader.MCH", false));
  EXPECT_TRUE(trace.Contains("Registry version string too long. Failed to backup."));
  EXPECT_EQ(ReadHost("Grader.MCH"), saved);

  SetConfigurationFileIdentity("Quenrix Systems", "Stelko", "12.00-44572");
  // Six values of 60000 bytes do not fit in the 256 KiB tree part.
  for (char c = 'A'; c < 'G'; ++c)
    SetBytes(kKelvor + "Machine\\Big", std::string(1, c).c_str(), std::vector<BYTE>(60000, 1));
  EXPECT_FALSE(SaveConfigurationFile("\\Grader.MCH", false));
  EXPECT_TRUE(trace.Contains("Error backing up the registry keys"));
  EXPECT_EQ(ReadHost("Grader.MCH"), saved);

  EXPECT_FALSE(SaveConfigurationFile("\\NoFolder\\Grader.MCH", false));
  EXPECT_TRUE(trace.Contains("Error opening \\NoFolder\\Grader.MCH file"));
}

// The tree part of a saved file byte by byte: markers, UTF-16 names with their zero, type and
// size, and one 0xFE after a field that ends at an odd offset.
TEST_F(ConfigurationFiles, SavedTreesKeepMarkersOnEvenOffsets) {
  SetBytes(kKelvor + "Common\\S", "BB", {7, 8, 9});
  SetBytes(kKelvor + "Common", "A", {1});
  ASSERT_TRUE(SaveConfigurationFile("\\Layout.DSP", true));
  const std::string header = "Quenrix Systems,Stelko,12.00-44572,Operator,Version:25210";

  std::vector<BYTE> expected;
  auto u16 = [&](unsigned v) {
    expected.push_back(static_cast<BYTE>(v));
    expected.push_back(static_cast<BYTE>(v >> 8));
  };
  auto u32 = [&](unsigned v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto wide = [&](const std::string& text) {
    for (char c : text) u16(static_cast<BYTE>(c));
    u16(0);
  };
  wide(header);
  const size_t treeStart = expected.size();
  u16(0x0101);  // key Kelvor\Common
  wide("Kelvor\\Common");
  u16(0x0101);  // its sub-key S
  wide("S");
  u16(0x0202);  // value BB: REG_BINARY, 3 bytes, then the pad
  wide("BB");
  u32(REG_BINARY);
  u32(3);
  expected.insert(expected.end(), {7, 8, 9, 0xFE});
  u16(0xFFFF);  // end of S
  u16(0x0202);  // value A: 1 byte, then the pad
  wide("A");
  u32(REG_BINARY);
  u32(1);
  expected.insert(expected.end(), {1, 0xFE});
  u16(0xFFFF);  // end of Kelvor\Common
  ASSERT_EQ(treeStart % 2, 0u);

  const std::string file = ReadHost("Layout.DSP");
  EXPECT_EQ(std::vector<BYTE>(file.begin(), file.end()), expected);
}

// Sub-key names of 128 characters or more are refused by the restore; 127 are read.
TEST_F(ConfigurationFiles, LongSubKeyNamesEndTheRead) {
  const std::string prefix = "Quenrix Systems,Stelko,12.00-44572,";
  const std::string source = kQuenrix + "Source\\Common";
  SetBytes(source + "\\" + std::string(127, 'k'), "V", {1});
  WriteConfiguration("Fits.DSP", prefix + "Operator,Version:25210", {{source, "Kelvor\\Common"}});
  SetBytes(source + "\\" + std::string(128, 'k'), "V", {1});
  WriteConfiguration("TooLong.DSP", prefix + "Operator,Version:25210", {{source, "Kelvor\\Common"}});
  MakeLiveMachine(kKelvor, 7);

  int result = -1;
  EXPECT_FALSE(RestoreConfiguration("\\TooLong.DSP", false, eConfigurationOperator, &result));
  EXPECT_EQ(result, eRestoreCannotRead);
  EXPECT_EQ(m_messages, std::vector<UINT>{1436});
  EXPECT_EQ(GetBytes(kKelvor + "Common\\Application", "DisplayIntensity"), std::vector<BYTE>{7});
  EXPECT_TRUE(RestoreConfiguration("\\Fits.DSP", false, eConfigurationOperator, &result));
  EXPECT_EQ(GetBytes(kKelvor + "Common\\" + std::string(127, 'k'), "V"), std::vector<BYTE>{1});
}

}  // namespace
