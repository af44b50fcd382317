#pragma once
// Files opened by name: CreateFile and the calls on its handles, with the Windows constants and
// error codes. Names are UTF-8 Windows paths mapped onto the system root (Path.h). The handle is a
// kernel-table handle, so ReadFile, WriteFile, FlushFileBuffers and CloseHandle act on it.
//
// Share modes are enforced inside the process: an open whose access or share mode conflicts with
// a handle already open to the same file (same device and inode) fails with
// ERROR_SHARING_VIOLATION, and so do delete and rename of a file open without FILE_SHARE_DELETE.
// Other processes are not checked.
//
// The read-only attribute is the file's write permission bits: a file without any write bit
// cannot be opened for writing, truncated, deleted or replaced (also when running as root).

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "host/kernel/Handle.h"
#include "host/win/WinError.h"
#include "host/win/WinTypes.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Of the flags only write-through has an effect (writes reach the disk before they return); the
// others are accepted and ignored.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
// The host's own flag: a symbolic link as the name's last component is not followed and the open
// fails with ERROR_ACCESS_DENIED, so that a file in an untrusted folder (a removable drive) cannot
// lead a write elsewhere. Without it, links are followed as before.
constexpr DWORD FILE_FLAG_NO_FOLLOW_LINK = 0x00200000u;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// A name "COM<n>", "COM<n>:" or "\\.\COM<n>" (any case) opens serial port n through
// host::CreateSerialPortHandle. On success after OPEN_ALWAYS or CREATE_ALWAYS found an existing
// file, the last error is ERROR_ALREADY_EXISTS; otherwise it is ERROR_SUCCESS.
HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                  DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Returns the low 32 bits of the new position (the high ones in *lpDistanceToMoveHigh when given,
// which also makes the distance 64 bits). Sets the last error to ERROR_SUCCESS on success, so
// that a position whose low part is 0xFFFFFFFF can be told from a failure.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
// The 64-bit forms take the LARGE_INTEGER values as LONGLONG.
BOOL SetFilePointerEx(HANDLE hFile, LONGLONG liDistanceToMove, LONGLONG* lpNewFilePointer, DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL GetFileSizeEx(HANDLE hFile, LONGLONG* lpFileSize);

// The host's own positioned forms of ReadFile and WriteFile: at `offset` bytes from the start of
// the file, in one system call, leaving the handle's file pointer where it was (so a caller that
// reads or writes a record at a time needs no seek before each). A read past the end succeeds
// with what is there; a negative offset fails with ERROR_NEGATIVE_SEEK.
BOOL ReadFileAt(HANDLE hFile, LONGLONG offset, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                LPDWORD lpNumberOfBytesRead);
BOOL WriteFileAt(HANDLE hFile, LONGLONG offset, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                 LPDWORD lpNumberOfBytesWritten);
// Cuts or extends the file to the current position.
BOOL SetEndOfFile(HANDLE hFile);
// The creation time is the file's birth time where the disk records it, else its last change.
BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime, FILETIME* lpLastWriteTime);
// The creation time cannot be set here and is ignored; a null or all-zero time leaves that time.
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);

namespace host {

// What the file calls report about a file or folder (FindFirstFile, GetFileAttributesEx,
// GetFileTime).
struct FileInfo {
  DWORD attributes = 0;
  FILETIME creationTime{};
  FILETIME lastAccessTime{};
  FILETIME lastWriteTime{};
  ULONGLONG size = 0;  // 0 for a folder
  dev_t device = 0;
  ino_t inode = 0;
};

// Describes the host file `hostPath` (following symbolic links; a dangling link is described
// itself), or the open descriptor `fd` when hostPath is null. `name` is the entry's name, which
// decides the hidden attribute (a name beginning with a dot). False with errno set on failure.
bool StatFileInfo(const char* hostPath, int fd, const std::string& name, FileInfo* info);

// The Windows code for a host path that was not found: ERROR_FILE_NOT_FOUND when its folder
// exists, else ERROR_PATH_NOT_FOUND.
DWORD MissingPathError(const std::string& hostPath);

// The Windows code for a failed open, create, delete or rename of hostPath.
DWORD ErrorForPath(int err, const std::string& hostPath);

// FILETIME (100 ns since 1601-01-01 UTC) from and to a POSIX time.
FILETIME FileTimeFromTimespec(const timespec& time);
timespec TimespecFromFileTime(const FILETIME& time);

// The share-mode table, for the name-based calls: false (ERROR_SHARING_VIOLATION) when a handle
// open to the file with device `device` and inode `inode` forbids an open with this access and
// share mode. Nothing is recorded.
bool CheckShareAccess(dev_t device, ino_t inode, DWORD desiredAccess, DWORD shareMode);
// False (ERROR_SHARING_VIOLATION) when some handle to the file was opened without
// FILE_SHARE_DELETE, so the file may not be deleted, renamed or replaced.
bool CheckDeleteAccess(dev_t device, ino_t inode);

}  // namespace host
