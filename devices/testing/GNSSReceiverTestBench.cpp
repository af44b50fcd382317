#include "devices/testing/GNSSReceiverTestBench.h"

namespace testing_can {

CGNSSReceiverTestBench::CGNSSReceiverTestBench(int machineType) {
  m_registry.BuildSections(static_cast<BYTE>(machineType), false);
  m_registry.ValidateEntries(false);
  SetApplicationRegistry(&m_registry);
  m_pServices->m_nMachineType = machineType;
  SetDeviceHandlerServices(m_pServices);
  SetGNSSReceiverMachineFacts([this] { return m_facts; });
}

CGNSSReceiverTestBench::~CGNSSReceiverTestBench() {
  SetGNSSReceiverStatusInterpreter(nullptr);
  SetGNSSAntennaOffsetStore(nullptr);
  SetGNSSReceiverMachineFacts(nullptr);
  SetDeviceHandlerServices(nullptr);
  SetApplicationRegistry(nullptr);
}

void CGNSSReceiverTestBench::SetMasterFlags(WORD flags) {
  auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
  info->m_awFurtherValues[2] = flags;
  m_pServices->m_mapInfos[1] = info;
}

}  // namespace testing_can
