/*
 * Reads and writes machine settings held in registry sections, and works out values from them such
 * as plane normals, offsets, labels and file listings. A typical call fetches a section key
 * through Section, falls back to a neutral result when that key is null, and otherwise reads or
 * writes typed entries. Choices that depend on the machine go through Facts, which asks a hook
 * installed with SetSettingsAccessorHooks. The hook set is the one piece of mutable state kept
 * here, guarded by a mutex. Install the hooks before relying on machine-dependent results, because
 * until then Facts returns default-constructed facts.
 */
#include "settings/access/SettingsAccessors.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/FindFile.h"
#include "host/kernel/Tick.h"
#include "host/text/Utf.h"
#include "settings/access/SettingsNeighbours.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SchemaRow.h"

namespace {

// The three ids from 2147483645 to 2147483647 are special selections, so a named element, stored
// with 32768 added, can only be recognised up to 2147483644.
constexpr LONG kLargestId = 2147483647;
constexpr LONG kNamedElementBase = 32768;
constexpr size_t kModelBlobBytes = 2048;  // 2047 characters and a zero

// Guards g_hooks. Hold it just long enough to copy or replace the set, not while a hook runs.
std::mutex g_hookLock;
CSettingsAccessorHooks g_hooks;

CSettingsAccessorHooks Hooks() {
  // Returning a copy lets the caller run a hook after the lock is released, so a hook may itself
  // call back into these accessors without deadlocking on this non-recursive mutex.
  std::lock_guard<std::mutex> lock(g_hookLock);
  return g_hooks;
}

CAccessorMachineFacts Facts() {
  const CSettingsAccessorHooks hooks = Hooks();
  // The hook is asked again on each call, so two calls can give different facts. A method that
  // needs consistent facts takes one copy and keeps it.
  return hooks.m_machineFacts ? hooks.m_machineFacts() : CAccessorMachineFacts{};
}

// The section key of the registry object, or null when there is none yet.
template <class Accessor>
CKelvorRegKey* Section(Accessor accessor) {
  // The member pointer is applied only to an existing registry object. Callers have to test the
  // result, since null is the normal answer before that object exists.
  CRegistry* registry = GetRegistry();
  return registry ? (registry->*accessor)() : nullptr;
}

CKelvorRegKey* OnlineGuidance() { return Section(&CRegistry::GetOnlineGuidanceRegKey); }
CKelvorRegKey* Navigation() { return Section(&CRegistry::GetNavigationRegKey); }
CKelvorRegKey* Dimensions() { return Section(&CRegistry::GetDimensionsRegKey); }
CKelvorRegKey* Coverage() { return Section(&CRegistry::GetCoverageRegKey); }
CKelvorRegKey* LastDesign() { return Section(&CRegistry::GetLastDesignRegKey); }

// The current bolt hole (1 to 7) when the registry object says it is fully measured, else 0.
int DefinedCurrentBoltHole() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* dimensions = Dimensions();
  if (!registry || !dimensions) return 0;
  const int hole = dimensions->GetByte(regid::Dimensions::CurrentBoltHole);
  // The range test comes first, so IsBoltHoleDefined is asked only about holes 1 to 7. The result
  // is 1-based: callers subtract one to index the per-hole entry arrays and must handle 0 before
  // doing so.
  return hole >= 1 && hole <= regid::Dimensions::kBoltHoleCount && registry->IsBoltHoleDefined(hole) ? hole : 0;
}

int InfoScreenLineCount(int screen) {
  if (screen >= 0 && screen <= 4) return 5;
  if (screen == 5 || screen == 6) return 10;
  // An unknown screen has no lines, which makes the caller's range test fail for whatever line is
  // asked for.
  return 0;
}

bool IsValidInfoScreenLine(int screen, int line) {
  if (line >= 0 && line < InfoScreenLineCount(screen)) return true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceFatal},
                      "KelvorRegInfoScreenItem() - Invalid parameters - Screen: %d, Line: %d", screen, line);
  return false;
}

// The unit normal of a plane given by its grade, cross fall and orientation (radians).
C3DCoord ComputeLaserPlaneNormal(double grade, double crossFall, double orientation) {
  // A missing angle gives the normal of a level plane, so callers get a usable unit vector instead
  // of a no-value marker.
  if (grade == kNoValue || crossFall == kNoValue || orientation == kNoValue) return {0, 0, 1};
  // The two vectors lie in the plane, along the cross fall and along the grade, and their cross
  // product is perpendicular to both. With orientation 0 it is (-tan(crossFall), -tan(grade), 1)
  // before normalising, so zero slopes give (0, 0, 1).
  C3DCoord normal = Cross({std::cos(orientation), -std::sin(orientation), std::tan(crossFall)},
                          {std::sin(orientation), std::cos(orientation), std::tan(grade)});
  normal.Normalise();
  return normal;
}

bool EndsWithExtension(const std::string& name, const char* extension) {
  const size_t dot = name.rfind('.');
  // Compares without regard to case and without the dot: "txt" matches "POINTS.TXT". Only the part
  // after the last dot counts, so "a.txt.bak" does not match.
  return dot != std::string::npos && strcasecmp(name.c_str() + dot + 1, extension) == 0;
}

// The plain files of the folder that holds filePath, each as "name:yyyymmddhhmmss:size|".
bool ListFolderFiles(const std::string& filePath, std::string* listing, std::initializer_list<const char*> excluded) {
  const size_t slash = filePath.rfind('\\');
  // On both failure returns the listing is left as it was. It is cleared only once the search has
  // started, so true with an empty listing means that no file qualified.
  if (slash == std::string::npos) return false;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((filePath.substr(0, slash) + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  listing->clear();
  do {
    // The directory test also drops the "." and ".." entries. In a do-while loop, continue jumps
    // to the condition, so FindNextFile still moves on to the next file.
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    const std::string name = data.cFileName;
    bool skip = false;
    for (const char* extension : excluded) skip = skip || EndsWithExtension(name, extension);
    if (skip) continue;
    SYSTEMTIME time = {};
    // The stamp is in UTC, so the listing does not change with the time zone set on the machine.
    FileTimeToSystemTime(&data.ftLastWriteTime, &time);
    char entry[MAX_PATH + 64];
    // Zero padding keeps the time at 14 digits. The 64 bytes beyond MAX_PATH leave room for the
    // separators, the time and the size.
    std::snprintf(entry, sizeof entry, "%s:%04d%02d%02d%02d%02d%02d:%ld|", name.c_str(), time.wYear, time.wMonth,
                  time.wDay, time.wHour, time.wMinute, time.wSecond, static_cast<long>(data.nFileSizeLow));
    *listing += entry;
  } while (FindNextFile(find, &data));
  // Reached on each path that opened the search. A new early return inside the loop would leak the
  // handle.
  FindClose(find);
  return true;
}

}  // namespace

void SetSettingsAccessorHooks(CSettingsAccessorHooks hooks) {
  // Replaces the whole set at once. A call that has already taken its copy finishes with the
  // previous hooks.
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hooks = std::move(hooks);
}

CKelvorRegKey* GetRoadingEngineRegKey() { return Section(&CRegistry::GetRoadingEngineRegKey); }

CKelvorRegKey* GetLastDesignRegKey() { return LastDesign(); }
CKelvorRegKey* GetNavigationRegKey() { return Navigation(); }
CKelvorRegKey* GetPlanViewRegKey() { return Section(&CRegistry::GetPlanViewRegKey); }
CKelvorRegKey* GetDimensionsRegKey() { return Dimensions(); }
CKelvorRegKey* GetGuidanceSettingsRegKey() { return OnlineGuidance(); }
// Line selection shares its section with the guidance settings, so this is the same key that
// GetGuidanceSettingsRegKey returns.
CKelvorRegKey* GetLineSelectionRegKey() { return OnlineGuidance(); }
// Lightbar settings sit in the machine application section, where GetCrossSectionDirection also
// reads its flag.
CKelvorRegKey* GetLightbarRegKey() { return Section(&CRegistry::GetMachineApplicationRegKey); }
CKelvorRegKey* GetCoverageRegKey() { return Coverage(); }
CKelvorRegKey* GetLaserRegKey() { return Section(&CRegistry::GetLasersRegKey); }
CKelvorRegKey* GetLaserReceiverSection() { return Section(&CRegistry::GetLaserReceiverRegKey); }

void SetLineSelection(double x, double y, bool invert, BYTE origin, ULONGLONG pageKey) {
  // Without a section the selection is dropped silently; GetLineSelection then reports no-value
  // coordinates.
  CKelvorRegKey* key = OnlineGuidance();
  if (!key) return;
  key->SetDouble(regid::OnlineGuidance::LineSelectX, x, eLogAlways);
  key->SetDouble(regid::OnlineGuidance::LineSelectY, y, eLogAlways);
  key->SetBool(regid::OnlineGuidance::LineSelectInvert, invert, eLogAlways);
  key->SetUInt64(regid::OnlineGuidance::LineSelectPageKey, pageKey, eLogAlways);
  key->SetByte(regid::OnlineGuidance::LineSelectOrigin, origin, eLogAlways);
}

void GetLineSelection(double* x, double* y, bool* invert, BYTE* origin, ULONGLONG* pageKey) {
  // Each output is written even when the section is missing, so callers need not preset them, but
  // no pointer may be null.
  CKelvorRegKey* key = OnlineGuidance();
  *x = key ? key->GetDouble(regid::OnlineGuidance::LineSelectX) : kNoValue;
  *y = key ? key->GetDouble(regid::OnlineGuidance::LineSelectY) : kNoValue;
  *invert = key && key->GetBool(regid::OnlineGuidance::LineSelectInvert);
  *pageKey = key ? key->GetUInt64(regid::OnlineGuidance::LineSelectPageKey) : 0;
  *origin = key ? key->GetByte(regid::OnlineGuidance::LineSelectOrigin) : 0;
}

void Set3DLineSelection(double x, double y, bool invert, ULONGLONG pageKey) {
  // The 3D selection has its own entries, so storing it leaves the one from SetLineSelection
  // untouched. It carries no origin.
  CKelvorRegKey* key = OnlineGuidance();
  if (!key) return;
  key->SetDouble(regid::OnlineGuidance::X3DLineSelectX, x, eLogAlways);
  key->SetDouble(regid::OnlineGuidance::X3DLineSelectY, y, eLogAlways);
  key->SetBool(regid::OnlineGuidance::X3DLineSelectInvert, invert, eLogAlways);
  key->SetUInt64(regid::OnlineGuidance::X3DLineSelectPageKey, pageKey, eLogAlways);
}

void Get3DLineSelection(double* x, double* y, bool* invert, ULONGLONG* pageKey) {
  CKelvorRegKey* key = OnlineGuidance();
  *x = key ? key->GetDouble(regid::OnlineGuidance::X3DLineSelectX) : kNoValue;
  *y = key ? key->GetDouble(regid::OnlineGuidance::X3DLineSelectY) : kNoValue;
  *invert = key && key->GetBool(regid::OnlineGuidance::X3DLineSelectInvert);
  *pageKey = key ? key->GetUInt64(regid::OnlineGuidance::X3DLineSelectPageKey) : 0;
}

bool ToggleTerrainRecording() {
  CKelvorRegKey* key = Coverage();
  if (!key) return false;
  const bool on = !key->GetBool(regid::Coverage::TerrainRecordingOnStatus);
  key->SetBool(regid::Coverage::TerrainRecordingOnStatus, on, eLogAlways);
  // Returns the new state. False can mean either that recording was just switched off or that
  // there is no section to store it in.
  return on;
}

C3DCoord GetLaserPlaneNormal() {
  CKelvorRegKey* key = Section(&CRegistry::GetLasersRegKey);
  if (!key) return {0, 0, 1};
  return ComputeLaserPlaneNormal(key->GetDouble(regid::Lasers::LaserGrade), key->GetDouble(regid::Lasers::CrossFall),
                                 key->GetDouble(regid::Lasers::Orientation));
}

bool HasRipper() {
  CKelvorRegKey* key = Dimensions();
  // Both entries have to exist before the width is read, and a width of 0 means that no ripper is
  // fitted.
  return key && key->FindEntry(regid::Dimensions::RipperWidth) && key->FindEntry(regid::Dimensions::RipperBackFromBlade) &&
         key->GetDouble(regid::Dimensions::RipperWidth) != 0;
}

double GetCornerCutoffDistance() {
  CKelvorRegKey* key = Navigation();
  if (!key) return kNoValue;
  const double edge = key->GetDouble(regid::Navigation::X3DLineDesignEdgeDistance);
  const double angle = key->GetDouble(regid::Navigation::X3DLineAngleToBeginCornerCutoff);
  // The stored angle is in degrees; half of it is used, in radians. An edge of 4 and an angle of
  // 120 give 2 / cos(60 degrees) = 4.
  return edge * 0.5 / std::cos(angle * SchemaPi() / 180 * 0.5);
}

void SetElectricMastExtensionAt1DBench(int side, double value) {
  CKelvorRegKey* key = Navigation();
  if (!key) return;
  // Side 0 is left and side 1 is right. Another side matches neither test and writes nothing.
  if (side == 0) key->SetDouble(regid::Navigation::LeftElectricMastExtensionAt1DBench, value, eLogAlways);
  if (side == 1) key->SetDouble(regid::Navigation::RightElectricMastExtensionAt1DBench, value, eLogAlways);
}

void ClearLinkedElevationOffsetAdjustment() {
  if (CKelvorRegKey* key = Dimensions())
    key->SetDouble(regid::Dimensions::LinkedElevationOffsetAdjustment, 0, eLogAlways);
}

// Splits the stored number into an id and a kind. Kind 2 is a named element with the base removed,
// so 32773 gives id 5. Kind 1 covers 2147483645 and 2147483646, kind 3 is 2147483647, and kind 0
// is the rest, returned unchanged.
LONG GetSelectedElementID(int* kind) {
  CKelvorRegKey* key = OnlineGuidance();
  // A missing section reads as the largest id and is therefore reported as kind 3.
  const LONG stored = key ? key->GetLong(regid::OnlineGuidance::ElementID) : kLargestId;
  if (stored >= kNamedElementBase && stored <= kLargestId - 3) {
    *kind = 2;
    return stored - kNamedElementBase;
  }
  if (stored == kLargestId - 2 || stored == kLargestId - 1)
    *kind = 1;
  else if (stored == kLargestId)
    *kind = 3;
  else
    *kind = 0;
  return stored;
}

// The inverse of GetSelectedElementID: id 5 with kind 2 is stored as 32773. For other kinds the id
// is stored as given, so the kind read back follows from the number alone.
void SetSelectedElementID(LONG id, int kind) {
  CKelvorRegKey* key = OnlineGuidance();
  if (!key) return;
  // Wraps as the stored 32-bit number does instead of overflowing.
  const LONG stored = kind == 2 ? static_cast<LONG>(static_cast<DWORD>(id) + kNamedElementBase) : id;
  key->SetLong(regid::OnlineGuidance::ElementID, stored, eLogAlways);
}

std::string GetSelectedElementText() {
  int kind = 0;
  const LONG id = GetSelectedElementID(&kind);
  static const struct {
    LONG id;
    UINT text;
  } kSpecial[] = {
      {1000, 2579}, {1001, 2578}, {2000, 35}, {2001, 36}, {kLargestId - 2, 1214}, {kLargestId - 1, 1729}, {kLargestId, 1269},
  };
  for (const auto& special : kSpecial)
    if (special.id == id) return LoadResourceString(special.text);
  if (kind == 2) {
    // The name comes from the hook. Without one, or when it does not know the id, the text is
    // empty rather than a number.
    const CSettingsAccessorHooks hooks = Hooks();
    std::string name;
    if (hooks.m_namedAlignmentName && hooks.m_namedAlignmentName(id, &name)) return name;
    return std::string();
  }
  char text[16];
  // Nonzero ids show their sign, so 5 becomes "+5" and 0 stays "0". The longest 32-bit value takes
  // 11 characters plus the zero, which fits the buffer.
  std::snprintf(text, sizeof text, id != 0 ? "%+d" : "%d", static_cast<int>(id));
  return text;
}

void SetInfoScreenItem(int screen, int line, int item) {
  // Checked before the key is built, so an invalid pair leaves just a trace entry and stores
  // nothing.
  if (!IsValidInfoScreenLine(screen, line)) return;
  GetInfoScreenLineKey(screen, line).SetValue(item, nullptr);
}

int GetInfoScreenItem(int screen, int line) {
  // An invalid pair returns 0, which the caller cannot tell from a stored item 0.
  if (!IsValidInfoScreenLine(screen, line)) return 0;
  return GetInfoScreenLineKey(screen, line).GetValue();
}

bool IsDozerLikeAndFlagSet(BYTE flag) { return Facts().m_bIsDozerLike && flag == 1; }

bool GetCrossSectionDirection() {
  // Machines outside the scraper family get true without a registry read. For scrapers a missing
  // section gives false.
  if (!Facts().m_bIsScraperFamily) return true;
  CKelvorRegKey* key = Section(&CRegistry::GetMachineApplicationRegKey);
  return key && key->GetBool(regid::MachineApplication::CrossSectionDirection);
}

bool IsTerrainRecordingAvailable() {
  if (!Facts().m_bIsCompactorFamily) return false;
  CKelvorRegKey* key = Coverage();
  // A missing section reads as mode 0, which is not among the accepted modes, so recording counts
  // as unavailable.
  const BYTE mode = key ? key->GetByte(regid::Coverage::TerrainRecordingMode) : 0;
  return mode == 6 || mode == 7;
}

bool IsTerrainRecordingModeFor(int use) {
  if (!IsTerrainRecordingAvailable()) return false;
  // Uses 0 and 2 need nothing beyond availability, while use 1 also needs one of the two
  // compaction variants. Unknown uses are refused.
  if (use == 0 || use == 2) return true;
  if (use == 1) {
    const CAccessorMachineFacts facts = Facts();
    return facts.m_bCompactionVariant1 || facts.m_bCompactionVariant2;
  }
  return false;
}

double GetLinkedCalibrationOffset() {
  CKelvorRegKey* key = Dimensions();
  if (!key) return kNoValue;
  const int type = Facts().m_nMachineType;
  // A grader has one offset per bolt hole, so hole 3 reads index 2. Other machines use the first
  // entry, except the excavator family, which has no such offset here.
  if (type == eGrader) {
    const int hole = DefinedCurrentBoltHole();
    return hole ? key->GetDouble(regid::Dimensions::LinkedCalibrationOffset_n[hole - 1]) : kNoValue;
  }
  if (IsExcavatorFamilyType(type)) return kNoValue;
  return key->GetDouble(regid::Dimensions::LinkedCalibrationOffset_n[0]);
}

// Picks the entry by the same rules as GetLinkedCalibrationOffset, and returns true only when the
// value was handed to the registry.
bool SetLinkedCalibrationOffset(double value) {
  CKelvorRegKey* key = Dimensions();
  if (!key) return false;
  const int type = Facts().m_nMachineType;
  int hole = 1;
  if (type == eGrader) {
    hole = DefinedCurrentBoltHole();
    if (!hole) return false;
  } else if (IsExcavatorFamilyType(type)) {
    return false;
  }
  const CRegEntryID& id = regid::Dimensions::LinkedCalibrationOffset_n[hole - 1];
  // Only an entry that already exists is overwritten; otherwise the caller gets false.
  if (!key->FindEntry(id)) return false;
  key->SetDouble(id, value, eLogAlways);
  return true;
}

const CRegEntryID* GetLinkedCalibrationOffsetEntry() {
  // The result is never null. With no defined bolt hole, or on a machine other than a grader, it
  // is the first entry, so it does not tell whether an offset applies.
  const int hole = Facts().m_nMachineType == eGrader ? DefinedCurrentBoltHole() : 0;
  return &regid::Dimensions::LinkedCalibrationOffset_n[hole ? hole - 1 : 0];
}

void ClearLinkedCalibrationOffsets() {
  CKelvorRegKey* key = Dimensions();
  if (!key) return;
  const CAccessorMachineFacts facts = Facts();
  if (facts.m_nMachineType == eGrader) {
    // Clears the offsets of all bolt holes, not just the current one.
    for (const CRegEntryID& id : regid::Dimensions::LinkedCalibrationOffset_n) key->SetDouble(id, kNoValue, eLogAlways);
  } else if (facts.m_bIsExcavatorFamily2 || facts.m_nMachineType == eKWOBLTTT) {
    // Leaves early, so for these machines the elevation adjustment below keeps its value too.
    return;
  } else {
    key->SetDouble(regid::Dimensions::LinkedCalibrationOffset_n[0], kNoValue, eLogAlways);
  }
  // The offsets become no-value, meaning not calibrated, whereas the adjustment goes to 0 so that
  // it adds nothing.
  key->SetDouble(regid::Dimensions::LinkedElevationOffsetAdjustment, 0, eLogAlways);
}

int GetMastMountingCode() {
  const CAccessorMachineFacts facts = Facts();
  if (!facts.m_bIsTotalStationSystem && !facts.m_bIsGNSSSystem2)
    return facts.m_bIsRightMastFitted && !facts.m_bIsLeftMastFitted ? 2 : 1;
  return MastMountingCodeForLocation(facts.m_nCurrentMastMountingLocation);
}

// Several locations share a code, so a code cannot be turned back into a location. Unlisted
// locations give 0.
int MastMountingCodeForLocation(int location) {
  switch (location) {
    case 2: return 2;
    case 3:
    case 7: return 3;
    case 4: return 4;
    case 1:
    case 5:
    case 6: return 1;
    default: return 0;
  }
}

C3DCoord GetMastDirection(bool leftSide) {
  const CAccessorMachineFacts facts = Facts();
  CKelvorRegKey* key = Dimensions();
  // Straight up is the answer whenever lean angles do not apply or cannot be read.
  if (!facts.m_bIs3DSystem || facts.m_bIsKWOBLTTT || !key) return {0, 0, 1};
  int hole = 1;
  if (facts.m_bIsGrader || facts.m_bIsMillerPlaner) {
    CRegistry* registry = GetRegistry();
    hole = key->GetByte(regid::Dimensions::CurrentBoltHole);
    // Graders and miller planers keep lean angles per bolt hole, so an undefined hole also falls
    // back to straight up. Other machines use the first set.
    if (hole < 1 || hole > regid::Dimensions::kBoltHoleCount || !registry->IsBoltHoleDefined(hole)) return {0, 0, 1};
  }
  using namespace regid::Dimensions;
  // The right side is negated because leaning in points the opposite way along x there.
  const double leanIn = leftSide ? key->GetDouble(LeftUW755LeanInFromBladeTip_n[hole - 1])
                                 : -key->GetDouble(RightUW755LeanInFromBladeTip_n[hole - 1]);
  const double leanBack = key->GetDouble(leftSide ? LeftUW755LeanBack_n[hole - 1] : RightUW755LeanBack_n[hole - 1]);
  const double g = std::tan(leanIn * SchemaPi() / 180);
  const double h = std::tan(leanBack * SchemaPi() / 180);
  // Dividing (g, -h, 1) by its length makes a unit vector. A lean in of 45 degrees on the left
  // with no lean back gives about (0.707, 0, 0.707).
  const double m = std::sqrt(h * h + g * g + 1);
  return {g / m, -h / m, 1 / m};
}

// Spreads the text over five blobs of up to 2047 characters, each closed by its own zero. A text
// of 3000 characters puts 2047 in the first blob and 953 in the second. The five together hold at
// most 10235 characters.
void WriteMachineModelSettings(const std::string& text) {
  CKelvorRegKey* key = Section(&CRegistry::GetPartialSettingsRegKey);
  if (!key) return;
  // One byte per character: the low byte of each.
  std::string bytes;
  for (char16_t c : host::Utf8ToUtf16(text)) bytes.push_back(static_cast<char>(c & 0xFF));
  bytes.push_back('\0');
  const CRegEntryID* blobs[] = {&regid::PartialSettings::MachineModelSettings1, &regid::PartialSettings::MachineModelSettings2,
                                &regid::PartialSettings::MachineModelSettings3, &regid::PartialSettings::MachineModelSettings4,
                                &regid::PartialSettings::MachineModelSettings5};
  size_t remaining = bytes.size();
  size_t at = 0;
  for (const CRegEntryID* id : blobs) {
    // The count includes a closing zero, so k - 1 characters are copied and a zero is added. After
    // exactly 2047 characters one byte remains, and the second blob holds a lone zero.
    const size_t k = std::min(remaining, kModelBlobBytes);
    std::string piece;
    if (k < 2)
      piece.assign(k, '\0');
    else
      piece = bytes.substr(at, k - 1) + '\0';
    CRegistryBlob blob;
    blob.SetData(static_cast<LONG>(piece.size()), reinterpret_cast<const BYTE*>(piece.data()));
    // Blobs past the end of the text are written as well, as empty ones, so the tail of an
    // earlier, longer text does not survive for ReadMachineModelSettings to append.
    key->SetBlob(*id, blob, eLogAlways);
    remaining -= std::min(remaining, kModelBlobBytes - 1);
    // Moves on by the characters copied, not by the blob size. Advancing 2048 would lose one
    // character at each join.
    at += kModelBlobBytes - 1;
  }
}

std::string ReadMachineModelSettings() {
  CKelvorRegKey* key = Section(&CRegistry::GetPartialSettingsRegKey);
  if (!key) return std::string();
  std::u16string text;
  for (const CRegEntryID* id : {&regid::PartialSettings::MachineModelSettings1, &regid::PartialSettings::MachineModelSettings2,
                                &regid::PartialSettings::MachineModelSettings3, &regid::PartialSettings::MachineModelSettings4,
                                &regid::PartialSettings::MachineModelSettings5}) {
    const CRegistryBlob blob = key->GetBlob(*id);
    // Reading stops at the first zero or at the blob's end, so the closing zeros do not end up in
    // the joined text and an empty blob adds nothing. Each byte becomes one UTF-16 unit.
    for (LONG i = 0; i < blob.GetSize() && blob.GetData()[i] != 0; ++i) text.push_back(blob.GetData()[i]);
  }
  return host::Utf16ToUtf8(text);
}

BYTE ToggleSideSlope() {
  CKelvorRegKey* key = GetRoadingEngineRegKey();
  if (!key) return 0;
  // Any nonzero value counts as on and toggles to 0.
  const BYTE value = key->GetByte(regid::RoadingEngine::SideSlope) == 0 ? 1 : 0;
  key->SetByte(regid::RoadingEngine::SideSlope, value, eLogAlways);
  return value;
}

std::string GetDesignFolderName(bool useLastDesignFile) {
  CKelvorRegKey* key = useLastDesignFile ? LastDesign() : Navigation();
  if (!key) return std::string();
  // The last design entry is the path that RecordLastDesign stored.
  std::string text = key->GetString(useLastDesignFile ? regid::LastDesign::File : regid::Navigation::LoadedFile);
  size_t slash = text.rfind('\\');
  // A path with no backslash is returned whole. Otherwise the file name is cut off and the last
  // remaining part is kept: "Jobs\North\a.dsn" gives "North".
  if (slash == std::string::npos) return text;
  text.erase(slash);
  slash = text.rfind('\\');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string FormatDistanceText(double value, bool withUnit) {
  const int kind = GetDistanceUnits();
  CDistanceUnitsDescriptor descriptor;
  descriptor.m_nDecimals = 3;
  MakeDistanceUnitsDescriptor(kind, false, &descriptor);
  // Values below -1 become 0 decimals, while -1 itself is passed on to the formatter unchanged.
  const int decimals = descriptor.m_nDecimals < -1 ? 0 : descriptor.m_nDecimals;
  const CQM_DoubleFormatter formatter(decimals, decimals, 1, false, true, false, 1);
  std::string text = formatter.Format(value * descriptor.m_dFactor);
  if (withUnit) text += descriptor.m_strLabel;
  return text;
}

std::string GetHOffsetText() {
  CKelvorRegKey* key = OnlineGuidance();
  return FormatDistanceText(key ? key->GetDouble(regid::OnlineGuidance::HOffset) : kNoValue, true);
}

BYTE NextBladeFocus(BYTE focus) {
  // The usual cycle is 0, 1, 0. On excavators or towed scrapers with GNSS it is 0, 2, 1, 0. An
  // unexpected stored value returns to 0.
  if (focus == 0) return Facts().m_bIsExcavatorOrTowedScraperGNSS ? 2 : 1;
  return focus == 2 ? 1 : 0;
}

BYTE CycleBladeFocus() {
  CKelvorRegKey* key = Navigation();
  if (!key) return 0;
  const BYTE next = NextBladeFocus(key->GetByte(regid::Navigation::BladeFocus));
  // Stored before the change is published, so a receiver that reads the entry back finds the new
  // focus.
  key->SetByte(regid::Navigation::BladeFocus, next, eLogAlways);
  using Change = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<Change>(MakePooled<Change>(Change{static_cast<EConfigurationChange>(0), 0u})))->Publish();
  return next;
}

std::string GetBladeFocusLabel(const std::function<UINT(UINT)>& brandStringId) {
  constexpr UINT kBladeText = 1185, kLeftText = 20308, kRightText = 20309, kCenterText = 4295;
  CKelvorRegKey* key = Navigation();
  const BYTE focus = key ? key->GetByte(regid::Navigation::BladeFocus) : 0;
  const UINT side = focus == 1 ? kRightText : focus == 2 ? kCenterText : kLeftText;
  // Only the blade word goes through the brand mapping. The mapping is tested first because
  // calling an empty std::function throws.
  return LoadResourceString(brandStringId ? brandStringId(kBladeText) : kBladeText) + LoadResourceString(side);
}

double GetMachineDimension(const CRegEntryID& id) {
  const CAccessorMachineFacts facts = Facts();
  // The name must not be null, since a std::string cannot be built from a null pointer.
  const std::string name = id.m_pszName;
  // Bucket dimensions replace the blade's on these machines, so the registry value is ignored even
  // when no hook can supply one.
  if (facts.m_bIsExcavatorFamily2 && (strcasecmp(name.c_str(), "BladeHeight") == 0 || strcasecmp(name.c_str(), "BladeWidth") == 0)) {
    const CSettingsAccessorHooks hooks = Hooks();
    const bool height = strcasecmp(name.c_str(), "BladeHeight") == 0;
    return hooks.m_currentBucketDimension ? hooks.m_currentBucketDimension(height) : kNoValue;
  }
  // A substring match, unlike the exact blade names above, so names with a prefix or suffix match
  // too. The result is a real 0, not the no-value marker.
  if (facts.m_bIsMast2D && strcasestr(name.c_str(), "AntennaBackFromCuttingEdgeBolts")) return 0;
  CKelvorRegKey* key = Dimensions();
  return key ? key->GetDouble(id) : kNoValue;
}

bool ListDesignFolderFiles(const std::string& designFilePath, std::string* listing) {
  // Text and CSV files are left out, so adding or changing them does not alter the listing.
  return ListFolderFiles(designFilePath, listing, {"txt", "csv"});
}

void RecordLastDesign() {
  if (!Facts().m_bIs3DSystemType) return;
  CKelvorRegKey* navigation = Navigation();
  CKelvorRegKey* lastDesign = LastDesign();
  if (!navigation || !lastDesign) return;
  const std::string loaded = navigation->GetString(regid::Navigation::LoadedFile);
  lastDesign->SetString(regid::LastDesign::File, loaded, eLogAlways);
  std::string listing;
  // The listing is written only if the folder could be read, while the file path above is stored
  // either way.
  if (ListDesignFolderFiles(loaded, &listing)) lastDesign->SetString(regid::LastDesign::FilesDateSize, listing, eLogAlways);
}

// Solves for y + z unchanged, x + z = a and x = -y; the old x is not used. With y = 1, z = 7 and a
// = 4 the sum is 8, giving z = 6, y = 2 and x = -2.
void AdjustCoordKeepingYPlusZ(C3DCoord* coord, double a) {
  const double s = coord->y + coord->z;
  coord->z = (s + a) / 2;
  coord->y = s - coord->z;
  coord->x = a - coord->z;
}

void AdjustCoordKeepingXPlusZ(C3DCoord* coord, double a) {
  // The sum has to be taken before z is overwritten. This mirrors the method above with x and y
  // swapped: x = 1, z = 7 and a = 4 give z = 6, x = 2 and y = -2.
  const double s = coord->x + coord->z;
  coord->z = (s + a) / 2;
  coord->x = s - coord->z;
  coord->y = a - coord->z;
}
