/*
 * Sorts design files into kinds by extension, by the "SDR" name pattern and, for plane designs, by
 * content, and does the folder searches built on that. Extension and IsSDRName serve both the kind
 * of a single path and the search in FindDesignFile, so a change to either alters both. Kinds and
 * paths leave here as CDesignFileDetails messages, with an empty path standing for no design.
 * Linework containers are opened just far enough to read the header and the count behind it.
 * Failures come back as zero, false or an empty string.
 */
#include "NavigationEngineLib/linework/DesignFiles.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>

#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "host/file/FindFile.h"

namespace {

// Each character goes through unsigned char because toupper is undefined for negative values,
// which accented letters give where char is signed.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

// The extension with its dot, in upper case; empty without one.
std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  const size_t dot = path.find_last_of('.');
  // A dot before the last backslash belongs to a folder: in "\dir.d\noext" the dot is at 4 and the
  // backslash at 6, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Upper(path.substr(dot));
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Case matters here, unlike for extensions: "SDR00001" matches and "sdr00001" does not.
bool IsSDRName(const std::string& name) { return name.size() == 8 && name.compare(0, 3, "SDR") == 0; }

// Expects a bare name as a folder listing gives it, since the length test in IsSDRName would count
// folder characters too.
bool IsRoadDesign(const std::string& name) {
  const std::string extension = Extension(name);
  return extension == ".RDX" || extension == ".SDR" || (extension.empty() && IsSDRName(name));
}

std::string Join(const std::string& folder, const std::string& name) {
  // An empty folder gives the name alone, and a folder that already ends in a backslash gets no
  // second one.
  if (folder.empty() || folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

}  // namespace

int GetPlaneDesignType(const std::string& path) {
  static const char* const kKeywords[] = {"CONSTANT ELEVATION", "DUAL SLOPE 1", "DUAL SLOPE 2", "EMPTY DESIGN"};
  CFileCE file(4096);
  if (!file.OpenFile(path.c_str(), 0)) return 0;
  std::string lines[4];
  // All four lines must be there before any is compared, so a shorter file gives 0 even with the
  // right first line. The second and third are read only to reach the keyword on the fourth.
  for (std::string& line : lines)
    if (!file.ReadLine(line)) return 0;
  if (lines[0] != "Quenrix Surface Design") return 0;
  // The answer is the index plus one, which leaves 0 for failure: "DUAL SLOPE 2" at index 2 gives
  // 3. The whole line must match, in upper case.
  for (int i = 0; i < 4; ++i)
    if (lines[3] == kKeywords[i]) return i + 1;
  return 0;
}

int DesignKindFromFileName(std::string& path) {
  const std::string extension = Extension(path);
  // The name is tested without its folders but the suffix goes on the whole path, so "\d\SDR00001"
  // becomes "\d\SDR00001.SDR" in the caller's string.
  if (extension.empty() && IsSDRName(BaseName(path))) {
    path += ".SDR";
    return eDesignKindRoad;
  }
  if (extension == ".RDX" || extension == ".SDR") return eDesignKindRoad;
  if (extension == ".DTX") return eDesignKindGrid;
  if (extension == ".YVQ") {
    const int type = GetPlaneDesignType(path);
    if (type == 2 || type == 3) return eDesignKindDualSlope;
    // An "EMPTY DESIGN" plane file holds a boundary and no surface: the empty-design engine reads
    // it; the profile engine takes its profile from the active profile, never from this file.
    if (type == 4) return eDesignKindEmpty;
    // Takes type 1 and also 0, so a plane file that cannot be read still counts as a constant
    // elevation.
    return eDesignKindConstantElevation;
  }
  if (extension == ".VQY") return eDesignKindTIN;
  if (extension == ".JXD") return eDesignKindPagedTIN;
  if (extension == ".JXL") return eDesignKindEmpty;
  return eDesignKindNone;
}

void PublishDesignFileDetails(const std::string& path, int32_t kind, int32_t slot) {
  auto details = std::make_shared<CDesignFileDetails>();
  details->m_strPath = path;
  details->m_nKind = kind;
  details->m_nSlot = slot;
  (new CMessage<CDesignFileDetails>(std::shared_ptr<const CDesignFileDetails>(std::move(details))))->Publish();
}

void PublishDesignFileDetails(std::string path, int32_t slot) {
  // The kind comes first because the call may lengthen this copy of the path, and the message must
  // carry the lengthened one. The caller's string stays as it was.
  const int kind = DesignKindFromFileName(path);
  PublishDesignFileDetails(path, kind, slot);
}

CLineworkSummary GetLineworkSummary(const std::string& path) {
  CLineworkSummary summary;
  int code = eStorageOpened;
  CStoragePtr storage(OpenStorageFile(path, &code, false));
  if (!storage) return summary;
  HRESULT hr = S_OK;
  std::unique_ptr<CSimpleStream> stream(storage->OpenHeaderStream(&hr));
  CLineworkContainerHeader header;
  if (!stream || !ReadLineworkHeader(*stream, &header)) return summary;
  summary.m_bValid = true;
  summary.m_b3D = (header.m_nFlags & CLineworkContainerHeader::kHas3DLinework) != 0;
  summary.m_nMajor = header.m_nMajor;
  summary.m_nMinor = header.m_nMinor;
  uint8_t count[2];
  // The count of named alignments follows the header. Any nonzero byte will do, so byte order
  // plays no part, and a failed read means none while the summary stays valid.
  summary.m_bHasNamedAlignments = stream->Read(count, 2) && (count[0] != 0 || count[1] != 0);
  return summary;
}

std::string FindDesignFile(const std::string& folder, bool includeRoads, bool requireNamedAlignments, uint8_t minMajor,
                           uint8_t minMinor) {
  std::vector<std::string> names;
  FindAndAppendFiles(folder, "*.*", names);
  // Gives the first match in listing order, as a bare name without the folder.
  const auto first = [&](auto&& matches) -> std::string {
    for (const std::string& name : names)
      if (matches(name)) return name;
    return {};
  };
  const auto withExtension = [&](const char* extension) {
    return first([&](const std::string& name) { return Extension(name) == extension; });
  };
  std::string found;
  if (includeRoads && !(found = first(IsRoadDesign)).empty()) return found;
  for (const char* extension : {".VQY", ".DTX", ".YVQ", ".JXD"})
    if (!(found = withExtension(extension)).empty()) return found;
  return first([&](const std::string& name) {
    // The extension is tested first so that other files are never opened as containers.
    if (Extension(name) != ".JXL") return false;
    const CLineworkSummary summary = GetLineworkSummary(Join(folder, name));
    // The minor version counts only when the majors are equal: with a minimum of 1.3, 1.2 fails
    // while 1.4 and 2.0 pass.
    const bool recent = summary.m_nMajor > minMajor || (summary.m_nMajor == minMajor && summary.m_nMinor >= minMinor);
    return summary.m_bValid && summary.m_b3D && recent && (!requireNamedAlignments || summary.m_bHasNamedAlignments);
  });
}

void DeselectDesign(int32_t slot) {
  auto details = std::make_shared<CDesignFileDetails>();
  details->m_nSlot = slot;
  (new CMessage<CDesignFileDetails>(std::shared_ptr<const CDesignFileDetails>(std::move(details))))->Publish();
  // The collection is cleared as a whole, whichever slot was given.
  GetNamedAlignmentCollection().Clear();
}

// Entries are appended to the signature, so the caller must pass an empty string to get this
// folder's alone. The part of the path after the last backslash is ignored and need not exist.
bool GetFolderSignature(const std::string& path, const std::vector<std::string>& skip, std::string& signature) {
  const size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return false;
  const std::string folder = path.substr(0, slash);
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + "\\*.*").c_str(), &data);
  // A folder without files lists as nothing.
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    // In a do-while loop, continue goes to the FindNextFile condition, so a skipped entry still
    // moves the listing on.
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    if (std::find(skip.begin(), skip.end(), data.cFileName) != skip.end()) continue;
    DWORD seconds = 0;
    FileTimeToUnixTime(data.ftLastWriteTime, &seconds);
    const time_t when = seconds;
    struct tm utc {};
    gmtime_r(&when, &utc);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
             utc.tm_hour, utc.tm_min, utc.tm_sec);
    // The size as the stored signatures have it: the low 32 bits less the high ones.
    const long size = static_cast<int32_t>(data.nFileSizeLow - data.nFileSizeHigh);
    // Besides the name an entry needs at most 29 bytes: two colons, 14 digits of time, 11
    // characters of size, the bar and the terminator. The 64 extra bytes cover that.
    char entry[MAX_PATH + 64];
    snprintf(entry, sizeof entry, "%s:%s:%ld|", data.cFileName, stamp, size);
    signature += entry;
  } while (FindNextFile(find, &data));
  FindClose(find);
  return true;
}

std::string FindCANLogFile(const std::string& folder, const std::string& subfolder) {
  const std::string where = subfolder.empty() ? folder : Join(folder, subfolder);
  std::vector<std::string> names;
  FindAndAppendFiles(where, "*.can", names);
  // The search result is a bare name, so it is joined to the folder that was actually searched,
  // subfolder included.
  return names.empty() ? std::string() : Join(where, names.front());
}
