#pragma once
// Our read-only reader of OLE compound files (the second container format of paged designs):
// the header, the sector allocation tables (with their extension chain), the directory of
// storages and streams, and the mini stream that holds streams below 4096 bytes. Sectors of 512
// bytes (version 3) and 4096 bytes (version 4) are read.
//
// The file comes from the storage card and is checked as it is read: every sector number,
// chain, count, size and directory link is held against the file, chains that loop or leave the
// file and directory trees that loop are refused with a log line, and every table it keeps is
// charged to the design memory budget first, so no allocation exceeds what the file can hold.
// One object is shared by the storages and streams opened from it; its reads are serialised.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/storage/StorageResult.h"
#include "SharedLib/file/FileCE.h"

class COleStreamReader;

class COleCompoundFile : public std::enable_shared_from_this<COleCompoundFile> {
 public:
  static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
  enum EEntryType : uint8_t { eEntryEmpty = 0, eEntryStorage = 1, eEntryStream = 2, eEntryRoot = 5 };

  struct CEntry {
    std::string m_strName;  // UTF-8
    uint8_t m_nType = eEntryEmpty;
    uint32_t m_nLeft = kNoEntry;
    uint32_t m_nRight = kNoEntry;
    uint32_t m_nChild = kNoEntry;
    uint32_t m_nStart = 0;
    uint64_t m_nSize = 0;
  };

  // Opens the file for reading with writing denied to others and checks its structure; null with
  // the reason in *hr (STG_E_FILENOTFOUND, STG_E_SHAREVIOLATION, STG_E_INVALIDHEADER for a file
  // that is no compound file, STG_E_DOCFILECORRUPT, STG_E_INSUFFICIENTMEMORY).
  static std::shared_ptr<COleCompoundFile> Open(const std::string& path, HRESULT* hr);

  // The root storage's entry.
  static constexpr uint32_t kRoot = 0;
  // The entry of the child of storage `parent` named `name` (letter case ignored), or kNoEntry.
  uint32_t FindChild(uint32_t parent, const std::string& name) const;
  // The children of a storage, in the directory tree's order.
  std::vector<uint32_t> GetChildren(uint32_t parent) const;
  const CEntry& GetEntry(uint32_t id) const { return m_vecEntries[id]; }
  const std::string& GetPath() const { return m_strPath; }

  // A reader of a stream entry; null with the reason in *hr.
  std::unique_ptr<COleStreamReader> OpenStream(uint32_t id, HRESULT* hr);

 private:
  friend class COleStreamReader;
  COleCompoundFile() : m_file(0) {}

  HRESULT Load();
  HRESULT Refuse(const char* reason) const;
  bool ReadAt(uint64_t offset, void* buffer, uint32_t size);
  bool ReadSector(uint32_t sector, void* buffer) {
    return ReadAt(uint64_t{sector + 1} << m_nSectorShift, buffer, m_nSectorSize);
  }
  // The first `needed` sectors of a chain (all of it when needed is 0), each below `limit` and
  // none twice; false for a chain that loops, leaves the table or ends early.
  bool FollowChain(const std::vector<uint32_t>& table, uint32_t start, uint32_t limit, uint64_t needed,
                   std::vector<uint32_t>* chain, CDesignMemoryCharge* charge, const char** reason) const;
  bool CheckTree(uint32_t id, std::vector<bool>* seen, int depth) const;
  void CollectChildren(uint32_t id, std::vector<uint32_t>* out) const;

  std::string m_strPath;
  CFileCE m_file;
  std::mutex m_lock;  // around each seek and read of m_file
  uint64_t m_nFileLength = 0;
  uint32_t m_nSectorShift = 9;
  uint32_t m_nSectorSize = 512;
  uint32_t m_nFileSectors = 0;  // sectors that start inside the file
  bool m_bVersion4 = false;
  std::vector<uint32_t> m_vecFat;
  std::vector<uint32_t> m_vecMiniFat;
  std::vector<uint32_t> m_vecMiniStreamChain;  // the root entry's sectors
  uint64_t m_nMiniStreamSize = 0;
  std::vector<CEntry> m_vecEntries;
  CDesignMemoryCharge m_charge;
};

// Reads one stream of a compound file from its start to its end.
class COleStreamReader {
 public:
  // Up to `size` bytes; 0 at the end or on a read error.
  uint32_t Read(void* buffer, uint32_t size);
  uint64_t GetSize() const { return m_nSize; }

 private:
  friend class COleCompoundFile;
  COleStreamReader() = default;

  std::shared_ptr<COleCompoundFile> m_pFile;
  std::vector<uint32_t> m_vecChain;  // regular or mini sectors
  CDesignMemoryCharge m_charge;
  bool m_bMini = false;
  uint64_t m_nSize = 0;
  uint64_t m_nPosition = 0;
};
