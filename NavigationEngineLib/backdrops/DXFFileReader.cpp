/*
 * Reads the files of one backdrop through the DXF parser into a single entity store and hands the
 * result on in one bus message. ReadFiles holds the store and the memory charge and drops the
 * store at the first failing file, which also ends its loop. ReadFile runs the parser, which calls
 * back into CheckForAbortCallback, so a stop request comes back as the parser's return code. The
 * out-of-memory flag stays set once raised and turns kAborted from a silent stop into a reported
 * failure.
 */
#include "NavigationEngineLib/backdrops/DXFFileReader.h"

#include <atomic>
#include <new>
#include <thread>

#include "NavigationEngineLib/backdrops/DXFEntities.h"
#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "settings/schema/DisplayUnits.h"

namespace {

// The backdrop message boxes, by kind: title, file error text, out-of-memory text.
struct SBackdropBox {
  UINT m_nTitle;
  UINT m_nFileError;
  UINT m_nOutOfMemory;
};
// Indexed by the backdrop kind, so the rows must keep the order kGlobal (0), kLocal (1).
constexpr SBackdropBox kBoxes[] = {
    {1995, 1623, 1624},  // "Error Loading Site Map File"
    {1996, 1625, 1626},  // "Error Loading Background Plan File"
};
constexpr UINT kPressOk = 20509;  // "Press OK to continue."

// The parser's progress check runs once a group; the queue is served every this many checks.
constexpr uint32_t kChecksPerDispatch = 256;

// Starts at 1 because 0 in a record means that no reader made it.
std::atomic<uint64_t> s_nNextReaderId{1};

template <typename... T>
void Log(ETraceLevel level, const char* format, T... arguments) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), level}, format, arguments...);
}

}  // namespace

// Relaxed order is enough for the identifier: fetch_add alone makes it unique, and no other data
// is published through the counter.
CDXFFileReader::CDXFFileReader(std::vector<std::string> files, int kind, BackdropMessageBoxRequest messageBox,
                               HANDLE startEvent)
    : CThreadedModule(startEvent),
      m_vecFiles(std::move(files)),
      m_nKind(kind),
      m_messageBox(std::move(messageBox)),
      m_nReaderId(s_nNextReaderId.fetch_add(1, std::memory_order_relaxed)) {}

// The thread must be over before the members go, because a read in progress uses the parser, the
// file list and the callback.
CDXFFileReader::~CDXFFileReader() {
  EndThreadBeforeDestruction();
  Log(eTraceInfo, "DXFFileReader Thread destroyed");
}

void CDXFFileReader::OnFastSystemShutdown(DWORD startTick) {
  // The thread is suspended: closing the reader's file is all that is left to do.
  m_pReader.reset();
  CThreadedModule::OnFastSystemShutdown(startTick);
}

int CDXFFileReader::CheckForAbortCallback(void* user, uint64_t) {
  auto* thread = static_cast<CDXFFileReader*>(user);
  if (!thread->IsStopRequested()) {
    // Served at checks 256, 512 and so on, counted across all files of the reader. A stop that
    // arrives while the queue is served takes effect at the next check, as this one still returns
    // 0.
    if (++thread->m_nChecks % kChecksPerDispatch == 0) {
      std::this_thread::yield();
      thread->WaitAndProcessMessages(0);
    }
    return 0;
  }
  Log(eTraceInfo, "DXFFileReader: CheckForAbortCallback - thread told to die.");
  return 1;
}

// The parser's own codes fall to the default text, so the hexadecimal code logged beside it is
// what tells them apart.
const char* CDXFFileReader::GetErrorText(uint32_t code, bool outOfMemory) {
  switch (code) {
    case kAborted: return outOfMemory ? "Out of memory" : "Read aborted";
    case kReadFailure: return "Read failure";
    case kEndOfFile: return "End of file";
    case kBadRecord: return "Bad record";
    case kBadFile: return "Bad file";
    default: return "Unknown Error";
  }
}

uint32_t CDXFFileReader::ReadFile(const std::string& file, CGraphicalEntityStore& store, CDesignMemoryCharge& charge,
                                  CIntegerSpace& space) {
  m_strCurrentFile = file;
  // Closes the previous file first; the assignment below would otherwise build the new parser
  // while the old one still existed.
  m_pReader.reset();
  uint32_t code = 0;
  try {
    m_pReader = std::make_unique<Plimvar::CKelvorDrawingDXFReader>(store, file.c_str(), kBufferSize);
    m_pReader->SetDistanceUnits(GetDistanceUnits());
    m_pReader->SetProgressCallback(&CheckForAbortCallback, this, false);
    code = m_pReader->ReadDrawingFile();
    space = m_pReader->GetIntegerSpace();
    // The parser can also run out of memory without throwing, so its flag is checked besides the
    // exception.
    if (m_pReader->IsOutOfMemory()) m_bOutOfMemory = true;
  } catch (const std::bad_alloc&) {
    // If the constructor threw, m_pReader is null and code is still 0; the return on this flag
    // keeps the charge from being taken through a null pointer.
    m_bOutOfMemory = true;
  }
  // Running out of memory is reported as a stopped read that says why.
  if (m_bOutOfMemory) return kAborted;
  // Taken on success only. After a failure the charge stays with the parser and goes when that is
  // reset.
  if (code == 0) m_pReader->TakeEntityCharge(charge);
  return code;
}

// An empty file list is no error: no store is made, the loop is skipped and a record without a
// store is published.
std::shared_ptr<const CDXFEntities> CDXFFileReader::ReadFiles() {
  std::shared_ptr<CGraphicalEntityStore> store;
  CDesignMemoryCharge charge;
  CIntegerSpace space;
  try {
    if (!m_vecFiles.empty()) store = std::make_shared<CGraphicalEntityStore>(m_nKind, false);
  } catch (const std::bad_alloc&) {
    m_bOutOfMemory = true;
    ReportError(kAborted);
  }
  for (size_t i = 0; store && i < m_vecFiles.size(); ++i) {
    const uint32_t code = ReadFile(m_vecFiles[i], *store, charge, space);
    if (code == 0) continue;
    ReportError(code);
    // The parser was given a reference to the store, so it goes before the store does.
    m_pReader.reset();
    store.reset();
    // Only a stop request leaves here without a message. Other failures, memory included, go on to
    // publish a record whose store is null.
    if (code == kAborted && !m_bOutOfMemory) {
      LogThreadTimes();
      return nullptr;
    }
  }
  std::shared_ptr<CDXFEntities> record;
  try {
    record = std::make_shared<CDXFEntities>(store, m_nKind, space, m_nReaderId);
    // Moved in before publishing, since other threads may read the record from then on.
    record->m_charge.Absorb(charge);
    (new CMessage<CDXFEntities>(std::shared_ptr<const CDXFEntities>(record)))->Publish();
  } catch (const std::bad_alloc&) {
    Log(eTraceWarning, "DXFFileReader: Can't create DXF Entity message");
  }
  m_pReader.reset();
  LogThreadTimes();
  return record;
}

void CDXFFileReader::ReportError(uint32_t code) {
  Log(eTraceWarning, "DXFFileReader: Error reading file: %s (0x%x)", GetErrorText(code, m_bOutOfMemory),
      static_cast<unsigned>(code));
  if (code == kAborted && !m_bOutOfMemory) return;
  // Also keeps the index into kBoxes within its two rows.
  if (m_nKind != CDXFEntities::kGlobal && m_nKind != CDXFEntities::kLocal) return;
  const SBackdropBox& box = kBoxes[m_nKind];
  const std::string title = LoadResourceString(box.m_nTitle);
  const std::string text = LoadResourceString(m_bOutOfMemory ? box.m_nOutOfMemory : box.m_nFileError);
  // Calling an empty std::function would throw, so the texts go to the log instead.
  if (!m_messageBox) {
    Log(eTraceWarning, "DXFFileReader: no owner for the message box: %s: %s", title.c_str(), text.c_str());
    return;
  }
  m_messageBox(title, text, LoadResourceString(kPressOk), 0);
}

// Logs nothing when the usage cannot be had. The name shown is that of the last file started, and
// times are padded to six digits, 42 ms as 000042.
void CDXFFileReader::LogThreadTimes() {
  DWORD userTotal = 0, userDelta = 0, kernelTotal = 0, kernelDelta = 0;
  if (!GetThreadUsage(&userTotal, &userDelta, &kernelTotal, &kernelDelta)) return;
  Log(eTraceInfo, "%s backdrop reader (%s) thread usage time was User:%06lu msecs, Kernel:%06lu msecs",
      m_nKind == CDXFEntities::kGlobal ? "Global" : "Local", m_strCurrentFile.c_str(),
      static_cast<unsigned long>(userTotal), static_cast<unsigned long>(kernelTotal));
}
