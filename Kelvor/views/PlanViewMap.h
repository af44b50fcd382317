#pragma once
// CPlanViewMap: the run screen's map, a top view of the design, the background drawings and
// linework, the avoidance zones, the guidance lines, the laser plane and the machine symbol,
// drawn around the machine by a thread of its own ("PlanViewMap"). Everything it draws arrives
// over the bus and is handled on that thread; the canvas and the artists exist only there,
// between InitialiseCanvas and the end of the thread.
//
// One integer space is shared by all the artists. New data that the space cannot hold moves it
// (ChangeIntegerSpace keeps the same world area on the screen); data that cannot share one space
// with what is drawn already is logged and left out, and the design case shows status mode 5.
//
// A machine position older than kStalePositionMs hides the symbol and stops the following, so a
// stalled position source never leaves a machine standing on the map as if it were current.
//
// The paving program's plan view (Kavren/guidance/PlanViewMap.h) is another map: it draws the total
// station and a scale bar, turns in quarter turns, is lent to dialogs and keeps its view across
// runs; this one draws avoidance zones, coverage points and the laser plane. Both are threaded
// display windows of ShellLib/runscreen.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/GraphicalScreenPayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/PagingPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/ThreadPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/numeric/WorldRect.h"
#include "host/kernel/Sync.h"

class CAvoidanceZoneEntities;
class CAvoidanceZonesArtist;
class CDXFBackdropArtist;
class CDXFEntities;
class CGraphicalGuidanceArtist;
class CGraphicalScreenRepaintMessage;
class CGraphicalScreenWindowMessage;
class CGraphicalSelectionArtist;
class CLaserArtist;
class CMachinePosition;
class CMachinePositionStatus;
class CNamedAlignmentArtist;
class CPagedLineworkArtist;
class CPagingSchemeMessage;
class CSharedWorldPoint;
class CPlanViewDesignArtist;
class CPlanViewDesignEntities;
class CPlanViewGuidanceElementArtist;
class CPlanViewVehicleArtist;
class CPruenLLArtist;
class CCoverageArtist;
class CCoverageLegendArtist;
class CCursorPosition;
class CGuidableGraphicalEntityList;
class CLineworkStream;
class CNamedAlignmentCollection;
class CNamedAlignmentEntities;
class CPagedLineworkEntities;
struct CLineworkSelection;

// What placed the integer space; the names are those the space change logs.
enum EIntegerSpaceDefiner : int32_t {
  eDefinerGlobalLineworkPaging = 0,
  eDefinerLocalLineworkPaging = 1,
  eDefinerDesignPaging = 2,
  eDefinerMachinePosition = 3,
  eDefinerGlobalDXF = 4,
  eDefinerLocalDXF = 5,
  eDefinerAvoidance = 6,
  eDefinerPlanViewEntities = 7,
  eDefinerUndefined = 8,
};
const char* GetIntegerSpaceDefinerName(int32_t definer);

// Outcomes of placing new data into the integer space.
enum class EFitResult { eFits, eFitsAfterChange, eDoesNotFit };

// The machine facts the view reads when it starts.
struct SPlanViewMachine {
  int m_nMachineType = 0;
  bool m_bHas3DSensor = false;
  bool m_bTotalStation = false;
  int m_nTotalStationKind = 0;
};
// The configured machine now (from the machine configuration).
SPlanViewMachine ReadPlanViewMachine();
// Whether the machine type has a plan-view symbol (23 to 39 except 35).
bool HasPlanViewSymbol(int machineType);

// What the program gives the map from above: the main window's message box for other threads and
// the linework reader's output queue. Either may be null: a box is then logged, and no linework
// entries arrive. A box carries its identifier, so that the main window shows one box of each
// however often the cause comes again.
struct SPlanViewMapHooks {
  std::function<void(const std::string& title, const std::string& text, const std::string& whatToDo, LONG id)>
      m_messageBox;
  std::function<std::shared_ptr<const CPagedLineworkEntities>()> m_nextLineworkEntry;
  // The named alignments; null: the process's collection.
  CNamedAlignmentCollection* m_pNamedAlignments = nullptr;
  // Makes the artist of the recorded points (a foreground artist the map owns); null: none.
  std::function<CNonThreadedArtist*(CCanvasUnion* canvas, TraceCategory* trace)> m_makePointArtist;
};

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CDeviceConfigurationChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
using CSimpleUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CGraphicalSelectionModeMessage = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;

class CPlanViewMap
    : public CSubscribingObject<
          MaxRate<
              CConfigurationChange,
              MaxRate<
                  CDeviceConfigurationChange,
                  MaxRate<
                      CSimpleUIEvent,
                      MaxRate<
                          CPlanViewDesignEntities,
                          MaxRate<
                              CDXFEntities,
                              MaxRate<
                                  CMachinePosition,
                                  MaxRate<
                                      CMachinePositionStatus,
                                      MaxRate<
                                          CCursorPosition,
                                          MaxRate<
                                              CAvoidanceZoneEntities,
                                              MaxRate<
                                                  CPagingSchemeMessage,
                                                  MaxRate<
                                                      CLineworkStream,
                                                      MaxRate<
                                                          CGraphicalScreenWindowMessage,
                                                          MaxRate<CGraphicalScreenRepaintMessage,
                                                                  MaxRate<CGraphicalSelectionModeMessage>>>>>>>>>>>>>>,
          CKelvorThreadedGraphicalDisplayWindow> {
 public:
  static constexpr DWORD kCycleMs = 200;
  static constexpr DWORD kStalePositionMs = 2000;
  // The age up to which ZoomToMachine and the selection cursor take a position.
  static constexpr DWORD kRecentPositionMs = 1000;
  static constexpr int kStatusSiteTooLarge = 5;
  static constexpr int kStatusNo3DSensor = 6;
  // Integer units per world unit.
  static constexpr double kUnitsPerWorldUnit = 10000;
  // Display cycles with the machine outside the integer space before the space may move.
  static constexpr int kOutOfRangeCycles = 5;
  // Element ids with a meaning of their own.
  static constexpr int32_t kNoElement = 0x7FFFFFFF;
  static constexpr int32_t kNoElementID = 0x7FFFFFFE;
  static constexpr int32_t k3DLineElement = 0x7FFFFFFD;
  // Source kinds of guidable lists (their set kinds).
  static constexpr int kSourceGlobalDXF = 0;
  static constexpr int kSourceLocalDXF = 1;
  static constexpr int kSourceDesign = 2;
  static constexpr int kSourceLocalPages = 6;
  static constexpr int kSourceGlobalPages = 7;
  static constexpr int kSourceStreamed = 8;
  static constexpr int kSourceSecondLocalPages = 9;

  CPlanViewMap(HANDLE startEvent, bool lowAccuracyFollow, const SPlanViewMachine& machine = ReadPlanViewMachine(),
               SPlanViewMapHooks hooks = {});
  ~CPlanViewMap() override;

  std::string GetThreadName() const override { return "PlanViewMap"; }
  DWORD GetThreadNumber() const override { return 9; }
  void GetLayout(CDisplayWindowLayout* layout) override { layout->m_nKind = eLayoutFirstFilling; }
  void OnSize(int width, int height) override;

  void OnInitialise() override;
  bool ToggleDisplayOption() override;
  double GetAutoPanMargin() const override { return m_dAutoPanMargin; }
  double GetZoomMargin() const override { return 0.05; }
  double GetDefaultHalfWidth() const override { return 25.0; }
  bool ZoomToMachine() override;
  double GetAutoPanLookahead() const override { return m_dAutoPanLookahead; }
  std::string GetStatusText(int mode) const override;
  void UpdateAutoPanSuspension(const CPanCheckPosition* position) override;
  using CKelvorThreadedGraphicalDisplayWindow::UpdateAutoPanSuspension;

  void ThreadBody() override;
  void OnFastSystemShutdown(DWORD startTick) override;
  // Runs the key-state hook on the publishing thread, then queues.
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override;

  // One pass of the display loop after its wait (steps 3 and 4): named alignments, one linework
  // reader entry or the pending cursor position; true when a linework entry was taken.
  bool RunIntakeStep();
  // One display cycle's drawing part (step 6 of the loop); the tests call it directly.
  void RunDisplayStep();

  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CConfigurationChange> message) override;
  void ProcessMessage(std::shared_ptr<const CDeviceConfigurationChange> message) override;
  void ProcessMessage(std::shared_ptr<const CSimpleUIEvent> message) override;
  void ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> message) override;
  void ProcessMessage(std::shared_ptr<const CDXFEntities> message) override;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> message) override;
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> message) override;
  void ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> message) override;
  void ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> message) override;
  void ProcessMessage(std::shared_ptr<const CLineworkStream> message) override;
  void ProcessMessage(std::shared_ptr<const CCursorPosition> message) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage> message) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenRepaintMessage> message) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalSelectionModeMessage> message) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;

  // Integer space management.
  EFitResult FitIntoIntegerSpace(const CWorldRect& world, int32_t definer);
  void ChangeIntegerSpace(int32_t definer, const CIntegerSpace& space);
  // Drops the selection and the guided line that came from this source kind.
  void ForgetSource(int sourceKind);
  // A linework reader entry: merged when its scheme is still current, else discarded.
  void ProcessLineworkEntry(const std::shared_ptr<const CPagedLineworkEntities>& entry);
  // Takes one changed named alignment of the collection per call.
  void ApplyNamedAlignmentChanges();

  // Navigation.
  // The key-state hook: counts zoom keys and notes long presses (any thread, under the key lock).
  void SetKeyState(unsigned int event);
  void ZoomInPending();
  void ZoomOutPending();
  bool ZoomToPoint(double x, double y);
  bool SetRotationForMachineHeading(double heading);
  void RotateAroundMachine(double heading, double x, double y);

  // Selection modes.
  void StartSelection(int mode, unsigned int parameter);
  void EndSelection(unsigned int parameter);
  void EndCoverageCursor();
  bool IsCoverageCursorPossible() const;
  // The nearest line to the integer point over the five sources; empty when none is near.
  CLineworkSelection PickNearest(const CIntegerPoint& point);
  virtual void UpdateSelectionCursor();
  virtual void UpdateSelectionLabel();
  virtual void SetCoverageVisible(bool shown);

  void SaveView();
  void RestoreSavedView();
  void RecreateVehicleArtist();

  int32_t GetDefiner() const { return m_nDefiner; }
  bool IsSiteTooLarge() const { return m_bSiteTooLarge; }
  bool IsMachineOutOfRange() const { return m_bMachineOutOfRange; }
  int GetOutOfRangeCount() const { return m_nOutOfRangeCount; }
  bool HasPendingDesignEntities() const { return m_pPendingDesign != nullptr; }
  bool IsMachineShown() const;
  bool IsSelectionActive() const { return m_bSelectionActive; }
  int GetSelectionMode() const { return m_nSelectionMode; }
  const CGuidableGraphicalEntityList* GetSelectedList() const;
  bool HasPendingCursorPosition() const { return m_pPendingCursor != nullptr; }
  int GetPendingZoomSteps() const;
  static int GetShownCoverageLayer();
  static void SetShownCoverageLayer(int layer);
  CPlanViewVehicleArtist* GetVehicleArtist() const { return m_pVehicle; }
  CPlanViewDesignArtist* GetDesignArtist() const { return m_pDesign; }
  CDXFBackdropArtist* GetBackdropArtist() const { return m_pBackdrop; }
  CAvoidanceZonesArtist* GetZonesArtist() const { return m_pZones; }
  CGraphicalSelectionArtist* GetSelectionArtist() const { return m_pSelection; }
  CGraphicalGuidanceArtist* GetGuidanceArtist() const { return m_pGuidance; }
  CPagedLineworkArtist* GetLineworkArtist() const { return m_pLinework; }
  CNamedAlignmentArtist* GetNamedAlignmentArtist() const { return m_pNamedAlignment; }
  CPlanViewGuidanceElementArtist* GetGuidanceElementArtist() const { return m_pGuidanceElement; }
  CPruenLLArtist* GetPruenLLArtist() const { return m_pPruenLL; }
  CLaserArtist* GetLaserArtist() const { return m_pLaser; }
  CCoverageArtist* GetCoverageArtist(int layer) const { return m_apCoverage[layer]; }
  CCoverageLegendArtist* GetLegendArtist() const { return m_pLegend; }

  // What the last display step left on the screen, for readers on other threads: whether the
  // machine symbol is shown, the left blade tip of the position it is drawn at and the centre of the visible
  // world rectangle (world units). Nothing drawn yet: m_bDrawn false.
  struct SShownState {
    bool m_bDrawn = false;
    bool m_bMachineShown = false;
    double m_dSymbolX = 0, m_dSymbolY = 0;
    double m_dCentreX = 0, m_dCentreY = 0;
  };
  SShownState GetShownState() const;

 protected:
  // The newest position when it is at most maxAgeMs old, else null.
  std::shared_ptr<const CMachinePosition> RecentPosition(DWORD maxAgeMs) const;

 private:
  bool SetDesignEntities(const std::shared_ptr<const CPlanViewDesignEntities>& entities);
  // Picks the design line through the point and confirms it, as the operator did before.
  void ReselectDesignLine(double x, double y);
  // Hands a line picked from the linework (or a named alignment) to the guidance artist and tells
  // the program.
  void SelectLineworkLine(CLineworkSelection& selection, bool namedAlignment = false);
  bool LineworkSelectionAllowed() const;
  void HandleNavigationEvent(unsigned int event);
  void ZoomToEverything();
  void HandleSelectionEvent(unsigned int event, unsigned int parameter);
  void PickUnderCursor();
  void ConfirmSelection(bool threeDLine);
  void PlaceTransmitter(unsigned int event);
  void ZoomToSelection(bool withMachine);
  // The selected list, or the guidance artist's line of the mode when nothing is selected.
  CGuidableGraphicalEntityList* ListForExtension() const;
  // Gives the list its extensions by the two extension settings.
  void ExtendList(CGuidableGraphicalEntityList* list);
  void PlaceCursorOnMachine();
  void ClearSelection();
  void PickByPosition(const std::shared_ptr<const CCursorPosition>& message);
  void ElementSelected();
  void ShowZoneBox(bool unloadDesign);
  void UpdateMachine();
  void Reset();
  int32_t MinimumZoomWidth() const;
  TraceCategory* Trace() const;

  const SPlanViewMachine m_machine;
  const SPlanViewMapHooks m_hooks;
  mutable std::mutex m_shownLock;
  SShownState m_shown;  // under m_shownLock
  CPlanViewVehicleArtist* m_pVehicle = nullptr;
  CPlanViewDesignArtist* m_pDesign = nullptr;
  CPlanViewGuidanceElementArtist* m_pGuidanceElement = nullptr;
  CDXFBackdropArtist* m_pBackdrop = nullptr;
  CGraphicalGuidanceArtist* m_pGuidance = nullptr;
  CAvoidanceZonesArtist* m_pZones = nullptr;
  CPagedLineworkArtist* m_pLinework = nullptr;
  CNamedAlignmentArtist* m_pNamedAlignment = nullptr;
  CCoverageArtist* m_apCoverage[3] = {nullptr, nullptr, nullptr};
  CCoverageLegendArtist* m_pLegend = nullptr;
  CGraphicalSelectionArtist* m_pSelection = nullptr;
  CLaserArtist* m_pLaser = nullptr;
  CPruenLLArtist* m_pPruenLL = nullptr;
  bool m_bMachineOutOfRangeLogged = false;
  bool m_bSelectionActive = false;
  int32_t m_nSelectionMode = 0;
  int m_nDesignModel = 0;
  std::shared_ptr<const CMachinePosition> m_pLatestPosition;
  std::shared_ptr<const CPlanViewDesignEntities> m_pPendingDesign;
  bool m_bFirstConfigurationPending = true;
  bool m_bSavedViewPending = true;
  bool m_bShowMachineWhenInRange = false;
  // Guards the key counters below; taken on the publishing thread and on the view's thread.
  mutable CCriticalSection m_keyLock;
  int8_t m_nPendingZoomSteps = 0;
  bool m_bExtentsKeyHeld = false;
  bool m_bMachineKeyHeld = false;
  std::unique_ptr<CLineworkSelection> m_pSelected;
  // Which source the selected list came from (0 backdrop, 1 design, 2 linework, 3 named
  // alignments, 4 the second element kind; -1 none) and, for a named alignment, its id.
  int m_nSelectedSource = -1;
  int32_t m_nSelectedAlignment = 0;
  // The dialog's point that mode 2 writes the transmitter position into; null without one.
  std::shared_ptr<CSharedWorldPoint> m_pTransmitterPoint;
  CIntegerRect m_viewBeforeSelection;
  bool m_bLineConfirmed = false;
  bool m_b3DLineUsedHorizontally = false;
  bool m_bExtensionApplied = false;
  bool m_b3DLinePickPending = false;
  int32_t m_nSavedGuidanceElement = kNoElement;
  double m_dSavedExtensionA = 1e308;
  double m_dSavedExtensionB = 1e308;
  double m_dSavedEdgeDistance = 1e308;
  double m_dAutoPanMargin = 0.05;
  double m_dAutoPanLookahead = 0;
  bool m_bRotateEnabled = true;
  int m_nRotateThreshold = 60;
  int m_nOutOfRangeCount = 0;
  bool m_bSiteTooLarge = false;
  bool m_bMachineOutOfRange = false;
  bool m_bMachineStale = false;
  bool m_bCentreOnNextPosition = true;  // the machine's next position centres the view
  int32_t m_nDefiner = eDefinerUndefined;
  std::shared_ptr<const CCursorPosition> m_pPendingCursor;
  // Where the machine was when the coverage cursor's end check first ran (1e308: not yet).
  double m_dCoverageCheckX = 1e308;
  double m_dCoverageCheckY = 1e308;
  // Named alignments already taken from the collection.
  std::vector<std::weak_ptr<CNamedAlignmentEntities>> m_vecTakenAlignments;
};
