/*
 * Builds the candidate paths for a report template, takes the first that exists as a file and
 * returns its text in one normal form. FindReportTemplate chooses the path and ReadTemplate turns
 * the raw bytes into text. The search stops at the first file found, so a later folder is not
 * tried even when that file cannot be read.
 */
#include "Kelvor/app/ReportTemplate.h"

#include <vector>

#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/text/Utf.h"

namespace {

void LogPath(const char* format, const std::string& path) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, path.substr(0, 255).c_str());
}

bool ReadTemplate(const std::string& path, std::string* text) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  // The mark is removed before the conversion, while it is still at the front of the raw bytes. A
  // file shorter than three bytes simply does not match.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  // A template is UTF-8; a byte sequence that is not reads as U+FFFD.
  bytes = host::Utf16ToUtf8(host::Utf8ToUtf16(bytes));
  // Text mode: carriage-return and line-feed pairs read as single line feeds.
  text->clear();
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped: "a\r\r\nb" becomes "a\r\nb",
    // and a lone carriage return stays.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text->push_back(bytes[i]);
  }
  return true;
}

}  // namespace

std::string FindReportTemplate(const std::string& name, const std::string& languageName,
                               const std::string& loadedFile) {
  const std::string generic = "\\" + name + ".rpt";
  // For "Compactor" and the language "de" this gives "\Compactor.de.rpt". Without a language both
  // names are the same.
  const std::string local = languageName.empty() ? generic : "\\" + name + "." + languageName + ".rpt";

  std::vector<std::string> folders;
  if (!loadedFile.empty()) {
    const size_t slash = loadedFile.find_last_of('\\');
    // The design's folder is everything before the last backslash; a value without one is used
    // whole as the folder.
    folders.push_back(slash == std::string::npos ? loadedFile : loadedFile.substr(0, slash));
  }
  folders.push_back(GetStorageCardFolder());
  folders.push_back(GetInternalDiskFolder() + "\\Templates");

  for (const std::string& folder : folders) {
    for (const std::string* file : {&local, &generic}) {
      const std::string path = folder + *file;
      LogPath("Checking for report template at %s", path);
      const DWORD attributes = GetFileAttributes(path.c_str());
      // A folder that happens to bear the template's name is passed over like a missing file.
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      LogPath("Loading report template from %s", path);
      std::string text;
      // A template that exists but cannot be read gives an empty text, as none found would.
      return ReadTemplate(path, &text) ? text : std::string();
    }
  }
  return std::string();
}
