#include "devices/iomanager/PlaybackThread.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/FindFile.h"
#include "host/kernel/Event.h"

namespace {

constexpr int kRestartMachinePositionsChange = 6;

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// A design folder name comes from the settings: only a single path component is taken, so the
// search stays inside the root folder.
bool IsSinglePathComponent(const std::string& name) {
  return name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

CPlaybackThread::CPlaybackThread(HANDLE startEvent, std::function<std::string()> designFolderName)
    : CSubscribingObject(startEvent),
      m_hLoaded(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_designFolderName(std::move(designFolderName)) {}

CPlaybackThread::~CPlaybackThread() {
  if (m_hLoaded) {
    ResetEvent(m_hLoaded);
    CloseHandle(m_hLoaded);
  }
}

void CPlaybackThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  if (static_cast<int>(payload->m_Event) == kRestartMachinePositionsChange) LoadPlaybackFile();
}

bool PlaybackFolder(const std::string& designFolderName, std::string* folder) {
  *folder = GetRootFolder();
  if (designFolderName.empty()) return true;
  if (!IsSinglePathComponent(designFolderName)) {
    WriteTraceIfEnabled(Trace(eTraceWarning), "Playback: design folder name '%s' is not a folder name - ignored",
                        designFolderName.c_str());
    folder->clear();
    return false;
  }
  *folder += "\\" + designFolderName;
  return true;
}

std::string CPlaybackThread::FindPlaybackFile() const {
  std::string folder;
  if (!PlaybackFolder(m_designFolderName ? m_designFolderName() : std::string(), &folder)) return std::string();
  folder += "\\";
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((folder + "*.can").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return std::string();
  FindClose(find);
  return folder + found.cFileName;
}

void CPlaybackThread::LoadPlaybackFile() {
  ResetEvent(m_hLoaded);
  m_pFile.reset();
  const std::string path = FindPlaybackFile();
  m_bLoadFailed = true;
  if (!path.empty()) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "Found playback file: %s", path.c_str());
    m_pFile = std::make_unique<CCANPlaybackFile>();
    m_bLoadFailed = !m_pFile->Load(path);
  }
  if (m_bLoadFailed) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "Failed to load playback file: %s", path.c_str());
    return;
  }
  m_dwPlaybackStart = GetCurrentTickCount();
  SetEvent(m_hLoaded);
}

void CPlaybackThread::RunPass() {
  if (!m_pFile || m_bLoadFailed) return;
  CCANFrame frame;
  bool received = false;
  while (!IsStopRequested() && m_pFile->GetNext(GetCurrentTickCount() - m_dwPlaybackStart, &frame, &received)) {
    if (received) (new CMessage<CCANFrame>(MakePooled<CCANFrame>(frame)))->Publish();
  }
  if (m_pFile->IsAtEnd()) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "CAN Playback restarted");
    m_dwPlaybackStart = GetCurrentTickCount();
    m_pFile->Rewind();
  }
}

void CPlaybackThread::ThreadBody() {
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kPassWaitMs);
    RunPass();
  }
}
