#include "NavigationEngineLib/avoidance/AvoidanceZoneReaderThread.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaders.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "settings/schema/DisplayUnits.h"

namespace {

constexpr int kZoneSetKind = 5;
constexpr uint32_t kDxfBufferSize = 4096;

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
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

uint32_t LineworkStatusCode(int status) {
  switch (status) {
    case LWKReadError::eFileInvalid: return kZoneBadFile;
    case LWKReadError::eReadAborted: return kZoneReadAborted;
    case LWKReadError::eOutOfMemory: return kZoneOutOfMemory;
    case LWKReadError::eUnsupportedEntityType: return kZoneBadRecord;
    default: return kZoneOtherLineworkError;
  }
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
  auto* thread = static_cast<CAvoidanceZoneReaderThread*>(user);
  if (!thread->IsStopRequested()) {
    std::this_thread::yield();
    thread->WaitAndProcessMessages(0);
    return 0;
  }
  Log("DXFFileReader: CheckForAbortCallback - thread told to die.");
  return 1;
}

void CAvoidanceZoneReaderThread::LoadZoneFiles() {
  m_pZones = std::make_shared<CAvoidanceZoneEntities>(CIntegerSpace(), m_bDesignFilesIncluded ? 1 : 0,
                                                      m_options.m_bMemoryTestMode);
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
  Log("AvoidanceZoneReaderThread: Loading JXL %s", path.c_str());
  CGraphicalEntityStore store(kZoneSetKind, false);
  HRESULT hr = S_OK;
  CStoragePtr storage(OpenStructuredStorage(path, &hr));
  if (!storage) {
    Log("AvoidanceZoneReaderThread: JXL OpenStorage(%s) failed: %x", path.c_str(), static_cast<unsigned>(hr));
    return kZoneReadFailure;
  }
  CLineworkContainerHeader header;
  {
    std::unique_ptr<CSimpleStream> headerStream(storage->OpenHeaderStream(&hr));
    if (!headerStream) {
      Log("AvoidanceZoneReaderThread: JXL CSimpleStorage::OpenHeader() failed: %x", static_cast<unsigned>(hr));
      return kZoneBadHeader;
    }
    if (!ReadLineworkHeader(*headerStream, &header)) {
      Log("AvoidanceZoneReaderThread: JXL ReadLineworkHeader() failed");
      return kZoneBadHeader;
    }
  }
  const bool serviceLines = (header.m_nFlags & CLineworkContainerHeader::kHasServiceLines) != 0;
  double radius = 0;
  if (serviceLines) {
    radius = header.m_dValue;
    // Written so that a radius that is not a number fails too.
    if (!(radius >= kMinimumRadius && radius <= kMaximumRadius)) {
      Log("AvoidanceZoneReaderThread: Invalid avoidance linework radius (%g m) from %s header stream", radius,
          path.c_str());
      return kZoneBadHeader;
    }
  }
  std::unique_ptr<CSimpleStream> stream(storage->OpenStream(CPageKey{0, 0, 0, ePageAvoidance, 0}, &hr));
  if (!stream) {
    Log("AvoidanceZoneReaderThread: JXL OpenStream(%s) failed: %x", path.c_str(), static_cast<unsigned>(hr));
    return static_cast<uint32_t>(hr);
  }
  CAvoidanceZoneLWKReader reader(store, serviceLines);
  const int status = reader.ReadLinework(*stream, [this] {
    WaitAndProcessMessages(0);
    return IsStopRequested() ? LWKReadError::eReadAborted : 0;
  });
  if (status != LWKReadError::eNoError) {
    Log("AvoidanceZoneReaderThread: JXL Read(%s) failed: %d = %s", path.c_str(), status,
        GetEntityReadStatusText(status));
    return LineworkStatusCode(status);
  }
  if (!m_pZones->MoveToIntegerSpace(reader.GetIntegerSpace())) {
    Log("AvoidanceZoneReaderThread: Load of files failed at file %s as Site Extents exceeded.", path.c_str());
    return kZoneSiteExtents;
  }
  stream.reset();
  return BuildZones(*m_pZones, store, m_nCounter, radius, true, true);
}

uint32_t CAvoidanceZoneReaderThread::LoadDxfZoneFile(const std::string& path) {
  Log("AvoidanceZoneReaderThread: Loading DXF %s", path.c_str());
  CGraphicalEntityStore store(kZoneSetKind, false);
  m_pDxfReader = std::make_unique<CAvoidanceZoneInputReader>(store, path.c_str(), kDxfBufferSize);
  m_pDxfReader->SetDistanceUnits(GetDistanceUnits());
  m_pDxfReader->SetProgressCallback(&CheckForAbortCallback, this, false);
  uint32_t code = m_pDxfReader->ReadDrawingFile();
  if (code != 0) {
    Log("AvoidanceZoneReaderThread: DXF Read(%s) failed: 0x%08lx = %s", path.c_str(),
        static_cast<unsigned long>(code), GetReadErrorText(code));
  } else if (!m_pZones->MoveToIntegerSpace(m_pDxfReader->GetIntegerSpace())) {
    Log("AvoidanceZoneReaderThread: Load of files failed at file %s as Site Extents exceeded.", path.c_str());
    code = kZoneSiteExtents;
  } else {
    code = BuildZones(*m_pZones, store, m_nCounter, 0, true, false);
  }
  m_pDxfReader.reset();
  return code;
}

void CAvoidanceZoneReaderThread::Finish(const std::string& path, uint32_t code) {
  if (code == 0) {
    m_vecLoaded.push_back(path);
    return;
  }
  m_vecFailed.push_back(path);
  if (!IsStopRequested()) ReportZoneFileError(path, code);
}

void CAvoidanceZoneReaderThread::ReportZoneFileError(const std::string& path, uint32_t code) {
  UINT textId = kErrorString;
  if (code == kZoneBadRecord) textId = kUnsupportedString;
  if (code == kZoneOutOfMemory) textId = kOutOfMemoryString;
  if (code == kZoneSiteExtents) textId = kSiteLimitsString;
  std::string text = FormatString1(LoadResourceString(textId), path);
  const bool inRoot = SameFolder(GetFolderOfPath(path), GetRootFolder() + "\\");
  text += "\r\n";
  text += LoadResourceString(inRoot ? kShutdownString : kUnloadString);
  const LONG id = inRoot ? kShutdownBoxId : kUnloadDesignBoxId;
  if (!m_options.m_messageBox) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
               "AvoidanceZoneReaderThread: no owner for the message box %d: %s", int(id), text.c_str());
    return;
  }
  m_options.m_messageBox(LoadResourceString(kTitleString), text, LoadResourceString(kContactString), id);
}
