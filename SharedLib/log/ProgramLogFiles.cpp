#include "SharedLib/log/ProgramLogFiles.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FindFile.h"

// The shared toolkit's folder enumerator and safe append are being written alongside this code;
// these are the least the log needs, with the same behaviour and log lines.

void ForEachMatchingFile(const std::string& folder, const std::string& pattern,
                         const std::function<bool(const std::string& path, ULONGLONG size)>& visit) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + "\\" + pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (visit(folder + "\\" + data.cFileName, size)) break;
  } while (FindNextFile(find, &data));
  FindClose(find);
}

std::string CleanFileName(const std::string& name) {
  std::string clean;
  clean.reserve(name.size());
  for (char c : name)
    if (!std::strchr("<>:\"/\\|*?", c)) clean += c;
  return clean;
}

std::string BuildLogFileName(const std::string& prefix, const std::string& serial, const SYSTEMTIME& utc) {
  std::string upper = prefix;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%4d%02d%02d%02d%02d%02d", utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
           utc.wSecond);
  return CleanFileName(upper + "_" + serial + "_" + stamp + ".txt");
}

bool AppendFileSafely(const std::string& source, const std::string& destination) {
  HANDLE in =
      CreateFile(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "FileAppend(): Couldn't open file %s. Error: %d",
                       source.c_str(), static_cast<int>(GetLastError()));
    return false;
  }
  HANDLE out = CreateFile(destination.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "FileAppend(): Couldn't open file %s. Error: %d",
                       destination.c_str(), static_cast<int>(GetLastError()));
    CloseHandle(in);
    return false;
  }
  SetFilePointer(out, 0, nullptr, FILE_END);
  std::vector<char> buffer(65536);
  bool ok = true;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "FileAppend(): Error reading from file %s. Error: %d",
                         source.c_str(), static_cast<int>(GetLastError()));
      ok = false;
      break;
    }
    if (read == 0) break;
    DWORD written = 0;
    if (!WriteFile(out, buffer.data(), read, &written, nullptr) || written != read) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "FileAppend(): Error writing to file %s. Error: %d",
                         destination.c_str(), static_cast<int>(GetLastError()));
      ok = false;
      break;
    }
  }
  CloseHandle(out);
  CloseHandle(in);
  return ok;
}

int CompareIgnoreCase(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
