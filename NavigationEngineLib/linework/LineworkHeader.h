#pragma once
// The header stream of a linework container (".JXL") and its named-alignment list, and the
// 18-byte header that begins every linework stream. Numbers are little-endian.
//
// Container header: "VKQINDEX", major version 1, minor version 0..6, the paging grid's origin
// (two signed 32-bit) and cell size (unsigned 16-bit); from 1.3 a flags byte (bit 0: the
// container holds 3D linework; bit 1 in avoidance files: the lines are underground services and
// the double below is their radius in metres); from 1.6 a byte and a double. From 1.2 the
// named-alignment list follows.

#include <cstdint>
#include <string>
#include <vector>

class CSimpleStream;

struct CLineworkContainerHeader {
  static constexpr uint8_t kHas3DLinework = 0x01;
  static constexpr uint8_t kHasServiceLines = 0x02;

  uint8_t m_nMajor = 0;
  uint8_t m_nMinor = 0;
  int32_t m_nGridOriginX = 0;
  int32_t m_nGridOriginY = 0;
  uint16_t m_nCellSize = 0;
  uint8_t m_nFlags = 0;     // 0 before 1.3
  uint8_t m_nExtra = 0;     // from 1.6; not interpreted
  double m_dValue = 1e308;  // from 1.6; the radius of avoidance service lines

  bool HasNameList() const { return m_nMinor > 1; }
};

// The named alignments a container lists, each with the identifier of its stream.
class CNamedAlignmentNameList {
 public:
  struct CEntry {
    uint16_t m_nIdentifier = 0;
    bool m_bFirstFlag = false;  // flag bit 0
    bool m_bHasRange = false;   // flag bit 1: the two doubles were stored
    std::string m_strName;
    double m_dFirst = 1e308;
    double m_dSecond = 1e308;
  };

  std::vector<CEntry> m_vecEntries;
  CEntry m_default;  // answers for identifiers the list does not hold

  // The name of the first entry with the identifier, or the default entry's name.
  const std::string& GetName(uint16_t identifier) const;
};

// Reads and checks the container header; false for a short read, a bad tag or a version other
// than 1.0 to 1.6.
bool ReadLineworkHeader(CSimpleStream& stream, CLineworkContainerHeader* header);
// Reads the named-alignment list that follows the header; with a null list it is read past.
// False when the count or an entry is cut short. A name longer than 255 characters is stored
// empty and its characters are skipped, so that they are not taken for the next entry.
bool ReadNamedAlignmentList(CSimpleStream& stream, CNamedAlignmentNameList* list);

// The header of a linework stream.
struct CLineworkStreamHeader {
  static constexpr size_t kSize = 18;
  static constexpr uint8_t kTwoByteRecordVersion = 5;

  char m_achTag[8] = {};
  uint8_t m_nUnused = 0;
  uint8_t m_nVersion = 0;
  int32_t m_nOriginX = 0;  // whole metres
  int32_t m_nOriginY = 0;

  bool HasValidTag() const;
};

// False for a short read (the tag is not checked).
bool ReadLineworkStreamHeader(CSimpleStream& stream, CLineworkStreamHeader* header);
