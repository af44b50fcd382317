#pragma once
// The paving program's system monitor: the shared monitor with the CPU-load reporting of the
// Display.Application settings, and a system snapshot that asks the device handlers for their
// device list (waiting at most 5000 ms) and writes "Diagnostics.txt" beside the program log.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kavren/app/KavrenDiagnosticsFile.h"
#include "ShellLib/SystemMonitorModule.h"

namespace kavren {

// What only the application knows, for the diagnostics file; a missing hook gives nothing.
struct CKavrenSystemMonitorHooks {
  std::function<bool(DWORD*, DWORD*, DWORD*, DWORD*)> m_uiThreadTimes;
  std::function<std::string()> m_manufacturerName;
  std::function<std::string()> m_systemInformation;
  std::function<std::optional<int64_t>()> m_freeCardBytes;
  std::function<double()> m_guidanceMinutes;
  // UTC now: year, month, day, hour, minute, second.
  std::function<void(CDiagnosticsFacts*)> m_now;
};

class CKavrenSystemMonitorModule : public CSystemMonitorModule {
 public:
  static constexpr DWORD kDeviceListWaitMs = 5000;
  static constexpr LONG kSnapshotKind = 4;
  static constexpr LONG kNotHandled = 4;

  CKavrenSystemMonitorModule(HANDLE startProcessingEvent, std::string rootFolder,
                             std::unique_ptr<COperatingHoursCounterInterface> operatingHours,
                             CKavrenSystemMonitorHooks hooks);
  ~CKavrenSystemMonitorModule() override;

  bool GetUIThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta) override;
  void OnPeriodicCheck() override;
  void OnSubscribe() override;
  void OnUnsubscribe() override;

  using CSystemMonitorModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  void ProcessMessage(std::shared_ptr<const CResponse> payload) override;

  bool IsWaitingForDevices() const { return m_nAwaited > 0; }
  // The request the snapshot waits for; 0 none.
  DWORD GetPendingRequestId() const { return m_pRequest ? m_pRequest->GetId() : 0; }

 private:
  void WriteDiagnosticsAndFinish();

  CKavrenSystemMonitorHooks m_hooks;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<const CDeviceListResponse> m_pResponse;
  int m_nAwaited = 0;
  DWORD m_dwDeadline = 0;
};

}  // namespace kavren
