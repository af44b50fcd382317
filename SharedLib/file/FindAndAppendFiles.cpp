#include "SharedLib/file/FindAndAppendFiles.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "SharedLib/file/FileCE.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/file/FindFile.h"
#include "host/kernel/Tick.h"

namespace {

const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

constexpr DWORD kAppendBlock = 1024;

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

bool EndsWithIgnoringCase(const std::string& name, const std::string& tail) {
  if (tail.size() > name.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - tail.size() + i])) !=
        std::tolower(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct CHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~CHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

DWORD CQM_FindAndAppendFiles::FindFiles(const std::string& folder, const std::string& pattern, bool fullPaths) {
  std::string extensionFilter;
  const size_t dot = pattern.rfind('.');
  if (dot != std::string::npos) {
    const std::string extension = pattern.substr(dot);
    if (extension.find_first_of("*?") == std::string::npos) extensionFilter = extension;
  }
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(JoinPath(folder, pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  DWORD result = 0;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    const std::string passed = fullPaths ? JoinPath(folder, name) : name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      result = OnFolderFound(passed);
    } else {
      if (!extensionFilter.empty() && !EndsWithIgnoringCase(name, extensionFilter)) continue;
      result = OnFileFound(passed, data.nFileSizeLow);
    }
  } while (result == 0 && FindNextFile(find, &data));
  FindClose(find);
  return result;
}

DWORD CQM_CountFilesAndTotalSize::OnFileFound(const std::string&, DWORD size) {
  ++m_dwFileCount;
  m_dwTotalSize += size;
  return 0;
}

DWORD CQM_CountFilesAndTotalSize::OnFolderFound(const std::string& name) {
  CQM_CountFilesAndTotalSize below;
  below.FindFiles(name, "*.*", true);
  m_dwFileCount += below.m_dwFileCount;
  m_dwTotalSize += below.m_dwTotalSize;
  return 0;
}

void FindAndAppendFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names) {
  FindAndAppendFiles(folder, names, pattern, nullptr, false);
}

void FindAndAppendFiles(const std::string& folder, std::vector<std::string>& names, const std::string& pattern,
                        std::vector<DWORD>* sizes, bool fullPaths) {
  names.clear();
  CQM_FindAndAppendFiles_t<std::vector<std::string>> finder(names, sizes);
  finder.FindFiles(folder, pattern, fullPaths);
}

bool FileAppend(const std::string& source, const std::string& destination) {
  if (!IsFile(source) || !IsFile(destination)) return false;
  CHandle in, out;
  in.h = CreateFile(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in.h == INVALID_HANDLE_VALUE) {
    WriteTraceIfEnabled(kError, "FileAppend(): Couldn't open file %s. Error: %d", source.c_str(),
                        static_cast<int>(GetLastError()));
    return false;
  }
  out.h = CreateFile(destination.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out.h == INVALID_HANDLE_VALUE) {
    WriteTraceIfEnabled(kError, "FileAppend(): Couldn't open file %s. Error: %d", destination.c_str(),
                        static_cast<int>(GetLastError()));
    return false;
  }
  SetFilePointer(out.h, 0, nullptr, FILE_END);
  char block[kAppendBlock];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(in.h, block, kAppendBlock, &read, nullptr)) {
      WriteTraceIfEnabled(kError, "FileAppend(): Error reading from file %s. Error: %d", source.c_str(),
                          static_cast<int>(GetLastError()));
      return false;
    }
    DWORD written = 0;
    if (read > 0 && (!WriteFile(out.h, block, read, &written, nullptr) || written != read)) {
      WriteTraceIfEnabled(kError, "FileAppend(): Error writing to file %s. Error: %d", destination.c_str(),
                          static_cast<int>(GetLastError()));
      return false;
    }
    if (read < kAppendBlock) break;
  }
  // The caller deletes the source next: the appended copy must be on the disk first.
  if (!FlushFileBuffers(out.h)) {
    WriteTraceIfEnabled(kError, "FileAppend(): Error writing to file %s. Error: %d", destination.c_str(),
                        static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

DWORD GetFileSizeByName(const std::string& pathOrPattern) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(pathOrPattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  DWORD size = 0;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      size = data.nFileSizeLow;
      break;
    }
  } while (FindNextFile(find, &data));
  FindClose(find);
  return size;
}

bool FileTimeToUnixTime(const FILETIME& fileTime, DWORD* seconds) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
  const LONGLONG unix = static_cast<LONGLONG>(ticks / 10000000ull) - 11644473600ll;
  if (unix < 0 || unix > 0xFFFFFFFFll) {
    if (seconds) *seconds = 0;
    WriteTraceIfEnabled(kWarning, "FileTimeToUnixTime overflow!");
    return false;
  }
  if (seconds) *seconds = static_cast<DWORD>(unix);
  return true;
}

std::string FormatLocalFileTime(const FILETIME& fileTime) {
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &t)) return std::string();
  char text[32];
  snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return text;
}

bool SystemTimeToUnixTime(const SYSTEMTIME& systemTime, DWORD* seconds) {
  FILETIME fileTime;
  if (!SystemTimeToFileTime(&systemTime, &fileTime)) return false;
  return FileTimeToUnixTime(fileTime, seconds);
}

std::string ReplaceInvalidFileNameChars(const std::string& name, char replacement) {
  std::string result = name;
  for (char bad : std::string("<>:\"/\\|*?"))
    for (char& c : result)
      if (c == bad) c = replacement;
  return result;
}

bool CreateFolderPath(const std::string& path) {
  std::vector<std::string> parts;
  const size_t first = path.find('\\');
  if (first != std::string::npos) {
    parts.push_back(path.substr(0, first + 1));
    for (size_t at = path.find('\\', first + 1); at != std::string::npos; at = path.find('\\', at + 1))
      parts.push_back(path.substr(0, at));
  }
  parts.push_back(path);
  for (const std::string& part : parts) {
    if (part.empty() || part == "\\") continue;
    const DWORD attributes = GetFileAttributes(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!CreateDirectory(part.c_str(), nullptr)) return false;
  }
  return true;
}

bool DeleteMatchingFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  FindAndAppendFiles(folder, pattern, names);
  bool ok = true;
  for (const std::string& name : names)
    if (!DeleteFile(JoinPath(folder, name).c_str())) ok = false;
  return ok;
}

std::string MakeNumberedFileName(const std::string& path, const std::string& prefix, bool numbered) {
  const size_t slash = path.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string rest = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = rest.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
  const std::string title = prefix + (dot == std::string::npos ? rest : rest.substr(0, dot));
  if (!numbered) return folder + title + "." + extension;

  // "title NNN.ext": three digits at least, more once 999 is taken.
  std::vector<std::string> names;
  FindAndAppendFiles(folder.empty() ? "." : folder, title + " *." + extension, names);
  long highest = -1;
  const std::string tail = "." + extension;
  for (const std::string& name : names) {
    if (name.size() < title.size() + 1 + 3 + tail.size() || !EndsWithIgnoringCase(name, tail)) continue;
    const std::string digits = name.substr(title.size() + 1, name.size() - title.size() - 1 - tail.size());
    if (digits.size() < 3 || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const long number = std::stol(digits);
    if (number > highest) highest = number;
  }
  char number[32];
  std::snprintf(number, sizeof number, " %03lu", static_cast<unsigned long>(highest + 1));
  return folder + title + number + "." + extension;
}

namespace {

constexpr size_t kMaxListPathChars = 512;

// The low byte of each UTF-16 unit of the path, as the list file's readers expect.
std::string ListPath(const std::string& utf8) {
  std::u16string wide;
  InsertUtf8AsWide(&wide, 0, utf8.data(), utf8.size());
  std::string narrow;
  for (char16_t unit : wide) {
    if (narrow.size() == kMaxListPathChars) break;
    narrow += static_cast<char>(unit & 0xFF);
  }
  return narrow;
}

long long UnixTimeOrZero(const FILETIME& time) {
  DWORD seconds = 0;
  return FileTimeToUnixTime(time, &seconds) ? static_cast<long long>(seconds) : 0;
}

// The list file is left out of its own listing, under its working name and its target name
// (a safe write keeps the old list under the target name until it is closed).
bool IsListFile(const std::string& listPath, const std::string& entryPath) {
  static const std::string kPart = "._part_";
  if (EndsWithIgnoringCase(listPath, entryPath)) return true;
  return EndsWithIgnoringCase(listPath, kPart) &&
         EndsWithIgnoringCase(listPath.substr(0, listPath.size() - kPart.size()), entryPath);
}

bool WriteLine(CFileCE& file, const std::string& line) {
  if (file.Write(line.data(), static_cast<UINT>(line.size()))) return true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceFatal},
                      "Exception writing to file list file, cause = %d", static_cast<int>(GetLastError()));
  return false;
}

}  // namespace

bool WriteFileListEntries(const std::string& folder, CFileCE& listFile) {
  const std::string prefix = (!folder.empty() && folder.back() == '\\') ? folder : folder + "\\";
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((prefix + "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    const std::string name = data.cFileName;
    const std::string path = prefix + name;
    const long long time = UnixTimeOrZero(data.ftLastWriteTime);
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (name == "." || name == ".." || name.find_first_of("\\/:*?\"<>|") != std::string::npos ||
          IsListFile(listFile.GetFileName(), path))
        continue;
      ok = WriteLine(listFile, ListPath(path) + "|" + std::to_string(time) + "||" + std::to_string(data.nFileSizeLow) + "\r\n");
    } else if (name[0] == '.' && name.size() > 1 && name[1] != '.') {
      CQM_CountFilesAndTotalSize counter;
      counter.FindFiles(path, "*.*", true);
      char text[32];
      std::snprintf(text, sizeof text, "%d%c%d", static_cast<int>(counter.m_dwFileCount), '|',
                    static_cast<int>(counter.m_dwTotalSize));
      ok = WriteLine(listFile, ListPath(path) + "|" + std::to_string(time) + "|<DIR>|" + text + "\r\n");
    } else if (name[0] == '.') {
      continue;
    } else {
      ok = WriteLine(listFile, ListPath(path) + "|" + std::to_string(time) + "|<DIR>|\r\n") &&
           WriteFileListEntries(path, listFile);
    }
  } while (ok && FindNextFile(find, &data));
  FindClose(find);
  return ok;
}

void ListSubfolders(const std::string& folder, std::vector<std::string>& names, int* newestIndex) {
  names.clear();
  if (newestIndex) *newestIndex = -1;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(JoinPath(folder, "*.*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    ULONGLONG newest = 0;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.cFileName[0] == '.') continue;
      const ULONGLONG created =
          (static_cast<ULONGLONG>(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime;
      if (newestIndex && (*newestIndex < 0 || created > newest)) {
        newest = created;
        *newestIndex = static_cast<int>(names.size());
      }
      names.push_back(data.cFileName);
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
}
