/*
 * Runs the jobs that move data between the control box and a USB drive on a thread of their own. A
 * request arrives as a message, Dispatch makes a job of it, RunJob picks the operation and the
 * result goes back as the reply. A job that needs the loaded design out of the way may be held in
 * m_waiting; the configuration change that reports the design unloaded releases it, and later jobs
 * follow in order. Folders, settings and the like are reached through m_Services, whose gaps are
 * filled with the program's own functions. A timed poll reports when the drive appears or goes.
 */
#include "Kelvor/sync/USBDataSyncThread.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/sync/USBSyncOperations.h"
#include "Kelvor/sync/USBSyncTrace.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/bus/payloads/TimeoutPayloads.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "SharedLib/units/Utilities.h"
#include "settings/access/ConfigurationFile.h"
#include "settings/access/SettingsExport.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"

namespace USBDataSync {

namespace {

std::string ReadNavigationText(const CRegEntryID& id) {
  return HasSettingsEntry(ESection::eNavigation, id) ? ReadString(ESection::eNavigation, id) : std::string();
}

}  // namespace

// Ignores ASCII case and matches whole path components: "\Disk\A" covers itself and "\disk\a\x"
// but not "\Disk\AB". An empty folder covers nothing.
bool CoversPath(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    char a = folder[i], b = path[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  // The last test serves a folder that ends in a backslash: for "\Disk\" and "\Disk\a" the next
  // character is already "a", not a separator.
  return path.size() == folder.size() || path[folder.size()] == '\\' || folder.back() == '\\';
}

// Fills the empty functions and keeps those the caller supplied. m_fnObserver gets no default
// here.
CUSBSyncServices WithProgramServices(CUSBSyncServices s) {
  if (!s.m_fnControlBoxRoot) s.m_fnControlBoxRoot = GetRootFolder;
  if (!s.m_fnDriveRoot) s.m_fnDriveRoot = GetStorageCardFolder;
  if (!s.m_fnMachineName)
    s.m_fnMachineName = [] {
      const std::shared_ptr<const CMachine> machine = GetMachine();
      return machine ? machine->m_strMachineName : std::string();
    };
  if (!s.m_fnHasSpace)
    s.m_fnHasSpace = [](const std::string& folder, uint64_t bytes) { return HasFreeSpaceFor(folder, bytes); };
  if (!s.m_fnLoadedDesignFile)
    s.m_fnLoadedDesignFile = [] { return ReadNavigationText(regid::Navigation::LoadedFile); };
  if (!s.m_fnVerticalGuidanceMethod) s.m_fnVerticalGuidanceMethod = [] { return -1; };
  if (!s.m_fnActiveProfile)
    s.m_fnActiveProfile = [] { return ReadNavigationText(regid::Navigation::X2DHEXActiveProfile); };
  if (!s.m_fnClearActiveProfile)
    s.m_fnClearActiveProfile = [] {
      // Written before the change is published, so a listener that reads the setting finds it
      // empty.
      WriteString(ESection::eNavigation, regid::Navigation::X2DHEXActiveProfile, std::string());
      PublishConfigurationChange(CUSBDataSyncThread::kActiveProfileChange, 1);
    };
  if (!s.m_fnUnloadDesign) s.m_fnUnloadDesign = [] { DeselectDesign(1); };
  if (!s.m_fnRollLog) s.m_fnRollLog = RollProgramLogFile;
  if (!s.m_fnArchiveLimit)
    s.m_fnArchiveLimit = [] {
      namespace MA = regid::MachineApplication;
      if (!HasSettingsEntry(ESection::eMachineApplication, MA::USBSyncMaxArchiveData)) return int32_t{15728640};
      return static_cast<int32_t>(ReadULong(ESection::eMachineApplication, MA::USBSyncMaxArchiveData));
    };
  if (!s.m_fnSaveSettingsFiles)
    s.m_fnSaveSettingsFiles = [](const std::string& display, const std::string& machine) {
      BackupKelvorRegistry();
      SaveConfigurationFile(display, true);
      SaveConfigurationFile(machine, false);
    };
  if (!s.m_fnTimestamp) s.m_fnTimestamp = GetUtcTimestampString;
  return s;
}

// "\Root\SiteA\x.dxf" gives "SiteA". A name with no folder, or with the root backslash alone,
// gives an empty string, which UnloadDesignForTransfer takes as no design to unload.
std::string GetDesignFolderName(const std::string& designFile) {
  const size_t slash = designFile.find_last_of('\\');
  if (slash == std::string::npos || slash == 0) return {};
  return LastPathComponent(designFile.substr(0, slash));
}

CUSBDataSyncThread::CUSBDataSyncThread(HANDLE startProcessingEvent, CUSBSyncServices services)
    : CSubscribingObject(startProcessingEvent), m_Services(WithProgramServices(std::move(services))) {}

// The thread has to end here, while m_Services and the poll it uses still exist; members are
// destroyed after this body.
CUSBDataSyncThread::~CUSBDataSyncThread() { EndThreadBeforeDestruction(); }

void CUSBDataSyncThread::ThreadBody() {
  const std::shared_ptr<CUSBMessage> startup = GetStartupUSBRequest();
  startup->m_eType = eRemovePartialTransfers;
  (new CMessage<CUSBMessage>(std::shared_ptr<const CUSBMessage>(startup)))->Publish();
  SetUSBSyncThreadRunning(true);
  if (m_Services.m_bPollDrive) m_pDrivePoll = StartUSBDrivePoll(m_Services.m_fnDriveRoot());
  while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
  StopUSBDrivePoll(m_pDrivePoll);
  m_pDrivePoll.reset();
  SetUSBSyncThreadRunning(false);
}

void CUSBDataSyncThread::ProcessMessage(std::shared_ptr<const CUSBMessage> payload) {
  if (payload) Dispatch(payload);
}

void CUSBDataSyncThread::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  if (!payload || m_waiting.empty()) return;
  if (static_cast<int>(payload->GetEvent()) != kDesignUnloadedChange || payload->GetParam() != 1) return;
  // The held-back request runs now, without looking at the design again; those behind it follow
  // in order, each through the hold-back step (a design loaded meanwhile holds it back again,
  // and the rest wait behind it).
  std::deque<std::shared_ptr<const CUSBMessage>> queue;
  // Emptied first, because Dispatch may put requests back into m_waiting and the loop below tells
  // from it whether one was held.
  queue.swap(m_waiting);
  // Lets MayRunWithDesign pass this one request; otherwise a design still seen as loaded would
  // hold it back again. Cleared afterwards so that the next ones are checked.
  m_nReleasedId = queue.front()->m_nRequestId;
  const std::shared_ptr<const CUSBMessage> released = queue.front();
  queue.pop_front();
  Dispatch(released);
  m_nReleasedId = 0;
  // With B, C and D behind the released job, if C is held again the loop stops and D is put behind
  // it, so m_waiting becomes C, D.
  while (!queue.empty() && m_waiting.empty()) {
    const std::shared_ptr<const CUSBMessage> next = queue.front();
    queue.pop_front();
    Dispatch(next);
  }
  for (const std::shared_ptr<const CUSBMessage>& request : queue) m_waiting.push_back(request);
}

CUSBJob CUSBDataSyncThread::MakeJob(const std::shared_ptr<const CUSBMessage>& request) const {
  CUSBJob job(request);
  job.m_fnObserver = m_Services.m_fnObserver;
  return job;
}

void CUSBDataSyncThread::Dispatch(const std::shared_ptr<const CUSBMessage>& request) {
  if (!request || !IsUSBRequestType(request->m_eType)) return;
  const CUSBJob job = MakeJob(request);
  const EUSBMessageType result = RunJob(job);
  // eProgress sends no reply; RunJob also returns it for a type it does not handle.
  if (result != eProgress) job.Reply(result);
}

EUSBMessageType CUSBDataSyncThread::RunJob(const CUSBJob& job) {
  switch (job.Request().m_eType) {
    case eCopyToUSB: return CopyToUSB(job);
    case eUpdateFromUSB: return UpdateFromUSB(job);
    case eResetFromUSB: return ResetFromUSB(job);
    case eTrimArchive: return TrimArchive(job);
    case eRemovePartialTransfers: return RemovePartialTransfers(job);
    case eEraseControlBox: return EraseControlBox(job);
    case eBackupControlBox: return BackupControlBox(job);
    case eRestoreControlBox: return RestoreControlBox(job);
    case eDeleteDesigns: return DeleteDesigns(job);
    case eDeleteFiles: return DeleteFiles(job);
    default: return eProgress;
  }
}

// Returns true when an unload was asked for and the job has to wait for it. The active profile is
// cleared even when no design folder is found.
bool CUSBDataSyncThread::UnloadDesignForTransfer(const CUSBJob& job) {
  if (m_Services.m_fnVerticalGuidanceMethod() == kMethod2DProfile) m_Services.m_fnClearActiveProfile();
  if (GetDesignFolderName(m_Services.m_fnLoadedDesignFile()).empty()) return false;
  job.Status(LoadResourceString(155));
  USB_TRACE(eTraceInfo, "USBData: Unloading design before the transfer");
  m_Services.m_fnUnloadDesign();
  return true;
}

// True means run now. The released job passes first, then the queue is checked before the unload,
// so the design is unloaded once for several waiting jobs. A job that needs no unload may overtake
// those waiting.
bool CUSBDataSyncThread::MayRunWithDesign(const CUSBJob& job, bool needsUnload) {
  if (!needsUnload || m_nReleasedId == job.Request().m_nRequestId) return true;
  if (!m_waiting.empty()) {
    // Another job waits for the design: this one waits behind it.
    m_waiting.push_back(job.RequestPointer());
    return false;
  }
  if (!UnloadDesignForTransfer(job)) return true;
  m_waiting.push_back(job.RequestPointer());
  return false;
}

std::string CUSBDataSyncThread::MachineFolder() const {
  return m_Services.m_fnDriveRoot() + "\\Site Machine Data\\" + m_Services.m_fnMachineName();
}
std::string CUSBDataSyncThread::AllFolder() const { return m_Services.m_fnDriveRoot() + "\\Site Machine Data\\All"; }
std::string CUSBDataSyncThread::ArchiveFolder() const { return m_Services.m_fnControlBoxRoot() + "\\.USBData-Archive"; }
// Checks the two source folders on the drive; the machine's own is skipped while its name is
// empty, as the path would then mean the parent folder.
bool CUSBDataSyncThread::DriveSourceHasLink() const {
  const std::string drive = m_Services.m_fnDriveRoot();
  const std::string name = m_Services.m_fnMachineName();
  return RefuseLinkOnTheDrive(drive, "Site Machine Data\\All") ||
         (!name.empty() && RefuseLinkOnTheDrive(drive, "Site Machine Data\\" + name));
}

// ---- The drive poll ----

class CUSBDrivePoll : public CRegisterTimeoutMessage {
 public:
  static constexpr DWORD kIntervalMs = 500;
  // m_bPresent is read from m_strFolder and so must stay declared after it. The state at the start
  // is remembered, not published.
  explicit CUSBDrivePoll(std::string folder)
      : m_strFolder(std::move(folder)), m_bPresent(IsExistingFolder(m_strFolder)) {}
  bool IsOneShot() const override { return false; }
  DWORD GetInterval() const override { return kIntervalMs; }
  // Publishes on a change alone, 0 for a folder that appeared and 1 for one that went. A drive
  // pulled and put back between two ticks goes unnoticed.
  void OnTimeout() const override {
    const bool present = IsExistingFolder(m_strFolder);
    if (present == m_bPresent) return;
    m_bPresent = present;
    (new CMessage<CRemovableStorageDeviceEvent>(std::make_shared<const CRemovableStorageDeviceEvent>(present ? 0 : 1)))
        ->Publish();
  }

 private:
  const std::string m_strFolder;
  mutable bool m_bPresent;
};

std::shared_ptr<CUSBDrivePoll> StartUSBDrivePoll(const std::string& folder) {
  auto poll = std::make_shared<CUSBDrivePoll>(folder);
  PublishRegisterTimeout(poll);
  return poll;
}

// Null is allowed, as the thread passes an empty pointer when polling is off.
void StopUSBDrivePoll(const std::shared_ptr<CUSBDrivePoll>& poll) {
  if (poll) poll->Cancel();
}

}  // namespace USBDataSync
