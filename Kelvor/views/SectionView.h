#pragma once
// CSectionView: the cross-section and profile views of the run screen, each drawn by a thread of
// its own. A view draws the design and the machine in section from the newest section that the
// navigation processor keeps in the latest-message store; it computes no section itself. While
// the view is shown it holds a subscription to its kind of section, which is what makes the
// processor build sections of that kind at all.
//
// Section coordinates (metres along the section, height times the vertical exaggeration) go into
// an integer space that stays at the origin for the whole life of the view.
//
// The concrete views (the grade program's CStandaloneCrossSectionView and its siblings) answer
// which kind of section they show, whether they share their screen, their thread and where they
// keep their view window. Everything here runs on the view's own thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"
#include "NavigationEngineLib/linework/PagedLineworkSets.h"
#include "NavigationEngineLib/processor/SectionInterval.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/GraphicalScreenPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/ThreadPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"

class CCrossSectionDesignArtist;
class CCrossSectionVehicleArtist;
class CCrossSectionVehicleWithBladeArtist;
class CGuidableLine;
class CMachinePosition;
class CMachinePositionStatus;
class CReferenceSurfaceList;
class CSectionDesignEntities;
class CVerticalGuidanceParameters;
struct CYawExtent;

// The machine facts a section view reads when it makes its machine artist.
struct SSectionViewMachine {
  int m_nMachineType = 0;
  bool m_bAngleBlade = false;
  bool m_bExcavatorKind = false;  // excavators and backhoe loaders
  bool m_bVariableAngleBoom = false;
  bool m_bConveyorAtFront = false;
  // A 3D mast (the QJ655 mast flag) that is not an excavator's mast sensor: a missing section
  // reads "Off Design".
  bool m_bOffDesignNote = false;
};
// The configured machine now.
SSectionViewMachine ReadSectionViewMachine();

class CSectionView
    : public CSubscribingObject<
          MaxRate<
              CSimpleMessage<ESimpleUIEvent, unsigned int>,
              MaxRate<
                  CSimpleMessage<EConfigurationChange, unsigned int>,
                  MaxRate<CMachinePosition,
                          MaxRate<CMachinePositionStatus,
                                  MaxRate<CGuidableLine, MaxRate<CSimpleMessage<EGraphicalSelectionMode, unsigned int>,
                                                                 MaxRate<CReferenceSurfaceList,
                                                                         MaxRate<CVerticalGuidanceParameters>>>>>>>>,
          CKelvorThreadedGraphicalDisplayWindow> {
 public:
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  using CSelectionMode = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;

  // Status modes beyond the picture (0) and the blank wait (1).
  static constexpr int kStatusNoDesign = 2;
  static constexpr int kStatusNoSection = 3;
  static constexpr int kStatusLoading = 4;
  static constexpr DWORD kWaitMs = 200;
  // Sections older than this are treated as missing. The processor makes sections at its own
  // interval, up to CSectionInterval::kMaximumMs apart, and the next one comes after the position
  // that follows that interval and after its own making: so a view keeps the last section for
  // twice the longest interval, and a loss the processor reports (an empty section) shows at once.
  static constexpr DWORD kSectionMaximumAgeMs = 2 * CSectionInterval::kMaximumMs;
  // Positions more than this old are no longer the machine's, for the pan checks.
  static constexpr DWORD kPositionMaximumAgeMs = 1000;
  // The design model that keeps no view window: the view re-centres on the origin instead.
  static constexpr int kNoSavedWorldModel = 10;

  CSectionView(HANDLE startEvent, bool lowAccuracyFollow);
  ~CSectionView() override;

  // What the concrete views answer.
  virtual bool IsCrossSectionView() const = 0;
  virtual bool IsSplitView() const = 0;
  // Writes the view window to the view's settings entry.
  virtual void SaveWorldRect() = 0;
  // The machine as it is configured now; tests give their own.
  virtual SSectionViewMachine ReadMachine() const { return ReadSectionViewMachine(); }

  // Profile views take the left half of a shared screen, cross-section views the right half.
  void GetLayout(CDisplayWindowLayout* layout) override;
  void OnSize(int width, int height) override;

  // The display-window part.
  void OnInitialise() override;
  double GetAutoPanMargin() const override { return 0.05; }
  double GetZoomMargin() const override { return 0.05; }
  double GetDefaultHalfWidth() const override;
  bool ZoomToMachine() override;
  void AutoPan(double x, double y, double direction) override;
  std::string GetStatusText(int mode) const override;

  // The module part.
  void ThreadBody() override;
  void OnFastSystemShutdown(DWORD startTick) override;
  // One pass of the display loop after its message wait; the tests call it directly.
  void RunDisplayPass();
  // What the loop does on leaving: the demand subscription goes and the view window is saved.
  void OnLeaveLoop();

  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> message) override;
  void ProcessMessage(std::shared_ptr<const CChange> message) override;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> message) override;
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> message) override;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> message) override;
  void ProcessMessage(std::shared_ptr<const CSelectionMode> message) override;
  void ProcessMessage(std::shared_ptr<const CReferenceSurfaceList> message) override;
  void ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters> message) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> message) override;
  // Only asked for so that the processor builds them; the view reads the store instead.
  void ProcessMessage(std::shared_ptr<const CCrossSectionDesignEntities> message) override;
  void ProcessMessage(std::shared_ptr<const CProfileDesignEntities> message) override;

  void UpdateStatus();
  void UpdateFromDesignEntities();
  // Fits the view around the blade and the design under its tips; true when the view was kept.
  bool AutoFitAroundBlade(int32_t minimumWidth);
  void RestoreWorldRect(const CYawExtent& world);
  void PublishMachineValid(bool valid);
  void RecreateMachineArtist();

  // Where the design artist finds the loaded linework to mark; set before the view's thread starts.
  using CLoadedLineworkSource = std::function<std::shared_ptr<const CPagedLineworkSets>()>;
  void SetLoadedLinework(CLoadedLineworkSource source) { m_loadedLinework = std::move(source); }
  const CLoadedLineworkSource& GetLoadedLineworkSource() const { return m_loadedLinework; }

  CCrossSectionVehicleArtist* GetMachineArtist() const { return m_pMachine; }
  CCrossSectionDesignArtist* GetDesignArtist() const { return m_pDesign; }
  bool IsDemandHeld() const { return m_bDemandHeld; }
  bool IsDrawingPaused() const { return m_bDrawingPaused; }
  bool IsMachineValid() const { return m_bMachineValid; }
  uint32_t GetLastSectionNumber() const { return m_nLastSection; }
  int GetDesignModel() const { return m_nDesignModel; }
  bool GetCrossSectionDirection() const { return m_bCrossSectionDirection; }

  // What the last display pass left on the screen, for readers on other threads: the status
  // mode, and the height of the blade's left tip over the design line drawn under it (metres,
  // the vertical exaggeration taken out; kNoValue with no blade or no design line under it).
  struct SShownState {
    bool m_bDrawn = false;
    int m_nStatusMode = 0;
    double m_dLeftTipOverDesign = 0;
  };
  SShownState GetShownState() const;

 protected:
  // The view window as the settings entry keeps it: minimum corner, width, height, yaw 0; all
  // five the no-value for an empty view.
  CYawExtent GetWorldExtent() const;
  TraceCategory* Trace() const;

 private:
  CCrossSectionVehicleArtist* CreateMachineArtist();
  void SetDemand(bool held);
  bool IsShownOrAttached();
  std::shared_ptr<const CSectionDesignEntities> GetNewestSection() const;
  CCrossSectionVehicleWithBladeArtist* GetBladeArtist() const;

  // The left tip's height over the design line under it, as SShownState has it.
  double LeftTipOverDesign() const;

  mutable std::mutex m_shownLock;
  SShownState m_shown;                               // under m_shownLock
  CCrossSectionVehicleArtist* m_pMachine = nullptr;  // one of the window's artists
  CCrossSectionDesignArtist* m_pDesign = nullptr;    // one of the window's artists
  std::shared_ptr<const CVerticalGuidanceParameters> m_pVerticalGuidance;
  DWORD m_dwVerticalGuidanceTick = 0;  // when m_pVerticalGuidance came
  CLoadedLineworkSource m_loadedLinework;
  SSectionViewMachine m_machine;
  int m_nDesignModel = 0;
  uint32_t m_nLastSection = 0;
  uint32_t m_nFitWidth = 0xFFFFFFFF;  // 80 % of the last automatic fit; all ones forces the first
  uint32_t m_nFitHeight = 0xFFFFFFFF;
  bool m_bDemandHeld = false;
  bool m_bDemandCross = false;  // the kind of section the demand is held for
  bool m_bMachineValid = false;
  bool m_bCrossSectionDirection = false;
  bool m_bVisible = false;
  bool m_bDrawingPaused = false;
};
