/*
 * Extends the shared system monitor with callbacks from the hosting program, held in m_hooks, most
 * of which are tested before use so that a missing one skips its step or takes a fallback. A
 * snapshot notification stages files and may ask GNSS receivers for error logs; the snapshot then
 * ends through FinishSystemSnap at once, on the last reply, or on a timeout noticed by the
 * periodic check. The pending flag, request id and reply count link those paths. The periodic
 * check also drives the card LED, whose state is shared under m_ledLock.
 */
#include "Kelvor/app/KelvorSystemMonitorModule.h"

#include <filesystem>

#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/OperatingHoursMonitor.h"
#include "ShellLib/SystemSnap.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;
using CHardwareEventMessage = CSimpleMessage<EHardwareEvent, unsigned int>;

TraceHandle Line(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Plain concatenation adds no separator, so each name passed in brings its own leading backslash.
std::string StagedPath(const char* name) { return std::string(SystemSnap::kSystemSnapFolder) + name; }

// Replaces the file with the text; nothing when it cannot be written.
void WriteTextFile(const std::string& path, const std::string& text) {
  host::WriteFileSafely(path, text.data(), text.size());
}

}  // namespace

int QueryOperatingMode() {
  // Controls state kinds: 0 allowed, 3 engaged, 4 selected.
  return GetOperatingModeFromControlsState(QueryControlsState(0), QueryControlsState(3), QueryControlsState(4));
}

CKelvorSystemMonitorModule::CKelvorSystemMonitorModule(HANDLE startProcessingEvent, std::string rootFolder,
                                                       std::unique_ptr<COperatingHoursCounterInterface> operatingHours,
                                                       CKelvorSystemMonitorHooks hooks)
    : CSystemMonitorModule(startProcessingEvent, std::move(rootFolder), std::move(operatingHours)),
      m_hooks(std::move(hooks)) {
  // Reads the settings once here, so the periods do not depend on a change message arriving first.
  ReadCpuUsageSettings();
}

CKelvorSystemMonitorModule::~CKelvorSystemMonitorModule() {
  // Comes first because members are destroyed after this body, and virtual calls then no longer
  // reach this class.
  EndThreadBeforeDestruction();
  StopTerrainLogging();
}

void CKelvorSystemMonitorModule::StopTerrainLogging() {
  // Makes repeated calls harmless: both OnUnsubscribe and the destructor come through here.
  if (!m_pTerrainLogging) return;
  // Its end closes the terrain log with the last block written.
  m_pTerrainLogging->Die(kTerrainLoggingDieMs);
  m_pTerrainLogging.reset();
}

void CKelvorSystemMonitorModule::OnSubscribe() {
  CSystemMonitorModule::OnSubscribe();
  SubscribeToMessage<CConfigurationChangeMessage>(this);
  SubscribeToMessage<CHardwareEventMessage>(this);
  // The null test keeps a repeated subscription from replacing a logger that is already running.
  if (m_hooks.m_makeTerrainLogging && !m_pTerrainLogging) {
    m_pTerrainLogging = m_hooks.m_makeTerrainLogging();
    // A logger that fails to start is dropped, so a non-null pointer means a started one and
    // StopTerrainLogging never ends one that did not start.
    if (m_pTerrainLogging && !m_pTerrainLogging->Start()) m_pTerrainLogging.reset();
  }
}

void CKelvorSystemMonitorModule::OnUnsubscribe() {
  StopTerrainLogging();
  UnsubscribeFromMessage<CHardwareEventMessage>(this);
  UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
  CSystemMonitorModule::OnUnsubscribe();
}

bool CKelvorSystemMonitorModule::GetUIThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal,
                                                  DWORD* userDelta) {
  // Without the hook the result is false and the four outputs are left untouched.
  return m_hooks.m_uiThreadTimes && m_hooks.m_uiThreadTimes(kernelTotal, kernelDelta, userTotal, userDelta);
}

int CKelvorSystemMonitorModule::GetOperatingMode() {
  return m_hooks.m_operatingMode ? m_hooks.m_operatingMode() : CSystemMonitorModule::GetOperatingMode();
}

void CKelvorSystemMonitorModule::ReadCpuUsageSettings() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr;
  // With no registry or key, the periods already in force stay as they are.
  if (!key) return;
  ApplyCpuUsageSettings(key->GetBool(regid::CommonApplication::CPUUsageReporting),
                        key->GetULong(regid::CommonApplication::CPUUsageLogPeriod),
                        key->GetULong(regid::CommonApplication::CPUUsageFramePeriod));
}

void CKelvorSystemMonitorModule::ApplyCpuUsageSettings(bool reporting, DWORD logPeriodSeconds,
                                                       DWORD framePeriodSeconds) {
  // Reporting switches only the first period: true, 60, 10 passes 5, 60, 10, while false passes 0,
  // 60, 10.
  SetCpuUsagePeriods(reporting ? 5 : 0, logPeriodSeconds, framePeriodSeconds);
}

void CKelvorSystemMonitorModule::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> payload) {
  if (payload && static_cast<int>(payload->GetEvent()) == kCpuUsageSettingsChanged) ReadCpuUsageSettings();
}

void CKelvorSystemMonitorModule::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (!payload) return;
  if (payload->GetKind() != SystemSnap::kSystemSnapNotificationKind) {
    CSystemMonitorModule::ProcessMessage(payload);
    return;
  }
  const int receivers = m_hooks.m_gnssReceiverCount ? m_hooks.m_gnssReceiverCount() : 0;
  // Receivers alone are not enough; without the send hook no reply could come, so the snapshot
  // finishes without waiting.
  const bool askReceivers = receivers > 0 && m_hooks.m_sendGpsErrorLogRequest;
  if (askReceivers) {
    // At most two replies are awaited: one receiver gives 1, two give 2, and three still give 2.
    m_nExpectedReplies = receivers >= 2 ? 2 : 1;
    m_dwGpsRequestId = m_hooks.m_sendGpsErrorLogRequest();
    m_bGpsRequestPending = true;
  }
  if (m_hooks.m_backupSettings) m_hooks.m_backupSettings();
  // A newer snapshot replaces one still pending; that one is no longer answered here.
  SetPendingSnapshot(payload);
  WriteSnapshotFiles();
  if (askReceivers) {
    // The timeout counts from here, so time spent writing the files does not shorten the
    // receivers' time to answer.
    m_dwGpsRequestTick = GetCurrentTickCount();
  } else {
    FinishSystemSnap();
  }
}

void CKelvorSystemMonitorModule::WriteSnapshotFiles() {
  if (m_hooks.m_saveConfigurationFile) {
    m_hooks.m_saveConfigurationFile(StagedPath("\\Operator.dsp"), true);
    m_hooks.m_saveConfigurationFile(StagedPath("\\Machine.mch"), false);
  }
  if (m_hooks.m_exportSettingsXml) m_hooks.m_exportSettingsXml(StagedPath("\\Settings.xml"));
  // Written even without the hook, then with empty text, unlike the files above, which are
  // skipped.
  WriteTextFile(StagedPath("\\Diagnostics.txt"), m_hooks.m_diagnosticsText ? m_hooks.m_diagnosticsText() : "");
}

void CKelvorSystemMonitorModule::OnGpsErrorLogResponse(DWORD requestId, int result) {
  // Drops replies that come after the snapshot has finished, and those carrying the id of an
  // earlier request.
  if (!m_bGpsRequestPending || requestId != m_dwGpsRequestId) return;
  if (result == kRequestNotHandled) {
    WriteTraceIfEnabled(Line(1), "%s: GPS error log request was not handled", GetThreadName().c_str());
    // An unhandled request will bring no more replies, so the count goes straight to zero and the
    // snapshot finishes below.
    m_nExpectedReplies = 0;
  } else {
    --m_nExpectedReplies;
    WriteTraceIfEnabled(Line(1), "%s: Got a GPS error log response: %d", GetThreadName().c_str(), result);
  }
  // With two replies expected, the first leaves 1 and keeps waiting; the second leaves 0 and
  // finishes.
  if (m_nExpectedReplies <= 0) FinishSystemSnap();
}

void CKelvorSystemMonitorModule::ProcessMessage(std::shared_ptr<const CHardwareEventMessage> payload) {
  if (payload && (payload->m_Event == eStorageCardActivityStarted || payload->m_Event == eStorageCardActivityEnded))
    AnnounceCardActivity(payload->m_Event, payload->m_Param);
}

void CKelvorSystemMonitorModule::AnnounceCardActivity(int event, unsigned source) {
  std::lock_guard<std::mutex> guard(m_ledLock);
  m_cardLed.OnHardwareEvent(event, source);
}

bool CKelvorSystemMonitorModule::IsCardLedOn() const {
  std::lock_guard<std::mutex> guard(m_ledLock);
  return m_cardLed.IsLedOn();
}

void CKelvorSystemMonitorModule::OnPeriodicCheck() {
  // Flashing sources blink once a pass, while the card's folder is there (a path of the program's
  // own form, "\Kelvor", found below the system root).
  std::error_code noFolder;
  // The error_code overload makes a failed lookup count as no card instead of throwing.
  const bool cardThere =
      !m_strRootFolder.empty() && std::filesystem::is_directory(host::MapPath(m_strRootFolder), noFolder);
  if (cardThere) {
    std::lock_guard<std::mutex> guard(m_ledLock);
    m_cardLed.Tick();
  }
  // The first pass only learns whether the card is there; later passes tell its coming and going.
  if (m_nCardThere >= 0 && cardThere != (m_nCardThere == 1)) AnnounceStorageCardPresence(cardThere);
  // Negative means not yet known, 0 absent, 1 present. Going from -1 to 1 announces nothing; a
  // following pass without the card announces its absence and stores 0.
  m_nCardThere = cardThere ? 1 : 0;
  // Returning here must stay the last step before the timeout, since the card work above runs on
  // every pass.
  if (!m_bGpsRequestPending || GetCurrentTickCount() - m_dwGpsRequestTick < kGpsReplyTimeoutMs) return;
  WriteTraceIfEnabled(Line(3), "%s Didn't get all the expected replies to the GPS error log request",
                      GetThreadName().c_str());
  // Finishes with whatever has arrived, so a silent receiver cannot hold the snapshot open for
  // good.
  FinishSystemSnap();
}

void CKelvorSystemMonitorModule::FinishSystemSnap() {
  // Cleared before the base class finishes the snapshot, so a late reply or the next periodic pass
  // does not finish it again.
  m_bGpsRequestPending = false;
  m_nExpectedReplies = 0;
  CSystemMonitorModule::FinishSystemSnap();
}
