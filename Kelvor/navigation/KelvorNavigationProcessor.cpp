/*
 * Turns machine positions into guidance records for the loaded design, and keeps that design, the
 * chosen guide lines and the drawings behind them up to date. QueueMessage filters positions
 * through a gate; queued messages reach the ProcessMessage overloads. These change the engine,
 * location handles, settings values and line entries that RunGuidanceCycle reads, and UpdateGate
 * tells the gate when guidance may have become active or idle. In a cycle the vertical step comes
 * first, because the sections use its result and guidance point. Avoidance zones are read before
 * backdrops, and a finished backdrop may restore the line selection.
 */
#include "Kelvor/navigation/KelvorNavigationProcessor.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaderThread.h"
#include "NavigationEngineLib/backdrops/DXFEntities.h"
#include "NavigationEngineLib/backdrops/DXFFileReader.h"
#include "NavigationEngineLib/engines/Profile2DNavigationEngine.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "NavigationEngineLib/guidance/ActiveProfile.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/DynamicLiftOffsets.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "NavigationEngineLib/guidance/ReachGuidanceParameters.h"
#include "NavigationEngineLib/guidance/SectionRecordPool.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/linework/LineworkPagingScheme.h"
#include "NavigationEngineLib/paging/PagedEntry.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/processor/DesignPath.h"
#include "NavigationEngineLib/processor/DynamicLiftOffsets.h"
#include "NavigationEngineLib/processor/ProcessPositionMessages.h"
#include "NavigationEngineLib/processor/ReachGuidance.h"
#include "NavigationEngineLib/processor/SectionGeneration.h"
#include "NavigationEngineLib/processor/ValveSpeedTestDesign.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/Path.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr UINT kMasterAlignmentString = 20049;  // "Master Alignment"
// The constants ending in Design are values of m_nDesignType. StoreDesignValues writes that type
// to the registry as a byte, so a changed number would give stored settings another meaning.
constexpr int kRoadDesign = 1;
constexpr int kDualSlopeDesign = 3;
constexpr int k3DLinesDesign = 7;
constexpr int k3DDesignLineKind = 1;
constexpr int kProfile2DDesign = 8;
// Not the id of an element: the line was picked at a position, which is stored with the selection
// and published again by RestoreLineSelection. It lies one below kNoElementSelected, so the two
// must be told apart exactly.
constexpr LONG kSelectedByPosition = 0x7ffffffe;
constexpr int kNoSelection = 3;
constexpr LONG kNoElementSelected = 0x7FFFFFFF;  // stored for "nothing selected"
constexpr int kLayeredLiftSurface = 1;

template <typename... T>
void Log(LONG level, const char* format, T... arguments) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), level}, format, arguments...);
}

// Null when no registry is registered, so callers test the result. The accessor is a member
// pointer and is called afresh for each read.
template <class Accessor>
CKelvorRegKey* Section(Accessor accessor) {
  CRegistry* registry = GetRegistry();
  return registry ? (registry->*accessor)() : nullptr;
}

// The stored value, or the entry's default while nothing is stored.
double ReadDouble(CKelvorRegKey* (CRegistry::*accessor)() const, const CRegEntryID& id, double fallback) {
  // The fallback serves a missing section or entry; an entry that is there but holds kNoValue
  // gives its own default instead.
  CKelvorRegKey* key = Section(accessor);
  CRegEntry<double>* entry = key ? key->GetDoubleEntry(id) : nullptr;
  if (!entry) return fallback;
  const double value = entry->GetValue();
  return value != kNoValue ? value : entry->GetDefault();
}

bool ReadBool(CKelvorRegKey* (CRegistry::*accessor)() const, const CRegEntryID& id) {
  CKelvorRegKey* key = Section(accessor);
  return key && key->GetEntry(id) && key->GetBool(id);
}

BYTE ReadByte(CKelvorRegKey* (CRegistry::*accessor)() const, const CRegEntryID& id) {
  CKelvorRegKey* key = Section(accessor);
  return key && key->GetEntry(id) ? key->GetByte(id) : 0;
}

// The message shares the payload as const, so a record is filled in before it is published. A
// caller that passes its pointer by copy may still read the record afterwards, as
// ComputeVerticalGuidance does.
template <class T>
void Publish(std::shared_ptr<T> payload) {
  (new CMessage<T>(std::shared_ptr<const T>(std::move(payload))))->Publish();
}

void PublishJump(const C3DCoord& point, int reason) { Publish(MakePooled<CTrainingModeJumpPosition>(point, reason)); }

// The size test comes first because the comparison walks back through text without a bound of its
// own. The characters are taken as unsigned since tolower is undefined for most negative values,
// which accented letters can have. SITE.AVOID.JXL ends with .avoid.jxl here.
bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         std::equal(end.rbegin(), end.rend(), text.rbegin(),
                    [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

CKelvorNavigationProcessor::CKelvorNavigationProcessor(HANDLE startEvent, bool has3DSensors,
                                                       std::shared_ptr<CNavigationProcessorServices> services)
    : CSubscribingObject(startEvent, has3DSensors),
      m_pServices(services ? std::move(services) : std::make_shared<CNavigationProcessorServices>()) {
  // The limits below are read where the machine facts call for them; otherwise the members keep
  // their initial values. The angle is stored in whole degrees and kept in radians, so 90 becomes
  // about 1.571.
  m_facts = m_pServices->GetMachineFacts();
  if (m_facts.m_bAutoControlCondition) {
    CKelvorRegKey* controls = Section(&CRegistry::GetControlsRegKey);
    if (controls && controls->GetEntry(regid::Controls::MaximumSideshiftDistance_05Nov2007)) {
      m_dMaximumSideshiftDistance = controls->GetDouble(regid::Controls::MaximumSideshiftDistance_05Nov2007);
      m_dMaximumCircleRotationAngle =
          controls->GetByte(regid::Controls::MaximumCircleRotationAngle_05Nov2007) * M_PI / 180;
    }
  }
  // Settings come before the engine, which is given the horizontal offset read here. The gate
  // comes last, as it asks about both the engine and the guidance method. m_pLastPosition must
  // exist before the first cycle, since ComputeVerticalGuidance uses it without a test.
  LoadGuidanceSettings();
  InitializeNavigationEngine();
  m_pLastPosition = std::make_shared<CMachinePosition>(GetCurrentTickCount());
  UpdateGate();
}

CKelvorNavigationProcessor::~CKelvorNavigationProcessor() {
  // Readers are stopped by the thread body; one left by a thread that never ran goes here.
  StopReaderThread(m_pGlobalDXFReader, "Global CDXFFileReader");
  StopReaderThread(m_pLocalDXFReader, "Local CDXFFileReader");
  StopReaderThread(m_pAvoidanceZoneReader, "CAvoidanceZoneReaderThread");
  m_vecParkedReaders.clear();
}

// ---- Queueing ----

void CKelvorNavigationProcessor::QueueMessage(std::shared_ptr<const CMessageBase> message) {
  // A position the gate refuses is dropped here, before it takes a place in the queue. Messages of
  // other types, and a position message without a payload, are queued whatever the gate holds.
  if (const auto* position = dynamic_cast<const CMessage<CMachinePosition>*>(message.get());
      position && position->GetPayload()) {
    if (!m_gate.OfferPosition(GetCurrentTickCount())) return;
  }
  CSubscribingObject::QueueMessage(std::move(message));
}

// The answer rests on the engine, the two availability flags and the guidance method, so a change
// to one of these has to be followed by UpdateGate; otherwise the gate would go on judging
// positions by the former state.
bool CKelvorNavigationProcessor::IsGuidanceActive() const {
  CGuidanceActivity activity;
  activity.m_bEngineLoaded = IsDesignLoaded();
  activity.m_bCarriesOwnAlignment = m_pEngine && m_pEngine->CarriesOwnAlignment();
  activity.m_bDesignPlaneAvailable = m_bDesignPlaneAvailable;
  activity.m_bDesignElevationAvailable = m_bDesignElevationAvailable;
  activity.m_b3DMethod = m_values.Is3DMethod();
  return ::IsGuidanceActive(activity);
}

void CKelvorNavigationProcessor::UpdateGate() { m_gate.SetGuidanceActive(IsGuidanceActive()); }

// ---- Thread ----

void CKelvorNavigationProcessor::ThreadBody() {
  // The zones of the data root are read as the thread starts, as after every design change, so
  // that the site-wide backdrop the base loop asks for first is read after them even before any
  // design is chosen.
  if (m_bHas3DSensors) StartAvoidanceZoneReader(false);
  // The base class runs the message loop here. Readers are threads of their own and can outlast
  // it, so they are stopped once it has returned.
  CNavigationProcessor::ThreadBody();
  StopAllReaders();
}

// ---- Settings ----

void CKelvorNavigationProcessor::ReadLookAheadSettings() {
  using namespace regid::Navigation;
  const auto navigation = &CRegistry::GetNavigationRegKey;
  m_dDefLookAheadDist = ReadDouble(navigation, DefLookAheadDist, 0);
  m_dMinLookAheadSpeed = ReadDouble(navigation, MinLookAheadSpeed, 0);
  m_dLookAheadOffset = ReadDouble(navigation, LookAheadOffset, 0);
  m_dLookAheadOffsetBladeTipInset = ReadDouble(navigation, LookAheadOffsetBladeTipInset, 0);
  m_dLookAheadOffsetBladeTipOffset = ReadDouble(navigation, LookAheadOffsetBladeTipOffset, 0);
}

void CKelvorNavigationProcessor::LoadGuidanceSettings() {
  m_dHorizontalOffset = ReadDouble(&CRegistry::GetOnlineGuidanceRegKey, regid::OnlineGuidance::HOffset, 0);
  m_facts = m_pServices->GetMachineFacts();
  m_dBladeWidth = m_facts.m_dBladeWidth;
  CMachinePosition current(GetCurrentTickCount());
  m_pServices->ReadVerticalGuidanceValues(current, m_dBladeWidth, m_values);
  const int surface = m_values.m_nWorkingSurface;
  // Going to or from the layered lift surface forgets the last lift, so that the comparison at the
  // end of this function sees a change and has the entities made again. Leaving that surface with
  // a lift of 0.2 still set would otherwise keep lines drawn at 0.2, although the lift used is now
  // 0.
  if ((surface == kLayeredLiftSurface) != (m_nVerticalOffsetAppliedTo == kLayeredLiftSurface))
    m_dLayeredLiftValue = kNoValue;
  m_nVerticalOffsetAppliedTo = surface;
  m_dPerpendicularLift = m_values.m_dPerpendicularLift;
  m_dVerticalLift = m_values.m_dVerticalLift;
  m_nReferenceSurfaceID = m_values.m_nReferenceSurfaceIndex;
  ReadLookAheadSettings();
  // In template mode 0 no dynamic lift offsets are computed, so an empty pair takes the place of
  // the last ones. A selection of element 2000 or 2001 is given up and the change announced.
  if (m_pEngine && m_pEngine->GetRoadTemplateMode() == 0) {
    PublishEmptyDynamicLiftOffsets();
    int kind = 0;
    const LONG selected = GetSelectedElementID(&kind);
    if (selected == 2000 || selected == 2001) {
      SetSelectedElementID(kNoElementSelected, kNoSelection);
      PublishConfigurationChange(kSelectedElementChange, 0);
    }
  }
  if (m_values.m_dLayeredLift != m_dLayeredLiftValue) {
    m_dLayeredLiftValue = m_values.m_dLayeredLift;
    GenerateLayeredLiftEntities();
  }
}

void CKelvorNavigationProcessor::ReloadGuidanceSettings() {
  LoadGuidanceSettings();
  UpdateGate();
}

// ---- Messages ----

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CDesignFileDetails> payload) {
  if (!payload) return;
  // The payload is shared and const, so the path is replaced in a copy. Kind 0 skips the path
  // check and the card notice below.
  CDesignFileDetails details = *payload;
  if (details.m_nKind != 0) {
    std::string confined;
    if (!ConfineDesignPath(GetRootFolder(), details.m_strPath, &confined)) {
      Log(eTraceError, "Design file %s is not below the data folder %s: not loaded", details.m_strPath.c_str(),
          GetRootFolder().c_str());
      if (m_pEngine) UnloadDesign();
      // The type, file and lines are cleared before the failure is reported, because
      // OnDesignRequestWithoutEngine stores the type and file: the registry then ends up with type
      // 0 and an empty file.
      m_nDesignType = 0;
      m_strDesignFile.clear();
      ReleaseGuidableLines();
      OnDesignRequestWithoutEngine(eLoadStatusLoadFailed);
      UpdateGate();
      return;
    }
    details.m_strPath = confined;
  }
  {
    // The design's files are read from the card while the load runs here.
    std::unique_ptr<CStorageCardActivity> reading;
    // The activity lasts until the end of this block, so it covers the load and no longer.
    if (details.m_nKind != 0) reading = std::make_unique<CStorageCardActivity>(eCardActivityDesignLoad);
    ProcessDesignLoadRequest(details);
  }
  if (m_pEngine && m_nDesignType == k3DLinesDesign) m_b3DLinesDesign = true;
  UpdateGate();
}

// With the restored mark cleared, RestoreLineSelection may publish the stored selection once more
// for the next design. Index 0 is the slot SelectActiveLine falls back to when slot 3 holds no
// real line.
void CKelvorNavigationProcessor::ReleaseGuidableLines() {
  for (CLineEntry& entry : m_aLines) entry = CLineEntry{};
  m_nActiveLine = 0;
  m_bLineSelectionRestored = false;
}

// Returns 0 once the engine is made, its load started and its settings handed over; 1 when the
// factory has no engine for the design type; otherwise the code from StartDesignLoad. On the two
// early returns, side slope, selection and horizontal offset are not applied.
int CKelvorNavigationProcessor::InitializeNavigationEngine() {
  if (!m_bHas3DSensors && (m_bPreviousDesignAvoidance || m_bPreviousSiteAvoidance)) {
    m_bDesignAvoidance = m_bSiteAvoidance = false;
    ShowAvoidanceZoneMessages();
  }
  // Stays 0 for designs other than a road, and for a load that does not start; a road gets 2 with
  // side slope and 1 without. ComputeSections passes it on.
  m_nRoadSideSlopeMode = 0;
  CNavigationEngineArguments arguments;
  arguments.m_strMasterAlignmentName = LoadResourceStringOrEmpty(kMasterAlignmentString);
  arguments.m_dFeatureResolution =
      ReadDouble(&CRegistry::GetRoadingEngineRegKey, regid::RoadingEngine::FeatureResolution, 0.001);
  arguments.m_dDCJumpThreshold = ReadDouble(&CRegistry::GetNavigationRegKey, regid::Navigation::DCJumpThreshold, 0);
  m_pEngine = m_factory.Create(m_nDesignType, arguments);
  if (!m_pEngine) return 1;
  m_pEngine->m_bVerbosePagingLogging =
      ReadBool(&CRegistry::GetCommonApplicationRegKey, regid::CommonApplication::VerbosePagingLogging);
  if (const int result = StartDesignLoad(); result != 0) return result;
  const bool sideSlope = ReadByte(&CRegistry::GetRoadingEngineRegKey, regid::RoadingEngine::SideSlope) != 0;
  m_pEngine->SetSideSlope(sideSlope);
  if (m_nDesignType == kRoadDesign) m_nRoadSideSlopeMode = sideSlope ? 2 : 1;
  int kind = 0;
  m_pEngine->SelectGuidanceString(GetSelectedElementID(&kind));
  m_pEngine->SetHorizontalOffset(m_dHorizontalOffset);
  return 0;
}

void CKelvorNavigationProcessor::StoreDesignValues() {
  CKelvorRegKey* navigation = Section(&CRegistry::GetNavigationRegKey);
  if (!navigation) return;
  navigation->SetByte(regid::Navigation::Model, static_cast<BYTE>(m_nDesignType), eLogIfChanged);
  navigation->SetString(regid::Navigation::LoadedFile, m_strDesignFile, eLogIfChanged);
}

void CKelvorNavigationProcessor::OnDesignRequestWithoutEngine(unsigned status) {
  StoreDesignValues();
  CNavigationProcessor::OnDesignRequestWithoutEngine(status);
}

void CKelvorNavigationProcessor::OnDesignLoaded() {
  // Two parties are told different things when there is no reference point: the training jump goes
  // out with 0, 0, 0, while the services get kNoValue. With a reference point but no standing
  // point, the reference serves as both.
  C3DCoord reference{0, 0, 0};
  const bool known = m_pEngine && m_pEngine->GetReferencePoint(reference);
  PublishJump(reference, 3);
  // A design without a reference point gives its listeners no place to stand, not the origin.
  C3DCoord standing{kNoValue, kNoValue, kNoValue};
  if (known && !m_pEngine->GetStandingPoint(standing)) standing = reference;
  m_pServices->OnDesignLoaded(m_strDesignFile, standing);
  CNavigationProcessor::OnDesignLoaded();
  UpdateGate();
}

void CKelvorNavigationProcessor::OnDesignLoadFinished(unsigned status) {
  StoreDesignValues();
  CNavigationProcessor::OnDesignLoadFinished(status);
  UpdateGate();
}

// This override clears the stored file name but not the stored type, and leaves m_nDesignType,
// m_strDesignFile and the line entries as they are. Callers that go on without a design reset
// these themselves.
void CKelvorNavigationProcessor::UnloadDesign() {
  if (CKelvorRegKey* navigation = Section(&CRegistry::GetNavigationRegKey))
    navigation->SetString(regid::Navigation::LoadedFile, std::string(), eLogIfChanged);
  CNavigationProcessor::UnloadDesign();
  if (m_pLocalDXFReader) {
    StopReaderThread(m_pLocalDXFReader, "Local DXFFileReader");
    Log(eTraceInfo, "Local DXF backdrop: load cancelled");
  }
  m_bDesignElevationAvailable = false;
  // Empty records replace the old design for the listeners, which would otherwise go on showing
  // it. Scheme kind 1 is the linework of the design's folder, as LoadLineworkBackdrop uses it;
  // kind 2, the site-wide linework, is not withdrawn.
  for (int type : {0, 3, 1, 2}) Publish(std::make_shared<CGuidableLine>(type));
  Publish(std::make_shared<CReferenceSurfaceList>());
  Publish(std::make_shared<CPlanViewDesignEntities>());
  Publish(std::make_shared<CPagingSchemeMessage>(nullptr, 0));
  Publish(std::make_shared<CPagingSchemeMessage>(nullptr, 1));
  m_pReferenceSurfaces.reset();
  UpdateGate();
}

std::shared_ptr<CReferenceSurfaceList> CKelvorNavigationProcessor::GetDefaultReferenceSurfaceList() {
  // A design that lies in no folder of its own has the design surface alone.
  const std::string folder = GetDesignFolderName(false);
  if (folder.empty()) return std::make_shared<CReferenceSurfaceList>();
  return std::make_shared<CReferenceSurfaceList>(CReferenceSurfaceList::ReadOffsetFile(GetRootFolder(), folder));
}

void CKelvorNavigationProcessor::OnDesignLoadFinishedChange() {
  // Mode 0 is kept, so a site-wide zone file can still raise the loaded notice; another mode
  // becomes 1, which raises it for a design's own file alone.
  if (m_nAvoidanceMessageMode != 0) m_nAvoidanceMessageMode = 1;
  // Started before the test for a loaded design, so the zones are read again after a failed load
  // too.
  StartAvoidanceZoneReader(false);
  if (!IsDesignLoaded()) return;
  const DWORD start = GetCurrentTickCount();
  std::shared_ptr<CPlanViewDesignEntities> entities;
  bool failed = false;
  m_pEngine->CreatePlanViewEntities(entities, failed);
  if (entities) {
    Log(eTraceInfo, "PVM design entity generation completed in %dms", int(GetCurrentTickCount() - start));
    Publish(entities);
  } else if (failed) {
    m_pServices->ShowMessageBox("Out of Memory", "Not enough memory to load the design.",
                                "Press OK to unload the design.", true);
  }
  GenerateLayeredLiftEntities();
  // The run screen and the working-surface dialog learn the road's lift style (its template mode).
  using CLiftStyleFromRoad = CSimpleMessage<ELiftStyleFromRoad, unsigned int>;
  Publish(MakePooled<CLiftStyleFromRoad>(
      CLiftStyleFromRoad{static_cast<ELiftStyleFromRoad>(m_pEngine->GetRoadTemplateMode()), 0}));
  if (HasSubscribers<CCrossSectionDesignEntities>()) Publish(std::make_shared<CCrossSectionDesignEntities>());
  if (HasSubscribers<CProfileDesignEntities>()) Publish(std::make_shared<CProfileDesignEntities>());
  CKelvorRegKey* guidance = Section(&CRegistry::GetOnlineGuidanceRegKey);
  // A 3D-line design is left out here: its stored line is restored when the chosen 3D design line
  // arrives in ProcessMessage.
  if (m_nDesignType != k3DLinesDesign && guidance && guidance->GetEntry(regid::OnlineGuidance::LineSelectOrigin) &&
      guidance->GetByte(regid::OnlineGuidance::LineSelectOrigin) == 2)
    RestoreLineSelection();
  // This just sets a flag. The folder is read after the zones started above have come in, which
  // keeps the order of zones, site-wide backdrop, design backdrop.
  RequestLocalBackdrop(false);
}

void CKelvorNavigationProcessor::OnConfigurationChange(int kind, unsigned parameter) {
  switch (kind) {
    case 1:
    case 18:
    case 53:
    case 54:
    case 55:
    case 57:
      // During benching these changes are passed over; SetControlsMode makes up for them with one
      // reload when benching ends.
      if (m_bSuspendSettingsReload) return;
      if (kind == 18 && parameter == 2) {
        RefreshProfileReference();
        return;
      }
      ReloadGuidanceSettings();
      return;
    case 2:
      m_dHorizontalOffset = ReadDouble(&CRegistry::GetOnlineGuidanceRegKey, regid::OnlineGuidance::HOffset, 0);
      if (m_pEngine) m_pEngine->SetHorizontalOffset(m_dHorizontalOffset);
      return;
    case 3:
      if (m_pEngine) {
        const bool sideSlope = ReadByte(&CRegistry::GetRoadingEngineRegKey, regid::RoadingEngine::SideSlope) != 0;
        m_pEngine->SetSideSlope(sideSlope);
        if (m_nDesignType == kRoadDesign) m_nRoadSideSlopeMode = sideSlope ? 2 : 1;
        GenerateLayeredLiftEntities();
      }
      return;
    case kDesignLoadFinishedChange: OnDesignLoadFinishedChange(); return;
    case kSelectedElementChange:
      if (m_pEngine && (m_nDesignType == kRoadDesign || m_nDesignType == kDualSlopeDesign)) {
        int selectionKind = 0;
        m_pEngine->SelectGuidanceString(GetSelectedElementID(&selectionKind));
      }
      return;
    case 15:
      // A new distance unit changes how figures are shown, not the job: the drawings read in the
      // display unit are read again, and the guide line stays chosen (a line picked from one of
      // them is dropped by the plan view when the drawing comes again).
      if (parameter == 0) return;
      // Mode 3 keeps the loaded notice away, as the same files are read again. The readers are
      // stopped before new ones start: LoadDXFBackdrop starts nothing while its holder is taken,
      // and StopAllReaders would end a zone reader started earlier.
      m_nAvoidanceMessageMode = 3;
      StopAllReaders();
      StartAvoidanceZoneReader(false);
      RequestGlobalBackdrop(false);
      return;
    default: return;
  }
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  if (payload) OnConfigurationChange(static_cast<int>(payload->GetEvent()), payload->GetParam());
}

void CKelvorNavigationProcessor::SetControlsMode(int mode) {
  const int previous = m_nControlsMode;
  m_nControlsMode = mode;
  // The test's design, plane and start position belong together and go together. Entering the test
  // mode again while in it keeps them, and CreateValveSpeedTestDesign then makes no second set.
  if (mode != eValveSpeedTest) {
    m_pValveSpeedTestDesign.reset();
    m_pValveTestPlane.reset();
    m_pValveTestPosition.reset();
  }
  if (previous == eBenching && mode != eBenching) {
    // The mark is cleared first, because OnConfigurationChange would otherwise return without
    // reloading. Parameter 0 chooses the full reload rather than the refresh of the profile
    // reference.
    m_bSuspendSettingsReload = false;
    OnConfigurationChange(18, 0);
  }
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  if (!payload) return;
  switch (static_cast<int>(payload->GetEvent())) {
    case 26:
      m_bAutoControlsState3 = m_pServices->GetAutoControlsState(3) != 0;
      if (m_facts.m_bAutoControlCondition) {
        if (CKelvorRegKey* controls = Section(&CRegistry::GetControlsRegKey);
            controls && controls->GetEntry(regid::Controls::MaximumSideshiftDistance_05Nov2007)) {
          m_dMaximumSideshiftDistance = controls->GetDouble(regid::Controls::MaximumSideshiftDistance_05Nov2007);
          m_dMaximumCircleRotationAngle =
              controls->GetByte(regid::Controls::MaximumCircleRotationAngle_05Nov2007) * M_PI / 180;
        }
      }
      return;
    case 65: SetControlsMode(eNormal); return;
    case 66:
    case 71: SetControlsMode(eSetUp); return;
    case 67:
      Log(eTraceInfo, "Controls is in valve speed test mode");
      SetControlsMode(eValveSpeedTest);
      // With no recent enough position this makes nothing, and RunGuidanceCycle makes the design
      // from the next valid position instead.
      CreateValveSpeedTestDesign(m_pServices->GetLatestMachinePosition(kValveTestPositionAgeMs));
      return;
    case 68:
    case 70: SetControlsMode(eValveCalibration); return;
    case 72:
      SetControlsMode(eBenching);
      m_bSuspendSettingsReload = true;
      return;
    default: return;
  }
}

void CKelvorNavigationProcessor::CreateValveSpeedTestDesign(const std::shared_ptr<const CMachinePosition>& position) {
  // The first design stands until the mode is left, so the test keeps one starting point however
  // often this is called.
  if (!position || m_pValveSpeedTestDesign) return;
  double pitch = 0;
  if (m_facts.m_bHasBladePitchSensor) {
    const double raw = m_pServices->GetLatestRawBladePitch(1000);
    if (raw != kNoValue) {
      pitch = raw;
      Log(eTraceInfo, "Raw blade pitch value to be used for valve speed test design is: %f deg", raw * 180 / M_PI);
    }
  }
  m_pValveSpeedTestDesign = std::make_unique<CValveSpeedTestDesign>(position, pitch);
  m_pValveTestPlane = m_pValveSpeedTestDesign->CreateDesignPlane();
  m_pValveTestPosition = position;
}

void CKelvorNavigationProcessor::SelectActiveLine() {
  // Slot 3 goes before slot 0 when it holds a real line. Slot 0 is chosen otherwise even if it is
  // empty, so the line behind m_nActiveLine can be null.
  const std::shared_ptr<const CGuidableLine>& line3 = m_aLines[3].m_pLine;
  m_nActiveLine = line3 && !line3->IsPlaceholder() ? 3 : 0;
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  if (!payload) return;
  const int type = payload->GetLineKind();
  if (type < 0 || type >= kLineTypeCount) return;
  CLineEntry& entry = m_aLines[type];
  entry.m_pLine = payload;
  entry.m_pHandle = payload->CreateGuidanceHandle();
  // A real line of kind 0 or 3 counts as the selection, so the stored one is no longer published
  // over it. Lines are kept even while there is no engine.
  if ((type == 0 || type == 3) && !payload->IsPlaceholder()) m_bLineSelectionRestored = true;
  SelectActiveLine();
  if (!m_pEngine) return;
  double halfWidth = 2.0;
  double factor = 1.000116;
  // With the flag set the two defaults stand. Otherwise the half width is half the stored edge
  // distance, and the factor is that divided by the cosine of half the angle: 4 and 60 degrees
  // give 2 and 2 / cos 30, about 2.309.
  if (!m_pServices->GetFixedValueFlag()) {
    halfWidth = ReadDouble(&CRegistry::GetNavigationRegKey, regid::Navigation::X3DLineDesignEdgeDistance, 0) * 0.5;
    const double angle =
        ReadDouble(&CRegistry::GetNavigationRegKey, regid::Navigation::X3DLineAngleToBeginCornerCutoff, 0);
    factor = halfWidth / std::cos(angle * M_PI / 180 * 0.5);
  }
  m_pEngine->OnGuidableLine(payload->IsPlaceholder() ? nullptr : payload, factor, halfWidth);
  // A 3D-line design guides to the chosen 3D design line: its corridor is drawn as it arrives,
  // and only then can a line chosen by position be restored.
  if (m_nDesignType == k3DLinesDesign && !payload->IsPlaceholder() && type == k3DDesignLineKind) {
    std::shared_ptr<CPlanViewDesignEntities> entities;
    bool failed = false;
    m_pEngine->CreatePlanViewEntities(entities, failed);
    if (entities) Publish(entities);
    RestoreLineSelection();
  }
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CBestElementResult> payload) {
  if (!payload) return;
  // The active slot is 0 or 3, so with 2 and 1 no slot is visited twice. A line that sits in
  // several of these slots gets the element in each handle, as the loop does not stop at the first
  // match.
  for (int type : {m_nActiveLine, 2, 1}) {
    const CLineEntry& entry = m_aLines[type];
    if (entry.m_pLine && !entry.m_pLine->IsPlaceholder() && entry.m_pHandle &&
        entry.m_pLine->GetLineID() == payload->m_nLineID)
      entry.m_pHandle->SetCurrentElement(const_cast<CGuidableElement*>(payload->m_pElement));
  }
  if (m_pEngine) m_pEngine->OnBestElementResult(payload);
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CPagedEntry> payload) {
  if (m_pEngine && payload && payload->m_nResult < CPagedEntry::kFirstFailure) m_pEngine->OnPagedEntry(payload);
}

namespace {
// Unloading is announced in two rounds: kind 0 asks for it, and once the reply record for kind 0
// arrives this class publishes kind 1, with a time limit of 5000 ms.
constexpr LONG kDesignUnloadNotification = 0;
constexpr LONG kDesignUnloadedNotification = 1;
constexpr DWORD kDesignUnloadedTimeoutMs = 5000;
}  // namespace

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (!payload) return;
  if (payload->GetKind() == kDesignUnloadNotification && m_pEngine) {
    Log(eTraceInfo, "Design unload requested: %s", m_strDesignFile.c_str());
    UnloadDesign();
  }
  // The reply is sent for other kinds too, and without an engine, so the sender is not kept
  // waiting for this object. For an unload it comes after the design is gone.
  payload->Reply(this);
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) {
  if (payload && payload->m_lKind == kDesignUnloadNotification)
    PublishTrackedNotification(kDesignUnloadedNotification, 0, kDesignUnloadedTimeoutMs);
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CProcessPositionRequest> payload) {
  if (!payload) return;
  auto response = std::make_shared<CProcessPositionResponse>();
  response->m_vecFirst = payload->m_vecFirst;
  response->m_vecSecond = payload->m_vecSecond;
  response->m_bRoadDesign = m_nDesignType == kRoadDesign;
  if (response->m_bRoadDesign && IsDesignLoaded()) {
    // One new location handle per point: the road places each afresh.
    for (std::vector<C3DCoord>* points : {&response->m_vecFirst, &response->m_vecSecond}) {
      for (C3DCoord& point : *points) {
        const std::shared_ptr<CDesignLocationHandle> handle = m_pEngine->CreateLocationHandle();
        // The plan coordinates arrive in y and z of the point and leave there as station and
        // offset; x is not touched. Unless both are known the point keeps its old pair, so the two
        // systems are not mixed in one point.
        const std::shared_ptr<CStationingAndOffset> located =
            m_pEngine->GetStationingAndOffset(C3DCoord{point.y, point.z, 0}, handle.get(), 0);
        if (located && located->m_dStation != kNoValue && located->m_dOffset != kNoValue) {
          point.y = located->m_dStation;
          point.z = located->m_dOffset;
        }
      }
    }
  }
  Publish(response);
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CActiveProfile> payload) {
  if (!payload) return;
  // The UI thread may change the published record before its next publish: take what is needed
  // now.
  const std::shared_ptr<const C2DHexProfile> profile = payload->m_pProfile;
  const std::string name = payload->m_strProfileName;
  const bool inverted = payload->m_bInverted;
  const uint32_t origin = payload->m_nOrigin;
  auto* engine = dynamic_cast<CProfile2DNavigationEngine*>(m_pEngine.get());
  if (!profile) {
    // No profile is active: a profile design is unloaded, any other design stays.
    if (engine) {
      UnloadDesign();
      m_nDesignType = 0;
      m_strDesignFile.clear();
      ReleaseGuidableLines();
    }
    return;
  }
  // Profiles are compared by pointer. The same object with another mirroring or origin keeps its
  // engine and just gets the new values; another object means unloading and a new engine.
  const bool newProfile = !engine || engine->GetProfile() != profile;
  if (newProfile) {
    if (m_pEngine) UnloadDesign();
    // The type must be set before InitializeNavigationEngine, which has the factory choose the
    // engine by it, and after UnloadDesign, which still deals with the former design.
    m_nDesignType = kProfile2DDesign;
    m_strDesignFile = name;
    InitializeNavigationEngine();
    ReleaseGuidableLines();
    engine = dynamic_cast<CProfile2DNavigationEngine*>(m_pEngine.get());
    if (!engine) return;
    engine->SetProfile(profile);
    RequestEndWait();  // the loop finishes the load at once
  }
  engine->SetMirrored(inverted);
  engine->SetAnchorVertexIndex(static_cast<int>(origin));
  m_aLocationHandles[0] = m_pEngine->CreateLocationHandle();
  if (newProfile) RefreshProfileReference();
}

void CKelvorNavigationProcessor::RefreshProfileReference() {
  auto* engine = dynamic_cast<CProfile2DNavigationEngine*>(m_pEngine.get());
  if (!engine) return;
  // The bench as the settings hold it now.
  CVerticalGuidanceValues values;
  m_pServices->ReadVerticalGuidanceValues(CMachinePosition(GetCurrentTickCount()), m_dBladeWidth, values);
  // A bench counts in modes 1 and 2; a machine with full rotation guidance must also have its
  // rotation bench offset set. Otherwise kNoValue takes the anchor away, so an old bench is not
  // kept.
  const bool benchUsable = (values.m_n2DBenchMode == 1 || values.m_n2DBenchMode == 2) &&
                           (!m_facts.m_bFullRotationGuidance || values.m_bHexRotationBenchOffsetSet);
  if (benchUsable)
    engine->SetAnchorPosition(values.m_benchPoint.y, values.m_benchPoint.z);
  else
    engine->SetAnchorPosition(kNoValue, kNoValue);
  m_aLocationHandles[0] = m_pEngine->CreateLocationHandle();
}

// ---- The guidance cycle ----

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CMachinePosition> payload) {
  if (payload) RunGuidanceCycle(payload);
}

void CKelvorNavigationProcessor::RunGuidanceCycle(const std::shared_ptr<const CMachinePosition>& position) {
  // Read before the validity test, because the gate asks these values for the guidance method even
  // when the position is passed over.
  m_pServices->ReadVerticalGuidanceValues(*position, m_dBladeWidth, m_values);
  if (!position->m_nValid || IsLoading()) {
    UpdateGate();
    return;
  }
  if (m_nControlsMode == eValveSpeedTest && (!m_pValveSpeedTestDesign || !m_pValveTestPlane))
    CreateValveSpeedTestDesign(position);
  if (m_pEngine) {
    double width = m_dBladeWidth;
    if (m_facts.m_nMachineType == eKWOBLTTT || width == kNoValue)
      width = Distance(position->LeftPosition, position->RightPosition);
    // Where the guidance point lies between the blade tips: a focus offset of 1 on a width of 4
    // gives 0.25, a quarter of the way from left to right. A width near zero cannot be divided by
    // and gives the middle. Without both tips the engine keeps its earlier point.
    const double fraction = width > 1e-9 ? m_values.GetFocusOffset(width) / width : 0.5;
    const C3DCoord& left = position->LeftPosition;
    const C3DCoord& right = position->RightPosition;
    if (left.x != kNoValue && right.x != kNoValue) m_pEngine->SetGuidancePoint(left + (right - left) * fraction);
  }
  const std::shared_ptr<const CMachinePositionStatus>& status = position->GetStatus();
  const bool usable = !status || status->AllowsHorizontalGuidance();
  // The vertical step goes first: it sets m_GuidancePoint and returns the result that
  // ComputeSections takes. UpdateGate ends the cycle because these steps can change both
  // availability flags.
  const int verticalResult = ComputeVerticalGuidance(*position, usable);
  ComputeHorizontalGuidance(position, usable);
  ComputeSections(*position, usable, verticalResult);
  if (IsDesignLoaded()) ComputeDynamicLiftOffsets();
  UpdateGate();
}

// Returns the result of the plane computation, or 0 when none was made. In that second case no
// record is published and the design plane counts as unavailable.
int CKelvorNavigationProcessor::ComputeVerticalGuidance(const CMachinePosition& position, bool usable) {
  if (!usable) {
    m_bDesignPlaneAvailable = false;
    return 0;
  }
  // The working copy of the position.
  CMachinePosition& copy = *m_pLastPosition;
  // Fields not listed here keep what the working copy held before, so one that the plane
  // computation begins to use has to be added here, and perhaps in the valve test part below.
  copy.LeftPosition = position.LeftPosition;
  copy.RightPosition = position.RightPosition;
  copy.CentrePosition = position.CentrePosition;
  copy.BladeRoll = position.BladeRoll;
  copy.BladeOrientation = position.BladeOrientation;
  copy.MachinePitch = position.MachinePitch;
  copy.VelocityAzimuth = position.VelocityAzimuth;
  copy.VelocityHorizontalSize = position.VelocityHorizontalSize;
  copy.MachOrientation = position.MachOrientation;
  copy.m_nBladeFocus = position.m_nBladeFocus;
  copy.m_bLiftValuesPresent = position.m_bLiftValuesPresent;
  copy.m_dLeftLiftValue = position.m_dLeftLiftValue;
  copy.m_dRightLiftValue = position.m_dRightLiftValue;
  if (m_nControlsMode == eValveSpeedTest && m_values.UsesLiftGuidance() && m_pValveTestPosition) {
    const CMachinePosition& start = *m_pValveTestPosition;
    // In this test the pose stays the one at the start and the lift is taken as a difference, so
    // both ends need lift values.
    if (!position.m_bLiftValuesPresent || !start.m_bLiftValuesPresent) {
      m_bDesignPlaneAvailable = false;
      return 0;
    }
    copy.LeftPosition = start.LeftPosition;
    copy.RightPosition = start.RightPosition;
    copy.CentrePosition = start.CentrePosition;
    copy.BladeRoll = start.BladeRoll;
    copy.BladeOrientation = start.BladeOrientation;
    copy.MachinePitch = start.MachinePitch;
    copy.VelocityAzimuth = start.VelocityAzimuth;
    copy.VelocityHorizontalSize = start.VelocityHorizontalSize;
    // The change since the start: 0.35 now and 0.30 then give 0.05. kNoValue on either side is
    // passed on and not subtracted, which would make it look like a real lift.
    copy.m_dLeftLiftValue = position.m_dLeftLiftValue == kNoValue || start.m_dLeftLiftValue == kNoValue
                                ? kNoValue
                                : position.m_dLeftLiftValue - start.m_dLeftLiftValue;
    copy.m_dRightLiftValue = position.m_dRightLiftValue == kNoValue || start.m_dRightLiftValue == kNoValue
                                 ? kNoValue
                                 : position.m_dRightLiftValue - start.m_dRightLiftValue;
  }

  if (m_values.m_nMethod == eVGM3DCrossSlope && !m_bAutoControlsState3) {
    // Without automatic cross-slope control the target follows the blade's roll round; the
    // plane takes the target as it now stands.
    const CVerticalGuidanceSettings newest;
    newest.AutoReverseTargetCrossSlope(&position, nullptr);
    m_values.m_dTargetCrossSlope = newest.GetEffectiveTargetCrossSlope();
  }

  CDesignPlaneInputs inputs;
  inputs.m_pEngine = IsDesignLoaded() ? m_pEngine.get() : nullptr;
  inputs.m_apHandles = m_aLocationHandles.data();
  inputs.m_nDesignType = m_nDesignType;
  inputs.m_nControlsMode = m_nControlsMode;
  inputs.m_pValues = &m_values;
  inputs.m_bHas3DSensors = m_bHas3DSensors;
  inputs.m_bSupportsSensorAugmentation = m_facts.m_bSupportsSensorAugmentation;
  inputs.m_bFullRotationGuidance = m_facts.m_bFullRotationGuidance;
  // This machine type has its width measured between the tips on each pass; the result is kept in
  // m_dBladeWidth below, where the sections find it.
  inputs.m_dBladeWidth =
      m_facts.m_nMachineType == eKWOBLTTT ? Distance(copy.LeftPosition, copy.RightPosition) : m_dBladeWidth;
  inputs.m_dDefLookAheadDist = m_dDefLookAheadDist;
  inputs.m_dMinLookAheadSpeed = m_dMinLookAheadSpeed;
  inputs.m_dLookAheadOffset = m_dLookAheadOffset;
  inputs.m_dLookAheadOffsetBladeTipInset = m_dLookAheadOffsetBladeTipInset;
  inputs.m_dLookAheadOffsetBladeTipOffset = m_dLookAheadOffsetBladeTipOffset;
  inputs.m_pReferenceSurfaces = m_pReferenceSurfaces.get();
  inputs.m_pValveTestPlane = m_pValveTestPlane.get();
  inputs.m_pValveTestPosition = m_pValveTestPosition.get();

  std::shared_ptr<CDesignPlaneParameters> record = MakePooled<CDesignPlaneParameters>(position.GetTimeStamp());
  const int result = m_designPlane.Compute(inputs, copy, *record);
  // The valve speed test's plane is not made for the position: it holds from now.
  if (m_nControlsMode == eValveSpeedTest && !m_values.UsesLiftGuidance()) record->m_dwTimeStamp = GetCurrentTickCount();
  m_GuidancePoint = m_designPlane.GetGuidancePoint();
  if (m_facts.m_nMachineType == eKWOBLTTT) m_dBladeWidth = inputs.m_dBladeWidth;
  // Result 4 keeps the record from being published, yet its usability still sets the flag that the
  // gate reads.
  if (result != 4) Publish(record);
  m_bDesignPlaneAvailable = record->IsUsable();
  return result;
}

void CKelvorNavigationProcessor::ComputeHorizontalGuidance(const std::shared_ptr<const CMachinePosition>& position,
                                                           bool usable) {
  const bool active = IsDesignLoaded();
  CHorizontalGuidanceInputs inputs;
  inputs.m_pEngine = active ? m_pEngine.get() : nullptr;
  inputs.m_apHandles = m_aLocationHandles.data();
  inputs.m_nDesignType = m_nDesignType;
  inputs.m_nControlsMode = m_nControlsMode;
  inputs.m_pValveTestDesign = m_pValveSpeedTestDesign.get();
  inputs.m_pValues = &m_values;
  inputs.m_dBladeWidth = m_facts.m_nMachineType == eKWOBLTTT ? kNoValue : m_dBladeWidth;
  inputs.m_dHorizontalOffset = m_dHorizontalOffset;
  inputs.m_dMaximumSideshiftDistance = m_dMaximumSideshiftDistance;
  inputs.m_dMaximumCircleRotationAngle = m_dMaximumCircleRotationAngle;
  // Slot 2 serves stationing whatever the active slot is. Line and handle go together, as the
  // handle was made by that line.
  inputs.m_activeLine = {m_aLines[m_nActiveLine].m_pLine, m_aLines[m_nActiveLine].m_pHandle};
  inputs.m_stationingLine = {m_aLines[2].m_pLine, m_aLines[2].m_pHandle};
  if (std::shared_ptr<CHorizontalGuidanceParameters> record = m_horizontalGuidance.Compute(inputs, position, active))
    Publish(record);
  if (usable) {
    const CReachGuidanceInputs reachInputs{inputs.m_pEngine, &m_values, m_facts.m_bFullRotationGuidance};
    if (std::shared_ptr<CReachGuidanceParameters> reach = ComputeReachGuidance(reachInputs, *position)) Publish(reach);
  }
  if (active) {
    if (std::shared_ptr<CStationingAndOffset> record =
            m_horizontalGuidance.ComputeStationingAndOffset(inputs, *position))
      Publish(record);
  }
}

void CKelvorNavigationProcessor::ComputeDynamicLiftOffsets() {
  // Offsets are made for a road with a template mode other than 0; LoadGuidanceSettings publishes
  // the empty pair for mode 0.
  if (m_nDesignType != kRoadDesign || !m_pEngine || m_pEngine->GetRoadTemplateMode() == 0) return;
  const CDynamicLiftOffsetRecords records = ::ComputeDynamicLiftOffsets(
      *m_pEngine, m_aLocationHandles[0].get(), m_pServices->GetLatestMachinePosition(kDynamicLiftPositionAgeMs),
      m_values, m_facts.m_nMachineType == eKWOBLTTT ? kNoValue : m_dBladeWidth);
  Publish(records.m_pOffsets);
  Publish(records.m_pMarkers);
}

void CKelvorNavigationProcessor::PublishEmptyDynamicLiftOffsets() {
  const CDynamicLiftOffsetRecords records = MakeEmptyDynamicLiftOffsets();
  Publish(records.m_pMarkers);
  Publish(records.m_pOffsets);
}

void CKelvorNavigationProcessor::GenerateLayeredLiftEntities() {
  if (!m_pEngine) return;
  const bool layered = m_nVerticalOffsetAppliedTo == kLayeredLiftSurface;
  // On other surfaces the entities are made with lift 0, which puts them back on the design after
  // layered lift has been in use. When the engine gives none, nothing is published and listeners
  // keep the last set.
  const double lift = layered ? m_dLayeredLiftValue : 0;
  const double maximumOffset =
      ReadDouble(&CRegistry::GetRoadingEngineRegKey, regid::RoadingEngine::LayeredLiftMaxOffset, 200);
  const DWORD start = GetCurrentTickCount();
  std::shared_ptr<CPlanViewDesignEntities> entities = m_pEngine->CreateFeatureEntities(lift, maximumOffset);
  if (layered) Log(eTraceInfo, "Layered lift design entities generated in %dms", int(GetCurrentTickCount() - start));
  if (entities) Publish(entities);
}

void CKelvorNavigationProcessor::ComputeSections(const CMachinePosition& position, bool usable, int verticalResult) {
  const bool crossSection = HasSubscribers<CCrossSectionDesignEntities>();
  const bool profile = HasSubscribers<CProfileDesignEntities>();
  if (!crossSection && !profile) return;
  // This comes before the interval test, so that the drawings are emptied at once when the
  // position stops being usable, and not at the next due time.
  if (!usable) {
    if (crossSection) Publish(std::make_shared<CCrossSectionDesignEntities>());
    if (profile) Publish(std::make_shared<CProfileDesignEntities>());
    return;
  }
  const DWORD started = GetCurrentTickCount();
  // A position that comes too soon gets no sections. OnGenerated below tells the interval when
  // this round started and how long it took, for its next answer.
  if (!m_sectionInterval.IsDue(started)) return;
  CSectionInputs inputs;
  inputs.m_pEngine = IsDesignLoaded() ? m_pEngine.get() : nullptr;
  inputs.m_apHandles = m_aLocationHandles.data();
  inputs.m_nDesignType = m_nDesignType;
  inputs.m_bCarriesOwnAlignment = m_pEngine && m_pEngine->CarriesOwnAlignment();
  inputs.m_pValues = &m_values;
  inputs.m_dBladeWidth =
      m_dBladeWidth == kNoValue ? Distance(position.LeftPosition, position.RightPosition) : m_dBladeWidth;
  inputs.m_bMachineFlag = m_facts.m_bMachineFlag;
  inputs.m_bExcavator = m_facts.m_bIsExcavator;
  inputs.m_bSecondBucketEdge = m_facts.m_bSecondBucketEdge;
  inputs.m_nMastMountingLocation = m_facts.m_nCurrentMastMountingLocation;
  inputs.m_nRoadSideSlopeMode = m_nRoadSideSlopeMode;
  inputs.m_nVerticalResult = verticalResult;
  inputs.m_guidancePoint = m_GuidancePoint;
  inputs.m_nSelectedElement = GetSelectedElementID(&inputs.m_nSelectedElementKind);
  // The inputs hold a raw pointer, so this shared pointer must live until both records are
  // generated.
  const std::shared_ptr<const CDesignPlaneParameters> plane = m_pServices->GetLatestDesignPlane();
  inputs.m_pLatestPlane = plane.get();
  const auto active = [this] { return IsGuidanceActive(); };
  // One body serves both records; the type of the argument tells which is made. When both are
  // wanted the profile comes second, and its answer is the one left in
  // m_bDesignElevationAvailable. A record that was not filled is replaced by a new empty one, so
  // that no half-made section is shown.
  const auto generate = [&](auto record) {
    bool elevation = false;
    const bool filled = UpdateSectionDesignEntities(
        *record, position, inputs, std::is_same_v<decltype(record), std::shared_ptr<CProfileDesignEntities>>, elevation,
        active);
    m_bDesignElevationAvailable = elevation;
    if (filled)
      Publish(record);
    else
      Publish(std::make_shared<typename decltype(record)::element_type>());
  };
  const DWORD timeStamp = position.GetTimeStamp();
  if (crossSection)
    generate(TakeSectionRecord<CCrossSectionDesignEntities>(m_crossSectionRecords, timeStamp, [timeStamp] {
      auto record = std::make_shared<CCrossSectionDesignEntities>(kNoValue);
      record->m_nTimeStamp = timeStamp;
      return record;
    }));
  if (profile)
    generate(TakeSectionRecord<CProfileDesignEntities>(
        m_profileRecords, timeStamp, [timeStamp] { return std::make_shared<CProfileDesignEntities>(timeStamp); }));
  m_sectionInterval.OnGenerated(started, GetCurrentTickCount() - started);
}

// ---- Avoidance zones and backdrops ----

void CKelvorNavigationProcessor::ShowAvoidanceZoneMessages() {
  const std::string caption = "Avoidance Zone unloaded";
  const std::string whatToDo = "Press OK to continue.";
  // A notice goes out where a zone was in use before and is not now, so the present flags must be
  // settled before this is called.
  if (m_bPreviousDesignAvoidance && !m_bDesignAvoidance)
    m_pServices->ShowMessageBox(caption, "A design specific avoidance file is no longer being used.", whatToDo, false);
  if (m_bPreviousSiteAvoidance && !m_bSiteAvoidance)
    m_pServices->ShowMessageBox(caption, "A site-wide avoidance file is no longer being used.", whatToDo, false);
  // Mode 3, set for a change of unit, silences this notice. Otherwise a design's own file raises
  // it, while a site-wide file needs mode 0 or 2, so a mere change of design (1) does not repeat
  // it.
  if (m_nAvoidanceMessageMode != 3 &&
      (m_bDesignAvoidance || (m_bSiteAvoidance && (m_nAvoidanceMessageMode == 0 || m_nAvoidanceMessageMode == 2))))
    m_pServices->ShowMessageBox("Avoidance Zone loaded",
                                "An avoidance zone file has been loaded. It is your responsibility to observe safe "
                                "operating practices. This product does not guarantee error-free avoidance zone "
                                "guidance.",
                                whatToDo, false);
  // A mode holds for one round; left at -1, a site-wide file raises no loaded notice.
  m_nAvoidanceMessageMode = -1;
  m_bPreviousDesignAvoidance = m_bDesignAvoidance;
  m_bPreviousSiteAvoidance = m_bSiteAvoidance;
}

void CKelvorNavigationProcessor::StartAvoidanceZoneReader(bool flag) {
  // Both flags are off while the read runs; ProcessMessage sets them when the zones arrive.
  m_bDesignAvoidance = m_bSiteAvoidance = false;
  if (!m_bHas3DSensors) {
    ShowAvoidanceZoneMessages();
    return;
  }
  const std::string designFolder = GetDesignFolderName(false);
  if (flag && !designFolder.empty()) return;
  const std::string root = GetRootFolder();
  std::vector<std::string> jxl, dxf, names;
  FindAndAppendFiles(root, jxl, "*.avoid.jxl", nullptr, true);
  FindAndAppendFiles(root, dxf, "*.avoid.dxf", nullptr, true);
  bool designSpecific = false;
  if (!designFolder.empty()) {
    // The folder name comes from the stored design path: it is used only inside the root.
    std::string folder;
    if (ConfineDesignPath(root, root + "\\" + designFolder, &folder)) {
      FindAndAppendFiles(folder, names, "*.avoid.jxl", nullptr, true);
      jxl.insert(jxl.end(), names.begin(), names.end());
      FindAndAppendFiles(folder, names, "*.avoid.dxf", nullptr, true);
      dxf.insert(dxf.end(), names.begin(), names.end());
      designSpecific = true;
    }
  }
  StopReaderThread(m_pAvoidanceZoneReader, "CAvoidanceZoneReaderThread");
  auto reader = std::make_shared<CAvoidanceZoneReaderThread>(std::move(jxl), std::move(dxf), designSpecific,
                                                             m_pServices->GetAvoidanceZoneReaderOptions());
  if (!reader->Start()) {
    Log(eTraceError, "Unable to start Avoidance Zone DXFFileReader thread");
    // Shown with both flags off, so zones in use until now are reported as unloaded.
    ShowAvoidanceZoneMessages();
    return;
  }
  m_pAvoidanceZoneReader = std::move(reader);
  AnnounceReaderCardActivity(&m_pAvoidanceZoneReader, true);
}

// The address of the member tells which reader is meant, so callers pass the holder itself and not
// a local copy; an address that is none of the three announces nothing.
void CKelvorNavigationProcessor::AnnounceReaderCardActivity(const void* holder, bool active) const {
  if (holder == &m_pGlobalDXFReader)
    AnnounceStorageCardActivity(eCardActivityGlobalBackdrop, active);
  else if (holder == &m_pLocalDXFReader)
    AnnounceStorageCardActivity(eCardActivityLocalBackdrop, active);
  else if (holder == &m_pAvoidanceZoneReader)
    AnnounceStorageCardActivity(eCardActivityAvoidanceZones, active);
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> payload) {
  ReapParkedReaders();
  if (!m_pAvoidanceZoneReader) {
    Log(eTraceFatal, "Received CAvoidanceZoneEntities message but don't have CAvoidanceZoneReaderThread instance.");
    return;
  }
  // A result of a reader stopped or replaced is not this design's: only the current reader's
  // own set counts.
  if (!payload || payload != m_pAvoidanceZoneReader->GetZoneSet()) return;
  AnnounceReaderCardActivity(&m_pAvoidanceZoneReader, false);
  // One failed file turns the whole read down. The previous flags are cleared too, so no notice
  // that a zone is no longer used follows from it.
  if (m_pAvoidanceZoneReader->GetFailed().empty()) {
    const std::string rootFolder = GetRootFolder() + "\\";
    for (const std::string& path : m_pAvoidanceZoneReader->GetLoaded()) {
      // A file directly in the data root is site-wide; one from another folder belongs to the
      // design. FolderOf keeps its backslash, hence the one added to the root.
      if (host::EqualsIgnoreCase(FolderOf(path), rootFolder))
        m_bSiteAvoidance = true;
      else
        m_bDesignAvoidance = true;
    }
  } else {
    m_bDesignAvoidance = m_bSiteAvoidance = m_bPreviousDesignAvoidance = m_bPreviousSiteAvoidance = false;
  }
  ShowAvoidanceZoneMessages();
  // Waiting backdrops are read now, the site-wide one first; the design's one waits on while there
  // is no engine. The request is cleared before the load because LoadLineworkBackdrop looks at it
  // to decide on the jump.
  if (m_bGlobalBackdropRequested) {
    m_bGlobalBackdropRequested = false;
    LoadBackdropFolder(true, m_bGlobalBackdropFlag);
  }
  if (m_bLocalBackdropRequested && m_pEngine) {
    m_bLocalBackdropRequested = false;
    LoadBackdropFolder(false, m_bLocalBackdropFlag);
  }
  C3DCoord reference{kNoValue, kNoValue, kNoValue};
  if (payload->GetZoneCount() != 0) {
    auto* zones = const_cast<CAvoidanceZoneEntities*>(payload.get());
    const CIntegerRect extent = zones->GetZonesExtent();
    const CIntegerSpace& space = zones->GetIntegerSpace();
    // The sum is formed in 64 bits: edges at 2,000,000,000 and 2,100,000,000 add up to more than
    // 32 bits hold, while their middle, 2,050,000,000, fits.
    const CIntegerPoint centre{static_cast<int32_t>((int64_t{extent.left} + extent.right) / 2),
                               static_cast<int32_t>((int64_t{extent.top} + extent.bottom) / 2)};
    space.IntegerToWorld(centre, &reference.x, &reference.y);
  }
  PublishJump(reference, 0);
  StopReaderThread(m_pAvoidanceZoneReader, "AvoidanceZoneReaderThread");
}

void CKelvorNavigationProcessor::StopReader(std::shared_ptr<CThreadedModule> reader, const char* name) {
  if (!reader) return;
  if (!reader->Die(1000)) {
    Log(eTraceError, "%s timed out on Die() request.", name);
    // Still running: kept until it ends, never freed under its own feet.
    m_vecParkedReaders.push_back(std::move(reader));
  }
}

void CKelvorNavigationProcessor::ReapParkedReaders() {
  std::erase_if(m_vecParkedReaders, [](const std::shared_ptr<CThreadedModule>& reader) {
    return WaitForSingleObject(reader->GetFinishedEvent(), 0) == WAIT_OBJECT_0;
  });
}

void CKelvorNavigationProcessor::StopAllReaders() {
  StopReaderThread(m_pGlobalDXFReader, "Global CDXFFileReader");
  Log(eTraceInfo, "Global DXF backdrop: load cancelled");
  StopReaderThread(m_pLocalDXFReader, "Local CDXFFileReader");
  Log(eTraceInfo, "Local DXF backdrop: load cancelled");
  if (m_pAvoidanceZoneReader) {
    StopReaderThread(m_pAvoidanceZoneReader, "CAvoidanceZoneReaderThread");
    Log(eTraceInfo, "Avoidance Zone DXF file: load cancelled");
  }
  ReapParkedReaders();
}

void CKelvorNavigationProcessor::RequestGlobalBackdrop(bool flag) {
  if (!m_bHas3DSensors) return;
  // Nothing is read here. The request waits for the zone result, and a second one before then
  // replaces the first one's argument.
  m_bGlobalBackdropRequested = true;
  m_bGlobalBackdropFlag = flag;
}

void CKelvorNavigationProcessor::RequestLocalBackdrop(bool flag) {
  if (!m_bHas3DSensors) return;
  m_bLocalBackdropRequested = true;
  m_bLocalBackdropFlag = flag;
}

void CKelvorNavigationProcessor::LoadBackdropFolder(bool global, bool flag) {
  // The empty list goes out before the checks, so names from the former design disappear even when
  // nothing is read below.
  if (!global && !flag) Publish(std::make_shared<CNamedAlignmentNameList>());
  std::string folder = GetRootFolder();
  if (!global) {
    const std::string designFolder = GetDesignFolderName(false);
    if (designFolder.empty() || !m_pEngine) {
      Log(eTraceFatal, "Attempted to load a local dxf with no design loaded.");
      return;
    }
    std::string confined;
    if (!ConfineDesignPath(folder, folder + "\\" + designFolder, &confined)) {
      // The name comes from the stored design path: nothing outside the data folder is read.
      Log(eTraceError, "Local DXF backdrop: folder %s is not below the data folder %s: not loaded",
          designFolder.c_str(), folder.c_str());
      OnBackdropStepDone(false);
      return;
    }
    folder = confined;
  }
  // Linework goes before drawings: a DXF file is looked for when LoadLineworkBackdrop finds no
  // .jxl file to use. A .jxl file that fails to open still counts as found.
  if (m_bHas3DSensors && !LoadLineworkBackdrop(folder, global, flag)) {
    std::vector<std::string> names;
    // A folder of the drawing's name is not listed: then the "*.bg.dxf" files count.
    FindAndAppendFiles(folder, names, global ? "site.dxf" : "background.dxf", nullptr, true);
    if (names.empty()) FindAndAppendFiles(folder, names, "*.bg.dxf", nullptr, true);
    if (!names.empty()) {
      // One drawing a backdrop: of several "*.bg.dxf" the first found.
      names.resize(1);
      LoadDXFBackdrop(names, global ? CDXFEntities::kGlobal : CDXFEntities::kLocal);
      // The step is not done yet: OnBackdropStepDone follows when the entities arrive, or from
      // LoadDXFBackdrop if the reader does not start.
      return;
    }
  }
  OnBackdropStepDone(global);
}

void CKelvorNavigationProcessor::LoadDXFBackdrop(const std::vector<std::string>& files, int kind) {
  if (!m_bHas3DSensors) {
    Log(eTraceFatal, "LoadDXFBackdrop with no 3D sensors");
    return;
  }
  const bool global = kind == CDXFEntities::kGlobal;
  (global ? m_bGlobalBackdropDone : m_bLocalBackdropDone) = false;
  // A reference to the member, so that filling it and passing its address reach the member itself.
  // A reader still in it wins and the new request is dropped, so a caller that wants a reload
  // stops the old reader first.
  std::shared_ptr<CDXFFileReader>& holder = global ? m_pGlobalDXFReader : m_pLocalDXFReader;
  if (holder) return;
  auto reader = std::make_shared<CDXFFileReader>(files, kind, m_pServices->GetBackdropMessageBox());
  if (!reader->Start()) {
    Log(eTraceError, "Unable to start %s DXFFileReader thread", global ? "Global" : "Local");
    OnBackdropStepDone(global);
    return;
  }
  holder = std::move(reader);
  AnnounceReaderCardActivity(&holder, true);
  Log(eTraceInfo, "%s DXF backdrop: loading %s", global ? "Global" : "Local", files.front().c_str());
}

bool CKelvorNavigationProcessor::LoadLineworkBackdrop(const std::string& folder, bool global, bool flag) {
  std::vector<std::string> names;
  FindAndAppendFiles(folder, names, "*.jxl", nullptr, true);
  // The pattern *.jxl takes in avoidance files as well, which the zone reader handles.
  std::erase_if(names, [](const std::string& name) { return EndsWithIgnoringCase(name, ".avoid.jxl"); });
  if (names.empty()) return false;
  if (flag) return true;
  const uint32_t kind = global ? 2 : 1;
  std::shared_ptr<CLineworkPagingScheme> scheme = OpenJXLLinework(names.front(), kind, !global);
  // Kept apart from the scheme, which is dropped below when it is empty: a file that would not
  // open raises an event, while an empty one in the design's folder just gives an empty name list.
  const bool opened = scheme != nullptr;
  if (scheme) {
    // A container without a page of linework or an alignment holds no polyline: it is dropped.
    std::vector<CPageKey> keys;
    scheme->CollectFixedKeys(0, 0, keys);
    if (keys.empty()) {
      Log(eTraceWarning, "File %s contains no linework data", names.front().c_str());
      scheme.reset();
    }
  }
  if (!opened) {
    using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;
    Publish(MakePooled<CUIEventMessage>(CUIEventMessage{static_cast<ESimpleUIEvent>(62), 0x40000u + kind}));
  } else if (!global && !scheme) {
    Publish(std::make_shared<CNamedAlignmentNameList>());
  } else if (!global) {
    Publish(scheme->GetNames() ? std::make_shared<CNamedAlignmentNameList>(*scheme->GetNames())
                               : std::make_shared<CNamedAlignmentNameList>());
  }
  // Sent with a null scheme as well, so that linework shown before is withdrawn.
  Publish(std::make_shared<CPagingSchemeMessage>(scheme, kind));
  // The training machine goes to the linework's origin; while a site-wide load waits, only the
  // site-wide linework places it, as the site-wide drawing would.
  if (scheme && (!m_bGlobalBackdropRequested || global))
    PublishJump(
        C3DCoord{static_cast<double>(scheme->GetOriginX()), static_cast<double>(scheme->GetOriginY()), kNoValue},
        m_bGlobalBackdropRequested ? 1 : 2);
  return true;
}

void CKelvorNavigationProcessor::OnBackdropStepDone(bool global) {
  (global ? m_bGlobalBackdropDone : m_bLocalBackdropDone) = true;
  // A line picked by position can be found again once the drawings it may lie in are there, so
  // both steps must be done. A 3D-line design restores its selection when its line arrives.
  if (m_bGlobalBackdropDone && m_bLocalBackdropDone && m_nDesignType != k3DLinesDesign) RestoreLineSelection();
}

void CKelvorNavigationProcessor::RestoreLineSelection() {
  if (m_bLineSelectionRestored) return;
  int kind = 0;
  if (GetSelectedElementID(&kind) != kSelectedByPosition) return;
  double x = 0, y = 0;
  bool invert = false;
  BYTE origin = 0;
  ULONGLONG pageKey = 0;
  GetLineSelection(&x, &y, &invert, &origin, &pageKey);
  // The 64-bit page key travels as two halves, low one first: 0x0000000500000007 gives 7 and 5.
  Publish(std::make_shared<CCursorPosition>(x, y, invert ? 1 : 0, static_cast<int32_t>(pageKey & 0xFFFFFFFF),
                                            static_cast<int32_t>(pageKey >> 32), origin));
  m_bLineSelectionRestored = true;
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CDXFEntities> payload) {
  ReapParkedReaders();
  if (!payload || (payload->m_nKind != CDXFEntities::kGlobal && payload->m_nKind != CDXFEntities::kLocal)) return;
  const bool global = payload->m_nKind == CDXFEntities::kGlobal;
  std::shared_ptr<CDXFFileReader>& holder = global ? m_pGlobalDXFReader : m_pLocalDXFReader;
  if (!holder) {
    Log(eTraceError, "%s DXF backdrop entities received: no file reader thread to destroy",
        global ? "Global" : "Local");
    return;
  }
  // A result of a reader stopped or replaced is not the current drawing's.
  if (payload->m_nReaderId != holder->GetReaderId()) return;
  if (global) {
    // The training machine goes to the drawing's origin (its first point); nowhere when nothing
    // was drawn.
    C3DCoord reference{kNoValue, kNoValue, kNoValue};
    if (payload->IsLoaded() && payload->m_pStore->GetCount() != 0) {
      reference.x = payload->m_space.GetOriginX();
      reference.y = payload->m_space.GetOriginY();
    }
    PublishJump(reference, 1);
  }
  // Counted as done after a failed load too, so that a bad drawing does not hold back the line
  // selection.
  OnBackdropStepDone(global);
  Log(eTraceInfo, "%s DXF backdrop: load %s", global ? "Global" : "Local", payload->IsLoaded() ? "complete" : "failed");
  StopReaderThread(holder, global ? "Global DXFBackdropReader" : "Local DXFBackdropReader");
}

void CKelvorNavigationProcessor::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (!payload || payload->m_nKind != 2) return;
  // Set before the reader is started, since StartAvoidanceZoneReader may show its notices, and use
  // up the mode, at once. In mode 2 a site-wide file is announced again.
  m_nAvoidanceMessageMode = 2;
  StartAvoidanceZoneReader(false);
  // LoadDXFBackdrop would drop the new request while the old reader is in its holder. The design's
  // own drawing is left as it is.
  StopReaderThread(m_pGlobalDXFReader, "Global DXFBackdropReader");
  Log(eTraceInfo, "Global DXF backdrop: load cancelled");
  RequestGlobalBackdrop(false);
}
