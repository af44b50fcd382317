#include "SharedLib/trace/TraceFormatting.h"

#include <cstdio>
#include <cstring>

#include "host/win/WinError.h"

namespace {

struct ErrorText {
  LONG code;
  const char* text;
};

// The texts of the codes the host layer reports.
const ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_KEY_HAS_CHILDREN, "Cannot create a symbolic link in a registry key that already has subkeys or values."},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
};

}  // namespace

std::string FormatSystemErrorText(DWORD error) {
  char prefix[32];
  snprintf(prefix, sizeof prefix, "%d: ", static_cast<int>(error));
  std::string text = prefix;
  for (const ErrorText& entry : kErrorTexts) {
    if (static_cast<DWORD>(entry.code) == error) return text + entry.text;
  }
  return text + "Unknown error.";
}

std::string FormatHexDump(const void* data, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string dump;
  for (size_t group = 0; group < length; group += 16) {
    char offset[16];
    snprintf(offset, sizeof offset, "0x%04x    ", static_cast<unsigned>(group));
    dump += "\r\n        ";
    dump += offset;
    for (size_t i = 0; i < 16; ++i) {
      if (group + i < length) {
        dump.push_back(kHex[bytes[group + i] >> 4]);
        dump.push_back(kHex[bytes[group + i] & 0xF]);
      } else {
        dump += "  ";
      }
      if (i % 2 == 1) dump.push_back(' ');
    }
    for (size_t i = 0; i < 16; ++i) {
      if (group + i >= length) {
        dump.push_back(' ');
      } else {
        const unsigned char c = bytes[group + i];
        dump.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : '.');
      }
    }
  }
  return dump;
}

std::string FormatHexByteString(size_t length, const void* data) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    if (i) text.push_back(' ');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0xF]);
  }
  return text;
}

char* CopyWideToNarrow(char* destination, const char* source) {
  size_t length = source ? std::strlen(source) : 0;
  if (length > 255) {
    length = 255;
    // Back up over continuation bytes so that no character is cut in two.
    while (length > 0 && (static_cast<unsigned char>(source[length]) & 0xC0) == 0x80) --length;
  }
  if (length) std::memcpy(destination, source, length);
  destination[length] = '\0';
  return destination;
}

bool GetRecordedAssertion(const char** sourceFile, LONG* line) {
  if (sourceFile) *sourceFile = nullptr;
  if (line) *line = 0;
  return false;
}
