#pragma once
// The production reporting thread records what the machine does as production pass files. On
// every machine position message it takes the position of the matching moment from the position
// history (the compaction reading's time, so that a value lands where the drum measured it),
// feeds one change trigger per reported value and, when anything is due, appends time and value
// records to the current file. Every flush interval the file is closed, named and handed to a
// background job that puts it on the card, and the next file begins with its own start block.
// Finished files go to the office and the archive through the file store. Proofing runs, map
// resets, start-up and shutdown are recorded too.
//
// Everything runs on the thread itself; only the write job's status word is set from the worker.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Kelvor/bus/FileTransferPayloads.h"
#include "Kelvor/reporting/ChangeTriggers.h"
#include "Kelvor/reporting/ProductionFiles.h"
#include "NavigationEngineLib/passfile/PassFileWriter.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/AutoControlsPayloads.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/bus/payloads/ThreadPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/bus/payloads/ValvePayloads.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/threads/WriteJob.h"

class CAvoidanceZoneEntities;
class CDeviceHandlerConnectionInfo;
class CHistoryClient;
class CMachinePosition;
class CRemovableStorageDeviceEvent;
class CThreadedJob;
class CValveDriveContainer;

namespace reporting {

// What the thread asks of the program around it; an empty member takes the default named.
struct SProductionReportingServices {
  std::function<unsigned(int selector)> m_autoControlsState;  // QueryControlsState
  std::function<bool()> m_autoControlEngaged;                 // IsAutoControlActive
  std::function<double()> m_accuracyLimit;                    // metres; 0
  std::string m_strVersion;                                   // the program's version text
  std::function<std::string()> m_controlBoxSerial;            // GetControlBoxSerial
  std::function<bool(ULONGLONG bytes)> m_storageAvailable;    // IsStorageSpaceAvailable
  std::function<void(CThreadedJob* job)> m_publishJob;        // PublishThreadedJob
  CProductionFileStore::RequestPublisher m_publishRequest;    // the message bus
};

class CProductionReportingThread : public CThreadedModule, private CWriteJob::CNotify {
 public:
  // Feature mask bits.
  static constexpr DWORD kPositions = 0x1, kDesign = 0x2, kFlags = 0x4, kKZQ = 0x8, kRMV = 0x10, kFrequency = 0x20,
                         kAmplitude = 0x40, kProofing = 0x200, kTargets = 0x400, kMeasurementRange = 0x800;
  static constexpr DWORD kWaitMs = 500;
  static constexpr DWORD kCompactionFreshMs = 300;
  static constexpr ULONGLONG kLowCardBytes = 1024000;
  static constexpr ULONGLONG kFullCardBytes = 409600;

  CProductionReportingThread(HANDLE startEvent, DWORD featureMask, SProductionReportingServices services = {});
  ~CProductionReportingThread() override;

  std::string GetThreadName() const override { return "ProductionReporting"; }
  DWORD GetThreadNumber() const override { return 6; }
  void OnSubscribe() override;
  void OnUnsubscribe() override;
  void ThreadBody() override;
  void OnFastSystemShutdown(DWORD startTick) override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EInterlockState, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CValveDriveContainer> payload) override;
  void ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> payload) override;
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EFileTxCompletionStatus, LONG>> payload) override;

  // Ends the current file and opens the next; false when the file could not be completed.
  bool FlushOutput();

  // The parts of the thread body, for the loop and the tests.
  void BeginThread();
  // After each wake-up: takes up the write job's status.
  void TakeUpWriteStatus();
  void EndThread();

  CProductionFileStore& GetFiles() { return m_files; }
  const std::string& GetMachineId() const { return m_strMachineId; }
  bool IsReportingEnabled() const { return m_bReporting; }
  bool IsProofingActive() const { return m_bProofingActive; }
  bool IsFileOpen() const { return m_writer.IsOpen(); }
  DWORD GetFlushIntervalMs() const { return m_dwFlushMs; }
  DWORD GetHistoryLatency() const { return m_dwLatency; }
  // Records in the open file.
  uint32_t GetRecordCount() const { return m_writer.GetRecordCount(); }
  uint32_t GetFilePosition() const { return m_writer.GetFilePosition(); }

 private:
  void SetWriteStatus(LONG status) override { m_lWriteStatus.store(status); }

  void DefineTags();
  void RecordCycle(const CMachinePosition& message);
  void FeedPosition(const CMachinePosition& position);
  void AdvanceClock(DWORD tick);
  bool WriteTimeRecords(DWORD tick);
  bool WriteStartBlock(DWORD tick, bool run);
  bool WriteCompactorIdentity();
  bool WriteEndOfProofing();
  void TakeOverProofing();
  void ChooseMachineId();
  void OpenHistory(DWORD latency);
  void CloseHistory();
  void UpdateMapStatus();
  void UpdateAccuracy();
  void UpdateTargets();
  unsigned ControlsState(int selector) const;
  std::string ControlBoxSerialText() const;
  void UpdateControlStates();
  void UpdateAvoidance();
  void UpdateDesign();
  bool WritePlain(CPassFile::CTagValue& tag);
  bool WritePlain(CPassFile::CTagValue& tag, int32_t value);
  void OnReportingSwitched();

  const DWORD m_dwMask;
  SProductionReportingServices m_services;
  // The sink outlives the writer, whose destructor hands it what is still buffered.
  CDeferredFileDataSink m_sink;
  CPassFile::CWriter m_writer;
  CActionList m_actions;
  CProductionFileStore m_files;

  // The plain tags.
  CPassFile::CTagValue m_startup, m_shutdown, m_zwjMode, m_timeAbsolute, m_timeStep, m_week, m_reportingTime,
      m_reportingWeek, m_startProofing, m_endProofingTime, m_endProofingWeek, m_proofingOn, m_serial, m_machineIdTag,
      m_version, m_machineType, m_sensorType, m_jumpThreshold, m_mapReset;
  // The triggers.
  std::shared_ptr<CPositionChangeAction> m_left, m_right, m_leftTrack, m_rightTrack;
  std::shared_ptr<CUnsignedIntegerValueChangeAction> m_gpsMode, m_accuracy, m_validPosition, m_age, m_measurementRange,
      m_gear, m_direction, m_onGround, m_bladeOnGround, m_mapStatus, m_minimumElevation, m_avoidance, m_leftLift,
      m_rightLift, m_sideshift, m_lift, m_tilt, m_flags, m_targetKZQ, m_targetPasses, m_targetThickness;
  std::shared_ptr<CCompactionValueChangeAction> m_kzq, m_rmv, m_frequency, m_amplitude;
  std::shared_ptr<CUnicodeStringChangeAction> m_design;

  int m_nMachineType = 0;
  bool m_bCompactor = false, m_bGNSS = false;
  int m_nCompactionMode = 0;  // the intelligent-compaction mode of a compactor, else 0
  bool m_bReporting = false;
  DWORD m_dwFlushMs = 300000;
  DWORD m_dwLastFileStart = 0;  // 0: no reporting run yet
  std::atomic<LONG> m_lWriteStatus{0};
  bool m_bProofingRequested = false, m_bProofingActive = false;
  bool m_bMapResetPending = false;
  bool m_bGearKnown = false;
  bool m_bRecordsWritten = false;
  bool m_bWriteFailed = false;
  DWORD m_dwWeek = 0, m_dwTimeOfWeek = 0, m_dwClockTick = 0;
  DWORD m_dwLastWrittenTime = 0, m_dwLastWrittenWeek = 0;
  bool m_bWeekWritten = false;
  DWORD m_dwRunWeek = 0, m_dwRunTime = 0;
  std::string m_strMachineId;
  int m_nMachineIdDevice = 0;  // the device the machine ID comes from, 0 none
  CHistoryClient* m_pHistory = nullptr;
  DWORD m_dwLatency = 750;
  std::shared_ptr<const CAvoidanceZoneEntities> m_pZones;
  bool m_bLowCardReported = false;
  bool m_bWriteInline = false;  // during the fast exit
};

}  // namespace reporting
