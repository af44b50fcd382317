// The everyday transfers: the control box's data to the machine's folder on the drive, and
// designs and settings from the drive's machine and "All" folders onto the control box.

#include <vector>

#include "Kelvor/sync/USBDataSyncThread.h"
#include "Kelvor/sync/USBSyncLog.h"
#include "Kelvor/sync/USBSyncOperations.h"
#include "Kelvor/sync/USBSyncTrace.h"
#include "SharedLib/platform/ResourceString.h"
#include "host/file/FindFile.h"
#include "host/file/TreeListing.h"

namespace USBDataSync {

namespace {

// Folds only the letters A to Z and leaves other bytes alone, so the result does not depend on the
// locale.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The text's part at `offset` equals the word, letter case ignored.
bool EqualsAt(const std::string& text, size_t offset, const char* word) {
  // A word that runs past the end of the text is a mismatch, so callers need not check the length
  // for a prefix.
  for (size_t i = 0; word[i] != 0; ++i)
    if (offset + i >= text.size() || Fold(text[offset + i]) != Fold(word[i])) return false;
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) { return EqualsAt(text, 0, prefix); }

bool EndsWith(const std::string& text, const char* suffix) {
  // The length is compared first because the subtraction is unsigned: a suffix longer than the
  // text would wrap to a huge offset.
  const size_t length = std::char_traits<char>::length(suffix);
  return text.size() >= length && EqualsAt(text, text.size() - length, suffix);
}

// Compares text, not path components: "_Disk" matches the folder itself and whatever lies below
// it, such as "_Disk\x".
bool StartsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes)
    if (StartsWith(text, prefix)) return true;
  return false;
}

bool EndsWithAny(const std::string& text, std::initializer_list<const char*> suffixes) {
  for (const char* suffix : suffixes)
    if (EndsWith(text, suffix)) return true;
  return false;
}

// Six characters are the leading dot plus ".part", so a bare ".part" is not a temporary name.
// ".Site1.part" is one, while "Site1.part", the form used for single files, is not.
bool IsPartName(const std::string& name) { return name.size() >= 6 && name[0] == '.' && EndsWith(name, ".part"); }

bool IsLogOrPointsFile(const std::string& name) {
  return (StartsWith(name, "LOG_") && (EndsWith(name, ".txt") || EndsWith(name, ".old"))) ||
         (StartsWith(name, "Points") && EndsWith(name, ".csv"));
}

// Looks only in the folder itself, not below it. A folder that cannot be searched or has no match
// counts as holding no design.
bool FolderHoldsDesign(const std::string& folder) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(JoinSyncPath(folder, "*.yvq").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    // A folder whose name ends in .yvq is not a design, so the search goes on past it.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found = true;
  } while (!found && FindNextFile(find, &data));
  FindClose(find);
  return found;
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The control box root into the inventory, leaving out the trees of the internal disk and the
// drive: neither direction ever transfers them, and the drive would otherwise be read twice.
void ScanControlBox(const CUSBJob& job, const std::string& root, CSyncInventory& inventory, uint32_t flags) {
  // The first pass reads the top level only, and the folders found there are then read in full one
  // by one. This is how the two excluded trees are never entered.
  ScanFolder(job, root, {}, inventory, true, flags);
  // The names are collected before scanning because ScanFolder adds entries to the very inventory
  // this loop walks.
  std::vector<std::string> folders;
  for (auto& [path, entry] : inventory)
    if (entry.m_bFolder && entry.Has(flags) && path.find('\\') == std::string::npos &&
        !StartsWithAny(path, {"_Disk", "_Storage Card"}))
      folders.push_back(path);
  for (const std::string& folder : folders) ScanFolder(job, root, folder, inventory, false, flags);
}

}  // namespace

// Files travel only if they are on a list of known kinds. For a folder, false is stronger than for
// a file: CopyToUSB then drops its whole tree unseen. ".Pass-Data" is not excluded here, unlike in
// the other direction, since production data has to reach the drive.
bool IsTransferableToUSB(const CSyncEntry& entry, const std::string& controlBoxRoot) {
  const std::string& path = entry.m_strRelativePath;
  if (entry.m_bFolder)
    return !StartsWithAny(path, {"_Disk", "_Storage Card", ".Pass-Archive", ".WQXSync-Archive", ".USBData-Archive"}) &&
           !IsPartName(entry.m_strName);
  if (EndsWithAny(path, {".zxq", ".zps", ".profile", ".zsnap", ".gif", ".dsp", ".mch", ".yvq"})) return true;
  // A .cfg counts only beside a design. For "Site1\a.cfg" the folder Site1 below the control box
  // root is searched for a .yvq file. That reads the control box's disk, so entries found only on
  // the drive skip it.
  if (EndsWith(path, ".cfg") && entry.Has(eFlagOnControlBox))
    return FolderHoldsDesign(ParentFolder(JoinSyncPath(controlBoxRoot, path)));
  const std::string& name = entry.m_strName;
  return IsLogOrPointsFile(name) || (StartsWith(name, "Codes") && EndsWith(name, ".txt")) ||
         (StartsWith(name, "RemoteBase") && EndsWith(name, ".txt"));
}

// Works the other way round from IsTransferableToUSB: whatever is not listed travels, so a new
// kind of file is brought onto the control box unless it is added here.
bool IsTransferableFromUSB(const CSyncEntry& entry) {
  const std::string& name = entry.m_strName;
  if (entry.m_bFolder) {
    // The name catches such a folder at any depth, as in "Job\.Pass-Data"; the path catches
    // folders below one at the top, as in "_Disk\x".
    for (const std::string& text : {name, entry.m_strRelativePath})
      if (StartsWithAny(
              text, {"_Disk", "_Storage Card", ".Pass-Archive", ".WQXSync-Archive", ".USBData-Archive", ".Pass-Data"}))
        return false;
    return !IsPartName(name);
  }
  if (EndsWithAny(name, {".zxq",
                         ".exe",
                         ".elf",
                         ".eph",
                         ".reg",
                         ".log",
                         ".pro",
                         ".xjvq",
                         ".zlib",
                         ".bak",
                         ".raw",
                         ".bin",
                         ".zev",
                         ".can",
                         ".qyj",
                         ".part",
                         "FTPSync.xml",
                         "FTPSync.xml.tmp",
                         "FTPSync.xml.old",
                         ".zsnap",
                         ".gif",
                         ".zps"}))
    return false;
  return !IsLogOrPointsFile(name);
}

// ".Pass-Data" itself is not production data, only the folders below it. Production folders are
// removed once emptied by archiving, and this one must survive that.
bool IsProductionData(const CSyncEntry& entry) {
  if (entry.m_bFolder)
    return StartsWith(entry.m_strRelativePath, ".Pass-Data") && entry.m_strRelativePath != ".Pass-Data";
  return EndsWithAny(entry.m_strName, {".zsnap", ".gif", ".zxq", ".zps"}) || IsLogOrPointsFile(entry.m_strName);
}

// Indents two spaces per level: "Site1\a.yvq" has one backslash, so two levels and four spaces.
// The backup name is worked out from the existing item, so the line must be made before that item
// is moved.
std::string TransferListLine(const CSyncEntry& entry, const std::string& existingPath) {
  size_t levels = 1;
  for (char c : entry.m_strRelativePath)
    if (c == '\\') ++levels;
  std::string line(levels * 2, ' ');
  line += entry.m_strName;
  if (entry.Has(eFlagBackUpExisting))
    line += ", existing item backed up to \"" + LastPathComponent(MakeBackupName(existingPath)) + "\"";
  return line + "\r\n";
}

// Scans both sides into one inventory, marks what is new or changed, then backs up, copies and
// archives from those marks. Nothing is written to the drive's data folders until the marking and
// the space check are done.
EUSBMessageType CUSBDataSyncThread::CopyToUSB(const CUSBJob& job) {
  job.Status(LoadResourceString(172));
  const std::string machineName = m_Services.m_fnMachineName();
  // The machine's folder on the drive is named after the machine, so without a name there is no
  // target.
  if (machineName.empty()) return eMachineNameNotSet;
  // The drive's own folders are no safer than what lies in them: a link would take the copies
  // out of the drive.
  if (host::PathHasLinkBelow(m_Services.m_fnDriveRoot(), "Site Machine Data\\" + machineName)) {
    USB_TRACE(eTraceWarning, "USBData: Refusing to copy to %s: a symbolic link is on the way", MachineFolder().c_str());
    return eTransferFailed;
  }
  m_Services.m_fnRollLog();
  const std::string root = m_Services.m_fnControlBoxRoot();
  const std::string machine = MachineFolder();
  CSyncInventory inventory;
  ScanControlBox(job, root, inventory, eFlagOnControlBox);
  ScanFolder(job, machine, {}, inventory, false, eFlagOnUSBMachineFolder);
  for (auto it = inventory.begin(); it != inventory.end();) {
    CSyncEntry& entry = it->second;
    // Entries found only on the drive are dropped as well, so the transfer neither copies nor
    // deletes them. Erasing gives the next entry, hence no increment here.
    if (!IsTransferableToUSB(entry, root) || !entry.Has(eFlagOnControlBox)) {
      it = inventory.EraseEntryTree(it);
      continue;
    }
    // Only files are judged. A folder is marked through a new file below it, so a folder without
    // one is not copied as an entry.
    if (!entry.m_bFolder) {
      if (entry.Has(eFlagOnUSBMachineFolder)) {
        if (ScannedFilesDiffer(entry, eFlagOnControlBox, eFlagOnUSBMachineFolder))
          entry.m_dwFlags |= eFlagToUSB | eFlagReplaceViaTemporary | eFlagBackUpExisting;
      } else {
        // Marks every folder above the new file, so that they are made on the drive: for
        // "Site1\Sub\a.cfg" both Sub and Site1.
        for (auto parent = inventory.FindParentEntry(it); parent != inventory.end();
             parent = inventory.FindParentEntry(parent))
          parent->second.m_dwFlags |= eFlagToUSB;
        entry.m_dwFlags |= eFlagToUSB | eFlagReplaceViaTemporary;
      }
    }
    // Set whether or not the file needs copying: production data that is already unchanged on the
    // drive also leaves for the archive.
    if (IsProductionData(entry)) entry.m_dwFlags |= eFlagProductionData;
    ++it;
  }
  if (!m_Services.m_fnHasSpace(machine, inventory.SumEntrySizes(eFlagToUSB))) return eNoSpaceOnUSB;
  std::string list =
      "Copied control box contents to USB storage device.  Transfer included the following files & folders:\r\n";
  for (auto& [path, entry] : inventory)
    if (entry.Has(eFlagToUSB)) list += TransferListLine(entry, JoinSyncPath(machine, path));
  // Written before the copies are made, so the list shows what was chosen, not what succeeded.
  CUSBSyncLog(m_Services.m_fnDriveRoot()).Write(TrimLineBreaks(list));
  CreateFolderPath(AllFolder());
  CreateFolderPath(machine);
  CreateFolderPath(ArchiveFolder());
  // Must come before the copying, which would otherwise replace the old files before they got
  // their backup names.
  BackUpExistingEntries(job, machine, inventory, eFlagOnUSBMachineFolder);
  int done = 0;
  const int failures = CopyEntries(job, done, static_cast<int>(inventory.CountEntries(eFlagToUSB)), root, machine,
                                   inventory, eFlagToUSB);
  // Production data leaves the control box only once its copy is on the drive.
  for (auto& [path, entry] : inventory)
    if (entry.Has(eFlagCopyFailed)) entry.m_dwFlags &= ~static_cast<uint32_t>(eFlagProductionData);
  // Runs even after failed copies, since those entries have just lost their production flag and
  // stay on the control box.
  MoveEntriesToArchive(job, root, ArchiveFolder(), inventory, eFlagOnControlBox);
  return failures != 0 ? eTransferFailed : eTransferComplete;
}

EUSBMessageType CUSBDataSyncThread::UpdateFromUSB(const CUSBJob& job) {
  // A refusal ends the job before anything is scanned and gives neither the complete nor the
  // failed result.
  if (!MayRunWithDesign(job, true)) return eProgress;
  return TransferFromUSB(job, "Updated control box from USB storage device.");
}

// Merges the control box, the "All" folder and the machine folder into one inventory, where an
// item's flags tell on which sides it was found. One pass then gives each item to be taken a mark
// for its source, and the space check, the list, the backups and the copies all work from these
// marks.
EUSBMessageType CUSBDataSyncThread::TransferFromUSB(const CUSBJob& job, const std::string& logTitle) {
  job.Status(LoadResourceString(5513));
  if (DriveSourceHasLink()) return eTransferFailed;
  const std::string root = m_Services.m_fnControlBoxRoot();
  const std::string all = AllFolder();
  const std::string machine = MachineFolder();
  // Without a machine name the "All" folder alone is the source; the machine folder is neither
  // scanned nor copied from.
  const bool hasMachine = !m_Services.m_fnMachineName().empty();
  CSyncInventory inventory;
  ScanControlBox(job, root, inventory, eFlagOnControlBox);
  ScanFolder(job, all, {}, inventory, false, eFlagOnUSBAllFolder);
  if (hasMachine) ScanFolder(job, machine, {}, inventory, false, eFlagOnUSBMachineFolder);

  // The machine's own version wins over the one for all machines. The marks set in the main pass
  // follow the same preference.
  const auto sourceOf = [&](const CSyncEntry& entry) {
    return JoinSyncPath(entry.Has(eFlagOnUSBMachineFolder) ? machine : all, entry.m_strRelativePath);
  };
  // The run ends at the first entry whose parent is another folder.
  const auto directChildren = [&](CSyncInventory::iterator folder) {
    std::vector<CSyncInventory::iterator> run;
    for (auto child = std::next(folder); child != inventory.end() && inventory.FindParentEntry(child) == folder;
         ++child)
      run.push_back(child);
    return run;
  };
  // Whether the folder's tree on the control box differs from the source's below it, by the
  // rules for a folder's children: an item on the box that the source lacks, or a file whose
  // copies differ. A folder on both sides differs only by what it holds, so that an unchanged
  // tree of designs is left alone; what only the source holds is new and copied by the pass.
  const auto foldersOnBoth = [](const CSyncEntry& entry, uint32_t sourceBit) {
    const CScannedItem* box = entry.Scanned(eFlagOnControlBox);
    const CScannedItem* source = entry.Scanned(sourceBit);
    return box && source && box->m_bFolder && source->m_bFolder;
  };
  // Relies on a folder's whole tree following it without a gap in the inventory, and stops at the
  // first difference.
  const auto treeDiffers = [&](CSyncInventory::iterator folder, uint32_t sourceBit) {
    for (auto it = std::next(folder); it != inventory.end() && IsPathBelow(it->first, folder->first);) {
      const CSyncEntry& entry = it->second;
      if (!IsTransferableFromUSB(entry)) {
        // Neither it nor anything below it travels.
        const std::string skipped = it->first;
        for (++it; it != inventory.end() && IsPathBelow(it->first, skipped);) ++it;
        continue;
      }
      if (entry.Has(eFlagOnControlBox)) {
        // The box holds something the source lacks, so only a rebuild would make the two trees
        // equal.
        if (!entry.Has(sourceBit)) return true;
        if (!foldersOnBoth(entry, sourceBit) && ScannedFilesDiffer(entry, eFlagOnControlBox, sourceBit)) return true;
      }
      ++it;
    }
    return false;
  };
  // A folder rebuilt whole takes its whole source tree, each level through the filters the
  // pass applies; gives the entry after the folder's tree.
  const auto markTreeBelow = [&](CSyncInventory::iterator folder, uint32_t sourceBit, uint32_t mark) {
    auto it = std::next(folder);
    while (it != inventory.end() && IsPathBelow(it->first, folder->first)) {
      CSyncEntry& entry = it->second;
      if (!IsTransferableFromUSB(entry) || IsBackupName(entry.m_strRelativePath)) {
        it = inventory.EraseEntryTree(it);
        continue;
      }
      // The folder at the top is backed up and built under a temporary name as a whole, so nothing
      // inside it may get a backup or temporary name of its own.
      entry.m_dwFlags &= ~static_cast<uint32_t>(eFlagReplaceViaTemporary | eFlagBackUpExisting);
      // An item the chosen source lacks gets no mark, so the rebuilt folder does not mix the
      // machine's and the "All" version.
      if (entry.Has(sourceBit)) entry.m_dwFlags |= mark;
      ++it;
    }
    return it;
  };
  // One folder found on the drive: copy only its new children, or rebuild it whole when any
  // child it holds now would change.
  const auto folderUnit = [&](CSyncInventory::iterator folder) {
    std::vector<CSyncInventory::iterator> run = directChildren(folder);
    for (bool erased = true; erased;) {
      erased = false;
      for (auto child : run)
        if (!IsTransferableFromUSB(child->second)) {
          inventory.EraseEntryTree(child);
          erased = true;
          break;
        }
      // The collected iterators may point at entries just erased, so the children are collected
      // afresh and the check starts again.
      if (erased) run = directChildren(folder);
    }
    CSyncEntry& x = folder->second;
    bool machineChild = false;
    for (auto child : run) machineChild = machineChild || child->second.Has(eFlagOnUSBMachineFolder);
    uint32_t sourceBit, mark;
    // The machine folder is the source only if it also supplies a child. If Site1 is empty there
    // but filled in "All", the "All" version is taken; if "All" has no Site1 either, the folder is
    // dropped.
    if (x.Has(eFlagOnUSBMachineFolder) && machineChild) {
      sourceBit = eFlagOnUSBMachineFolder;
      mark = eFlagFromMachineFolder;
    } else if (x.Has(eFlagOnUSBAllFolder)) {
      sourceBit = eFlagOnUSBAllFolder;
      mark = eFlagFromAllFolder;
    } else {
      return inventory.EraseEntryTree(folder);
    }
    // The folder is new on the control box, so there is nothing to compare or back up and it is
    // built whole from the one source.
    if (!x.Has(eFlagOnControlBox)) {
      x.m_dwFlags |= mark | eFlagReplaceViaTemporary;
      for (auto child : run)
        if (child->second.Has(sourceBit)) child->second.m_dwFlags |= mark;
    } else {
      bool replace = false;
      for (size_t i = 0; i < run.size(); ++i) {
        CSyncEntry& child = run[i]->second;
        if (replace) {
          child.m_dwFlags &= ~static_cast<uint32_t>(eFlagReplaceViaTemporary);
          if (child.Has(sourceBit)) child.m_dwFlags |= mark;
          continue;
        }
        // A child on the box forces a rebuild when the source lacks it or holds a different
        // version. Two folders are compared by their contents, anything else by the scanned data.
        const bool rebuild = child.Has(eFlagOnControlBox) &&
                             (!child.Has(sourceBit) || (foldersOnBoth(child, sourceBit)
                                                            ? treeDiffers(run[i], sourceBit)
                                                            : ScannedFilesDiffer(child, eFlagOnControlBox, sourceBit)));
        // A new child alone does not touch the folder: it is added under its own temporary name
        // and its siblings stay.
        if (child.Has(sourceBit) && !child.Has(eFlagOnControlBox)) {
          child.m_dwFlags |= mark | eFlagReplaceViaTemporary;
        } else if (rebuild) {
          x.m_dwFlags |= mark | eFlagReplaceViaTemporary | eFlagBackUpExisting;
          replace = true;
          // The loop's increment wraps this to 0, so all children are visited again with replace
          // set. Say new.cfg comes first and was marked for its own temporary name, then old.cfg
          // turns out to differ: the second round takes that flag from new.cfg, as the whole
          // folder is now rebuilt.
          i = static_cast<size_t>(-1);
        }
      }
      // Extends the marks from the children to the whole tree and continues after it, so the main
      // pass does not judge those entries singly.
      if (replace) return markTreeBelow(folder, sourceBit, mark);
    }
    return run.empty() ? std::next(folder) : std::next(run.back());
  };

  // Each branch moves on by itself, because erasing and folderUnit give the entry to continue
  // with.
  for (auto it = inventory.begin(); it != inventory.end();) {
    CSyncEntry& entry = it->second;
    // Entries found only on the control box leave the inventory and stay untouched on disk. Backup
    // names on the drive are not brought back.
    if (!IsTransferableFromUSB(entry) || !(entry.m_dwFlags & (eFlagOnUSBMachineFolder | eFlagOnUSBAllFolder)) ||
        IsBackupName(entry.m_strRelativePath)) {
      it = inventory.EraseEntryTree(it);
      continue;
    }
    const bool fromMachine = entry.Has(eFlagOnUSBMachineFolder);
    // Taken whenever the drive has it, without a comparison, a backup or a temporary name.
    if (entry.m_strName == ".Profile") {
      entry.m_dwFlags |= fromMachine ? eFlagFromMachineFolder : eFlagFromAllFolder;
      ++it;
      continue;
    }
    if (entry.m_bFolder) {
      it = folderUnit(it);
      continue;
    }
    // For a file outside the runs that folderUnit handled. The mark names the same side that
    // sourceOf reads, so the version compared is the version copied.
    const uint32_t mark = fromMachine ? eFlagFromMachineFolder : eFlagFromAllFolder;
    if (!entry.Has(eFlagOnControlBox))
      entry.m_dwFlags |= mark | eFlagReplaceViaTemporary;
    else if (FilesDiffer(JoinSyncPath(root, entry.m_strRelativePath), sourceOf(entry)))
      entry.m_dwFlags |= mark | eFlagReplaceViaTemporary | eFlagBackUpExisting;
    ++it;
  }

  // Counts the old items kept as backups beside the new copies. An entry carries only one of the
  // two source marks, so adding both sums counts none twice.
  const uint64_t bytes = inventory.SumEntrySizes(eFlagBackUpExisting | eFlagOnControlBox) +
                         inventory.SumEntrySizes(eFlagFromAllFolder) + inventory.SumEntrySizes(eFlagFromMachineFolder);
  if (!m_Services.m_fnHasSpace(root, bytes)) return eNoSpaceOnControlBox;

  std::string list = logTitle + "  Transfer included the following files & folders:\r\n";
  std::string rebuilt;  // a folder listed whole: its entries are not
  for (auto& [path, entry] : inventory) {
    if (!(entry.m_dwFlags & (eFlagFromMachineFolder | eFlagFromAllFolder))) continue;
    // With Site1 rebuilt, "Site1\a.yvq" is left out of the list; Site10 after it is not below
    // Site1, so it ends the skipping and gets its own line.
    if (!rebuilt.empty() && IsPathBelow(path, rebuilt)) continue;
    rebuilt.clear();
    list += TransferListLine(entry, JoinSyncPath(root, path));
    if (entry.m_bFolder && entry.Has(eFlagReplaceViaTemporary)) rebuilt = path;
  }
  CUSBSyncLog(m_Services.m_fnDriveRoot()).Write(TrimLineBreaks(list));
  BackUpExistingEntries(job, root, inventory, eFlagOnControlBox);
  const int total =
      static_cast<int>(inventory.CountEntries(eFlagFromAllFolder) + inventory.CountEntries(eFlagFromMachineFolder));
  int done = 0;
  // Both calls share done and total, so the progress runs on: with 4 entries from "All" and 6 from
  // the machine folder, the second call starts at 4 of 10.
  const int failuresAll = CopyEntries(job, done, total, all, root, inventory, eFlagFromAllFolder);
  const int failuresMachine =
      hasMachine ? CopyEntries(job, done, total, machine, root, inventory, eFlagFromMachineFolder) : 0;
  // A failure in either source fails the transfer, but copies already in place are not taken back.
  return failuresAll != 0 || failuresMachine != 0 ? eTransferFailed : eTransferComplete;
}

}  // namespace USBDataSync
