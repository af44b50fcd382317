#pragma once
// The coverage grid: one map as an unbounded square grid of cells grouped into square blocks, of
// which only the touched ones exist, held in memory and mirrored block by block into one ZXQ grid
// file (".zxq") on the storage card.
//
// File layout (little-endian): a header of variable length H (version, path and description texts
// each NUL-terminated, the type code, three header words and a 32-bit word), the grid parameter
// section of P bytes (marker 0x0A, cell size, cells per block side N, bytes per cell C, a type
// record; P = 42, or 22 for files older than "Version 2.7 "), then one record of 9 + N² · C
// bytes per block (marker 0x0B, origin x, origin y, the cells) in the order the blocks were
// made. A record never moves, so a block write is one positioned write and the file only grows.
//
// Positions are integer centimetres in the site plane. Blocks are found by floor division, so a
// point exactly on a negative block or cell boundary belongs to the block or cell above it, the
// same as on the positive side; cell centres (which is what the mapping writes) fall in the same
// cell either way.
//
// Idle blocks are written back by jobs on the shared worker thread (FlushIdleBlocks, 3000 ms
// after their last access, at most 20 writes outstanding); FlushAll writes the rest before the
// file is closed, copied or renamed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kelvor/coverage/CellChangeListeners.h"
#include "SharedLib/threads/WriteJob.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/win/WinTypes.h"

class CGridModel;
class CKZQProofingSummary;

struct SGridPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const SGridPoint&) const = default;
};

// One existing block. Its write state is changed by the write job on the worker thread.
class CCommonBlock final : public CWriteJob::CNotify {
 public:
  enum EWriteState : LONG { eIdle = 0, eQueued = 1, eWritten = 2, eFailed = 3 };

  CCommonBlock(CGridModel* model, SGridPoint origin, uint32_t fileOffset);
  ~CCommonBlock();

  void SetWriteStatus(LONG status) override;

  BYTE m_nPinCount = 0;
  bool m_bPinned = false;
  SGridPoint m_origin;
  uint32_t m_dwFileOffset = 0;
  // Block summaries (drawing zoomed out, proofing), see the cell classes.
  int32_t m_nMainSummary = 0;
  int32_t m_nProofingThresholdUsed = 0;
  int32_t m_nProofingKZQMean = 0;
  int32_t m_nProofingRMVMean = 0;
  int32_t m_nPassCountMean = 0;
  int32_t m_nCutFillMean = 0;
  int32_t m_nRMVMean = 0;
  bool m_bDirty = false;
  std::unique_ptr<BYTE[]> m_pCells;  // N² · C bytes, or none while the cells are on disk only
  bool m_bListed = false;
  bool m_bSummaryStale = true;
  // The cells could not be read from the file: the block is skipped by every accessor and never
  // written, so the good record on the card is not overwritten with a stale buffer.
  bool m_bReadFailed = false;
  DWORD m_dwLastAccess = 0;
  std::atomic<LONG> m_nWriteState{eIdle};

 private:
  friend class CGridModel;
  CGridModel* m_pModel;
  // Once its model has gone: the write handle that the block's last writes still use.
  std::shared_ptr<struct SOrphanedWrites> m_pOrphan;
};

// The header part of a grid file.
class CDTInterface {
 public:
  virtual ~CDTInterface();
  virtual WORD GetTypeCode() const = 0;
  virtual WORD GetHeaderWord2() const = 0;
  virtual WORD GetHeaderWord3() const = 0;
  virtual WORD GetHeaderWord4() const = 0;
  virtual bool WriteGridParameters() = 0;
  virtual bool ReadGridParameters() = 0;
  virtual bool ReadBlockIndex() = 0;

 protected:
  std::wstring m_strPath;
  HANDLE m_hFile = nullptr;       // synchronous reads, writes and seeks
  HANDLE m_hWriteFile = nullptr;  // the asynchronous block writes only
  std::wstring m_strVersion;
  std::wstring m_strDescription;
  WORD m_nFileTypeCode = 0;
  WORD m_anHeaderWords[3] = {};
  DWORD m_dwHeaderLong = 0;
  uint32_t m_dwHeaderLength = 0;  // H
  bool m_bOpen = false;
};

// How an open of an existing grid file ended. Only eDamaged means the file itself is at fault
// (set it aside and start a new one); eUnavailable (the card busy, a handle or read refused) is
// worth another try and leaves the file alone.
enum class EZXQOpenResult { eOpened, eUnavailable, eDamaged };

class CGridModel : public CDTInterface {
 public:
  using JobPublisher = std::function<void(CThreadedJob*)>;
  // Limits that a grid file from the card must keep before anything is allocated for it.
  static constexpr uint32_t kMaxCellsPerBlockSide = 1000;
  static constexpr uint64_t kMaxBytesPerBlock = 32u << 20;
  static constexpr uint32_t kMaxCellSize = 10000000;  // cm
  static constexpr int kMaxOutstandingWrites = 20;
  static constexpr DWORD kIdleWriteBackMs = 3000;
  static constexpr DWORD kFlushAllTimeoutMs = 5000;

  CGridModel(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide);
  ~CGridModel() override;
  CGridModel(const CGridModel&) = delete;
  CGridModel& operator=(const CGridModel&) = delete;

  // A number no other grid of the process has: what was computed for one grid (a queued swath)
  // is told from the grid opened after it, even at the same address.
  uint64_t GetSerial() const { return m_nSerial; }

  // Header words: always 2.
  WORD GetTypeCode() const override { return m_nTypeCode; }
  WORD GetHeaderWord2() const override { return 2; }
  WORD GetHeaderWord3() const override { return 2; }
  WORD GetHeaderWord4() const override { return 2; }
  bool WriteGridParameters() override;
  bool ReadGridParameters() override;
  bool ReadBlockIndex() override;

  // What the cell classes provide.
  virtual void StartNewLayer() {}
  virtual bool FillNoValueCell(BYTE* buffer, size_t room) const = 0;
  virtual bool WriteTypeRecord() = 0;
  virtual int AverageCells(const BYTE* records, size_t count) const = 0;
  virtual int InitialBlockSummary() const { return 0; }
  virtual uint32_t GetBytesPerCell() const = 0;
  virtual void ComputeBlockSummary(CCommonBlock& block) = 0;

  // File lifecycle.
  bool Create(const std::wstring& path, const std::wstring& description);
  EZXQOpenResult OpenZXQFile(const std::wstring& path);
  void Close();
  // Writes every listed block and waits (at most kFlushAllTimeoutMs) for every write of this
  // model; false when writes were still outstanding at the end (they are logged).
  bool FlushAll();
  bool IsOpen() const { return m_bOpen; }

  // Write-back.
  void FlushIdleBlocks(bool forceSummaries);
  // Queues the write of a dirty block; false when nothing was queued (clean, unreadable, or the
  // limit of outstanding writes reached: the block stays dirty for the next pass).
  bool FlushBlock(CCommonBlock& block);
  // Waits on the program tick until this model's outstanding writes are at most `limit`; false
  // after kFlushAllTimeoutMs.
  bool WaitForAllWrites(int limit) { return WaitForWrites(limit, kFlushAllTimeoutMs); }

  // Blocks and cells.
  CCommonBlock* GetBlock(SGridPoint position, bool create);
  bool FindBlock(CCommonBlock*& block, SGridPoint origin);
  bool LoadBlockData(CCommonBlock& block);
  // The byte offset of the position's cell in its block, with its column and row.
  uint32_t CellOffset(SGridPoint position, WORD* column = nullptr, WORD* row = nullptr) const;
  SGridPoint BlockOrigin(SGridPoint position) const;
  SGridPoint CellCentre(SGridPoint position) const;
  // The centre of the cell with this index (column = index mod N, row = index div N).
  SGridPoint CellPosition(uint32_t index, SGridPoint origin) const;
  void PinBlock(CCommonBlock& block);
  void UnpinBlock(CCommonBlock& block);
  // Smallest block origin and largest block origin plus the block side; 0x7FFFFFFF each when
  // there is no block.
  void GetExtents(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY);
  static int64_t BlockDistanceKey(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Releases the cells of a block that is neither listed nor pinned.
  void ReleaseCellsIfUnused(CCommonBlock& block);

  // Typed cell accessors (the cell classes say which apply). Setters create the block; getters
  // and updates return false (or -1) when the block is missing or unreadable.
  bool SetCoverageCell(BYTE value, int64_t time, SGridPoint position);
  bool GetCoverageCell(SGridPoint position, BYTE* value, int64_t* time);
  bool SetElevationCell(int32_t elevation, int64_t time, SGridPoint position);
  bool GetElevationCell(SGridPoint position, int32_t* elevation, int64_t* time);
  // A direct write for tests; the program updates its cells with UpdateKZQCell.
  bool SetKZQCell(WORD kzq, WORD rmv, BYTE passes, double previousLift, double current, int64_t time,
                  SGridPoint position);
  bool GetKZQCell(SGridPoint position, WORD* kzq, WORD* rmv, BYTE* passes, double* previousLift, int64_t* time);
  int UpdateKZQCell(WORD kzq, WORD rmv, double current, int64_t time, SGridPoint position, int mode);
  // A direct write for tests; the program updates its cells with UpdateKZQCutFillCell.
  bool SetKZQCutFillCell(WORD kzq, WORD rmv, BYTE passes, int32_t mapped, double previousLift, double current,
                         int64_t time, SGridPoint position);
  bool GetKZQCutFillCell(SGridPoint position, WORD* kzq, WORD* rmv, BYTE* passes, int32_t* mapped, double* previousLift,
                         int64_t* time);
  int UpdateKZQCutFillCell(WORD kzq, WORD rmv, int32_t mapped, double current, int64_t time, SGridPoint position,
                           int mode);
  // Hands the compaction value of every cell passed after `since` to the summary.
  virtual void CollectProofingValues(CKZQProofingSummary& collector, int64_t since);

  // Rendering notifications (the update iterators of the renderer).
  void NotifyCellChanged(CCommonBlock& block, WORD column, WORD row, BYTE* cell);
  static void LockRenderIterators();
  static void UnlockRenderIterators();

  // Positioned file operations on the primary handle.
  LONGLONG SeekZXQFile(LONGLONG offset);
  LONGLONG SeekZXQFileEnd();
  bool WriteRaw(const void* data, DWORD size);
  bool ReadRaw(void* data, DWORD size);
  // A read at an offset from the start of the file, without moving the file pointer.
  bool ReadRawAt(LONGLONG offset, void* data, DWORD size);
  LONGLONG GetZXQFileSize();

  // The lock that every block and cell operation holds.
  std::recursive_mutex& GetLock() { return m_lock; }
  // Holds the lock for a run of cell accesses on this thread, which then do not take it again.
  // With the render iterators held by the thread (LockRenderIterators) the cells written are told
  // to them a block at a time, at the latest when the run ends.
  class CCellRun {
   public:
    explicit CCellRun(CGridModel& grid) : m_grid(grid) {
      m_grid.m_lock.lock();
      m_previous = m_grid.m_runOwner.load(std::memory_order_relaxed);
      m_grid.m_runOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
      m_bPreviousBatch = m_grid.BeginBatchedNotes();
    }
    ~CCellRun() {
      m_grid.TellPendingCells();
      m_grid.m_bBatchNotes = m_bPreviousBatch;
      m_grid.m_runOwner.store(m_previous, std::memory_order_relaxed);
      m_grid.m_lock.unlock();
    }
    CCellRun(const CCellRun&) = delete;
    CCellRun& operator=(const CCellRun&) = delete;

   private:
    CGridModel& m_grid;
    std::thread::id m_previous;
    bool m_bPreviousBatch = false;
  };
  const std::map<uint64_t, CCommonBlock*>& GetBlockMap() const { return m_blocks; }
  const std::vector<CCommonBlock*>& GetActiveList() const { return m_active; }
  uint32_t GetCellSize() const { return m_dwCellSize; }
  uint32_t GetCellsPerSide() const { return m_dwCellsPerSide; }
  uint32_t GetBytesPerBlock() const { return m_dwBytesPerBlock; }
  uint32_t GetParameterLength() const { return m_dwParameterLength; }
  uint32_t GetHeaderLength() const { return m_dwHeaderLength; }
  uint32_t GetEndOfFile() const { return m_dwEndOfFile; }
  WORD GetFileTypeCode() const { return m_nFileTypeCode; }
  const std::wstring& GetVersion() const { return m_strVersion; }
  const std::wstring& GetDescription() const { return m_strDescription; }
  const std::wstring& GetPath() const { return m_strPath; }
  int32_t GetProofingTimeThreshold() const { return m_nProofingThreshold; }
  void SetProofingTimeThreshold(int32_t threshold) { m_nProofingThreshold = threshold; }
  // The statistics passes poll it with a zero time-out; none by default.
  void SetCancelEvent(HANDLE event) { m_hCancelEvent = event; }
  bool IsCancelled() const;
  bool WasBlockCreated() const { return m_bBlockCreated; }
  void ClearBlockCreated() { m_bBlockCreated = false; }
  // Writes of this model queued and not yet finished.
  int GetOutstandingWrites() const { return m_nOutstanding.load(); }
  // Failed block writes seen by FlushIdleBlocks (each is retried).
  int GetFailedWriteCount() const { return m_nFailedWrites; }
  // Tests queue the write jobs themselves; PublishThreadedJob otherwise.
  void SetJobPublisher(JobPublisher publisher) { m_publish = std::move(publisher); }

  static uint64_t BlockKey(SGridPoint origin);
  // Every grid write of the process that is queued and not yet finished.
  static int GetGlobalOutstandingWrites();

 protected:
  // What a cell accessor holds: the lock, unless its thread runs a CCellRun (only that thread
  // ever finds its own id as the run's owner, and it holds the lock throughout).
  class CCellLock {
   public:
    explicit CCellLock(CGridModel& grid)
        : m_pLock(grid.m_runOwner.load(std::memory_order_relaxed) == std::this_thread::get_id() ? nullptr
                                                                                                : &grid.m_lock) {
      if (m_pLock) m_pLock->lock();
    }
    ~CCellLock() {
      if (m_pLock) m_pLock->unlock();
    }
    CCellLock(const CCellLock&) = delete;
    CCellLock& operator=(const CCellLock&) = delete;

   private:
    std::recursive_mutex* m_pLock;
  };

  BYTE* CellAt(CCommonBlock& block, SGridPoint position, WORD* column = nullptr, WORD* row = nullptr) const;
  // GetBlock for the block at `origin`, with the lock held.
  CCommonBlock* BlockAt(SGridPoint origin, bool create);
  uint32_t CellOffsetIn(SGridPoint position, SGridPoint origin, WORD* column, WORD* row) const;
  // BlockOrigin, with the lock held.
  SGridPoint LookupOrigin(SGridPoint position) const;
  // The cell at a position, or null when it cannot be had or the grid's cells are not records of
  // `size` bytes; for setters the block is created. With the lock held.
  BYTE* CellForRead(SGridPoint position, size_t size);
  BYTE* CellForWrite(SGridPoint position, size_t size, CCommonBlock** block, WORD* column, WORD* row) {
    // The cell of a run of one block, inline: within the block of the last lookup, still listed
    // with its cells, what LookupOrigin and BlockAt would give. (Its access time is the write's,
    // which CellWritten sets.)
    if (CCommonBlock* last = m_pLastBlock; last && last->m_pCells && last->m_bListed && size == GetBytesPerCell()) {
      const int64_t dx = static_cast<int64_t>(position.x) - last->m_origin.x;
      const int64_t dy = static_cast<int64_t>(position.y) - last->m_origin.y;
      if (dx >= 0 && dy >= 0 && dx < m_dwBlockSide && dy < m_dwBlockSide) {
        *block = last;
        const auto i = static_cast<uint32_t>(dx) / m_dwCellSize, j = static_cast<uint32_t>(dy) / m_dwCellSize;
        if (column) *column = static_cast<WORD>(i);
        if (row) *row = static_cast<WORD>(j);
        return last->m_pCells.get() + static_cast<size_t>(i + j * m_dwCellsPerSide) * size;
      }
    }
    return LookUpCellForWrite(position, size, block, column, row);
  }
  BYTE* LookUpCellForWrite(SGridPoint position, size_t size, CCommonBlock** block, WORD* column, WORD* row);
  void CellWritten(CCommonBlock& block, WORD column, WORD row, BYTE* cell) {
    block.m_bDirty = true;
    block.m_bSummaryStale = true;
    block.m_dwLastAccess = GetCurrentTickCount();
    // Inline: the next cell of the block whose cells wait to be told.
    if (m_bBatchNotes && &block == m_pPendingBlock && m_pendingCells.size() < kPendingCells) {
      m_pendingCells.push_back({column, row, cell});
      return;
    }
    NoteCellWritten(block, column, row, cell);
  }
  void NoteCellWritten(CCommonBlock& block, WORD column, WORD row, BYTE* cell);
  bool WaitForWrites(int limit, DWORD timeout);

  int32_t m_nProofingThreshold = 0;
  uint32_t m_dwEndOfFile = 0;
  std::vector<CCommonBlock*> m_active;
  // Cell buffers of released blocks, kept for the next blocks loaded, so that a machine working
  // across the map allocates none (all of m_dwSpareSize bytes).
  std::unique_ptr<BYTE[]> TakeCellBuffer();
  void ReturnCellBuffer(std::unique_ptr<BYTE[]> cells);
  static constexpr size_t kSpareCellBuffers = 32;
  std::vector<std::unique_ptr<BYTE[]>> m_spareCells;
  uint32_t m_dwSpareSize = 0;
  std::unique_ptr<BYTE[]> m_pTemplate;
  std::map<uint64_t, CCommonBlock*> m_blocks;
  CCommonBlock* m_pLastBlock = nullptr;  // the block of the last lookup (BlockAt)
  // Every block of m_blocks by a hash of its origin, open addressing (BlockAt): a lookup touches
  // a slot or two where the map's walk through a large grid misses the cache at every level.
  std::vector<CCommonBlock*> m_blockIndex;
  size_t IndexSlot(SGridPoint origin) const;
  CCommonBlock* IndexedBlock(SGridPoint origin) const;
  void IndexBlock(CCommonBlock* block);
  uint32_t m_dwCellSize = 10;
  uint32_t m_dwCellsPerSide = 10;
  WORD m_nTypeCode = 0;
  std::recursive_mutex m_lock;
  std::atomic<std::thread::id> m_runOwner{};  // the thread of the CCellRun under way, if any
  uint32_t m_dwBytesPerCell = 0;
  uint32_t m_dwParameterLength = 42;
  uint32_t m_dwBytesPerBlock = 0;
  uint32_t m_dwBlockSide = 0;
  bool m_bBlockCreated = false;
  HANDLE m_hCancelEvent = nullptr;

 private:
  friend class CCommonBlock;
  CCommonBlock* CreateBlock(SGridPoint origin, uint32_t fileOffset, bool fillTemplate);
  const BYTE* NoValueTemplate();
  bool WriteHeader();
  bool ReadHeader(LONGLONG fileSize, bool* ioError);
  void WriteStateChanged(LONG state);
  void DropBlocks();

  std::atomic<int> m_nOutstanding{0};
  HANDLE m_hWriteDone = nullptr;
  int m_nFailedWrites = 0;
  bool m_bReadIoError = false;
  // Cells written in a run while the render iterators are held, not yet told to them: all of one
  // block (m_pPendingBlock), at most kPendingCells.
  static constexpr size_t kPendingCells = 256;
  bool BeginBatchedNotes();
  void TellPendingCells();
  bool m_bBatchNotes = false;
  CCommonBlock* m_pPendingBlock = nullptr;
  std::vector<SCellChange> m_pendingCells;
  // The largest size of the open file seen so far. The file only grows, so a record that lies
  // within it is whole, and loading it needs no look at the size.
  LONGLONG m_llFileSizeSeen = 0;
  JobPublisher m_publish;
  const uint64_t m_nSerial;
};
