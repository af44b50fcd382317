#pragma once
// The reference surfaces of the loaded design: the design surface and surfaces parallel to it at
// a vertical offset (metres). A paged surface design lists its own, with surface numbers (the
// first for the design without side slopes, the second with them; the paging manager follows the
// side-slope setting through them); other designs take theirs from an offset file (".OFS") in
// the design's folder. A list always holds at least one entry. Once published it is read-only.

#include <cstdint>
#include <string>
#include <vector>

enum EReferenceSurfaceType : int {
  eDesignReferenceSurface = 0,
  ePagedReferenceSurfacePair = 1,
  eOffsetReferenceSurface = 2,
};

struct CReferenceSurfaceEntry {
  std::string m_strName;
  double m_dOffset = 0;
  uint16_t m_nSurface = 0;           // without side slopes
  uint16_t m_nSideSlopeSurface = 0;  // with side slopes
  uint16_t m_nAlternateSurface = 0;
  int m_nType = eDesignReferenceSurface;
};

class CReferenceSurfaceList {
 public:
  // The most entries an offset file may list.
  static constexpr int kMaxOffsetFileEntries = 50;
  // The largest offset, either way, an offset file may give (metres).
  static constexpr double kMaxOffset = 300;

  // The design surface alone.
  CReferenceSurfaceList();
  // The entries as given (a paged surface design's own list); none gives the design surface.
  explicit CReferenceSurfaceList(std::vector<CReferenceSurfaceEntry> entries);
  virtual ~CReferenceSurfaceList() = default;

  // Reads the first "*.OFS" file of the design folder `designFolder` below the data folder
  // `dataFolder` (Windows paths). Whatever goes wrong, the list holds the design surface; a file
  // that was there but refused sets the invalid-file flag.
  static CReferenceSurfaceList ReadOffsetFile(const std::string& dataFolder, const std::string& designFolder);

  // The entry named by the string resource "Design Surface".
  static CReferenceSurfaceEntry MakeDefaultEntry();

  bool IsInvalidFile() const { return m_bInvalidFile; }
  // The count as the list's byte field holds it.
  uint8_t GetEntryCount() const { return static_cast<uint8_t>(m_vecEntries.size()); }
  // The entry at the index; an index at or beyond the count gives the first entry.
  const CReferenceSurfaceEntry& GetEntry(size_t index) const {
    return m_vecEntries[index < GetEntryCount() ? index : 0];
  }
  // The entry at the index, or null when the index is outside the list.
  const CReferenceSurfaceEntry* FindEntry(int index) const {
    return index >= 0 && index < GetEntryCount() ? &m_vecEntries[index] : nullptr;
  }

 private:
  std::vector<CReferenceSurfaceEntry> m_vecEntries;
  bool m_bInvalidFile = false;
};
