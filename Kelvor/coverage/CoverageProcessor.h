#pragma once
// The module that records where the machine has been: while recording is on it turns each step
// of the machine into a swath and writes the swath's cells into the open grid of the selected map
// type, in slices of at most 200 ms on its own thread. It opens and closes the map through its
// file manager, starts and stops compaction recording by itself by the meter's flags, and answers
// the in-field compaction report.
//
// Positions, guidance and compaction readings are taken from the latest-message store (at most
// 1000 ms old, compaction readings 300 ms). On the compaction maps a reading with a latency of n
// ms is mapped where the drum was n ms before it came: the processor keeps a position history of
// 2n ms and takes the position and guidance of the reading's time from it. At most 15 swaths wait to be written; while
// the queue is full the position is not taken, so the next swath spans the strip (within the gap rules) and nothing is
// lost; each such pass is counted and traced.

#include <deque>
#include <memory>
#include <string>

#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/coverage/Swath.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/CompactionPayloads.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/threads/ThreadedModule.h"

class CCompactionData;
class CDesignFileDetails;
class CHistoryClient;
class CRemovableStorageDeviceEvent;
class CVerticalGuidanceParameters;
class CGuidableLine;
class CHarnikFlagsMessage;
class CMachinePositionStatus;
class COB587FlagsMessage;

// Signals the cancel event of the in-field compaction report that is running, so that its
// statistics pass stops and answers with an incomplete report; false when none is running.
// Any thread.
bool CancelCompactionReport();

class CCoverageProcessor : public CThreadedModule {
 public:
  static constexpr size_t kQueueLimit = 15;
  static constexpr DWORD kLoopMs = 100;
  static constexpr DWORD kFreshMs = 1000;
  static constexpr DWORD kCompactionFreshMs = 300;

  // Whether the machine has a position source for mapping; without one the thread does nothing.
  CCoverageProcessor(HANDLE startEvent, bool mappingCapable);
  ~CCoverageProcessor() override;

  std::string GetThreadName() const override { return "CoverageProcessor"; }
  DWORD GetThreadNumber() const override { return 17; }
  void OnSubscribe() override;
  void OnUnsubscribe() override;
  void ThreadBody() override;
  void OnFastSystemShutdown(DWORD startTick) override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) override;
  void ProcessMessage(std::shared_ptr<const CDesignFileDetails> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CHarnikFlagsMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const COB587FlagsMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;

  // One pass of the loop after its wait: the update decision, the automatic start, building a
  // swath, and writing the front of the queue (or the idle blocks).
  void Poll();
  void Reconfigure();
  void ReadSettings();
  void ResetSwathState();

  CCoverageFileManager& GetFiles() { return m_files; }
  bool IsRecording() const { return m_bRecording; }
  // Whether the position status (or a decoupled compaction reading) lets swaths be mapped now.
  bool IsMappingAllowed() const { return m_bMappingAllowed; }
  size_t GetQueueLength() const { return m_queue.size(); }
  // Passes whose position was not taken because the queue was full.
  int GetQueueFullCount() const { return m_nQueueFull; }
  // The delay of the position history registration, 0 without one.
  DWORD GetHistoryDelay() const { return m_pHistory ? m_dwHistoryDelay : 0; }
  // Whether the edges moved far enough since the previous poll for an update to be due now:
  // either edge point moved at least sqrt(threshold) across the ground. Without a previous poll's
  // position nothing is due.
  static bool HasMovedFarEnough(const C3DCoord& left, const C3DCoord& right, const C3DCoord& previousLeft,
                                const C3DCoord& previousRight, double threshold);

 private:
  void SetRecording(bool on);
  void SwitchOffIfNotOpening();
  void UpdateMappingAllowed();
  void OnMeterFlags(DWORD flags, DWORD& stored);
  void EvaluateMeterFlags(bool record);
  void RunCompactionReport();
  std::shared_ptr<const CMachinePosition> GetLatestPosition() const;
  std::shared_ptr<const CVerticalGuidanceParameters> GetLatestGuidance() const;
  void FollowLatency(DWORD latency);
  void DropHistory();
  bool IsMovementDue();
  void PrimeCutFill(DWORD now);
  void OnStorageReleased();
  int DecouplingThreshold() const;

  const bool m_bMappingCapable;
  CCoverageFileManager m_files;
  SSwathSettings m_settings;
  CSwathBuilder m_builder;
  std::deque<std::unique_ptr<SSwathRecord>> m_queue;
  int m_nMapType = 0;
  bool m_bRecording = false;
  int m_nCompactionMode = 1;
  bool m_b3DGuidanceMethod = false;  // of the settings at the last vertical offset change
  bool m_bMappingAllowed = false;
  std::shared_ptr<const CMachinePositionStatus> m_pStatus;
  std::shared_ptr<const CCompactionData> m_pCompaction;
  std::shared_ptr<const CGuidableLine> m_pLine;
  DWORD m_dwOB587Flags = 0, m_dwHarnikFlags = 0;
  DWORD m_dwLastUpdate = 0;
  std::string m_strDesign;
  int m_nQueueFull = 0;
  CHistoryClient* m_pHistory = nullptr;
  DWORD m_dwHistoryDelay = 0;
  C3DCoord m_seenLeft = CSwathBuilder::kNoPoint, m_seenRight = CSwathBuilder::kNoPoint;
  std::shared_ptr<const CVerticalGuidanceParameters> m_pGoodGuidance;
  bool m_bPriming = true;
  DWORD m_dwLastPrimingPoll = 0;
};
