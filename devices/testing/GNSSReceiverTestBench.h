#pragma once
// What the GNSS receiver tests share: a registry on a fresh hive with its sections for a machine
// type, device handler services whose machine type and connection records the test sets, and
// the GNSS machine facts; all withdrawn when the bench goes, with any antenna offset store and
// receiver-status interpreter a test set.

#include <memory>

#include "SharedLib/app/RegistryAccessor.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/GNSSReceiverMachineFacts.h"
#include "devices/testing/LiftSensorTestBench.h"
#include "settings/registry/Registry.h"
#include "settings/testing/SettingsTestSupport.h"

namespace testing_can {

// The lift tests' services with a machine type the test sets.
class CGNSSTestServices : public CLiftTestServices {
 public:
  int GetMachineType() override { return m_nMachineType; }
  int m_nMachineType = 24;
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
