#pragma once
// The design list of the select design file dialog, without its window: one row per design
// folder below the data root that holds a design file, with the folder's design kind, and the
// "[None]" row at the end; the largest numbers of the LEVEL, SLOPE and MAP designs, from which new
// designs are named; and the check that a folder name read from the card or typed by the operator
// names a folder directly below the data root.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

namespace design {

// The design kinds the list shows (a folder's kind, not the navigation engine's).
enum EListDesignKind : int {
  eListKindNone = 0,
  eListKindRoad = 1,
  eListKindGrid = 2,
  eListKindSlope = 3,
  eListKindLevel = 4,
  eListKindTIN = 5,
  eListKindJXD = 6,
  eListKindMap = 8,
  eListKind3DLines = 9,
};

// The kind of the design file in the folder, by its name and, for a plane design, its type.
int GetListDesignKind(const std::string& folderPath, const std::string& fileName);
// The label's string number of a kind; 0 for none; "Level" for kinds not in the table.
UINT GetListDesignKindLabel(int kind);
// The kind the navigation processor is handed for a list kind.
int GetDesignFileDetailsKind(int kind);
// Slope, Level and Map designs are named by number.
bool CountsTowardsDesignNumbers(int kind);

// The prefixes of new designs' names ("LEVEL", "SLOPE", "MAP", from the string table).
struct SDesignPrefixes {
  std::string m_strLevel;
  std::string m_strSlope;
  std::string m_strMap;
};
SDesignPrefixes LoadDesignPrefixes();

struct SLargestDesignNumbers {
  int m_nLevel = 0;
  int m_nSlope = 0;
  int m_nMap = 0;
};
// When the folder name starts with the prefix (case-sensitive), the number after its first
// blank-separated word (at most two digits) raises the counter. Logs the name it reads.
void UpdateLargestDesignNumber(const std::string& folderName, const std::string& prefix, int* counter);
// "%s %02i" of the prefix and largest + 1.
std::string ProposeDesignName(const std::string& prefix, int largest);

// A folder name that may be used below the data root: not empty, not "." or "..", without
// separators, drive colons or control characters, and confined to the root.
bool IsAcceptableDesignFolderName(const std::string& root, const std::string& name);

struct SDesignRow {
  std::string m_strFolder;  // "[None]" on the last row
  int m_nKind = eListKindNone;
  bool m_bNone = false;
};

class CDesignList {
 public:
  // Lists the folders of the root (names starting "." skipped, sorted ignoring case) that hold a
  // design file, then "[None]" (its text given); raises the numbers of the numbered kinds.
  void Build(const std::string& root, const SDesignPrefixes& prefixes, const std::string& noneText);
  void Clear() { m_rows.clear(); }

  const std::vector<SDesignRow>& GetRows() const { return m_rows; }
  const SLargestDesignNumbers& GetLargestNumbers() const { return m_numbers; }
  SLargestDesignNumbers& GetLargestNumbers() { return m_numbers; }
  // The first row whose folder equals the name ignoring case, else -1.
  int FindRow(const std::string& name) const;

 private:
  std::vector<SDesignRow> m_rows;
  SLargestDesignNumbers m_numbers;
};

}  // namespace design
