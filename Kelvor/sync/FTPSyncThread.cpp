#include "Kelvor/sync/FTPSyncThread.h"

#include <algorithm>
#include <ctime>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/sync/FTPSyncMessages.h"
#include "Kelvor/sync/FTPTrace.h"
#include "Kelvor/sync/SyncTree.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/file/FileSystem.h"
#include "host/file/FindFile.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "settings/schema/ProgramFacts.h"

namespace FTP {

namespace {

constexpr char kArchiveFolderName[] = ".WQXSync-Archive";

void RollProgramLog() {
  HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  auto* settings = new CProgramLogSettingsMessage;
  settings->m_bForceArchive = true;
  settings->m_hCompletionEvent = done;
  (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();
  // Once the writer has set it, it is done with the event; after a time-out it may still set it,
  // so then the event stays open for the process.
  if (WaitForSingleObject(done, CFTPSyncThread::kLogRollTimeoutMs) == WAIT_OBJECT_0) CloseHandle(done);
}

void NotifyCoverageTarget() {
  using CChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  const WORD target = ReadUShort(ESection::eCoverage, regid::Coverage::CoverageTargetKZQ);
  (new CMessage<CChange>(new CChange{static_cast<EDeviceConfigurationChangeEvent>(1), target}))->Publish();
}

CSyncRunServices WithDefaults(CSyncRunServices services) {
  if (!services.m_fnReadSettings) services.m_fnReadSettings = ReadSyncRunSettings;
  if (!services.m_fnIsLinkUp) services.m_fnIsLinkUp = [] { return IsRemoteAccessConnected(); };
  if (!services.m_fnRollLog) services.m_fnRollLog = RollProgramLog;
  if (!services.m_fnLoadedDesignFile)
    services.m_fnLoadedDesignFile = [] {
      return HasSettingsEntry(ESection::eNavigation, regid::Navigation::LoadedFile)
                 ? ReadString(ESection::eNavigation, regid::Navigation::LoadedFile)
                 : std::string();
    };
  if (!services.m_fnRequestDesignUnload)
    services.m_fnRequestDesignUnload = [] {
      PublishTrackedNotification(kUnloadDesignForSync, 0, CFTPSyncThread::kDesignUnloadTimeoutMs);
    };
  if (!services.m_fnSetLastDesign)
    services.m_fnSetLastDesign = [](const std::string& file) {
      WriteString(ESection::eLastDesign, regid::LastDesign::File, file);
    };
  if (!services.m_fnTerrainMode)
    services.m_fnTerrainMode = [] { return ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode); };
  if (!services.m_fnSetTerrainMode)
    services.m_fnSetTerrainMode = [](BYTE mode) {
      WriteByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode, mode);
      NotifyCoverageTarget();
    };
  return services;
}

// The folder name of a design file: the last path component before the file name.
std::string DesignFolderOf(const std::string& file) {
  std::string text = file;
  size_t slash = text.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  text.erase(slash);
  slash = text.find_last_of("\\/");
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct ArchiveFile {
  std::string m_strPath;
  uint64_t m_nSize;
  uint64_t m_nWriteTime;
};

void CollectArchiveFiles(const std::string& folder, std::vector<ArchiveFile>* files) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectArchiveFiles(path, files);
      continue;
    }
    files->push_back({path, (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                      (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime});
  } while (FindNextFile(find, &data));
  FindClose(find);
}

void RemoveEmptyFolders(const std::string& folder) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name != "." && name != ".." && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        RemoveEmptyFolders(folder + "\\" + name);
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  RemoveDirectory(folder.c_str());
}

std::string ModifyTimeText(uint64_t fileTime) {
  // 100 ns since 1601 to seconds since 1970, written in the local time of the machine.
  const std::time_t seconds = static_cast<std::time_t>(fileTime / 10000000ULL - 11644473600ULL);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::strftime(text, sizeof text, "%x %X", &local);
  return text;
}

}  // namespace

std::vector<BYTE> PasswordScrambleKey() {
  // The key is a setting of the installation; a value that is not a "hex:" blob falls back to
  // the default, so a damaged setting never leaves the password unscrambled.
  namespace MA = regid::MachineApplication;
  CRegistryBlob blob = CRegistryBlob::FromText(ReadString(ESection::eMachineApplication, MA::PasswordScrambleKey));
  if (blob.GetSize() == 0) blob = CRegistryBlob::FromText("hex:5a17c38e2174b90de6429f386bd015a7");
  return std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize());
}

size_t XorScramble(BYTE* buffer, size_t length, const BYTE* key, size_t keyLength) {
  if (!buffer || !length || !key || !keyLength) return 0;
  for (size_t i = 0; i < length; ++i) buffer[i] ^= key[i % keyLength];
  return length % keyLength;
}

void XorScramble(std::vector<BYTE>& data) {
  const std::vector<BYTE> key = PasswordScrambleKey();
  XorScramble(data.data(), data.size(), key.data(), key.size());
}

CSyncRunSettings ReadSyncRunSettings() {
  namespace MA = regid::MachineApplication;
  const ESection section = ESection::eMachineApplication;
  CSyncRunSettings settings;
  COpenControlArgs& args = settings.m_Args;
  args.m_strHost = ReadString(section, MA::WQXSyncHostname);
  args.m_nPort = ReadUShort(section, MA::WQXSyncPort);
  args.m_strOrganisation = ReadString(section, MA::WQXSyncOrganisation);
  args.m_strFilespace = ReadString(section, MA::WQXSyncFilespace);
  args.m_strWorkGroup = ReadString(section, MA::WQXSyncWorkGroupFolder);
  if (!args.m_strWorkGroup.empty() && args.m_strWorkGroup[0] == '/') args.m_strWorkGroup.erase(0, 1);
  args.m_strMachineName = ReadString(section, MA::MachineName);
  args.m_strUser = GetControlBoxModelName(GetBrandCode()) + "-" + GetSerialNumber();
  if (CKelvorRegKey* key = GetSectionKey(section)) {
    const CRegistryBlob blob = key->GetBlob(MA::WQXSyncPassword);
    if (blob.GetSize() > 0) {
      std::vector<BYTE> bytes(blob.GetData(), blob.GetData() + blob.GetSize());
      XorScramble(bytes);
      args.m_strPassword.assign(bytes.begin(), bytes.end());
    }
  }
  settings.m_strLocalRoot = GetRootFolder();
  if (settings.m_strLocalRoot.empty() || settings.m_strLocalRoot.back() != '\\') settings.m_strLocalRoot += '\\';
  if (CKelvorRegKey* key = GetSectionKey(section); key && key->FindEntry(MA::WQXSyncMaxArchiveData))
    settings.m_lMaxArchiveBytes = key->GetLong(MA::WQXSyncMaxArchiveData);
  return settings;
}

void TrimSyncArchive(const std::string& folder, LONG limit) {
  std::vector<ArchiveFile> files;
  CollectArchiveFiles(folder, &files);
  std::sort(files.begin(), files.end(),
            [](const ArchiveFile& a, const ArchiveFile& b) { return a.m_nWriteTime > b.m_nWriteTime; });
  uint64_t total = 0;
  bool removing = false;
  for (const ArchiveFile& file : files) {
    total += file.m_nSize;
    // A negative limit is no limit: the archive is kept whole.
    if (limit >= 0 && total > static_cast<uint64_t>(limit)) removing = true;
    const std::string when = ModifyTimeText(file.m_nWriteTime);
    if (!removing) {
      WQX_TRACE(eTraceDebug, "WQXSync: Keeping file %s, Total So Far %d, File Size %d, Modify time %s",
                file.m_strPath.c_str(), static_cast<int>(total), static_cast<int>(file.m_nSize), when.c_str());
      continue;
    }
    WQX_TRACE(eTraceDebug, "WQXSync: Removing file %s, Total So Far %d, File Size %d, Modify time %s",
              file.m_strPath.c_str(), static_cast<int>(total), static_cast<int>(file.m_nSize), when.c_str());
    UpdateProgress(eDeletingLocalFile, file.m_strPath, 0, 0, 0);
    DeleteFile(file.m_strPath.c_str());
  }
  RemoveEmptyFolders(folder);
}

CFTPSyncThread::CFTPSyncThread(Event& connection, std::atomic<DWORD>* lastActivity, HANDLE designUnloaded,
                               CSyncRunServices services)
    : CThreadedModule(nullptr),
      m_Connection(connection),
      m_pLastActivity(lastActivity),
      m_hDesignUnloaded(designUnloaded),
      m_Services(WithDefaults(std::move(services))) {}

CFTPSyncThread::~CFTPSyncThread() { EndThreadBeforeDestruction(); }

void CFTPSyncThread::RecordActivity() { m_pLastActivity->store(GetCurrentTickCount()); }

void CFTPSyncThread::ThreadBody() { Run(); }

int CFTPSyncThread::Run() {
  m_Services.m_fnRollLog();
  CSyncRunSettings settings = m_Services.m_fnReadSettings();
  const COpenControlArgs args = settings.m_Args;
  const std::string remoteBase = RemoteBasePath(args);
  SetLocalRoot(settings.m_strLocalRoot);

  std::shared_ptr<SyncFolder> root = SyncFolder::CreateRoot();
  root->m_fnProgress = UpdateProgress;
  if (!LoadState(*root, remoteBase)) WQX_TRACE(eTraceDebug, "No state of %s - every file is new", remoteBase.c_str());

  if (!m_Services.m_fnIsLinkUp()) {
    UpdateProgress(eCheckingLink, {}, 0, 0, 0);
    m_Connection.Pause();
  }
  m_Connection.m_Control.m_fnReconnect = [this, args] {
    m_Connection.m_Control.Close();
    return OpenControl(m_Connection, m_Connection.m_Control, args, UpdateProgress);
  };
  m_Connection.m_Control.m_fnActivity = [this] { RecordActivity(); };
  m_Connection.m_Data.m_fnActivity = [this] { RecordActivity(); };

  bool listed = false;
  int result = PrepareSync(*root, &listed);
  // Without a listing of the office tree the remote side of the state is unknown: the previous
  // state file stays as it is.
  if (listed) SaveSyncState(*root, remoteBase);
  if (result == 0) {
    result = TransferSync(*root);
    SaveSyncState(*root, remoteBase);
  }
  if (!m_Connection.IsCancelled())
    TrimSyncArchive(settings.m_strLocalRoot + kArchiveFolderName, settings.m_lMaxArchiveBytes);
  m_Connection.m_Control.m_fnReconnect = nullptr;
  m_Connection.m_Control.m_fnActivity = nullptr;
  m_Connection.m_Data.m_fnActivity = nullptr;
  m_Connection.CloseSockets();
  UpdateError(result);
  return result;
}

void CFTPSyncThread::SaveSyncState(const SyncFolder& root, const std::string& remoteBase) {
  if (!SaveState(root, remoteBase))
    WQX_TRACE(eTraceWarning, "WQXSync: Failed to save FTPSync.xml with (%s)", std::strerror(errno));
}

int CFTPSyncThread::PrepareSync(SyncFolder& root, bool* listed) {
  WQX_TRACE(eTraceDebug, "Begin synchronize");
  int result = m_Connection.WaitToContinue();
  if (m_Connection.IsCancelled()) return eCancelled;
  if (result != 0) return result;
  WQX_TRACE(eTraceDebug, "Begin scan local");
  root.ScanLocal(m_Connection);
  if (m_Connection.IsCancelled()) return eCancelled;
  WQX_TRACE(eTraceDebug, "Begin scan remote");
  result = root.ScanRemote(m_Connection, m_Connection.m_Control);
  if (m_Connection.IsCancelled()) return eCancelled;
  if (result != 0) return result;
  *listed = true;
  WQX_TRACE(eTraceDebug, "Calculate action");
  root.CalculateAction();
  uint32_t bytes = 0;
  int local = 0, remote = 0, conflicts = 0;
  root.CountActions(&bytes, &local, &remote, &conflicts, true);
  WQX_TRACE(eTraceDebug, "Changes: Local %d, Remote %d, Conflicts %d, Data %d", local, remote, conflicts,
            static_cast<int>(bytes));
  int counter = 0;
  root.NumberActions(&counter);
  PublishTotals(counter, static_cast<int>(bytes));
  return 0;
}

int CFTPSyncThread::UnloadDesignForSync() {
  WQX_TRACE(eTraceDebug, "Unloading Design");
  // The wait is on the unload answer itself; the connection is left to the link's pause and
  // continue, so that neither a link-up nor a missing answer lets the other through.
  UpdateProgress(eUnloadingDesign, {}, 0, 0, 0);
  ResetEvent(m_hDesignUnloaded);
  const DWORD asked = GetCurrentTickCount();
  m_Services.m_fnRequestDesignUnload();
  // The link-up event also continues the connection: only the unload answer itself counts.
  const HANDLE handles[] = {m_Connection.CancelHandle(), m_hDesignUnloaded};
  const DWORD waited = WaitForObjectsOnProgramTickSince(2, handles, asked, kDesignUnloadTimeoutMs);
  if (m_Connection.IsCancelled()) return eCancelled;
  if (waited != WAIT_OBJECT_0 + 1) return -1;
  // Reconnects when the sockets were closed meanwhile.
  return m_Connection.WaitToContinue();
}

int CFTPSyncThread::TransferSync(SyncFolder& root) {
  const std::string designFile = m_Services.m_fnLoadedDesignFile();
  SyncFolder* design = nullptr;
  if (const std::string name = DesignFolderOf(designFile); !name.empty()) {
    design = root.FindFolder(name);
    int localChanges = 0;
    if (design) design->CountActions(nullptr, &localChanges, nullptr, nullptr, true);
    if (localChanges == 0) design = nullptr;
  }
  const BYTE terrainMode = m_Services.m_fnTerrainMode();
  bool unloaded = false;
  if (design) {
    const int result = UnloadDesignForSync();
    if (m_Connection.IsCancelled()) return eCancelled;
    if (result == -1) {
      // Its files stay as they are while the design is in use: the folder waits for the next run.
      WQX_TRACE(eTraceWarning, "Design not unloaded - its folder is left for the next synchronization");
      design->m_bSkip = true;
    } else if (result != 0) {
      return result;
    } else {
      unloaded = true;
      if (terrainMode != 0) m_Services.m_fnSetTerrainMode(0);
    }
  }
  const int result = root.Synchronise(m_Connection, m_Connection.m_Control);
  if (unloaded) {
    if (design->m_bSynchronised && IsDirectory(design->LocalPath())) {
      WQX_TRACE(eTraceDebug, "Loading Design");
      m_Services.m_fnSetLastDesign(designFile);
      UpdateProgress(eDesignReloaded, {}, 0, 0, 0);
    } else {
      WQX_TRACE(eTraceWarning, "Design synchronization failed - design will not be reloaded");
      m_Services.m_fnSetLastDesign({});
    }
    if (terrainMode != 0) m_Services.m_fnSetTerrainMode(terrainMode);
  }
  if (m_Connection.IsCancelled()) return eCancelled;
  if (result != 0) return result;
  return 1;
}

std::unique_ptr<CWorkerThread> MakeSyncRun(Event& connection, std::atomic<DWORD>* lastActivity, HANDLE designUnloaded) {
  return std::make_unique<CFTPSyncThread>(connection, lastActivity, designUnloaded);
}

}  // namespace FTP
