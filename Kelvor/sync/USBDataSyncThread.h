#pragma once
// The USB sync engine: the persistent threaded module ("USBSyncThread") that runs every USB job
// the dialogs ask for, one at a time in the order asked, and answers with status lines, progress
// and a result, each carrying the request's id. Jobs that replace or remove what a loaded design
// uses are held back until the navigation processor reports the design unloaded; requests that
// need the design unloaded while one is held back wait behind it in order.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/sync/USBMessage.h"
#include "Kelvor/sync/USBSyncInventory.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"

namespace USBDataSync {

// What the engine asks of the program; every empty one takes the program's own.
struct CUSBSyncServices {
  std::function<std::string()> m_fnControlBoxRoot;  // the root folder
  std::function<std::string()> m_fnDriveRoot;       // the storage-card folder
  std::function<std::string()> m_fnMachineName;
  // Whether the disk of the folder has room for the bytes.
  std::function<bool(const std::string& folder, uint64_t bytes)> m_fnHasSpace;
  std::function<std::string()> m_fnLoadedDesignFile;  // "LoadedFile"
  std::function<int()> m_fnVerticalGuidanceMethod;
  std::function<std::string()> m_fnActiveProfile;  // "2DHEXActiveProfile"
  // Empties the active 2D profile and announces it (configuration change 72).
  std::function<void()> m_fnClearActiveProfile;
  // Tells the settings listeners and deselects the design; the navigation processor ends
  // guidance and reports the unload with configuration change 6.
  std::function<void()> m_fnUnloadDesign;
  std::function<void()> m_fnRollLog;
  std::function<int32_t()> m_fnArchiveLimit;  // "USBSyncMaxArchiveData"
  // Writes the display settings (.dsp) and the machine settings (.mch) files of a backup.
  std::function<void(const std::string& displayFile, const std::string& machineFile)> m_fnSaveSettingsFiles;
  // The time stamp of a backup ("YYYYMMDD_HHMMSS", UTC).
  std::function<std::string()> m_fnTimestamp;
  // Whether the engine watches the drive folder for insertions (the program's engine does).
  bool m_bPollDrive = false;
  // Sees every reply of every job before it is published.
  std::function<void(const CUSBMessage& reply)> m_fnObserver;
};
CUSBSyncServices WithProgramServices(CUSBSyncServices services);

class CUSBDrivePoll;

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUSBDataSyncMessages = MaxRate<CUSBMessage, MaxRate<CConfigurationChange>>;

class CUSBDataSyncThread : public CSubscribingObject<CUSBDataSyncMessages, CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 64;
  static constexpr int kDesignUnloadedChange = 6;
  static constexpr int kActiveProfileChange = 72;
  static constexpr int kMethod2DProfile = 15;

  explicit CUSBDataSyncThread(HANDLE startProcessingEvent, CUSBSyncServices services = {});
  ~CUSBDataSyncThread() override;

  std::string GetThreadName() const override { return "USBSyncThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUSBMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) override;

  // Runs the request's job and publishes its result (none while it is held back).
  void Dispatch(const std::shared_ptr<const CUSBMessage>& request);
  // The request held back for the design (null when none) and those waiting behind it.
  std::shared_ptr<const CUSBMessage> GetPendingRequest() const {
    return m_waiting.empty() ? nullptr : m_waiting.front();
  }
  size_t GetWaitingCount() const { return m_waiting.size(); }

  // The jobs (public for the tests and the reset's steps).
  EUSBMessageType CopyToUSB(const CUSBJob& job);
  EUSBMessageType UpdateFromUSB(const CUSBJob& job);
  EUSBMessageType TransferFromUSB(const CUSBJob& job, const std::string& logTitle);
  EUSBMessageType ResetFromUSB(const CUSBJob& job);
  EUSBMessageType TrimArchive(const CUSBJob& job);
  EUSBMessageType RemovePartialTransfers(const CUSBJob& job);
  EUSBMessageType EraseControlBox(const CUSBJob& job);
  EUSBMessageType BackupControlBox(const CUSBJob& job);
  EUSBMessageType RestoreControlBox(const CUSBJob& job);
  EUSBMessageType DeleteDesigns(const CUSBJob& job);
  EUSBMessageType DeleteFiles(const CUSBJob& job);

  const CUSBSyncServices& Services() const { return m_Services; }

 private:
  // The hold-back step: true when the job may run now; false when it has been held back (or
  // queued behind the one that is).
  bool MayRunWithDesign(const CUSBJob& job, bool needsUnload);
  // Asks for the unload; true when a design was loaded and is now being unloaded.
  bool UnloadDesignForTransfer(const CUSBJob& job);
  EUSBMessageType RunJob(const CUSBJob& job);
  EUSBMessageType BackupProcedure(const CUSBJob& job);
  EUSBMessageType EraseProcedure(const CUSBJob& job);
  CUSBJob MakeJob(const std::shared_ptr<const CUSBMessage>& request) const;

  std::string MachineFolder() const;
  std::string AllFolder() const;
  std::string ArchiveFolder() const;
  // The drive's folders a transfer from it reads ("All", and the machine's when it has a name)
  // lie behind a symbolic link: logged, and the transfer is refused.
  bool DriveSourceHasLink() const;

  CUSBSyncServices m_Services;
  // The held-back request first, then the requests that wait behind it.
  std::deque<std::shared_ptr<const CUSBMessage>> m_waiting;
  // The id of the request being released after the unload (0 when none).
  int m_nReleasedId = 0;
  std::shared_ptr<CUSBDrivePoll> m_pDrivePoll;
};

// Watches the storage-card folder from the timeout thread and publishes 0 (inserted) when
// it appears and 1 (removed) when it goes.
class CUSBDrivePoll;
std::shared_ptr<CUSBDrivePoll> StartUSBDrivePoll(const std::string& folder);
void StopUSBDrivePoll(const std::shared_ptr<CUSBDrivePoll>& poll);

// The filters of the transfers.
bool IsTransferableToUSB(const CSyncEntry& entry, const std::string& controlBoxRoot);
bool IsTransferableFromUSB(const CSyncEntry& entry);
bool IsProductionData(const CSyncEntry& entry);

// The path is the folder (or file) or lies inside it, letter case ignored.
bool CoversPath(const std::string& folder, const std::string& path);

// The folder name of a design file path: the component before the file name.
std::string GetDesignFolderName(const std::string& designFile);

// The line of a transfer list: two spaces a level, the name, and the backup note.
std::string TransferListLine(const CSyncEntry& entry, const std::string& existingPath);

}  // namespace USBDataSync
