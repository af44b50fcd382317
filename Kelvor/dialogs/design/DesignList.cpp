/*
 * Turns the folders below a data root into the rows of a design list and tracks the numbers from
 * which new designs are named. CDesignList::Build runs each folder name through the name check,
 * the search for a design file and the classification by file name, then appends a row. What a
 * kind means elsewhere (label, processor kind, numbered or not) comes from the one table kKinds,
 * so a new kind needs a row there as well as a branch in GetListDesignKind. The numbers live in
 * the list object and outlast a rebuild.
 */
#include "Kelvor/dialogs/design/DesignList.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/processor/DesignPath.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"

namespace design {
namespace {

constexpr UINT kLevelPrefix = 1319;
constexpr UINT kSlopePrefix = 1320;
constexpr UINT kMapPrefix = 3339;

struct SKindRow {
  int m_nKind;
  UINT m_nLabel;
  int m_nDetailsKind;
  bool m_bNumbered;
};

// Rows are found by m_nKind, not by position, so their order is free. Kind 7 has no row, and the
// callers of FindKind each settle what a missing row means.
const SKindRow kKinds[] = {
    {eListKindNone, 0, eDesignKindNone, false},
    {eListKindRoad, 1278, eDesignKindRoad, false},
    {eListKindGrid, 1280, eDesignKindGrid, false},
    {eListKindSlope, 1279, eDesignKindDualSlope, true},
    {eListKindLevel, 1281, eDesignKindConstantElevation, true},
    {eListKindTIN, 1508, eDesignKindTIN, false},
    {eListKindJXD, 2145, eDesignKindPagedTIN, false},
    {eListKindMap, 20057, eDesignKindEmpty, true},
    {eListKind3DLines, 20056, eDesignKind3DLines, false},
};

const SKindRow* FindKind(int kind) {
  for (const SKindRow& row : kKinds)
    if (row.m_nKind == kind) return &row;
  return nullptr;
}

std::string UpperExtension(const std::string& name) {
  // The last dot counts: "a.b.rdx" gives "RDX", while a name without a dot or ending in one gives
  // an empty string.
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return extension;
}

}  // namespace

int GetListDesignKind(const std::string& folderPath, const std::string& fileName) {
  const std::string extension = UpperExtension(fileName);
  // A road title may lack a known extension: the part before the first dot must be 8 characters
  // long and start with "SDR" in capitals, as in "SDR12345" or "SDR12345.txt". This is tested
  // ahead of the other extensions, so "SDR12345.DTX" is a road too.
  const bool sdrTitle = fileName.compare(0, 3, "SDR") == 0 &&
                        (fileName.find('.') == std::string::npos ? fileName.size() : fileName.find('.')) == 8;
  if (extension == "RDX" || extension == "SDR" || sdrTitle) return eListKindRoad;
  if (extension == "DTX") return eListKindGrid;
  if (extension == "YVQ") {
    // This extension covers several kinds, so the type has to come from the file itself. Types
    // other than 2, 3 and 4 end up as a level.
    const int type = GetPlaneDesignType(folderPath + "\\" + fileName);
    if (type == 2 || type == 3) return eListKindSlope;
    if (type == 4) return eListKindMap;
    return eListKindLevel;
  }
  if (extension == "VQY") return eListKindTIN;
  if (extension == "JXD") return eListKindJXD;
  if (extension == "JXL") return eListKind3DLines;
  return eListKindNone;
}

UINT GetListDesignKindLabel(int kind) {
  const SKindRow* row = FindKind(kind);
  return row ? row->m_nLabel : 1281;
}

int GetDesignFileDetailsKind(int kind) {
  const SKindRow* row = FindKind(kind);
  return row ? row->m_nDetailsKind : eDesignKindConstantElevation;
}

bool CountsTowardsDesignNumbers(int kind) {
  const SKindRow* row = FindKind(kind);
  // Unlike the two lookups above, an unknown kind does not fall back to Level here: kind 7 has the
  // Level label but is not numbered.
  return row && row->m_bNumbered;
}

SDesignPrefixes LoadDesignPrefixes() {
  return {LoadResourceString(kLevelPrefix), LoadResourceString(kSlopePrefix), LoadResourceString(kMapPrefix)};
}

void UpdateLargestDesignNumber(const std::string& folderName, const std::string& prefix, int* counter) {
  // An empty prefix would match every folder name, so it is turned away first.
  if (prefix.empty() || folderName.compare(0, prefix.size(), prefix) != 0) return;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                     "SPR 14501: CSelectDesignFileDialog::GetLargestDesignNumber() about to call _stscanf() with "
                     "<DirectoryName> = \"%s\"",
                     folderName.c_str());
  int number = 0;
  // The skipped word is not counted in the result, so 1 means a number was read. "SLOPE 123" gives
  // 12 because of the width of two; "SLOPE08" is a single word and leaves the counter alone.
  if (std::sscanf(folderName.c_str(), "%*s %02d\n", &number) == 1 && number > *counter) *counter = number;
}

std::string ProposeDesignName(const std::string& prefix, int largest) {
  char text[64];
  // Two digits are a minimum: 6 leads to "SLOPE 07" and 99 to "MAP 100". Text longer than the
  // buffer is cut.
  std::snprintf(text, sizeof text, "%s %02i", prefix.c_str(), largest + 1);
  return text;
}

bool IsAcceptableDesignFolderName(const std::string& root, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos) return false;
  // The bytes are taken as unsigned, so characters from 0x80 up are not mistaken for control
  // characters.
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  std::string confined;
  return ConfineDesignPath(root, root + "\\" + name + "\\design", &confined);
}

// The rows start afresh but m_numbers is kept, so the number of a folder deleted since the last
// call still counts.
void CDesignList::Build(const std::string& root, const SDesignPrefixes& prefixes, const std::string& noneText) {
  m_rows.clear();
  std::vector<std::string> folders;
  ListSubfolders(root, folders, nullptr);
  for (const std::string& name : folders) {
    if (!IsAcceptableDesignFolderName(root, name)) continue;
    const std::string folder = root + "\\" + name;
    const std::string file = FindDesignFile(folder, true, false, 0, 0);
    if (file.empty()) continue;
    const int kind = GetListDesignKind(folder, file);
    // The kind decides whether the name is looked at, the prefix which counter it raises: a level
    // design in a folder "SLOPE 20" raises the slope number, a TIN in "LEVEL 50" raises none.
    if (CountsTowardsDesignNumbers(kind)) {
      UpdateLargestDesignNumber(name, prefixes.m_strLevel, &m_numbers.m_nLevel);
      UpdateLargestDesignNumber(name, prefixes.m_strSlope, &m_numbers.m_nSlope);
      UpdateLargestDesignNumber(name, prefixes.m_strMap, &m_numbers.m_nMap);
    }
    m_rows.push_back({name, kind, false});
  }
  // Added even when no folder qualifies, so the list has at least this row after a build.
  m_rows.push_back({noneText, eListKindNone, true});
}

int CDesignList::FindRow(const std::string& name) const {
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (strcasecmp(m_rows[i].m_strFolder.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace design
