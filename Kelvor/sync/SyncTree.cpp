/*
 * Builds one tree out of the local disk, the server's listings and the record of the previous run,
 * then derives one action for each file and folder in it. ScanLocal has to go first: it marks the
 * root as present on both sides, and ScanRemote lists nothing below a root without that mark. Both
 * scans match entries to nodes by name, ignoring case, add nodes for names not yet known, and set
 * "Now" flags that they never clear, so a second scan of the same tree would still show entries
 * that have gone. CalculateAction weighs those flags against the "Before" fields, which must be
 * filled in by then. CountActions and NumberActions only make sense after it, as they read the
 * actions it leaves in the nodes.
 */
#include "Kelvor/sync/SyncTree.h"

#include <cstring>
#include <vector>

#include "Kelvor/sync/FTPTrace.h"
#include "host/file/FindFile.h"

namespace FTP {

namespace {

// Ends with a backslash once SetLocalRoot has run; the path methods append names to it without
// adding a separator.
std::string g_strLocalRoot;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes from 0x80 up would be where char is signed.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool Equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Ignores case, and a text shorter than the tail is no match. The length test also keeps the
// substr offset from wrapping below zero.
bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && Equal(text.substr(text.size() - n), tail);
}

bool BeginsWith(const std::string& text, const char* head) {
  const size_t n = std::strlen(head);
  return text.size() >= n && Equal(text.substr(0, n), head);
}

// Unlike BeginsWith this respects case; the filters rely on the difference to tell "LOG_" from
// "Log_".
bool BeginsWithExact(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// The relative path of a folder without its trailing backslash, as the scans report it.
std::string ReportName(const SyncFolder& folder) {
  // The root's empty path gives "\", and "Jobs\a\" gives "\Jobs\a".
  std::string path = folder.RelativePath();
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return "\\" + path;
}

std::string RootArchiveMarker() { return ".WQXSync-Archive"; }

}  // namespace

// Must agree with Equal: names that differ only in case are one map key, so "Jobs" from the disk
// and "JOBS" from the server meet in one node.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so that names with bytes from 0x80 up sort after the ASCII ones
    // whatever the sign of char.
    const unsigned char x = static_cast<unsigned char>(Upper(a[i]));
    const unsigned char y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y;
  }
  // When one name is the start of the other the shorter comes first: "ab" before "abc". Equal
  // lengths give false, as a strict order requires.
  return a.size() < b.size();
}

const char* FolderActionWord(int action) {
  // Indexed by EFolderAction, so the words must stay in the order of its values; a number outside
  // 0 to 5 gives "error".
  static const char* const words[] = {"none",          "conflict",     "create remote",
                                      "remove remote", "create local", "remove local"};
  return action >= 0 && action <= 5 ? words[action] : "error";
}

const char* FileActionWord(int action) {
  // Follows the values of EFileAction, where "none" is 5 and 0 is a deletion, unlike the folder
  // actions, where 0 is "none".
  static const char* const words[] = {"delete local", "delete remote", "upload", "download", "conflict", "none"};
  return action >= 0 && action <= 5 ? words[action] : "error";
}

void SetLocalRoot(const std::string& root) {
  g_strLocalRoot = root;
  // An empty root becomes "\". The check avoids a doubled separator when the caller's path already
  // ends with one.
  if (g_strLocalRoot.empty() || g_strLocalRoot.back() != '\\') g_strLocalRoot += '\\';
}

const std::string& GetLocalRoot() { return g_strLocalRoot; }

// The common filter under both directions: a name refused here is neither uploaded nor downloaded.
// The entries are compared with the end of the name, so "old.LOG" is refused by ".log".
bool IsSyncable(const std::string& name, const std::string& path) {
  static const char* const excluded[] = {
      ".zxq", ".exe", ".elf", ".eph", ".reg", ".log",  ".pro",        ".xjvq",           ".zlib",          ".bak",
      ".raw", ".bin", ".zev", ".can", ".qyj", ".part", "FTPSync.xml", "FTPSync.xml.tmp", "FTPSync.xml.old"};
  for (const char* tail : excluded)
    if (EndsWith(name, tail)) return false;
  // The path test looks at the start of the relative path, so it covers everything below such a
  // top-level folder, and also below one whose name merely starts that way, such as "_Disk2". The
  // name test applies at any depth.
  if (BeginsWith(path, "_Disk") || Equal(name, "_Disk")) return false;
  if (BeginsWith(path, "_Storage Card") || Equal(name, "_Storage Card")) return false;
  for (const char* archive : {".Pass-Archive", ".WQXSync-Archive", ".USBData-Archive"})
    if (Equal(name, archive) || BeginsWith(path, archive)) return false;
  if (BeginsWith(name, ".") && EndsWith(name, ".swp")) return false;
  if (BeginsWithExact(name, "LOG_") && EndsWith(name, ".txt")) return false;
  return true;
}

bool IsUploadable(const std::string& name, const std::string& path) {
  if (!IsSyncable(name, path)) return false;
  // Names that only travel from the office to the machine: IsDownloadable does not look at this
  // list, so "a.cfg" can come down but is never sent up.
  static const char* const officeOwned[] = {".cfg",       ".S",       ".psf",           ".QM2", ".avoid.dxf",
                                            ".avoid.jxl", "site.dxf", "background.dxf", ".jxl", ".bg.dxf"};
  for (const char* tail : officeOwned)
    if (EndsWith(name, tail)) return false;
  // At the top, and below a path that starts with a dot, whatever passed the filters so far may go
  // up. Elsewhere only .txt and .csv files do: in "Jobs\", "a.csv" is uploadable and "a.dat" is
  // not.
  if (path.empty() || path[0] == '.') return true;
  return EndsWith(name, ".txt") || EndsWith(name, ".csv");
}

bool IsDownloadable(const std::string& name, const std::string& path) {
  if (!IsSyncable(name, path)) return false;
  if (EndsWith(name, ".zsnap") || EndsWith(name, ".gif") || EndsWith(name, ".zps")) return false;
  if (BeginsWith(name, "LOG_") && EndsWith(name, ".old")) return false;
  // Case matters here. "Log_1.txt" is refused for download but can still be uploaded, "LOG_1.txt"
  // was already refused by IsSyncable, and "log_1.txt" may go both ways.
  if (BeginsWithExact(name, "Log_") && EndsWith(name, ".txt")) return false;
  if ((Equal(name, ".Pass-Data") && path.empty()) || BeginsWith(path, ".Pass-Data")) return false;
  // Folder paths arrive with a trailing backslash, which would hide the folder's name from the
  // EndsWith test: "Jobs\.Pass-Data\" has to become "Jobs\.Pass-Data" first.
  std::string trimmed = path;
  while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  if (EndsWith(trimmed, ".Pass-Data")) return false;
  return true;
}

// Takes off one decoration at most. ".a.locked" has 9 characters, so substr(1, 1) leaves "a";
// ".a.bak.locked" becomes "a.bak", not "a". Names such as ".locked" and ".bak" are too short and
// stay as they are.
std::string FileBaseName(const std::string& name) {
  // Only a decoration around a name of at least one character is taken off.
  if (name.size() > 8 && name[0] == '.' && EndsWith(name, ".locked")) return name.substr(1, name.size() - 8);
  if (name.size() > 4 && EndsWith(name, ".bak")) return name.substr(0, name.size() - 4);
  return name;
}

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, fall
  // below 0x20 and get names with non-ASCII letters refused.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// ---- Names and paths -----------------------------------------------------------------------------

std::string SyncFile::LockName() const {
  // With the lock option off this is the plain name, so LockPath and PlainPath are then the same
  // path.
  return m_bOptLock && !m_strName.empty() ? "." + m_strName + ".locked" : m_strName;
}
std::string SyncFile::BackupName() const { return m_bOptBackup && !m_strName.empty() ? m_strName + ".bak" : m_strName; }
std::string SyncFile::RemotePartName() const {
  return m_bOptPartName && !m_strName.empty() ? m_strName + ".part" : m_strName;
}
std::string SyncFile::LocalPartPath() const { return m_pParent->LocalPath() + "." + m_strName + ".part"; }
// Follows m_bLocked, so the result changes when the flag does. PlainPath and LockPath ignore the
// file's own flag, but all of them still contain the lock names of locked parent folders.
std::string SyncFile::LocalPath() const { return m_pParent->LocalPath() + (m_bLocked ? LockName() : m_strName); }
std::string SyncFile::PlainPath() const { return m_pParent->LocalPath() + m_strName; }
std::string SyncFile::LockPath() const { return m_pParent->LocalPath() + LockName(); }
std::string SyncFile::BackupPath() const { return m_pParent->LocalPath() + BackupName(); }
std::string SyncFile::RelativePath() const { return m_pParent->RelativePath() + m_strName; }
std::string SyncFile::RemotePath() const { return m_pParent->RemotePrefix() + m_strName; }
std::string SyncFile::RemotePartPath() const { return m_pParent->RemotePrefix() + RemotePartName(); }

std::string SyncFolder::LockName() const {
  return m_bOptLock && !m_strName.empty() ? "." + m_strName + ".locked" : m_strName;
}
std::string SyncFolder::BackupName() const {
  return m_bOptBackup && !m_strName.empty() ? m_strName + ".bak" : m_strName;
}
std::string SyncFolder::LocalPath() const {
  // Built by walking up to the root, with each level adding its name and a backslash. A locked
  // folder changes the paths of everything below it: "Jobs\a.csv" becomes ".Jobs.locked\a.csv"
  // under the local root.
  if (!m_pParent) return GetLocalRoot();
  return m_pParent->LocalPath() + (m_bLocked ? LockName() : m_strName) + "\\";
}
std::string SyncFolder::RelativePath() const {
  if (!m_pParent) return std::string();
  return m_pParent->RelativePath() + (m_bLocked ? LockName() : m_strName) + "\\";
}
// Uses the plain name even when the folder is locked locally. The root is the empty string, so its
// children get no leading slash: "Jobs", and "Jobs/a.csv" for a file in it.
std::string SyncFolder::RemotePath() const { return m_pParent ? m_pParent->RemotePrefix() + m_strName : std::string(); }
std::string SyncFolder::RemotePrefix() const { return m_pParent ? RemotePath() + "/" : std::string(); }
// Mirrors the tree below the archive folder, with each level under its backup name: a top-level
// "Jobs" with the backup option gives ".WQXSync-Archive\Jobs.bak\" under the local root. ScanLocal
// passes over that folder, so archived copies do not return as new files.
std::string SyncFolder::ArchivePath() const {
  if (!m_pParent) return GetLocalRoot() + RootArchiveMarker() + "\\";
  return m_pParent->ArchivePath() + BackupName() + "\\";
}

const SyncFolder& SyncFolder::Root() const {
  const SyncFolder* folder = this;
  while (folder->m_pParent) folder = folder->m_pParent;
  return *folder;
}

void SyncFolder::Report(int code, const std::string& name, int index, uint32_t done, uint32_t total) const {
  const SyncFolder& root = Root();
  // Only the root's callback is consulted, so one set on another folder has no effect. An empty
  // callback drops the report.
  if (root.m_fnProgress) root.m_fnProgress(code, name, index, done, total);
}

void SyncFile::Report(int code, uint32_t done, uint32_t total) const {
  m_pParent->Report(code, RelativePath(), m_nIndex, done, total);
}

// ---- Building ------------------------------------------------------------------------------------

std::shared_ptr<SyncFolder> SyncFolder::CreateRoot() {
  auto root = std::make_shared<SyncFolder>(nullptr, std::string());
  root->m_bOptScanRemote = true;
  root->m_bOptPartNames = true;
  return root;
}

std::shared_ptr<SyncFolder> SyncFolder::AddFolder(const std::string& name) {
  auto folder = std::make_shared<SyncFolder>(this, name);
  if (!m_pParent) {
    // Options are chosen by name only directly below the root; deeper folders copy their parent's.
    // ".Pass-Data" is therefore archived, never scanned on the server and neither locked nor
    // backed up, and the same holds for all folders below it.
    const bool passData = Equal(name, ".Pass-Data");
    folder->m_bOptLock = !passData;
    folder->m_bOptBackup = !passData;
    folder->m_bOptArchive = passData;
    folder->m_bOptScanRemote = !passData;
    folder->m_bOptPartNames = !passData;
  } else {
    folder->m_bOptLock = m_bOptLock;
    folder->m_bOptBackup = m_bOptBackup;
    folder->m_bOptArchive = m_bOptArchive;
    folder->m_bOptScanRemote = m_bOptScanRemote;
    folder->m_bOptPartNames = m_bOptPartNames;
  }
  // Replaces a node whose name differs at most in case, together with its subtree, so the scans
  // look a name up before they add it.
  m_Folders[name] = folder;
  WQX_TRACE(eTraceDebug, "Adding directory %s", folder->LocalPath().c_str());
  return folder;
}

std::shared_ptr<SyncFile> SyncFolder::AddFile(const std::string& name) {
  auto file = std::make_shared<SyncFile>(this, name);
  // True for a file that passes IsSyncable but not IsDownloadable, at the top or in an archiving
  // folder. The empty path makes the name alone decide. At the top "x.gif" is archived, without
  // lock or backup, while "a.csv" gets both; in an ordinary folder "a.csv" gets the lock only.
  const bool archived =
      (!m_pParent || m_bOptArchive) && IsSyncable(name, std::string()) && !IsDownloadable(name, std::string());
  file->m_bOptArchive = archived;
  file->m_bOptLock = !archived;
  file->m_bOptBackup = !m_pParent && !archived;
  file->m_bOptPartName = m_bOptPartNames;
  m_Files[name] = file;
  WQX_TRACE(eTraceDebug, "Adding file %s", file->LocalPath().c_str());
  return file;
}

SyncFolder* SyncFolder::FindFolder(const std::string& name) const {
  // Takes the decoration off before the search, so "Jobs.bak" finds "Jobs". FindFile searches for
  // the name as given, and its callers strip it themselves.
  const auto it = m_Folders.find(FileBaseName(name));
  return it == m_Folders.end() ? nullptr : it->second.get();
}

SyncFile* SyncFolder::FindFile(const std::string& name) const {
  const auto it = m_Files.find(name);
  return it == m_Files.end() ? nullptr : it->second.get();
}

// ---- Scanning ------------------------------------------------------------------------------------

void SyncFolder::UpdateLocalState(const std::string& entryName) {
  WQX_TRACE(eTraceDebug, "UpdateLocalState: PathToUpdate %s", LocalPath().c_str());
  // Called once for each matching directory entry, so the plain, lock and backup flags can all end
  // up set. With the lock option off LockName equals the plain name, and this first test takes it.
  if (Equal(entryName, m_strName))
    m_bLocalNow = true;
  else if (Equal(entryName, LockName()))
    m_bLockedNow = true;
  else if (Equal(entryName, BackupName()))
    m_bBackupNow = true;
}

void SyncFile::UpdateLocalState(const std::string& entryName, const FILETIME& lastWrite, uint32_t size) {
  const CSyncTime time = CSyncTime::FromFileTimeLocal(lastWrite);
  WQX_TRACE(eTraceDebug, "UpdateLocalState: Name %s, ModTime %s, Size %d", entryName.c_str(), time.ToText().c_str(),
            static_cast<int>(size));
  // The plain and the lock copy may exist side by side, so each keeps its own time and size;
  // CalculateAction then picks the pair that counts.
  if (Equal(entryName, m_strName)) {
    m_bLocalNow = true;
    m_LocalTime = time;
    m_nLocalSize = size;
  } else if (m_bOptLock && Equal(entryName, LockName())) {
    m_bLockedNow = true;
    m_LockedTime = time;
    m_nLockedSize = size;
  } else if (m_bOptBackup && Equal(entryName, BackupName())) {
    m_bBackupNow = true;
  }
}

void SyncFolder::ScanLocal(Event& event) {
  WQX_TRACE(eTraceDebug, "Scanning local for %s", LocalPath().c_str());
  Report(4, ReportName(*this));
  if (!m_pParent) {
    // No directory entry ever names the root, so its presence on both sides is set by hand.
    // ListRemote depends on the remote flag.
    m_bLocalNow = true;
    m_bRemoteNow = true;
    m_bLocked = false;
  }
  // The plain name wins when both exist. m_bLocked must be settled before LocalPath is used below,
  // since it decides which directory is searched. With neither name there is nothing to search, as
  // for a folder known only from the previous run.
  if (m_bLocalNow) {
    m_bLocked = false;
  } else if (m_bLockedNow) {
    m_bLocked = true;
  } else {
    return;
  }
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((LocalPath() + "*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Leaves the loop instead of returning, so that the search handle is still closed.
      if (event.IsCancelled()) break;
      const std::string name = data.cFileName;
      // IsSafeEntryName also drops the "." and ".." entries that the search returns; without that
      // the scan would descend into itself.
      if (!IsSafeEntryName(name) || name[0] == '_' || name == ".Pass-Archive" || name == ".WQXSync-Archive" ||
          name == ".USBData-Archive")
        continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        const std::string base = m_pParent ? name : FileBaseName(name);
        SyncFolder* child = FindFolder(base);
        if (!child) child = AddFolder(base).get();
        child->UpdateLocalState(name);
      } else {
        // A part copy is an unfinished transfer; taken as a file it would be compared and
        // synchronised like one.
        if (EndsWith(name, ".part")) continue;
        const std::string base = FileBaseName(name);
        SyncFile* file = FindFile(base);
        if (!file) file = AddFile(base).get();
        file->UpdateLocalState(name, data.ftLastWriteTime, data.nFileSizeLow);
      }
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  // Runs after the handle is closed, so one search is open at a time however deep the tree. It
  // also visits children that were not found on disk; they return early.
  for (auto& [name, child] : m_Folders) {
    if (event.IsCancelled()) break;
    child->ScanLocal(event);
  }
}

void SyncFile::UpdateRemoteState(const ListEntry& entry) {
  WQX_TRACE(eTraceDebug, "UpdateRemoteState: PathToUpdate %s, ModTime %s, Size %d", RemotePath().c_str(),
            entry.m_ModifyTime.ToText().c_str(), static_cast<int>(entry.m_nSize));
  // The name tells the finished file from its part copy, since ListRemote hands both to the same
  // node. The casts lose nothing, because ListRemote has already dropped sizes that do not fit 32
  // bits.
  if (Equal(entry.m_strName, m_strName)) {
    m_bRemoteNow = true;
    m_RemoteTime = entry.m_ModifyTime;
    m_nRemoteSize = static_cast<uint32_t>(entry.m_nSize);
  } else if (Equal(entry.m_strName, RemotePartName())) {
    m_bRemotePartNow = true;
    m_nRemotePartSize = static_cast<uint32_t>(entry.m_nSize);
  }
}

EError SyncFolder::ScanRemote(Event& event, Socket& control) {
  // Depth first, in the children's order, on a stack of our own: a server's tree may be as deep
  // as it likes (or loop through a link), and every listing keeps the run's watchdog content, so
  // only the bounds end such a scan.
  std::vector<std::pair<SyncFolder*, int>> pending{{this, 0}};
  // Both totals run over the whole scan, not over one folder, so many small folders reach the
  // bounds just as one huge folder does.
  size_t entries = 0;
  size_t nameBytes = 0;
  while (!pending.empty()) {
    // Taken as a copy, because the pop that follows destroys the stack's element.
    auto [folder, depth] = pending.back();
    pending.pop_back();
    // A folder left out of the scan (or missing on the server) leaves out all below it.
    const bool scanned = folder->m_bOptScanRemote && folder->m_bRemoteNow;
    // The starting folder has depth 0, so a folder at depth 64 is still listed and one at 65 ends
    // the scan. Folders that would not be listed anyway do not count as too deep.
    if (scanned && depth > kMaxRemoteScanDepth) {
      WQX_TRACE(eTraceError, "Remote tree deeper than %d folders at %s - stopping the scan", kMaxRemoteScanDepth,
                folder->LocalPath().c_str());
      return eRemoteTreeTooLarge;
    }
    const EError result = folder->ListRemote(event, control, &entries, &nameBytes);
    // One folder that cannot be listed ends the whole scan, so the tree may then be only partly
    // filled in on the remote side.
    if (result != eSuccess) return result;
    // ListRemote returns success when a bound is passed and merely takes nothing, so the totals
    // have to be checked here. Exactly 100000 entries are still accepted.
    if (entries > kMaxRemoteScanEntries) {
      WQX_TRACE(eTraceError, "Remote tree of more than %zu entries at %s - stopping the scan", kMaxRemoteScanEntries,
                folder->LocalPath().c_str());
      return eRemoteTreeTooLarge;
    }
    if (nameBytes > kMaxRemoteScanNameBytes) {
      WQX_TRACE(eTraceError, "Remote tree with names of more than %zu bytes at %s - stopping the scan",
                kMaxRemoteScanNameBytes, folder->LocalPath().c_str());
      return eRemoteTreeTooLarge;
    }
    if (!scanned) continue;
    // Pushed in reverse because the stack hands back the last one first: children a, b, c go on as
    // c, b, a and are listed as a, b, c.
    for (auto it = folder->m_Folders.rbegin(); it != folder->m_Folders.rend(); ++it)
      pending.emplace_back(it->second.get(), depth + 1);
  }
  return eSuccess;
}

EError SyncFolder::ListRemote(Event& event, Socket& control, size_t* entryCount, size_t* nameBytes) {
  if (event.IsCancelled()) return eCancelled;
  if (!m_bOptScanRemote) {
    WQX_TRACE(eTraceDebug, "Skipping scan for %s", LocalPath().c_str());
    return eSuccess;
  }
  // For a child the flag comes from its parent's listing, which is why a parent has to be listed
  // before its children.
  if (!m_bRemoteNow) {
    WQX_TRACE(eTraceDebug, "Skipping scan for %s since the remote folder doesn't exist", LocalPath().c_str());
    return eSuccess;
  }
  WQX_TRACE(eTraceDebug, "Scanning %s", LocalPath().c_str());
  Report(6, ReportName(*this));
  std::vector<ListEntry> entries;
  EError result = eSuccess;
  if (ListDirectory(event, control, RemotePath(), &entries) != 0) {
    result = eSkipped;
    // Only a lost control connection is worth another attempt. A listing that fails while the
    // connection is still open leaves the loop at once with eSkipped.
    while (!event.IsCancelled() && !control.IsOpen()) {
      // Any result but success ends the retries and is passed on in place of eSkipped.
      const EError waited = event.WaitToContinue();
      if (waited != eSuccess) {
        result = waited;
        break;
      }
      WQX_TRACE(eTraceInfo, "Timeout whilst listing contents of %s - retrying", LocalPath().c_str());
      if (ListDirectory(event, control, RemotePath(), &entries) == 0) {
        result = eSuccess;
        break;
      }
      result = eSkipped;
    }
    if (result != eSuccess) {
      WQX_TRACE(eTraceError, "Error whilst listing contents of %s - skipping", LocalPath().c_str());
      return result;
    }
  }
  // Set only after a successful listing, so that an empty folder can be told from one that was
  // never listed.
  m_bRemoteListed = true;
  *entryCount += entries.size();
  if (*entryCount > kMaxRemoteScanEntries) return eSuccess;
  // A name that could leave the local root (or name no entry), or that no local file system
  // could hold, is never taken from the server.
  const auto usable = [](const std::string& name) {
    return name.size() <= kMaxEntryNameBytes && IsSafeEntryName(name);
  };
  // Measured in a pass of its own before any node is made, so a listing that breaks the bound adds
  // nothing to the tree.
  for (const ListEntry& entry : entries)
    if (usable(entry.m_strName)) *nameBytes += entry.m_strName.size();
  if (*nameBytes > kMaxRemoteScanNameBytes) return eSuccess;
  // One line for the listing, not one for each: a hostile listing must not flood the log.
  int ignored = 0;
  int tooLarge = 0;
  for (const ListEntry& entry : entries) {
    if (!usable(entry.m_strName)) {
      ++ignored;
      continue;
    }
    // The synchroniser keeps sizes in 32 bits (as the state file and the transfers do): a file
    // of 4 GiB or more is left alone rather than taken for the size's low 32 bits.
    if (!entry.m_bIsFolder && (entry.m_nSize < 0 || entry.m_nSize > static_cast<int64_t>(UINT32_MAX))) {
      ++tooLarge;
      continue;
    }
    if (entry.m_bIsFolder) {
      const std::string base = m_pParent ? entry.m_strName : FileBaseName(entry.m_strName);
      // At the top, a remote folder named like a local lock or backup copy, such as "Jobs.bak", is
      // passed over; its name would clash with that of the copy of "Jobs".
      if (base != entry.m_strName) continue;
      // Searches the map directly because FindFolder strips decorations: below the top, "a.bak" is
      // a folder of its own and must not end up in "a".
      auto it = m_Folders.find(entry.m_strName);
      SyncFolder* child = it != m_Folders.end() ? it->second.get() : AddFolder(entry.m_strName).get();
      WQX_TRACE(eTraceDebug, "UpdateRemoteState: PathToUpdate %s", child->RemotePath().c_str());
      if (Equal(entry.m_strName, child->m_strName)) child->m_bRemoteNow = true;
    } else {
      std::string key = entry.m_strName;
      // An unfinished upload belongs to the node of its file: "a.csv.part" becomes "a.csv", while
      // the entry keeps its full name for UpdateRemoteState. A bare ".part" leaves an empty key
      // and is skipped below, as are names such as "a.csv.bak".
      if (EndsWith(key, ".part")) key.resize(key.size() - 5);
      if (key.empty() || FileBaseName(key) != key) continue;
      SyncFile* file = FindFile(key);
      if (!file) file = AddFile(key).get();
      file->UpdateRemoteState(entry);
    }
  }
  if (ignored > 0)
    WQX_TRACE(eTraceWarning, "Ignoring %d remote entries with an unusable name in %s", ignored, LocalPath().c_str());
  if (tooLarge > 0)
    WQX_TRACE(eTraceWarning, "Ignoring %d remote files of 4 GiB or more in %s", tooLarge, LocalPath().c_str());
  return eSuccess;
}

// ---- Decisions -----------------------------------------------------------------------------------

void SyncFile::CalculateAction() {
  m_nAction = eFileNone;
  // Downloads of an earlier build wrote into the lock name: such a copy, recorded as an
  // unfinished download of a file the machine did not have, is the download's bytes.
  m_bLockIsPartial = m_bLockedNow && !m_bLocalNow && m_bDownloadUnderLockBefore && !m_bLocalBefore;
  // With the flag cleared the file counts as absent from the machine, so the leftover bytes cannot
  // be uploaded or taken for a local change.
  if (m_bLockIsPartial) m_bLockedNow = false;
  if (m_bLocalNow)
    m_bLocked = false;
  else if (m_bLockedNow)
    m_bLocked = true;
  const std::string path = m_pParent->RelativePath();
  const bool D = IsDownloadable(m_strName, path);
  const bool U = IsUploadable(m_strName, path);
  const bool L = m_bLocalNow, R = m_bRemoteNow, Lb = m_bLocalBefore, Rb = m_bRemoteBefore;
  // E tells whether the machine has the file under the name that counts, and T is that copy's
  // time. With neither copy present E is false, whatever m_bLocked still holds from before.
  const bool E = m_bLocked ? m_bLockedNow : L;
  const CSyncTime& T = m_bLocked ? m_LockedTime : m_LocalTime;
  // A copy under the lock name is the machine's file still: it was not deleted.
  const bool DR = U && Lb && !E && R;
  // The office removed the file and the machine still has it under its plain name. DR is the
  // mirror case, and each of them switches off the transfer that would bring the file straight
  // back.
  const bool DL = D && Rb && !R && L;
  // A side that changed since the last run; a deletion on the other side must not discard it.
  const bool remoteChanged = !Rb || IsEarlier(m_RemoteTimeBefore, m_RemoteTime);
  const bool localChanged = !Lb || IsEarlier(m_LocalTimeBefore, T);
  // In the order of the actions below. A file known on both sides with only a newer remote time
  // meets the first rule and is downloaded; with newer times on both sides it meets the first two
  // and becomes a conflict, as does a two-way file that is new on both. A partial flag repeats an
  // unfinished transfer although no time has changed.
  const bool rules[4] = {
      D && R && !DR && (!Rb || !L || IsEarlier(m_RemoteTimeBefore, m_RemoteTime) || m_bPartialDownload),
      U && E && !DL && (!Lb || !R || IsEarlier(m_LocalTimeBefore, T) || m_bPartialUpload),
      DR,
      DL,
  };
  static const int actions[4] = {eFileDownload, eFileUpload, eFileDeleteRemote, eFileDeleteLocal};
  for (int i = 0; i < 4; ++i) {
    if (!rules[i]) continue;
    // Relies on the reset to eFileNone at the top: the first rule that holds sets its action, and
    // a further one turns it into a conflict.
    m_nAction = m_nAction == eFileNone ? actions[i] : eFileConflict;
  }
  // The loop cannot see this case, since DR and DL suppress the transfer rules. A file deleted
  // here whose remote time has moved from 10:00 to 11:00 meets only DR, and without this line the
  // newer remote version would be deleted.
  if ((DR && D && remoteChanged) || (DL && U && localChanged)) m_nAction = eFileConflict;
  // Must follow the rules, which read the flags. A flag survives only if the same transfer was
  // chosen again and the source is no newer than recorded; otherwise the part already sent or
  // fetched would belong to older contents.
  m_bPartialUpload = Lb && L && !IsEarlier(m_LocalTimeBefore, T) && m_nAction == eFileUpload && m_bPartialUpload;
  m_bPartialDownload =
      R && Rb && !IsEarlier(m_RemoteTimeBefore, m_RemoteTime) && m_nAction == eFileDownload && m_bPartialDownload;
  WQX_TRACE(eTraceDebug, "Action for %s: %s", RelativePath().c_str(), FileActionWord(m_nAction));
}

void SyncFolder::CalculateAction() {
  // Children come first, because the folder's own decision depends on the changes counted below
  // it.
  for (auto& [name, child] : m_Folders) child->CalculateAction();
  for (auto& [name, file] : m_Files) file->CalculateAction();
  int cL = 0, cR = 0;
  // The folder itself is left out, as its action has not been decided yet. cL counts downloads,
  // local deletions and folder changes on the machine; cR counts the same for the server.
  CountActions(nullptr, &cL, &cR, nullptr, false);
  const std::string parentPath = m_pParent ? m_pParent->RelativePath() : std::string();
  const bool D = IsDownloadable(m_strName, parentPath);
  const bool U = IsUploadable(m_strName, parentPath);
  const bool L = m_bLocalNow, K = m_bLockedNow, R = m_bRemoteNow, Lb = m_bLocalBefore, Rb = m_bRemoteBefore;
  // A folder may be created for what it holds even when its own name is refused: a new "Jobs\sub"
  // is not uploadable by name, but one new "a.csv" in it makes cR 1 and the folder is created
  // remotely, while an empty one is left alone. The root exists on both sides, so no rule holds
  // for it.
  const bool rules[4] = {
      D && (L || K) && Rb && !R,
      U && R && Lb && !L && !K,
      (D || cL > 0) && !L && !K && !Lb && R,
      (U || cR > 0) && !R && !Rb && (L || K),
  };
  static const int actions[4] = {eFolderRemoveLocal, eFolderRemoveRemote, eFolderCreateLocal, eFolderCreateRemote};
  m_nAction = eFolderNone;
  bool decided = false;
  for (int i = 0; i < 4; ++i) {
    if (!rules[i]) continue;
    m_nAction = decided ? eFolderConflict : actions[i];
    decided = true;
  }
  // Removing the local folder would lose the machine's changes waiting below it.
  if (m_nAction == eFolderRemoveLocal && cR > 0) m_nAction = eFolderConflict;
  const std::string detail = FormatStdString(
      "(Local: Before %s, Now %s, Changes %d) (Remote: Before %s, Now %s, Changes %d)", Lb ? "existed" : "didn't exist",
      L ? "exists" : "doesn't exist", cL, Rb ? "existed" : "didn't exist", R ? "exists" : "doesn't exist", cR);
  if (m_nAction == eFolderConflict)
    WQX_TRACE(eTraceWarning, "'%s' is conflicting - will not transfer %s", m_strName.c_str(), detail.c_str());
  else
    WQX_TRACE(eTraceDebug, "Action for %s: %s %s", m_strName.c_str(), FolderActionWord(m_nAction), detail.c_str());
}

// Adds to the counters without clearing them, so the caller starts them at zero. Any pointer may
// be null when that figure is not wanted. Subfolders always count themselves; includeSelf concerns
// only the folder the call is made on.
void SyncFolder::CountActions(uint32_t* bytes, int* localChanges, int* remoteChanges, int* conflicts,
                              bool includeSelf) const {
  for (const auto& [name, child] : m_Folders) child->CountActions(bytes, localChanges, remoteChanges, conflicts, true);
  for (const auto& [name, file] : m_Files) {
    switch (file->m_nAction) {
      case eFileUpload:
        // The size must come from the copy that will be sent: m_nLocalSize is not filled in when
        // only the lock copy was found.
        if (bytes) *bytes += file->m_bLocked ? file->m_nLockedSize : file->m_nLocalSize;
        if (remoteChanges) ++*remoteChanges;
        break;
      case eFileDeleteRemote:
        if (remoteChanges) ++*remoteChanges;
        break;
      case eFileDownload:
        if (bytes) *bytes += file->m_nRemoteSize;
        if (localChanges) ++*localChanges;
        break;
      case eFileDeleteLocal:
        if (localChanges) ++*localChanges;
        break;
      case eFileConflict:
        if (conflicts) ++*conflicts;
        break;
      default: break;
    }
  }
  if (!includeSelf) return;
  switch (m_nAction) {
    case eFolderConflict:
      if (conflicts) ++*conflicts;
      break;
    case eFolderCreateRemote:
    case eFolderRemoveRemote:
      if (remoteChanges) ++*remoteChanges;
      break;
    case eFolderCreateLocal:
    case eFolderRemoveLocal:
      if (localChanges) ++*localChanges;
      break;
    default: break;
  }
}

void SyncFolder::NumberActions(int* counter) {
  m_nIndex = 0;
  // Numbers start at 1, and 0 marks a node with nothing to carry out, conflicts included. The
  // folder comes before its subfolders and those before its files: a folder to create with one
  // upload in it gives 1 and 2. A counter started at zero ends as the total of actions.
  if (m_nAction != eFolderNone && m_nAction != eFolderConflict) m_nIndex = ++*counter;
  for (auto& [name, child] : m_Folders) child->NumberActions(counter);
  for (auto& [name, file] : m_Files) {
    file->m_nIndex = 0;
    if (file->m_nAction != eFileNone && file->m_nAction != eFileConflict) file->m_nIndex = ++*counter;
  }
}

}  // namespace FTP
