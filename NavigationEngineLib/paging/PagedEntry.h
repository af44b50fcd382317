#pragma once
// The unit of paging work that the paging manager hands to a design's consumer: load a key's
// data, unload a key, or unload everything. Created by a paging scheme and shared by reference
// count; concrete entries (linework, surface tiles) add the loaded data, which the consumer frees
// when it drops the entry.

#include <cstdint>
#include <string>

#include "NavigationEngineLib/storage/PageKey.h"
#include "host/win/WinTypes.h"

enum EPagedEntryAction : uint32_t { ePagedEntryLoad = 0, ePagedEntryUnload = 1, ePagedEntryUnloadAll = 2 };

class CPagedEntry {
 public:
  // Load results at and above this are paging failures.
  static constexpr uint32_t kFirstFailure = 2;

  CPagedEntry(std::string name, uint32_t schemeId, EPagedEntryAction action, const CPageKey& key, uint32_t tag);
  virtual ~CPagedEntry() = default;

  DWORD m_dwCreated;      // tick when the entry was made
  std::string m_strName;  // the key's description, or "Unload all"
  uint32_t m_nSchemeId;
  uint32_t m_nResult = 0;  // 0 loaded, 1 no data for the key, 2 and above failures
  EPagedEntryAction m_eAction;
  CPageKey m_key;  // its priority cleared
  uint32_t m_nTag;
};
