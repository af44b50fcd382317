#include "Kelvor/position/TransferHexMeasureUpMachinePositionCalculator.h"

#include <string>

#include "Kelvor/machine/SettingsAccess.h"
#include "devices/j1939/ControlBoxStack.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

CTransferHexMeasureUpMachinePositionCalculator::CTransferHexMeasureUpMachinePositionCalculator(
    CCollaborators collaborators, CDeviceHandlerList* list, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
    const CStandardDeviceSetConfig& config)
    : CMachinePositionCalculator(std::move(collaborators)) {
  if (list && stack) m_links = AddTotalStationSet(config, *list, *stack, kKeyPrefix);
}

namespace {

// The temporary setting's value when it is set, else `fallback`.
BYTE TemporaryByte(const char* name, BYTE fallback) {
  store::CKeyID<int> key;
  return key.Find(store::GetAppSettings(),
                  std::string(CTransferHexMeasureUpMachinePositionCalculator::kKeyPrefix) + name)
             ? static_cast<BYTE>(key.GetValue())
             : fallback;
}

}  // namespace

CStandardDeviceSetConfig ReadTransferDeviceSetConfig() {
  CStandardDeviceSetConfig c = ReadStandardDeviceSetConfig();
  c.m_b2400MHzQWKChannel = TemporaryByte("2400MHzQWKRadioChannel", c.m_b2400MHzQWKChannel);
  c.m_b2400MHzQWKNetwork = TemporaryByte("2400MHzQWKNetworkNumber", c.m_b2400MHzQWKNetwork);
  // The set is there for the transfer alone: its devices are wanted whatever the machine's own
  // positioning uses.
  c.m_requirement = [](int) { return 2; };
  return c;
}
