/*
 * Carries out the file work of a sync job: copying, deleting, backing up and archiving the
 * inventory entries whose flags match a mask. The functions walk the inventory in path order,
 * where a folder comes directly before its contents, and they look for a cancel after each entry.
 * Copying and deleting share a running count with the caller, so one progress display can span
 * several calls. Copy failures are written back into the entries as eFlagCopyFailed, for later
 * steps to read. The path helpers and the request to roll the program log stand beside them.
 */
#include "Kelvor/sync/USBSyncOperations.h"

#include <set>
#include <vector>

#include "Kelvor/sync/USBSyncTrace.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/payloads/ProgramLogPayloads.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/FileSystem.h"
#include "host/file/TreeListing.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Wait.h"

namespace USBDataSync {

namespace {

constexpr DWORD kLogRollTimeoutMs = 2000;

// An empty root stays empty, since a separator alone would turn a relative path into one from the
// root.
std::string WithSeparator(std::string root) {
  if (!root.empty() && root.back() != '\\') root += '\\';
  return root;
}

// An empty job reports 0 instead of dividing by zero. The result is rounded down: 1 of 3 gives 33.
int Percentage(int done, int total) { return total > 0 ? done * 100 / total : 0; }

void Progress(const CUSBJob& job, UINT text, const std::string& path, int done, int total) {
  job.Progress(FormatMessageFromResource(text, {path, std::to_string(done), std::to_string(total)}),
               Percentage(done, total));
}

// ".name.part" for the last component of a relative path.
std::string TemporaryFolderPath(const std::string& relative) {
  // "Designs\Site1" becomes "Designs\.Site1.part". The temporary stays in the same parent folder,
  // so putting it in place is a plain rename.
  const size_t slash = relative.find_last_of('\\');
  if (slash == std::string::npos) return "." + relative + ".part";
  return relative.substr(0, slash + 1) + "." + relative.substr(slash + 1) + ".part";
}

// The folder rebuilt under its temporary name while its entries are copied.
struct COpenFolder {
  std::string m_strPath;  // relative, empty when none is open
  std::string m_strTemporary;
  // Failures are also counted here while no folder is open; opening one sets the count back to 0.
  int m_nFailures = 0;
  // These point into the inventory's entries, so nothing may be erased from it while a folder is
  // open.
  std::vector<CSyncEntry*> m_vecEntries;  // the entries copied into it
};

// Ends the folder being rebuilt. If every entry was copied, the temporary takes the place of the
// old folder; after a failure or a cancel it is deleted and the old folder stays as it was. Does
// nothing when no folder is open.
void CloseOpenFolder(COpenFolder& open, const std::string& target, bool cancelled, int& failures) {
  if (open.m_strPath.empty()) return;
  const std::string temporary = target + open.m_strTemporary;
  const std::string final = target + open.m_strPath;
  bool kept = false;
  if (open.m_nFailures != 0 || cancelled) {
    DeleteFolderTree(temporary);
  } else {
    // MoveFile does not replace an existing folder, so the old one has to go first. It is deleted
    // only now, when the new one is complete.
    if (IsExistingFolder(final)) DeleteFolderTree(final);
    kept = MoveFile(temporary.c_str(), final.c_str()) != FALSE;
    if (!kept) ++failures;
  }
  if (!kept)
    for (CSyncEntry* entry : open.m_vecEntries) entry->m_dwFlags |= eFlagCopyFailed;
  open = COpenFolder{};
}

}  // namespace

// Returns true when the path must not be used, and leaves a warning in the trace. Only the part
// below driveRoot is examined.
bool RefuseLinkOnTheDrive(const std::string& driveRoot, const std::string& relative) {
  if (!host::PathHasLinkBelow(driveRoot, relative)) return false;
  USB_TRACE(eTraceWarning, "USBData: Refusing %s\\%s: a symbolic link is on the way", driveRoot.c_str(),
            relative.c_str());
  return true;
}

bool CreateFolderPath(const std::string& path) {
  if (IsExistingFolder(path)) return true;
  const size_t slash = path.find_last_of('\\');
  // Parents are made first, and their result is not needed because the last creation shows whether
  // the path exists. The test for slash > 0 ends the recursion at a top folder such as "\Box".
  if (slash != std::string::npos && slash > 0) CreateFolderPath(path.substr(0, slash));
  // CreateDirectory also fails when the folder already exists, for example if it was made in the
  // meantime, and that counts as success.
  return CreateDirectory(path.c_str(), nullptr) || IsExistingFolder(path);
}

bool IsExistingFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a missing path would
  // pass for a folder without the first test.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFile(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies the matching entries and returns the number of failures. A folder marked
// eFlagReplaceViaTemporary is built under a temporary name and swapped in by CloseOpenFolder. One
// open folder at a time is enough, because everything below it follows it directly in the
// inventory.
int CopyEntries(const CUSBJob& job, int& done, int total, const std::string& sourceRoot, const std::string& targetRoot,
                CSyncInventory& inventory, uint32_t mask) {
  const std::string source = WithSeparator(sourceRoot);
  const std::string target = WithSeparator(targetRoot);
  COpenFolder open;
  int failures = 0;
  bool cancelled = job.IsCancelled();
  if (!cancelled) {
    for (auto it = inventory.begin(); it != inventory.end(); ++it) {
      CSyncEntry& entry = it->second;
      if (!entry.Has(mask)) continue;
      std::string relativeTarget = entry.m_strRelativePath;
      if (!open.m_strPath.empty()) {
        if (IsPathBelow(relativeTarget, open.m_strPath)) {
          // With "Site1" open, "Site1\a.yvq" goes to ".Site1.part\a.yvq".
          relativeTarget = open.m_strTemporary + relativeTarget.substr(open.m_strPath.size());
          open.m_vecEntries.push_back(&entry);
        } else {
          // The first matching entry outside the open folder shows that its contents are complete.
          CloseOpenFolder(open, target, false, failures);
        }
      }
      // A link (on a drive, most often) would take the copy out of its tree: to wherever it
      // points, or from there. The entry fails, and what lies below it fails the same way.
      if (host::PathHasLinkBelow(source, entry.m_strRelativePath) || host::PathHasLinkBelow(target, relativeTarget)) {
        USB_TRACE(eTraceWarning, "USBData: Refusing to copy %s%s to %s%s: a symbolic link is on the way",
                  source.c_str(), entry.m_strRelativePath.c_str(), target.c_str(), relativeTarget.c_str());
        entry.m_dwFlags |= eFlagCopyFailed;
        ++failures;
        // One refused entry is enough to make the whole open folder be discarded.
        ++open.m_nFailures;
      } else if (entry.m_bFolder) {
        Progress(job, 168, target + entry.m_strRelativePath, done, total);
        // A marked folder inside an open one gets no temporary of its own, as it is swapped in
        // together with the outer folder.
        if (entry.Has(eFlagReplaceViaTemporary) && open.m_strPath.empty()) {
          open.m_strPath = entry.m_strRelativePath;
          open.m_strTemporary = TemporaryFolderPath(entry.m_strRelativePath);
          open.m_nFailures = 0;
          open.m_vecEntries.assign(1, &entry);
          // A temporary left by an earlier attempt holds nothing that is still wanted.
          DeleteFolderTree(target + open.m_strTemporary);
          if (!CreateFolderPath(target + open.m_strTemporary)) ++open.m_nFailures;
        } else {
          CreateFolderPath(target + relativeTarget);
        }
      } else {
        Progress(job, 165, source + entry.m_strRelativePath, done, total);
        const std::string from = source + entry.m_strRelativePath;
        bool ok;
        // The file is first written beside its target as "name.part" and then moved over it, so a
        // copy that breaks off leaves the old file intact. Inside an open folder the folder's own
        // swap does this.
        if (entry.Has(eFlagReplaceViaTemporary) && open.m_strPath.empty()) {
          const std::string to = target + relativeTarget;
          const std::string part = to + ".part";
          ok = host::CopyFileNoFollow(from, part, true) &&
               MoveFileEx(part.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        } else {
          ok = host::CopyFileNoFollow(from, target + relativeTarget, true);
        }
        if (!ok) {
          entry.m_dwFlags |= eFlagCopyFailed;
          ++failures;
          ++open.m_nFailures;
        }
      }
      // Failed entries count too, so the progress still reaches the total.
      ++done;
      if (job.IsCancelled()) {
        cancelled = true;
        break;
      }
    }
  }
  // The last folder has no entry after it to close it. After a cancel this call removes the
  // half-filled temporary.
  CloseOpenFolder(open, target, cancelled, failures);
  return failures;
}

void DeleteEntries(const CUSBJob& job, int& done, int total, const std::string& root, CSyncInventory& inventory,
                   uint32_t mask) {
  if (job.IsCancelled()) return;
  const std::string base = WithSeparator(root);
  for (auto it = inventory.begin(); it != inventory.end(); ++it) {
    const CSyncEntry& entry = it->second;
    // An empty path would be the root itself. Only the start of the path is tested, so "_Disk" and
    // everything below it stay, while "Site\_x" can be deleted.
    if (entry.Has(mask) && !entry.m_strRelativePath.empty() && entry.m_strRelativePath[0] != '_') {
      const std::string path = base + entry.m_strRelativePath;
      Progress(job, 166, path, done, total);
      // Entries below a deleted folder may still follow. Their files are already gone, and they
      // are counted all the same.
      if (entry.m_bFolder)
        DeleteFolderTree(path);
      else
        DeleteFile(path.c_str());
      ++done;
    }
    if (job.IsCancelled()) break;
  }
}

// Renames the matching items to their backup names, so that new ones can take their place.
void BackUpExistingEntries(const CUSBJob& job, const std::string& root, CSyncInventory& inventory, uint32_t mask) {
  if (job.IsCancelled()) return;
  const std::string base = WithSeparator(root);
  mask |= eFlagBackUpExisting;
  for (auto it = inventory.begin(); it != inventory.end(); ++it) {
    const CSyncEntry& entry = it->second;
    if (entry.Has(mask)) {
      const std::string path = base + entry.m_strRelativePath;
      // Empty when the item does not exist. That is also the case for the contents of a folder
      // that was renamed a moment ago, so they are passed over.
      const std::string backup = MakeBackupName(path);
      if (!backup.empty()) {
        // A backup of the same name comes from an item with the same stamp; it is removed because
        // MoveFile does not replace it.
        if (entry.m_bFolder && IsExistingFolder(backup)) DeleteFolderTree(backup);
        if (!entry.m_bFolder && IsExistingFile(backup)) DeleteFile(backup.c_str());
        MoveFile(path.c_str(), backup.c_str());
      }
    }
    if (job.IsCancelled()) break;
  }
}

// Moves matching files into the same relative place in the archive, then removes the source
// folders that this has emptied.
void MoveEntriesToArchive(const CUSBJob& job, const std::string& sourceRoot, const std::string& archiveRoot,
                          CSyncInventory& inventory, uint32_t mask) {
  if (job.IsCancelled()) return;
  const std::string source = WithSeparator(sourceRoot);
  const std::string archive = WithSeparator(archiveRoot);
  mask |= eFlagProductionData;
  std::vector<std::string> folders;
  for (auto it = inventory.begin(); it != inventory.end(); ++it) {
    const CSyncEntry& entry = it->second;
    if (entry.Has(mask)) {
      const std::string archived = archive + entry.m_strRelativePath;
      if (entry.m_bFolder) {
        CreateFolderPath(archived);
        // Its files come later in the walk, so the source folder can be removed only after the
        // loop.
        folders.push_back(entry.m_strRelativePath);
      } else {
        const auto parent = inventory.FindParentEntry(it);
        // The parent's own entry may not match the mask, in which case the walk has not created
        // its folder.
        if (parent != inventory.end()) CreateFolderPath(archive + parent->second.m_strRelativePath);
        const std::string path = source + entry.m_strRelativePath;
        if (!IsExistingFile(archived)) {
          MoveFile(path.c_str(), archived.c_str());
        } else if (FilesDiffer(path, archived)) {
          // The older archived file is kept under its own time: one from 2 March 2010 14:30 goes
          // from "Site.cfg" to "Site_20100302_1430.cfg".
          const std::string backup = MakeBackupName(archived);
          if (!backup.empty()) {
            if (IsExistingFile(backup)) DeleteFile(backup.c_str());
            MoveFile(archived.c_str(), backup.c_str());
          }
          MoveFile(path.c_str(), archived.c_str());
        } else {
          // The archive already holds this file with the same name, size and time, so the source
          // is simply dropped.
          DeleteFile(path.c_str());
        }
      }
    }
    // Files moved so far stay in the archive, and the emptied source folders are left standing.
    if (job.IsCancelled()) return;
  }
  // Deepest first, so a folder emptied of its subfolders goes too; a folder that still holds
  // anything (a file that failed to move, a file that is not production data) stays.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    RemoveDirectory((source + *it).c_str());
    if (job.IsCancelled()) return;
  }
}

// Asks the writer of the program log, through a published message, to archive the current file,
// and waits at most two seconds for its answer.
void RollProgramLogFile() {
  // Unnamed, auto-reset and not yet signalled, so the wait ends only when the receiver sets it.
  HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  auto* settings = new CProgramLogSettingsMessage;
  settings->m_bForceArchive = true;
  settings->m_hCompletionEvent = done;
  (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();
  // After a time-out the writer may still set the event, so then it stays open for the process.
  if (WaitForSingleObject(done, kLogRollTimeoutMs) == WAIT_OBJECT_0) CloseHandle(done);
}

}  // namespace USBDataSync
