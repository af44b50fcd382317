/*
 * Adds a diagnostics file to the shared monitor's system snapshot. A snapshot message publishes a
 * device-list request and sets a deadline; the matching response, or the first periodic check at
 * or past the deadline, writes the file and finishes the snapshot. m_nAwaited is above zero only
 * while that answer is outstanding. Facts from the rest of the program come through hooks, and an
 * empty hook is skipped.
 */
#include "Kavren/app/KavrenSystemMonitorModule.h"

#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/SystemSnap.h"
#include "host/file/FileSystem.h"

namespace kavren {

namespace {

TraceHandle Line(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

CKavrenSystemMonitorModule::CKavrenSystemMonitorModule(HANDLE startProcessingEvent, std::string rootFolder,
                                                       std::unique_ptr<COperatingHoursCounterInterface> operatingHours,
                                                       CKavrenSystemMonitorHooks hooks)
    : CSystemMonitorModule(startProcessingEvent, std::move(rootFolder), std::move(operatingHours)),
      m_hooks(std::move(hooks)) {
  const CPavingKeys& keys = GetPavingKeys();
  // With reporting off the first period is passed as 0. The settings are read only here, so this
  // class picks up a change when the module is created again.
  SetCpuUsagePeriods(keys.CPUUsageReporting.GetValue() ? 5 : 0, static_cast<DWORD>(keys.CPUUsageLogPeriod.GetValue()),
                     static_cast<DWORD>(keys.CPUUsageFramePeriod.GetValue()));
}

// The thread must end here, while the hooks and this class's overrides still exist; both are gone
// by the time the base destructor runs.
CKavrenSystemMonitorModule::~CKavrenSystemMonitorModule() { EndThreadBeforeDestruction(); }

void CKavrenSystemMonitorModule::OnSubscribe() {
  CSystemMonitorModule::OnSubscribe();
  SubscribeToMessage<CResponse>(this);
}

void CKavrenSystemMonitorModule::OnUnsubscribe() {
  UnsubscribeFromMessage<CResponse>(this);
  CSystemMonitorModule::OnUnsubscribe();
}

bool CKavrenSystemMonitorModule::GetUIThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal,
                                                  DWORD* userDelta) {
  // Without a hook this returns false and leaves the four outputs untouched.
  return m_hooks.m_uiThreadTimes && m_hooks.m_uiThreadTimes(kernelTotal, kernelDelta, userTotal, userDelta);
}

void CKavrenSystemMonitorModule::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (!payload || payload->GetKind() != kSnapshotKind) {
    CSystemMonitorModule::ProcessMessage(payload);
    return;
  }
  SetPendingSnapshot(payload);
  m_nAwaited = 1;
  m_pResponse.reset();
  auto request = std::make_shared<const CRequest>(CDeviceListResponse::kRequestKind, 0, kDeviceListWaitMs);
  // Kept because responses are matched by its id; an answer to an earlier request no longer fits.
  m_pRequest = request;
  PublishSharedRequest(request);
  m_dwDeadline = GetCurrentTickCount() + kDeviceListWaitMs;
}

void CKavrenSystemMonitorModule::ProcessMessage(std::shared_ptr<const CResponse> payload) {
  // Drops answers to other requests, and late ones, since finishing clears m_pRequest.
  if (!payload || !m_pRequest || payload->m_dwRequestId != m_pRequest->GetId() || m_nAwaited <= 0) return;
  --m_nAwaited;
  // A refusal also counts as the answer, so the file is written at once, without devices, instead
  // of at the deadline.
  if (payload->m_lStatus == kNotHandled) {
    WriteTraceIfEnabled(Line(eTraceInfo), "%s: DeviceList request was not handled", GetThreadName().c_str());
  } else {
    WriteTraceIfEnabled(Line(eTraceInfo), "%s: Got a DeviceList response: %d", GetThreadName().c_str(),
                        static_cast<int>(payload->m_lStatus));
    if (auto list = std::dynamic_pointer_cast<const CDeviceListResponse>(payload)) m_pResponse = std::move(list);
  }
  if (m_nAwaited == 0) WriteDiagnosticsAndFinish();
}

void CKavrenSystemMonitorModule::OnPeriodicCheck() {
  CSystemMonitorModule::OnPeriodicCheck();
  // The signed difference survives tick wrap-around: at tick 0xFFFFFFF0 with deadline 0x10 it is
  // -32, so not yet due.
  if (m_nAwaited > 0 && static_cast<int32_t>(GetCurrentTickCount() - m_dwDeadline) >= 0) WriteDiagnosticsAndFinish();
}

void CKavrenSystemMonitorModule::WriteDiagnosticsAndFinish() {
  CDiagnosticsFacts facts;
  if (m_pResponse) facts.m_devices = m_pResponse->m_devices;
  // Clearing the wait state after copying the devices keeps a late response or the next check from
  // finishing the same snapshot twice.
  m_pRequest.reset();
  m_pResponse.reset();
  m_nAwaited = 0;
  if (m_hooks.m_now) m_hooks.m_now(&facts);
  if (m_hooks.m_manufacturerName) facts.m_strManufacturer = m_hooks.m_manufacturerName();
  if (m_hooks.m_systemInformation) facts.m_strSystemInformation = m_hooks.m_systemInformation();
  if (m_hooks.m_freeCardBytes) facts.m_freeCardBytes = m_hooks.m_freeCardBytes();
  if (m_hooks.m_guidanceMinutes) facts.m_dGuidanceMinutes = m_hooks.m_guidanceMinutes();
  const CPavingKeys& keys = GetPavingKeys();
  facts.m_nMachineType = keys.MachineType.GetValue();
  facts.m_strMachineName = keys.MachineName.GetValue();
  facts.m_nLightbarType = keys.LightbarType.GetValue();
  const std::string text = BuildDiagnosticsText(facts);
  // A file that cannot be written leaves the snapshot without it; the snapshot is still answered.
  host::WriteFileSafely(std::string(SystemSnap::kSystemSnapFolder) + "\\Diagnostics.txt", text.data(), text.size());
  FinishSystemSnap();
}

}  // namespace kavren
