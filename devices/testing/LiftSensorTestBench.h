#pragma once
// What the lift sensor handlers' tests share: a registry on a fresh hive with its sections and
// store keys, the vertical guidance keys that only the guidance library declares for real, the
// machine facts and the device handler services the handlers ask (feature states, the laser
// receiver's record), all put back when the bench goes.

#include <map>
#include <memory>
#include <string>

#include "SharedLib/app/RegistryAccessor.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/LiftSensorServices.h"
#include "settings/KeyID.h"
#include "settings/registry/Registry.h"
#include "settings/testing/SettingsTestSupport.h"

namespace testing_can {

class CLiftTestServices : public CDeviceHandlerServices {
 public:
  int GetFeatureState(int featureId) override {
    auto it = m_mapFeatures.find(featureId);
    return it == m_mapFeatures.end() ? 2 : it->second;
  }
  int GetMachineType() override { return 24; }
  bool IsTindrellEnabled() override { return false; }
  int GetRunMode() override { return 0; }
  int GetSystemTypeFlag() override { return 0; }
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int systemDevice) override {
    auto it = m_mapInfos.find(systemDevice);
    return it == m_mapInfos.end() ? nullptr : it->second;
  }
  std::map<int, int> m_mapFeatures;
  std::map<int, std::shared_ptr<const CDeviceHandlerConnectionInfo>> m_mapInfos;
};

class CLiftSensorTestBench {
 public:
  CLiftSensorTestBench();
  ~CLiftSensorTestBench();
  CLiftSensorTestBench(const CLiftSensorTestBench&) = delete;
  CLiftSensorTestBench& operator=(const CLiftSensorTestBench&) = delete;

  void SetFacts(const CLiftSensorMachineFacts& facts);
  // A store key by name (declared here when the registry does not declare it).
  void SetInt(const std::string& name, int value);
  void SetDouble(const std::string& name, double value);
  double GetDouble(const std::string& name);
  // A laser receiver of that model (6 or 28) for system device 51 or 52.
  void AddLaserReceiver(int systemDevice, int model);

  CTemporaryHive m_hive;
  CRegistry m_registry;
  std::shared_ptr<CLiftTestServices> m_pServices = std::make_shared<CLiftTestServices>();
  CLiftSensorMachineFacts m_facts;
};

}  // namespace testing_can
