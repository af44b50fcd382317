#pragma once
// CKelvorNavigationProcessor ("KelvorNavigationProcessor"): the grade program's navigation
// processor. Over the design-load loop of CNavigationProcessor it turns every accepted machine
// position into guidance (the guidance cycle: the focus point, the design plane for vertical
// guidance, sections), handles the design requests, the guidable lines and their best elements,
// paged entries, configuration changes and the controls modes, and runs the avoidance-zone
// reader that follows every design change and the readers of the drawing backdrops after it.
//
// Positions are taken into the queue by the queueing rule on the publishing thread (the I/O
// manager's): while guidance is not active only one position a second gets through. That rule
// reads only an atomic snapshot the processor thread updates after every cycle and load
// (CPositionQueueGate), never the engine.
//
// What the program knows (machine facts, vertical guidance values, message boxes, the latest
// positions) comes through CNavigationProcessorServices. Exactly one instance exists; the
// application deletes and re-creates it on every configuration change.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/processor/DesignPlane.h"
#include "NavigationEngineLib/processor/HorizontalGuidance.h"
#include "NavigationEngineLib/processor/NavigationProcessor.h"
#include "NavigationEngineLib/processor/NavigationProcessorServices.h"
#include "NavigationEngineLib/processor/PositionQueueGate.h"
#include "NavigationEngineLib/processor/SectionInterval.h"
#include "SharedLib/threads/SubscribingObject.h"

class CAvoidanceZoneReaderThread;
class CCrossSectionDesignEntities;
class CDXFFileReader;
class CDesignPlaneParameters;
class CMachinePosition;
class CProfileDesignEntities;
class CValveSpeedTestDesign;

using CNavigationMessageList = MaxRate<
    CSimpleMessage<ESimpleUIEvent, unsigned int>,
    MaxRate<
        CDesignFileDetails,
        MaxRate<
            CSimpleMessage<EConfigurationChange, unsigned int>,
            MaxRate<CDXFEntities,
                    MaxRate<CAvoidanceZoneEntities,
                            MaxRate<CRemovableStorageDeviceEvent,
                                    MaxRate<CGuidableLine,
                                            MaxRate<CPagedEntry,
                                                    MaxRate<CBestElementResult,
                                                            MaxRate<CMachinePosition,
                                                                    MaxRate<CTrackedNotificationReplyMessage,
                                                                            MaxRate<CProcessPositionRequest,
                                                                                    MaxRate<CActiveProfile>>>>>>>>>>>>>;

class CKelvorNavigationProcessor : public CSubscribingObject<CNavigationMessageList, CNavigationProcessor> {
 public:
  using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

  // Controls modes, following the user-interface events.
  enum EControlsMode : int { eNormal = 0, eSetUp = 1, eValveSpeedTest = 2, eValveCalibration = 3, eBenching = 4 };

  static constexpr int kLineTypeCount = 4;
  static constexpr DWORD kValveTestPositionAgeMs = 500;

  CKelvorNavigationProcessor(HANDLE startEvent, bool has3DSensors,
                             std::shared_ptr<CNavigationProcessorServices> services);
  ~CKelvorNavigationProcessor() override;

  std::string GetThreadName() const override { return "KelvorNavigationProcessor"; }
  // The base loop, then the reader threads are stopped.
  void ThreadBody() override;

  // The queueing rule; runs on the publisher's thread.
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override;

  using CNavigationProcessor::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CDesignFileDetails> payload) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) override;
  void ProcessMessage(std::shared_ptr<const CDXFEntities> payload) override;
  void ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;
  void ProcessMessage(std::shared_ptr<const CPagedEntry> payload) override;
  void ProcessMessage(std::shared_ptr<const CBestElementResult> payload) override;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> payload) override;
  // The design hand-over: notification 0 drops the design (the reply follows once it is gone);
  // the end of notification 0 starts notification 1, whose end the design list waits for. Other
  // notifications, and the end of the processor's own notification 1, are only answered.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CProcessPositionRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CActiveProfile> payload) override;

  void OnDesignLoaded() override;
  void OnDesignLoadFinished(unsigned status) override;
  void UnloadDesign() override;
  int InitializeNavigationEngine() override;
  std::shared_ptr<CReferenceSurfaceList> GetDefaultReferenceSurfaceList() override;
  void RequestGlobalBackdrop(bool flag) override;
  void ReleaseGuidableLines() override;

  void RequestLocalBackdrop(bool flag);
  // Starts the drawing backdrop reader of a kind (0 site-wide, 1 design folder) for the files,
  // unless one of that kind runs already.
  void LoadDXFBackdrop(const std::vector<std::string>& files, int kind);
  void StartAvoidanceZoneReader(bool flag);
  // Asks the reader to end within 1000 ms and lets go of it. A reader that does not end in time
  // is parked until it does: it is never released while it runs, and its late result is dropped.
  template <typename TReader>
  void StopReaderThread(std::shared_ptr<TReader>& holder, const char* name) {
    if (holder) AnnounceReaderCardActivity(&holder, false);
    std::shared_ptr<CThreadedModule> reader = std::move(holder);
    holder.reset();
    StopReader(std::move(reader), name);
  }
  void StopAllReaders();
  // The card activity of the backdrop or avoidance zone reader that the holder keeps (the local
  // and global backdrops, the avoidance zones) starts when it starts reading and ends with its
  // result or its stop.
  void AnnounceReaderCardActivity(const void* holder, bool active) const;

  // Whether guidance counts as active now (engine, plane and elevation flags, the method).
  bool IsGuidanceActive() const;
  bool IsPositionTaken(DWORD now) { return m_gate.OfferPosition(now); }
  int GetControlsMode() const { return m_nControlsMode; }
  bool IsDesignPlaneAvailable() const { return m_bDesignPlaneAvailable; }
  const CPositionQueueGate& GetGate() const { return m_gate; }
  const CSectionInterval& GetSectionInterval() const { return m_sectionInterval; }
  const CHorizontalGuidanceCalculator& GetHorizontalGuidance() const { return m_horizontalGuidance; }
  const std::shared_ptr<CAvoidanceZoneReaderThread>& GetAvoidanceZoneReader() const { return m_pAvoidanceZoneReader; }
  const std::shared_ptr<CDXFFileReader>& GetDXFReader(int kind) const {
    return kind == 0 ? m_pGlobalDXFReader : m_pLocalDXFReader;
  }
  bool IsBackdropDone(int kind) const { return kind == 0 ? m_bGlobalBackdropDone : m_bLocalBackdropDone; }
  const CValveSpeedTestDesign* GetValveSpeedTestDesign() const { return m_pValveSpeedTestDesign.get(); }
  const std::shared_ptr<const CGuidableLine>& GetLine(int type) const { return m_aLines[type].m_pLine; }
  int GetActiveLineType() const { return m_nActiveLine; }
  const CVerticalGuidanceValues& GetGuidanceValues() const { return m_values; }
  bool IsSettingsReloadSuspended() const { return m_bSuspendSettingsReload; }
  // Readers stopped but not ended in time, kept until they end.
  size_t GetParkedReaderCount() const { return m_vecParkedReaders.size(); }

 private:
  struct CLineEntry {
    std::shared_ptr<const CGuidableLine> m_pLine;
    std::shared_ptr<CGuidableLine::CGuidanceHandle> m_pHandle;
  };

  void LoadGuidanceSettings();
  void ReloadGuidanceSettings();
  // Hands a 2D profile design the 2D bench point as its reference (none without a usable bench).
  void RefreshProfileReference();
  void OnConfigurationChange(int kind, unsigned parameter);
  void OnDesignLoadFinishedChange();
  void SetControlsMode(int mode);
  void CreateValveSpeedTestDesign(const std::shared_ptr<const CMachinePosition>& position);
  void RunGuidanceCycle(const std::shared_ptr<const CMachinePosition>& position);
  int ComputeVerticalGuidance(const CMachinePosition& position, bool usable);
  void ComputeSections(const CMachinePosition& position, bool usable, int verticalResult);
  // Horizontal guidance, reach and stationing of the position; guidance counts as active with a
  // loaded design.
  void ComputeHorizontalGuidance(const std::shared_ptr<const CMachinePosition>& position, bool usable);
  // For a road with a lift template, the blade tips' offsets from the lift break lines and their
  // plan-view markers, or their empty forms.
  void ComputeDynamicLiftOffsets();
  void PublishEmptyDynamicLiftOffsets();
  // The engine's feature entities for the layered lift in force (0 unless the working surface is
  // layered lift), published for the plan view.
  void GenerateLayeredLiftEntities();
  void UpdateGate();
  void SelectActiveLine();
  void ShowAvoidanceZoneMessages();
  void RestoreLineSelection();
  void LoadBackdropFolder(bool global, bool flag);
  bool LoadLineworkBackdrop(const std::string& folder, bool global, bool flag);
  void OnBackdropStepDone(bool global);
  void StopReader(std::shared_ptr<CThreadedModule> reader, const char* name);
  void ReapParkedReaders();
  void ReadLookAheadSettings();
  void StoreDesignValues();
  void OnDesignRequestWithoutEngine(unsigned status) override;

  const std::shared_ptr<CNavigationProcessorServices> m_pServices;
  CNavigationMachineFacts m_facts;
  CVerticalGuidanceValues m_values;
  CDesignPlaneCalculator m_designPlane;
  CHorizontalGuidanceCalculator m_horizontalGuidance;
  CPositionQueueGate m_gate;
  CSectionInterval m_sectionInterval;
  // The section records made so far, each recycled for a later position once no view or queue
  // holds it any more, so that their buffers are kept from position to position.
  static constexpr size_t kSectionRecords = 4;
  std::array<std::shared_ptr<CCrossSectionDesignEntities>, kSectionRecords> m_crossSectionRecords;
  std::array<std::shared_ptr<CProfileDesignEntities>, kSectionRecords> m_profileRecords;

  C3DCoord m_GuidancePoint{kNoValue, kNoValue, kNoValue};
  double m_dHorizontalOffset = 0;
  double m_dLayeredLiftValue = kNoValue;
  double m_dPerpendicularLift = 0;
  double m_dVerticalLift = 0;
  int m_nReferenceSurfaceID = 0;
  int m_nVerticalOffsetAppliedTo = 3;
  double m_dDefLookAheadDist = 0;
  double m_dMinLookAheadSpeed = 0;
  double m_dLookAheadOffset = 0;
  double m_dLookAheadOffsetBladeTipInset = 0;
  double m_dLookAheadOffsetBladeTipOffset = 0;
  double m_dBladeWidth = kNoValue;
  bool m_bDesignElevationAvailable = false;
  bool m_bDesignPlaneAvailable = false;
  bool m_bAutoControlsState3 = false;
  bool m_bLineSelectionRestored = false;
  bool m_b3DLinesDesign = false;
  bool m_bSuspendSettingsReload = false;
  bool m_bLocalBackdropDone = false;
  bool m_bGlobalBackdropDone = false;
  bool m_bGlobalBackdropRequested = false;
  bool m_bGlobalBackdropFlag = false;
  bool m_bLocalBackdropRequested = false;
  bool m_bLocalBackdropFlag = false;
  double m_dMaximumCircleRotationAngle = kNoValue;
  double m_dMaximumSideshiftDistance = kNoValue;
  int m_nControlsMode = eNormal;
  int m_nRoadSideSlopeMode = 0;
  int m_nAvoidanceMessageMode = 0;
  // Avoidance files in use: design-specific and site-wide, now and at the last messages.
  bool m_bDesignAvoidance = false;
  bool m_bSiteAvoidance = false;
  bool m_bPreviousDesignAvoidance = false;
  bool m_bPreviousSiteAvoidance = false;

  CLineEntry m_aLines[kLineTypeCount];
  int m_nActiveLine = 0;
  std::unique_ptr<CValveSpeedTestDesign> m_pValveSpeedTestDesign;
  std::shared_ptr<CDesignPlaneParameters> m_pValveTestPlane;
  std::shared_ptr<const CMachinePosition> m_pValveTestPosition;
  std::shared_ptr<CMachinePosition> m_pLastPosition;
  std::shared_ptr<CAvoidanceZoneReaderThread> m_pAvoidanceZoneReader;
  std::shared_ptr<CDXFFileReader> m_pGlobalDXFReader;
  std::shared_ptr<CDXFFileReader> m_pLocalDXFReader;
  std::vector<std::shared_ptr<CThreadedModule>> m_vecParkedReaders;
};
