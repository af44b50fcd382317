#include "settings/testing/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/registry/Registry.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/KeyID.h"

CTemporaryHive::CTemporaryHive() : m_previousHive(host::GetRegistryHivePath()) {
  m_folder = host::testing::MakeTemporaryFolder("settings_test");
  if (m_folder.empty()) {
    ADD_FAILURE() << "no temporary folder for the hive";
    return;
  }
  host::SetRegistryHivePath(m_folder + "/hive.db");
}

CTemporaryHive::~CTemporaryHive() {
  host::SetRegistryHivePath(m_previousHive);  // closes this hive
  if (m_folder.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(m_folder, error);
}

void SetDistanceUnitsForTest(int kind) {
  store::CKeyID<int> key;
  key.Initialise(store::GetAppSettings(), "Display.Units.Distance", store::MakeIntegerKeyAttributes(1, 0, 5));
  key.SetValue(kind, nullptr);
}
