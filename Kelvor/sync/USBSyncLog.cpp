/*
 * Appends time-stamped entries to the log file on the drive and cuts that file down when it has
 * grown too long. Write formats the text, opens the file, appends and closes it again under one
 * process-wide lock, so no handle stays open on the drive between entries. Trim reads the tail
 * into memory and replaces the file only after the whole tail was read. Failures go to the
 * program's trace and are not returned to the caller.
 */
#include "Kelvor/sync/USBSyncLog.h"

#include <mutex>
#include <vector>

#include "Kelvor/sync/USBSyncTrace.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/kernel/Handle.h"

namespace USBDataSync {

TraceCategory* USBSyncTraceCategory() {
  static TraceCategory* category = RegisterTraceCategory("USB Sync.", 1);
  return category;
}

namespace {

std::mutex& LogLock() {
  // Never deleted, so code that still logs while static objects are being destroyed finds a valid
  // lock.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

}  // namespace

// Measured on a fresh stamp, which works because stamps have a fixed width: 18 characters and the
// space make 19.
size_t CUSBSyncLog::ContinuationIndent() { return FormatLogTimestamp().size() + 1; }

std::string FormatUSBSyncLogText(const std::string& text) {
  const std::string indent(CUSBSyncLog::ContinuationIndent(), ' ');
  std::string out;
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // Only a CR LF pair with text after it starts an indented line. "a\r\nb" becomes "a\r\n", 19
    // spaces and "b", while a lone line feed or a break at the very end adds no indent.
    if (text[i] == '\n' && i > 0 && text[i - 1] == '\r' && i + 1 < text.size()) out += indent;
  }
  out += "\r\n";
  return out;
}

std::string TrimLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

CUSBSyncLog::CUSBSyncLog(const std::string& driveFolder) : m_strPath(driveFolder + "\\USBSync.log") {}

void CUSBSyncLog::Write(const std::string& text) {
  // Taken before the stamp is made, so entries stand in the file in the order of their stamps.
  std::lock_guard<std::mutex> guard(LogLock());
  const std::string entry = FormatLogTimestamp() + " " + FormatUSBSyncLogText(text);
  // The log lies on the drive: a link put in its place is refused, not written through.
  HANDLE file = CreateFile(m_strPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_FOLLOW_LINK, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    USB_TRACE(eTraceFatal, "couldn't open USB log file \"%s\" Error: %d", m_strPath.c_str(),
              static_cast<int>(GetLastError()));
    return;
  }
  // OPEN_ALWAYS keeps the existing contents and starts at byte 0, so without this move the entry
  // would overwrite the oldest lines.
  SetFilePointerEx(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
  CloseHandle(file);
}

void CUSBSyncLog::Trim() {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesEx(m_strPath.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (size <= kTrimSize) return;
  HANDLE in = CreateFile(m_strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_FOLLOW_LINK, nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  // With 100002 bytes reading starts at byte 2, which leaves exactly the last 100000.
  SetFilePointerEx(in, static_cast<LONGLONG>(size - kTrimSize), nullptr, FILE_BEGIN);
  std::string kept;
  char byte = 0;
  DWORD read = 0;
  bool ok = true;
  // Skip the rest of the line the cut fell into.
  while (true) {
    if (!ReadFile(in, &byte, 1, &read, nullptr)) {
      ok = false;
      break;
    }
    // Reading nothing means the end of the file: a tail without any line feed is dropped entirely.
    if (read == 0 || byte == '\n') break;
  }
  std::vector<char> block(1000);
  while (ok) {
    if (!ReadFile(in, block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) ok = false;
    if (!ok || read == 0) break;
    kept.append(block.data(), read);
  }
  CloseHandle(in);
  // A read failure keeps the old log whole rather than a log missing its middle.
  if (!ok) return;
  if (!host::WriteFileSafely(m_strPath, kept.data(), kept.size()))
    USB_TRACE(eTraceWarning, "couldn't trim USB log file \"%s\" Error: %d", m_strPath.c_str(),
              static_cast<int>(GetLastError()));
}

CUSBSyncLog& GetUSBSyncLog() {
  // The folder is asked for once, on the first call, and the path then stays the same for the life
  // of the process.
  static CUSBSyncLog* log = new CUSBSyncLog(GetStorageCardFolder());
  return *log;
}

}  // namespace USBDataSync
