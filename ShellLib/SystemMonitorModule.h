#pragma once
// The system monitor: a threaded module that wakes twice a second and looks after the program's
// health. Each turn it checks the free address space (raising the low-memory event once per
// shortage), lets the settings store free superseded values, feeds the operating-hours counter
// and measures the processor time of every threaded module and of the UI thread, which it
// reports as a thread-usage log line, as CPU-usage CAN frames for an outside diagnostic tool and
// as a CCpuLoad message. It also keeps the most recent program-log lines for system snapshots.
//
// This class knows nothing of either program; each program's subclass (the grade program's
// CKelvorSystemMonitorModule) supplies the UI thread's times, the operating mode, the settings
// and the snapshot contribution.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "devices/can/CANFrame.h"
#include "devices/can/RingBuffer.h"

namespace store {
class CAppSettings;
}

// What the monitor drives once per turn (operating mode 0..3) and saves at the fast exit and on
// destruction.
class COperatingHoursCounterInterface {
 public:
  virtual ~COperatingHoursCounterInterface() = default;
  virtual void Update(int mode) = 0;
  virtual void Save() = 0;
};

// Identifier and percentage pairs of one CPU-usage frame set, in report order.
using CpuUsagePairs = std::vector<std::pair<DWORD, DWORD>>;

// Packs the pairs four to a frame (identifier 0x18FFFF16, extended, channel 0); the last frame
// carries the rest and is twice their number long. Both values are taken modulo 256.
std::vector<CCANFrame> BuildCpuUsageFrames(const CpuUsagePairs& pairs);

// The integer part of 100 t / e + 0.5; 0 when no time has elapsed.
int CpuPercent(DWORD time, DWORD elapsed);

class CSystemMonitorModule : public CThreadedModule {
 public:
  static constexpr size_t kProgramLogRingSize = 400;
  static constexpr DWORD kTurnMs = 500;
  // Below this many bytes of free address space the program is short of memory.
  static constexpr ULONGLONG kLowMemoryBytes = 307200;
  static constexpr DWORD kReclaimTurns = 20;
  static constexpr DWORD kUIThreadNumber = 1;
  static constexpr DWORD kTotalNumber = 255;

  // The counter may be null (nothing counted). The root folder is kept for the subclass.
  CSystemMonitorModule(HANDLE startProcessingEvent, std::string rootFolder,
                       std::unique_ptr<COperatingHoursCounterInterface> operatingHours);
  ~CSystemMonitorModule() override;

  std::string GetThreadName() const override { return "SystemMonitorModule"; }
  DWORD GetThreadNumber() const override { return 24; }

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CProgramLogEntry> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  // Replies at once to every kind but the system snapshot (kind 4), which the subclass answers.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;

  void OnSubscribe() override;
  void OnUnsubscribe() override;
  void ThreadBody() override;
  void OnFastSystemShutdown(DWORD startTick) override;

  // Kernel and user times of the UI thread in ms, totals and since the previous call.
  virtual bool GetUIThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta) = 0;
  // 0 automatic engaged, 1 automatic inactive, 2 manual, 3 indicate only.
  virtual int GetOperatingMode() { return 2; }
  virtual void OnPeriodicCheck() {}
  // Writes the kept program-log lines into the snapshot staging folder and answers the pending
  // snapshot notification.
  virtual void FinishSystemSnap();

  // Periods in turns; 0 switches that output off.
  void SetPeriods(DWORD reportPeriod, DWORD logPeriod, DWORD framePeriod);
  // The same periods given in seconds (two turns a second). A period whose doubled value would
  // not fit 32 bits is clamped to the largest period that does.
  void SetCpuUsagePeriods(DWORD reportSeconds, DWORD logSeconds, DWORD frameSeconds);
  DWORD GetReportPeriod() const { return m_dwReportPeriod; }
  DWORD GetLogPeriod() const { return m_dwLogPeriod; }
  DWORD GetFramePeriod() const { return m_dwFramePeriod; }

  // One turn of the thread's loop after its wait: turn 0 starts the measurement.
  void RunTurn(DWORD turn);

  const CRingBuffer<std::shared_ptr<const CProgramLogEntry>>& GetProgramLogRing() const { return m_programLog; }
  bool IsLowMemory() const { return m_bLowMemory; }
  // Writes the kept lines oldest first to the Windows path (created anew); false when the file
  // cannot be created or a write fails or is short.
  bool WriteProgramLog(const std::string& path) const;

 protected:
  // Free address space of the process in bytes; false when it cannot be read.
  virtual bool GetAvailableVirtualMemory(ULONGLONG* bytes);
  // Kernel and user ms of a module's thread since the previous reading.
  virtual bool ReadModuleTimes(CThreadedModule& module, DWORD* kernelDelta, DWORD* userDelta);
  // Kernel and user ms of every thread of the process since the previous reading.
  virtual bool ReadProcessTimes(DWORD* totalDelta);
  // The store whose superseded values the monitor frees.
  virtual store::CAppSettings& GetSettingsStore();

  void SetPendingSnapshot(std::shared_ptr<const CTrackedNotificationMessageData> notification) {
    m_pPendingSnapshot = std::move(notification);
  }
  const std::shared_ptr<const CTrackedNotificationMessageData>& GetPendingSnapshot() const {
    return m_pPendingSnapshot;
  }
  // Handles queued messages one at a time until none is left or `limitMs` have passed.
  void DrainQueue(DWORD limitMs);

  const std::string m_strRootFolder;

 private:
  void CheckMemory();
  void ReclaimSettings();
  void StartMeasurement();
  void MeasureCpuUsage(DWORD turn);

  std::shared_ptr<const CTrackedNotificationMessageData> m_pPendingSnapshot;
  CRingBuffer<std::shared_ptr<const CProgramLogEntry>> m_programLog;

  DWORD m_dwStartTick = 0;
  DWORD m_dwLastLogTick = 0;
  DWORD m_dwLastFrameTick = 0;
  DWORD m_dwLastReportTick = 0;
  // Processor time (ms) of every measured thread since the last log line, frame set and report.
  DWORD m_dwAllSinceLog = 0;
  // Processor time (ms) of the whole process since the last log line; its readings' last total.
  DWORD m_dwProcessSinceLog = 0;
  ULONGLONG m_ullProcessTotal = 0;
  DWORD m_dwAllSinceFrame = 0;
  DWORD m_dwAllSinceReport = 0;
  DWORD m_dwUISinceLog = 0;
  DWORD m_dwUISinceFrame = 0;

  DWORD m_dwLogPeriod = 600;
  DWORD m_dwFramePeriod = 0;
  DWORD m_dwReportPeriod = 0;

  std::unique_ptr<COperatingHoursCounterInterface> m_pOperatingHours;
  LONG m_lNotedRevision = 0;
  bool m_bRevisionNoted = false;
  bool m_bLowMemory = false;
};
