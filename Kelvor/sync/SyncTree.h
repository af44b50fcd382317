#pragma once
// The folder synchroniser's model of the local and the office folder trees: folders and files
// with what exists on each side now, what existed at the end of the previous run (the state
// file), and the single action the pass will carry out for each. Scanning, deciding, counting
// and numbering live in SyncTree.cpp, the state file in SyncState.cpp, the pass in
// SyncActions.cpp. Everything runs on the sync thread; the connection's events and sockets are
// all that other threads touch.
//
// Nodes are owned by their parent in shared pointers; children are kept in case-insensitive byte
// order (stricmp order), which is the order of every walk. Local paths are Windows paths below
// the local root; remote paths are relative to the remote base folder.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Kelvor/sync/FTPClient.h"
#include "Kelvor/sync/FTPConnection.h"
#include "Kelvor/sync/SyncTime.h"

namespace tinyxml2 {
class XMLElement;
}

namespace FTP {

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

enum EFolderAction : int {
  eFolderNone = 0,
  eFolderConflict = 1,
  eFolderCreateRemote = 2,
  eFolderRemoveRemote = 3,
  eFolderCreateLocal = 4,
  eFolderRemoveLocal = 5,
};

enum EFileAction : int {
  eFileDeleteLocal = 0,
  eFileDeleteRemote = 1,
  eFileUpload = 2,
  eFileDownload = 3,
  eFileConflict = 4,
  eFileNone = 5,
};

const char* FolderActionWord(int action);
const char* FileActionWord(int action);

// The process-wide local root (a Windows path ending with a backslash), set before the tree.
void SetLocalRoot(const std::string& root);
const std::string& GetLocalRoot();

// The name filters; path is the relative path of the containing folder (empty at the top).
bool IsSyncable(const std::string& name, const std::string& path);
bool IsUploadable(const std::string& name, const std::string& path);
bool IsDownloadable(const std::string& name, const std::string& path);
// The name a directory entry stands for: lock and backup decorations removed.
std::string FileBaseName(const std::string& name);
// A name from the server or the state file that may become a local path component: not empty,
// not "." or "..", no slash, backslash, colon (drive letters) or control character.
bool IsSafeEntryName(const std::string& name);

// The bounds of one scan of the office tree. The layout the office keeps is a few folders deep;
// the bounds leave room for far more, and end a tree that never ends (or loops through a link)
// before it takes the memory or the run's time.
constexpr int kMaxRemoteScanDepth = 64;
constexpr size_t kMaxRemoteScanEntries = 100000;
// What the names taken into the tree may add up to: a few times what the entries' bound holds in
// names of ordinary length, so that a wide tree of long names ends before it takes the memory.
constexpr size_t kMaxRemoteScanNameBytes = 8u << 20;
// The longest name any file system of the box takes (bytes); a longer remote name names nothing
// that could be stored and is ignored.
constexpr size_t kMaxEntryNameBytes = 255;

class SyncFolder;

class SyncFile {
 public:
  SyncFile(SyncFolder* parent, std::string name) : m_pParent(parent), m_strName(std::move(name)) {}

  SyncFolder* m_pParent;
  uint32_t m_nRemoteSize = 0;
  uint32_t m_nRemotePartSize = 0;
  uint32_t m_nLocalSize = 0;
  uint32_t m_nLockedSize = 0;
  uint32_t m_nResumeOffset = 0;
  CSyncTime m_RemoteTime;
  CSyncTime m_LocalTime;
  CSyncTime m_LockedTime;
  bool m_bRemotePartNow = false;
  bool m_bRemoteNow = false;
  bool m_bLocalNow = false;
  bool m_bLockedNow = false;
  bool m_bBackupNow = false;
  bool m_bPartialUpload = false;
  bool m_bPartialDownload = false;
  CSyncTime m_RemoteTimeBefore;
  CSyncTime m_LocalTimeBefore;
  bool m_bRemoteBefore = false;
  bool m_bLocalBefore = false;
  bool m_bDone = false;
  bool m_bLocked = false;
  bool m_bOptLock = false;
  bool m_bOptBackup = false;
  bool m_bOptArchive = false;
  bool m_bOptPartName = false;
  int m_nIndex = 0;
  int m_nAction = eFileNone;
  // The remote size that the part copy of an unfinished download belongs to (from the state
  // file); the copy is resumed only while the size and the recorded remote time still hold.
  uint32_t m_nPartialRemoteSize = 0;
  // The previous run left a download unfinished (read from the state file): its bytes may wait
  // in the local part copy.
  bool m_bDownloadPartBefore = false;
  // ... and recorded it as an earlier build did, whose downloads wrote under the lock name.
  bool m_bDownloadUnderLockBefore = false;
  // The lock copy is what a download of an earlier build left under the lock name (that build's
  // state records an unfinished download and no machine file): never the machine's file.
  bool m_bLockIsPartial = false;
  std::string m_strName;

  std::string LockName() const;
  std::string BackupName() const;
  std::string RemotePartName() const;
  // Where a download's bytes arrive until the whole file is here: a name the scans never take
  // (it ends in ".part"), so that a download cut short is never one side of a comparison.
  std::string LocalPartPath() const;
  std::string LocalPath() const;
  std::string PlainPath() const;
  std::string LockPath() const;
  std::string BackupPath() const;
  std::string RelativePath() const;
  std::string RemotePath() const;
  std::string RemotePartPath() const;

  void UpdateLocalState(const std::string& entryName, const FILETIME& lastWrite, uint32_t size);
  void UpdateRemoteState(const ListEntry& entry);
  void CalculateAction();

  EError Synchronise(Event& event, Socket& control);
  void Serialise(tinyxml2::XMLElement* element, bool* keep) const;
  void Deserialise(const tinyxml2::XMLElement* element);

 private:
  friend class SyncFolder;
  void Report(int code, uint32_t done, uint32_t total) const;
  void OnTransferProgress(uint32_t bytes);
  int Upload(Event& event, Socket& control);
  int ReplaceRemote(Event& event, Socket& control);
  int Download(Event& event, Socket& control);
  int DeleteLocal();
  int DeleteRemote(Event& event, Socket& control);
  int Backup();
  int RemoveBackup();
  int Lock();
  int Unlock();
  int Archive();
};

class SyncFolder {
 public:
  using FolderMap = std::map<std::string, std::shared_ptr<SyncFolder>, CaseInsensitiveLess>;
  using FileMap = std::map<std::string, std::shared_ptr<SyncFile>, CaseInsensitiveLess>;

  // The root: no parent, empty name, lock off, backup off, archive off, scan remote on, part
  // names on.
  static std::shared_ptr<SyncFolder> CreateRoot();
  SyncFolder(SyncFolder* parent, std::string name) : m_pParent(parent), m_strName(std::move(name)) {}

  SyncFolder* m_pParent;
  FolderMap m_Folders;
  FileMap m_Files;
  int m_nAction = eFolderNone;
  bool m_bLocalNow = false;
  bool m_bBackupNow = false;
  bool m_bLockedNow = false;
  bool m_bRemoteNow = false;
  bool m_bLocalBefore = false;
  bool m_bRemoteBefore = false;
  bool m_bSynchronised = false;
  bool m_bRemoteListed = false;
  bool m_bLocked = false;
  bool m_bOptLock = false;
  bool m_bOptBackup = false;
  bool m_bOptArchive = false;
  bool m_bOptScanRemote = false;
  bool m_bOptPartNames = false;
  // Left out of this pass (its decisions stand for the next run, its before-state is kept).
  bool m_bSkip = false;
  int m_nIndex = 0;
  std::string m_strName;
  // The root's progress report (the sync thread's UpdateProgress); may be empty.
  ProgressReport m_fnProgress;

  std::shared_ptr<SyncFolder> AddFolder(const std::string& name);
  std::shared_ptr<SyncFile> AddFile(const std::string& name);
  // The child folder named like the file-style base name of name; null when none.
  SyncFolder* FindFolder(const std::string& name) const;
  SyncFile* FindFile(const std::string& name) const;

  std::string LockName() const;
  std::string BackupName() const;
  std::string LocalPath() const;
  std::string RelativePath() const;
  std::string RemotePath() const;
  std::string RemotePrefix() const;
  std::string ArchivePath() const;
  const SyncFolder& Root() const;

  void ScanLocal(Event& event);
  // Lists this folder and every folder below it on the server. A tree deeper than
  // kMaxRemoteScanDepth folders below this one, of more than kMaxRemoteScanEntries listed
  // entries, or whose names taken pass kMaxRemoteScanNameBytes, ends the scan with
  // eRemoteTreeTooLarge.
  EError ScanRemote(Event& event, Socket& control);
  void CalculateAction();
  void CountActions(uint32_t* bytes, int* localChanges, int* remoteChanges, int* conflicts, bool includeSelf) const;
  void NumberActions(int* counter);

  EError Synchronise(Event& event, Socket& control);
  // False (nothing written) when the folder has nothing to record.
  bool Serialise(tinyxml2::XMLElement* element) const;
  void Deserialise(const tinyxml2::XMLElement* element);

  void Report(int code, const std::string& name, int index = 0, uint32_t done = 0, uint32_t total = 0) const;

 private:
  friend class SyncFile;
  // One folder of ScanRemote: lists it (when it is to be scanned) and takes its entries, adding
  // their number to *entryCount and the bytes of the names it takes to *nameBytes; takes none
  // once either passes its bound.
  EError ListRemote(Event& event, Socket& control, size_t* entryCount, size_t* nameBytes);
  void UpdateLocalState(const std::string& entryName);
  EError SynchroniseRemoteRemovals(Event& event, Socket& control);
  int CreateLocal();
  int CreateRemote(Event& event, Socket& control);
  int RemoveLocal(Event& event);
  int RemoveRemote(Event& event, Socket& control);
  int Backup(Event& event);
  int RemoveBackup(Event& event);
  int Lock(Event& event);
  int Unlock(Event& event);
  int Archive();
};

// Recursive local helpers of the pass; neither reports errors.
void CopyTree(Event& event, const SyncFolder& reporter, const std::string& source, const std::string& destination);
void DeleteTree(Event& event, const std::string& folder);

// The state file: FTPSync.xml in the local root.
std::string StateFilePath();
// Reads the before-state into the tree when the file's "path" equals remoteBasePath (ignoring
// case); false (nothing read) when it is missing, unreadable or of another path.
bool LoadState(SyncFolder& root, const std::string& remoteBasePath);
// Writes the tree's state; true when saved or when there was nothing to record.
bool SaveState(const SyncFolder& root, const std::string& remoteBasePath);

}  // namespace FTP
