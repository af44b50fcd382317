// The advanced USB jobs and the engine's housekeeping: backup, restore, erase, reset from the
// drive, deletions, removal of what an interrupted transfer left, and the archive trim.

#include <algorithm>
#include <vector>

#include "Kelvor/sync/USBDataSyncThread.h"
#include "Kelvor/sync/USBSyncLog.h"
#include "Kelvor/sync/USBSyncOperations.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/FileSystem.h"

namespace USBDataSync {

namespace {

// A leftover's name starts with a dot and ends in ".part", as BackupProcedure's temporary folder
// does. ".Site1.part" matches, while "Site2.cfg.part" does not and stays. The length check keeps
// the compare position in range and leaves out the bare name ".part".
bool IsPartialTransferName(const std::string& name) {
  if (name.size() < 6 || name[0] != '.') return false;
  return name.compare(name.size() - 5, 5, ".part") == 0;
}

// Matches names such as "LOG_1.txt"; "LOG_.txt", with eight characters, is the shortest. A restore
// passes over these logs when it decides whether the control box is empty.
bool IsProgramLogName(const std::string& path) {
  return path.rfind("LOG_", 0) == 0 && path.size() >= 8 && path.compare(path.size() - 4, 4, ".txt") == 0;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. The
// single number then compares as the time does, later being greater.
uint64_t Ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

}  // namespace

EUSBMessageType CUSBDataSyncThread::BackupControlBox(const CUSBJob& job) {
  // The folder's name is taken from this stamp and again in the procedure: within one second
  // they agree, and the log names the folder the procedure makes.
  CUSBSyncLog(m_Services.m_fnDriveRoot())
      .Write("Backed up control box contents to \"" + m_Services.m_fnDriveRoot() + "\\Site Machine Data\\Backup_" +
             m_Services.m_fnMachineName() + "_" + m_Services.m_fnTimestamp() + "\"");
  return BackupProcedure(job);
}

// Fills a dotted ".part" folder and renames it at the end, so the final name appears only after
// the copying has succeeded. A stop in between leaves the temporary folder, whose name
// RemovePartialTransfers recognises. ResetFromUSB calls this too and erases only when the answer
// is eTransferComplete.
EUSBMessageType CUSBDataSyncThread::BackupProcedure(const CUSBJob& job) {
  const std::string stamp = m_Services.m_fnTimestamp();
  const std::string name = m_Services.m_fnMachineName() + "_" + stamp;
  const std::string drive = m_Services.m_fnDriveRoot();
  const std::string data = drive + "\\Site Machine Data";
  const std::string backup = data + "\\Backup_" + name;
  const std::string temporary = data + "\\.Backup_" + name + ".part";
  job.Status(FormatMessageFromResource(175, {backup}));
  // The whole control box would go wherever a link on the way points, and the drive would hold
  // nothing of it.
  if (RefuseLinkOnTheDrive(drive, "Site Machine Data\\.Backup_" + name + ".part") ||
      RefuseLinkOnTheDrive(drive, "Site Machine Data\\Backup_" + name))
    return eTransferFailed;
  // A second backup within the same second gets the same name; it is turned away here instead of
  // being mixed into the first.
  if (IsExistingFolder(backup) || IsExistingFolder(temporary)) return eBackupAlreadyExists;
  if (!CreateFolderPath(temporary)) return eTransferFailed;
  m_Services.m_fnSaveSettingsFiles(temporary + "\\Backup_" + name + ".dsp", temporary + "\\Backup_" + name + ".mch");
  const std::string root = m_Services.m_fnControlBoxRoot();
  CSyncInventory inventory;
  ScanFolder(job, root, {}, inventory, false, 0);
  // Drops what lies under top-level names that begin with an underscore. Where the drive is itself
  // such a folder in the control box, like "\Box\_Storage Card", the backup would otherwise copy
  // itself. Only the first character of the relative path counts, so "Site1\_x" stays in.
  for (auto it = inventory.begin(); it != inventory.end();)
    it = it->first[0] == '_' ? inventory.EraseEntryTree(it) : std::next(it);
  if (!m_Services.m_fnHasSpace(temporary, inventory.SumEntrySizes(0))) return eNoSpaceOnUSB;
  int done = 0;
  const int failures = CopyEntries(job, done, static_cast<int>(inventory.size()), root, temporary, inventory, 0);
  // The order matters: the rename is tried only with no failure and no cancel, so a partial copy
  // keeps its ".part" name.
  if (failures != 0 || job.IsCancelled() || !MoveFile(temporary.c_str(), backup.c_str())) return eTransferFailed;
  // Complete only once the folder is on the drive under its name, a plain folder.
  if (RefuseLinkOnTheDrive(drive, "Site Machine Data\\Backup_" + name) || !IsExistingFolder(backup))
    return eTransferFailed;
  return eTransferComplete;
}

EUSBMessageType CUSBDataSyncThread::RestoreControlBox(const CUSBJob& job) {
  const std::string folder = job.Request().m_strText;
  CUSBSyncLog(m_Services.m_fnDriveRoot()).Write("Restored control box contents from \"" + folder + "\"");
  job.Status(FormatMessageFromResource(176, {folder}));
  const std::string root = m_Services.m_fnControlBoxRoot();
  CSyncInventory present;
  ScanFolder(job, root, {}, present, true, 0);
  // Underscore entries and program logs do not count as content, so a box with "_Disk" and
  // "LOG_1.txt" passes while one with "Extra" is refused. This comes before the check of the
  // folder, so a filled box answers eControlBoxNotEmpty whatever folder was asked for.
  for (auto& [path, entry] : present)
    if (path[0] != '_' && !IsProgramLogName(path)) return eControlBoxNotEmpty;
  // The folder comes from the drive's own listing; one that would lead out of the drive is refused.
  const std::string drive = m_Services.m_fnDriveRoot();
  // IsPathBelow has to come first, because the substr at the end relies on the folder being longer
  // than the drive's path. "\Box\_Storage Card\..\..\Elsewhere" starts with the drive but holds
  // "\..", so it is refused.
  if (!IsPathBelow(folder, drive) || folder.find("\\..") != std::string::npos ||
      folder.find("..\\") != std::string::npos || RefuseLinkOnTheDrive(drive, folder.substr(drive.size() + 1)))
    return eTransferFailed;
  CSyncInventory inventory;
  ScanFolder(job, folder, {}, inventory, false, 0);
  // Asked before the first file is copied, so a refusal leaves the box empty enough for another
  // try.
  if (!m_Services.m_fnHasSpace(root, inventory.SumEntrySizes(0))) return eNoSpaceOnControlBox;
  int done = 0;
  const int failures = CopyEntries(job, done, static_cast<int>(inventory.size()), folder, root, inventory, 0);
  return failures != 0 ? eTransferFailed : eTransferComplete;
}

// eProgress tells the caller that the request is held back or queued, not finished. The log line
// comes after the check, so a request that has to wait is logged when it runs.
EUSBMessageType CUSBDataSyncThread::EraseControlBox(const CUSBJob& job) {
  if (!MayRunWithDesign(job, true)) return eProgress;
  CUSBSyncLog(m_Services.m_fnDriveRoot()).Write("Erased control box contents");
  return EraseProcedure(job);
}

// Answers eProgress or eTransferComplete and nothing else, so the only thing that stops a reset at
// this step is the design.
EUSBMessageType CUSBDataSyncThread::EraseProcedure(const CUSBJob& job) {
  if (!MayRunWithDesign(job, true)) return eProgress;
  job.Status(LoadResourceString(5188));
  const std::string root = m_Services.m_fnControlBoxRoot();
  CSyncInventory inventory;
  ScanFolder(job, root, {}, inventory, false, 0);
  int done = 0;
  DeleteEntries(job, done, static_cast<int>(inventory.size()), root, inventory, 0);
  return eTransferComplete;
}

// The order protects the contents: backup, then erase, then refill, each started only when the one
// before answered eTransferComplete. With no room on the drive the backup returns eNoSpaceOnUSB
// and nothing has been erased yet.
EUSBMessageType CUSBDataSyncThread::ResetFromUSB(const CUSBJob& job) {
  if (!MayRunWithDesign(job, true)) return eProgress;
  // Refused before the erase: the refill could not follow it.
  if (DriveSourceHasLink()) return eTransferFailed;
  m_Services.m_fnRollLog();
  EUSBMessageType result = BackupProcedure(job);
  if (result != eTransferComplete) return result;
  result = EraseProcedure(job);
  if (result != eTransferComplete) return result;
  return TransferFromUSB(job, "Reset control box contents from USB storage device.");
}

// Works on an inventory of the whole control box that is cut down to the listed paths and their
// children; flags then tell the archive and delete steps what to take.
EUSBMessageType CUSBDataSyncThread::DeleteDesigns(const CUSBJob& job) {
  const std::vector<std::string> paths = DecodePathList(job.Request().m_strText);
  const std::string loaded = m_Services.m_fnLoadedDesignFile();
  const std::string profile =
      m_Services.m_fnVerticalGuidanceMethod() == kMethod2DProfile ? m_Services.m_fnActiveProfile() : std::string();
  // The job has to wait for the unload only if a listed path holds the loaded design or, with the
  // 2D profile method, the active profile. "\Box\Site1" does not hold "\Box\Site10\Site10.yvq".
  bool covers = false;
  for (const std::string& path : paths) covers = covers || CoversPath(path, loaded) || CoversPath(path, profile);
  if (!MayRunWithDesign(job, covers)) return eProgress;

  const std::string root = m_Services.m_fnControlBoxRoot();
  CSyncInventory inventory;
  ScanFolder(job, root, {}, inventory, false, eFlagOnControlBox);
  // The inventory has paths relative to the root and the request has full ones, so they are joined
  // before comparing. The match is exact, letter case included.
  const auto listed = [&](const std::string& relative) {
    const std::string full = JoinSyncPath(root, relative);
    return std::find(paths.begin(), paths.end(), full) != paths.end();
  };
  for (auto it = inventory.begin(); it != inventory.end();) {
    if (!listed(it->first)) {
      it = inventory.EraseEntryTree(it);
      continue;
    }
    it->second.m_dwFlags |= eFlagDelete;
    // Kept because the iterator moves on through the children, which are recognised by having this
    // entry as their parent. The inner loop stops at the first entry that is not one, and the
    // outer loop goes on from there.
    const auto folder = it;
    ++it;
    if (!folder->second.m_bFolder) continue;
    while (it != inventory.end() && inventory.FindParentEntry(it) == folder) {
      CSyncEntry& child = it->second;
      child.m_dwFlags |= eFlagDelete;
      const std::string& name = child.m_strName;
      // "Points.csv", ten characters, is the shortest name that matches; "Points_2.csv" does too.
      // The flag marks the file as production data for the steps below.
      if (name.rfind("Points", 0) == 0 && name.size() >= 10 && name.compare(name.size() - 4, 4, ".csv") == 0)
        child.m_dwFlags |= eFlagProductionData;
      ++it;
    }
  }
  // Archiving has to precede the deletion, which would otherwise take the measured points along
  // with their folder.
  MoveEntriesToArchive(job, root, ArchiveFolder(), inventory, eFlagOnControlBox);
  int done = 0;
  DeleteEntries(job, done, static_cast<int>(inventory.size()), root, inventory, eFlagDelete | eFlagOnControlBox);
  std::string text = "Deleted the following Designs from control box:\r\n";
  for (const std::string& path : paths) text += "  " + LastPathComponent(path) + "\r\n";
  CUSBSyncLog(m_Services.m_fnDriveRoot()).Write(TrimLineBreaks(text));
  return eTransferComplete;
}

EUSBMessageType CUSBDataSyncThread::DeleteFiles(const CUSBJob& job) {
  const std::vector<std::string> paths = DecodePathList(job.Request().m_strText);
  const std::string root = m_Services.m_fnControlBoxRoot();
  std::string text = "Deleted the following files from control box:\r\n";
  if (!job.IsCancelled()) {
    // With the root "\Box" the search for a further backslash starts at index 5. "\Box\a.cfg" has
    // none and is deleted; "\Box\..\Outside.cfg" has one at index 7 and is left alone.
    for (const std::string& path : paths) {
      text += "  " + LastPathComponent(path) + "\r\n";
      // Only files directly in the control box folder are offered for deletion.
      if (IsPathBelow(path, root) && path.find('\\', root.size() + 1) == std::string::npos &&
          IsSafeEntryName(LastPathComponent(path)))
        DeleteFile(path.c_str());
      if (job.IsCancelled()) break;
    }
  }
  CUSBSyncLog(m_Services.m_fnDriveRoot()).Write(TrimLineBreaks(text));
  return eTransferComplete;
}

EUSBMessageType CUSBDataSyncThread::RemovePartialTransfers(const CUSBJob& job) {
  const std::string root = m_Services.m_fnControlBoxRoot();
  CSyncInventory inventory;
  ScanFolder(job, root, {}, inventory, false, 0);
  int count = 0;
  if (!job.IsCancelled()) {
    // Only the disk changes inside the loop; the inventory stays as scanned, so the iteration
    // remains valid.
    for (auto& [path, entry] : inventory) {
      if (IsPartialTransferName(entry.m_strName)) {
        ++count;
        const std::string full = JoinSyncPath(root, path);
        if (entry.m_bFolder)
          DeleteFolderTree(full);
        else
          DeleteFile(full.c_str());
      }
      if (job.IsCancelled()) break;
    }
  }
  // This extra reply goes out only when a leftover was found, and before the job's result, so a
  // clean-up with nothing to do stays quiet about it.
  if (count != 0) job.Reply(ePartialTransfersRemoved);
  return eTransferComplete;
}

EUSBMessageType CUSBDataSyncThread::TrimArchive(const CUSBJob& job) {
  const std::string archive = ArchiveFolder();
  CSyncInventory inventory;
  ScanFolder(job, archive, {}, inventory, false, 0);
  // Files alone are weighed and deleted, newest kept first; a folder goes only once empty, so
  // an old folder never takes newer files with it.
  std::vector<const CSyncEntry*> files;
  for (auto& [path, entry] : inventory)
    if (!entry.m_bFolder) files.push_back(&entry);
  // Stable, so files with equal times keep their inventory order and the same ones are chosen on
  // each run.
  std::stable_sort(files.begin(), files.end(), [](const CSyncEntry* a, const CSyncEntry* b) {
    return Ticks(a->m_ftLastWrite) > Ticks(b->m_ftLastWrite);
  });
  const int32_t limit = m_Services.m_fnArchiveLimit();
  // A negative limit matches neither branch below, so this start value stands and every file is
  // kept.
  size_t keep = files.size();
  if (limit == 0) {
    keep = 0;
  } else if (limit > 0) {
    uint64_t total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      total += files[i]->m_nSize;
      // The file that reaches the limit is still kept. With three files of 10 bytes and a limit of
      // 15 the sums are 10 and 20, so two stay; with a limit of 1 the newest alone stays.
      if (total >= static_cast<uint64_t>(limit)) {
        keep = i + 1;
        break;
      }
    }
  }
  CSyncInventory selected;
  for (size_t i = keep; i < files.size(); ++i) selected[files[i]->m_strRelativePath] = *files[i];
  int done = 0;
  DeleteEntries(job, done, static_cast<int>(selected.size()), archive, selected, 0);
  if (!job.IsCancelled()) {
    std::vector<std::string> folders;
    // The folders are taken from the first scan, so ones that were empty before the trim are tried
    // as well.
    for (auto& [path, entry] : inventory)
      if (entry.m_bFolder) folders.push_back(path);
    // Deepest first, so a folder emptied of its empty subfolders goes too.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
      // RemoveDirectory fails on a folder that still holds something, and that failure is what
      // keeps the folders of the kept files.
      RemoveDirectory(JoinSyncPath(archive, *it).c_str());
      if (job.IsCancelled()) break;
    }
  }
  return eTransferComplete;
}

}  // namespace USBDataSync
