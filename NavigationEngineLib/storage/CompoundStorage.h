#pragma once
// The flat container: a plain file with its streams laid end to end and an index of names,
// offsets and lengths (all integers little-endian, names UTF-16LE without terminator):
//
//   0             4  index offset (below the file length)
//   index offset  8  "VKQINDEX"
//                 4  entry count (a capacity hint only)
//   each entry    2  name length L (at most 255), 2 L name, 4 stream offset, 4 stream length
//
// The first entry is the container's header stream ("header", any case); entries named VERSION
// are not pages, nor are names of none of the page forms. A stream ends at its entry's end.
// Every offset and length is checked against the file: an entry that reaches outside it is
// skipped with a log line, and the index takes no more memory than the file's entries need.

#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/storage/SimpleStorage.h"
#include "SharedLib/file/FileCE.h"

// Where a flat container's index and header stream lie, as the probe found them.
struct CFlatContainerLayout {
  ULONGLONG m_nFileLength = 0;
  ULONGLONG m_nIndexOffset = 0;
  ULONGLONG m_nHeaderOffset = 0;
  ULONGLONG m_nHeaderLength = 0;
};

// Whether the file is a flat container (index offset, tag and a first entry named "header"
// that lie in the file); fills the layout when it is.
bool ProbeFlatContainer(const std::string& path, CFlatContainerLayout* layout);

class CCompoundStorage : public CSimpleStorage {
 public:
  // Holds the file open for reading, with writing denied to others, for the storage's life.
  CCompoundStorage(const std::string& path, const CFlatContainerLayout& layout);

  CSimpleStorage* OpenSubStorage(const std::string& name, HRESULT* hr) override;
  CSimpleStream* OpenStream(const CPageKey& key, HRESULT* hr) override;
  CSimpleStream* OpenHeaderStream(HRESULT* hr) override;
  bool KeepsOpen() const override { return true; }
  bool BeginIndex() override;
  bool NextIndexEntry(CPageKey* key) override;
  void EndIndex() override {}

 private:
  struct CEntry {
    CPageKey m_key;
    ULONGLONG m_nOffset;
    ULONGLONG m_nLength;
  };

  ~CCompoundStorage() override = default;
  // Reads the index once; false when it cannot be read or the memory budget cannot hold it.
  bool LoadIndex();
  bool Append(const CEntry& entry);

  std::string m_strPath;
  CFlatContainerLayout m_layout;
  std::vector<CEntry> m_vecIndex;
  CDesignMemoryCharge m_indexCharge;
  size_t m_nCursor = 0;
  bool m_bIndexLoaded = false;
  CFileCE m_hold;
};
