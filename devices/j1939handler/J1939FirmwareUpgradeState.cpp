#include "devices/j1939handler/J1939FirmwareUpgradeState.h"

#include "devices/j1939handler/J1939DeviceHandler.h"

CJ1939FirmwareUpgradeState::CJ1939FirmwareUpgradeState(CJ1939DeviceHandler& handler,
                                                       std::shared_ptr<const CRequest> request)
    : CJ1939StateBase(handler) {
  // The handler enters this state only for a firmware-upgrade request of its own device.
  if (auto upgrade = std::dynamic_pointer_cast<const CFirmwareUpgradeRequest>(request)) {
    m_pRequestHandler = std::make_shared<CJ1939FirmwareUpgradeRequestHandler>(
        std::move(upgrade), handler.GetSharedStack(), kStartTimeoutMs);
  }
}

CJ1939FirmwareUpgradeState::~CJ1939FirmwareUpgradeState() { m_pRequestHandler.reset(); }

int CJ1939FirmwareUpgradeState::DoPeriodicProcessing(DWORD tick) {
  if (!m_pRequestHandler || !m_pRequestHandler->ProcessPeriodic(tick)) return eNoDeviceEvent;
  m_pRequestHandler.reset();
  m_handler.ReleaseCurrentRequest();
  return eDeviceRestartEvent;
}
