// The synchronisation pass: every decided action carried out, folders before their children,
// with lock names, backups, part files, archives, and retries after a lost connection.

#include <vector>

#include "Kelvor/sync/FTPTrace.h"
#include "Kelvor/sync/SyncTree.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/trace/TraceFormatting.h"
#include "host/file/FileSystem.h"
#include "host/file/FindFile.h"

namespace FTP {

namespace {

// Runs a remote step; after a lost connection (control socket closed, no cancel) waits to
// continue and runs it again. A failure with the connection still up, or a cancel, gives 2.
EError RetryLoop(Event& event, Socket& control, const std::function<int()>& step, const char* retryText,
                 const char* errorText, const std::string& path) {
  // A step answers 0 for success and anything else for failure; why it failed is read from the
  // socket and the event afterwards.
  if (step() == 0) return eSuccess;
  EError result = eSkipped;
  // Only a closed control socket earns another try. A step refused over a working connection would
  // most likely be refused again, so it is given up as eSkipped and the pass goes on with the next
  // item.
  while (!event.IsCancelled() && !control.IsOpen()) {
    const EError waited = event.WaitToContinue();
    // Whatever ended the wait becomes the result, so that callers can tell an ended pass from a
    // single item that was skipped.
    if (waited != eSuccess) {
      result = waited;
      break;
    }
    // The text is used as the format string, so retryText and errorText must each hold exactly one
    // %s for the path.
    WQX_TRACE(eTraceInfo, retryText, path.c_str());
    if (step() == 0) return eSuccess;
    result = eSkipped;
  }
  WQX_TRACE(eTraceWarning, errorText, path.c_str());
  return result;
}

bool ReadAttributes(const std::string& path, CSyncTime* time, uint32_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // On failure neither output is touched, so callers keep the values they had. Either pointer may
  // be null when only the other value is wanted.
  if (!GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (time) *time = CSyncTime::FromFileTimeLocal(data.ftLastWriteTime);
  if (size) *size = data.nFileSizeLow;
  return true;
}

std::string StripSlash(std::string path) {
  // Removes one trailing backslash, so "\A\B\" becomes "\A\B"; an empty path stays empty.
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

void CopyTree(Event& event, const SyncFolder& reporter, const std::string& source, const std::string& destination) {
  reporter.Report(5, source);
  // The result is not needed: if the folder exists already, the copy goes into it, and FALSE in
  // CopyFile lets files there be overwritten.
  CreateDirectory(destination.c_str(), nullptr);
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((source + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // A cancel is noticed between entries and leaves a partial copy. Nothing is returned, so
    // callers ask the event themselves whether the copy was cut short.
    if (event.IsCancelled()) break;
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CopyTree(event, reporter, source + "\\" + name, destination + "\\" + name);
    else
      CopyFile((source + "\\" + name).c_str(), (destination + "\\" + name).c_str(), FALSE);
  } while (FindNextFile(find, &data));
  FindClose(find);
}

void DeleteTree(Event& event, const std::string& folder) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + "\\*").c_str(), &data);
  // The content goes first, depth first, because RemoveDirectory takes only an empty folder. After
  // a cancel some entries are left, so that last call fails and the rest of the tree stays. The
  // search handle is closed before the removal, since an open one can keep Windows from removing
  // the folder.
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (event.IsCancelled()) break;
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        DeleteTree(event, folder + "\\" + name);
      else
        DeleteFile((folder + "\\" + name).c_str());
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  RemoveDirectory(folder.c_str());
}

// ---- Folders -------------------------------------------------------------------------------------

int SyncFolder::CreateLocal() {
  const std::string parent = m_pParent->LocalPath();
  WQX_TRACE(eTraceDebug, "Creating local directory %s", (parent + m_strName).c_str());
  Report(10, RelativePath(), m_nIndex);
  // A folder that is locked is created under its lock name, so that it appears under its plain
  // name only when Unlock renames it.
  if (m_bLocked) {
    CreateDirectory((parent + LockName()).c_str(), nullptr);
    m_bLockedNow = true;
  } else {
    CreateDirectory((parent + m_strName).c_str(), nullptr);
    m_bLocalNow = true;
  }
  return 0;
}

int SyncFolder::CreateRemote(Event& event, Socket& control) {
  WQX_TRACE(eTraceDebug, "Creating remote directory %s", RemotePath().c_str());
  Report(15, RelativePath(), m_nIndex);
  // The folder may exist already (another machine made it): any reply will do, only a lost
  // connection fails the step.
  if (MakeFolder(control, RemotePath()) == 0) m_bRemoteNow = true;
  // With the socket closed, -1 makes RetryLoop wait and try again. A mere refusal gives 0 here, so
  // the children are still attempted.
  return event.IsContinueSet() && control.IsOpen() ? 0 : -1;
}

int SyncFolder::RemoveLocal(Event& event) {
  const std::string parent = m_pParent->LocalPath();
  WQX_TRACE(eTraceDebug, "Deleting local directory %s", (parent + m_strName).c_str());
  Report(11, RelativePath(), m_nIndex);
  // Both copies can exist at once, the plain one and the one under the lock name, so each is
  // checked by its own flag.
  if (m_bLockedNow) {
    DeleteTree(event, parent + LockName());
    m_bLockedNow = false;
  }
  if (m_bLocalNow) {
    DeleteTree(event, parent + m_strName);
    m_bLocalNow = false;
  }
  return event.IsCancelled() ? -1 : 0;
}

int SyncFolder::RemoveRemote(Event& event, Socket& control) {
  WQX_TRACE(eTraceDebug, "Deleting remote directory %s", RemotePath().c_str());
  Report(16, RelativePath(), m_nIndex);
  // A folder is removed with RMD; a refusal (not empty, not there) is a failure of the step.
  if (RemoveFolder(control, RemotePath()) != 0) return -1;
  m_bRemoteNow = false;
  return event.IsContinueSet() ? 0 : -1;
}

int SyncFolder::Backup(Event& event) {
  const std::string parent = m_pParent->LocalPath();
  const std::string plain = parent + m_strName;
  const std::string backup = parent + BackupName();
  WQX_TRACE(eTraceInfo, "Backing up '%s' to '%s'", plain.c_str(), backup.c_str());
  // The old backup is deleted first, since copying over it would leave in it files that the folder
  // no longer has.
  if (m_bBackupNow) DeleteTree(event, backup);
  CopyTree(event, *this, plain, backup);
  // Set even after a cancel, so that a partial backup is known to exist and is cleared by the next
  // Backup or RemoveBackup.
  m_bBackupNow = true;
  return event.IsCancelled() ? -1 : 0;
}

int SyncFolder::RemoveBackup(Event& event) {
  const std::string backup = m_pParent->LocalPath() + BackupName();
  WQX_TRACE(eTraceInfo, "Removing backup folder '%s'", backup.c_str());
  DeleteTree(event, backup);
  m_bBackupNow = false;
  return event.IsCancelled() ? -1 : 0;
}

int SyncFolder::Lock(Event& event) {
  const std::string parent = m_pParent->LocalPath();
  const std::string plain = parent + m_strName;
  WQX_TRACE(eTraceInfo, "Locking '%s'", plain.c_str());
  // MoveFile does not replace an existing folder, so a stale lock copy has to go before the
  // rename.
  if (m_bLockedNow) DeleteTree(event, parent + LockName());
  if (!MoveFile(plain.c_str(), (parent + LockName()).c_str())) return -1;
  // The flags follow the rename: a folder with m_bLocalNow true and m_bLockedNow stale ends with
  // m_bLockedNow true and m_bLocalNow false. Unlock turns them back the same way.
  m_bLockedNow = m_bLocalNow;
  m_bLocalNow = false;
  m_bLocked = true;
  return event.IsCancelled() ? -1 : 0;
}

int SyncFolder::Unlock(Event& event) {
  const std::string parent = m_pParent->LocalPath();
  const std::string plain = parent + m_strName;
  WQX_TRACE(eTraceInfo, "Unlocking folder '%s'", plain.c_str());
  // The mirror of Lock: here the copy under the lock name is the one to keep, so a plain folder in
  // its way is deleted before the rename.
  if (m_bLocalNow) DeleteTree(event, plain);
  if (!MoveFile((parent + LockName()).c_str(), plain.c_str())) return -1;
  m_bLocalNow = m_bLockedNow;
  m_bLockedNow = false;
  m_bLocked = false;
  return event.IsCancelled() ? -1 : 0;
}

int SyncFolder::Archive() {
  const std::string parent = m_pParent->LocalPath();
  const std::string path = parent + (m_bLocked ? LockName() : m_strName);
  WQX_TRACE(eTraceDebug, "Archiving folder %s to %s", (parent + m_strName).c_str(),
            (m_pParent->ArchivePath() + m_strName).c_str());
  // Nothing is moved here. The files have moved themselves through SyncFile::Archive, and this
  // removes the folder they left. RemoveDirectory refuses a folder that still holds something, so
  // one with remaining files simply stays, and the step still counts as done.
  if (RemoveDirectory(path.c_str())) {
    WQX_TRACE(eTraceInfo, "Removing empty archived folder '%s'", path.c_str());
    m_bLocalNow = false;
    m_bLockedNow = false;
  }
  return 0;
}

EError SyncFolder::SynchroniseRemoteRemovals(Event& event, Socket& control) {
  // A skipped item is remembered and the others are still tried, while any other failure, such as
  // a cancel, ends the work at once. A child folder marked for removal comes back here through its
  // own Synchronise, so the deepest level is emptied first.
  bool failed = false;
  for (auto& [name, child] : m_Folders) {
    if (child->m_nAction != eFolderRemoveRemote) continue;
    const EError result = child->Synchronise(event, control);
    if (result == eSkipped)
      failed = true;
    else if (result != eSuccess)
      return result;
  }
  for (auto& [name, file] : m_Files) {
    if (file->m_nAction != eFileDeleteRemote) continue;
    const EError result = file->Synchronise(event, control);
    if (result == eSkipped)
      failed = true;
    else if (result != eSuccess)
      return result;
  }
  return failed ? eSkipped : eSuccess;
}

// Carries out the folder's own action, then those of its children, and only then drops the backup,
// the lock and the local folder. eSkipped means that something here or below was left undone while
// the pass may go on; any other failure is handed up and stops the walk in each parent.
EError SyncFolder::Synchronise(Event& event, Socket& control) {
  if (event.IsCancelled()) return eCancelled;
  if (m_bSkip) {
    WQX_TRACE(eTraceWarning, "Skipping %s in this pass", RemotePath().c_str());
    return eSkipped;
  }
  WQX_TRACE(eTraceDebug, "Syncronising %s", RemotePath().c_str());
  const std::string remote = RemotePath();
  // The root has no parent, and Backup and Lock build their paths from the parent's, so the root
  // is left out of both.
  if (m_pParent) {
    int localChanges = 0;
    CountActions(nullptr, &localChanges, nullptr, nullptr, true);
    // Backup and lock protect the machine's own copy, so a folder whose changes are all on the
    // office side needs neither.
    if (localChanges > 0) {
      // The backup has to come before the lock, because it copies from the plain name and Lock
      // renames that away. If it fails, the folder is skipped before anything in it has changed.
      if (m_bOptBackup && !m_bLocked && m_bLocalNow && Backup(event) != 0) {
        WQX_TRACE(eTraceWarning, "Error on backing up %s - skipping", remote.c_str());
        return eSkipped;
      }
      // Lock once the folder has a lock copy (a stale one is replaced by the plain folder).
      if (m_bOptLock && !m_bLocked && m_bLockedNow && Lock(event) != 0) {
        WQX_TRACE(eTraceWarning, "Error on locking %s - skipping", remote.c_str());
        return eSkipped;
      }
    }
  }
  EError result = eSuccess;
  switch (m_nAction) {
    case eFolderCreateRemote:
      result = RetryLoop(
          event, control, [&] { return CreateRemote(event, control); },
          "Timeout on creating remote folder %s - retrying", "Error on creating remote folder %s - skipping", remote);
      break;
    case eFolderRemoveRemote:
      // RMD removes only an empty folder: the deletions decided below go first. Anything else
      // left below (an office change) keeps the folder, and the refusal is reported.
      result = SynchroniseRemoteRemovals(event, control);
      // A skipped deletion does not end the step: RMD is tried all the same, and its result
      // replaces this one.
      if (result != eSuccess && result != eSkipped) return result;
      result = RetryLoop(
          event, control, [&] { return RemoveRemote(event, control); },
          "Timeout on removing remote folder %s - retrying", "Error on removing remote folder %s - skipping", remote);
      break;
    case eFolderCreateLocal: CreateLocal(); break;
    case eFolderRemoveLocal:
      // This fails only on a cancel, as RemoveLocal otherwise returns 0.
      if (RemoveLocal(event) != 0) {
        WQX_TRACE(eTraceWarning, "Error on removing local folder %s - skipping", remote.c_str());
        return eSkipped;
      }
      break;
    default: break;
  }
  if (result != eSuccess) return result;
  bool failed = false;
  // The children of a removed folder need no visit: the local tree went with the folder, and the
  // remote deletions were done before RMD.
  if (m_nAction != eFolderRemoveRemote && m_nAction != eFolderRemoveLocal) {
    // The lambda takes either map, since folders and files differ in type but both have
    // Synchronise. It returns false only when the pass has to stop, and then the files are not
    // started after the folders.
    auto walk = [&](auto& map) {
      for (auto& [name, child] : map) {
        const EError childResult = child->Synchronise(event, control);
        if (childResult == eSkipped) {
          failed = true;
        } else if (childResult != eSuccess) {
          result = childResult;
          return false;
        }
      }
      return true;
    };
    if (walk(m_Folders)) walk(m_Files);
  }
  // Leaving here keeps the backup and the lock copy in place. While m_bLocked stays set, another
  // pass makes no new backup, so a half-changed folder cannot replace the good one.
  if (result != eSuccess || failed) {
    if (m_bOptLock)
      WQX_TRACE(eTraceWarning, "Error on syncronising child files/folders of %s - leaving it locked", remote.c_str());
    return result != eSuccess ? result : eSkipped;
  }
  // The backup made before the changes goes once they all succeeded, also when the folder
  // was not locked for them.
  if (m_bOptBackup && (m_bLocked || m_bBackupNow) && RemoveBackup(event) != 0) {
    WQX_TRACE(eTraceWarning, "Error on removing backup of %s - leaking it locked", remote.c_str());
    return eSkipped;
  }
  // Unlock comes after all changes, so the plain name returns only with the complete content.
  // Archive follows it because it removes the folder under the name then in use.
  if (m_bOptLock && m_bLocked && Unlock(event) != 0) {
    WQX_TRACE(eTraceWarning, "Error on unlocking %s", remote.c_str());
    return eSkipped;
  }
  if (m_bOptArchive) Archive();
  m_bSynchronised = true;
  WQX_TRACE(eTraceDebug, "Successfully synchronized %s and its children", LocalPath().c_str());
  return eSuccess;
}

// ---- Files ---------------------------------------------------------------------------------------

void SyncFile::OnTransferProgress(uint32_t bytes) {
  // Keeps the last position short of the end as the point to resume from. For a file of 1000
  // bytes, a report of 400 sets the offset to 400, while a report of 1000 leaves it alone; Upload
  // and Download set it to 0 once the transfer has succeeded. The upload's total is the size of
  // the copy being sent, which for a locked file is the lock copy.
  if (m_nAction == eFileUpload) {
    const uint32_t total = m_bLocked ? m_nLockedSize : m_nLocalSize;
    Report(13, bytes, total);
    if (bytes < total) m_nResumeOffset = bytes;
  } else if (m_nAction == eFileDownload) {
    Report(12, bytes, m_nRemoteSize);
    if (bytes < m_nRemoteSize) m_nResumeOffset = bytes;
  }
}

int SyncFile::DeleteLocal() {
  WQX_TRACE(eTraceDebug, "Deleting local file %s", PlainPath().c_str());
  Report(9, 0, 0);
  // The file may lie under its lock name, its plain name or both. Clearing both flags also tells
  // Unlock that there is nothing left to rename.
  if (m_bLockedNow) DeleteFile(LockPath().c_str());
  if (m_bLocalNow) DeleteFile(PlainPath().c_str());
  m_bLockedNow = false;
  m_bLocalNow = false;
  return 0;
}

int SyncFile::DeleteRemote(Event& event, Socket& control) {
  WQX_TRACE(eTraceDebug, "Deleting remote file %s", RemotePath().c_str());
  Report(14, 0, 0);
  // A refusal leaves the connection open, so RetryLoop skips the file; a connection lost here
  // leads to another try.
  if (Delete(control, RemotePath()) != 0) return -1;
  return event.IsContinueSet() ? 0 : -1;
}

int SyncFile::Backup() {
  WQX_TRACE(eTraceInfo, "Backing up '%s' to '%s'", PlainPath().c_str(), BackupPath().c_str());
  // FALSE lets the copy replace a backup left from before. The source is the plain name, so this
  // has to run before Lock.
  CopyFile(PlainPath().c_str(), BackupPath().c_str(), FALSE);
  m_bBackupNow = true;
  return 0;
}

int SyncFile::RemoveBackup() {
  WQX_TRACE(eTraceInfo, "Removing backup file '%s'", BackupPath().c_str());
  DeleteFile(BackupPath().c_str());
  m_bBackupNow = false;
  return 0;
}

int SyncFile::Lock() {
  WQX_TRACE(eTraceInfo, "Locking file '%s'", PlainPath().c_str());
  MoveFile(PlainPath().c_str(), LockPath().c_str());
  m_bLockedNow = true;
  // Time and size move over with the name. Upload takes its size from the locked pair while the
  // file is locked, and Unlock hands both back.
  m_LockedTime = m_LocalTime;
  m_nLockedSize = m_nLocalSize;
  m_bLocked = true;
  m_bLocalNow = false;
  return 0;
}

int SyncFile::Unlock() {
  WQX_TRACE(eTraceInfo, "Unlocking file");
  // Without a lock copy only the flag is cleared, which is the case after DeleteLocal. If the
  // rename fails, m_bLocked stays set, so the file still counts as locked.
  if (m_bLockedNow) {
    if (!MoveFile(LockPath().c_str(), PlainPath().c_str())) {
      WQX_TRACE(eTraceWarning, "Unlock failed %s", FormatSystemErrorText(GetLastError()).c_str());
      return -1;
    }
    m_bLocalNow = true;
    m_LocalTime = m_LockedTime;
    m_nLocalSize = m_nLockedSize;
    m_bLockedNow = false;
  }
  m_bLocked = false;
  return 0;
}

int SyncFile::Archive() {
  const std::string folder = m_pParent->ArchivePath();
  const std::string target = folder + m_strName;
  WQX_TRACE(eTraceDebug, "Archiving file %s to %s", PlainPath().c_str(), target.c_str());
  // ArchivePath ends with a separator, as the target is made by appending the name to it, and it
  // is taken off before the folders are created.
  if (!CreateFolderPath(StripSlash(folder))) {
    WQX_TRACE(eTraceWarning, "Failed to create archive folder %s", folder.c_str());
    return -1;
  }
  // If the move fails, the file stays where it is and m_bLocalNow stays true.
  if (!MoveFile(PlainPath().c_str(), target.c_str())) {
    WQX_TRACE(eTraceWarning, "Archiving failed %s", FormatSystemErrorText(GetLastError()).c_str());
    return -1;
  }
  m_bLocalNow = false;
  return 0;
}

int SyncFile::Download(Event& event, Socket& control) {
  WQX_TRACE(eTraceDebug, "Downloading file %s", PlainPath().c_str());
  // The bytes go into the part copy; the machine's file (under its own or its lock name) and its
  // backup stay as they are until the whole file is here.
  const std::string part = LocalPartPath();
  if (m_bLockIsPartial) {
    // What an earlier build left under the lock name becomes the part copy, resumed or discarded
    // like one.
    if (!MoveFile(LockPath().c_str(), part.c_str())) DeleteFile(LockPath().c_str());
    m_bLockIsPartial = false;
  }
  uint32_t offset = 0;
  uint32_t partSize = 0;
  // A position reached in this run comes first. Otherwise a part copy from an earlier run counts
  // only if the office file still has the size and time noted for it: with 1000 bytes there and
  // 400 in the part copy, the transfer starts at 400. In all other cases, such as a part copy
  // already as long as the file, the offset stays 0.
  if (m_nResumeOffset > 0) {
    offset = m_nResumeOffset;
  } else if (m_bPartialDownload && ReadAttributes(part, nullptr, &partSize) && m_nPartialRemoteSize == m_nRemoteSize &&
             m_RemoteTimeBefore == m_RemoteTime && partSize < m_nRemoteSize) {
    // The part copy is what an earlier run received of this same office version.
    offset = partSize;
  }
  const int result = GetFile(event, control, RemotePath(), part, m_nRemoteSize, offset,
                             [this](uint32_t bytes) { OnTransferProgress(bytes); });
  // m_nResumeOffset keeps the last reported position, so the next try by RetryLoop continues from
  // there.
  if (result != 0) return result;
  m_nResumeOffset = 0;
  uint32_t size = 0;
  // A transfer that reports success is still checked against the file on disk, because the next
  // step replaces the machine's file with it.
  if (!ReadAttributes(part, nullptr, &size) || size != m_nRemoteSize) return -1;
  // The whole file takes the plain name in one step; only then does the old version go.
  if (!MoveFileEx(part.c_str(), PlainPath().c_str(), MOVEFILE_REPLACE_EXISTING)) return -1;
  // The lock copy is the old version, so it may go only now that the new file has the plain name.
  // With both flags cleared, Synchronise has nothing left to unlock.
  if (m_bOptLock && m_bLockedNow) DeleteFile(LockPath().c_str());
  m_bLockedNow = false;
  m_bLocked = false;
  m_bLocalNow = true;
  // The time is read back from the file itself, so that m_LocalTime holds what the disk really
  // shows.
  ReadAttributes(PlainPath(), &m_LocalTime, nullptr);
  m_nLocalSize = m_nRemoteSize;
  return 0;
}

int SyncFile::ReplaceRemote(Event& event, Socket& control) {
  // Renamed over the office copy, so that a refused rename leaves that copy in place.
  if (RenameFrom(control, RemotePartPath()) != 0) return -1;
  if (RenameTo(control, RemotePath()) == 0) return 0;
  // The way round by a second name helps only if an existing office copy could have blocked the
  // rename. Without one, or without a connection, the step fails here.
  if (!control.IsOpen() || !m_bRemoteNow) return -1;
  // A server that will not rename onto an existing name: the office copy steps aside under its
  // backup name (which the scans ignore), the part copy takes its place, and the old copy goes
  // only then; if the part copy cannot take its place the old copy comes back.
  const std::string aside = RemotePath() + ".bak";
  if (RenameFrom(control, RemotePath()) != 0 || RenameTo(control, aside) != 0) return -1;
  if (RenameFrom(control, RemotePartPath()) != 0 || RenameTo(control, RemotePath()) != 0) {
    if (control.IsOpen() && RenameFrom(control, aside) == 0) RenameTo(control, RemotePath());
    return -1;
  }
  // The result does not matter, because the new file already has its name.
  Delete(control, aside);
  return event.IsContinueSet() ? 0 : -1;
}

// Sends the file to the part name, puts it in place of the office copy, and then reads back the
// time the server gives it. The resume point comes from this run if there is one, otherwise from a
// part copy that an earlier run left on the server.
int SyncFile::Upload(Event& event, Socket& control) {
  const std::string local = LocalPath();
  WQX_TRACE(eTraceDebug, "Uploading file %s", local.c_str());
  uint32_t offset = 0;
  if (m_nResumeOffset > 0) {
    // What was sent before the connection was lost is not all stored: ask how much the part
    // copy holds and resume from there.
    std::string text;
    offset = 0;
    // 213 is FTP's reply code for a file's size. If 5000 bytes were sent and the server holds
    // 4200, the upload resumes at 4200. A larger size than was sent cannot come from this
    // transfer, so the offset stays 0 and the file is sent again from the start.
    if (SendCommand(control, "SIZE " + RemotePartPath(), "SIZE " + RemotePartPath(), &text) == 213) {
      const unsigned long long stored = std::strtoull(text.c_str(), nullptr, 10);
      if (stored <= m_nResumeOffset) offset = static_cast<uint32_t>(stored);
    }
  } else if (m_bPartialUpload && m_bRemotePartNow) {
    offset = m_nRemotePartSize;
  }
  if (PutFile(event, control, local, RemotePartPath(), offset, [this](uint32_t bytes) { OnTransferProgress(bytes); }) !=
      0)
    return -1;
  m_nResumeOffset = 0;
  // Set before the rename, so that if the rename fails the record still says a part copy lies on
  // the server.
  m_bRemotePartNow = true;
  // When both paths are the same, the bytes went straight to the final name and there is nothing
  // to rename.
  if (RemotePartPath() != RemotePath() && ReplaceRemote(event, control) != 0) return -1;
  m_bRemotePartNow = false;
  CSyncTime time;
  // The modification time of an uploaded file is set on the server, so it has to be asked for
  // rather than taken from the local file.
  if (GetModifyTime(control, RemotePath(), &time) != 0) return -1;
  m_RemoteTime = time;
  m_nRemoteSize = m_bLocked ? m_nLockedSize : m_nLocalSize;
  m_bRemoteNow = true;
  return 0;
}

EError SyncFile::Synchronise(Event& event, Socket& control) {
  if (event.IsCancelled()) return eCancelled;
  const std::string remote = RemotePath();
  // Only these two actions remove or replace the machine's copy. With both options on, a download
  // copies the plain file to the backup, renames the plain file to the lock name, receives the new
  // one, and then drops the lock copy and the backup.
  if (m_nAction == eFileDeleteLocal || m_nAction == eFileDownload) {
    if (m_bOptBackup && !m_bLocked && m_bLocalNow) Backup();
    if (m_bOptLock && !m_bLocked && m_bLocalNow) Lock();
  }
  EError result = eSuccess;
  switch (m_nAction) {
    case eFileDeleteLocal: DeleteLocal(); break;
    case eFileDeleteRemote:
      result = RetryLoop(
          event, control, [&] { return DeleteRemote(event, control); }, "Timeout on deleting remote file %s - retrying",
          "Error on deleting remote file %s - skipping", remote);
      break;
    case eFileUpload:
      result = RetryLoop(
          event, control, [&] { return Upload(event, control); }, "Timeout on uploading %s - retrying",
          "Error on uploading %s - skipping", remote);
      break;
    case eFileDownload:
      result = RetryLoop(
          event, control, [&] { return Download(event, control); }, "Timeout on downloading %s - retrying",
          "Error on downloading %s - skipping", remote);
      break;
    default: break;
  }
  // A failed action returns before the clean-up below, so the backup and the lock copy survive it.
  if (result != eSuccess) return result;
  // A successful upload has cleared this flag, so what is found here is a part copy from earlier
  // that the present action did not use.
  if (m_bRemotePartNow) {
    result = RetryLoop(
        event, control,
        [&] {
          if (Delete(control, RemotePartPath()) != 0) return -1;
          m_bRemotePartNow = false;
          return 0;
        },
        "Timeout on removing remote partial file for %s - retrying",
        "Error on removing remote partial file for %s - skipping", remote);
    if (result != eSuccess) return result;
  }
  // A download left unfinished by an earlier run that this one did not take up.
  if (m_bDownloadPartBefore && m_nAction != eFileDownload) DeleteFile(LocalPartPath().c_str());
  // Download clears this flag when it takes the partial file over, so this deletes one that the
  // other actions left alone.
  if (m_bLockIsPartial) DeleteFile(LockPath().c_str());
  if (m_bOptBackup && m_bBackupNow) RemoveBackup();
  if (m_bOptLock && m_bLocked && Unlock() != 0) {
    WQX_TRACE(eTraceWarning, "Error on unlocking %s - skipping", remote.c_str());
    return eSkipped;
  }
  // Archive moves the file from its plain name, so it can only follow Unlock. After a local
  // deletion m_bLocalNow is false and there is nothing to move.
  if (m_bOptArchive && m_bLocalNow && Archive() != 0) {
    WQX_TRACE(eTraceWarning, "Error on archiving %s - skipping", remote.c_str());
    return eSkipped;
  }
  m_bDone = true;
  return eSuccess;
}

}  // namespace FTP
