#pragma once
// The reference surfaces of the loaded design: each entry names a surface, its vertical offset
// and the two surface numbers of a paged surface design (the first for the design without side
// slopes, the second with them). The paging manager follows the side-slope setting through it.

#include <cstdint>
#include <string>
#include <vector>

struct CReferenceSurfaceEntry {
  std::string m_strName;
  double m_dOffset = 0;
  uint16_t m_nSurface = 0;           // without side slopes
  uint16_t m_nSideSlopeSurface = 0;  // with side slopes
};

class CReferenceSurfaceList {
 public:
  explicit CReferenceSurfaceList(std::vector<CReferenceSurfaceEntry> entries) : m_vecEntries(std::move(entries)) {}

  // The count as the list's byte field holds it.
  uint8_t GetEntryCount() const { return static_cast<uint8_t>(m_vecEntries.size()); }
  // The entry at the index; an index at or beyond the count gives the first entry. Call only on
  // a list with entries.
  const CReferenceSurfaceEntry& GetEntry(size_t index) const {
    return m_vecEntries[index < GetEntryCount() ? index : 0];
  }

 private:
  std::vector<CReferenceSurfaceEntry> m_vecEntries;
};
