#include "Kelvor/sync/FTPManager.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/sync/FTPSyncThread.h"
#include "Kelvor/sync/FTPTrace.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/units/Utilities.h"
#include "host/kernel/Event.h"

namespace FTP {

namespace {

std::string Narrow(const std::string& name) { return name.substr(0, 255); }

// The percentage part / whole in floating point, truncated; 0 for an empty whole.
int Percentage(double part, double whole) { return whole == 0 ? 0 : static_cast<int>(part * 100.0 / whole); }

}  // namespace

void UpdateProgress(int action, const std::string& name, int index, uint32_t done, uint32_t total) {
  WQX_TRACE(eTraceDebug, "UpdateProgress: Action %d, Filename %s, Index %d, Data %d/%d", action, Narrow(name).c_str(),
            index, static_cast<int>(done), static_cast<int>(total));
  auto* report = new CFTPSyncProgress;
  report->m_nAction = action;
  report->m_strName = name;
  report->m_nIndex = index;
  report->m_nBytesDone = done;
  report->m_nBytesTotal = total;
  (new CMessage<CFTPSyncProgress>(report))->Publish();
}

void UpdateError(int code) {
  WQX_TRACE(eTraceDebug, "UpdateError: Error %d", code);
  auto* report = new CFTPSyncProgress;
  report->m_nError = code;
  (new CMessage<CFTPSyncProgress>(report))->Publish();
}

void PublishTotals(int actionCount, int dataBytes) {
  auto* report = new CFTPSyncProgress;
  report->m_bTotals = true;
  report->m_nActionCount = actionCount;
  report->m_nDataBytes = dataBytes;
  (new CMessage<CFTPSyncProgress>(report))->Publish();
}

void PublishSyncUIUpdate(const std::string& text, int percentage) {
  auto* update = new CFTPSyncUIUpdate;
  update->m_strText = text;
  update->m_nPercentage = percentage;
  (new CMessage<CFTPSyncUIUpdate>(update))->Publish();
}

CWatchdogSettings ReadWatchdogSettings() {
  using MA = ESection;
  CWatchdogSettings settings;
  if (HasSettingsEntry(MA::eMachineApplication, regid::MachineApplication::WQXSyncGPRSTimeout)) {
    settings.m_dwLinkTimeout = ReadULong(MA::eMachineApplication, regid::MachineApplication::WQXSyncGPRSTimeout);
    settings.m_dwConnectTimeout = ReadULong(MA::eMachineApplication, regid::MachineApplication::WQXSyncConnectTimeout4);
    settings.m_nRetries =
        static_cast<int>(ReadULong(MA::eMachineApplication, regid::MachineApplication::WQXSyncConnectRetries));
  }
  return settings;
}

CFTPTimeout::CFTPTimeout(Event& connection, std::atomic<DWORD>* lastActivity, const std::atomic<bool>* linkUp,
                         const CWatchdogSettings& settings)
    : m_Connection(connection),
      m_pLastActivity(lastActivity),
      m_pLinkUp(linkUp),
      m_Settings(settings),
      m_nRetriesLeft(settings.m_nRetries) {
  m_pLastActivity->store(GetCurrentTickCount());
  // The retries are full and their time runs from now: ticks are compared as differences, and a
  // start of 0 would lie more than half the tick range back once the tick passes 2^31.
  m_dwLastRetryTick = m_pLastActivity->load();
}

void CFTPTimeout::OnTimeout() const {
  const DWORD now = GetCurrentTickCount();
  const DWORD lastActivity = m_pLastActivity->load();
  if (m_pLinkUp->load()) {
    // Activity since the last time-out restores every attempt.
    if (static_cast<LONG>(lastActivity - m_dwLastRetryTick) > 0) {
      m_nRetriesLeft = m_Settings.m_nRetries;
      m_dwLastRetryTick = lastActivity;
    }
    if (now - m_dwLastRetryTick <= m_Settings.m_dwConnectTimeout) return;
    --m_nRetriesLeft;
    m_dwLastRetryTick = now;
    WQX_TRACE(eTraceDebug, "TCP Timeout: RetriesLeft %d", m_nRetriesLeft);
    if (m_nRetriesLeft == 0)
      m_Connection.Cancel();
    else if (m_nRetriesLeft > 0)
      m_Connection.CloseSockets();
    return;
  }
  if (now - lastActivity <= m_Settings.m_dwLinkTimeout) return;
  WQX_TRACE(eTraceDebug, "GPRS Timeout");
  m_pLastActivity->store(now);
  m_Connection.Cancel();
}

std::string ErrorStatusText(int error, const std::string& name) {
  switch (error) {
    case 1: return LoadResourceString(5102);
    case 2: return LoadResourceString(5125);
    case 3:
    case 4: return LoadResourceString(5118);
    case 5: return LoadResourceString(5119);
    case 6: return FormatMessageFromResource(5120, {name});
    case 7: return LoadResourceString(5130);
    default: return {};
  }
}

std::string ActionStatusText(int action, const std::string& name, int index, int count, int itemPercentage,
                             bool* known) {
  static constexpr UINT kTexts[] = {0,    5126, 5103, 5106, 5104, 5127, 5105, 155,  5102, 2067,
                                    5111, 2067, 5107, 5108, 5109, 5112, 5109, 5115, 5179};
  *known = action >= 1 && action <= 18;
  if (!*known) return {};
  return FormatMessageFromResource(
      kTexts[action], {name, std::to_string(index), std::to_string(count), std::to_string(itemPercentage)});
}

CFTPManagerThread::CFTPManagerThread(HANDLE startProcessingEvent, CFTPManagerServices services)
    : CSubscribingObject(startProcessingEvent),
      m_Services(std::move(services)),
      m_hDesignUnloaded(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
  if (!m_Services.m_fnMakeRun) m_Services.m_fnMakeRun = MakeSyncRun;
  if (!m_Services.m_fnIsLinkUp) m_Services.m_fnIsLinkUp = [] { return IsRemoteAccessConnected(); };
  if (!m_Services.m_fnRegisterTimeout) m_Services.m_fnRegisterTimeout = PublishRegisterTimeout;
  if (!m_Services.m_fnPublishUI) m_Services.m_fnPublishUI = PublishSyncUIUpdate;
  if (!m_Services.m_fnWatchdogSettings) m_Services.m_fnWatchdogSettings = ReadWatchdogSettings;
}

CFTPManagerThread::~CFTPManagerThread() {
  EndThreadBeforeDestruction();
  if (m_bRunning) {
    StopTimer();
    m_Connection.Cancel();
  }
  StopTimer();
  if (m_pSyncThread) {
    m_Connection.Cancel();
    m_pSyncThread->Die(kRunEndWaitMs);
    // The run's destructor waits for a thread still inside the body; the connection outlives it.
    m_pSyncThread.reset();
  }
  CloseHandle(m_hDesignUnloaded);
}

void CFTPManagerThread::ThreadBody() {
  while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
}

void CFTPManagerThread::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (!payload) return;
  const int event = static_cast<int>(payload->m_Event);
  if (event == kStartSyncEvent && !m_bRunning) StartRun();
  if (event == kStopSyncEvent && m_bRunning) StopRun();
}

void CFTPManagerThread::StartRun() {
  // A run whose thread has not ended yet still uses the connection: no second run beside it.
  if (m_pSyncThread) {
    if (!m_pSyncThread->Die(kRunEndWaitMs)) {
      WQX_TRACE(eTraceWarning, "Previous synchronization still ending - start refused");
      return;
    }
    m_pSyncThread.reset();
  }
  if (!m_Services.m_fnMakeRun) {
    WQX_TRACE(eTraceWarning, "No synchronization run available - start refused");
    return;
  }
  m_Connection.Reset();
  ResetEvent(m_hDesignUnloaded);
  m_dwLastActivity = GetCurrentTickCount();
  m_bLinkUp = m_Services.m_fnIsLinkUp();
  UpdateProgress(eCheckingLink, {}, 0, 0, 0);
  if (!m_bLinkUp) m_Connection.Pause();
  m_pSyncThread = m_Services.m_fnMakeRun(m_Connection, &m_dwLastActivity, m_hDesignUnloaded);
  WQX_TRACE(eTraceDebug, "Starting thread: GRPSConnected %d", m_bLinkUp ? 1 : 0);
  if (!m_pSyncThread || !m_pSyncThread->Start()) {
    WQX_TRACE(eTraceWarning, "Synchronization thread could not be started");
    m_pSyncThread.reset();
    return;
  }
  m_bRunning = true;
  m_nRunDataBytes = m_nFinishedBytes = 0;
  m_nCurrentItemSize = 0;
  m_nCurrentIndex = m_nActionCount = m_nOverallPercentage = 0;
  StartTimer();
}

void CFTPManagerThread::EndRun() {
  m_Connection.Cancel();
  if (m_pSyncThread && m_pSyncThread->Die(kRunEndWaitMs)) m_pSyncThread.reset();
}

void CFTPManagerThread::StopRun() {
  WQX_TRACE(eTraceDebug, "Cancel");
  StopTimer();
  EndRun();
  m_bRunning = false;
  m_Services.m_fnPublishUI({}, 0);
}

void CFTPManagerThread::StartTimer() {
  WQX_TRACE(eTraceDebug, "StartTimer");
  m_pWatchdog =
      std::make_shared<CFTPTimeout>(m_Connection, &m_dwLastActivity, &m_bLinkUp, m_Services.m_fnWatchdogSettings());
  m_Services.m_fnRegisterTimeout(m_pWatchdog);
}

void CFTPManagerThread::StopTimer() {
  if (!m_pWatchdog) return;
  WQX_TRACE(eTraceDebug, "StopTimer");
  m_pWatchdog->Cancel();
  m_pWatchdog.reset();
}

void CFTPManagerThread::ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) {
  if (payload && m_bRunning) OnLinkEvent(static_cast<int>(payload->m_Event));
}

void CFTPManagerThread::OnLinkEvent(int value) {
  WQX_TRACE(eTraceDebug, "RASManagerEvent: %d (%s)", value,
            value == kLinkUpEvent     ? "Connected"
            : value == kLinkDownEvent ? "Disconnected"
                                      : "");
  if (m_Connection.IsCancelled()) return;
  if (value == kLinkUpEvent && !m_bLinkUp) {
    StopTimer();
    StartTimer();
    m_bLinkUp = true;
    m_Connection.Continue();
  } else if (value == kLinkDownEvent && m_bLinkUp) {
    StopTimer();
    StartTimer();
    m_bLinkUp = false;
    m_Connection.Pause();
    UpdateProgress(eCheckingLink, {}, 0, 0, 0);
  }
}

void CFTPManagerThread::ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) {
  if (!payload || !m_bRunning || payload->m_lKind != kDesignUnloaded) return;
  WQX_TRACE(eTraceDebug, "Design Unloaded");
  SetEvent(m_hDesignUnloaded);
  // A link that is down keeps the run paused; its link-up event continues it.
  if (m_bLinkUp) m_Connection.Continue();
}

void CFTPManagerThread::ProcessMessage(std::shared_ptr<const CFTPSyncProgress> payload) {
  if (payload && m_bRunning) OnProgress(*payload);
}

void CFTPManagerThread::OnProgress(const CFTPSyncProgress& report) {
  if (report.m_bTotals) {
    m_nRunDataBytes = report.m_nDataBytes;
    m_nFinishedBytes = 0;
    m_nActionCount = report.m_nActionCount;
    m_nCurrentItemSize = 0;
    m_nCurrentIndex = 0;
    return;
  }
  WQX_TRACE(eTraceDebug, "Progress Callback: Error %d, Action %d, Filename %s, Data %d/%d", report.m_nError,
            report.m_nAction, Narrow(report.m_strName).c_str(), static_cast<int>(report.m_nBytesDone),
            static_cast<int>(report.m_nBytesTotal));
  if (report.m_nIndex > m_nCurrentIndex) {
    m_nFinishedBytes += static_cast<int>(m_nCurrentItemSize);
    m_nCurrentIndex = report.m_nIndex;
    m_nCurrentItemSize = report.m_nBytesTotal;
  }
  const int itemPercentage = Percentage(report.m_nBytesDone, report.m_nBytesTotal);
  if (report.m_nAction >= eDownloading && report.m_nAction <= eDeletingRemoteFolder)
    m_nOverallPercentage = Percentage(static_cast<double>(m_nFinishedBytes) + report.m_nBytesDone, m_nRunDataBytes);
  if (report.m_nError != 0) {
    StopTimer();
    m_bRunning = false;
    EndRun();
    m_nOverallPercentage = 100;
    const std::string text = ErrorStatusText(report.m_nError, report.m_strName);
    if (!text.empty()) m_strStatus = text;
  } else {
    bool known = false;
    const std::string text =
        ActionStatusText(report.m_nAction, report.m_strName, m_nCurrentIndex, m_nActionCount, itemPercentage, &known);
    if (known) m_strStatus = text;
    if (report.m_nAction == eDesignReloaded) m_nOverallPercentage = 100;
  }
  m_Services.m_fnPublishUI(m_strStatus, m_nOverallPercentage);
}

}  // namespace FTP
