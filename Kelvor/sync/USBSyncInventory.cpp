#include "Kelvor/sync/USBSyncInventory.h"

#include <cstdio>
#include <vector>

#include "Kelvor/sync/USBSyncTrace.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/FileSystem.h"
#include "host/file/TreeListing.h"
#include "host/kernel/Tick.h"

namespace USBDataSync {

namespace {

// FILETIME units (100 ns) in the 2 s a FAT drive rounds times to.
constexpr uint64_t kTimeTolerance = 2ull * 10000000ull;

unsigned char Fold(char c) {
  if (c == '\\') return 0;
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  return static_cast<unsigned char>(c);
}

uint64_t Ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

std::function<std::string(const std::string&)>& DesignFileFinder() {
  static auto* finder = new std::function<std::string(const std::string&)>(
      [](const std::string& folder) { return FindDesignFile(folder, true, false, 0, 0); });
  return *finder;
}

constexpr uint32_t kSideFlags = eFlagOnUSBMachineFolder | eFlagOnUSBAllFolder | eFlagOnControlBox;

// Keeps what the scan of one side found in the entry's slot for that side.
void KeepScannedItem(CSyncEntry& entry, uint32_t side, const host::CListedItem& item) {
  if (side == 0 || (side & (side - 1)) != 0) return;  // not one side's scan
  CScannedItem* slot = nullptr;
  for (CScannedItem& scanned : entry.m_Scanned) {
    if (scanned.m_dwSide == side) {
      slot = &scanned;
      break;
    }
    if (slot == nullptr && scanned.m_dwSide == 0) slot = &scanned;
  }
  if (slot == nullptr) return;
  slot->m_dwSide = side;
  slot->m_bFolder = item.m_bFolder;
  slot->m_strName = item.m_strName;
  slot->m_ftLastWrite = item.m_ftLastWrite;
  slot->m_nSize = item.m_nSize;
}

bool GetItem(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, data) != FALSE;
}

std::string Stamp(const FILETIME& utc) {
  FILETIME local{};
  SYSTEMTIME time{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return {};
  char text[32];
  snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsPathBelow(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() || path[folder.size()] != '\\') return false;
  for (size_t i = 0; i < folder.size(); ++i)
    if (Fold(path[i]) != Fold(folder[i])) return false;
  return true;
}

namespace {}  // namespace

void CUSBJob::Reply(EUSBMessageType type, const std::string& text, int value) const {
  if (m_fnObserver) m_fnObserver(CUSBMessage(type, text, value, m_pRequest->m_nRequestId));
  PublishUSBReply(*m_pRequest, type, text, value);
}

bool ComparePaths(const std::string& left, const std::string& right) {
  const size_t common = left.size() < right.size() ? left.size() : right.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned char l = Fold(left[i]);
    const unsigned char r = Fold(right[i]);
    if (l != r) return l < r;
  }
  return left.size() < right.size();
}

CSyncInventory::iterator CSyncInventory::FindParentEntry(iterator entry) {
  if (entry == m_map.end()) return m_map.end();
  std::string parent = entry->first.substr(0, entry->first.size() - entry->second.m_strName.size());
  while (!parent.empty() && parent.back() == '\\') parent.pop_back();
  if (parent.empty()) return m_map.end();
  return m_map.find(parent);
}

CSyncInventory::iterator CSyncInventory::FirstEntryBelow(iterator folder) {
  if (folder == m_map.end() || !folder->second.m_bFolder) return m_map.end();
  iterator next = std::next(folder);
  return next != m_map.end() && IsPathBelow(next->first, folder->first) ? next : m_map.end();
}

CSyncInventory::iterator CSyncInventory::EraseEntryTree(iterator entry) {
  if (entry == m_map.end()) return entry;
  iterator last = std::next(entry);
  while (last != m_map.end() && IsPathBelow(last->first, entry->first)) ++last;
  return m_map.erase(entry, last);
}

uint64_t CSyncInventory::SumEntrySizes(uint32_t mask) const {
  uint64_t sum = 0;
  for (const auto& [path, entry] : m_map)
    if (entry.Has(mask)) sum += entry.m_nSize;
  return sum;
}

size_t CSyncInventory::CountEntries(uint32_t mask) const {
  size_t count = 0;
  for (const auto& [path, entry] : m_map)
    if (entry.Has(mask)) ++count;
  return count;
}

std::string JoinSyncPath(const std::string& root, const std::string& relative) {
  if (root.empty()) return "\\" + relative;
  if (root.back() == '\\') return root + relative;
  return root + "\\" + relative;
}

std::string LastPathComponent(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

void ScanFolder(const CUSBJob& job, const std::string& root, std::string relativeFolder, CSyncInventory& inventory,
                bool noRecursion, uint32_t scanFlags) {
  if (job.IsCancelled()) return;
  if (!relativeFolder.empty() && relativeFolder.back() != '\\') relativeFolder += '\\';
  std::string shown = root;
  if (shown.empty() || shown.back() != '\\') shown += '\\';
  shown += relativeFolder;
  job.Progress(FormatMessageFromResource(164, {shown}), 0);
  USB_TRACE(eTraceDebug, "USBData: Scanning dir %s\\%s", root.c_str(), relativeFolder.c_str());
  std::vector<host::CListedItem> items;
  host::ListFolderNoFollow(JoinSyncPath(root, relativeFolder), &items);
  for (const host::CListedItem& item : items) {
    if (job.IsCancelled()) break;
    if (!IsSafeEntryName(item.m_strName)) {
      USB_TRACE(eTraceWarning, "USBData: Skipping unusable name in %s\\%s", root.c_str(), relativeFolder.c_str());
      continue;
    }
    const std::string relative = relativeFolder + item.m_strName;
    USB_TRACE(eTraceDebug,
              item.m_bFolder ? "USBData: Scanning found dir %s\\%s\\%s" : "USBData: Scanning found file %s\\%s\\%s",
              root.c_str(), relativeFolder.c_str(), item.m_strName.c_str());
    CSyncEntry& entry = inventory[relative];
    entry.m_strRelativePath = relative;
    entry.m_strName = item.m_strName;
    entry.m_bFolder = item.m_bFolder;
    entry.m_ftLastWrite = item.m_ftLastWrite;
    entry.m_nSize = item.m_nSize;
    entry.m_dwFlags |= scanFlags;
    KeepScannedItem(entry, scanFlags & kSideFlags, item);
    if (item.m_bFolder && !noRecursion) ScanFolder(job, root, relative, inventory, false, scanFlags);
  }
  USB_TRACE(eTraceDebug, "USBData: Scanning finished %s\\%s", root.c_str(), relativeFolder.c_str());
}

namespace {

bool ItemsDiffer(const std::string& leftName, bool leftFolder, uint64_t leftSize, const FILETIME& leftTime,
                 const std::string& rightName, bool rightFolder, uint64_t rightSize, const FILETIME& rightTime) {
  if (leftName != rightName || leftFolder || rightFolder || leftSize != rightSize) return true;
  const uint64_t ta = Ticks(leftTime);
  const uint64_t tb = Ticks(rightTime);
  return (ta > tb ? ta - tb : tb - ta) > kTimeTolerance;
}

}  // namespace

const CScannedItem* CSyncEntry::Scanned(uint32_t side) const {
  for (const CScannedItem& item : m_Scanned)
    if (side != 0 && item.m_dwSide == side) return &item;
  return nullptr;
}

bool ScannedFilesDiffer(const CSyncEntry& entry, uint32_t leftSide, uint32_t rightSide) {
  const CScannedItem* a = entry.Scanned(leftSide);
  const CScannedItem* b = entry.Scanned(rightSide);
  if (a == nullptr || b == nullptr) return true;
  return ItemsDiffer(a->m_strName, a->m_bFolder, a->m_nSize, a->m_ftLastWrite, b->m_strName, b->m_bFolder, b->m_nSize,
                     b->m_ftLastWrite);
}

bool FilesDiffer(const std::string& left, const std::string& right) {
  if (LastPathComponent(left) != LastPathComponent(right)) return true;
  WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
  if (!GetItem(left, &a) || !GetItem(right, &b)) return true;
  const auto size = [](const WIN32_FILE_ATTRIBUTE_DATA& d) {
    return (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  };
  const std::string name = LastPathComponent(left);
  return ItemsDiffer(name, (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, size(a), a.ftLastWriteTime, name,
                     (b.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, size(b), b.ftLastWriteTime);
}

std::string MakeBackupName(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetItem(path, &data)) return {};
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    std::string folder = path;
    const bool trailing = !folder.empty() && folder.back() == '\\';
    if (trailing) folder.pop_back();
    FILETIME time = data.ftLastWriteTime;
    const std::string design = DesignFileFinder() ? DesignFileFinder()(folder) : std::string();
    WIN32_FILE_ATTRIBUTE_DATA file{};
    if (!design.empty() && GetItem(JoinSyncPath(folder, LastPathComponent(design)), &file)) time = file.ftLastWriteTime;
    return folder + "_" + Stamp(time) + (trailing ? "\\" : "");
  }
  const std::string stamp = "_" + Stamp(data.ftLastWriteTime);
  const size_t slash = path.find_last_of('\\');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find('.', nameStart);
  if (dot == std::string::npos) return path + stamp;
  return path.substr(0, dot) + stamp + path.substr(dot);
}

bool IsBackupName(const std::string& path) {
  std::string name = LastPathComponent(path);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  static const char kPattern[] = "_YYYYMMDD_hhmm";
  constexpr size_t kLength = sizeof kPattern - 1;
  if (name.size() < kLength) return false;
  const std::string tail = name.substr(name.size() - kLength);
  for (size_t i = 0; i < kLength; ++i) {
    if (kPattern[i] == '_' ? tail[i] != '_' : !IsDigit(tail[i])) return false;
  }
  return true;
}

void DeleteFolderTree(const std::string& path) {
  std::vector<host::CListedItem> items;
  host::ListFolderNoFollow(path, &items);
  for (const host::CListedItem& item : items) {
    // A name the sync's paths cannot carry (a "\\" in it would make the child another path,
    // even this folder again) is left where it is, and its folder with it.
    if (!IsSafeEntryName(item.m_strName)) continue;
    const std::string child = JoinSyncPath(path, item.m_strName);
    if (item.m_bFolder)
      DeleteFolderTree(child);
    else
      DeleteFile(child.c_str());
  }
  RemoveDirectory(path.c_str());
}

void SetDesignFileFinder(std::function<std::string(const std::string& folder)> finder) {
  DesignFileFinder() = std::move(finder);
}

}  // namespace USBDataSync
