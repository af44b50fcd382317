/*
 * Loads, holds and closes the open coverage map and answers questions about its cells. Open starts
 * a reader thread that opens, sets aside or creates the map file and hands the grid over through
 * AttachGrid; the reader's ended event then leads OnSimpleUIEvent to StopReader, which deletes it.
 * The file lock guards the grid and the reader, so the reader must be waited for without holding
 * it. Close stops the reader first and then flushes and releases the grid. The plan view reaches
 * the current manager through a service object that also works while there is none.
 */
#include "Kelvor/coverage/CoverageFileManager.h"

#include <sys/statvfs.h>

#include <atomic>

#include <cmath>
#include <cstring>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/CompactionStatistics.h"
#include "Kelvor/coverage/KZQProofingSummary.h"
#include "Kelvor/coverage/LiveCoverageRenderer.h"
#include "Kelvor/coverage/RenderingIterators.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/views/CoverageServices.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/file/FileSystem.h"
#include "host/file/SystemRoot.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;

// Carries the identifier of the reader that ended, which OnSimpleUIEvent compares with the current
// one; the other events here are sent with parameter 0.
constexpr int kUIReaderEnded = 79;
constexpr int kUIGridClosed = 80;
constexpr int kUIReaderStarted = 81;
constexpr int kUIThresholdsChanged = 82;
constexpr int kUIReaderDeleted = 83;
constexpr int kUIGridCreated = 102;
constexpr UINT kCoverageText = 2482;
constexpr UINT kCompactionText = 3345;

void Log(LONG level, const char* format, auto... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, args...);
}

// Widens byte by byte without decoding: 0xE9 becomes U+00E9. The step through unsigned char keeps
// bytes above 0x7F from being sign-extended into other characters.
std::wstring Wide(const std::string& text) {
  std::wstring out;
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

// A folder at the path counts as no file, and so does a path whose attributes cannot be read.
bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Counts the blocks open to ordinary users. The cast comes before the multiplication so that the
// product is formed in 64 bits; on failure the output keeps its old value.
bool FreeBytes(ULONGLONG* free) {
  struct statvfs fs {};
  if (statvfs(host::GetSystemRoot().c_str(), &fs) != 0) return false;
  *free = static_cast<ULONGLONG>(fs.f_bavail) * fs.f_frsize;
  return true;
}

const SCoverageStorage& DefaultStorage() {
  static const SCoverageStorage storage{
      [] { return true; }, FreeBytes,
      [](CGridModel& grid, const std::wstring& path) { return grid.OpenZXQFile(path); }};
  return storage;
}

// Borrowed, not owned: whoever sets a storage must keep it alive until it is replaced. Null
// selects the default one.
const SCoverageStorage* g_pStorage = nullptr;
std::atomic<CCoverageFileManager*> g_pInstance{nullptr};

// What the plan view asks of the open map, answered by the file manager of the moment.
class CFileManagerServices : public CCoverageServices {
 public:
  CWorldRect GetOpenCoverageGridExtent() const override {
    CWorldRect extent;
    // Without a manager, or with a map that has no extent yet, the caller gets the
    // default-constructed rectangle.
    if (CCoverageFileManager* files = g_pInstance.load()) files->GetGridExtent(extent);
    return extent;
  }
  HANDLE GetCoverageRendererThread() const override { return GetLiveCoverageRendererThread(); }
  std::string GetCoverageValueText(double x, double y, int layer) const override {
    std::string text;
    if (CCoverageFileManager* files = g_pInstance.load()) files->DescribeCellAt(x, y, layer, text);
    return text;
  }
};

// Free space that cannot be read counts as too little, so no map is opened or created on a volume
// that gives no answer.
bool HasStorageReserve() {
  ULONGLONG free = 0;
  return GetCoverageStorage().m_getFreeBytes(&free) && free >= kCoverageStorageReserve;
}

// A design name from the settings: refused when it holds a NUL or a ".." component, so that no
// map file is made outside the data folder.
bool IsSafeDesignName(const std::string& name) {
  // The path is later passed on as a C string, which would end at an embedded NUL.
  if (name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    // Both kinds of slash separate components, and a component is compared as a whole: "a\..\b" is
    // refused, while "a..b" passes.
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

void SetCoverageStorage(const SCoverageStorage* storage) { g_pStorage = storage; }
const SCoverageStorage& GetCoverageStorage() { return g_pStorage ? *g_pStorage : DefaultStorage(); }

bool IsCoverageStorageLow() { return !HasStorageReserve(); }

// The lift that is added to the 3D offset depends on what the offset applies to. A reference
// surface that is not in the latest list, or a list not received yet, leaves the plain offset.
double GetVerticalOffsetForMapping() {
  const CVerticalGuidanceSettings settings;
  const double offset = settings.Get3DVerticalOffset();
  switch (settings.GetVerticalOffsetAppliedTo()) {
    case eSurfacePerpendicularOffset: return offset + settings.GetPerpendicularLift();
    case eSurfaceVerticalOffset: return offset + settings.GetVerticalLift();
    case eSurfaceReference: {
      const auto list = KeepLatestMessage::GetLatest<CReferenceSurfaceList>(0).Get();
      const CReferenceSurfaceEntry* entry = list ? settings.GetReferenceSurfaceEntry(*list) : nullptr;
      return entry ? offset + entry->m_dOffset : offset;
    }
    default: return offset;
  }
}

// The names are part of the file names on disk, so changing one would leave existing maps unfound.
// Types outside 1 to 7 give an empty name, which GetMapFilePath turns into an empty path.
const char* GetMapTypeName(int mapType) {
  static const char* const kNames[] = {"Coverage2", "Ripper2", "Terrain2", "Radio2", "CutFill2", "KZQ2", "ElvKZQ2"};
  return mapType >= 1 && mapType <= 7 ? kNames[mapType - 1] : "";
}

// Puts the type name in front of the design's base name, in the design's folder: type 3 with
// "Jobs\North.abc" gives "Jobs\Terrain2 North.zxq". An empty result means that there is no map
// file, and callers must test for it.
std::string GetMapFilePath(int mapType, bool withDesign) {
  if (!withDesign) return {};
  const std::string design = ReadString(ESection::eNavigation, regid::Navigation::LoadedFile);
  if (!IsSafeDesignName(design)) {
    Log(eTraceError, "Map file name refused for the design \"%s\"", design.c_str());
    return {};
  }
  const size_t slash = design.rfind('\\');
  // A design name without a folder maps into the data folder.
  const std::string folder = slash == std::string::npos ? GetRootFolder() : design.substr(0, slash);
  std::string base = slash == std::string::npos ? design : design.substr(slash + 1);
  // Cuts at the last dot only, so "Site.v2.abc" keeps "Site.v2". A name such as ".abc" leaves
  // nothing and is refused below.
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  if (base.empty() || *GetMapTypeName(mapType) == '\0') return {};
  return folder + "\\" + GetMapTypeName(mapType) + " " + base + ".zxq";
}

std::string GetArchivePath(const std::string& path, const std::string& prefix) {
  std::string archive = MakeNumberedFileName(path, prefix, true);
  // The number between the last space and the dot must have exactly three characters: " 007.zxq"
  // is accepted, " 1000.zxq" gives an empty path.
  const size_t dot = archive.rfind('.'), space = archive.rfind(' ', dot);
  if (space == std::string::npos || dot - space - 1 != 3) return {};  // 999 is taken
  return archive;
}

namespace {

// Moves the file to its numbered archive; never onto an existing file.
bool MoveToArchive(const std::string& path, const std::string& prefix, const char* line) {
  // A false result means that the file is still at its path, so the caller must not create a new
  // map there. The line is a format that takes the old and the new path, in that order.
  const std::string archive = GetArchivePath(path, prefix);
  if (archive.empty()) {
    Log(eTraceError, "ZXQ file %s not archived: every archive number up to 999 is taken", path.c_str());
    return false;
  }
  if (!MoveFile(path.c_str(), archive.c_str())) {
    Log(eTraceError, "ZXQ file %s could not be moved to %s", path.c_str(), archive.c_str());
    return false;
  }
  Log(eTraceInfo, line, path.c_str(), archive.c_str());
  return true;
}

}  // namespace

// True means that nothing stands at the path any more, which includes a path that was empty or had
// no file to begin with.
bool ArchiveFile(const std::string& path) {
  if (path.empty() || !IsFile(path)) return true;
  return MoveToArchive(path, "", "Archiving ZXQ file %s to %s");
}

// ---- the reader

CCoverageFileReader::CCoverageFileReader(CCoverageFileManager& manager, std::string path, bool create, int mapType)
    : CThreadedModule(nullptr),
      m_manager(manager),
      m_strPath(std::move(path)),
      m_bCreate(create),
      m_nMapType(mapType),
      m_dwIdentifier(GetCurrentTickCount()) {}

// The thread runs this class's ThreadBody and uses its members, so it has to end here, before the
// members are destroyed and the base destructor runs.
CCoverageFileReader::~CCoverageFileReader() { EndThreadBeforeDestruction(); }

// Asked again between the slow steps, because a stop request or a filling card can come at any
// time during a load.
bool CCoverageFileReader::MayGoOn() { return !IsStopRequested() && HasStorageReserve(); }

// Runs on the reader's own thread. Whatever happens to the file, the ended event is sent, since
// the manager relies on it to delete the reader.
void CCoverageFileReader::ThreadBody() {
  // Just below normal priority: reading a large map must not hold up the processor's swaths.
  if (HANDLE thread = GetThreadHandle()) SetThreadPriorityLevel(thread, kReaderPriority);
  PublishSimpleUIEvent(kUIReaderStarted, 0);
  const char* path = m_strPath.c_str();
  std::unique_ptr<CGridModel> grid = CreateGridModel(m_nMapType);
  if (grid && m_manager.GetJobPublisher()) grid->SetJobPublisher(m_manager.GetJobPublisher());
  bool settled = true;  // false when a file is still at the path that must not be replaced
  if (grid && IsFile(m_strPath)) {
    Log(eTraceInfo, "Opening ZXQ grid file %s", path);
    EZXQOpenResult result = EZXQOpenResult::eDamaged;
    try {
      result = GetCoverageStorage().m_openGrid(*grid, Wide(m_strPath));
    } catch (const std::bad_alloc&) {
      Log(eTraceInfo, "Failed to open coverage file CMemoryException");
    } catch (...) {
      Log(eTraceInfo, "Failed to open coverage file");
    }
    // A half-opened grid is closed before its file is moved, and the creation step below relies on
    // IsOpen() being false for it.
    if (result != EZXQOpenResult::eOpened && grid->IsOpen()) grid->Close();
    if (MayGoOn()) {
      Sleep(0);
      if (result == EZXQOpenResult::eUnavailable) {
        // The card is busy or the file cannot be had right now: it stays as it is, and the next
        // open tries again.
        Log(eTraceInfo, "ZXQ grid file %s cannot be opened now; it is left as it is", path);
        settled = false;
      } else if (result == EZXQOpenResult::eDamaged) {
        // If the move fails, settled is false and no new map is created over the damaged file.
        settled = MoveToArchive(m_strPath, "Corrupt ", "ZXQ file has been renamed from %s to %s");
      } else if (grid->GetFileTypeCode() != grid->GetTypeCode()) {
        // The file is sound but holds another type of map. It is closed before it is moved away,
        // and a map of the wanted type can then take its path.
        grid->Close();
        settled = ArchiveFile(m_strPath);
      }
    } else {
      // Stopped or short of space: the file stays where it is, whatever the result of opening it
      // was.
      settled = false;
    }
  }
  if (grid && m_bCreate && !grid->IsOpen() && settled && MayGoOn()) {
    Sleep(0);
    Log(eTraceInfo, "Creating ZXQ grid file %s", path);
    if (grid->Create(Wide(m_strPath), L"Brindlemar coverage grid")) PublishSimpleUIEvent(kUIGridCreated, 0);
  }
  if (grid && grid->IsOpen() && MayGoOn()) {
    Sleep(0);
    // Ownership passes to the manager. When no grid is handed over, the manager's opening flag
    // stays set until StopReader clears it.
    m_manager.AttachGrid(std::move(grid), m_nMapType);
  } else if (grid && grid->IsOpen()) {
    grid->Close();
  }
  grid.reset();
  // Sent after the hand-over, because the receiver reacts by stopping and deleting this reader.
  PublishSimpleUIEvent(kUIReaderEnded, m_dwIdentifier);
  Log(eTraceInfo, "Finished loading ZXQ grid file %s", path);
}

// ---- the file manager

CCoverageFileManager::CCoverageFileManager() : m_formatter(1, 0, 1, false, true, false, 1) {
  // The settings are read before the instance pointer is set, so whoever finds the manager through
  // it finds the thresholds filled in.
  ReadThresholds();
  ReadProofingState();
  g_pInstance = this;
  // Registered once and never taken back: it answers "no map" while no manager exists.
  static CFileManagerServices services;
  SetCoverageServices(&services);
}

CCoverageFileManager::~CCoverageFileManager() {
  CCoverageFileManager* self = this;
  // Cleared only if it still points here, so a manager created later stays registered. This comes
  // before Close, so new lookups no longer find a manager that is shutting down.
  g_pInstance.compare_exchange_strong(self, nullptr);
  Close(false);
}

CCoverageFileManager* CCoverageFileManager::GetInstance() { return g_pInstance; }

// Does not wait for the file lock, so a caller is not held up by a map being opened or written.
SCoverageState ReadCoverageState() {
  SCoverageState state;
  CCoverageFileManager* files = g_pInstance.load();
  if (!files) return state;
  // The lock is held while cells are written (a grid is open) and while a map is opened (none
  // was): without it the state follows from the last one read.
  static std::atomic<bool> s_bLastGridOpen{false};
  std::unique_lock<std::recursive_mutex> guard(files->GetFileLock(), std::try_to_lock);
  if (!guard.owns_lock()) {
    state.m_bGridOpen = s_bLastGridOpen;
    // Without the lock exactly one of the two flags is set: a grid seen open last time is taken to
    // be still open, otherwise a load is taken to be under way.
    state.m_bLoading = !state.m_bGridOpen;
    return state;
  }
  state.m_bGridOpen = files->GetGrid() != nullptr;
  state.m_bLoading = files->IsBusy();
  s_bLastGridOpen = state.m_bGridOpen;
  return state;
}

bool CCoverageFileManager::IsBusy() {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  // The flag covers the time up to the hand-over, the pointer the time until the reader is
  // deleted; so the manager stays busy for a while after the grid is attached.
  return m_bOpening || m_pReader != nullptr;
}

// Returns once the reader has started; the grid arrives later through AttachGrid. A call while a
// map is open or loading does nothing.
void CCoverageFileManager::Open(bool create, int mapType) {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (IsBusy() || m_pGrid) return;
  // For these two types a missing map is created whatever the caller asked for.
  if (mapType == 6 || mapType == 7) create = true;
  m_bOpening = true;
  if (mapType == 0 || mapType == 8) {
    m_bOpening = false;
    return;
  }
  ULONGLONG free = 0;
  bool readable = false;
  // Only an unreadable or too small free space is tried again; a missing card or an empty path
  // ends the call at once. The file lock stays held during the waits.
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    if (attempt) Sleep(kOpenRetryMs);
    if (!GetCoverageStorage().m_isCardPresent()) {
      Log(eTraceInfo, "Error opening ZXQ file - no storage card");
      m_bOpening = false;
      return;
    }
    readable = GetCoverageStorage().m_getFreeBytes(&free);
    if (!readable || free < kCoverageStorageReserve) continue;
    const std::string path = GetMapFilePath(mapType, true);
    if (path.empty()) {
      m_bOpening = false;
      return;
    }
    // The new thread may reach AttachGrid quickly, but it waits there for the file lock until this
    // call returns.
    m_pReader = std::make_unique<CCoverageFileReader>(*this, path, create, mapType);
    if (!m_pReader->Start()) {
      Log(eTraceError, "Unable to start Local CoverageFileReader thread");
      m_pReader.reset();
      m_bOpening = false;
    }
    // The opening flag stays set on success; AttachGrid or StopReader clears it.
    return;
  }
  if (!readable || free == 0)
    Log(eTraceInfo, "Error opening ZXQ file - could not resolve storage card space");
  else
    Log(eTraceInfo, "Error opening ZXQ file - insufficient storage card space (%d bytes)", static_cast<int>(free));
  m_bOpening = false;
}

void CCoverageFileManager::StopReader() {
  std::unique_ptr<CCoverageFileReader> reader;
  {
    std::lock_guard<std::recursive_mutex> guard(m_fileLock);
    if (!m_pReader) return;
    // Taking the pointer out under the lock lets just one caller stop a given reader; a second one
    // finds null and returns.
    reader = std::move(m_pReader);
  }
  // Stopped outside the file lock: the reader takes it to hand its grid over.
  if (!reader->Die(kReaderStopMs)) Log(eTraceError, "Coverage Reader Thread timed out on Die() request.");
  reader.reset();
  {
    std::lock_guard<std::recursive_mutex> guard(m_fileLock);
    // A reader that ended without a grid never cleared the flag. Without this step Open would
    // refuse every later call.
    m_bOpening = false;
  }
  PublishSimpleUIEvent(kUIReaderDeleted, 0);
}

DWORD CCoverageFileManager::GetReaderIdentifier() {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  return m_pReader ? m_pReader->GetIdentifier() : 0;
}

HANDLE CCoverageFileManager::GetReaderFinishedEvent() {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  return m_pReader ? m_pReader->GetFinishedEvent() : nullptr;
}

// Called on the reader thread. The grid and its type change together under the lock, so that cell
// queries read the grid as the type it has.
void CCoverageFileManager::AttachGrid(std::unique_ptr<CGridModel> grid, int mapType) {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (grid) {
    m_pGrid = std::move(grid);
    m_nMapType = mapType;
    // A proofing start read while no grid was attached could not be applied then, so it is applied
    // here.
    m_pGrid->SetProofingTimeThreshold(m_nProofingStart);
  }
  m_bOpening = false;
}

void CCoverageFileManager::Close(bool copy) {
  // Comes before the file lock, which the reader needs for its hand-over. Once it has stopped, no
  // grid can be attached behind the close.
  StopReader();
  std::lock_guard<std::recursive_mutex> fileGuard(m_fileLock);
  m_bClosing = true;
  std::lock_guard<std::recursive_mutex> gridGuard(m_gridLock);
  // The flag is raised only for the wait on the grid lock and falls as soon as the lock is held.
  m_bClosing = false;
  if (m_pGrid) {
    // The copy is made from the file on disk, so the cells still in memory must be written first.
    // The flush after the copy writes what starting the new layer changed.
    m_pGrid->FlushAll();
    if (copy) {
      CopyCompactionFile();
      m_pGrid->FlushAll();
    }
    m_pGrid->Close();
    // The render iterators must drop the model before it is deleted, or they would go on using
    // freed memory.
    ForgetGridModelInRenderIterators(m_pGrid.get());
    m_pGrid.reset();
    PublishSimpleUIEvent(kUIGridClosed, 0);
  }
  std::lock_guard<std::mutex> centre(m_centreLock);
  // The centre belongs to the closed map; kept, it would override the position asked for on the
  // next one.
  m_lastCentre.reset();
}

bool CCoverageFileManager::ArchiveMapFile(int mapType, bool withDesign) {
  // Types 6 and 7 are not moved away here; CopyCompactionFile copies them instead. Types 0 and 8
  // have no file.
  if (mapType == 0 || mapType == 6 || mapType == 7 || mapType == 8) return true;
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  return ArchiveFile(GetMapFilePath(mapType, withDesign));
}

void CCoverageFileManager::ArchiveAllMapFiles() {
  for (int mapType = 1; mapType <= 5; ++mapType) {
    // Locked anew for each type, so other users of the map get in between two moves. A file that
    // cannot be moved does not stop the rest.
    std::lock_guard<std::recursive_mutex> guard(m_fileLock);
    ArchiveFile(GetMapFilePath(mapType, true));
  }
}

// Archives a compaction map by copying it, so the open file stays in use.
void CCoverageFileManager::CopyCompactionFile() {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (m_nMapType != 6 && m_nMapType != 7) return;
  const std::string path = GetMapFilePath(m_nMapType, true);
  if (path.empty() || !IsFile(path)) return;
  const std::string archive = GetArchivePath(path, "");
  if (archive.empty()) {
    Log(eTraceError, "ZXQ file %s not copied: every archive number up to 999 is taken", path.c_str());
    return;
  }
  // TRUE makes the copy fail if the target exists, so an archive is never overwritten.
  if (!CopyFile(path.c_str(), archive.c_str(), TRUE)) {
    Log(eTraceInfo, "FAILED: unable to copy ZXQ file %s to %s with error code %u", path.c_str(), archive.c_str(),
        static_cast<unsigned>(GetLastError()));
    return;
  }
  // Reached only after a successful copy; after a failure the current layer simply continues, as
  // no archive holds it.
  if (m_pGrid) m_pGrid->StartNewLayer();
}

void CCoverageFileManager::ReadThresholds() {
  const BYTE passes = ReadByte(ESection::eCoverage, C::CoverageRequiredPasses);
  const double onGrade = GetVerticalOnGradeThreshold();
  // Compared before the members are overwritten. While the grade still holds kNoGradeThreshold,
  // reading one does not count as a change.
  const bool changed =
      passes != m_nRequiredPasses || (m_dOnGradeThreshold != kNoGradeThreshold && onGrade != m_dOnGradeThreshold);
  m_nRequiredPasses = passes;
  m_nTargetKZQ = ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ);
  m_dOnGradeThreshold = onGrade;
  if (changed) PublishSimpleUIEvent(kUIThresholdsChanged, 0);
}

void CCoverageFileManager::ReadProofingState() {
  m_bProofing = ReadBool(ESection::eCoverage, C::CoverageProofingStatus);
  // With proofing off, the start time and the grid's threshold stay as they were.
  if (!m_bProofing) return;
  CKelvorRegKey* key = GetSectionKey(ESection::eCoverage);
  // Keeps the low 32 bits of the stored value, so 0x100000005 becomes 5; without the settings key
  // the start is 0.
  m_nProofingStart = key ? static_cast<int32_t>(key->GetUInt64(C::CoverageProofingStartTime) & 0xFFFFFFFFu) : 0;
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (m_pGrid) m_pGrid->SetProofingTimeThreshold(m_nProofingStart);
}

void CCoverageFileManager::SetVerticalOffset(double value) {
  // Setting the same value again must not send another event, which would make its receivers work
  // for nothing.
  if (value == GetVerticalOffset()) return;
  m_dVerticalOffset.store(value, std::memory_order_relaxed);
  if (m_nMapType == 5 || m_nMapType == 7) PublishSimpleUIEvent(kUIThresholdsChanged, 0);
}

void CCoverageFileManager::AdvanceLayerNumber(int mapType) {
  if (IsBusy() || (mapType != 6 && mapType != 7)) return;
  const BYTE layer = ReadByte(ESection::eCoverage, C::InFieldReportLayerNumber);
  // The number stops at 100: 99 becomes 100, and 100 stays.
  if (layer < 100) WriteByte(ESection::eCoverage, C::InFieldReportLayerNumber, static_cast<BYTE>(layer + 1));
}

// For types 6 and 7 the selector picks the value: 0 the KZQ value, 1 the passes and, for type 7
// alone, 2 the mapped height; others give 0 with a true result. The remaining types hold one value
// per cell and ignore the selector.
bool CCoverageFileManager::GetCellValue(SGridPoint point, int selector, int32_t* value) {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (!m_pGrid) return false;
  int64_t time = 0;
  WORD kzq = 0, rmv = 0;
  BYTE passes = 0;
  double previous = 0;
  switch (m_nMapType) {
    case 3:
    case 5: return m_pGrid->GetElevationCell(point, value, &time);
    case 6:
      if (!m_pGrid->GetKZQCell(point, &kzq, &rmv, &passes, &previous, &time)) return false;
      *value = selector == 0 ? kzq : selector == 1 ? passes : 0;
      return true;
    case 7: {
      int32_t mapped = 0;
      if (!m_pGrid->GetKZQCutFillCell(point, &kzq, &rmv, &passes, &mapped, &previous, &time)) return false;
      *value = selector == 0 ? kzq : selector == 1 ? passes : selector == 2 ? mapped : 0;
      return true;
    }
    case 1:
    case 2:
    case 4: {
      BYTE cell = 0;
      if (!m_pGrid->GetCoverageCell(point, &cell, &time)) return false;
      *value = cell;
      return true;
    }
    default: return false;
  }
}

int32_t CCoverageFileManager::GetValueAtLastSwath(double x, double y) {
  std::lock_guard<std::mutex> centre(m_centreLock);
  // A stored swath centre takes precedence over the position passed in, which serves only until
  // the first swath is stored.
  if (m_lastCentre) x = m_lastCentre->first, y = m_lastCentre->second;
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (!m_pGrid || (m_nMapType != 1 && m_nMapType != 6 && m_nMapType != 7) || !std::isfinite(x) || !std::isfinite(y))
    return -1;
  int32_t value = 0;
  // The grid counts in hundredths, and the cast cuts toward zero: 1.239 becomes 123, -1.239
  // becomes -123. The finite check above is needed because converting NaN or infinity to an
  // integer is undefined.
  const SGridPoint point{static_cast<int32_t>(x * 100), static_cast<int32_t>(y * 100)};
  return GetCellValue(point, 1, &value) ? value : -1;
}

// The text is written only at the very end, so it keeps the caller's content whenever there is
// nothing to describe.
void CCoverageFileManager::DescribeCellAt(double x, double y, int selector, std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (!m_pGrid || !std::isfinite(x) || !std::isfinite(y)) return;
  const SGridPoint point{static_cast<int32_t>(x * 100), static_cast<int32_t>(y * 100)};
  int32_t value = 0;
  if (!GetCellValue(point, selector, &value)) return;
  char line[160];
  switch (m_nMapType) {
    case 1:
      if (value <= 0) return;
      std::snprintf(line, sizeof line, "%s = %d", LoadResourceString(kCoverageText).c_str(), value);
      break;
    case 3:
    case 5: std::snprintf(line, sizeof line, "Elevation = %d", value); break;
    case 6:
    case 7:
      if (value <= 0) return;
      if (selector == 1) {
        std::snprintf(line, sizeof line, "%s = %d", LoadResourceString(kCoverageText).c_str(), value);
      } else if (selector == 0) {
        // Rounds to the nearest percent: 850 against a target of 800 is 106.25, shown as 106%. A
        // target of 0 is taken as 1 to avoid a division by zero.
        const int percent = static_cast<int>(std::floor(value * 100.0 / std::max<WORD>(m_nTargetKZQ, 1) + 0.5));
        std::snprintf(line, sizeof line, "%d%%  (%s = %s)", percent,
                      LoadResourceString(GetBrandStringId(kCompactionText)).c_str(),
                      m_formatter.Format(value / 10.0).c_str());
      } else {
        return;
      }
      break;
    default: return;
  }
  text = line;
}

void CCoverageFileManager::GetGridExtent(CWorldRect& extent) {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (!m_pGrid) return;
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  m_pGrid->GetExtents(&minX, &minY, &maxX, &maxY);
  // A smallest x of 0x7FFFFFFF is taken as a grid without an extent, and the caller's rectangle
  // stays unchanged.
  if (minX == 0x7FFFFFFF) return;
  extent = CWorldRect(minX / 100.0, minY / 100.0, maxX / 100.0, maxY / 100.0);
}

void CCoverageFileManager::StoreLastSwathCentre(double x, double y) {
  std::lock_guard<std::mutex> centre(m_centreLock);
  m_lastCentre.emplace(x, y);
}

void CCoverageFileManager::FillCompactionReport(CInFieldCompactionReportResponse& response,
                                                const CCompactionStatisticsSettings& settings,
                                                const CGuidableLine* line) {
  std::lock_guard<std::recursive_mutex> guard(m_fileLock);
  if (m_pGrid) GatherStatistics(*m_pGrid, m_nMapType, response, settings, line);
}

// A summary goes out even without a compaction map; it then carries the time but no collected
// values, so the request is still answered.
void CCoverageFileManager::PublishProofingSummary() {
  auto summary = std::make_shared<CKZQProofingSummary>();
  SYSTEMTIME now{};
  GetSystemTime(&now);
  DWORD seconds = 0;
  if (SystemTimeToUnixTime(now, &seconds)) summary->m_nTime = seconds;
  {
    // Locked just for the collecting; tracing and publishing run without the lock.
    std::lock_guard<std::recursive_mutex> guard(m_fileLock);
    if (m_pGrid && (m_nMapType == 6 || m_nMapType == 7)) m_pGrid->CollectProofingValues(*summary, m_nProofingStart);
  }
  summary->WriteDebugTrace();
  (new CMessage<CKZQProofingSummary>(std::shared_ptr<const CKZQProofingSummary>(summary)))->Publish();
}

void CCoverageFileManager::OnConfigurationChange(unsigned value) {
  switch (value) {
    case 13:
    case 17: ReadThresholds(); break;
    case 24: ReadProofingState(); break;
    case 25: PublishProofingSummary(); break;
    default: break;
  }
}

void CCoverageFileManager::OnDeviceConfigurationChange(unsigned event) {
  if (event == 1) ReadThresholds();
}

void CCoverageFileManager::OnSimpleUIEvent(unsigned value, unsigned parameter) {
  if (value != kUIReaderEnded) return;
  {
    std::lock_guard<std::recursive_mutex> guard(m_fileLock);
    // An ended event can arrive after its reader was already replaced. If Close stopped one reader
    // and Open started another, the old identifier no longer matches and the new reader keeps
    // running.
    if (!m_pReader || m_pReader->GetIdentifier() != parameter) return;
  }
  // Called after the lock's scope has ended, because StopReader waits for the thread.
  StopReader();
}
