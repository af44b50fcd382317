/*
 * Keeps what the concrete interfaces share: the positioning engine and the list of device
 * handlers, which derived classes fill through AddDeviceHandler and which stopping and record
 * collection then walk.
 */
#include "Kavren/io/ControlSystemInterface.h"

#include "Kavren/position/PositioningEngine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"

namespace kavren {

CControlSystemInterface::CControlSystemInterface(std::shared_ptr<C3DPositioningEngine> engine)
    : m_pEngine(std::move(engine)) {}

CControlSystemInterface::~CControlSystemInterface() { LeaveProxyThread(); }

void CControlSystemInterface::StopDeviceHandlers() {
  for (const auto& handler : m_vecDeviceHandlers) handler->Stop();
}

void CControlSystemInterface::CollectDeviceRecords(std::vector<CDeviceHandlerConnectionInfo>& records) const {
  // Adds to what the caller's list already holds, without clearing it.
  for (const auto& handler : m_vecDeviceHandlers) records.push_back(handler->GetConnectionInfo());
}

// The message carries a pooled copy, so the caller keeps its own container.
void CControlSystemInterface::PublishValveDrives(const CValveDriveContainer& drives) {
  (new CMessage<CValveDriveContainer>(MakePooled<CValveDriveContainer>(drives)))->PublishSynchronous();
}

}  // namespace kavren
