#pragma once
// Name-based file calls (delete, move, copy, folders, attributes, free space) with Windows
// names, constants and error codes, and safe whole-file writes. Names are UTF-8 Windows paths
// mapped onto the system root (Path.h).

#include <string>

#include "host/file/File.h"

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

// A folder gives ERROR_ACCESS_DENIED, a read-only file ERROR_ACCESS_DENIED, a file open without
// FILE_SHARE_DELETE ERROR_SHARING_VIOLATION.
BOOL DeleteFile(LPCSTR lpFileName);

// Refuses an existing target with ERROR_ALREADY_EXISTS, atomically: no other writer can slip a
// file in between the check and the move. A target that names the source in another case
// renames it to that case.
BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
// MOVEFILE_REPLACE_EXISTING replaces a target file (not a folder) in one step;
// MOVEFILE_COPY_ALLOWED copies a file to another disk and deletes the source;
// MOVEFILE_WRITE_THROUGH returns once the move is on the disk.
BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

// Copies contents, read-only attribute and last-write time. The target appears whole or not at
// all (written to a temporary first); with bFailIfExists an existing target gives
// ERROR_FILE_EXISTS.
BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);

// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when its parent does not. The
// new folder is synced into its parent before the call returns.
BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// ERROR_DIR_NOT_EMPTY for a folder with entries, ERROR_DIRECTORY for a file.
BOOL RemoveDirectory(LPCSTR lpPathName);

// Folders are FILE_ATTRIBUTE_DIRECTORY, files FILE_ATTRIBUTE_ARCHIVE; a file without write
// permission adds FILE_ATTRIBUTE_READONLY and a name beginning with a dot FILE_ATTRIBUTE_HIDDEN.
// INVALID_FILE_ATTRIBUTES when the name does not exist.
DWORD GetFileAttributes(LPCSTR lpFileName);
// Only FILE_ATTRIBUTE_READONLY has an effect: set, it removes every write permission of a file;
// cleared, it gives the owner write permission back. Folders keep their permissions.
// Only tests call it; the program makes no such call.
BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes);
BOOL GetFileAttributesEx(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);

// The ULARGE_INTEGER values as ULONGLONG. A null folder means the current directory.
BOOL GetDiskFreeSpaceEx(LPCSTR lpDirectoryName, ULONGLONG* lpFreeBytesAvailableToCaller,
                        ULONGLONG* lpTotalNumberOfBytes, ULONGLONG* lpTotalNumberOfFreeBytes);

namespace host {

// CopyFile for a source that may not be trusted: a source that is a symbolic link or not a
// regular file is refused (ERROR_ACCESS_DENIED, or the error of the refused open).
bool CopyFileNoFollow(const std::string& source, const std::string& target, bool replace);

// Replaces the file with `size` bytes of `data` so that a crash or power loss at any point
// leaves either the old file or the new one, never a mix: the data go to a temporary file in the
// same folder (IsTemporaryFileName), which is synced, renamed over the target, and the folder is
// synced. On failure
// (false, last error set) the target is unchanged and the temporary is gone. An existing target
// keeps its permissions; a read-only one is refused with ERROR_ACCESS_DENIED.
bool WriteFileSafely(const std::string& windowsPath, const void* data, size_t size);
bool WriteHostFileSafely(const std::string& hostPath, const void* data, size_t size);

// Makes the host folder `hostPath` and every missing folder above it, each synced into its
// parent so that a power cut cannot lose it after the call returned. True when the folder exists
// at the end; false with errno set otherwise.
bool CreateHostFolderPath(const std::string& hostPath);

// True when the file name (without its folder) has the form the safe writes and copies here give
// a temporary that is still being written: "." + the target's name + "." + 16 hex digits +
// "._tmp_". A kill or power cut can strand one, as large as the file it was to become.
bool IsTemporaryFileName(const std::string& name);

// Deletes the file when it has a temporary's name and no writer holds it any more: true when it
// was deleted. A temporary still being written gives ERROR_SHARING_VIOLATION, a file with another
// name ERROR_INVALID_NAME.
bool DeleteStrandedTemporaryFile(const std::string& windowsPath);

// Puts every name change made so far in the folder that holds `windowsPath` on the disk, so that
// no later change can reach the disk before them. False when the folder could not be synced.
bool SyncFolderOf(const std::string& windowsPath);

// For tests: true makes temporaries always named files in the target's folder, as on disks that
// cannot make unnamed ones (the default uses an unnamed file where the disk allows).
void ForceNamedTemporaryFiles(bool force);

}  // namespace host
