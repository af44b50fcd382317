/*
 * Reads the linework files and then the DXF files, one after another, into a single zone set and
 * publishes it when the last one is done. Each file yields a code, zero for success, which Finish
 * turns into an entry in the loaded or failed list and, if needed, a message to the operator. Stop
 * requests are polled between files and, through callbacks given to the readers, within them; the
 * same callbacks keep the thread's messages moving during a long read.
 */
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaderThread.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaders.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "settings/schema/DisplayUnits.h"

namespace {

constexpr UINT kTitleString = 2048;        // "Error Loading Avoidance Zone Files"
constexpr UINT kContactString = 1392;      // "Contact your site manager immediately."
constexpr UINT kErrorString = 5312;        // "Error loading Avoidance Zone file %1."
constexpr UINT kOutOfMemoryString = 5313;  // "Out of memory loading Avoidance Zone file %1."
constexpr UINT kSiteLimitsString = 5314;   // "Site limits exceeded while loading Avoidance Zone file %1."
constexpr UINT kUnsupportedString = 5315;  // "Unsupported data encountered while loading Avoidance Zone file %1."
constexpr UINT kShutdownString = 5316;     // "The system will be shut down."
constexpr UINT kUnloadString = 5317;       // "The design will be unloaded."

template <typename... T>
void Log(const char* format, T... arguments) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, arguments...);
}

// The path up to and including its last backslash; empty without one.
std::string GetFolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Program paths resolve without regard to case, as the host finds them.
bool SameFolder(const std::string& a, const std::string& b) {
  // The size test comes first because std::equal reads as many characters from b as a has. The
  // parameters are unsigned because tolower is undefined for negative values, which plain char can
  // give for non-ASCII letters.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

CAvoidanceZoneReaderThread::CAvoidanceZoneReaderThread(std::vector<std::string> jxlPaths,
                                                       std::vector<std::string> dxfPaths, bool designFilesIncluded,
                                                       CAvoidanceZoneReaderOptions options, HANDLE startEvent)
    : CThreadedModule(startEvent),
      m_vecJxl(std::move(jxlPaths)),
      m_vecDxf(std::move(dxfPaths)),
      m_bDesignFilesIncluded(designFilesIncluded),
      m_options(std::move(options)) {}

CAvoidanceZoneReaderThread::~CAvoidanceZoneReaderThread() { Log("CAvoidanceZoneReaderThread destroyed"); }

void CAvoidanceZoneReaderThread::OnFastSystemShutdown(DWORD startTick) {
  // The thread is suspended: closing the reader's file is all that is left to do.
  m_pDxfReader.reset();
  CThreadedModule::OnFastSystemShutdown(startTick);
}

int CAvoidanceZoneReaderThread::CheckForAbortCallback(void* user, uint64_t) {
  // The user pointer is the thread object that LoadDxfZoneFile passes along with this function.
  auto* thread = static_cast<CAvoidanceZoneReaderThread*>(user);
  if (!thread->IsStopRequested()) {
    std::this_thread::yield();
    // The stop flag was tested before this dispatch, so a stop that arrives during it is answered
    // at the next call.
    thread->WaitAndProcessMessages(0);
    return 0;
  }
  Log("DXFFileReader: CheckForAbortCallback - thread told to die.");
  return 1;
}

void CAvoidanceZoneReaderThread::LoadZoneFiles() {
  m_pZones = std::make_shared<CAvoidanceZoneEntities>(CIntegerSpace(), m_bDesignFilesIncluded ? 1 : 0,
                                                      m_options.m_bMemoryTestMode);
  // With zones disabled no file is read, but the empty set is still published.
  if (m_options.m_bZonesEnabled) {
    LoadLineworkZoneFiles();
    if (IsStopRequested()) return;
    LoadDxfZoneFiles();
    if (IsStopRequested()) return;
  }
  (new CMessage<CAvoidanceZoneEntities>(std::shared_ptr<const CAvoidanceZoneEntities>(m_pZones)))->Publish();
  DWORD userTotal = 0, userDelta = 0, kernelTotal = 0, kernelDelta = 0;
  if (GetThreadUsage(&userTotal, &userDelta, &kernelTotal, &kernelDelta))
    Log("AvoidZoneReaderThread: Loaded %d (from %d) JXL and %d (from %d) DXF files. Thread usage time was "
        "User:%06lu msecs, Kernel:%06lu msecs",
        int(m_nJxlProcessed), int(m_vecJxl.size()), int(m_nDxfProcessed), int(m_vecDxf.size()),
        static_cast<unsigned long>(userTotal), static_cast<unsigned long>(kernelTotal));
}

void CAvoidanceZoneReaderThread::LoadLineworkZoneFiles() {
  m_nJxlProcessed = 0;
  if (IsStopRequested()) return;
  for (const std::string& path : m_vecJxl) {
    // The file is read before Finish runs. A read cut short by a stop still passes through Finish,
    // and the test below then ends the loop.
    Finish(path, LoadLineworkZoneFile(path));
    ++m_nJxlProcessed;
    if (IsStopRequested()) return;
  }
}

void CAvoidanceZoneReaderThread::LoadDxfZoneFiles() {
  m_nDxfProcessed = 0;
  if (IsStopRequested()) return;
  for (const std::string& path : m_vecDxf) {
    Finish(path, LoadDxfZoneFile(path));
    ++m_nDxfProcessed;
    if (IsStopRequested()) return;
  }
}

uint32_t CAvoidanceZoneReaderThread::LoadLineworkZoneFile(const std::string& path) {
  // A non-zero result from the callback ends the read. Messages are dispatched before the flag is
  // tested, so a stop that arrives with them takes effect at once. The counter is shared with the
  // DXF files and runs on from file to file.
  return LoadLineworkZones(path, *m_pZones, m_nCounter, [this] {
    WaitAndProcessMessages(0);
    return IsStopRequested() ? LWKReadError::eReadAborted : 0;
  });
}

uint32_t CAvoidanceZoneReaderThread::LoadDxfZoneFile(const std::string& path) {
  // The reader is kept in m_pDxfReader rather than in a local, so that OnFastSystemShutdown can
  // close its file while this thread is suspended in the middle of a read.
  return LoadDxfZones(path, *m_pZones, m_nCounter, GetDistanceUnits(), &CheckForAbortCallback, this, &m_pDxfReader);
}

void CAvoidanceZoneReaderThread::Finish(const std::string& path, uint32_t code) {
  if (code == 0) {
    m_vecLoaded.push_back(path);
    return;
  }
  m_vecFailed.push_back(path);
  // Once a stop is requested the failure may be no more than the abort itself, so the file is
  // listed but the operator is not told.
  if (!IsStopRequested()) ReportZoneFileError(path, code);
}

void CAvoidanceZoneReaderThread::ReportZoneFileError(const std::string& path, uint32_t code) {
  // Codes not matched below keep this general text.
  UINT textId = kErrorString;
  if (code == kZoneBadRecord) textId = kUnsupportedString;
  if (code == kZoneOutOfMemory) textId = kOutOfMemoryString;
  if (code == kZoneSiteExtents) textId = kSiteLimitsString;
  std::string text = FormatString1(LoadResourceString(textId), path);
  // GetFolderOfPath keeps the last backslash, so the root gets one too. With the root C:\Prog,
  // C:\Prog\a.avoid.dxf is in it, while C:\Prog\Designs\a.avoid.dxf is not and leads to the unload
  // text and box.
  const bool inRoot = SameFolder(GetFolderOfPath(path), GetRootFolder() + "\\");
  text += "\r\n";
  text += LoadResourceString(inRoot ? kShutdownString : kUnloadString);
  const LONG id = inRoot ? kShutdownBoxId : kUnloadDesignBoxId;
  // Calling an empty std::function would throw, so without an owner the text goes to the trace.
  if (!m_options.m_messageBox) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
               "AvoidanceZoneReaderThread: no owner for the message box %d: %s", int(id), text.c_str());
    return;
  }
  m_options.m_messageBox(LoadResourceString(kTitleString), text, LoadResourceString(kContactString), id);
}
