#pragma once
// The USB sync jobs' file inventory: every file and folder of one or more scanned trees, keyed by
// its path below the scanned root, in an order that puts every folder directly before what it
// holds. An item found under one relative path in several roots is one entry whose flags record
// every place it was found; the jobs then mark the entries with what is to be done to them.
//
// Everything on the drive is untrusted: the scan never follows a symbolic link, lists only plain
// files and folders, and leaves out names that could leave the tree or break a path (".", "..",
// separators, colons, control characters).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Kelvor/sync/USBMessage.h"
#include "host/win/WinTypes.h"

namespace USBDataSync {

// The request an engine job serves: its cancel flag, and the replies that carry its id.
class CUSBJob {
 public:
  explicit CUSBJob(std::shared_ptr<const CUSBMessage> request) : m_pRequest(std::move(request)) {}

  bool IsCancelled() const { return m_pRequest->m_bCancel.load(); }
  const CUSBMessage& Request() const { return *m_pRequest; }
  const std::shared_ptr<const CUSBMessage>& RequestPointer() const { return m_pRequest; }

  void Status(const std::string& text) const { Reply(eStatusText, text, 0); }
  void Progress(const std::string& text, int value) const { Reply(eProgress, text, value); }
  void Reply(EUSBMessageType type, const std::string& text = {}, int value = 0) const;

  // Sees every reply before it is published (tests pull the drive at a chosen reply).
  std::function<void(const CUSBMessage& reply)> m_fnObserver;

 private:
  std::shared_ptr<const CUSBMessage> m_pRequest;
};

enum ESyncEntryFlag : uint32_t {
  eFlagOnUSBMachineFolder = 0x001,
  eFlagOnUSBAllFolder = 0x002,
  eFlagOnControlBox = 0x004,
  eFlagFromMachineFolder = 0x008,
  eFlagFromAllFolder = 0x010,
  eFlagToUSB = 0x020,
  eFlagDelete = 0x040,
  eFlagReplaceViaTemporary = 0x080,
  eFlagProductionData = 0x100,
  eFlagBackUpExisting = 0x200,
  // Set by CopyEntries on an entry that did not reach its destination (its own copy failed, or
  // the folder it was rebuilt in was thrown away).
  eFlagCopyFailed = 0x10000,
};

// What the scan of one side (the control box, the drive's machine folder, its all-machines
// folder) found under an entry's path.
struct CScannedItem {
  uint32_t m_dwSide = 0;  // the side's flag (eFlagOnControlBox ...); 0 in an unused slot
  bool m_bFolder = false;
  std::string m_strName;
  FILETIME m_ftLastWrite{};
  uint64_t m_nSize = 0;
};

struct CSyncEntry {
  std::string m_strRelativePath;  // "Designs\Site1\Site1.yvq"
  bool m_bFolder = false;
  std::string m_strName;
  FILETIME m_ftLastWrite{};
  uint64_t m_nSize = 0;
  uint32_t m_dwFlags = 0;
  // Each side's own item, kept by the scans so that the jobs compare the two sides of an entry
  // without asking the drive again (the fields above hold whichever side was scanned last).
  std::array<CScannedItem, 3> m_Scanned;

  // Mask 0 selects every entry.
  bool Has(uint32_t mask) const { return (m_dwFlags & mask) == mask; }
  // The item the scan of the side found here; null when that side was not scanned or has none.
  const CScannedItem* Scanned(uint32_t side) const;
};

// Compares characters with ASCII case folded and the separator "\" below every other character:
// a folder comes directly before everything inside it, and paths that differ only in case are
// one entry.
bool ComparePaths(const std::string& left, const std::string& right);
struct CPathOrder {
  bool operator()(const std::string& left, const std::string& right) const { return ComparePaths(left, right); }
};

class CSyncInventory {
 public:
  using CMap = std::map<std::string, CSyncEntry, CPathOrder>;
  using iterator = CMap::iterator;

  iterator begin() { return m_map.begin(); }
  iterator end() { return m_map.end(); }
  size_t size() const { return m_map.size(); }
  bool empty() const { return m_map.empty(); }
  iterator find(const std::string& relativePath) { return m_map.find(relativePath); }

  // The entry of the path, made empty when absent.
  CSyncEntry& operator[](const std::string& relativePath) { return m_map[relativePath]; }

  // The entry of the entry's parent folder; end() for a top-level entry or a missing parent.
  iterator FindParentEntry(iterator entry);
  // The entry that follows a folder when it lies inside it; end() otherwise.
  iterator FirstEntryBelow(iterator folder);
  bool IsDirectChild(iterator folder, iterator entry) { return FindParentEntry(entry) == folder; }
  // Removes the entry and everything below it; gives the entry that follows them.
  iterator EraseEntryTree(iterator entry);

  uint64_t SumEntrySizes(uint32_t mask) const;
  size_t CountEntries(uint32_t mask) const;

 private:
  CMap m_map;
};

// The path lies inside the folder (at any depth), letter case ignored.
bool IsPathBelow(const std::string& path, const std::string& folder);

// The root and a relative path joined by one "\".
std::string JoinSyncPath(const std::string& root, const std::string& relative);
// The text after the last "\".
std::string LastPathComponent(const std::string& path);

// A name the scan accepts: not empty, not "." or "..", without "\", "/", ":" or control
// characters.
bool IsSafeEntryName(const std::string& name);

// Adds the tree root\relativeFolder to the inventory (only its top level with noRecursion),
// adding scanFlags to each entry found; stops when the job is cancelled. Publishes "Scanning:"
// for each folder entered.
void ScanFolder(const CUSBJob& job, const std::string& root, std::string relativeFolder, CSyncInventory& inventory,
                bool noRecursion, uint32_t scanFlags);

// True when the names differ, either is not an existing plain file, or the sizes differ, or the
// last-write times differ by more than 2 s (a FAT drive keeps times in 2 s steps).
bool FilesDiffer(const std::string& left, const std::string& right);
// The same test on what the scans of the two sides found (a side with no item differs).
bool ScannedFilesDiffer(const CSyncEntry& entry, uint32_t leftSide, uint32_t rightSide);

// The name an existing item takes when something replaces it: "_YYYYMMDD_hhmm" (its own
// last-write time, local) before a file's first extension or after a folder's name; a folder
// takes its design file's time when it has one. Empty when nothing exists at the path.
std::string MakeBackupName(const std::string& path);
// The last component, without its extensions, ends in "_YYYYMMDD_hhmm".
bool IsBackupName(const std::string& path);

// Deletes the folder with everything in it; results ignored. Symbolic links inside are not
// followed; a name the sync cannot carry (IsSafeEntryName) is left, and its folder with it.
void DeleteFolderTree(const std::string& path);

// Finds the design data file of a folder (its name, empty when none); replaceable for tests.
void SetDesignFileFinder(std::function<std::string(const std::string& folder)> finder);

}  // namespace USBDataSync
