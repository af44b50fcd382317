#include "Kelvor/office/FileRequests.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Kelvor/office/OfficeLog.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "host/win/WinError.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// Seconds since 1970 of a host file's last write; 0 when it does not fit 32 bits.
int32_t LastWrite(const struct stat& info) {
  if (info.st_mtime < 0 || info.st_mtime > INT32_MAX) {
    OfficeLog(eTraceInfo, "FileTimeToUnixTime overflow!");
    return 0;
  }
  return static_cast<int32_t>(info.st_mtime);
}

bool IsListableName(const std::string& name) { return name.find_first_of("\\/:*?\"<>|") == std::string::npos; }

void CountFiles(const fs::path& folder, int32_t* count, int32_t* total) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    struct stat info {};
    if (lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      ++*count;
      *total += static_cast<int32_t>(static_cast<uint32_t>(info.st_size));
    }
  }
}

// One folder's lines, depth first; false when a line could not be written.
bool WriteEntries(std::FILE* file, const fs::path& hostFolder, const std::string& folder, const fs::path& listFile) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(hostFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (!IsListableName(name) || entry.path() == listFile) continue;
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    const std::string path = (folder + "\\" + name).substr(0, 511);
    int written = 0;
    if (S_ISDIR(info.st_mode)) {
      if (name[0] == '.') {
        int32_t count = 0, total = 0;
        CountFiles(entry.path(), &count, &total);
        written = std::fprintf(file, "%s|%d|<DIR>|%d|%d\r\n", path.c_str(), LastWrite(info), count, total);
        if (written < 0) return false;
        continue;
      }
      if (std::fprintf(file, "%s|%d|<DIR>|\r\n", path.c_str(), LastWrite(info)) < 0) return false;
      if (!WriteEntries(file, entry.path(), folder + "\\" + name, listFile)) return false;
    } else if (S_ISREG(info.st_mode)) {
      written = std::fprintf(file, "%s|%d||%d\r\n", path.c_str(), LastWrite(info),
                             static_cast<int32_t>(static_cast<uint32_t>(info.st_size)));
      if (written < 0) return false;
    }
  }
  return true;
}

// The bytes free on the card holding the root folder (a Windows path).
uint64_t FreeBytes(const SDiagnosticsFileQueries& q, const std::string& root, bool* known) {
  *known = true;
  if (q.m_freeBytes) return q.m_freeBytes();
  ULONGLONG available = 0;
  if (!GetDiskFreeSpaceEx(root.c_str(), &available, nullptr, nullptr)) *known = false;
  return available;
}

}  // namespace

uint8_t GetFileStatusFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return 3;
    case ERROR_TOO_MANY_OPEN_FILES: return 8;
    case ERROR_ACCESS_DENIED:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_ALREADY_EXISTS: return 7;
    case ERROR_INVALID_HANDLE: return 9;
    default: return 4;
  }
}

std::string FormatIPv4AndPort(uint32_t address, uint16_t port) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d:%d", static_cast<int>(address >> 24),
                static_cast<int>((address >> 16) & 255), static_cast<int>((address >> 8) & 255),
                static_cast<int>(address & 255), static_cast<int>(port));
  return text;
}

bool CZOLKFileRequests::OfficePath(const std::string& name, std::string* path, const char* what) const {
  // Office names are relative to the root; one leading backslash says so.
  const std::string relative = !name.empty() && name[0] == '\\' ? name.substr(1) : name;
  if (name.size() <= kMaxNameLength && host::ConfinePath(m_context.m_root, relative, path)) return true;
  // The name as the office sent it, its control characters shown as dots.
  const std::string shown =
      FormatPrintableBytes(reinterpret_cast<const BYTE*>(name.data()), std::min<size_t>(name.size(), kMaxNameLength));
  OfficeLog(eTraceWarning, "Office %s refused: %s names no path inside the data folder", what, shown.c_str());
  return false;
}

bool CZOLKFileRequests::IsProtected(const std::string& path) const {
  if (m_context.m_designFolder.empty()) return false;
  // The folder itself and everything in it.
  return StartsWithIgnoringCase(path + "\\", m_context.m_root + "\\" + m_context.m_designFolder + "\\");
}

bool CZOLKFileRequests::IsInProductionArchive(const std::string& path) const {
  const std::string archive = GetProductionArchiveFolder() + "\\";
  // Strictly inside: a name must follow the archive folder's own.
  return StartsWithIgnoringCase(path, archive) && path.size() > archive.size();
}

void CZOLKFileRequests::SendStatus(const std::string& name, uint8_t status, uint8_t usage, uint32_t address,
                                   uint16_t port) {
  SZOLKFileStatusDetails details;
  details.m_address = address;
  details.m_port = port;
  details.m_name = name;
  details.m_status = status;
  details.m_usage = usage;
  if (m_context.m_sendStatus) m_context.m_sendStatus(details);
}

void CZOLKFileRequests::Execute(const CZOLKFileRequest& request, uint32_t address, uint16_t port) {
  OfficeLog(eTraceDebug, "CZOLKFileRequest '%s' %d %s %d", request.m_name.c_str(), static_cast<int>(request.m_usage),
            FormatIPv4AndPort(address, port).c_str(), static_cast<int>(request.Record().m_sequence));
  SFileSendDescriptor d;
  d.m_usage = request.m_usage;
  d.m_address = address;
  d.m_port = port;
  d.m_bDeleteAfterSending = true;
  switch (request.m_usage) {
    case 3: {
      std::string name, hostPath;
      SDiagnosticsFileQueries queries = m_context.m_diagnostics;
      const std::string root = m_context.m_root;
      auto isInTransfer = m_context.m_isInTransfer;
      queries.m_isInTransfer = [&](const std::string&) { return isInTransfer && isInTransfer(root + "\\" + name); };
      const int status = CreateZOLKDiagFile(host::MapPath(root), queries, &name, &hostPath);
      if (status != 0) {
        SendStatus("diags.txt", static_cast<uint8_t>(status), 3, address, port);
        return;
      }
      d.m_officeName = name;
      d.m_localPath = root + "\\" + name;
      if (m_context.m_sendFile) m_context.m_sendFile(d, true, true);
      return;
    }
    case 11: {
      d.m_officeName = request.m_name;
      d.m_bDeleteAfterSending = false;
      // No name (or only the leading backslash) names the root folder itself.
      std::string path = m_context.m_root;
      const bool named = !request.m_name.empty() && request.m_name != "\\";
      if (named && !OfficePath(request.m_name, &path, "file request")) {
        SendStatus(request.m_name, 4, 11, address, port);
        return;
      }
      std::error_code error;
      if (!fs::is_regular_file(host::MapPath(path), error)) {
        SendStatus(request.m_name, 3, 11, address, port);
        return;
      }
      d.m_localPath = path;
      if (m_context.m_sendFile) m_context.m_sendFile(d, true, false);
      return;
    }
    case 30: {
      const int status = CreateFileListFile(&d);
      if (status != 0) {
        SendStatus(d.m_officeName, static_cast<uint8_t>(status), 30, address, port);
        return;
      }
      if (m_context.m_sendFile) m_context.m_sendFile(d, true, true);
      return;
    }
    case 29:
      // The snapshot goes when the shell reports it saved.
      if (m_context.m_requestSnapshot) m_context.m_requestSnapshot(d);
      return;
    default:
      OfficeLog(eTraceWarning, "Wireless received unknown file request '%s' %d from %s", request.m_name.c_str(),
                static_cast<int>(request.m_usage), FormatIPv4AndPort(address, port).c_str());
      SendStatus(request.m_name, 33, request.m_usage, address, port);
  }
}

int CZOLKFileRequests::CreateFileListFile(SFileSendDescriptor* d) {
  d->m_officeName = kFileListName;
  d->m_localPath = m_context.m_root + "\\" + kFileListName;
  if (InTransfer(d->m_localPath)) return 0;
  const std::string hostRoot = host::MapPath(m_context.m_root);
  const fs::path hostPath = fs::path(hostRoot) / kFileListName;
  std::error_code error;
  fs::remove(hostPath, error);
  if (m_context.m_diagnostics.m_cardPresent && !m_context.m_diagnostics.m_cardPresent()) {
    OfficeLog(eTraceInfo, "CreateFileListFile: No data card.");
    return 3;
  }
  bool known = false;
  const uint64_t available = FreeBytes(m_context.m_diagnostics, m_context.m_root, &known);
  if (!known) {
    OfficeLog(eTraceError, "CreateFileListFile: Failed to get card space.");
    return 14;
  }
  if (available < 512000) {
    OfficeLog(eTraceError, "CreateFileListFile: Not enough data card space to create diag file.");
    return 14;
  }
  std::FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (file == nullptr) return 11;
  bool good = std::fprintf(file, "FILELIST v1.01\r\n%llu\r\n", static_cast<unsigned long long>(available)) > 0;
  good = good && WriteEntries(file, hostRoot, m_context.m_root, hostPath);
  good = std::fflush(file) == 0 && good && fsync(fileno(file)) == 0;
  good = std::fclose(file) == 0 && good;
  if (!good) {
    OfficeLog(eTraceInfo, "Exception writing to file list file, cause = %d", errno);
    fs::remove(hostPath, error);
    return 11;
  }
  return 0;
}

void CZOLKFileRequests::Execute(const CZOLKFileRename& request, uint32_t address, uint16_t port) {
  if (request.m_oldName.empty() || request.m_newName.empty()) return;
  std::string from, to;
  uint8_t status;
  if (!OfficePath(request.m_oldName, &from, "rename") || !OfficePath(request.m_newName, &to, "rename"))
    status = 4;
  else if (IsProtected(from) || IsProtected(to) || InTransfer(from) || InTransfer(to))
    status = 12;
  else
    status = MoveFile(from.c_str(), to.c_str()) ? 5 : GetFileStatusFromError(GetLastError());
  SendStatus(request.m_oldName, status, 11, address, port);
}

void CZOLKFileRequests::Execute(const CZOLKFileDelete& request, uint32_t address, uint16_t port) {
  if (request.m_name.empty()) return;
  std::string path;
  uint8_t status;
  if (!OfficePath(request.m_name, &path, "delete")) {
    status = 4;
  } else {
    OfficeLog(eTraceDebug, "Delete %s", path.c_str());
    if (IsProtected(path) || InTransfer(path))
      status = 12;
    else
      status = DeleteFile(path.c_str()) ? 2 : GetFileStatusFromError(GetLastError());
  }
  SendStatus(request.m_name, status, 11, address, port);
}

void CZOLKFileRequests::Execute(const CZOLKDirectoryAction& request, uint32_t address, uint16_t port) {
  if (request.m_folder.empty()) return;
  std::string path, second;
  uint8_t status = 4;
  if (!OfficePath(request.m_folder, &path, "folder action")) {
    SendStatus(request.m_folder, 4, 11, address, port);
    return;
  }
  switch (request.m_action) {
    case 0:
      if (IsProtected(path))
        status = 12;
      else
        status = CreateDirectory(path.c_str(), nullptr) ? 19 : GetFileStatusFromError(GetLastError());
      break;
    case 1:
      if (request.m_newFolder.empty()) {
        OfficeLog(eTraceWarning, "Office folder rename refused: no new name for %s", path.c_str());
        break;
      }
      if (!OfficePath(request.m_newFolder, &second, "folder rename"))
        status = 4;
      else if (IsProtected(path) || IsProtected(second))
        status = 12;
      else
        status = MoveFile(path.c_str(), second.c_str()) ? 20 : GetFileStatusFromError(GetLastError());
      break;
    case 2:
      if (IsProtected(path)) {
        status = 12;
      } else if (IsInProductionArchive(path)) {
        const fs::path hostPath = host::MapPath(path);
        std::error_code error;
        if (!fs::is_directory(hostPath, error)) {
          status = 3;
          break;
        }
        int32_t count = 0, total = 0;
        CountFiles(hostPath, &count, &total);
        fs::remove_all(hostPath, error);
        if (count > 0) OfficeLog(eTraceInfo, "ZOLK : Recursive delete removed %d files from %s", count, path.c_str());
        status = error ? 4 : 21;
      } else {
        status = RemoveDirectory(path.c_str()) ? 21 : GetFileStatusFromError(GetLastError());
      }
      break;
    default: OfficeLog(eTraceWarning, "Wireless Unknown Dir Action %d", static_cast<int>(request.m_action)); break;
  }
  SendStatus(request.m_folder, status, 11, address, port);
}
