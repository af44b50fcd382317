#include "Kelvor/views/PlanViewMap.h"

#include <cmath>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/runscreen/GraphicalSelectionArtist.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/views/AvoidanceZonesArtist.h"
#include "Kelvor/views/CoverageLegendArtist.h"
#include "Kelvor/views/DXFBackdropArtist.h"
#include "Kelvor/views/GraphicalGuidanceArtist.h"
#include "Kelvor/views/LaserArtist.h"
#include "Kelvor/views/NamedAlignmentArtist.h"
#include "Kelvor/views/PagedLineworkArtist.h"
#include "Kelvor/views/PlanViewDesignArtist.h"
#include "Kelvor/views/PlanViewGuidanceElementArtist.h"
#include "Kelvor/views/PruenLLArtist.h"
#include "Kelvor/views/VehicleArtistFactory.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "settings/RegistryValueTypes.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr const char* kDefinerNames[] = {
    "Global Linework Paging Scheme",  // 0
    "Local Linework Paging Scheme",   // 1
    "Design Paging Scheme",           // 2
    "Machine Position",               // 3
    "Global DXF Entities",            // 4
    "Local DXF Entities",             // 5
    "Avoidance Entities",             // 6
    "Plan View Entities",             // 7
    "Undefined",                      // 8
};

// Configuration changes and simple UI events the map reacts to.
enum : unsigned int {
  kChangeBladeFocus = 0,
  kChangeMachine = 1,
  kChangeHorizontalOffset = 2,
  kChangeDesign = 6,
  kChangeUnits = 15,
  kChangeSymbolProportions = 18,
  kChangeLegend22 = 22,
  kChangeLegend24 = 24,
  kChangeLaser = 28,
  kChangeWidths = 33,
  kChangeViewOptions = 38,
};

CDesignPolylines ToDesignPolylines(const CPlanViewDesignEntities& entities) {
  CDesignPolylines polylines;
  polylines.m_nKind = entities.GetKind();
  polylines.m_vecPolylines.resize(entities.GetCount());
  for (size_t i = 0; i < entities.GetCount(); ++i) {
    const CPlanViewPolyline& source = entities.GetPolyline(i);
    CDesignPolyline& target = polylines.m_vecPolylines[i];
    target.m_nElementID = source.GetElementID();
    target.m_vecPoints = source.m_vecPoints;
  }
  return polylines;
}

CWorldRect ExtentOf(const CPlanViewDesignEntities& entities) {
  CWorldRect extent;
  for (size_t i = 0; i < entities.GetCount(); ++i)
    for (const C3DCoord& point : entities.GetPolyline(i).m_vecPoints) ExtendExtentByPoint(&extent, point.x, point.y);
  return extent;
}

std::string LoadText(UINT id) { return LoadResourceString(id); }

}  // namespace

const char* GetIntegerSpaceDefinerName(int32_t definer) {
  if (definer < 0 || definer > eDefinerUndefined) return "*Invalid enum value*";
  return kDefinerNames[definer];
}

SPlanViewMachine ReadPlanViewMachine() {
  SPlanViewMachine facts;
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    facts.m_nMachineType = machine->m_nMachineType;
    facts.m_bHas3DSensor = machine->m_bIs3DSystem;
    facts.m_bTotalStation = machine->m_bIsTotalStationSystem;
    facts.m_nTotalStationKind = machine->m_nQYJType;
  }
  return facts;
}

bool HasPlanViewSymbol(int machineType) { return machineType >= 23 && machineType <= 39 && machineType != 35; }

CPlanViewMap::CPlanViewMap(HANDLE startEvent, bool lowAccuracyFollow, const SPlanViewMachine& machine)
    : CSubscribingObject(startEvent, true, lowAccuracyFollow), m_machine(machine) {
  if (CKelvorRegKey* planView = GetPlanViewRegKey()) {
    SetAutoPanEnabled(planView->GetBool(regid::PlanView::UseAutoPan));
    m_bRotateEnabled = planView->GetBool(regid::PlanView::RotateEnabled);
    m_dAutoPanMargin = planView->GetByte(regid::PlanView::AutoPanMargin) / 100.0;
    m_dAutoPanLookahead = planView->GetDouble(regid::PlanView::AutoPanLookahead);
  }
}

CPlanViewMap::~CPlanViewMap() { DeleteAllArtists(); }

TraceCategory* CPlanViewMap::Trace() const {
  static TraceCategory* category = RegisterTraceCategory("PlanViewMap", 1);
  return category;
}

void CPlanViewMap::OnSize(int width, int height) {
  CKelvorThreadedGraphicalDisplayWindow::OnSize(width, height);
  OnWindowRectChanged();
}

void CPlanViewMap::OnInitialise() {
  CKelvorThreadedGraphicalDisplayWindow::OnInitialise();
  CCanvasUnion* canvas = GetCanvas();
  TraceCategory* trace = Trace();
  auto add = [this](auto* artist, int layer) {
    AddArtist(artist, layer);
    return artist;
  };
  m_pZones = add(new CAvoidanceZonesArtist(canvas, trace), kBackground);
  m_pLinework = add(new CPagedLineworkArtist(canvas, trace), kBackground);
  m_pNamedAlignment = add(new CNamedAlignmentArtist(canvas, trace), kBackground);
  m_pBackdrop = add(new CDXFBackdropArtist(canvas, trace), kBackground);
  m_pDesign = add(new CPlanViewDesignArtist(canvas, trace), kBackground);
  m_pGuidanceElement = add(new CPlanViewGuidanceElementArtist(canvas, trace), kBackground);
  m_pGuidance = add(new CGraphicalGuidanceArtist(canvas, trace), kBackground);
  m_pPruenLL = add(new CPruenLLArtist(canvas, trace), kForeground);
  m_pLaser = add(new CLaserArtist(canvas, trace), kForeground);
  if (HasPlanViewSymbol(m_machine.m_nMachineType)) {
    CVehicleArtistConfig config = ReadVehicleArtistConfig();
    config.m_nMachineClass = m_machine.m_nMachineType;
    m_pVehicle = add(CreatePlanViewVehicleArtist(canvas, trace, config).release(), kForeground);
  }
  m_pSelection = add(new CGraphicalSelectionArtist(canvas, trace, 0), kForeground);
  m_pSelection->SetVisible(false);
  m_pSelection->SetLabelShown(true);
  m_pLegend = add(new CCoverageLegendArtist(canvas, trace), kForeground);
  m_pLegend->SetVisible(false);
  ApplyIntegerSpaceToArtists();
  EnsureVisible(0, 0);
}

std::string CPlanViewMap::GetStatusText(int mode) const {
  if (mode == kStatusSiteTooLarge) {
    std::string text = LoadText(20458);
    if (!m_machine.m_bTotalStation) return text + LoadText(2153);
    return text + LoadText(m_machine.m_nTotalStationKind == 2 ? 20495 : 20459);
  }
  if (mode == kStatusNo3DSensor) return LoadText(2937);
  return std::string();
}

bool CPlanViewMap::IsMachineShown() const { return m_pVehicle != nullptr && m_pVehicle->IsVisible(); }

void CPlanViewMap::ThreadBody() {
  if (!InitialiseCanvas()) {
    WriteCategoryTrace(Trace(), eTraceError, "Could not initialise Plan View Map display");
    return;
  }
  if (!m_machine.m_bHas3DSensor) SetStatusMode(kStatusNo3DSensor);
  while (!IsStopRequested()) {
    const DWORD start = GetCurrentTickCount();
    DWORD timeout = 0;
    for (;;) {
      if (!WaitAndProcessMessages(timeout, kWaitReturnOnMessage) && IsStopRequested()) break;
      const DWORD elapsed = GetCurrentTickCount() - start;
      if (elapsed >= kCycleMs) break;
      timeout = kCycleMs - elapsed;
    }
    if (IsStopRequested()) break;
    RunDisplayStep();
  }
  SaveView();
}

void CPlanViewMap::RunDisplayStep() {
  if (!IsWindowShown() && !IsAttachedToControl()) return;
  const DWORD now = GetCurrentTickCount();
  const bool fresh = m_pLatestPosition && now - m_pLatestPosition->GetTimeStamp() <= 1000;
  CPanCheckPosition check;
  if (fresh) {
    const C3DCoord& point = m_pLatestPosition->GetTrackPoint();
    check = CPanCheckPosition{true, true, point.x, point.y};
  }
  UpdateAutoPanSuspension(fresh ? &check : nullptr);
  if (m_pVehicle) UpdateMachine();
  if (!m_bSiteTooLarge && !m_bMachineOutOfRange && m_machine.m_bHas3DSensor) SetStatusMode(kStatusPicture);
  RedrawIfRequired();
}

void CPlanViewMap::UpdateMachine() {
  // A position older than kStalePositionMs (or none) hides the symbol and stops the following.
  const DWORD now = GetCurrentTickCount();
  const bool stale = !m_pLatestPosition || now - m_pLatestPosition->GetTimeStamp() > kStalePositionMs;
  if (stale != m_bMachineStale || m_pVehicle->IsVisible() == stale) {
    m_bMachineStale = stale;
    m_pVehicle->SetVisible(!stale);
    InvalidateCanvas(false);
  }
  if (stale) return;
  const C3DCoord& point = m_pLatestPosition->GetTrackPoint();
  if (point.x == kNoValue || point.y == kNoValue) return;
  if (!GetIntegerSpace().ContainsWorldPoint(point.x, point.y)) {
    m_bMachineOutOfRange = true;
    if (!m_bMachineOutOfRangeLogged)
      WriteCategoryTrace(Trace(), eTraceWarning, "PlanViewMap: machine is outside the drawing space");
    m_bMachineOutOfRangeLogged = true;
    if (m_nDefiner == eDefinerUndefined || m_nDefiner == eDefinerMachinePosition) {
      ChangeIntegerSpace(eDefinerMachinePosition, CIntegerSpace(static_cast<int32_t>(std::lround(point.x)),
                                                                static_cast<int32_t>(std::lround(point.y))));
      m_bMachineOutOfRange = false;
      m_bMachineOutOfRangeLogged = false;
    }
    if (m_bMachineOutOfRange) return;
  } else if (m_bMachineOutOfRange) {
    m_bMachineOutOfRange = false;
    m_bMachineOutOfRangeLogged = false;
  }
  if (IsAutoPanAllowed()) AutoPan(point.x, point.y, kNoValue);
}

bool CPlanViewMap::ZoomToMachine() {
  if (!IsInitialised() || !m_pLatestPosition) return false;
  if (GetCurrentTickCount() - m_pLatestPosition->GetTimeStamp() > kStalePositionMs) return false;
  const C3DCoord& point = m_pLatestPosition->GetTrackPoint();
  if (!GetIntegerSpace().ContainsWorldPoint(point.x, point.y)) return false;
  return EnsureVisible(point.x, point.y);
}

void CPlanViewMap::ChangeIntegerSpace(int32_t definer, const CIntegerSpace& space) {
  WriteCategoryTrace(Trace(), eTraceInfo, "PlanViewMap: Integer space changed, new location @ %d,%d  defined by %s",
                     space.GetOriginX(), space.GetOriginY(), GetIntegerSpaceDefinerName(definer));
  const CIntegerSpace old = GetIntegerSpace();
  // The shift may pass the 32-bit range; integer coordinates wrap, so the moved rectangle
  // still comes out right when it lies inside the new space.
  const int32_t shiftX = CIntegerPoint::Wrap(
      static_cast<int64_t>((double(old.GetOriginX()) - space.GetOriginX()) * kUnitsPerWorldUnit + 0.5));
  const int32_t shiftY = CIntegerPoint::Wrap(
      static_cast<int64_t>((double(old.GetOriginY()) - space.GetOriginY()) * kUnitsPerWorldUnit + 0.5));
  SetIntegerSpace(space);
  m_nDefiner = definer;
  if (!IsInitialised()) return;
  ApplyIntegerSpaceToArtists();
  CIntegerRect visible = GetViewport().GetVisibleRect();
  if (!visible.empty) {
    visible.Offset(shiftX, shiftY);
    SetView(visible);
  }
}

EFitResult CPlanViewMap::FitIntoIntegerSpace(const CWorldRect& world, int32_t definer) {
  if (GetIntegerSpace().ContainsWorldRect(world)) return EFitResult::eFits;
  CWorldRect all = GetArtistsWorldBounds();
  ExtendExtentByExtent(&all, world);
  const CIntegerSpace candidate(static_cast<int32_t>(std::lround(all.GetCentreX())),
                                static_cast<int32_t>(std::lround(all.GetCentreY())));
  if (!candidate.ContainsWorldRect(all)) return EFitResult::eDoesNotFit;
  ChangeIntegerSpace(definer, candidate);
  return EFitResult::eFitsAfterChange;
}

bool CPlanViewMap::SetDesignEntities(const std::shared_ptr<const CPlanViewDesignEntities>& entities) {
  if (m_nDefiner == eDefinerPlanViewEntities && (!entities || entities->GetCount() == 0)) {
    m_nDefiner = eDefinerUndefined;
    return true;
  }
  if (!entities) return true;
  const CWorldRect extent = ExtentOf(*entities);
  if (extent.m_bEmpty) return true;
  const EFitResult fit = FitIntoIntegerSpace(extent, eDefinerPlanViewEntities);
  if (fit == EFitResult::eDoesNotFit) {
    m_bSiteTooLarge = true;
    SetStatusMode(kStatusSiteTooLarge);
    WriteCategoryTrace(Trace(), eTraceWarning, "Linework entities don't fit inside integer space! They won't be drawn");
    m_pPendingDesign = entities;
    return false;
  }
  if (fit == EFitResult::eFitsAfterChange) m_pPendingDesign.reset();
  if (m_bSavedViewPending) RestoreSavedView();
  return true;
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> message) {
  if (!message || !IsInitialised()) return;
  if (message->GetKind() == 1 || message->GetKind() == 2) {
    if (!SetDesignEntities(message)) return;
    if (message->GetKind() == 1) {
      const CDesignPolylines polylines = ToDesignPolylines(*message);
      m_pDesign->SetSecondDesign(&polylines);
    }
    InvalidateCanvas(true);
    return;
  }
  m_bSiteTooLarge = false;
  if (SetDesignEntities(message)) {
    const CDesignPolylines polylines = ToDesignPolylines(*message);
    m_pDesign->SetDesign(&polylines);
  }
  InvalidateCanvas(true);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CDXFEntities> message) {
  if (!message || !IsInitialised()) return;
  const int32_t definer = message->m_nKind == CDXFEntities::kLocal ? eDefinerLocalDXF : eDefinerGlobalDXF;
  if (message->m_pStore && message->m_pStore->GetCount() > 0) {
    const CWorldRect world = message->m_space.IntegerRectToWorld(message->m_pStore->GetExtents());
    if (FitIntoIntegerSpace(world, definer) == EFitResult::eDoesNotFit) {
      WriteCategoryTrace(Trace(), eTraceWarning, "DXF entities won't fit inside integer space! They won't be drawn");
      return;
    }
  } else if (m_nDefiner == definer) {
    m_nDefiner = eDefinerUndefined;
  }
  if (m_bSavedViewPending) RestoreSavedView();
  m_pBackdrop->LoadBackdrop(message);
  InvalidateCanvas(true);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> message) {
  if (!IsInitialised()) return;
  // The artist draws the zone module's set through an offset and never changes it.
  auto zones = std::const_pointer_cast<CAvoidanceZoneEntities>(message);
  if (!zones || zones->GetZoneCount() == 0) {
    m_pZones->ClearZones();
    InvalidateCanvas(true);
    return;
  }
  const CWorldRect world = zones->GetIntegerSpace().IntegerRectToWorld(zones->GetZonesExtent());
  if (FitIntoIntegerSpace(world, eDefinerAvoidance) == EFitResult::eDoesNotFit) {
    WriteCategoryTrace(Trace(), eTraceWarning,
                       "Avoidance Zone entities won't fit inside integer space! They won't be drawn");
    return;
  }
  if (m_bSavedViewPending) RestoreSavedView();
  m_pZones->SetZones(zones);
  InvalidateCanvas(true);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> message) {
  if (!message || !IsInitialised()) return;
  m_pLinework->ProcessPagingScheme(message);
  InvalidateCanvas(true);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CMachinePosition> message) {
  if (!message) return;
  m_pLatestPosition = message;
  if (m_pVehicle) m_pVehicle->OnMachinePosition(message);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CMachinePositionStatus> message) {
  if (m_pVehicle && message) m_pVehicle->SetPositionStatus(message);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage> message) {
  if (message && message->m_nScreenId == 0)
    OnScreenWindowMessage(message->m_hDC,
                          CRect(message->m_nLeft, message->m_nTop, message->m_nRight, message->m_nBottom));
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CGraphicalScreenRepaintMessage> message) {
  if (message) OnRepaintMessage(CRect(message->m_nLeft, message->m_nTop, message->m_nRight, message->m_nBottom));
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CDeviceConfigurationChange> message) {
  if (!message || !IsInitialised() || message->GetEvent() != 1) return;
  InvalidateCanvas(true);
  m_pLegend->ReloadScales();
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CSimpleUIEvent> message) {
  if (!message || !IsInitialised()) return;
  switch (static_cast<int>(message->GetEvent())) {
    case 56: InvalidateCanvas(false); break;
    case 57:
      if (m_pVehicle) m_pVehicle->ShowWarningSign(true);
      break;
    case 58:
    case 59:
      if (m_pVehicle) m_pVehicle->ShowWarningSign(false);
      break;
    case 80:
    case 82:
    case 83:
    case 85: InvalidateCanvas(true); break;
    default: break;
  }
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CConfigurationChange> message) {
  if (!message || !IsInitialised()) return;
  switch (static_cast<unsigned int>(message->GetEvent())) {
    case kChangeBladeFocus:
      if (m_pVehicle) m_pVehicle->ReadBladeFocus();
      break;
    case kChangeMachine:
      if (message->GetParam() != 0) break;
      if (m_pVehicle) {
        m_pVehicle->ReloadDimensions();
        ZoomToMachine();
      }
      break;
    case kChangeHorizontalOffset: InvalidateCanvas(true); break;
    case kChangeDesign: {
      CKelvorRegKey* navigation = GetNavigationRegKey();
      m_nDesignModel = navigation ? navigation->GetByte(regid::Navigation::Model) : 0;
      m_pPendingDesign.reset();
      if (m_bFirstConfigurationPending) {
        m_bFirstConfigurationPending = false;
        if (m_nDesignModel != 0) RestoreSavedView();
      } else {
        Reset();
        if (m_nDefiner == eDefinerLocalDXF || m_nDefiner == eDefinerPlanViewEntities) m_nDefiner = eDefinerUndefined;
        m_bSavedViewPending = false;
        ZoomToMachine();
      }
      break;
    }
    case kChangeUnits:
      if (message->GetParam() == 0) break;
      InvalidateCanvas(true);
      if (m_bSiteTooLarge && m_pPendingDesign) PublishPlanViewDesignEntities(m_pPendingDesign);
      break;
    case kChangeSymbolProportions:
      if (m_pVehicle) m_pVehicle->InvalidateSymbol();
      break;
    case kChangeLegend22:
    case kChangeLegend24:
      InvalidateCanvas(true);
      m_pLegend->ReloadScales();
      break;
    case kChangeWidths:
      if (m_pVehicle) m_pVehicle->ReloadDimensions();
      break;
    case kChangeViewOptions:
      if (CKelvorRegKey* planView = GetPlanViewRegKey()) {
        m_bRotateEnabled = planView->GetBool(regid::PlanView::RotateEnabled);
        SetAutoPanEnabled(planView->GetBool(regid::PlanView::UseAutoPan));
      }
      if (!m_bRotateEnabled) SetRotationQuadrant(0);
      break;
    default: break;
  }
}

void CPlanViewMap::Reset() {
  m_pZones->ClearZones();
  m_pGuidance->ClearAll();
  m_pDesign->ClearDesign();
  m_pGuidanceElement->Clear();
  m_pBackdrop->UnloadBackdrops();
  m_pLinework->ClearLinework();
  m_pPruenLL->ClearStores();
  InvalidateCanvas(true);
}

void CPlanViewMap::SaveView() {
  if (m_nDesignModel == 0 || m_bSavedViewPending || !IsInitialised()) return;
  CKelvorRegKey* lastDesign = GetLastDesignRegKey();
  if (!lastDesign) return;
  const CWorldRect world = GetVisibleWorldRect();
  CYawExtent saved;
  saved.m_adValues[0] = world.m_dMinX;
  saved.m_adValues[1] = world.m_dMinY;
  saved.m_adValues[2] = world.m_dMaxX;
  saved.m_adValues[3] = world.m_dMaxY;
  lastDesign->SetYawExtent(regid::LastDesign::PVMWorld, saved, 0);
}

void CPlanViewMap::RestoreSavedView() {
  CKelvorRegKey* lastDesign = GetLastDesignRegKey();
  if (!lastDesign) {
    m_bSavedViewPending = false;
    return;
  }
  const CYawExtent saved = lastDesign->GetYawExtent(regid::LastDesign::PVMWorld);
  const CWorldRect world(saved.m_adValues[0], saved.m_adValues[1], saved.m_adValues[2], saved.m_adValues[3]);
  if (world.GetWidth() == 0) {
    m_bSavedViewPending = false;
    return;
  }
  if (!GetIntegerSpace().ContainsWorldRect(world)) {
    m_bSavedViewPending = true;
    return;
  }
  SetView(GetIntegerSpace().WorldRectToInteger(world));
  m_bSavedViewPending = false;
}

void CPlanViewMap::OnFastSystemShutdown(DWORD startTick) {
  CKelvorThreadedGraphicalDisplayWindow::OnFastSystemShutdown(startTick);
  SaveView();
}
