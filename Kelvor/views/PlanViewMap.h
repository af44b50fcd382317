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

#include <cstdint>
#include <memory>
#include <string>

#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"
#include "SharedLib/bus/MessagePayloads.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/numeric/WorldRect.h"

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
class CPlanViewDesignArtist;
class CPlanViewDesignEntities;
class CPlanViewGuidanceElementArtist;
class CPlanViewVehicleArtist;
class CPruenLLArtist;
class CCoverageLegendArtist;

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

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CDeviceConfigurationChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
using CSimpleUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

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
                              MaxRate<CMachinePosition,
                                      MaxRate<CMachinePositionStatus,
                                              MaxRate<CAvoidanceZoneEntities,
                                                      MaxRate<CPagingSchemeMessage,
                                                              MaxRate<CGraphicalScreenWindowMessage,
                                                                      MaxRate<CGraphicalScreenRepaintMessage>>>>>>>>>>>,
          CKelvorThreadedGraphicalDisplayWindow> {
 public:
  static constexpr DWORD kCycleMs = 200;
  static constexpr DWORD kStalePositionMs = 2000;
  static constexpr int kStatusSiteTooLarge = 5;
  static constexpr int kStatusNo3DSensor = 6;
  // Integer units per world unit.
  static constexpr double kUnitsPerWorldUnit = 10000;

  CPlanViewMap(HANDLE startEvent, bool lowAccuracyFollow, const SPlanViewMachine& machine = ReadPlanViewMachine());
  ~CPlanViewMap() override;

  std::string GetThreadName() const override { return "PlanViewMap"; }
  DWORD GetThreadNumber() const override { return 9; }
  void GetLayout(CDisplayWindowLayout* layout) override { layout->m_nKind = eLayoutFirstFilling; }
  void OnSize(int width, int height) override;

  void OnInitialise() override;
  double GetAutoPanMargin() const override { return m_dAutoPanMargin; }
  double GetZoomMargin() const override { return 0.05; }
  double GetDefaultHalfWidth() const override { return 25.0; }
  bool ZoomToMachine() override;
  double GetAutoPanLookahead() const override { return m_dAutoPanLookahead; }
  std::string GetStatusText(int mode) const override;

  void ThreadBody() override;
  void OnFastSystemShutdown(DWORD startTick) override;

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
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage> message) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenRepaintMessage> message) override;

  // Integer space management.
  EFitResult FitIntoIntegerSpace(const CWorldRect& world, int32_t definer);
  void ChangeIntegerSpace(int32_t definer, const CIntegerSpace& space);

  void SaveView();
  void RestoreSavedView();

  int32_t GetDefiner() const { return m_nDefiner; }
  bool IsSiteTooLarge() const { return m_bSiteTooLarge; }
  bool HasPendingDesignEntities() const { return m_pPendingDesign != nullptr; }
  bool IsMachineShown() const;
  CPlanViewVehicleArtist* GetVehicleArtist() const { return m_pVehicle; }
  CPlanViewDesignArtist* GetDesignArtist() const { return m_pDesign; }
  CDXFBackdropArtist* GetBackdropArtist() const { return m_pBackdrop; }
  CAvoidanceZonesArtist* GetZonesArtist() const { return m_pZones; }
  CGraphicalSelectionArtist* GetSelectionArtist() const { return m_pSelection; }

 private:
  bool SetDesignEntities(const std::shared_ptr<const CPlanViewDesignEntities>& entities);
  void UpdateMachine();
  void Reset();
  TraceCategory* Trace() const;

  const SPlanViewMachine m_machine;
  CPlanViewVehicleArtist* m_pVehicle = nullptr;
  CPlanViewDesignArtist* m_pDesign = nullptr;
  CPlanViewGuidanceElementArtist* m_pGuidanceElement = nullptr;
  CDXFBackdropArtist* m_pBackdrop = nullptr;
  CGraphicalGuidanceArtist* m_pGuidance = nullptr;
  CAvoidanceZonesArtist* m_pZones = nullptr;
  CPagedLineworkArtist* m_pLinework = nullptr;
  CNamedAlignmentArtist* m_pNamedAlignment = nullptr;
  CCoverageLegendArtist* m_pLegend = nullptr;
  CGraphicalSelectionArtist* m_pSelection = nullptr;
  CLaserArtist* m_pLaser = nullptr;
  CPruenLLArtist* m_pPruenLL = nullptr;
  bool m_bMachineOutOfRangeLogged = false;
  int m_nDesignModel = 0;
  std::shared_ptr<const CMachinePosition> m_pLatestPosition;
  std::shared_ptr<const CPlanViewDesignEntities> m_pPendingDesign;
  bool m_bFirstConfigurationPending = true;
  bool m_bSavedViewPending = true;
  double m_dAutoPanMargin = 0.05;
  double m_dAutoPanLookahead = 0;
  bool m_bRotateEnabled = true;
  bool m_bSiteTooLarge = false;
  bool m_bMachineOutOfRange = false;
  bool m_bMachineStale = false;
  int32_t m_nDefiner = eDefinerUndefined;
};
