#pragma once
// What the GNSS receiver tests share: a registry on a fresh hive with its sections for a machine
// type, device handler services whose machine type and connection records the test sets, and
// the GNSS machine facts; all withdrawn when the bench goes.

#include <map>
#include <memory>

#include "SharedLib/app/RegistryAccessor.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/GNSSReceiverMachineFacts.h"
#include "settings/registry/Registry.h"
#include "settings/testing/SettingsTestSupport.h"

namespace testing_can {

class CGNSSTestServices : public CDeviceHandlerServices {
 public:
  int GetFeatureState(int featureId) override {
    auto it = m_mapFeatures.find(featureId);
    return it == m_mapFeatures.end() ? 2 : it->second;
  }
  int GetMachineType() override { return m_nMachineType; }
  bool IsTindrellEnabled() override { return false; }
  int GetRunMode() override { return 0; }
  int GetSystemTypeFlag() override { return 0; }
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int systemDevice) override {
    auto it = m_mapInfos.find(systemDevice);
    return it == m_mapInfos.end() ? nullptr : it->second;
  }
  int m_nMachineType = 24;
  std::map<int, int> m_mapFeatures;
  std::map<int, std::shared_ptr<const CDeviceHandlerConnectionInfo>> m_mapInfos;
};

class CGNSSReceiverTestBench {
 public:
  explicit CGNSSReceiverTestBench(int machineType = 24);
  ~CGNSSReceiverTestBench();
  CGNSSReceiverTestBench(const CGNSSReceiverTestBench&) = delete;
  CGNSSReceiverTestBench& operator=(const CGNSSReceiverTestBench&) = delete;

  // The master receiver's connection record (system device 1) with that last further value.
  void SetMasterFlags(WORD flags);

  CTemporaryHive m_hive;
  CRegistry m_registry;
  std::shared_ptr<CGNSSTestServices> m_pServices = std::make_shared<CGNSSTestServices>();
  CGNSSReceiverMachineFacts m_facts;
};

}  // namespace testing_can
