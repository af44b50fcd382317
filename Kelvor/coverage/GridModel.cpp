/*
 * Stores a coverage grid as square blocks of cells, held partly in memory and backed by one record
 * per block in a file. Create and OpenZXQFile set up header, grid parameters and block index;
 * after that a position leads to its block, whose cells are loaded or created on demand and listed
 * as active. FlushBlock copies a changed block into a job that writes through a second file
 * handle, and the job reports back through SetWriteStatus. FlushIdleBlocks and FlushAll collect
 * those reports and release cells no longer needed. The recursive m_lock guards the block tables,
 * while write states and counts change without it.
 */
#include "Kelvor/coverage/GridModel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "Kelvor/coverage/CellChangeListeners.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/threads/HandleWriteJob.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/trace/TraceFormatting.h"
#include "host/file/File.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Wait.h"
#include "host/win/WinError.h"

namespace {

// The trailing blank belongs to the text: 12 characters are written to the header and compared in
// ReadGridParameters.
constexpr char kVersion[] = "Version 2.7 ";
constexpr BYTE kParameterMarker = 0x0A;
constexpr BYTE kBlockMarker = 0x0B;
// Leaves ample room for a header written here: three texts of at most 1023 bytes with their NULs
// and 12 bytes of numbers come to 3084.
constexpr DWORD kHeaderReadLimit = 10000;
// Narrow cuts texts to this length and ReadHeader rejects longer ones, so both sides must keep
// using the same limit.
constexpr size_t kMaxText = 1023;

// Counts queued writes over all grids of the process, whereas m_nOutstanding counts those of one
// model. FlushBlock checks this one against the limit.
std::atomic<int> g_outstandingWrites{0};

// Relaxed ordering is enough because callers need a distinct number and nothing else is published
// with it. Numbering starts at 1.
uint64_t NextGridSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The write handle of a model that went while writes through it were queued; closed by the last
// of them.
struct SOrphanedWrites {
  // Moved here from the model's m_hWriteFile by DropBlocks, so from then on Close no longer sees
  // it.
  HANDLE m_hFile = nullptr;
  std::atomic<int> m_nOutstanding{0};
  ~SOrphanedWrites() {
    if (m_hFile) CloseHandle(m_hFile);
  }
};

namespace {

// Blocks whose write was still queued when their model went, with the handle the job writes
// through: kept for the rest of the process so that a late job finds both alive.
std::mutex g_orphanLock;
// The vector is allocated once and never destroyed, so the destruction of statics at process exit
// cannot free a block that a worker still reports to.
std::vector<std::unique_ptr<CCommonBlock>>& Orphans() {
  static auto* orphans = new std::vector<std::unique_ptr<CCommonBlock>>;
  return *orphans;
}

// Keeps the low byte of each character, so text beyond U+00FF changes: U+0141 becomes 0x41, an
// "A". Text past kMaxText is cut without notice. File names and header texts both go through here.
std::string Narrow(const std::wstring& text) {
  std::string out;
  out.reserve(std::min(text.size(), kMaxText));
  for (size_t i = 0; i < text.size() && i < kMaxText; ++i) out.push_back(static_cast<char>(text[i] & 0xFF));
  return out;
}

// The step through unsigned char stops sign extension: byte 0xE9 becomes U+00E9. For characters up
// to U+00FF this undoes Narrow.
std::wstring Widen(const char* text, size_t length) {
  std::wstring out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
  return out;
}

void Log(LONG level, const char* format, auto... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, args...);
}

// Rounds towards minus infinity, where plain division rounds towards zero. For v = -1 and step =
// 100 the quotient is 0, the remainder is not, so q becomes -1 and the result -100. Without this
// the blocks on either side of zero would share an origin. The step must be positive.
int32_t FloorToMultiple(int32_t v, int32_t step) {
  int64_t q = static_cast<int64_t>(v) / step;
  if (static_cast<int64_t>(v) % step != 0 && v < 0) --q;
  return static_cast<int32_t>(q * step);
}

// The write of one block record. The job objects and their record buffers are kept in a
// process-wide pool when the worker drops them, so that writing blocks back allocates nothing once
// the pool holds as many as are outstanding at once (the jobs may outlive their model, so the pool
// is no model's). Buffers are reused only at their own size.
class CBlockWriteJob final : public CHandleWriteJob {
 public:
  // The job for `size` bytes at `offset` of `file`, with its buffer at *record for the caller to fill.
  static CBlockWriteJob* Make(HANDLE file, LONG offset, CNotify* notify, DWORD size, BYTE** record) {
    BYTE* buffer = TakeRecord(size);
    *record = buffer;
    // The job owns the buffer from here on; the caller has to fill all of it before publishing the
    // job, since a recycled buffer still holds an earlier record.
    return new CBlockWriteJob(file, offset, notify, size, buffer);
  }
  // Takes the buffer away from the base class before its destructor runs; otherwise the buffer
  // would be freed there as well as kept in the pool.
  ~CBlockWriteJob() override { ReturnRecord(m_pData.release(), m_dwSize); }

  // Recycles raw storage only: the constructor still runs on it, so no member value survives from
  // the job that used it before.
  static void* operator new(size_t size) {
    {
      std::lock_guard<std::mutex> guard(PoolLock());
      auto& spare = SpareJobs();
      if (size == sizeof(CBlockWriteJob) && !spare.empty()) {
        void* storage = spare.back();
        spare.pop_back();
        return storage;
      }
    }
    return ::operator new(size);
  }
  // Runs after the destructor, when the storage no longer holds an object. Lookup by virtual
  // destructor brings a delete through a base pointer here too. SpareJobs reserved kPooled
  // entries, so the push_back does not allocate.
  static void operator delete(void* storage, size_t size) {
    {
      std::lock_guard<std::mutex> guard(PoolLock());
      auto& spare = SpareJobs();
      if (size == sizeof(CBlockWriteJob) && spare.size() < kPooled) {
        spare.push_back(storage);
        return;
      }
    }
    ::operator delete(storage);
  }

 private:
  // More than the writes that may be outstanding at once.
  static constexpr size_t kPooled = CGridModel::kMaxOutstandingWrites + 4;
  struct SRecord {
    BYTE* m_pData;
    DWORD m_dwSize;
  };

  CBlockWriteJob(HANDLE file, LONG offset, CNotify* notify, DWORD size, BYTE* buffer)
      : CHandleWriteJob(file, offset, TRUE, buffer, size, notify, kAdoptBuffer) {}

  // Lock and pools are created on first use and never destroyed, because a worker may drop a job
  // while the process is already ending.
  static std::mutex& PoolLock() {
    static auto* lock = new std::mutex;
    return *lock;
  }
  static std::vector<void*>& SpareJobs() {
    static auto* spare = [] {
      auto* jobs = new std::vector<void*>;
      jobs->reserve(kPooled);
      return jobs;
    }();
    return *spare;
  }
  static std::vector<SRecord>& SpareRecords() {
    static auto* spare = [] {
      auto* records = new std::vector<SRecord>;
      records->reserve(kPooled);
      return records;
    }();
    return *spare;
  }
  static BYTE* TakeRecord(DWORD size) {
    {
      std::lock_guard<std::mutex> guard(PoolLock());
      auto& spare = SpareRecords();
      // Searches from the newest entry and fills the gap with the last one, so a removal moves a
      // single entry instead of shifting the rest.
      for (size_t i = spare.size(); i-- > 0;)
        if (spare[i].m_dwSize == size) {
          BYTE* data = spare[i].m_pData;
          spare[i] = spare.back();
          spare.pop_back();
          return data;
        }
    }
    return new BYTE[size];
  }
  // Takes ownership of the buffer: it is either kept for a later record of the same size or
  // deleted when it reaches the front of a full pool.
  static void ReturnRecord(BYTE* data, DWORD size) {
    if (!data) return;
    {
      std::lock_guard<std::mutex> guard(PoolLock());
      auto& spare = SpareRecords();
      // A full pool makes room by dropping its oldest buffer (a grid of another block size).
      if (spare.size() >= kPooled) {
        delete[] spare.front().m_pData;
        spare.erase(spare.begin());
      }
      spare.push_back({data, size});
    }
  }
};

// Appends the bytes as they lie in memory, which is low byte first on Windows: the WORD 0x0102
// goes out as 02 01. The readers copy the bytes back the same way, so T must have exactly the
// width of the file's field.
template <class T>
void Put(std::vector<BYTE>& out, T value) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

}  // namespace

CCommonBlock::CCommonBlock(CGridModel* model, SGridPoint origin, uint32_t fileOffset)
    : m_origin(origin), m_dwFileOffset(fileOffset), m_pModel(model) {}

CCommonBlock::~CCommonBlock() = default;

// FlushBlock calls this with eQueued and the write job calls it when done; every status other than
// eQueued counts as the end of a write. The state is stored before the counts fall, so that
// whoever waits for the count finds the final state. It does not take m_lock, which lets writes
// finish while FlushAll holds that lock.
void CCommonBlock::SetWriteStatus(LONG status) {
  CGridModel* model = m_pModel;
  m_nWriteState = status;
  if (status == eQueued) {
    ++g_outstandingWrites;
  } else {
    --g_outstandingWrites;
  }
  if (model) {
    model->WriteStateChanged(status);
  } else if (m_pOrphan && status != eQueued && --m_pOrphan->m_nOutstanding == 0) {
    m_pOrphan.reset();  // the last write through the handle is done: it closes
  }
}

CDTInterface::~CDTInterface() = default;

// Zero sizes are raised to 1 because the position arithmetic divides by them.
CGridModel::CGridModel(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide)
    : m_dwCellSize(cellSize ? cellSize : 1),
      m_dwCellsPerSide(cellsPerSide ? cellsPerSide : 1),
      m_nTypeCode(typeCode),
      m_hWriteDone(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      m_publish(&PublishThreadedJob),
      m_nSerial(NextGridSerial()) {
  // The block side is in the same units as positions: cells of 10 units, 10 to a side, give blocks
  // of 100.
  m_dwBlockSide = m_dwCellSize * m_dwCellsPerSide;
}

// The order matters: the iterators let go of the model before its blocks are deleted, and
// DropBlocks runs before Close so that it can hand on the write handle. The event goes last;
// blocks that outlive the model have lost their pointer to it and no longer set it.
CGridModel::~CGridModel() {
  ForgetGridModelInRenderIterators(this);
  DropBlocks();
  Close();
  if (m_hWriteDone) CloseHandle(m_hWriteDone);
}

// Discards changes that have not been queued for writing; a caller that wants them in the file
// runs FlushAll first. Blocks with a queued write cannot be deleted, because the job still points
// at them, so they are moved to Orphans.
void CGridModel::DropBlocks() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The pending notes point into the cells about to be freed, so they are delivered first.
  TellPendingCells();
  std::shared_ptr<SOrphanedWrites> orphan;
  for (auto& [key, block] : m_blocks) {
    if (block->m_nWriteState == CCommonBlock::eQueued) {
      if (!orphan) {
        // The first queued block moves the write handle out of the model; the others share the
        // same object.
        orphan = std::make_shared<SOrphanedWrites>();
        orphan->m_hFile = m_hWriteFile;
        m_hWriteFile = nullptr;
      }
      ++orphan->m_nOutstanding;
      std::lock_guard<std::mutex> orphanGuard(g_orphanLock);
      block->m_pModel = nullptr;
      block->m_pOrphan = orphan;
      Orphans().emplace_back(block);
    } else {
      delete block;
    }
  }
  m_blocks.clear();
  m_active.clear();
  m_pLastBlock = nullptr;
  m_blockIndex.clear();
}

// The mask works only for a table whose size is a power of two and not zero; IndexedBlock tests
// for the empty table before it gets here.
size_t CGridModel::IndexSlot(SGridPoint origin) const {
  return static_cast<size_t>((BlockKey(origin) * 0x9E3779B97F4A7C15ull) >> 32) & (m_blockIndex.size() - 1);
}

// Probes slot after slot until it meets the origin or an empty slot, which means there is no such
// block. Blocks are never taken out one by one, only all together, so no probe chain gets a gap.
// The loop ends because IndexBlock leaves at least half of the slots empty.
CCommonBlock* CGridModel::IndexedBlock(SGridPoint origin) const {
  if (m_blockIndex.empty()) return nullptr;
  for (size_t i = IndexSlot(origin);; i = (i + 1) & (m_blockIndex.size() - 1)) {
    CCommonBlock* block = m_blockIndex[i];
    if (!block || block->m_origin == origin) return block;
  }
}

// The block must already be in m_blocks, since the size test counts it and a rebuild places
// exactly the blocks found there.
void CGridModel::IndexBlock(CCommonBlock* block) {
  // At most half full, so that a lookup ends at an empty slot after a few; made anew, twice as
  // large, with every block when the grid outgrows it.
  const auto place = [this](CCommonBlock* placed) {
    size_t i = IndexSlot(placed->m_origin);
    while (m_blockIndex[i] && m_blockIndex[i] != placed) i = (i + 1) & (m_blockIndex.size() - 1);
    m_blockIndex[i] = placed;
  };
  // With 32 blocks a table of 64 slots is still large enough; the 33rd needs 66, so the table is
  // rebuilt with 128.
  if (2 * m_blocks.size() <= m_blockIndex.size()) {
    place(block);
    return;
  }
  size_t size = std::max<size_t>(64, m_blockIndex.size());
  while (size < 2 * m_blocks.size()) size *= 2;
  m_blockIndex.assign(size, nullptr);
  for (const auto& [key, indexed] : m_blocks) place(indexed);
}

// Lowers the count before setting the event, so that a thread woken in WaitForWrites sees the new
// count.
void CGridModel::WriteStateChanged(LONG state) {
  if (state == CCommonBlock::eQueued) {
    ++m_nOutstanding;
  } else {
    --m_nOutstanding;
    SetEvent(m_hWriteDone);
  }
}

int CGridModel::GetGlobalOutstandingWrites() { return g_outstandingWrites.load(); }

// Packs y into the upper and x into the lower 32 bits, each shifted by 0x7FFFFFFF, so different
// origins give different keys. A coordinate of 0 becomes 0x7FFFFFFF and -100 becomes 0x7FFFFF9B.
uint64_t CGridModel::BlockKey(SGridPoint origin) {
  const auto kx = static_cast<uint32_t>(static_cast<int64_t>(origin.x) + 0x7FFFFFFF);
  const auto ky = static_cast<uint32_t>(static_cast<int64_t>(origin.y) + 0x7FFFFFFF);
  return (static_cast<uint64_t>(ky) << 32) | kx;
}

// Squared distance in steps of 128 units, meant for comparing and not for measuring. The
// differences are taken in 64 bits and are at most 2^25 after the shift, so the squares cannot
// overflow. The shift rounds down: a difference of 300 gives 2 and adds 4, one of -300 gives -3
// and adds 9.
int64_t CGridModel::BlockDistanceKey(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dy = (static_cast<int64_t>(y1) - y2) >> 7;
  const int64_t dx = (static_cast<int64_t>(x1) - x2) >> 7;
  return dy * dy + dx * dx;
}

// A timeout of zero makes this a poll that never blocks; without an event the work counts as not
// cancelled.
bool CGridModel::IsCancelled() const {
  return m_hCancelEvent && WaitForSingleObject(m_hCancelEvent, 0) == WAIT_OBJECT_0;
}

// ---- file operations

LONGLONG CGridModel::SeekZXQFile(LONGLONG offset) {
  LONGLONG position = 0;
  if (!m_hFile || !SetFilePointerEx(m_hFile, offset, &position, FILE_BEGIN)) {
    Log(eTraceError, "SeekZXQFile %s", FormatSystemErrorText(GetLastError()).c_str());
    return -1;
  }
  return position;
}

LONGLONG CGridModel::SeekZXQFileEnd() {
  LONGLONG position = 0;
  if (!m_hFile || !SetFilePointerEx(m_hFile, 0, &position, FILE_END)) {
    Log(eTraceError, "SeekZXQFileEnd %s", FormatSystemErrorText(GetLastError()).c_str());
    return -1;
  }
  return position;
}

bool CGridModel::WriteRaw(const void* data, DWORD size) {
  DWORD written = 0;
  return m_hFile && WriteFile(m_hFile, data, size, &written, nullptr) && written == size;
}

// Tells two failures apart: a read that fails sets m_bReadIoError, a read that merely comes up
// short does not. OpenZXQFile reports the first as unavailable and the second as damaged.
bool CGridModel::ReadRaw(void* data, DWORD size) {
  DWORD read = 0;
  if (!m_hFile) return false;
  if (!ReadFile(m_hFile, data, size, &read, nullptr)) {
    m_bReadIoError = true;
    return false;
  }
  return read == size;
}

// As ReadRaw, but the offset goes with the call, so no seek has to come before it.
bool CGridModel::ReadRawAt(LONGLONG offset, void* data, DWORD size) {
  DWORD read = 0;
  if (!m_hFile) return false;
  if (!ReadFileAt(m_hFile, offset, data, size, &read)) {
    m_bReadIoError = true;
    return false;
  }
  return read == size;
}

// Returns 0 on failure, which ReadBlockIndex rejects as smaller than the header.
LONGLONG CGridModel::GetZXQFileSize() {
  LONGLONG size = 0;
  if (!m_hFile || !GetFileSizeEx(m_hFile, &size)) return 0;
  return size;
}

bool CGridModel::Create(const std::wstring& path, const std::wstring& description) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const CStorageCardActivity creating(eCardActivityCoverageFile);
  DropBlocks();
  Close();
  const std::string name = Narrow(path);
  // CREATE_ALWAYS empties a file that already exists under this name.
  m_hFile = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_ALWAYS, 0, nullptr);
  // CreateFile reports failure as INVALID_HANDLE_VALUE, while the rest of the class tests for
  // null.
  if (m_hFile == INVALID_HANDLE_VALUE) m_hFile = nullptr;
  // The second handle has a file position of its own, so write jobs do not move the one that seeks
  // and reads on m_hFile depend on. It opens an existing file and so has to follow the first.
  if (m_hFile)
    m_hWriteFile = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (m_hWriteFile == INVALID_HANDLE_VALUE) m_hWriteFile = nullptr;
  if (!m_hFile || !m_hWriteFile) {
    Close();
    return false;
  }
  m_bOpen = true;
  m_strPath = path;
  m_strVersion = Widen(kVersion, sizeof kVersion - 1);
  m_strDescription = description;
  m_nFileTypeCode = GetTypeCode();
  m_dwBytesPerCell = GetBytesPerCell();
  m_dwBlockSide = m_dwCellSize * m_dwCellsPerSide;
  // The header goes first because the parameters are placed at the length it records.
  return WriteHeader() && WriteGridParameters();
}

// Writes three NUL-terminated texts and then 12 bytes: the type code, three words and a long. With
// a version of 12 characters, a path of 8 and a description of 24 that is 13 + 9 + 25 + 12 = 59,
// which is where the grid parameters then begin.
bool CGridModel::WriteHeader() {
  std::vector<BYTE> out;
  for (const std::wstring* text : {&m_strVersion, &m_strPath, &m_strDescription}) {
    const std::string narrow = Narrow(*text);
    out.insert(out.end(), narrow.begin(), narrow.end());
    out.push_back(0);
  }
  m_anHeaderWords[0] = GetHeaderWord2();
  m_anHeaderWords[1] = GetHeaderWord3();
  m_anHeaderWords[2] = GetHeaderWord4();
  m_dwHeaderLong = 0;
  Put<WORD>(out, GetTypeCode());
  for (WORD word : m_anHeaderWords) Put<WORD>(out, word);
  Put<DWORD>(out, m_dwHeaderLong);
  if (SeekZXQFile(0) != 0 || !WriteRaw(out.data(), static_cast<DWORD>(out.size()))) return false;
  m_dwHeaderLength = static_cast<uint32_t>(out.size());
  return true;
}

bool CGridModel::WriteGridParameters() {
  if (SeekZXQFile(m_dwHeaderLength) != m_dwHeaderLength) return false;
  std::vector<BYTE> out;
  out.push_back(kParameterMarker);
  m_dwBytesPerCell = GetBytesPerCell();
  Put<DWORD>(out, m_dwCellSize);
  Put<DWORD>(out, m_dwCellsPerSide);
  Put<DWORD>(out, m_dwBytesPerCell);
  if (!WriteRaw(out.data(), static_cast<DWORD>(out.size()))) return false;
  m_dwBytesPerBlock = m_dwCellsPerSide * m_dwCellsPerSide * m_dwBytesPerCell;
  m_dwBlockSide = m_dwCellsPerSide * m_dwCellSize;
  m_dwParameterLength = 42;
  // The type record is written with the file position just behind the 13 bytes of marker and
  // parameters, so nothing may seek in between.
  if (!WriteTypeRecord()) return false;
  // Taken after the type record: the end of the file is where the first new block gets its record.
  const LONGLONG end = SeekZXQFileEnd();
  if (end < 0) return false;
  m_dwEndOfFile = static_cast<uint32_t>(end);
  return true;
}

EZXQOpenResult CGridModel::OpenZXQFile(const std::wstring& path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  DropBlocks();
  Close();
  const std::string name = Narrow(path);
  m_hFile = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) m_hFile = nullptr;
  DWORD error = m_hFile ? ERROR_SUCCESS : GetLastError();
  if (m_hFile) {
    m_hWriteFile = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (m_hWriteFile == INVALID_HANDLE_VALUE) {
      m_hWriteFile = nullptr;
      error = GetLastError();
    }
  }
  if (!m_hFile || !m_hWriteFile) {
    Log(eTraceInfo, "OpenZXQFile failed, error = %d", static_cast<int>(error));
    Close();
    return EZXQOpenResult::eUnavailable;
  }
  m_strPath = path;
  m_bReadIoError = false;
  // The model counts as open only once the whole file has been checked: a failed open leaves
  // the file as it is on the card.
  bool ok = false;
  // Block offsets are kept in 32 bits and write jobs take them as a LONG, hence the upper limit on
  // the size. A file beyond it, or an empty one, leaves ok false and is reported as damaged.
  LONGLONG size = 0;
  if (!GetFileSizeEx(m_hFile, &size)) {
    m_bReadIoError = true;
  } else if (size > 0 && size < 0x7FFFFFFF) {
    // Each step needs the one before it: the header gives the position of the parameters, and
    // these give the size of the block records.
    ok = ReadHeader(size, &m_bReadIoError) && ReadGridParameters() && ReadBlockIndex();
  }
  if (ok) {
    m_bOpen = true;
    return EZXQOpenResult::eOpened;
  }
  // Damaged means that the contents were read but did not check out; any read error counts as
  // unavailable, so a caller can tell a bad file from a card that does not answer.
  const bool unavailable = m_bReadIoError;
  DropBlocks();
  Close();
  return unavailable ? EZXQOpenResult::eUnavailable : EZXQOpenResult::eDamaged;
}

bool CGridModel::ReadHeader(LONGLONG fileSize, bool* ioError) {
  const DWORD want = static_cast<DWORD>(std::min<LONGLONG>(fileSize, kHeaderReadLimit));
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[want]);
  if (!buffer) {
    Log(eTraceError, "OpenZXQFile failed to allocate buffer %d", static_cast<int>(want));
    *ioError = true;
    return false;
  }
  if (SeekZXQFile(0) != 0 || !ReadRaw(buffer.get(), want)) return false;
  // Each text ends at its NUL within what was read; a text without one is a damaged header.
  size_t at = 0;
  // The texts are collected here first, so a damaged header leaves the members as they were.
  std::wstring texts[3];
  for (std::wstring& text : texts) {
    const auto* start = reinterpret_cast<const char*>(buffer.get() + at);
    // When the texts before have used up the buffer, the search length is zero and finds nothing,
    // so a missing text fails here as well.
    const void* nul = std::memchr(start, 0, want - at);
    if (!nul) return false;
    const size_t length = static_cast<size_t>(static_cast<const char*>(nul) - start);
    if (length > kMaxText) return false;
    text = Widen(start, length);
    at += length + 1;
  }
  if (at + 12 > want) return false;  // the type code, three words and a long follow the texts
  m_strVersion = texts[0];
  // Replaces the path that OpenZXQFile was given with the one stored in the file; the two differ
  // if the file was moved or renamed.
  m_strPath = texts[1];
  m_strDescription = texts[2];
  // The numbers follow texts of any length and may lie at any alignment, so they are copied out
  // bytewise.
  std::memcpy(&m_nFileTypeCode, buffer.get() + at, 2);
  std::memcpy(m_anHeaderWords, buffer.get() + at + 2, 6);
  std::memcpy(&m_dwHeaderLong, buffer.get() + at + 8, 4);
  m_dwHeaderLength = static_cast<uint32_t>(at + 12);
  return true;
}

bool CGridModel::ReadGridParameters() {
  if (SeekZXQFile(m_dwHeaderLength) != m_dwHeaderLength) return false;
  BYTE marker = 0;
  DWORD values[3] = {};
  if (!ReadRaw(&marker, 1) || marker != kParameterMarker || !ReadRaw(values, sizeof values)) return false;
  const DWORD cellSize = values[0];
  const DWORD cellsPerSide = values[1];
  const DWORD bytesPerCell = values[2];
  // A different cell size in bytes means the records hold another kind of cell, which this model
  // cannot interpret.
  if (bytesPerCell != GetBytesPerCell()) {
    Log(eTraceError, "Could not open %s.  Expected %d bytes per cell.  Found %d.", Narrow(m_strPath).c_str(),
        static_cast<int>(GetBytesPerCell()), static_cast<int>(bytesPerCell));
    return false;
  }
  // The grid of the file replaces the one of the settings; it must be one this program can hold.
  const uint64_t bytesPerBlock = static_cast<uint64_t>(cellsPerSide) * cellsPerSide * bytesPerCell;
  // A zero would lead to divisions by zero later. The product above is formed in 64 bits because a
  // side of 70000 cells already squares to 4.9 thousand million. Keeping the block side below 2^30
  // lets distances within a block fit an int32_t.
  if (cellSize == 0 || cellSize > kMaxCellSize || cellsPerSide == 0 || cellsPerSide > kMaxCellsPerBlockSide ||
      bytesPerBlock > kMaxBytesPerBlock || static_cast<uint64_t>(cellSize) * cellsPerSide > 0x3FFFFFFF)
    return false;
  m_dwCellSize = cellSize;
  m_dwCellsPerSide = cellsPerSide;
  m_dwBytesPerCell = bytesPerCell;
  m_dwBytesPerBlock = static_cast<uint32_t>(bytesPerBlock);
  m_dwBlockSide = cellSize * cellsPerSide;
  // The section length counts from its marker and depends on the version text, compared character
  // by character: "Version 2.6 " sorts lower and gives 22, the current text gives 42.
  m_dwParameterLength = m_strVersion < Widen(kVersion, sizeof kVersion - 1) ? 22 : 42;
  return true;
}

// Walks the records, which lie end to end, and registers a block for each. A file that ends right
// after the parameters is a valid empty grid.
bool CGridModel::ReadBlockIndex() {
  const uint32_t first = m_dwHeaderLength + m_dwParameterLength;
  const LONGLONG end = GetZXQFileSize();
  if (end < first) return false;
  m_dwEndOfFile = static_cast<uint32_t>(end);
  if (end == first) return true;
  // Nine bytes of head, the marker and two 4-byte coordinates, precede the cells. With 400 bytes
  // of cells and a first record at 101, the next ones start at 510 and 919.
  const uint64_t record = 9ull + m_dwBytesPerBlock;
  for (uint64_t k = 0;; ++k) {
    const uint64_t offset = first + k * record;
    BYTE head[9];
    if (!ReadRawAt(static_cast<LONGLONG>(offset), head, sizeof head) || head[0] != kBlockMarker) return false;
    SGridPoint origin;
    std::memcpy(&origin.x, head + 1, 4);
    std::memcpy(&origin.y, head + 5, 4);
    if (m_blocks.count(BlockKey(origin)) != 0) return false;  // two records for one block
    CCommonBlock* block = CreateBlock(origin, static_cast<uint32_t>(offset), false);
    if (!LoadBlockData(*block)) return false;
    ComputeBlockSummary(*block);
    // The cells were loaded only for the summary. Giving them back at once keeps one block's cells
    // in memory at a time, however large the file is.
    ReturnCellBuffer(std::move(block->m_pCells));
    if (offset + record >= static_cast<uint64_t>(end)) break;
  }
  // CreateBlock set the flag for every block registered here; blocks found in a file do not count
  // as newly created.
  m_bBlockCreated = false;
  return true;
}

void CGridModel::Close() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_hFile) CloseHandle(m_hFile);
  // A write still queued goes through this handle: it stays open for the job (and is handed to
  // the blocks when they go).
  if (m_hWriteFile && m_nOutstanding.load() == 0) {
    CloseHandle(m_hWriteFile);
    m_hWriteFile = nullptr;
  }
  m_hFile = nullptr;
  // A size remembered from the closed file would make LoadBlockData skip asking for the size of
  // the next one.
  m_llFileSizeSeen = 0;
  m_bOpen = false;
  m_strVersion.clear();
  m_strPath.clear();
  m_strDescription.clear();
  m_nFileTypeCode = 0;
  std::fill(std::begin(m_anHeaderWords), std::end(m_anHeaderWords), WORD{0});
  m_dwHeaderLong = 0;
  m_dwHeaderLength = 0;
}

// ---- blocks

const BYTE* CGridModel::NoValueTemplate() {
  if (!m_pTemplate) {
    const uint32_t cells = m_dwCellsPerSide * m_dwCellsPerSide;
    const uint32_t size = GetBytesPerCell();
    m_pTemplate.reset(new BYTE[static_cast<size_t>(cells) * size]);
    for (uint32_t i = 0; i < cells; ++i) FillNoValueCell(m_pTemplate.get() + static_cast<size_t>(i) * size, size);
  }
  return m_pTemplate.get();
}

// With fillTemplate the block is new: it gets no-value cells and a place for its record at the end
// of the file. Without it the block stands for a record already in the file; its cells stay
// unloaded and the end of the file does not move.
CCommonBlock* CGridModel::CreateBlock(SGridPoint origin, uint32_t fileOffset, bool fillTemplate) {
  auto* block = new CCommonBlock(this, origin, fileOffset);
  if (fillTemplate) {
    m_dwBytesPerBlock = m_dwCellsPerSide * m_dwCellsPerSide * GetBytesPerCell();
    block->m_pCells = TakeCellBuffer();
    std::memcpy(block->m_pCells.get(), NoValueTemplate(), m_dwBytesPerBlock);
    block->m_nMainSummary = InitialBlockSummary();
    block->m_bSummaryStale = false;
    // Reserves the record's place, so the next new block lands behind it: an end of 101 and 400
    // bytes of cells move it to 510.
    m_dwEndOfFile += 9 + m_dwBytesPerBlock;
  }
  // Must come before IndexBlock, which sizes its table by the number of blocks in this map.
  m_blocks[BlockKey(origin)] = block;
  IndexBlock(block);
  // Room in the active list for every block, taken when a block is made, so that listing blocks
  // while cells are written allocates nothing.
  if (m_active.capacity() < m_blocks.size()) m_active.reserve(m_blocks.size() * 2);
  m_bBlockCreated = true;
  block->m_bDirty = false;
  return block;
}

bool CGridModel::LoadBlockData(CCommonBlock& block) {
  if (block.m_pCells) return true;
  // A failed read is remembered and not tried again; FlushBlock refuses such a block too, so its
  // record is not overwritten.
  if (block.m_bReadFailed || !m_hFile) return false;
  std::unique_ptr<BYTE[]> cells = TakeCellBuffer();
  const LONGLONG at = static_cast<LONGLONG>(block.m_dwFileOffset) + 9;
  // The file size is asked for again only when this record would reach beyond the size seen so
  // far.
  if (m_llFileSizeSeen < at + m_dwBytesPerBlock) m_llFileSizeSeen = std::max(m_llFileSizeSeen, GetZXQFileSize());
  // Example: cells of 400 bytes starting at 110 in a file of 300 bytes leave 190 to read, and the
  // last 210 are filled from the template.
  const LONGLONG size = m_llFileSizeSeen;
  // A record cut short at the end of the file (the last write did not finish) keeps what it has;
  // the rest of its cells are no-value cells.
  const DWORD available = static_cast<DWORD>(std::clamp<LONGLONG>(size - at, 0, m_dwBytesPerBlock));
  if (available < m_dwBytesPerBlock)
    std::memcpy(cells.get() + available, NoValueTemplate() + available, m_dwBytesPerBlock - available);
  if (available > 0 && !ReadRawAt(at, cells.get(), available)) {
    block.m_bReadFailed = true;
    ReturnCellBuffer(std::move(cells));
    return false;
  }
  block.m_pCells = std::move(cells);
  block.m_bDirty = false;
  return true;
}

// Accepts any position in the block, whereas BlockAt needs the exact origin.
CCommonBlock* CGridModel::GetBlock(SGridPoint position, bool create) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return BlockAt(BlockOrigin(position), create);
}

// Returns the block with its cells loaded and listed as active, or null if it does not exist and
// create is false, or if its record cannot be read. It takes no lock itself, and neither do
// CellForRead and LookUpCellForWrite, which call it.
CCommonBlock* CGridModel::BlockAt(SGridPoint origin, bool create) {
  // Cells are written in runs of one block: the block of the last lookup, still listed with its
  // cells, is the one the map would give.
  CCommonBlock* block = m_pLastBlock;
  if (!block || !(block->m_origin == origin) || !block->m_pCells || !block->m_bListed) {
    if (CCommonBlock* found = IndexedBlock(origin)) {
      block = found;
      if (!LoadBlockData(*block)) return nullptr;
    } else if (create) {
      block = CreateBlock(origin, m_dwEndOfFile, true);
    } else {
      return nullptr;
    }
    // The flag mirrors membership in m_active, so a block is entered once however often it is
    // looked up.
    if (!block->m_bListed) {
      m_active.push_back(block);
      block->m_bListed = true;
    }
    m_pLastBlock = block;
  }
  // Refreshed on the short path as well, so a block in steady use does not count as idle and is
  // not written back in the middle of a run.
  block->m_dwLastAccess = GetCurrentTickCount();
  return block;
}

// A block passed in is used as it is and the origin is then ignored, so callers can keep the
// pointer between calls. Unlike BlockAt this neither lists the block nor touches its access time;
// pinning is what holds its cells in memory.
bool CGridModel::FindBlock(CCommonBlock*& block, SGridPoint origin) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!block) {
    auto it = m_blocks.find(BlockKey(origin));
    if (it == m_blocks.end()) return false;
    block = it->second;
  }
  return LoadBlockData(*block);
}

void CGridModel::ReleaseCellsIfUnused(CCommonBlock& block) {
  TellPendingCells();  // a block told of a change is pinned by the iterator
  // A block with a write to do keeps its cells until the write is queued.
  if (!block.m_bListed && !block.m_bPinned && !block.m_bDirty) ReturnCellBuffer(std::move(block.m_pCells));
}

// The buffer comes with undefined contents and the caller must fill all of it. Spares are kept for
// one block size; when that changes they are dropped.
std::unique_ptr<BYTE[]> CGridModel::TakeCellBuffer() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_dwSpareSize != m_dwBytesPerBlock) {
    m_spareCells.clear();
    m_dwSpareSize = m_dwBytesPerBlock;
  }
  if (m_spareCells.empty()) return std::unique_ptr<BYTE[]>(new BYTE[m_dwBytesPerBlock]);
  std::unique_ptr<BYTE[]> cells = std::move(m_spareCells.back());
  m_spareCells.pop_back();
  return cells;
}

void CGridModel::ReturnCellBuffer(std::unique_ptr<BYTE[]> cells) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // A buffer that is not kept is freed when the parameter goes out of scope.
  if (!cells || m_dwSpareSize != m_dwBytesPerBlock || m_spareCells.size() >= kSpareCellBuffers) return;
  if (m_spareCells.capacity() < kSpareCellBuffers) m_spareCells.reserve(kSpareCellBuffers);
  m_spareCells.push_back(std::move(cells));
}

void CGridModel::PinBlock(CCommonBlock& block) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The count stops at 255 instead of wrapping to zero, which would make a pinned block look free.
  if (block.m_nPinCount < 255) ++block.m_nPinCount;
  block.m_bPinned = true;
}

// The last unpin may release the cells, so pointers into them end with it. An unpin without a
// matching pin is ignored.
void CGridModel::UnpinBlock(CCommonBlock& block) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (block.m_nPinCount == 0) return;
  if (--block.m_nPinCount == 0) {
    block.m_bPinned = false;
    ReleaseCellsIfUnused(block);
  }
}

// The far edges are exclusive, origin plus block side: blocks of side 100 at x = -100 and x = 100
// give -100 and 200. Without blocks all four values are 0x7FFFFFFF.
void CGridModel::GetExtents(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  *minX = *minY = *maxX = *maxY = 0x7FFFFFFF;
  bool first = true;
  for (const auto& [key, block] : m_blocks) {
    const int32_t x = block->m_origin.x, y = block->m_origin.y;
    const auto farX = static_cast<int32_t>(x + static_cast<int64_t>(m_dwBlockSide));
    const auto farY = static_cast<int32_t>(y + static_cast<int64_t>(m_dwBlockSide));
    if (first) {
      *minX = x, *minY = y, *maxX = farX, *maxY = farY;
      first = false;
    }
    *minX = std::min(*minX, x), *minY = std::min(*minY, y);
    *maxX = std::max(*maxX, farX), *maxY = std::max(*maxY, farY);
  }
}

// ---- position arithmetic

SGridPoint CGridModel::BlockOrigin(SGridPoint position) const {
  const auto side = static_cast<int32_t>(m_dwBlockSide);
  return {FloorToMultiple(position.x, side), FloorToMultiple(position.y, side)};
}

SGridPoint CGridModel::CellCentre(SGridPoint position) const {
  const auto s = static_cast<int32_t>(m_dwCellSize);
  // A cell at the top of the grid's range (a block origin a file gives) has its centre beyond
  // it: the point stays in the cell at the range's end.
  const auto centre = [s](int32_t v) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{FloorToMultiple(v, s)} + s / 2, INT32_MAX));
  };
  return {centre(position.x), centre(position.y)};
}

uint32_t CGridModel::CellOffset(SGridPoint position, WORD* column, WORD* row) const {
  return CellOffsetIn(position, BlockOrigin(position), column, row);
}

uint32_t CGridModel::CellOffsetIn(SGridPoint position, SGridPoint origin, WORD* column, WORD* row) const {
  // The position lies in the block: both distances are below the block side (< 2^30).
  const auto i = static_cast<uint32_t>(static_cast<int64_t>(position.x) - origin.x) / m_dwCellSize;
  const auto j = static_cast<uint32_t>(static_cast<int64_t>(position.y) - origin.y) / m_dwCellSize;
  if (column) *column = static_cast<WORD>(i);
  if (row) *row = static_cast<WORD>(j);
  // Cells lie row by row. With cells of 10 units, 10 to a side, position (25, 35) in the block at
  // (0, 0) is column 2, row 3, so cell 32, times the bytes per cell.
  return (i + j * m_dwCellsPerSide) * GetBytesPerCell();
}

// The inverse of CellOffsetIn, for a cell index instead of a byte offset: index 32 with the same
// sizes gives column 2, row 3 and the cell's centre (25, 35).
SGridPoint CGridModel::CellPosition(uint32_t index, SGridPoint origin) const {
  const auto s = static_cast<int32_t>(m_dwCellSize);
  const auto column = static_cast<int32_t>(index % m_dwCellsPerSide);
  const auto row = static_cast<int32_t>(index / m_dwCellsPerSide);
  return {origin.x + column * s + s / 2, origin.y + row * s + s / 2};
}

BYTE* CGridModel::CellAt(CCommonBlock& block, SGridPoint position, WORD* column, WORD* row) const {
  return block.m_pCells.get() + CellOffset(position, column, row);
}

// Uses the last block for its origin alone, so it does not matter whether its cells are still
// loaded. The pointer stays valid because blocks are deleted only in DropBlocks, which clears it.
SGridPoint CGridModel::LookupOrigin(SGridPoint position) const {
  // Within the block of the last lookup its origin is the position's, without dividing.
  if (const CCommonBlock* last = m_pLastBlock) {
    const int64_t dx = static_cast<int64_t>(position.x) - last->m_origin.x;
    const int64_t dy = static_cast<int64_t>(position.y) - last->m_origin.y;
    if (dx >= 0 && dy >= 0 && dx < m_dwBlockSide && dy < m_dwBlockSide) return last->m_origin;
  }
  return BlockOrigin(position);
}

// Null stands for a cell type of the wrong size, a block that does not exist and one that cannot
// be read. The pointer leads into the block's own buffer and lasts only as long as its cells stay
// loaded.
BYTE* CGridModel::CellForRead(SGridPoint position, size_t size) {
  if (size != GetBytesPerCell()) return nullptr;
  const SGridPoint origin = LookupOrigin(position);
  CCommonBlock* block = BlockAt(origin, false);
  return block ? block->m_pCells.get() + CellOffsetIn(position, origin, nullptr, nullptr) : nullptr;
}

// Creates the block if needed, but neither marks it dirty nor records a note; that is left to the
// caller once it has changed the cell. On a wrong size the output parameters are left untouched.
BYTE* CGridModel::LookUpCellForWrite(SGridPoint position, size_t size, CCommonBlock** block, WORD* column, WORD* row) {
  if (size != GetBytesPerCell()) return nullptr;
  const SGridPoint origin = LookupOrigin(position);
  *block = BlockAt(origin, true);
  return *block ? (*block)->m_pCells.get() + CellOffsetIn(position, origin, column, row) : nullptr;
}

void CGridModel::NoteCellWritten(CCommonBlock& block, WORD column, WORD row, BYTE* cell) {
  if (!m_bBatchNotes) {
    NotifyCellChanged(block, column, row, cell);
    return;
  }
  // A batch belongs to one block and has a fixed maximum; a cell of another block or a full batch
  // sends the collected notes first, so listeners get them in the order of writing.
  if (&block != m_pPendingBlock || m_pendingCells.size() >= kPendingCells) {
    TellPendingCells();
    m_pPendingBlock = &block;
  }
  m_pendingCells.push_back({column, row, cell});
}

// Returns the previous mode so that the caller can restore it. Notes are collected only while the
// registry lock is held; otherwise each cell is reported at once.
bool CGridModel::BeginBatchedNotes() {
  const bool previous = m_bBatchNotes;
  // Each listener's lock is held with the registry's, so that what it is told later in the run
  // is what it would have been told cell by cell before anyone looks.
  m_bBatchNotes = IsRenderIteratorRegistryHeld();
  if (m_bBatchNotes && m_pendingCells.capacity() < kPendingCells) m_pendingCells.reserve(kPendingCells);
  return previous;
}

void CGridModel::TellPendingCells() {
  if (m_pendingCells.empty()) return;
  NotifyRenderIteratorsOfCells(this, *m_pPendingBlock, m_pendingCells.data(), m_pendingCells.size());
  m_pendingCells.clear();
}

void CGridModel::NotifyCellChanged(CCommonBlock& block, WORD column, WORD row, BYTE* cell) {
  NotifyRenderIterators(this, block, column, row, cell);
}

void CGridModel::LockRenderIterators() { LockRenderIteratorRegistry(); }
void CGridModel::UnlockRenderIterators() { UnlockRenderIteratorRegistry(); }

// ---- write-back

bool CGridModel::FlushBlock(CCommonBlock& block) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // False means that nothing was queued, either because there is nothing to write or, below,
  // because the limit is reached; FlushAll tells the two apart by testing the block again.
  if (!block.m_bDirty || !block.m_pCells || block.m_bReadFailed || !m_hWriteFile) return false;
  if (g_outstandingWrites.load() >= kMaxOutstandingWrites) return false;
  if (block.m_bSummaryStale) ComputeBlockSummary(block);
  // Set before the job is published: a job may finish at once, and its report must find the write
  // already counted.
  block.SetWriteStatus(CCommonBlock::eQueued);
  BYTE* record = nullptr;
  CThreadedJob* job = CBlockWriteJob::Make(m_hWriteFile, static_cast<LONG>(block.m_dwFileOffset), &block,
                                           9 + m_dwBytesPerBlock, &record);
  record[0] = kBlockMarker;
  std::memcpy(record + 1, &block.m_origin.x, 4);
  std::memcpy(record + 5, &block.m_origin.y, 4);
  // The job gets a copy, so cells can go on changing while the write is queued; such a change
  // marks the block dirty again and leads to another write.
  std::memcpy(record + 9, block.m_pCells.get(), m_dwBytesPerBlock);
  m_publish(job);
  block.m_bDirty = false;
  return true;
}

void CGridModel::FlushIdleBlocks(bool forceSummaries) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  TellPendingCells();
  if (m_active.empty()) return;
  const DWORD now = GetCurrentTickCount();
  // Runs backwards because written blocks are erased from the list on the way.
  for (size_t n = m_active.size(); n-- > 0;) {
    CCommonBlock& block = *m_active[n];
    // The unsigned difference stays right when the tick count wraps: now = 5 and a last access at
    // 0xFFFFFFFB give 10. Requiring eIdle keeps this pass from queueing a second write for a block
    // before the result of the first is collected.
    if (now - block.m_dwLastAccess > kIdleWriteBackMs && block.m_nWriteState == CCommonBlock::eIdle)
      FlushBlock(block);
    else if (forceSummaries && block.m_bSummaryStale && block.m_pCells)
      ComputeBlockSummary(block);
    switch (block.m_nWriteState.load()) {
      case CCommonBlock::eWritten:
        block.m_nWriteState = CCommonBlock::eIdle;
        // Cells changed after the write was queued stay in memory and are written again.
        if (block.m_bDirty) break;
        // Has to be cleared first, because ReleaseCellsIfUnused keeps the cells of a listed block.
        block.m_bListed = false;
        ReleaseCellsIfUnused(block);
        m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(n));
        break;
      case CCommonBlock::eFailed:
        // The block stays listed with its cells and is written again at the next idle pass.
        Log(eTraceError, "Failed to write blocks to ZXQ file!");
        ++m_nFailedWrites;
        block.m_nWriteState = CCommonBlock::eIdle;
        // FlushBlock cleared the flag when it queued the write; without setting it again the
        // changes would count as written.
        block.m_bDirty = true;
        break;
      default: break;
    }
  }
}

bool CGridModel::WaitForWrites(int limit, DWORD timeout) {
  const DWORD start = GetCurrentTickCount();
  // The count decides and the event only shortens the wait: it resets itself and holds one signal,
  // so two writes ending close together may wake the thread once.
  while (m_nOutstanding.load() > limit) {
    if (GetCurrentTickCount() - start >= timeout) return false;
    WaitForObjectsOnProgramTick(1, &m_hWriteDone, 20);
  }
  return true;
}

// Queues every dirty active block, waits for all writes and then collects the results, all within
// one timeout. False means that some block was not written; its changes stay in memory. The lock
// is held throughout, so other users of the grid wait as well.
bool CGridModel::FlushAll() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const DWORD start = GetCurrentTickCount();
  bool timedOut = false;
  for (CCommonBlock* block : m_active) {
    if (!block->m_bListed) continue;
    // Repeats until the block is queued or has nothing that can be written; each failed attempt
    // waits for one outstanding write to end.
    while (block->m_bDirty && !block->m_bReadFailed && block->m_pCells && m_hWriteFile && !FlushBlock(*block)) {
      // The limit of outstanding writes: wait for one to finish.
      const DWORD spent = GetCurrentTickCount() - start;
      if (spent >= kFlushAllTimeoutMs || !WaitForWrites(m_nOutstanding.load() - 1, kFlushAllTimeoutMs - spent)) {
        timedOut = true;
        break;
      }
      if (g_outstandingWrites.load() >= kMaxOutstandingWrites && m_nOutstanding.load() == 0) {
        timedOut = true;  // the writes of other models hold the limit
        break;
      }
    }
    if (timedOut) break;
    block->m_bListed = false;
  }
  Log(eTraceInfo, "Waiting for %d writes to zxq file to complete", m_nOutstanding.load());
  // The final wait gets what the queueing left of the timeout. The comparison prevents an unsigned
  // subtraction from wrapping to a very long wait.
  const DWORD spent = GetCurrentTickCount() - start;
  if (timedOut || !WaitForWrites(0, spent < kFlushAllTimeoutMs ? kFlushAllTimeoutMs - spent : 0)) {
    Log(eTraceError, "Timed out waiting for writes to zxq file to complete");
    int unwritten = 0;
    for (CCommonBlock* block : m_active)
      if (block->m_bDirty || block->m_nWriteState == CCommonBlock::eQueued) ++unwritten;
    Log(eTraceError, "%d blocks of %s were not written", unwritten, Narrow(m_strPath).c_str());
    return false;
  }
  bool allWritten = true;
  for (CCommonBlock* block : m_active) {
    if (block->m_nWriteState == CCommonBlock::eFailed) {
      Log(eTraceError, "Failed to write blocks to ZXQ file!");
      ++m_nFailedWrites;
      allWritten = false;
      // Marked before the release below, which then keeps the cells; they are the only copy of
      // what the failed write should have stored.
      block->m_bDirty = true;
    }
    block->m_nWriteState = CCommonBlock::eIdle;
    block->m_bListed = false;
    ReleaseCellsIfUnused(*block);
  }
  m_active.clear();
  return allWritten;
}
