#include "devices/firmware/FirmwareFileCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/firmware/FirmwareUpgradeOutcome.h"
#include "devices/testing/DeviceTexts.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using namespace firmware;

constexpr CSoftwareVersion V(BYTE major, BYTE minor) { return {CSoftwareVersion::kNoBuild, major, minor}; }

TEST(FirmwareFileNames, FormsOfValidNamesAndTheirVersions) {
  struct Case {
    const char* name;
    bool valid;
    CSoftwareVersion version;
  };
  const Case cases[] = {
      {"KV_123.s", true, V(1, 23)},
      {"KV_123.S", true, V(1, 23)},
      {"KV_123.beta.s", true, V(1, 23)},
      {"KV_1234.s", false, {}},     // four version characters
      {"KV_12.s", false, {}},       // two
      {"KV_123.S.bak", false, {}},  // another extension
      {"KV_123.txt", false, {}},
      {"kv_123.s", false, {}},  // prefixes are case-sensitive
      {"KV_1a3.s", false, {}},
      {"PB_201.s", true, V(2, 1)},
      {"QJ_305.s", true, V(3, 5)},
      {"QKZN_110.s", true, V(1, 10)},
      {"QKXN_110.s", true, V(1, 10)},
      {"LOAD_123.s", true, V(1, 23)},
      {"QKZVM412.s", true, V(4, 12)},  // four letters and one more character
      {"QKXVA412.s", true, V(4, 12)},
      {"QKZV412.s", false, {}},
      {"KV755199.s", true, V(1, 99)},
      {"YF735100.s", true, V(1, 0)},
      {"ZB755001.s", true, V(0, 1)},
      {"KJMON205300.s", true, V(3, 0)},
      {"KJMON228300.s", true, V(3, 0)},
      {"KJMON206300.s", false, {}},
      {"IVRA_100.s", false, {}},  // no form admits the radio module's files
      {"XX_123.s", false, {}},
  };
  for (const Case& c : cases) {
    CSoftwareVersion version;
    EXPECT_EQ(IsValidFirmwareFileName(c.name, &version), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(version, c.version) << c.name;
    }
  }
}

TEST(FirmwareFileNames, AddressTableWithItsSilentAndUnknownAddresses) {
  struct Case {
    int address;
    std::vector<int> kinds;
    bool silent;
  };
  const Case cases[] = {
      {1, {2, 2}, false},  {4, {15}, false},    {5, {5}, false},      {9, {0}, false},      {10, {3, 3}, false},
      {25, {7, 8}, false}, {43, {7, 8}, false}, {49, {9, 10}, false}, {52, {9, 10}, false}, {68, {1}, false},
      {242, {21}, false},  {61, {}, true},      {11, {}, true},       {255, {}, true},      {200, {}, true},
      {90, {}, false},     {36, {}, false},
  };
  for (const Case& c : cases) {
    bool silent = false;
    std::vector<int> kinds;
    for (const CFirmwarePrefix& prefix : GetDevicePrefixes({c.address, false, false}, &silent)) {
      kinds.push_back(prefix.m_nKind);
    }
    EXPECT_EQ(kinds, c.kinds) << c.address;
    EXPECT_EQ(silent, c.silent) << c.address;
  }
  EXPECT_EQ(GetDevicePrefixes({50, false, true})[0].m_nKind, 11) << "a KJ228 at 49 to 52";
  EXPECT_EQ(GetDevicePrefixes({36, true, false})[0].m_nKind, 23) << "with the reference-present flag";
  EXPECT_TRUE(DeviceAcceptsKind({68, false, false}, kKindLoader));
  EXPECT_TRUE(DeviceAcceptsKind({6, false, false}, kKindSensorLoader));
  EXPECT_FALSE(DeviceAcceptsKind({30, false, false}, kKindLoader));
  EXPECT_STREQ(GetKindDisplayName(24), "KV79x");
}

// The rest of the address table, the addresses without firmware files, and the loader rows.
TEST(FirmwareFileNames, EveryAddressOfTheTableAndTheLoaders) {
  const std::pair<int, int> rows[] = {{6, 17}, {24, 13}, {26, 7},  {28, 16}, {29, 14}, {30, 6},  {33, 18}, {34, 20},
                                      {42, 7}, {51, 9},  {53, 22}, {58, 24}, {59, 25}, {60, 26}, {78, 27}};
  for (const auto& [address, kind] : rows) {
    bool silent = true;
    const std::vector<CFirmwarePrefix> prefixes = GetDevicePrefixes({address, false, false}, &silent);
    ASSERT_FALSE(prefixes.empty()) << address;
    EXPECT_EQ(prefixes[0].m_nKind, kind) << address;
    EXPECT_FALSE(silent) << address;
    EXPECT_TRUE(DeviceAcceptsKind({address, false, false}, kind)) << address;
  }
  for (int address : {14, 15,  20,  35,  38,  39,  40,  41,  44,  47,  62,  63,  64,  65, 81,
                      82, 201, 202, 203, 240, 241, 243, 244, 245, 249, 251, 252, 253, 254}) {
    bool silent = false;
    EXPECT_TRUE(GetDevicePrefixes({address, false, false}, &silent).empty()) << address;
    EXPECT_TRUE(silent) << address;
  }
  EXPECT_TRUE(DeviceAcceptsKind({26, false, false}, kKindKJ205Monitor));
  EXPECT_TRUE(DeviceAcceptsKind({50, false, false}, kKindKJ225Monitor));
  EXPECT_FALSE(DeviceAcceptsKind({50, false, true}, kKindKJ225Monitor)) << "a KJ228 takes its own monitor";
  struct Loaders {
    std::vector<int> addresses;
    std::vector<int> kinds;
  } const loaders[] = {
      {{1}, {kKindLoader}},
      {{5}, {kKindLoader}},
      {{9, 10, 68}, {kKindLoader}},
      {{4}, {kKindSensorLoader}},
      {{6, 1}, {kKindLoader, kKindSensorLoader}},
      {{30, 34}, {}},
  };
  for (const Loaders& c : loaders) {
    std::vector<CFirmwareDevice> devices;
    for (int address : c.addresses) devices.push_back({address, false, false});
    std::vector<int> kinds;
    for (const CFirmwarePrefix& prefix : GetLoaderPrefixes(devices)) kinds.push_back(prefix.m_nKind);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, c.kinds) << c.addresses[0];
  }
}

class FirmwareListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strPreviousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root.Path());
    std::filesystem::create_directories(std::filesystem::path(m_root.Path()) / "Card");
    std::filesystem::create_directories(std::filesystem::path(m_root.Path()) / "Disk" / "Firmware");
  }
  void TearDown() override { host::SetSystemRoot(m_strPreviousRoot); }
  void Put(const std::string& folder, const std::string& name) {
    std::ofstream(std::filesystem::path(m_root.Path()) / folder / name) << "S0030000FC\n";
  }
  CFirmwareListResult Build(const std::vector<int>& addresses) {
    std::vector<CFirmwareDevice> devices;
    for (int address : addresses) devices.push_back({address, false, false});
    return BuildFirmwareList(devices, "\\Disk\\Firmware", "\\Card");
  }

  host::testing::CTemporaryFolder m_root;
  std::string m_strPreviousRoot;
  CDeviceTexts m_texts;  // string 20007, the version prefix
};

TEST_F(FirmwareListTest, TheSameFileOnCardAndDiskIsOneRowPointingAtTheCard) {
  Put("Card", "KV_123.s");
  Put("Disk/Firmware", "KV_123.s");
  Put("Disk/Firmware", "KV_120.s");
  Put("Card", "KV_1234.s");
  Put("Card", "KV_123.S.bak");
  const CFirmwareListResult result = Build({9});
  ASSERT_EQ(result.m_eOutcome, CFirmwareListResult::eListed);
  ASSERT_EQ(result.m_vecEntries.size(), 2u);
  EXPECT_EQ(result.m_vecEntries[0].m_strName, "KV_120.s");
  EXPECT_FALSE(result.m_vecEntries[0].m_bFromCard);
  EXPECT_EQ(result.m_vecEntries[1].m_strPath, "\\Card\\KV_123.s");
  EXPECT_TRUE(result.m_vecEntries[1].m_bFromCard);
  EXPECT_EQ(FormatEntryName(result.m_vecEntries[1]), "KV83");
  EXPECT_EQ(result.m_vecEntries[1].m_version.Format(CSoftwareVersion::eWithPrefix), "V1.23");
}

TEST_F(FirmwareListTest, ALoaderIsListedOnceForSeveralDevicesAndExtraNameTextIsShown) {
  Put("Card", "LOAD_123.s");
  Put("Card", "KV835200.field-test.s");
  const CFirmwareListResult result = Build({1, 68});
  ASSERT_EQ(result.m_vecEntries.size(), 2u);
  EXPECT_EQ(FormatEntryName(result.m_vecEntries[0]), "KV835 (field-test)");
  EXPECT_EQ(FormatEntryName(result.m_vecEntries[1]), "Loader");
  EXPECT_EQ(result.m_vecEntries[1].m_nKind, kKindLoader);
}

TEST_F(FirmwareListTest, OutcomesAndTheAddressesThatLogNothing) {
  CTraceCapture trace;
  EXPECT_EQ(Build({9}).m_eOutcome, CFirmwareListResult::eNoValidNames);
  Put("Disk/Firmware", "KV_1234.s");
  EXPECT_EQ(Build({9}).m_eOutcome, CFirmwareListResult::eNoValidNames);
  Put("Disk/Firmware", "UW755100.s");
  EXPECT_EQ(Build({9}).m_eOutcome, CFirmwareListResult::eNoneFitting);
  EXPECT_EQ(Build({61}).m_eOutcome, CFirmwareListResult::eNoneFitting);
  EXPECT_TRUE(trace.Lines().empty()) << "address 61 has no files and logs nothing";
  EXPECT_EQ(Build({90}).m_eOutcome, CFirmwareListResult::eNoneFitting);
  EXPECT_EQ(trace.Count("ERROR - Couldn't match the CANDevice ECU 90"), 1u);
  std::filesystem::remove_all(std::filesystem::path(m_root.Path()) / "Card");
  EXPECT_EQ(Build({4}).m_vecEntries.size(), 1u) << "no card: the disk alone";
}

TEST(FirmwareUpgradeOutcome, EveryStatusHasItsTextAndLoggedOutcome) {
  struct Case {
    int status;
    UINT text;
    const char* logged;
  };
  const Case cases[] = {
      {0, 0, "successful"},
      {2, 20367, "has been cancelled"},
      {3, 20369, "The device is not responding 3"},
      {7, 20369, "The device is not responding 7"},
      {10, 20369, "The device is not responding 10"},
      {4, 0, "Upgrade request not handled"},
      {11, 20370, "Invalid firmware file"},
      {12, 20371, "Firmware file cannot be read"},
      {14, 20372, "Out of memory"},
      {15, 20375, "Multiple devices of the same type"},
      {16, 20507, "The device does not accept monitor upgrades"},
      {99, 0, "Unknown response 99"},
  };
  for (const Case& c : cases) {
    const CUpgradeOutcome outcome = GetUpgradeOutcome(c.status);
    EXPECT_EQ(outcome.m_uText, c.text) << c.status;
    EXPECT_EQ(outcome.m_strLogged, c.logged) << c.status;
  }
}

TEST(FirmwareUpgradeOutcome, DowngradeWarnings) {
  const CSoftwareVersion unknown = CSoftwareVersion::UnknownTwoPart();
  struct Case {
    CSoftwareVersion file, required, installed;
    UINT reason, fromTo;
  };
  const Case cases[] = {
      {V(1, 0), V(1, 5), V(1, 2), 20353, 20352},  // below both
      {V(1, 1), V(1, 0), V(1, 2), 20354, 20352},  // below the installed one
      {V(1, 3), V(1, 5), V(1, 2), 20355, 20352},  // below the required one
      {V(1, 5), V(1, 0), V(1, 2), 0, 20352},      // not lower
      {V(1, 0), V(1, 5), unknown, 0, 20356},      // nothing installed
  };
  for (const Case& c : cases) {
    const CVersionWarning warning = GetVersionWarning(c.file, c.required, c.installed);
    EXPECT_EQ(warning.m_uReason, c.reason);
    EXPECT_EQ(warning.m_uFromTo, c.fromTo);
    EXPECT_EQ(warning.m_strLogged.empty(), c.reason == 0);
  }
  std::string family;
  EXPECT_TRUE(GetDeviceFamily("GX735 Left", &family));
  EXPECT_EQ(family, "GX735");
  EXPECT_TRUE(GetDeviceFamily("QKZ83-Valve", &family));
  EXPECT_EQ(family, "QKZ83");
  EXPECT_FALSE(GetDeviceFamily("VJ755", &family));
  EXPECT_EQ(family, "VJ755");
}

TEST(FirmwareUpgradeOutcome, AutomaticControlEngagedUnlessItsOwnerSaysOtherwise) {
  CTraceCapture trace;
  EXPECT_TRUE(IsAutomaticControlEngaged()) << "nobody answers: taken as engaged";
  EXPECT_TRUE(trace.Contains("no owner of automatic control answers"));
  bool engaged = false;
  SetAutomaticControlEngagedQuery([&] { return engaged; });
  EXPECT_FALSE(IsAutomaticControlEngaged());
  engaged = true;
  EXPECT_TRUE(IsAutomaticControlEngaged());
  SetAutomaticControlEngagedQuery(nullptr);
}

}  // namespace
