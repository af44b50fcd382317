/*
 * Runs the frame around the run screen's windows: soft keys, status bar, auto status windows, CPU
 * label and snapshots. A copy of the machine and settings facts, read through a replaceable
 * services object, decides which keys show and what the status bar says. Many bus messages end in
 * RefreshSoftkeys, which reads the facts anew, places the keys, renews their labels and then
 * updates the bar, in that order. The constructor makes no windows; CreateStatusBarAndWindows has
 * to follow it. Timers report back by publishing UI events, and the destructor cancels them before
 * it takes the keys and windows down.
 */
#include "Kelvor/runscreen/DisplayManager.h"

#include "devices/handlers/KWOBLFeatureStatus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "Kelvor/runscreen/SoftkeyPictures.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "NavigationEngineLib/guidance/ActiveProfile.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/LiteMemories.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bitmap/GifSaver.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/DesignStorage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/runscreen/GraphicalStatusBar.h"
#include "SharedLib/ui/runscreen/StatusBarElement.h"
#include "ShellLib/CpuLoad.h"
#include "ShellLib/MessagePublishCounter.h"
#include "host/file/FileSystem.h"
#include "settings/AppSettings.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/MachineCodes.h"

namespace {

namespace Nav = regid::Navigation;

// Caption, class and operator option of each role's key (the positioning key is chosen by mast).
struct CSoftkeyDefinition {
  // The slot is also the key's index in m_set. The option number picks the operator option whose
  // state gives the key its colour, and m_bSensors makes the key a CSensorsSoftkeyButton instead
  // of a plain one.
  ESoftkeySlot m_slot;
  UINT m_nCaption;
  int m_nOption;  // -1: none
  bool m_bSensors;
};
// A caption does not identify a key: 4286 serves both eSlope and ePlaneSlope, so look keys up by
// slot. Option 113 is likewise shared by eLogData and eMapping. Several slots may share one
// function key, because the rules decide later which of them is on the panel.
const CSoftkeyDefinition kSoftkeys[] = {
    {ESoftkeySlot::eBlade, 1185, 92, false},
    {ESoftkeySlot::eDirection, 20665, 93, false},
    {ESoftkeySlot::eHorizontalOffset, 20283, 95, false},
    {ESoftkeySlot::eVerticalOffset, 20287, 96, false},
    {ESoftkeySlot::eSensors, 5195, 149, true},
    {ESoftkeySlot::eToggle, 3071, -1, false},
    {ESoftkeySlot::eLaser, 2083, 174, false},
    {ESoftkeySlot::eLogData, 2161, 113, false},
    {ESoftkeySlot::eProofing, 3271, 154, false},
    {ESoftkeySlot::eResetMap, 2487, 165, false},
    {ESoftkeySlot::eExcavatorLaser, 4284, -1, false},
    {ESoftkeySlot::eDepth, 4285, -1, false},
    {ESoftkeySlot::eSlope, 4286, -1, false},
    {ESoftkeySlot::eDualSlope, 5320, -1, false},
    {ESoftkeySlot::eProfile, 4287, -1, false},
    {ESoftkeySlot::eFlipProfile, 4288, -1, false},
    {ESoftkeySlot::eOrigin, 4289, -1, false},
    {ESoftkeySlot::eBench, 4290, -1, false},
    {ESoftkeySlot::eBenchRotation, 220, -1, false},
    {ESoftkeySlot::eTouchPoint, 4291, -1, false},
    {ESoftkeySlot::eSideshiftAutos, 4454, -1, false},
    {ESoftkeySlot::eRecordPoint, 5274, 210, false},
    {ESoftkeySlot::eMapping, 5521, 113, false},
    {ESoftkeySlot::ePlaneSlope, 4286, -1, false},
    {ESoftkeySlot::eElevationOffset, 5651, -1, false},
    {ESoftkeySlot::eTargetSlope, 5648, -1, false},
    {ESoftkeySlot::eBenchLeft, 20580, -1, false},
    {ESoftkeySlot::eBenchRight, 20581, -1, false},
    {ESoftkeySlot::eLiftElevationOffset, 5659, -1, false},
    {ESoftkeySlot::eDesign, 1190, -1, false},
};

// The commands whose key has a long press.
bool HasLongPress(UINT command) {
  // A command that is not listed starts no key-down timer in SoftkeyPressed. Each number here also
  // stands as a caption in kSoftkeys, so keep the two in step when a caption changes.
  switch (command) {
    case 220:
    case 4285:
    case 4286:
    case 4290:
    case 5195:
    case 5274:
    case 5320:
    case 20580:
    case 20581: return true;
    default: return false;
  }
}

}  // namespace

// --- the services' defaults ---------------------------------------------------------------------

SSoftkeyFacts ReadLiveSoftkeyFacts() {
  // Starts with every option bit set, then fills the facts from the machine, the guidance settings
  // and the stored settings. Some fields build on earlier ones: the system type tests need
  // m_nSystemType, the excavator test needs m_nMachineType, and the 2D run screen flag needs the
  // control box type and m_bIs3DSystemType. Keep those reads ahead of their users.
  SSoftkeyFacts f;
  f.m_options.set();
  f.m_nControlBoxType = static_cast<int>(GetControlBoxType());
  const std::shared_ptr<const CMachine> machine = GetMachine();
  // Without a machine object the type still comes from the settings, so tests by machine family
  // keep working. The fields set in the block below then stay at their defaults.
  f.m_nMachineType = machine ? machine->m_nMachineType : ReadMachineType();
  f.m_nSystemType = GetSystemType();
  f.m_bIs3DSystemType = Is3DSystemType(f.m_nSystemType);
  f.m_bIs2DSystemType = Is2DSystemType(f.m_nSystemType);
  f.m_nMastSensorType = GetMastSensorType();
  f.m_nMastMountingLocation = GetCurrentMastMountingLocation();
  if (machine) {
    f.m_nQYJType = machine->m_nQYJType;
    f.m_bElectricMastFitted = machine->m_bUW755MastConfigured;
    f.m_bLeftElectricMast = machine->m_bLeftMastIsUW755;
    f.m_bRightElectricMast = machine->m_bRightMastIsUW755;
    f.m_bCompactorWithIntelligentCompaction = machine->m_bCompactionVariant1;
    f.m_bSideshiftValveCapability = machine->m_bValveModuleIs8;
    f.m_bQJ655MastConfigured = machine->IsQJ655MastConfigured();
    f.m_bTowedScraperSingleGNSS = machine->m_bIsTowedScraperSingleGNSS;
    f.m_bMachineHasCentreFocus = machine->m_bIsExcavatorOrTowedScraperGNSS;
    f.m_bIs3DLite = Is3DLite();
    // Needs all three conditions: control box 2 with a machine of that excavator family and no 3D
    // system type gives true, while box 1 or a 3D system type gives false.
    f.m_bHas2DExcavatorRunScreen = f.m_nControlBoxType != 1 && machine->m_bIsExcavatorFamily2 && !f.m_bIs3DSystemType;
  }
  const CVerticalGuidanceSettings guidance;
  f.m_nMethod = guidance.GetVerticalGuidanceMethod();
  f.m_nLeftSource = guidance.GetLeftSensorType();
  f.m_nRightSource = guidance.GetRightSensorType();
  f.m_dTargetCrossSlope = guidance.GetEffectiveTargetCrossSlope();
  f.m_d3DVerticalOffset = guidance.Get3DVerticalOffset();
  // Each side's figure is the reference offset plus the lift offset, so 0.10 and 0.05 give 0.15.
  // Index 0 is left and 1 is right, which lets UpdateStatusBar index these arrays with its side
  // number.
  f.m_adLaserOffsets[0] = guidance.GetLeftLaserReferenceOffset() + guidance.GetLeftLaserLiftVerticalOffset();
  f.m_adLaserOffsets[1] = guidance.GetRightLaserReferenceOffset() + guidance.GetRightLaserLiftVerticalOffset();
  f.m_adSonicOffsets[0] = guidance.GetLeftSonicReferenceOffset() + guidance.GetLeftSonicLiftVerticalOffset();
  f.m_adSonicOffsets[1] = guidance.GetRightSonicReferenceOffset() + guidance.GetRightSonicLiftVerticalOffset();
  f.m_bExcavatorLaserCatcherEnabled = guidance.IsExcavatorLaserCatcherEnabled();
  if (IsExcavatorFamilyType(f.m_nMachineType)) f.m_bCurrentBucketTilts = IsCurrentExcavatorBucketTiltBucket();
  f.m_bExcavatorRotationGuidanceFull = IsExcavatorRotationGuidanceFull();
  f.m_bAutoReverseCrossSlopeOff = !guidance.IsAutoReverseCrossSlopeEnabled();
  f.m_n2DBenchMode = guidance.Get2DBenchMode();
  f.m_bOffsetAllowed = true;
  f.m_nVerticalOffsetAppliedTo = guidance.GetVerticalOffsetAppliedTo();
  f.m_dLayeredLift = guidance.GetLayeredLiftValue();
  f.m_dPerpendicularLift = guidance.GetPerpendicularLift();
  f.m_dVerticalLift = guidance.GetVerticalLift();
  f.m_nDepthMemory = guidance.GetCurrentDepthMemoryIndex();
  f.m_dDepthMemory = guidance.GetCurrentDepthMemoryValue();
  f.m_nSlopeMemory = guidance.GetCurrentSlopeMemoryIndex();
  f.m_dSlopeMemory = guidance.GetCurrentSlopeMemoryValue();
  f.m_nDualSlopeMemory = guidance.GetCurrentDualSlopeMemoryIndex();
  const std::pair<double, double> dual = guidance.GetCurrentDualSlopeMemory();
  f.m_dDualSlopeFirst = dual.first;
  f.m_dDualSlopeSecond = dual.second;
  f.m_nSlopeUnits = ReadDisplayUnitsKey("Display.Units.Crossfall", 0);
  f.m_dLinkedCalibrationOffset = GetLinkedCalibrationOffset();
  // The name stays empty when there is no surface list or when the selected surface is not in it.
  if (const auto surfaces = SubscribeMessage::GetLatest<CReferenceSurfaceList>::Get(0))
    if (const CReferenceSurfaceEntry* entry = guidance.GetReferenceSurfaceEntry(*surfaces))
      f.m_strReferenceSurfaceName = entry->m_strName;
  f.m_nModel = ReadByte(ESection::eNavigation, Nav::Model);
  f.m_nTerrainRecordingMode = ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode);
  f.m_nCompactionMappingMode = ReadByte(ESection::eCoverage, regid::Coverage::CompactionMappingMode);
  f.m_nCoverageTargetKZQ = static_cast<int>(ReadUShort(ESection::eCoverage, regid::Coverage::CoverageTargetKZQ));
  f.m_nCoverageRequiredPasses = ReadByte(ESection::eCoverage, regid::Coverage::CoverageRequiredPasses);
  f.m_strDesignFolderName = GetDesignFolderName(false);
  f.m_bHasDesignFolderName = !f.m_strDesignFolderName.empty();
  f.m_nBladeFocus = ReadByte(ESection::eNavigation, Nav::BladeFocus);
  f.m_bLaserUsedForGuidance = ReadBool(ESection::eLasers, regid::Lasers::UsedForGuidance);
  // The index is the selector number itself, and other methods rely on that: UpdateStatusBar reads
  // entries 3 and 4 as bit masks, while LayOutStatusWindows tests entry 0 for being non-zero.
  for (int selector = 0; selector < 6; ++selector)
    f.m_anAutoControls[static_cast<size_t>(selector)] = QueryControlsState(selector);
  f.m_bConfigAllowsAutos = IsControlAllowedByConfiguration();
  f.m_bAutoControlActive = IsAutoControlActive();
  f.m_bDesignLoaded = !ReadString(ESection::eNavigation, Nav::LoadedFile).empty();
  return f;
}

SSoftkeyFacts CDisplayManagerServices::ReadFacts() { return ReadLiveSoftkeyFacts(); }

void CDisplayManagerServices::RunDialog(const std::string& name, int argument) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s (%d): no owner - not shown", name.c_str(), argument);
}

// The default services show no dialog, so the request is merely traced. IDCANCEL then sends the
// caller down the path of a dialog that the operator closed without accepting.
INT_PTR CDisplayManagerServices::RunDialogForResult(const std::string& name, int argument) {
  RunDialog(name, argument);
  return IDCANCEL;
}

void CDisplayManagerServices::SelectNextLspMemory() {
  store::CChangeSet set;
  ::SelectNextLspMemory(&set);
  set.Commit();
}

// RequestScreenSnapshot gives up on a result other than 0, and asks for a storage card just on 1.
// The 2 returned here therefore ends a request without a prompt.
int CDisplayManagerServices::CheckSnapshotFolder(std::string*) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "The system snapshot writer: none given - no snapshot");
  return 2;
}
int CDisplayManagerServices::TakeSnapshot(int, int, const std::string&, const std::string&, bool, int) { return 2; }
bool CDisplayManagerServices::AskForStorageCard(UINT, UINT, UINT) { return false; }
int CDisplayManagerServices::ShowMessageBox(UINT title, UINT text, UINT whatToDo) {
  return ::ShowMessageBox(title, text, whatToDo);
}
bool CDisplayManagerServices::IsStorageCardPresent() { return ::IsStorageCardPresent(); }
bool CDisplayManagerServices::IsStorageCardFull() {
  // A query that fails, or a figure that IsStorageSpaceAvailable rejects, counts as not full. The
  // limit is compared with usable figures alone: 409599 is full, 409600 is not.
  ULONGLONG available = 0;
  return GetStorageSpace(&available, nullptr) && IsStorageSpaceAvailable(available) && available < 409600;
}
CDisplayManagerServices::SCoverageFlags CDisplayManagerServices::ReadCoverageFlags() {
  SCoverageFlags flags;
  flags.m_bRecordingOn = ReadBool(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus);
  flags.m_bMappingBetweenPoints = ReadBool(ESection::eCoverage, regid::Coverage::MappingBetweenVGPoints);
  flags.m_bProofing = ReadBool(ESection::eCoverage, regid::Coverage::CoverageProofingStatus);
  return flags;
}
bool CDisplayManagerServices::ReadCpuUsageReporting() {
  return ReadBool(ESection::eCommonApplication, regid::CommonApplication::CPUUsageReporting);
}
COLORREF CDisplayManagerServices::ReadStatusBarColour() {
  namespace C = regid::ColourScheme;
  // A colour channel holds one byte, so the low byte of each stored number is used: 255 stays 255,
  // and 300 would give 44.
  return RGB(ReadUShort(ESection::eColourScheme, C::StatusBarRBGRed) & 0xFF,
             ReadUShort(ESection::eColourScheme, C::StatusBarRBGGreen) & 0xFF,
             ReadUShort(ESection::eColourScheme, C::StatusBarRBGBlue) & 0xFF);
}
void CDisplayManagerServices::ReadLastDesign(std::string* file, std::string* signature) {
  *file = ReadString(ESection::eLastDesign, regid::LastDesign::File);
  *signature = ReadString(ESection::eLastDesign, regid::LastDesign::FilesDateSize);
}
bool CDisplayManagerServices::ComputeDesignSignature(const std::string& file, std::string* signature) {
  return ListDesignFolderFiles(file, signature);
}
void CDisplayManagerServices::DeselectDesign(int slot) { ::DeselectDesign(slot); }
void CDisplayManagerServices::StoreTerrainRecordingOn(bool on) {
  WriteBool(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus, on);
}
void CDisplayManagerServices::StoreCompactionMappingMode(int mode) {
  WriteByte(ESection::eCoverage, regid::Coverage::CompactionMappingMode, static_cast<BYTE>(mode));
}

// Turns a design name into one part of a file name. Control characters and those that Windows
// forbids are dropped first, then dots and spaces are trimmed from both ends: "Road: A/B." becomes
// "Road AB." and then "Road AB". A name with nothing left, such as "..", gives "Design", so the
// result is never empty.
std::string MakeSnapshotNameComponent(const std::string& designName) {
  std::string name;
  for (char c : designName) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would be dropped as a
    // control character. The unsigned copy keeps it.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) continue;
    name += c;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
  return name.empty() ? std::string("Design") : name;
}

void CDisplayManagerServices::StoreBladeFocus(int focus) {
  WriteByte(ESection::eNavigation, Nav::BladeFocus, static_cast<BYTE>(focus));
}
void CDisplayManagerServices::StoreTargetCrossSlope(double slope) {
  store::CChangeSet changes;
  CVerticalGuidanceSettings().SetTargetCrossSlope(slope, &changes);
}
namespace {

// The index moved by the steps, within [0, count - 1], or wrapped past either end.
int StepIndex(int index, int steps, size_t count, bool wrap) {
  // The count has to be at least 1, which the callers ensure by returning on an empty list. With
  // four entries, index 3 and one step, next is 4: wrapping gives 0 and clamping gives 3. Wrapping
  // goes to the far end itself whatever the overshoot, so index 2 and three steps also give 0.
  const int last = static_cast<int>(count) - 1;
  const int next = index + steps;
  if (wrap) return next > last ? 0 : next < 0 ? last : next;
  return next > last ? last : next < 0 ? 0 : next;
}

}  // namespace

// The list is read on each call, so the end stops follow its present length. An empty list leaves
// the stored index as it is. Slope memories step in the same way; dual slopes leave the choice
// between stopping and wrapping to the caller.
void CDisplayManagerServices::StepDepthMemory(int steps) {
  const CVerticalGuidanceSettings guidance;
  std::vector<double> memories;
  guidance.GetDepthMemories(&memories);
  if (memories.empty()) return;
  store::CChangeSet changes;
  guidance.SetCurrentDepthMemoryIndex(StepIndex(guidance.GetCurrentDepthMemoryIndex(), steps, memories.size(), false),
                                      &changes);
}
void CDisplayManagerServices::StepSlopeMemory(int steps) {
  const CVerticalGuidanceSettings guidance;
  std::vector<double> memories;
  guidance.GetSlopeMemories(&memories);
  if (memories.empty()) return;
  store::CChangeSet changes;
  guidance.SetCurrentSlopeMemoryIndex(StepIndex(guidance.GetCurrentSlopeMemoryIndex(), steps, memories.size(), false),
                                      &changes);
}
void CDisplayManagerServices::StepDualSlopeMemory(int steps, bool wrap) {
  const CVerticalGuidanceSettings guidance;
  std::vector<std::pair<double, double>> memories;
  guidance.GetDualSlopeMemories(&memories);
  if (memories.empty()) return;
  store::CChangeSet changes;
  guidance.SetCurrentDualSlopeMemoryIndex(
      StepIndex(guidance.GetCurrentDualSlopeMemoryIndex(), steps, memories.size(), wrap), &changes);
}

void CDisplayManagerServices::AdjustHorizontalOffset(int steps) {
  CKelvorRegKey* guidance = GetGuidanceSettingsRegKey();
  const double increment = ReadDouble(ESection::eCommonApplication, regid::CommonApplication::HOffsetAdjustment);
  // An increment that is infinite, not a number or 1e308 and above counts as unset, and nothing is
  // stored. An unusable offset is treated differently: it counts as 0, so stepping starts from
  // there.
  if (!guidance || !std::isfinite(increment) || increment >= 1e308) return;
  const double offset = guidance->GetDouble(regid::OnlineGuidance::HOffset);
  const double current = std::isfinite(offset) && std::abs(offset) < 1e308 ? offset : 0;
  // Steps may be negative: an offset of 0.20 with an increment of 0.05 and -2 steps gives 0.10.
  // The clamp comes after the sum, so a large step stops at the limit instead of being refused.
  const double next = std::clamp(current + steps * increment, CVerticalGuidanceSettings::GetOffsetLowerLimit(),
                                 CVerticalGuidanceSettings::GetOffsetUpperLimit());
  guidance->SetDouble(regid::OnlineGuidance::HOffset, next, eLogAlways);
}

std::string FormatSlopeWithSymbol(double slope, int units) {
  const Formatters::Slope formatter(static_cast<ESlopeUnits>(units));
  std::string text = formatter.Format(slope);
  // The formatter's text is taken as the bare number here. Percent units get a percent sign,
  // degree units the UTF-8 bytes of the degree sign, and other units are returned without a
  // suffix.
  switch (units) {
    case eSlopePercent1:
    case eSlopePercent2:
    case eSlopePercent3: text += "%"; break;
    case eSlopeDegrees1:
    case eSlopeDegrees0: text += "\xC2\xB0"; break;
    default: break;
  }
  return text;
}
void CDisplayManagerServices::StoreLaserUsedForGuidance(bool used) {
  WriteBool(ESection::eLasers, regid::Lasers::UsedForGuidance, used);
}

// --- timers --------------------------------------------------------------------------------------

void CDisplayManager::CSoftkeyDownTimerMessage::OnTimeout() const {
  // The flag is stored with release order before the event goes out, so a receiver that loads it
  // with acquire order after getting event 132 finds it set. The event carries the key's position
  // on the panel.
  m_bFired.store(true, std::memory_order_release);
  PublishSimpleUIEvent(132, static_cast<unsigned int>(m_nPosition));
}

void CDisplayManager::C2DHexLaserTimerMessage::OnTimeout() const {
  m_bFired.store(true, std::memory_order_release);
  PublishSimpleUIEvent(131, 0);
}

// --- lifecycle -----------------------------------------------------------------------------------

SSensorComboMachine CDisplayManager::SensorComboMachineFromFacts() const {
  // Copies the few facts that the combination choice needs. The two functions below capture
  // nothing, so they do not depend on this display manager staying alive.
  SSensorComboMachine machine;
  machine.m_b2DSystem = m_facts.m_bIs2DSystemType;
  machine.m_bExcavator = IsExcavatorFamilyType(m_facts.m_nMachineType);
  machine.m_nMethod = m_facts.m_nMethod;
  machine.m_nLeft = m_facts.m_nLeftSource;
  machine.m_nRight = m_facts.m_nRightSource;
  // 3D (source 2) is never part of a 2D combination.
  machine.m_offered = [](int method, int left, int right) {
    // The cheap tests come first: a method below 7 or a source 2 on either side is refused before
    // the validity table is asked. Left 1 and right 3 at method 7 reach IsSensorComboValid; left 2
    // and right 3 do not.
    return method >= 7 && left != 2 && right != 2 && IsSensorComboValid(left, right, method);
  };
  machine.m_name = [](int method) { return GetVerticalGuidanceMethodNameId(method); };
  return machine;
}

// A null services pointer is replaced by the default services, so m_pServices can be used without
// a test. CheckStartupDesign may clear m_bStartup later, which is why the way the object was made
// is kept in a flag of its own for CreateStatusBarAndWindows.
CDisplayManager::CDisplayManager(CWnd* frame, std::shared_ptr<CDisplayManagerServices> services, bool startup)
    : CQM_DisplayManager(frame, kScreenCount, true),
      m_pServices(services ? std::move(services) : std::make_shared<CDisplayManagerServices>()),
      m_bStartup(startup),
      m_bCreatedWithoutStartup(!startup) {
  m_facts = m_pServices->ReadFacts();
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const bool excavator = IsExcavatorFamilyType(m_facts.m_nMachineType);
  // The direction key needs a 3D system type, a machine outside the excavator family and a mast
  // sensor other than dual GNSS. This is worked out from m_facts, so the facts must be read first.
  m_bDirectionKeyShown = m_facts.m_nMastSensorType != eDualGNSS && !excavator && m_facts.m_bIs3DSystemType;
  m_rcRunScreenArea = GetDisplayArea();
  m_pActiveProfile = LoadActiveProfile();
}

// Both the active profile and the profile inside it can be null. UpdateExcavatorStatus depends on
// this double test before it asks for the profile's name.
bool CDisplayManager::IsProfileLoaded() const { return m_pActiveProfile && m_pActiveProfile->m_pProfile; }

// The member is replaced before publishing, so a handler that runs straight from the publish and
// asks IsProfileLoaded gets the answer for the new profile.
void CDisplayManager::ReloadActiveProfile() {
  m_pActiveProfile = LoadActiveProfile();
  SaveAndPublishActiveProfile(m_pActiveProfile);
}

// Whatever can still call back or publish, the benches and the two timers, is ended before the
// soft keys and windows go.
CDisplayManager::~CDisplayManager() {
  // A quick bench still running is stopped by its processor's destruction.
  m_pQuickBench.reset();
  m_pFinishedQuickBench.reset();
  // Both timers are cancelled: a key-down timer left running would reach the next display
  // manager as a long press nobody made.
  if (m_pLaserTimer) m_pLaserTimer->Cancel();
  CancelLongPress();
  DestroySoftkeySet();
  if (m_pStatusBar && m_pStatusBar->m_hWnd) m_pStatusBar->DestroyWindow();
  // The icon strip and background the bar's elements share were set up by this bar: the next
  // display manager's bar sets them up again with its own colour.
  if (m_pStatusBar) statusbar::ResetStrip();
  for (CStatusWnd& window : m_statusWindows) window.Destroy();
  if (m_cpuLoadLabel.m_hWnd) m_cpuLoadLabel.DestroyWindow();
}

// A small centred text at the top right corner of the main window, left of the soft keys.
void CDisplayManager::CreateCpuLoadLabel() {
  // With reporting off the label is still created, but hidden, and UpdateCpuLoad returns at once.
  // Its box is 40 wide and 13 high and ends where the soft keys begin: a client width of 800 with
  // keys 100 wide puts it from 660 to 700.
  m_bCpuUsageReporting = m_pServices->ReadCpuUsageReporting();
  CWnd* frame = GetMainWindow();
  if (!frame || !frame->m_hWnd) return;
  CRect client;
  frame->GetClientRect(&client);
  const int right = client.right - GetSoftkeyWidth();
  m_cpuLoadLabel.Create("%%", WS_CHILD | SS_CENTER | (m_bCpuUsageReporting ? WS_VISIBLE : 0),
                        CRect(right - 40, 0, right, 13), frame);
  m_cpuLoadLabel.SetFont(frame->GetFont(), FALSE);
}

void CDisplayManager::UpdateCpuLoad() {
  if (!m_bCpuUsageReporting || !m_cpuLoadLabel.m_hWnd) return;
  // Shows 0.0% while there is no load message. Each update also raises the label to the top of the
  // Z order, so that a sibling window shown since then does not cover it, without moving it or
  // taking the activation.
  const std::shared_ptr<const CCpuLoad> load = SubscribeMessage::GetLatest<CCpuLoad>::Get(0);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%% ", load ? load->GetLoad() : 0.0);
  m_cpuLoadLabel.SetWindowText(text);
  ::SetWindowPos(m_cpuLoadLabel.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Decides whether the design of the last session can be kept. A file name without a stored
// signature passes as it is; with a signature, the one computed now has to be equal; no file name
// fails. Failing deselects slot 0 and ends the startup state, and either way the soft keys are
// refreshed.
void CDisplayManager::CheckStartupDesign() {
  if (!m_bStartup) return;
  std::string file, signature;
  m_pServices->ReadLastDesign(&file, &signature);
  bool passed = false;
  if (signature.empty()) {
    passed = !file.empty();
  } else if (!file.empty()) {
    std::string now;
    passed = m_pServices->ComputeDesignSignature(file, &now) && now == signature;
  }
  if (passed) {
    // The dialog is skipped when the UI is locked, the system type is not 3D or design selection
    // is suppressed. The design then stays selected and m_bStartup stays set.
    if (!m_pServices->IsUILocked() && m_facts.m_bIs3DSystemType && !m_pServices->IsDesignSelectionSuppressed())
      m_pServices->RunDialog("CSelectDesignFileDialog", 0);
  } else {
    if (!file.empty()) Log(eTraceInfo, "The last design %s has changed or is gone: unloaded", file.c_str());
    m_pServices->DeselectDesign(0);
    m_bStartup = false;
  }
  RefreshSoftkeys();
}

void CDisplayManager::CreateStatusBarAndWindows() {
  // The order matters. The status bar cuts its strip off the area that the status windows are
  // later laid out in. The combinations are loaded before their pictures ask whether they are
  // enabled. CreateSoftkeySet reads the facts anew before the auto status windows take their first
  // state from them.
  CreateStatusBar();
  for (CStatusWnd& window : m_statusWindows) window.Create(GetMainWindow());
  CreateCpuLoadLabel();
  ReadRecordingSettings();
  if (m_bCreatedWithoutStartup) ClearSwitchedOffCombinations();
  m_sensorCombos.Load();
  PrepareSensorComboPictures(m_sensorCombos.IsEnabled());
  CreateSoftkeySet();
  InitialiseAutoStatusWindows(m_statusWindows, GetAutoStatusFacts());
  LayOutStatusWindows();
  RefreshSoftkeys();
  UpdateStatusBar();
}

void CDisplayManager::CreateStatusBar() {
  // The bar takes a strip at the bottom of the screens' area.
  const int height = GetStatusBarHeight();
  // With an area from 0 to 480 and a bar 30 high, the bar gets 450 to 480 and the screens keep 0
  // to 450. m_rcDisplayArea itself shrinks, so a second call would cut off another strip.
  CRect strip = m_rcDisplayArea;
  strip.top = strip.bottom - height;
  m_rcDisplayArea.bottom = strip.top;
  m_rcRunScreenArea = m_rcDisplayArea;
  const COLORREF background = m_pServices->ReadStatusBarColour();
  m_pStatusBar = std::make_unique<CGraphicalStatusBar>(394, background);
  if (GetMainWindow() && GetMainWindow()->m_hWnd)
    m_pStatusBar->Create("", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, strip, GetMainWindow());
  // The bucket: a blank cell until the bucket is reported active.
  auto bucket = std::make_unique<CSBE_Icon>(kBucketIconId, statusbar::kBlankIcon, 1024, kBucketIconId, 1024);
  m_bBucketIconShown = IsBucketIconWanted();
  bucket->m_bVisible = m_bBucketIconShown;
  m_pStatusBar->Add(std::move(bucket));
  m_pStatusBar->Add(std::make_unique<CSBE_DirectionIcon>());
  // These elements start hidden. UpdateStatusBar and UpdateExcavatorStatus look them up by number
  // and decide on each update whether they show, so a number changed here has to change there too.
  for (int id : {20283, 1362, 1363, 2029, 4319, 5321, 4318, 3245}) {
    auto element = std::make_unique<CSBE_Text>(id, background);
    element->m_bVisible = false;
    m_pStatusBar->Add(std::move(element));
  }
}

// The combinations in the order method 7 to 19, left source 0, 1, 3, 4, right source 0, 1, 3, 4;
// the place of a combination is its picture number.
void CDisplayManager::PrepareSensorComboPictures(bool favourites) {
  // Tries 13 methods with 4 left and 4 right sources, 208 combinations in all, and adds the valid
  // ones. Source 2 is left out, in line with SensorComboMachineFromFacts. Reordering the loops, or
  // changing what counts as valid, renumbers the pictures, so code that picks a picture by number
  // must count in the same way.
  m_pSensorImages = std::make_unique<SensorImageSet>();
  CSensorImageListBox list(favourites);
  for (int method = 7; method <= 19; ++method)
    for (int left : {0, 1, 3, 4})
      for (int right : {0, 1, 3, 4})
        if (IsSensorComboValid(left, right, method)) list.AddSensor(left, right, method);
  list.BuildImages(&m_pSensorImages->m_images);
  list.ExportImageSet(m_pSensorImages.get());
}

CSBE_Text* CDisplayManager::StatusText(int id) const {
  // Null when there is no bar, no element with this number, or the element is not a text. Callers
  // test the result and skip that part of the update.
  return m_pStatusBar ? dynamic_cast<CSBE_Text*>(m_pStatusBar->Find(id)) : nullptr;
}

std::string InsertSignSpace(const std::string& text) {
  // The space goes in only between a sign and a digit: "+1.25" becomes "+ 1.25", while "N/A", a
  // lone "-" and a text that already has the space stay as they are. Applying it twice therefore
  // changes nothing more.
  if (text.size() >= 2 && (text[0] == '+' || text[0] == '-') && std::isdigit(static_cast<unsigned char>(text[1])))
    return text.substr(0, 1) + " " + text.substr(1);
  return text;
}

std::string FormatSignedDistanceText(double metres) {
  std::string text = FormatDistanceText(metres, true);
  // The plus is added for positive values if the formatter did not write one, so it cannot be
  // doubled. Zero and negative values keep the formatter's text.
  if (metres > 0 && !text.empty() && text[0] != '+') text.insert(0, "+");
  return text;
}

// Methods 7 to 19 count as active by themselves, while methods 0 to 6 also need a model. Method 3
// with model 0 is thus inactive, and the status bar shows "N/A" for its sides.
bool IsVerticalGuidanceActive(const SSoftkeyFacts& f) {
  if (f.m_nMethod >= 7 && f.m_nMethod <= 19) return true;
  return f.m_nMethod >= 0 && f.m_nMethod <= 6 && f.m_nModel != 0;
}

std::string GetTargetValueText(int screen, int mode, int kind, int model, int requiredPasses, int targetKZQ) {
  // Shown on screen 0 with a model, in modes 1, 6 and 7. Mode 1 gives the number of passes
  // whatever the kind; modes 6 and 7 go by the kind, 1 for passes and 0 for the other target. Kind
  // 2 ends up empty in both, and an empty result makes the caller hide the element.
  const bool shown = screen == 0 && model != 0 && (mode == 1 || mode == 6 || (mode == 7 && kind != 2));
  if (!shown) return std::string();
  char text[128];
  if (mode == 1 || kind == 1) {
    std::snprintf(text, sizeof text, "%s : %d", LoadResourceString(3381).c_str(), requiredPasses);
  } else if (kind == 0) {
    // Integer division drops the last digit: a stored 956 is shown as 95.
    std::snprintf(text, sizeof text, "%s : %d", LoadResourceString(GetBrandStringId(3385)).c_str(), targetKZQ / 10);
  } else {
    return std::string();
  }
  return text;
}

void CDisplayManager::UpdateStatusBar() {
  if (!m_pStatusBar) return;
  const SSoftkeyFacts& f = m_facts;
  // Entry 3 is tested before entry 4, so a bit set in both gives variant 2. The bits used below
  // are 2 for the horizontal offset, 4 for the left side and 1 for the right side.
  const unsigned int s3 = f.m_anAutoControls[3], s4 = f.m_anAutoControls[4];
  // An icon code: the cell in the low byte, the colour variant (1 plain, 2 automatic, 3 the
  // other automatic kind) above it.
  auto variant = [s3, s4](unsigned int bit) { return (s3 & bit) ? 2 : (s4 & bit) ? 3 : 1; };
  // The variant sits above the low byte: variant 2 with cell 4 gives 2 * 256 + 4 = 516. A missing
  // icon has a code of its own and takes no variant, since shifting a variant into it would make
  // it look like a picture.
  auto code = [](int variantNumber, int cell) {
    return cell == CVerticalSetupSoftkeyButton::kNoIcon ? statusbar::kTextNoIcon : (variantNumber << 8) | cell;
  };
  if (CSBE_Text* offset = StatusText(20283)) {
    int kind = 0;
    const bool selected = f.m_bIs3DSystemType && GetSelectedElementID(&kind) != 0;
    const int icon = code(variant(2), 4);
    // The second argument of SetText is the icon left of the text and the third the one right of
    // it. Blade focus 1 puts the icon on the right, other values on the left.
    const bool right = f.m_nBladeFocus == 1;
    offset->SetText(selected ? InsertSignSpace(GetHOffsetText()) : std::string(), right ? statusbar::kTextNoIcon : icon,
                    right ? icon : statusbar::kTextNoIcon);
    offset->m_bVisible = selected;
  }
  // Each side's vertical setting, or "N/A" for a side with a source while there is nothing to
  // guide to.
  const bool active = IsVerticalGuidanceActive(f);
  // Both sides begin as zero and are cleared of it only when a value is found. The compactor step
  // further down needs this, because it looks at the numbers and not at the formatted text.
  bool zero[2] = {true, true};
  std::string sideText[2];
  for (int side = 0; side < 2; ++side) {
    const int source = side == 0 ? f.m_nLeftSource : f.m_nRightSource;
    if (!active) {
      if (source) sideText[side] = LoadResourceString(20005);
      continue;
    }
    double value = 0;
    switch (source) {
      // The cross slope is held as an angle, so its tangent gives the slope ratio. The text drops
      // the sign; the icon is chosen further down from the signed value, with the cross-section
      // direction.
      case 1:
        value = f.m_dTargetCrossSlope;
        sideText[side] = FormatSlopeWithSymbol(std::abs(std::tan(value)), f.m_nSlopeUnits);
        break;
      case 2: value = f.m_d3DVerticalOffset; break;
      case 3: value = f.m_adLaserOffsets[side]; break;
      case 4: value = f.m_adSonicOffsets[side]; break;
      default: break;
    }
    // Sources 2 to 4 are distances and share one format. Source 1 already has its slope text, and
    // source 0 leaves the text empty, which hides that side.
    if (source >= 2 && source <= 4) sideText[side] = FormatSignedDistanceText(value);
    if (value != 0) zero[side] = false;
    sideText[side] = InsertSignSpace(sideText[side]);
  }
  // Compactors leave out a side whose value is zero.
  if (IsCompactorFamilyType(f.m_nMachineType))
    for (int side = 0; side < 2; ++side)
      if (zero[side]) sideText[side].clear();
  const std::string& leftText = sideText[0];
  std::string& rightText = sideText[1];
  const int leftCell =
      GetSensorIconIndex(f.m_nLeftSource, f.m_dTargetCrossSlope, m_bCrossSectionDirection, f.m_nSlopeUnits);
  const int rightCell =
      GetSensorIconIndex(f.m_nRightSource, f.m_dTargetCrossSlope, m_bCrossSectionDirection, f.m_nSlopeUnits);
  const int leftVariant = variant(4), rightVariant = variant(1);
  if (CSBE_Text* left = StatusText(1362)) {
    // With 3D on both sides there is one value for the whole blade, so the left element carries it
    // with an icon at each end. Clearing the right text is what hides the right element below.
    // Method 10 is shown in the same way, with each side's own icon.
    if (f.m_nLeftSource == 2 && f.m_nRightSource == 2) {
      // A single-GNSS towed scraper in automatic kind 4 shows no right icon.
      const bool noRight = f.m_bTowedScraperSingleGNSS && f.m_anAutoControls[0] == 4;
      left->SetText(leftText, code(leftVariant, 3), noRight ? statusbar::kTextNoIcon : code(rightVariant, 3));
      rightText.clear();
    } else if (f.m_nMethod == 10) {
      left->SetText(leftText, code(leftVariant, leftCell), code(rightVariant, rightCell));
      rightText.clear();
    } else {
      left->SetText(leftText, code(leftVariant, leftCell));
    }
    left->m_bVisible = !leftText.empty();
  }
  // This has to come after the left element, since that branch may have cleared rightText. The
  // icon is passed as the right one, the mirror image of the left side.
  if (CSBE_Text* right = StatusText(1363)) {
    right->SetText(rightText, statusbar::kTextNoIcon, code(rightVariant, rightCell));
    right->m_bVisible = !rightText.empty();
  }
  UpdateExcavatorStatus();
  if (CSBE_Text* avoidance = StatusText(2029)) {
    // The avoidance text is kept while its display is off; it is merely replaced by an empty one
    // here, which hides the element.
    const std::string text = m_bAvoidanceDisplayOn ? m_strAvoidance : std::string();
    avoidance->SetText(text);
    avoidance->m_bVisible = !text.empty();
  }
  if (CSBE_Text* target = StatusText(3245)) {
    const std::string text = GetTargetValueText(GetCurrentScreen(), f.m_nTerrainRecordingMode, f.m_nCoverageDisplayKind,
                                                f.m_nModel, f.m_nCoverageRequiredPasses, f.m_nCoverageTargetKZQ);
    target->SetText(text);
    target->m_bVisible = !text.empty();
  }
  if (auto* bucket = dynamic_cast<CSBE_Icon*>(m_pStatusBar->Find(kBucketIconId))) {
    bucket->m_bVisible = m_bBucketIconShown;
    if (m_bBucketActive)
      bucket->SetOn();
    else
      bucket->SetOff();
  }
  // The laser catcher's icon exists only while the catcher is enabled.
  const bool catcherShown = m_pStatusBar->Find(kLaserCatcherIconId) != nullptr;
  // The icon is added or removed only when the setting and the bar disagree, so repeated updates
  // do not pile up several icons with the same number.
  if (f.m_bExcavatorLaserCatcherEnabled && !catcherShown)
    m_pStatusBar->Add(
        std::make_unique<CSBE_Icon>(kLaserCatcherIconId, kLaserCatcherIconId, 1024, kLaserCatcherIconId, 256));
  else if (!f.m_bExcavatorLaserCatcherEnabled && catcherShown)
    m_pStatusBar->Remove(kLaserCatcherIconId);
  if (auto* direction = dynamic_cast<CSBE_DirectionIcon*>(m_pStatusBar->Find(CSBE_DirectionIcon::kId))) {
    // The indicator numbers differ from the stored direction: 0 becomes 1, 1 becomes 2, and 2
    // becomes 0. An unknown direction is logged and shown as 0. The icon is visible just with a
    // single GNSS or a total station.
    int shown = 0;
    switch (m_nDirection) {
      case 0: shown = 1; break;
      case 1: shown = 2; break;
      case 2: shown = 0; break;
      default: Log(eTraceFatal, "CDisplayManager::Unknown direction - cannot show status bar indicator."); break;
    }
    direction->m_nDirection = shown;
    direction->m_bVisible = f.m_nMastSensorType == eSingleGNSS || f.m_nMastSensorType == eTotalStation;
  }
  // Repainted only when something shown changed.
  std::string dump;
  // The dump is a text of the bar's elements, and it is compared with the one from the last
  // repaint. An update that changes nothing returns here, which spares the window a repaint at
  // each refresh. What should cause a repaint therefore has to appear in the dump.
  m_pStatusBar->DumpAll(&dump);
  if (dump == m_strStatusBarDump) return;
  m_strStatusBarDump = dump;
  m_pStatusBar->SetWindowTextFromElements();
  if (m_pStatusBar->m_hWnd) m_pStatusBar->Invalidate();
}

bool CDisplayManager::IsBucketIconWanted() const {
  return IsExcavatorFamilyType(m_facts.m_nMachineType) && m_facts.m_bCurrentBucketTilts;
}

// The excavator's depth and slopes: the current memories, each with the icon of its kind.
void CDisplayManager::UpdateExcavatorStatus() {
  const SSoftkeyFacts& f = m_facts;
  CSBE_Text* depth = StatusText(4318);
  CSBE_Text* slope = StatusText(4319);
  CSBE_Text* dual = StatusText(5321);
  // The three elements are handled together, so nothing is touched unless the bar holds them all.
  if (!depth || !slope || !dual) return;
  const int method = f.m_nMethod;
  // Depth shows for methods 12 to 15, the first slope for 13 and 14, and the second slope for 14
  // alone.
  depth->m_bVisible = method >= 12 && method <= 15;
  if (depth->m_bVisible) {
    // Cell 3 stands for the bench modes not listed. In mode 0 the laser catcher gives cell 14;
    // without the catcher there is no icon, and the element stays only for method 15 with a loaded
    // profile, where it has a name to show.
    int cell = 3;
    switch (f.m_n2DBenchMode) {
      case 0:
        cell = f.m_bExcavatorLaserCatcherEnabled ? 14 : CVerticalSetupSoftkeyButton::kNoIcon;
        if (!f.m_bExcavatorLaserCatcherEnabled && !(method == 15 && IsProfileLoaded())) depth->m_bVisible = false;
        break;
      case 2: cell = 15; break;
      case 4: cell = 11; break;
      default: break;
    }
    // The profile method guides to the loaded profile, so the element names it.
    const std::string text = method != 15        ? FormatDistanceText(f.m_dDepthMemory, true)
                             : IsProfileLoaded() ? m_pActiveProfile->m_pProfile->GetName()
                                                 : std::string();
    // The 256 is colour variant 1, the plain one, in the byte above the cell: cell 14 gives 270.
    // These elements do not change colour with the automatics.
    depth->SetText(text, cell == CVerticalSetupSoftkeyButton::kNoIcon ? statusbar::kTextNoIcon : 256 | cell);
  }
  // Cells by sign: falling, rising, level (the second slope of a dual slope has its own pair).
  auto slopeIcon = [](double angle, int falling, int rising) {
    // An angle closer to zero than 1e-9 counts as level, so rounding noise does not pick a falling
    // or rising icon. For the first slope -0.02 gives cell 12 and 0.02 gives 13; for the second
    // the same angles give 18 and 17.
    const int cell = std::abs(angle) < 1e-9 ? 1 : angle < 0 ? falling : rising;
    return 256 | cell;
  };
  auto slopeText = [&f](double angle) { return FormatSlopeWithSymbol(std::abs(std::tan(angle)), f.m_nSlopeUnits); };
  slope->m_bVisible = method == 13 || method == 14;
  dual->m_bVisible = method == 14;
  if (method == 13) slope->SetText(slopeText(f.m_dSlopeMemory), slopeIcon(f.m_dSlopeMemory, 12, 13));
  if (method == 14) {
    slope->SetText(slopeText(f.m_dDualSlopeFirst), slopeIcon(f.m_dDualSlopeFirst, 12, 13));
    dual->SetText(slopeText(f.m_dDualSlopeSecond), slopeIcon(f.m_dDualSlopeSecond, 18, 17));
  }
}

SAutoStatusFacts CDisplayManager::GetAutoStatusFacts() const {
  SAutoStatusFacts facts;
  // Copies the current facts without reading the settings again, so the status windows agree with
  // the keys and the bar. The feature fields are filled just when a status message has arrived,
  // with m_bHasFeatureStatus telling the two cases apart.
  for (int i = 0; i < 6; ++i) facts.m_anSelectors[i] = m_facts.m_anAutoControls[static_cast<size_t>(i)];
  facts.m_bGraderOrMill = IsGraderFamilyType(m_facts.m_nMachineType);
  facts.m_bCompactorWithIntelligentCompaction = m_facts.m_bCompactorWithIntelligentCompaction;
  facts.m_nMethod = m_facts.m_nMethod;
  facts.m_nLeftSource = m_facts.m_nLeftSource;
  facts.m_nRightSource = m_facts.m_nRightSource;
  facts.m_bConfigAllowsAutos = m_facts.m_bConfigAllowsAutos;
  facts.m_bAutoControlActive = m_facts.m_bAutoControlActive;
  facts.m_bDesignLoaded = m_facts.m_bDesignLoaded;
  facts.m_bTestFlag = m_bTestFlag1 || m_bTestFlag2;
  if (m_pFeatureStatus) {
    facts.m_bHasFeatureStatus = true;
    facts.m_nFeatureCount = m_pFeatureStatus->m_nFeature;
    facts.m_nFeatureMode = m_pFeatureStatus->m_nState;
    facts.m_bFeatureEngaged = m_pFeatureStatus->m_bEngaged;
  }
  return facts;
}

void CDisplayManager::ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) {
  // A null message keeps the last status rather than clearing it.
  if (!payload) return;
  m_pFeatureStatus = std::move(payload);
  UpdateAutoStatusWindows();
}

void CDisplayManager::UpdateAutoStatusWindows() {
  ::UpdateAutoStatusWindows(m_statusWindows, GetAutoStatusFacts());
  LayOutStatusWindows();
}

void CDisplayManager::AttachStatusWindows(int which, CWnd* dialog) {
  // A value of 0, 1 or 2 attaches that one window, and 3 attaches all three.
  for (int i = 0; i < 3; ++i)
    if (which == 3 || which == i) m_statusWindows[i].AttachTo(dialog);
}

void CDisplayManager::SetValveCalibrationStatus(int side) {
  m_bValveCalibration = true;
  m_nValveCalibrationSide = side;
  UpdateAutoStatusWindows();
}

void CDisplayManager::ClearValveCalibrationStatus() {
  m_bValveCalibration = false;
  // Side 3 matches neither calibration side, so LayOutStatusWindows stops overriding which windows
  // show. The update that follows sets their state from the facts again.
  m_nValveCalibrationSide = 3;
  UpdateAutoStatusWindows();
}

void CDisplayManager::LayOutStatusWindows() {
  // While side 0 or 1 is being calibrated, only that side's window may show, and only if control
  // entry 0 is not 0. UpdateAutoStatusWindows calls this after its own update, so the calibration
  // has the last word on visibility.
  if (m_bValveCalibration && (m_nValveCalibrationSide == 0 || m_nValveCalibrationSide == 1))
    for (int i = 0; i < 3; ++i)
      m_statusWindows[i].Show(i == m_nValveCalibrationSide && m_facts.m_anAutoControls[0] != 0);
  for (CStatusWnd& window : m_statusWindows) window.Layout(m_rcRunScreenArea);
}

void CDisplayManager::CreateSoftkeySet() {
  // The facts are read anew because the colours and the positioning caption come from them. Keys
  // are only made here; PlaceSoftkey puts them on the panel once the rules have run.
  m_facts = m_pServices->ReadFacts();
  for (const CSoftkeyDefinition& def : kSoftkeys) {
    const UINT caption = def.m_slot == ESoftkeySlot::eBlade ? GetBrandStringId(def.m_nCaption) : def.m_nCaption;
    const COLORREF colour = def.m_nOption < 0 ? 0 : GetOperatorOptionSoftkeyState(m_facts, def.m_nOption);
    // Positions count from 0 at F1, so position 2 gives F3. PlaceSoftkey subtracts VK_F1 again to
    // find the place on the panel.
    const UINT key = VK_F1 + static_cast<UINT>(GetSoftkeyPosition(def.m_slot));
    std::shared_ptr<CSoftkeyButton> button;
    if (def.m_bSensors)
      button = std::make_shared<CSensorsSoftkeyButton>(caption, key, colour);
    else
      button = std::make_shared<CSoftkeyButton>(caption, key, colour);
    m_set[static_cast<size_t>(def.m_slot)] = button;
  }
  int option = 0;
  // A caption of 0 means that this mast has no positioning key, and its slot is not filled.
  // Otherwise the key sits on F6, the last of the six places, and the rules learn of it through
  // m_bPositioningKeyExists.
  if (const UINT caption = GetPositioningCaptionId(m_facts, &option)) {
    m_set[static_cast<size_t>(ESoftkeySlot::ePositioning)] =
        std::make_shared<CSoftkeyButton>(caption, VK_F6, GetOperatorOptionSoftkeyState(m_facts, option));
    m_bPositioningKeyExists = true;
  }
  SetBrandSoftkeyPictures();
}

void CDisplayManager::SetBrandSoftkeyPictures() {
  using S = ESoftkeySlot;
  const SSoftkeyFacts& f = m_facts;
  const bool pictureKeys = f.m_nControlBoxType == 2 || f.m_nControlBoxType == 3;
  // The picture, the text cleared; style -1 keeps the key's placement.
  auto direct = [this](S slot, uint32_t picture, int style) {
    // A slot without a key is skipped, which matters for ePositioning, as that key may not exist.
    const std::shared_ptr<CSoftkeyButton>& key = m_set[static_cast<size_t>(slot)];
    if (!key) return;
    key->SetBitmapId(picture);
    key->SetCaption(std::string(), 0);
    if (style >= 0) key->SetPicturePlacement(style);
  };
  // The picture the table gives for the control box and the machine.
  auto table = [&direct](S slot, uint32_t picture, int style) { direct(slot, ResolveSoftkeyPicture(picture), style); };
  // Control boxes 2 and 3 use picture keys. On other boxes these keys keep the captions they were
  // created with.
  if (pictureKeys) {
    for (auto [slot, picture] : {std::pair{S::eBlade, 150u},
                                 {S::eHorizontalOffset, 146u},
                                 {S::eVerticalOffset, 148u},
                                 {S::eDirection, 158u},
                                 {S::eLaser, 161u},
                                 {S::eResetMap, 162u},
                                 {S::eRecordPoint, 165u},
                                 {S::eLogData, 164u},
                                 {S::eProofing, 169u}})
      table(slot, picture, eSoftkeyTextOverPicture);
    table(S::eSensors, 5523, eSoftkeyTextAbove);
    // The positioning key pictures its device: the total station or the GNSS receiver.
    if (f.m_nMastSensorType == 3)
      table(S::ePositioning, 145, -1);
    else if (f.m_nMastSensorType == 1 || f.m_nMastSensorType == 2)
      table(S::ePositioning, 144, -1);
  }
  // The excavator's 2D keys take their pictures from the table. In the other branch just the laser
  // and flip keys get a picture, set directly without the table.
  if (f.m_bHas2DExcavatorRunScreen && f.m_nControlBoxType != 1) {
    for (auto [slot, picture] : {std::pair{S::eDepth, 100u},
                                 {S::eSlope, 102u},
                                 {S::eDualSlope, 101u},
                                 {S::eOrigin, 107u},
                                 {S::ePlaneSlope, 101u}})
      table(slot, picture, eSoftkeyTextOverPicture);
    for (auto [slot, picture] : {std::pair{S::eProfile, 103u},
                                 {S::eBench, 108u},
                                 {S::eBenchRotation, 5520u},
                                 {S::eTouchPoint, 105u},
                                 {S::eExcavatorLaser, 106u},
                                 {S::eFlipProfile, 104u}})
      table(slot, picture, -1);
  } else {
    direct(S::eExcavatorLaser, 4117, eSoftkeyTextAbove);
    direct(S::eFlipProfile, 4118, -1);
  }
  if (pictureKeys && f.m_bIs2DSystemType) {
    // The toggle key's picture depends on the target cross slope at the moment the keys are made.
    // It is set directly, since GetCrossSlopePictureId already gives the final number.
    direct(S::eToggle, GetCrossSlopePictureId(f.m_dTargetCrossSlope, true), eSoftkeyTextAbove);
    for (auto [slot, picture] : {std::pair{S::eElevationOffset, 148u},
                                 {S::eTargetSlope, 5638u},
                                 {S::eBenchLeft, 5636u},
                                 {S::eBenchRight, 5637u},
                                 {S::eLiftElevationOffset, 5659u}})
      table(slot, picture, eSoftkeyTextAbove);
  }
}

void CDisplayManager::DestroySoftkeySet() {
  for (std::shared_ptr<CSoftkeyButton>& key : m_set) {
    // The key is taken off the panel before the set lets go of it; otherwise m_shown and the panel
    // would go on holding it. For a key that is not shown the call does nothing.
    if (key) PlaceSoftkey(key, false);
    key.reset();
  }
}

// --- layout --------------------------------------------------------------------------------------

bool CDisplayManager::UpdateWindowSizes() {
  // The screens are laid out first, because the free area depends on the layout of the information
  // window, and the status windows are then placed in that area.
  const bool laidOut = LayoutScreens();
  UpdateRunScreenArea();
  LayOutStatusWindows();
  return laidOut;
}

void CDisplayManager::UpdateRunScreenArea() {
  CRect area = GetDisplayArea();
  // Takes the information window's strip off the area: from a bottom of 450, a bottom strip of 100
  // leaves 350. A right strip narrows the area instead, and a screen without an information window
  // keeps all of it.
  if (CDisplayWindow* info = m_pServices->GetInformationWindow(GetCurrentScreen())) {
    CDisplayWindowLayout layout;
    info->GetLayout(&layout);
    if (layout.m_nKind == CDisplayWindow::eLayoutBottomStrip) area.bottom -= layout.m_nSize;
    if (layout.m_nKind == CDisplayWindow::eLayoutRightStrip) area.right -= layout.m_nSize;
  }
  m_rcRunScreenArea = area;
}

void CDisplayManager::NextScreen() {
  CQM_DisplayManager::NextScreen();
  // The next screen can have another information window, or none, so the free area is worked out
  // again before the status windows are placed.
  UpdateRunScreenArea();
  LayOutStatusWindows();
}

void CDisplayManager::AddInformationWindow(int screen, int window) {
  if (CDisplayWindow* info = m_pServices->GetInformationWindow(window)) AddDisplayWindow(info, screen);
}

void CDisplayManager::AddView(int screen, ERunScreenView view) {
  if (CDisplayWindow* shown = m_pServices->GetView(view)) AddDisplayWindow(shown, screen);
}

bool CDisplayManager::IsCompactorMapScreen() const {
  return GetCurrentScreen() == 0 && IsCompactorFamilyType(m_facts.m_nMachineType);
}

void CDisplayManager::Refresh() {
  if (!UpdateWindowSizes()) Log(eTraceError, "The run screen's screens could not be laid out");
}

void CDisplayManager::Show(bool show) {
  ShowSoftkeyPanel(show);
  // The keys and the screen are switched together, and a paint follows only on showing.
  if (CDisplayScreen* current = GetScreen(GetCurrentScreen())) current->ShowScreen(show ? SW_SHOW : SW_HIDE);
  if (show) PaintCurrentScreen();
}

void CDisplayManager::PeriodicUpdate(DWORD elapsedMs) {
  m_pFinishedQuickBench.reset();
  for (CStatusWnd& window : m_statusWindows) window.Tick(elapsedMs);
  UpdateCpuLoad();
  PaintCurrentScreen();
}

CSoftkeyButtonArray* CDisplayManager::GetSoftkeyPanel() const {
  // m_shown records what PlaceSoftkey put on the panel. Changes made directly through this pointer
  // are not recorded there, so place keys through PlaceSoftkey.
  return &const_cast<CDisplayManager*>(this)->GetPanel();
}

std::string CDisplayManager::DescribeScreen() const {
  std::string text;
  CQM_DisplayManager::DescribeScreen(&text);
  for (const CStatusWnd& window : m_statusWindows) window.Describe(&text);
  return text;
}

std::string CDisplayManager::DescribeDialogOverlays() const {
  std::string text;
  for (const CStatusWnd& window : m_statusWindows)
    if (window.IsAttachedToDialog() && window.IsVisible()) window.Describe(&text);
  return text;
}

// The main window's kinds are the request's modes: 0 a snapshot the operator asked for (with
// its message), 1 an automatic one, 3 the screen only.
bool CDisplayManager::TakeScreenSnap(int kind) { return RequestScreenSnapshot(0, 0, kind, kind == 0) == 0; }

int CDisplayManager::RequestScreenSnapshot(int first, int second, int mode, bool showMessage) {
  MessageCounter::GetMessageCounters();
  // Recording is suspended for the whole snapshot. A failure resumes it at once through the
  // function below; after a success it is left to OnSnapshotCompressionComplete.
  MessageCounter::SuspendRecording(GetCurrentTickCount());
  m_bSnapshotInProgress = true;
  // Every way out without a snapshot gives recording back and clears the flag.
  auto fail = [this](int error) {
    m_bSnapshotInProgress = false;
    MessageCounter::ResumeRecording();
    return error;
  };
  std::string folder;
  int result = m_pServices->CheckSnapshotFolder(&folder);
  // Result 1 leads to one prompt for a storage card and one more check, and only for a request
  // that may show messages. If the second check fails too, its code is returned.
  if (result == 1 && showMessage && m_pServices->AskForStorageCard(20188, 20003, 20052))
    result = m_pServices->CheckSnapshotFolder(&folder);
  if (result != 0) return fail(result);
  // Only mode 0 shows the operator's message, and only one at a time: while an earlier one is up,
  // a further snapshot is taken without it. This comes after the storage card prompt, which still
  // depends on the caller's own wish.
  if (mode != 0 || m_bSnapshotMessageShown) showMessage = false;
  const std::string design = MakeSnapshotNameComponent(m_pServices->GetDesignName());
  result = m_pServices->TakeSnapshot(first, second, design, folder, showMessage, mode);
  if (result != 0) return fail(result);
  if (showMessage || mode == 3 || mode == 4) {
    // The focus is noted before the message window appears, so that RestoreSnapshotFocus can give
    // it back. The message goes over the top managed window, or over the main window when there is
    // none.
    m_hSnapshotFocus = ::GetFocus();
    const ManagedWindow top = CQM_WindowManager::GetTopManagedWindow();
    CWnd* over = top.m_pManager && top.m_pManager->GetWindow() ? top.m_pManager->GetWindow() : GetMainWindow();
    m_pSnapshotMessage = std::make_unique<CActionMessageWindow>(over);
    m_pSnapshotMessage->ShowText(20189);
  }
  if (showMessage) {
    m_bSnapshotMessageShown = true;  // until the writer reports completion
  } else if (mode == 3 || mode == 4) {
    // The screen alone: the message goes at once, after its second on the screen.
    m_pSnapshotMessage->Hide(1000);
    m_pSnapshotMessage.reset();
    RestoreSnapshotFocus();
  } else {
    m_bSnapshotInProgress = false;
  }
  return 0;
}

bool CDisplayManager::IsSnapshotMessageShown() const { return m_pSnapshotMessage && m_pSnapshotMessage->IsShown(); }

void CDisplayManager::RestoreSnapshotFocus() {
  // The window that had the focus may have been destroyed while the message was up, so the handle
  // is tested first. It is then cleared, so a second call does not move the focus again.
  if (m_hSnapshotFocus && ::IsWindow(m_hSnapshotFocus)) ::SetFocus(m_hSnapshotFocus);
  m_hSnapshotFocus = nullptr;
}

void CDisplayManager::OnSnapshotCompressionComplete() {
  // Ends a snapshot that RequestScreenSnapshot started. The message may already be gone, as in
  // modes 3 and 4, so it is tested; recording resumes in either case.
  m_bSnapshotMessageShown = false;
  if (m_pSnapshotMessage) {
    m_pSnapshotMessage->Hide(1000);
    m_pSnapshotMessage.reset();
    RestoreSnapshotFocus();
  }
  MessageCounter::GetMessageCounters();
  MessageCounter::ResumeRecording();
  m_bSnapshotInProgress = false;
}

// The screen as it stands, image only, as <folder>\<name>.gif (the web interface's snapshot).
bool CDisplayManager::SaveScreenImage(const std::string& folder, const std::string& baseName) {
  CQM_GifSaver gif;
  // No file is written when the capture fails. The folder is expected without a closing backslash,
  // as one is added below.
  if (!gif.CaptureScreen(std::string())) return false;
  return gif.WriteGif((folder + "\\" + baseName + ".gif").c_str());
}

void CDisplayManager::CloseOpenPopup() {}

void CDisplayManager::OnBenchingFinished(int) {
  // The bench is over. The processor calls this from its own message handler, so it is kept
  // until the next periodic update (or the next quick bench) rather than deleted under itself.
  if (m_pQuickBench) m_pFinishedQuickBench = std::move(m_pQuickBench);
}

// --- soft keys -----------------------------------------------------------------------------------

SSoftkeyState CDisplayManager::GetSoftkeyState() const {
  // These values are kept by the display manager itself and are not part of the facts; the soft
  // key rules need both.
  SSoftkeyState state;
  state.m_bDirectionKeyShown = m_bDirectionKeyShown;
  state.m_b2DExcavatorLaserMode = m_b2DExcavatorLaserMode;
  state.m_bPositionStatusGood = m_bPositionStatusGood;
  state.m_bProfileLoaded = IsProfileLoaded();
  state.m_bPositioningKeyExists = m_bPositioningKeyExists;
  return state;
}

// Returns true only when the panel changed. Showing a key that is already in its place, hiding one
// that is not, a null key and a key outside F1 to F6 all return false and leave the panel alone.
bool CDisplayManager::PlaceSoftkey(const std::shared_ptr<CSoftkeyButton>& key, bool show) {
  if (!key) return false;
  const UINT virtualKey = key->GetVirtualKey();
  const int position = static_cast<int>(virtualKey) - VK_F1;
  if (position < 0 || position >= 6) return false;
  std::shared_ptr<CSoftkeyButton>& slot = m_shown[static_cast<size_t>(position)];
  // Several keys share a place, so the test is whether this very key is in it. Hiding a key whose
  // place another one holds changes nothing, while showing a key replaces the one that was there.
  const bool shown = slot == key;
  if (show == shown) return false;
  if (show) {
    slot = key;
    SetSoftkeyButton(position, key);
  } else {
    slot.reset();
    SetSoftkeyButton(position, nullptr);
  }
  ++m_nPlacements;
  return true;
}

void CDisplayManager::UpdateSoftkeyAvailability() {
  // Every call reads the facts anew, so the rules work on present settings. Only differences reach
  // the panel, because PlaceSoftkey ignores a key that is already as wanted.
  m_facts = m_pServices->ReadFacts();
  for (const SSoftkeyRuleResult& result : EvaluateSoftkeyRules(m_facts, GetSoftkeyState()))
    PlaceSoftkey(m_set[static_cast<size_t>(result.m_slot)], result.m_action == ESoftkeyRuleAction::eShow);
}

void CDisplayManager::RefreshSoftkeys() {
  // Availability comes first: it renews the facts and settles which keys are on the panel, and the
  // labels and status bar then use both. Another order would label keys about to go and draw the
  // bar from old facts.
  UpdateSoftkeyAvailability();
  for (const std::shared_ptr<CSoftkeyButton>& key : m_shown)
    if (key) UpdateSoftkeyLabel(*key);
  UpdateStatusBar();
}

void CDisplayManager::SoftkeyPressed(int index) {
  // A press does nothing but start the long-press timer, and not even that during shutdown, while
  // the UI is locked or while a release is still to be ignored.
  if (m_pServices->IsShutdownRequested() || m_pServices->IsUILocked() || m_bSuppressNextRelease) return;
  if (index < 0 || index >= 6) return;
  const std::shared_ptr<CSoftkeyButton>& key = m_shown[static_cast<size_t>(index)];
  if (!key || !HasLongPress(key->GetCommand())) return;
  // One timer runs at a time. A further press while it is pending does not restart it, so the long
  // press is timed from the first one.
  if (m_pKeyDownTimer) return;
  auto timer = std::make_shared<CSoftkeyDownTimerMessage>(index);
  m_pKeyDownTimer = timer;
  m_bSuppressNextRelease = false;
  PublishRegisterTimeout(timer);
}

void CDisplayManager::CancelLongPress() {
  // Calling this with no timer pending does nothing. The reset also lets SoftkeyPressed start a
  // new timer, since it refuses while one is held.
  if (!m_pKeyDownTimer) return;
  m_pKeyDownTimer->Cancel();
  m_pKeyDownTimer.reset();
}

void CDisplayManager::StartLaserTimer() {
  // The former timer is cancelled before its pointer is replaced, since nothing here could reach
  // it afterwards to stop it.
  if (m_pLaserTimer) m_pLaserTimer->Cancel();
  auto timer = std::make_shared<C2DHexLaserTimerMessage>();
  m_pLaserTimer = timer;
  PublishRegisterTimeout(timer);
}

// --- messages ------------------------------------------------------------------------------------

void CDisplayManager::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (payload) OnSimpleUIEvent(static_cast<unsigned int>(payload->GetEvent()), payload->GetParam());
}

void CDisplayManager::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  if (payload) OnConfigurationChange(static_cast<unsigned int>(payload->GetEvent()), payload->GetParam());
}

void CDisplayManager::ProcessMessage(std::shared_ptr<const CSimpleMessage<EOptionsChange, unsigned int>> payload) {
  if (payload) RefreshSoftkeys();
}

void CDisplayManager::ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) {
  // Good enough for the bench keys: a high-accuracy position.
  m_bPositionStatusGood = payload && payload->IsHighAccuracy();
  // Only the 2D excavator screen renews its keys on a position status, which spares other machines
  // a full read of the facts for each such message. A null message counts as a position that is
  // not good.
  if (m_facts.m_bHas2DExcavatorRunScreen) UpdateSoftkeyAvailability();
}

void CDisplayManager::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) {
  // Event 1 alone matters here. The recording flag is read again before the refresh, so the keys
  // and labels are renewed with the new value in place.
  if (!payload || static_cast<int>(payload->GetEvent()) != 1) return;
  m_bRecordingOn = m_pServices->ReadCoverageFlags().m_bRecordingOn;
  RefreshSoftkeys();
}

void CDisplayManager::ReadRecordingSettings() {
  // The three coverage flags come through the services, so a replacement can supply them; the
  // direction logging flag is read from the settings directly.
  const CDisplayManagerServices::SCoverageFlags flags = m_pServices->ReadCoverageFlags();
  m_bRecordingOn = flags.m_bRecordingOn;
  m_bMappingBetweenPoints = flags.m_bMappingBetweenPoints;
  m_bProofing = flags.m_bProofing;
  m_bLogDirectionChanges = ReadBool(ESection::eCommonApplication, regid::CommonApplication::LogDirectionChanges);
}

void CDisplayManager::Log(LONG level, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  char text[512];
  // Text beyond 511 characters is cut off, and the buffer stays terminated. The finished text is
  // passed on through "%s", so a percent sign in a file name is not read as a format again.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text);
}
