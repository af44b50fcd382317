#pragma once
// The grade program's system monitor: the shared monitor with the UI thread's times, the
// operating mode, the CPU-usage settings of Common\Application and the grade program's part of a
// system snapshot (the receivers' error logs, the settings in three forms, the diagnostics text
// and the recent program-log lines).

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kelvor/extras/CFLedController.h"
#include "ShellLib/SystemMonitorModule.h"

// What the monitor needs of the application, the machine and the settings files; each may be
// left empty, which leaves that piece out.
struct CKelvorSystemMonitorHooks {
  // The application's UI-thread times: kernel total, kernel delta, user total, user delta (ms).
  std::function<bool(DWORD*, DWORD*, DWORD*, DWORD*)> m_uiThreadTimes;
  // The operating mode 0..3 from the controls state.
  std::function<int()> m_operatingMode;
  // The machine's GNSS receivers whose error logs a snapshot collects: 0 none, 1, or 2 (dual).
  std::function<int()> m_gnssReceiverCount;
  // Publishes the GPS error-log request (kind 58, target 0, 10000 ms) and gives its identifier.
  std::function<DWORD()> m_sendGpsErrorLogRequest;
  // Rewrites the persistent settings backup.
  std::function<void()> m_backupSettings;
  // Saves the operator settings (true) or the machine configuration (false) to the path.
  std::function<bool(const std::string& path, bool operatorSettings)> m_saveConfigurationFile;
  // Writes the settings XML export to the path.
  std::function<bool(const std::string& path)> m_exportSettingsXml;
  // The diagnostics text written into a snapshot.
  std::function<std::string()> m_diagnosticsText;
  // The terrain log recorder's thread ("LoggingThread"), made and started when the monitor's
  // thread starts and ended with it.
  std::function<std::unique_ptr<CThreadedModule>()> m_makeTerrainLogging;
};

// The grade program's operating mode from the controls state: 3 when the configuration allows no
// automatic control, 0 when it is engaged, 1 when it is selected but inactive, else 2.
int QueryOperatingMode();

class CKelvorSystemMonitorModule : public CSystemMonitorModule {
 public:
  static constexpr int kCpuUsageSettingsChanged = 76;  // configuration change code
  // A snapshot stops waiting for the receivers' error logs after this long.
  static constexpr DWORD kGpsReplyTimeoutMs = 3001;
  // Result code of a request that nobody handled.
  static constexpr int kRequestNotHandled = 4;

  // Reads the CPU-usage settings at once.
  CKelvorSystemMonitorModule(HANDLE startProcessingEvent, std::string rootFolder,
                             std::unique_ptr<COperatingHoursCounterInterface> operatingHours,
                             CKelvorSystemMonitorHooks hooks);
  ~CKelvorSystemMonitorModule() override;

  using CSystemMonitorModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  // A storage-card activity's start or end (the card LED follows it); the card's insertion and
  // removal do not concern the LED. The monitor itself announces the insertion and removal when a
  // pass finds the card's folder come or gone.
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EHardwareEvent, unsigned int>> payload) override;
  void OnSubscribe() override;
  void OnUnsubscribe() override;

  bool GetUIThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta) override;
  int GetOperatingMode() override;
  void OnPeriodicCheck() override;
  void FinishSystemSnap() override;

  // A receiver's answer to the pending GPS error-log request (the CResponse handler passes the
  // request identifier and result code); answers to other requests are ignored.
  void OnGpsErrorLogResponse(DWORD requestId, int result);

  // Periods from CPUUsageReporting, CPUUsageLogPeriod and CPUUsageFramePeriod (seconds).
  void ReadCpuUsageSettings();
  void ApplyCpuUsageSettings(bool reporting, DWORD logPeriodSeconds, DWORD framePeriodSeconds);

  // A storage-card activity of a source started (3) or ended (4): the card LED follows it. Any
  // thread.
  void AnnounceCardActivity(int event, unsigned source);
  bool IsCardLedOn() const;

  bool IsTerrainLoggingRunning() const { return m_pTerrainLogging != nullptr; }
  bool IsGpsRequestPending() const { return m_bGpsRequestPending; }
  int GetExpectedGpsReplies() const { return m_nExpectedReplies; }

 private:
  static constexpr DWORD kTerrainLoggingDieMs = 3000;
  void WriteSnapshotFiles();
  void StopTerrainLogging();

  CKelvorSystemMonitorHooks m_hooks;
  bool m_bGpsRequestPending = false;
  DWORD m_dwGpsRequestId = 0;
  DWORD m_dwGpsRequestTick = 0;
  int m_nExpectedReplies = 0;
  mutable std::mutex m_ledLock;  // announcements come from any thread
  extras::CCFLedController m_cardLed;
  int m_nCardThere = -1;  // the card's folder at the last pass: 1 there, 0 gone, -1 not looked yet
  std::unique_ptr<CThreadedModule> m_pTerrainLogging;
};
