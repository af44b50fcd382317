/*
 * Runs the plan-view map on its own thread: it takes in positions, configuration changes and
 * linework, and redraws the picture once a cycle. OnInitialise creates one artist for each kind of
 * content, and the message handlers then pass changes on to those artists through plain pointers
 * that the window's artist list owns. Handlers that touch the artists therefore first test
 * IsInitialised or the pointer itself. The vehicle artist is optional and may be replaced while
 * running. Other threads get the drawn state as a copy under a lock, and the visible area is saved
 * at the end to be restored with the next start.
 */
#include "Kelvor/views/PlanViewMap.h"

#include <atomic>
#include <cmath>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/views/AvoidanceZonesArtist.h"
#include "Kelvor/views/CoverageArtist.h"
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
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "ShellLib/runscreen/GraphicalSelectionArtist.h"
#include "settings/RegistryValueTypes.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace {

// Indexed directly by the definer value, so the order must follow the enumeration and the last
// entry must stand at eDefinerUndefined.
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

// Configuration changes the map reacts to.
enum : unsigned int {
  // The values are compared with the event number of a CConfigurationChange after a cast to
  // unsigned, so they must equal what the sender uses. A negative event becomes a very large
  // number and ends in the default branch.
  kChangeBladeFocus = 0,
  kChangeMachine = 1,
  kChangeHorizontalOffset = 2,
  kChangeDesign = 6,
  kChangeSelectedElement = 7,
  kChangeUnits = 15,
  kChangeSymbolProportions = 18,
  kChangeLegend22 = 22,
  kChangeLegend24 = 24,
  kChangeLaser = 28,
  kChangeWidths = 33,
  kChangeViewOptions = 38,
};

// The coverage layer shown, shared by every plan view of the process and by its coverage cursor.
std::atomic<int> g_nShownCoverageLayer{0};

std::string LoadText(UINT id) { return LoadResourceString(id); }

}  // namespace

const char* GetIntegerSpaceDefinerName(int32_t definer) {
  // Keeps the table access in range, since the value arrives as a plain integer: -1 and 9 both
  // give the error text, while 8 still gives "Undefined".
  if (definer < 0 || definer > eDefinerUndefined) return "*Invalid enum value*";
  return kDefinerNames[definer];
}

// With no machine available the result keeps the default values of SPlanViewMachine. The shared
// pointer holds the machine alive while its fields are copied, so the facts belong to one and the
// same machine.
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

// Decides whether a vehicle artist is made at all. Where it returns false, m_pVehicle stays null,
// which is why the rest of the class tests that pointer before use.
bool HasPlanViewSymbol(int machineType) { return IsKnownMachineType(machineType) && machineType != eNoMachineType; }

CPlanViewMap::CPlanViewMap(HANDLE startEvent, bool lowAccuracyFollow, const SPlanViewMachine& machine,
                           SPlanViewMapHooks hooks)
    : CSubscribingObject(startEvent, true, lowAccuracyFollow), m_machine(machine), m_hooks(std::move(hooks)) {
  if (CKelvorRegKey* planView = GetPlanViewRegKey()) {
    SetAutoPanEnabled(planView->GetBool(regid::PlanView::UseAutoPan));
    m_bRotateEnabled = planView->GetBool(regid::PlanView::RotateEnabled);
    // Stored as a percentage and used as a fraction: 25 becomes 0.25. Dividing by 100.0 and not by
    // 100 keeps the integer division from cutting it to 0.
    m_dAutoPanMargin = planView->GetByte(regid::PlanView::AutoPanMargin) / 100.0;
    m_dAutoPanLookahead = planView->GetDouble(regid::PlanView::AutoPanLookahead);
    m_nRotateThreshold = planView->GetLong(regid::PlanView::RotateThreshold);
  }
}

CPlanViewMap::~CPlanViewMap() {
  m_pSelected.reset();
  DeleteAllArtists();
}

TraceCategory* CPlanViewMap::Trace() const {
  // Registered on the first call only; the language makes that initialisation safe when several
  // threads arrive together.
  static TraceCategory* category = RegisterTraceCategory("PlanViewMap", 1);
  return category;
}

int CPlanViewMap::GetShownCoverageLayer() { return g_nShownCoverageLayer.load(); }
void CPlanViewMap::SetShownCoverageLayer(int layer) { g_nShownCoverageLayer.store(layer); }

void CPlanViewMap::OnSize(int width, int height) {
  CKelvorThreadedGraphicalDisplayWindow::OnSize(width, height);
  OnWindowRectChanged();
}

void CPlanViewMap::OnInitialise() {
  CKelvorThreadedGraphicalDisplayWindow::OnInitialise();
  CCanvasUnion* canvas = GetCanvas();
  TraceCategory* trace = Trace();
  // Returns the pointer with its own type, so that creating, listing and remembering an artist fit
  // in one statement. Within a layer the order of these calls counts: an artist added later is
  // drawn over the earlier ones.
  auto add = [this](auto* artist, int layer) {
    AddArtist(artist, layer);
    return artist;
  };
  m_pZones = add(new CAvoidanceZonesArtist(canvas, trace), kBackground);
  m_pLinework = add(new CPagedLineworkArtist(canvas, trace), kBackground);
  m_pNamedAlignment = add(new CNamedAlignmentArtist(canvas, trace, m_hooks.m_pNamedAlignments), kBackground);
  m_pBackdrop = add(new CDXFBackdropArtist(canvas, trace), kBackground);
  m_pDesign = add(new CPlanViewDesignArtist(canvas, trace), kBackground);
  m_pGuidanceElement = add(new CPlanViewGuidanceElementArtist(canvas, trace), kBackground);
  CNonThreadedArtist* points = m_hooks.m_makePointArtist ? m_hooks.m_makePointArtist(canvas, trace) : nullptr;
  // The recorded points: under the guidance lines, redrawn with the background (recording a point
  // asks for that).
  if (points) add(points, kBackground);
  m_pGuidance = add(new CGraphicalGuidanceArtist(canvas, trace), kBackground);
  for (int layer = 0; layer < 3; ++layer)
    m_apCoverage[layer] = add(new CCoverageArtist(canvas, trace, layer), kBackmost);
  m_pPruenLL = add(new CPruenLLArtist(canvas, trace), kForeground);
  m_pLaser = add(new CLaserArtist(canvas, trace), kForeground);
  if (HasPlanViewSymbol(m_machine.m_nMachineType)) {
    CVehicleArtistConfig config = ReadVehicleArtistConfig();
    config.m_nMachineClass = m_machine.m_nMachineType;
    // The factory's owning pointer gives up the artist here, because the artist list takes it over
    // and the destructor deletes it through DeleteAllArtists.
    m_pVehicle = add(CreatePlanViewVehicleArtist(canvas, trace, config).release(), kForeground);
  }
  m_pSelection = add(new CGraphicalSelectionArtist(canvas, trace, GetDistanceUnits()), kForeground);
  m_pSelection->SetVisible(false);
  m_pSelection->SetLabelShown(true);
  m_pLegend = add(new CCoverageLegendArtist(canvas, trace), kForeground);
  // Needs the legend and the three coverage artists to exist, as it uses their pointers without a
  // test. Coverage stays hidden until a design change reports a model other than 0.
  SetCoverageVisible(false);
  ApplyIntegerSpaceToArtists();

  int kind = 0;
  const int32_t element = GetSelectedElementID(&kind);
  // Kind 2 is a named alignment, which goes to the guidance artist as a list. Other kinds are
  // passed on by element number.
  if (kind == 2) {
    // An alignment not read yet is remembered and handed over when it arrives.
    CNamedAlignmentGuidable guidable = m_pNamedAlignment->GetGuidableList(element);
    if (guidable.m_pList) m_pGuidance->SetHorizontalAlignment(std::move(guidable.m_pList), guidable.m_space, true);
  } else {
    m_pGuidanceElement->SetElement(element);
    m_pPruenLL->SetSelectedElement(element);
  }
  m_pGuidance->ElementChanged(element);
  EnsureVisible(0, 0);
}

// Builds the too-large text from a common first part and one of three endings: 2153 without a
// total station, 20495 for a total station of kind 2, 20459 for one of another kind. Modes other
// than the two tested give an empty text.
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

const CGuidableGraphicalEntityList* CPlanViewMap::GetSelectedList() const {
  return m_pSelected ? m_pSelected->m_pList.get() : nullptr;
}

std::shared_ptr<const CMachinePosition> CPlanViewMap::RecentPosition(DWORD maxAgeMs) const {
  // A position exactly maxAgeMs old still counts as recent. An older one gives null, though
  // m_pLatestPosition itself is kept.
  if (!m_pLatestPosition || GetCurrentTickCount() - m_pLatestPosition->GetTimeStamp() > maxAgeMs) return nullptr;
  return m_pLatestPosition;
}

// Each round of the outer loop spends up to kCycleMs on messages and linework and then does one
// display step, so a flood of input can delay a redraw but not shut it out. Failure to set up the
// canvas ends the thread at once, without saving a view.
void CPlanViewMap::ThreadBody() {
  if (!InitialiseCanvas()) {
    WriteCategoryTrace(Trace(), eTraceError, "Could not initialise Plan View Map display");
    return;
  }
  // Stays in place because RunDisplayStep switches to the picture status only for a machine with a
  // 3D sensor.
  if (!m_machine.m_bHas3DSensor) SetStatusMode(kStatusNo3DSensor);
  while (!IsStopRequested()) {
    const DWORD start = GetCurrentTickCount();
    DWORD timeout = 0;
    for (;;) {
      // Dispatches what arrives until the time-out (returning on a message without dispatching
      // it would spin on the queue).
      WaitAndProcessMessages(timeout);
      if (IsStopRequested()) break;
      const bool tookEntry = RunIntakeStep();
      // The unsigned difference stays right when the tick counter wraps: a start of 4294967290 and
      // a present value of 10 give 16 ms.
      const DWORD elapsed = GetCurrentTickCount() - start;
      if (elapsed >= kCycleMs) break;
      // Queued linework is drained without waiting.
      timeout = tookEntry ? 0 : kCycleMs - elapsed;
    }
    // The break inside the inner loop leaves only that loop. This second test keeps a stop request
    // from being followed by one more display step.
    if (IsStopRequested()) break;
    RunDisplayStep();
  }
  // The selection works on artists that exist only after initialisation, hence the test. SaveView
  // makes the same test itself.
  if (IsInitialised()) ClearSelection();
  SaveView();
}

// Handles at most one linework entry per call, so messages are dispatched between entries. True
// means an entry was taken and the caller should come back without waiting; a retried cursor
// returns false, which leaves the next attempt to a later round.
bool CPlanViewMap::RunIntakeStep() {
  if (!IsInitialised()) return false;
  ApplyNamedAlignmentChanges();
  if (m_hooks.m_nextLineworkEntry) {
    if (std::shared_ptr<const CPagedLineworkEntities> entry = m_hooks.m_nextLineworkEntry()) {
      ProcessLineworkEntry(entry);
      return true;
    }
  }
  if (m_pPendingCursor) {
    // The local copy keeps the cursor position alive even if its handler replaces or clears
    // m_pPendingCursor.
    const std::shared_ptr<const CCursorPosition> pending = m_pPendingCursor;
    ProcessMessage(pending);
  }
  return false;
}

void CPlanViewMap::RunDisplayStep() {
  // A hidden window does no display work, and m_shown then keeps the values of the last step that
  // ran. Positions still arrive through ProcessMessage meanwhile.
  if (!IsWindowShown() && !IsAttachedToControl()) return;
  const std::shared_ptr<const CMachinePosition> recent = RecentPosition(kRecentPositionMs);
  UpdateAutoPanSuspension(recent);
  if (m_pVehicle) UpdateMachine();
  if (m_bSelectionActive) UpdateSelectionCursor();
  // A site-too-large or out-of-range condition keeps its own status text; only when neither holds
  // does the map return to the picture.
  if (!m_bSiteTooLarge && !m_bMachineOutOfRange && m_machine.m_bHas3DSensor) SetStatusMode(kStatusPicture);
  RedrawIfRequired();
  // Filled in a local object first, so the lock below is held just for the copy and a reader never
  // sees half-updated values. Without a vehicle position the symbol coordinates keep their
  // defaults.
  SShownState shown;
  shown.m_bDrawn = true;
  shown.m_bMachineShown = IsMachineShown();
  if (m_pVehicle && m_pVehicle->GetMachinePosition()) {
    shown.m_dSymbolX = m_pVehicle->GetMachinePosition()->LeftPosition.x;
    shown.m_dSymbolY = m_pVehicle->GetMachinePosition()->LeftPosition.y;
  }
  const CWorldRect visible = GetVisibleWorldRect();
  shown.m_dCentreX = visible.GetCentreX();
  shown.m_dCentreY = visible.GetCentreY();
  std::lock_guard<std::mutex> guard(m_shownLock);
  m_shown = shown;
}

CPlanViewMap::SShownState CPlanViewMap::GetShownState() const {
  std::lock_guard<std::mutex> guard(m_shownLock);
  return m_shown;
}

// Recording mode 6 switches between layers 0 and 1, and mode 7 steps through 0, 1, 2 and back to
// 0, since (2 + 1) % 3 is 0. Other modes change nothing. False can thus mean either that nothing
// was done or that layer 0 is now shown.
bool CPlanViewMap::ToggleDisplayOption() {
  if (!IsInitialised()) return false;
  CKelvorRegKey* coverage = GetCoverageRegKey();
  const int mode = coverage ? coverage->GetByte(regid::Coverage::TerrainRecordingMode) : 0;
  int layer = GetShownCoverageLayer();
  if (mode == 6)
    layer = layer == 0 ? 1 : 0;
  else if (mode == 7)
    layer = (layer + 1) % 3;
  else
    return false;
  SetShownCoverageLayer(layer);
  SetCoverageVisible(m_nDesignModel != 0);
  GetCanvas()->RefreshLayerVisibility();
  return layer != 0;
}

void CPlanViewMap::SetCoverageVisible(bool shown) {
  // Read once, so the legend and the coverage artists agree even if another view changes the
  // shared value in between. At most one coverage artist ends up visible.
  const int layer = GetShownCoverageLayer();
  m_pLegend->SetVisible(shown);
  m_pLegend->SetLayer(layer);
  for (int i = 0; i < 3; ++i) m_apCoverage[i]->SetVisible(shown && layer == i);
}

void CPlanViewMap::RecreateVehicleArtist() {
  if (!IsInitialised() || !HasPlanViewSymbol(m_machine.m_nMachineType)) return;
  CVehicleArtistConfig config = ReadVehicleArtistConfig();
  config.m_nMachineClass = m_machine.m_nMachineType;
  CPlanViewVehicleArtist* replacement = CreatePlanViewVehicleArtist(GetCanvas(), Trace(), config).release();
  CPlanViewVehicleArtist* old = m_pVehicle;
  if (old) {
    // The list gets the replacement before the old artist is deleted, so it never holds a dangling
    // pointer. m_pVehicle follows a few lines below, before anything else uses it.
    ReplaceArtist(old, replacement, kForeground);
    delete old;
  } else {
    AddArtist(replacement, kForeground);
  }
  m_pVehicle = replacement;
  // A new artist knows nothing of the current state, so it is given the integer space, the
  // requested view if there is one, and the last position. Without the last step the symbol would
  // have no position until the next message.
  m_pVehicle->SetIntegerSpace(GetIntegerSpace());
  if (!GetRequestedView().empty) SetView(GetRequestedView());
  if (m_pLatestPosition) m_pVehicle->OnMachinePosition(m_pLatestPosition);
}

// ---- Messages

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CMachinePosition> message) {
  if (!message) return;
  // Stored even when there is no vehicle artist, since RecentPosition and a later
  // RecreateVehicleArtist read it from here.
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

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (!payload) return;
  if (payload->GetValue() == 1 && IsInitialised()) {
    // The navigation processor dropped its guidance lines (a design unload).
    if (m_bSelectionActive && m_nSelectionMode == 3)
      m_pGuidance->Set3DLine(nullptr, GetIntegerSpace());
    else
      m_pGuidance->SetHorizontalAlignment(nullptr, GetIntegerSpace());
    if (m_bSelectionActive) {
      m_pGuidanceElement->SetVisible(false);
      ClearSelection();
      m_bLineConfirmed = m_b3DLineUsedHorizontally = m_bExtensionApplied = m_b3DLinePickPending = false;
      InvalidateCanvas(true);
      m_bSelectionActive = false;
    }
    m_pPendingCursor.reset();
  }
  // Every non-null payload is answered, also with another value or before initialisation, and only
  // after the guidance lines have been dropped.
  payload->Reply(this);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CSimpleUIEvent> message) {
  if (!message || !IsInitialised()) return;
  const unsigned int event = static_cast<unsigned int>(message->GetEvent());
  const unsigned int parameter = message->GetParam();
  switch (event) {
    case 56: InvalidateCanvas(false); break;
    case 57:
      if (m_pVehicle) m_pVehicle->ShowWarningSign(true);
      break;
    case 58:
    case 59:
      if (m_pVehicle) m_pVehicle->ShowWarningSign(false);
      break;
    case 61:
      if ((parameter == 1 || parameter == 2) && IsWindowShown() && m_pLinework->IsRedrawNeeded())
        InvalidateCanvas(true);
      break;
    case 80:
    case 82:
    case 83:
    case 85: InvalidateCanvas(true); break;
    default: break;
  }
  // Runs for every event, including those handled in the switch above and those that fell to its
  // default branch.
  HandleNavigationEvent(event);
  HandleSelectionEvent(event, parameter);
}

void CPlanViewMap::ElementSelected() {
  int kind = 0;
  const int32_t element = GetSelectedElementID(&kind);
  if (kind == 2) {
    m_pGuidanceElement->SetVisible(false);
    ClearSelection();
    CNamedAlignmentGuidable guidable = m_pNamedAlignment->GetGuidableList(element);
    // If the alignment has not been read yet, the list is null and the guidance artist is left as
    // it was.
    if (guidable.m_pList) m_pGuidance->SetHorizontalAlignment(std::move(guidable.m_pList), guidable.m_space, true);
  } else {
    m_pGuidanceElement->SetVisible(true);
    m_pGuidance->ElementChanged(element);
    m_pGuidanceElement->SetElement(element);
    m_pPruenLL->SetSelectedElement(element);
  }
  InvalidateCanvas(true);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CConfigurationChange> message) {
  if (!message || !IsInitialised()) return;
  switch (static_cast<unsigned int>(message->GetEvent())) {
    case kChangeBladeFocus:
      if (m_pVehicle) m_pVehicle->ReadBladeFocus();
      break;
    case kChangeMachine:
      if (message->GetParam() != 0 || !m_pVehicle) break;
      // An artist's blade type cannot change after construction, so a different setting calls for
      // a new artist. m_pVehicle may point to another object after this line, which is why no copy
      // of it is kept across the call.
      if (m_pVehicle->HasAngleBlade() != ReadAngleBladeFlag(m_machine.m_nMachineType)) RecreateVehicleArtist();
      m_pVehicle->ReloadDimensions();
      ZoomToMachine();
      break;
    case kChangeHorizontalOffset:
      m_pGuidanceElement->HorizontalOffsetChanged();
      m_pGuidance->UpdateStyles();
      m_pPruenLL->ReloadOffset();
      InvalidateCanvas(true);
      break;
    case kChangeDesign: {
      CKelvorRegKey* navigation = GetNavigationRegKey();
      m_nDesignModel = navigation ? navigation->GetByte(regid::Navigation::Model) : 0;
      SetCoverageVisible(m_nDesignModel != 0);
      m_pPendingDesign.reset();
      // The first design change after the start belongs to the design already in use, so the saved
      // view is restored and nothing is cleared. Later ones mean a real change: the old content
      // goes and the map returns to the machine.
      if (m_bFirstConfigurationPending) {
        m_bFirstConfigurationPending = false;
        if (m_nDesignModel != 0) RestoreSavedView();
      } else {
        Reset();
        if (m_nDefiner == eDefinerLocalDXF || m_nDefiner == eDefinerPlanViewEntities) m_nDefiner = eDefinerUndefined;
        // Drops a saved view still waiting to be restored, as it belonged to the previous design.
        // Left set, the flag would also stop SaveView from storing anything.
        m_bSavedViewPending = false;
        ZoomToMachine();
      }
      break;
    }
    case kChangeSelectedElement: ElementSelected(); break;
    case kChangeUnits:
      if (message->GetParam() == 0) break;
      m_pGuidance->UpdateStyles();
      m_pBackdrop->SetIntegerSpace(GetIntegerSpace());
      m_pZones->SetIntegerSpace(GetIntegerSpace());
      InvalidateCanvas(true);
      if (m_bSiteTooLarge && m_pPendingDesign) PublishPlanViewDesignEntities(m_pPendingDesign);
      m_pSelection->SetDistanceUnits(GetDistanceUnits());
      break;
    case kChangeSymbolProportions:
      if (m_pVehicle) m_pVehicle->InvalidateSymbol();
      m_pLaser->ReadTransmitterPosition();
      break;
    case kChangeLaser: m_pLaser->ReadTransmitterPosition(); break;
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
      // Turning rotation off does not by itself undo the present rotation, so the heading is set
      // back to 0.
      if (!m_bRotateEnabled) SetRotationForMachineHeading(0);
      break;
    default: break;
  }
}

// Empties the artists but keeps them in place, ready for the next design. It uses their pointers
// without testing them, so it may be called only after OnInitialise. An active selection is ended
// first, while the content it refers to is still there.
void CPlanViewMap::Reset() {
  if (m_bSelectionActive) EndSelection(0);
  m_pZones->ClearZones();
  m_pGuidance->ClearAll();
  m_pDesign->ClearDesign();
  m_pGuidanceElement->Clear();
  m_pBackdrop->UnloadBackdrops();
  m_pLinework->ClearLinework();
  m_pNamedAlignment->Reset();
  m_pPruenLL->ClearStores();
  m_vecTakenAlignments.clear();
  InvalidateCanvas(true);
  // Otherwise RunIntakeStep would go on retrying a cursor position that was meant for the old
  // content.
  m_pPendingCursor.reset();
}

void CPlanViewMap::SaveView() {
  // While a saved view is still waiting to be restored, the visible area is not the one the user
  // left, and writing it would overwrite the stored one. Without a design there is no view to
  // remember.
  if (m_nDesignModel == 0 || m_bSavedViewPending || !IsInitialised()) return;
  CKelvorRegKey* lastDesign = GetLastDesignRegKey();
  if (!lastDesign) return;
  const CWorldRect world = GetVisibleWorldRect();
  CYawExtent saved;
  // The order minimum x, minimum y, maximum x, maximum y must match the way RestoreSavedView reads
  // the four values back.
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
  // A stored extent whose two x values are equal, such as 500 and 500, has no width to zoom to and
  // is treated as no saved view.
  if (world.GetWidth() == 0) {
    m_bSavedViewPending = false;
    return;
  }
  // The view has to be converted to integer coordinates, which works only inside the current
  // integer space. Until that space covers the area the flag stays set, which also holds back
  // SaveView.
  if (!GetIntegerSpace().ContainsWorldRect(world)) {
    m_bSavedViewPending = true;
    return;
  }
  SetView(GetIntegerSpace().WorldRectToInteger(world));
  m_bSavedViewPending = false;
}

void CPlanViewMap::OnFastSystemShutdown(DWORD startTick) {
  CKelvorThreadedGraphicalDisplayWindow::OnFastSystemShutdown(startTick);
  // Writes the view here as well as at the end of ThreadBody; a second write just stores the area
  // visible at that moment.
  SaveView();
}
