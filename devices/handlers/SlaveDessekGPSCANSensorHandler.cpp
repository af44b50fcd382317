/*
 * Keeps the slave receiver's mount in step with the mast position and takes it in and out of
 * static measuring. The mount is read from the registry on construction and again on change 1.
 * Going static takes two steps: OnMeasureUpMode sets the new function instance bits, then change
 * 45 triggers the restart. Going kinematic restores the bits and restarts in one call.
 */
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DimensionsSection.h"

CSlaveDessekGPSCANSensorHandler::CSlaveDessekGPSCANSensorHandler(CJ1939_ControlBoxHandlerStack& port,
                                                                 unsigned functionInstanceBits, DWORD noDataTimeoutMs,
                                                                 DataCallback callback, bool acceptAlternativeName)
    : CDessekGPSCANSensorHandler(port, functionInstanceBits, noDataTimeoutMs, std::move(callback),
                                 acceptAlternativeName, MakeReceiverInfo(false)) {
  ApplyMount(ReadMount());
}

int32_t CSlaveDessekGPSCANSensorHandler::ReadMount() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* dimensions = registry ? registry->GetDimensionsRegKey() : nullptr;
  // Without a registry or section the location is 0, which gives the right mount.
  const BYTE location = dimensions ? dimensions->GetByte(regid::Dimensions::CurrentMastMountingLocation) : 0;
  return location == 6 ? eMountCentre : eMountRight;
}

void CSlaveDessekGPSCANSensorHandler::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) {
  if (!change) return;
  const int code = static_cast<int>(change->m_Event);
  if (code == 1) {
    ApplyMount(ReadMount());
    // Published after the new mount is applied, so that listeners get the current one.
    PublishDeviceHandlerConnectionInfo();
    return;
  }
  if (code == kGoStaticChange) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s: Slave going static",
                        GetLogName().c_str());
    StartManualRestart();
    return;
  }
  CDessekGPSCANSensorHandler::ProcessMessage(change);
}

void CSlaveDessekGPSCANSensorHandler::OnMeasureUpMode(const CGNSSMeasureUpRequest& request) {
  const TraceHandle info{GetDefaultTraceCategory(), eTraceInfo};
  if (request.m_eMode == CGNSSMeasureUpRequest::eStatic) {
    WriteTraceIfEnabled(info, "%s: Slave prepared for static mode - Set fn instance mask to %d", GetLogName().c_str(),
                        static_cast<int>(request.m_uFunctionInstanceBits));
    // No restart here: the bits are in place by the time change 45 restarts the receiver.
    m_nStaticMeasureUp = 1;
    SetFunctionInstanceBits(request.m_uFunctionInstanceBits);
    m_uCurrentFunctionInstanceBits = request.m_uFunctionInstanceBits;
    return;
  }
  WriteTraceIfEnabled(info, "%s: Sending request to go kinematic - Restore fn instance mask to %d",
                      GetLogName().c_str(), static_cast<int>(m_uInitialFunctionInstanceBits));
  m_nStaticMeasureUp = 0;
  // Restored before the restart, so that the receiver comes back under its initial bits.
  RestoreInitialFunctionInstanceBits();
  StartManualRestart();
}
