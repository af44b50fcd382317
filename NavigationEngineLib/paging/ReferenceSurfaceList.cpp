/*
 * Reads a design's reference surface offset file into a list that starts with the design surface
 * itself. ReadOffsetFile confines the folder, takes the first .OFS file found, checks the title
 * and version lines, then reads a count and that many pairs of lines, a name and its offset,
 * through ParseEntry. The outcome is all or nothing: entries gather in a local vector and reach
 * the list only after the last one is accepted, so each early return leaves the design surface
 * alone.
 */
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "SharedLib/file/FileCE.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/FindFile.h"
#include "host/file/Path.h"

namespace {

constexpr UINT kDesignSurfaceString = 20048;  // "Design Surface"
constexpr UINT kReadBufferSize = 4096;
// A longer line than this is no line of an offset file.
constexpr UINT kMaxLineLength = 1024;

template <typename... T>
void LogError(const char* format, T... arguments) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError}, format, arguments...);
}

// The next line; nothing at the end of the file or for a line too long to be one of ours.
std::optional<std::string> ReadBoundedLine(CFileCE& file) {
  char buffer[kMaxLineLength + 1];
  if (!file.ReadString(buffer, sizeof buffer)) return std::nullopt;
  const size_t length = std::strlen(buffer);
  // A line that fills the limit may have been cut short, so it is refused as well; the longest
  // accepted has 1023 characters.
  if (length >= kMaxLineLength) return std::nullopt;
  return std::string(buffer, length);
}

enum class EEntryResult { Accepted, Rejected };

// Checks one name and offset pair and appends it to the entries if it is acceptable. Each
// whitespace character of the name becomes a space first, so "Sub<tab>base" is stored as "Sub
// base" and counts as a duplicate of it. A name of whitespace alone is rejected without a log
// line.
EEntryResult ParseEntry(std::string name, const std::string& offsetLine, std::vector<CReferenceSurfaceEntry>& entries) {
  bool hasText = false;
  for (char& c : name) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      c = ' ';
    } else {
      hasText = true;
    }
  }
  if (!hasText) return EEntryResult::Rejected;
  double offset = 0;
  // Only the number at the start of the line counts: "-0.25 m" gives -0.25, and leading blanks are
  // skipped.
  if (std::sscanf(offsetLine.c_str(), " %lg", &offset) != 1) {
    LogError("Reference surface file: Offset for entry \"%s\" could not be read", name.c_str());
    return EEntryResult::Rejected;
  }
  // Written so that a NaN offset is out of range too.
  if (!(offset >= -CReferenceSurfaceList::kMaxOffset && offset <= CReferenceSurfaceList::kMaxOffset)) {
    LogError("Reference surface file: Offset for entry \"%s\" is out of range", name.c_str());
    return EEntryResult::Rejected;
  }
  // The comparison is exact, case included, and covers only the entries read from the file so far,
  // because the caller keeps the design surface in another vector.
  for (const CReferenceSurfaceEntry& entry : entries) {
    if (entry.m_strName == name) {
      LogError("Reference surface file: Offset for entry \"%s\" is a duplicate", name.c_str());
      return EEntryResult::Rejected;
    }
  }
  CReferenceSurfaceEntry& entry = entries.emplace_back();
  entry.m_strName = std::move(name);
  entry.m_dOffset = offset;
  entry.m_nType = eOffsetReferenceSurface;
  return EEntryResult::Accepted;
}

}  // namespace

CReferenceSurfaceEntry CReferenceSurfaceList::MakeDefaultEntry() {
  CReferenceSurfaceEntry entry;
  entry.m_strName = LoadResourceStringOrEmpty(kDesignSurfaceString);
  // Without the program's strings (a tool, a test) the English name stands.
  if (entry.m_strName.empty()) entry.m_strName = "Design Surface";
  return entry;
}

CReferenceSurfaceList::CReferenceSurfaceList() : m_vecEntries{MakeDefaultEntry()} {}

CReferenceSurfaceList::CReferenceSurfaceList(std::vector<CReferenceSurfaceEntry> entries)
    : m_vecEntries(std::move(entries)) {
  // An empty input still yields one entry, so entry 0 exists whichever constructor was used.
  if (m_vecEntries.empty()) m_vecEntries.push_back(MakeDefaultEntry());
}

CReferenceSurfaceList CReferenceSurfaceList::ReadOffsetFile(const std::string& dataFolder,
                                                            const std::string& designFolder) {
  CReferenceSurfaceList list;
  // The design folder name comes with a load request: it must name a folder below the data
  // folder.
  std::string folder;
  if (!host::ConfinePath(dataFolder, designFolder, &folder)) {
    LogError("Reference surface file: design folder \"%s\" is not below \"%s\"", designFolder.c_str(),
             dataFolder.c_str());
    return list;
  }
  WIN32_FIND_DATA found;
  const HANDLE search = FindFirstFile((folder + "\\*.OFS").c_str(), &found);
  // A design without an offset file is a normal case, so the list is not marked invalid.
  if (search == INVALID_HANDLE_VALUE) return list;
  FindClose(search);

  const std::string path = folder + "\\" + found.cFileName;
  CFileCE file(kReadBufferSize);
  if (!file.OpenFile(path.c_str(), CFileCE::modeRead)) {
    LogError("Reference surface file: \"%s\" could not be opened for reading", path.c_str());
    list.m_bInvalidFile = true;
    return list;
  }
  file.DetectLineEnd();
  // Returns a copy of the list, which at this stage still holds only the design surface, with the
  // invalid mark set.
  const auto invalid = [&list] {
    LogError("Reference surface file: File is invalid");
    list.m_bInvalidFile = true;
    return list;
  };
  const std::optional<std::string> title = ReadBoundedLine(file);
  if (!title || !host::EqualsIgnoreCase(*title, "QUENRIX REFSURFACE FILE")) return invalid();
  const std::optional<std::string> version = ReadBoundedLine(file);
  if (!version || !host::EqualsIgnoreCase(*version, "V1.00")) return invalid();

  const std::optional<std::string> countLine = ReadBoundedLine(file);
  int count = 0;
  if (!countLine || std::sscanf(countLine->c_str(), "%d", &count) != 1) return list;
  // The bound is checked before the count sizes any allocation; zero and negative counts are
  // refused here too.
  if (count < 1 || count > kMaxOffsetFileEntries) {
    LogError("Reference surface file: Too many (or zero) entries specified");
    list.m_bInvalidFile = true;
    return list;
  }
  std::vector<CReferenceSurfaceEntry> entries;
  entries.reserve(static_cast<size_t>(count) + 1);
  entries.push_back(MakeDefaultEntry());
  // Kept apart from the design surface until the whole file is accepted: if the third entry is
  // bad, the first two are dropped with it.
  std::vector<CReferenceSurfaceEntry> read;
  read.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::optional<std::string> name = ReadBoundedLine(file);
    // Each entry takes two lines, so a count of 2 needs four; a file that ends sooner is invalid.
    const std::optional<std::string> offset = name ? ReadBoundedLine(file) : std::nullopt;
    if (!name || !offset) return invalid();
    if (ParseEntry(std::move(*name), *offset, read) == EEntryResult::Rejected) {
      list.m_bInvalidFile = true;
      return list;
    }
  }
  // File order is kept behind the design surface, so the first entry of the file gets index 1.
  // Lines beyond the stated count are not read.
  for (CReferenceSurfaceEntry& entry : read) entries.push_back(std::move(entry));
  list.m_vecEntries = std::move(entries);
  return list;
}
