#pragma once
// The one open coverage grid of the system and everything around its file: where the file of a
// map type lives, opening or creating it on a short-lived reader thread (so a large file never
// blocks the coverage processor), closing, archiving and copying map files, the values cells are
// judged by, and the answers screens ask of the map (the value at the machine, a cell's text,
// the map's extent, the in-field compaction report).
//
// Map files live in the loaded design's folder as "<map type name> <design base name>.zxq". A
// file that cannot be read as a grid is set aside as "Corrupt <name> NNN.zxq" and a new one
// started; a file that cannot be had right now (card busy) is left alone and the open is tried
// again by the next Open. Archives are numbered one above the highest number there; no archive
// is ever overwritten, and when 999 is taken the file stays where it is.
//
// Lock order: the file lock, then the grid lock; the centre lock alone or before the file lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Kelvor/coverage/GridModel.h"
#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/numeric/WorldRect.h"
#include "SharedLib/threads/ThreadedModule.h"

class CCoverageFileManager;
class CCompactionStatisticsSettings;
class CGuidableLine;
class CInFieldCompactionReportResponse;

// What the file manager asks of the storage card. The defaults: a card is always present (the
// card is a folder below the data folder) and the free bytes are those of the file system that
// holds the data folder (statvfs). Tests put their own in.
struct SCoverageStorage {
  std::function<bool()> m_isCardPresent;
  // False when the free space cannot be read.
  std::function<bool(ULONGLONG* freeBytes)> m_getFreeBytes;
  // The open of an existing grid file (the grid model's own by default).
  std::function<EZXQOpenResult(CGridModel& grid, const std::wstring& path)> m_openGrid;
};
// Null puts the defaults back. For tests: the program keeps the defaults, its own files.
void SetCoverageStorage(const SCoverageStorage* storage);
const SCoverageStorage& GetCoverageStorage();

// Below this many free bytes no map file is opened or created.
constexpr ULONGLONG kCoverageStorageReserve = 409600;
// True when the card cannot take another kCoverageStorageReserve bytes.
bool IsCoverageStorageLow();

// The vertical offset that cut/fill values are stored relative to (metres): the 3D vertical offset,
// plus the perpendicular or vertical lift when the offset works on that lift, plus the selected
// reference surface's offset of the newest surface list when it works on the reference surface.
double GetVerticalOffsetForMapping();

// "Coverage2", "Ripper2", "Terrain2", "Radio2", "CutFill2", "KZQ2", "ElvKZQ2" for map types 1 to
// 7; empty for others.
const char* GetMapTypeName(int mapType);
// The map file of the loaded design (empty without the design flag, without a design, or for a
// design name that would lead out of the data folder).
std::string GetMapFilePath(int mapType, bool withDesign);
// "<folder>\<prefix><name> NNN.<ext>" one above the highest NNN there (000 for none); empty when
// 999 is taken.
std::string GetArchivePath(const std::string& path, const std::string& prefix);
// Moves an existing file to its archive name; false when it exists and could not be moved.
bool ArchiveFile(const std::string& path);

class CCoverageFileReader : public CThreadedModule {
 public:
  CCoverageFileReader(CCoverageFileManager& manager, std::string path, bool create, int mapType);
  ~CCoverageFileReader() override;

  std::string GetThreadName() const override { return "CoverageFileReader"; }
  DWORD GetThreadNumber() const override { return 35; }
  void ThreadBody() override;
  // The program tick when it was made; the UI event 79 it publishes at the end carries it.
  DWORD GetIdentifier() const { return m_dwIdentifier; }

 private:
  static constexpr LONG kReaderPriority = 252;
  // False when the reader is told to stop or the card is short of space.
  bool MayGoOn();

  CCoverageFileManager& m_manager;
  const std::string m_strPath;
  const bool m_bCreate;
  const int m_nMapType;
  const DWORD m_dwIdentifier;
};

// What the run screen's keys ask of the open map: whether a grid is open and whether one is
// being opened. Never waits for the manager's lock.
struct SCoverageState {
  bool m_bGridOpen = false;
  bool m_bLoading = false;
};
SCoverageState ReadCoverageState();

class CCoverageFileManager {
 public:
  static constexpr int kOpenTries = 100;
  static constexpr DWORD kOpenRetryMs = 100;
  static constexpr DWORD kReaderStopMs = 10000;

  CCoverageFileManager();
  ~CCoverageFileManager();
  CCoverageFileManager(const CCoverageFileManager&) = delete;
  CCoverageFileManager& operator=(const CCoverageFileManager&) = delete;

  // The process-wide instance, null while none exists.
  static CCoverageFileManager* GetInstance();

  void Open(bool create, int mapType);
  void Close(bool copy);
  void StopReader();
  void AttachGrid(std::unique_ptr<CGridModel> grid, int mapType);
  bool IsBusy();
  // False when the map file is there and could not be moved to its archive name.
  bool ArchiveMapFile(int mapType, bool withDesign);
  void ArchiveAllMapFiles();
  void CopyCompactionFile();
  void ReadThresholds();
  void ReadProofingState();
  void SetVerticalOffset(double value);
  void AdvanceLayerNumber(int mapType);
  bool GetCellValue(SGridPoint point, int selector, int32_t* value);
  int32_t GetValueAtLastSwath(double x, double y);
  void DescribeCellAt(double x, double y, int selector, std::string& text);
  void GetGridExtent(CWorldRect& extent);
  void StoreLastSwathCentre(double x, double y);
  void FillCompactionReport(CInFieldCompactionReportResponse& response, const CCompactionStatisticsSettings& settings,
                            const CGuidableLine* line);
  void OnConfigurationChange(unsigned value);
  void OnDeviceConfigurationChange(unsigned event);
  void OnSimpleUIEvent(unsigned value, unsigned parameter);

  // The identifier of the running reader, 0 without one.
  DWORD GetReaderIdentifier();
  // The reader's finished event (set when its work is done), null without one.
  HANDLE GetReaderFinishedEvent();
  bool IsClosing() const { return m_bClosing.load(); }
  // How the grids this manager opens queue their block writes (PublishThreadedJob when unset).
  void SetJobPublisher(CGridModel::JobPublisher publisher) { m_publish = std::move(publisher); }
  const CGridModel::JobPublisher& GetJobPublisher() const { return m_publish; }

  // The file lock; the processor holds it while it writes cells.
  std::recursive_mutex& GetFileLock() { return m_fileLock; }
  // The grid lock; the renderer holds it while it reads the grid.
  std::recursive_mutex& GetGridLock() { return m_gridLock; }
  // Under the file lock.
  CGridModel* GetGrid() const { return m_pGrid.get(); }
  int GetMapType() const { return m_nMapType; }
  BYTE GetRequiredPasses() const { return m_nRequiredPasses; }
  WORD GetTargetKZQ() const { return m_nTargetKZQ; }
  double GetOnGradeThreshold() const { return m_dOnGradeThreshold; }
  double GetVerticalOffset() const { return m_dVerticalOffset.load(std::memory_order_relaxed); }
  bool IsProofing() const { return m_bProofing; }
  int32_t GetProofingStartTime() const { return m_nProofingStart; }

 private:
  void PublishProofingSummary();

  CQM_DoubleFormatter m_formatter;
  std::recursive_mutex m_fileLock;
  std::recursive_mutex m_gridLock;
  std::mutex m_centreLock;
  std::unique_ptr<CGridModel> m_pGrid;
  int m_nMapType = 0;
  std::unique_ptr<CCoverageFileReader> m_pReader;
  bool m_bOpening = false;
  std::atomic<bool> m_bClosing{false};
  BYTE m_nRequiredPasses = 8;
  WORD m_nTargetKZQ = 500;
  double m_dOnGradeThreshold = kNoGradeThreshold;
  std::atomic<double> m_dVerticalOffset{0};  // set by the processor, read by the renderer
  bool m_bProofing = false;
  int32_t m_nProofingStart = 0;
  std::optional<std::pair<double, double>> m_lastCentre;
  CGridModel::JobPublisher m_publish;

  static constexpr double kNoGradeThreshold = 1e308;
};
