#include "host/file/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>

#include "host/file/FileChangeObserver.h"
#include "host/file/Path.h"
#include "host/kernel/HostLog.h"

namespace host {
namespace {

std::atomic<bool> g_forceNamedTemporaries{false};

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

void SplitHostPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

int UnlinkName(const std::string& path) {
  const int rc = unlink(path.c_str());
  if (rc == 0) ReportFileChange([&](IFileChangeObserver& o) { o.OnUnlinked(path); });
  return rc;
}

int RenameName(const std::string& from, const std::string& to) {
  const int rc = rename(from.c_str(), to.c_str());
  if (rc == 0) ReportFileChange([&](IFileChangeObserver& o) { o.OnRenamed(from, to); });
  return rc;
}

// Syncs a folder so that a rename or create in it survives power loss. A disk that cannot sync
// folders (EINVAL) counts as synced.
bool SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = true;
  if (fsync(fd) == 0) {
    ReportFileChange([&](IFileChangeObserver& o) { o.OnFolderSynced(folder); });
  } else if (errno != EINVAL) {
    Log(ELogLevel::Warning, "cannot sync folder %s (errno %d)", folder.c_str(), errno);
    synced = false;
  }
  close(fd);
  return synced;
}

// Makes one folder and syncs its entry into its parent: without that, a power cut may take the
// folder, and everything later written into it, off the disk.
int MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0) return -1;
  ReportFileChange([&](IFileChangeObserver& o) { o.OnFolderCreated(path); });
  std::string parent, name;
  SplitHostPath(path, &parent, &name);
  SyncFolder(parent);
  return 0;
}

// Moves `from` to `to` unless `to` exists (EEXIST). Atomic where the file system knows
// RENAME_NOREPLACE or hard links; on one that knows neither (FAT) the check and the rename are
// two steps.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    ReportFileChange([&](IFileChangeObserver& o) { o.OnRenamed(from, to); });
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  if (link(from.c_str(), to.c_str()) == 0) {
    ReportFileChange([&](IFileChangeObserver& o) { o.OnLinked(to); });
    if (UnlinkName(from) == 0) return 0;
    const int err = errno;
    UnlinkName(to);
    errno = err;
    return -1;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return RenameName(from, to);
}

constexpr char kTemporaryEnd[] = "._tmp_";
constexpr size_t kTemporaryDigits = 16;

std::string RandomSuffix() {
  thread_local std::mt19937_64 generator{std::random_device{}() ^ (static_cast<uint64_t>(getpid()) << 32)};
  char text[17];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

// A temporary file in the target's folder that becomes the target in one rename. Unnamed
// (O_TMPFILE) where the disk allows, so a crash while writing leaves nothing behind; else a
// hidden name beside the target (IsTemporaryFileName). Whatever is not committed is removed; what
// a kill or power cut strands under a name, the start-up tidier removes: the writer holds a lock
// on the file for as long as it lives, which tells a live temporary from a stranded one.
class CTemporaryFile {
 public:
  ~CTemporaryFile() {
    if (m_fd >= 0) close(m_fd);
    if (!m_name.empty()) UnlinkName(m_name);
  }

  bool Create(const std::string& folder, const std::string& targetName, mode_t mode) {
    m_folder = folder;
    m_targetName = targetName.substr(0, 200);
    if (!g_forceNamedTemporaries.load() && ProcFdUsable()) {
      m_fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
      if (m_fd >= 0) {
        flock(m_fd, LOCK_EX);
        ReportFileChange([&](IFileChangeObserver& o) { o.OnUnnamedFileCreated(m_fd); });
        return true;
      }
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name = NewName();
      m_fd = open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
      if (m_fd >= 0) {
        // A tidier that removes this name before the lock is taken makes the commit fail: the
        // write is then reported failed and the target keeps its content.
        flock(m_fd, LOCK_EX);
        m_name = std::move(name);
        ReportFileChange([&](IFileChangeObserver& o) { o.OnFileCreated(m_name); });
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  int GetFd() const { return m_fd; }

  // Syncs the data and puts the file at `target`; without `replace` an existing target fails
  // with EEXIST. Then syncs the folder.
  bool Commit(const std::string& target, bool replace) {
    if (fsync(m_fd) != 0) return false;
    ReportFileChange([&](IFileChangeObserver& o) { o.OnFileSynced(m_fd); });
    if (m_name.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
      if (!replace) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
        ReportFileChange([&](IFileChangeObserver& o) { o.OnLinked(target); });
        SyncFolder(m_folder);
        return true;
      }
      // No call links an unnamed file over an existing one: give it a name, then rename.
      for (int attempt = 0;; ++attempt) {
        std::string name = NewName();
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          m_name = std::move(name);
          ReportFileChange([&](IFileChangeObserver& o) { o.OnLinked(m_name); });
          break;
        }
        if (errno != EEXIST || attempt >= 16) return false;
      }
    }
    const int rc = replace ? RenameName(m_name, target) : RenameNoReplace(m_name, target);
    if (rc != 0) return false;
    m_name.clear();
    SyncFolder(m_folder);
    return true;
  }

 private:
  static bool ProcFdUsable() {
    static const bool usable = access("/proc/self/fd", F_OK) == 0;
    return usable;
  }

  std::string NewName() const {
    return JoinHostPath(m_folder, "." + m_targetName + "." + RandomSuffix() + kTemporaryEnd);
  }

  int m_fd = -1;
  std::string m_folder;
  std::string m_targetName;
  std::string m_name;  // the temporary's name while it has one and is not committed
};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyContents(int in, int out) {
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;  // not supported between these files: copy through a buffer from where it stopped
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
  }
}

// Copies the open regular file `in` (described by `st`) to hostTarget through a temporary.
bool CopyToTarget(int in, const struct stat& st, const std::string& hostTarget, bool replace, DWORD existsError) {
  std::string folder, name;
  SplitHostPath(hostTarget, &folder, &name);
  CTemporaryFile temporary;
  if (!temporary.Create(folder, name, 0600)) return Fail(ErrorForPath(errno, hostTarget));
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (!CopyContents(in, temporary.GetFd()) || fchmod(temporary.GetFd(), st.st_mode & 07777) != 0 ||
      futimens(temporary.GetFd(), times) != 0)
    return Fail(ErrorFromErrno(errno));
  if (!temporary.Commit(hostTarget, replace))
    return Fail(errno == EEXIST ? existsError : ErrorForPath(errno, hostTarget));
  return true;
}

bool CopyHostFile(const std::string& source, const std::string& target, bool replace, bool noFollow = false) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0));
  if (in < 0) return Fail(ErrorForPath(errno, source));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{in};
  struct stat st;
  if (fstat(in, &st) != 0) return Fail(ErrorFromErrno(errno));
  if (!S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // The copy only reads the source: it fails only where an open handle denies reading.
  if (!CheckShareAccess(st.st_dev, st.st_ino, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return false;
  struct stat ts;
  if (stat(target.c_str(), &ts) == 0) {
    if (ts.st_dev == st.st_dev && ts.st_ino == st.st_ino) return Fail(ERROR_SHARING_VIOLATION);
    if (!replace) return Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(ts.st_mode) || IsReadOnly(ts)) return Fail(ERROR_ACCESS_DENIED);
    if (!CheckShareAccess(ts.st_dev, ts.st_ino, GENERIC_WRITE, 0)) return false;
  }
  return CopyToTarget(in, st, target, replace, ERROR_FILE_EXISTS);
}

}  // namespace

void ForceNamedTemporaryFiles(bool force) { g_forceNamedTemporaries = force; }

bool CreateHostFolderPath(const std::string& hostPath) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  std::string parent, name;
  SplitHostPath(path, &parent, &name);
  if (parent != path && !CreateHostFolderPath(parent)) return false;
  if (MakeFolder(path) == 0) return true;
  // Made by another writer meanwhile.
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsTemporaryFileName(const std::string& name) {
  const size_t end = sizeof kTemporaryEnd - 1;
  // "." + at least one character of the target's name + "." + digits + end
  if (name.size() < 3 + kTemporaryDigits + end || name[0] != '.') return false;
  if (name.compare(name.size() - end, end, kTemporaryEnd) != 0) return false;
  const size_t digits = name.size() - end - kTemporaryDigits;
  if (name[digits - 1] != '.') return false;
  for (size_t i = digits; i < digits + kTemporaryDigits; ++i)
    if (!isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'a' || name[i] > 'f')) return false;
  return true;
}

bool DeleteStrandedTemporaryFile(const std::string& windowsPath) {
  const std::string path = MapPath(windowsPath);
  std::string folder, name;
  SplitHostPath(path, &folder, &name);
  if (!IsTemporaryFileName(name)) return Fail(ERROR_INVALID_NAME);
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(ErrorForPath(errno, path));
  struct stat st;
  bool stranded = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A disk without locks has no live writer to tell apart: the tidier runs before writers start.
  if (stranded && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) stranded = false;
  close(fd);
  if (!stranded) return Fail(ERROR_SHARING_VIOLATION);
  if (UnlinkName(path) != 0) return Fail(ErrorForPath(errno, path));
  return true;
}

bool SyncFolderOf(const std::string& windowsPath) {
  std::string folder, name;
  SplitHostPath(MapPath(windowsPath), &folder, &name);
  return SyncFolder(folder);
}

bool WriteHostFileSafely(const std::string& hostPath, const void* data, size_t size) {
  if ((!data && size) || hostPath.empty()) return Fail(ERROR_INVALID_PARAMETER);
  std::string folder, name;
  SplitHostPath(hostPath, &folder, &name);
  if (name.empty()) return Fail(ERROR_ACCESS_DENIED);
  struct stat st;
  const bool exists = stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (exists && IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  CTemporaryFile temporary;
  if (!temporary.Create(folder, name, 0666)) return Fail(ErrorForPath(errno, hostPath));
  if (!WriteAll(temporary.GetFd(), static_cast<const char*>(data), size)) return Fail(ErrorFromErrno(errno));
  if (exists && fchmod(temporary.GetFd(), st.st_mode & 07777) != 0) return Fail(ErrorFromErrno(errno));
  if (!temporary.Commit(hostPath, true)) return Fail(ErrorForPath(errno, hostPath));
  return true;
}

bool WriteFileSafely(const std::string& windowsPath, const void* data, size_t size) {
  if (windowsPath.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  return WriteHostFileSafely(MapPath(windowsPath), data, size);
}

}  // namespace host

BOOL DeleteFile(LPCSTR lpFileName) {
  if (!lpFileName) return host::Fail(ERROR_INVALID_PARAMETER);
  const std::string path = host::MapPath(lpFileName);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return host::Fail(host::ErrorForPath(errno, path));
  if (S_ISDIR(st.st_mode) || host::IsReadOnly(st)) return host::Fail(ERROR_ACCESS_DENIED);
  if (!host::CheckDeleteAccess(st.st_dev, st.st_ino)) return FALSE;
  if (host::UnlinkName(path) != 0) return host::Fail(host::ErrorForPath(errno, path));
  return TRUE;
}

BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return MoveFileEx(lpExistingFileName, lpNewFileName, 0);
}

BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  constexpr DWORD kKnownFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
  if (!lpExistingFileName || !lpNewFileName || (dwFlags & ~kKnownFlags)) return host::Fail(ERROR_INVALID_PARAMETER);
  const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
  const std::string source = host::MapPath(lpExistingFileName);
  std::string givenName;
  std::string target = host::MapPath(lpNewFileName, &givenName);
  if (source.empty() || target.empty()) return host::Fail(ERROR_PATH_NOT_FOUND);

  struct stat ss;
  if (lstat(source.c_str(), &ss) != 0) return host::Fail(host::ErrorForPath(errno, source));
  if (!host::CheckDeleteAccess(ss.st_dev, ss.st_ino)) return FALSE;

  std::string targetFolder, targetName;
  host::SplitHostPath(target, &targetFolder, &targetName);
  bool noReplace = !replace;
  if (target == source) {
    // The target names the source itself, in the same or another case: a rename to the case
    // given, which must not land on a different file that happens to have that exact name.
    if (givenName.empty() || targetName == givenName) return TRUE;
    target = host::JoinHostPath(targetFolder, givenName);
    noReplace = true;
  } else {
    struct stat ts;
    if (lstat(target.c_str(), &ts) == 0) {
      if (!replace) return host::Fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(ts.st_mode) || S_ISDIR(ss.st_mode) || host::IsReadOnly(ts)) return host::Fail(ERROR_ACCESS_DENIED);
      if (!host::CheckDeleteAccess(ts.st_dev, ts.st_ino)) return FALSE;
    }
  }

  int rc = noReplace ? host::RenameNoReplace(source, target) : host::RenameName(source, target);
  if (rc != 0 && errno == EXDEV) {
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED)) return host::Fail(ERROR_NOT_SAME_DEVICE);
    if (!S_ISREG(ss.st_mode)) return host::Fail(ERROR_ACCESS_DENIED);
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return host::Fail(host::ErrorForPath(errno, source));
    const bool copied = host::CopyToTarget(in, ss, target, !noReplace, ERROR_ALREADY_EXISTS);
    close(in);
    if (!copied) return FALSE;
    if (host::UnlinkName(source) != 0) return host::Fail(host::ErrorForPath(errno, source));
    rc = 0;
  }
  if (rc != 0) return host::Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : host::ErrorForPath(errno, target));
  if (dwFlags & MOVEFILE_WRITE_THROUGH) {
    std::string sourceFolder, sourceName;
    host::SplitHostPath(source, &sourceFolder, &sourceName);
    host::SyncFolder(targetFolder);
    if (sourceFolder != targetFolder) host::SyncFolder(sourceFolder);
  }
  return TRUE;
}

BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (!lpExistingFileName || !lpNewFileName) return host::Fail(ERROR_INVALID_PARAMETER);
  const std::string source = host::MapPath(lpExistingFileName);
  const std::string target = host::MapPath(lpNewFileName);
  if (source.empty() || target.empty()) return host::Fail(ERROR_PATH_NOT_FOUND);
  return host::CopyHostFile(source, target, !bFailIfExists) ? TRUE : FALSE;
}

namespace host {

bool CopyFileNoFollow(const std::string& source, const std::string& target, bool replace) {
  const std::string hostSource = MapPath(source);
  const std::string hostTarget = MapPath(target);
  if (hostSource.empty() || hostTarget.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  return CopyHostFile(hostSource, hostTarget, replace, true);
}

}  // namespace host

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!lpPathName) return host::Fail(ERROR_INVALID_PARAMETER);
  const std::string path = host::MapPath(lpPathName);
  if (path.empty()) return host::Fail(ERROR_PATH_NOT_FOUND);
  if (host::MakeFolder(path) != 0) {
    if (errno == EEXIST) return host::Fail(ERROR_ALREADY_EXISTS);
    return host::Fail(errno == ENOENT ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : host::ErrorForPath(errno, path));
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCSTR lpPathName) {
  if (!lpPathName) return host::Fail(ERROR_INVALID_PARAMETER);
  const std::string path = host::MapPath(lpPathName);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return host::Fail(host::ErrorForPath(errno, path));
  if (!S_ISDIR(st.st_mode)) return host::Fail(ERROR_DIRECTORY);
  if (rmdir(path.c_str()) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) return host::Fail(ERROR_DIR_NOT_EMPTY);
    return host::Fail(host::ErrorForPath(errno, path));
  }
  host::ReportFileChange([&](host::IFileChangeObserver& o) { o.OnFolderRemoved(path); });
  return TRUE;
}

DWORD GetFileAttributes(LPCSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string name;
  const std::string path = host::MapPath(lpFileName, &name);
  host::FileInfo info;
  if (path.empty() || !host::StatFileInfo(path.c_str(), -1, name, &info)) {
    SetLastError(path.empty() ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : host::ErrorForPath(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  return info.attributes;
}

BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes) {
  if (!lpFileName) return host::Fail(ERROR_INVALID_PARAMETER);
  const std::string path = host::MapPath(lpFileName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return host::Fail(host::ErrorForPath(errno, path));
  if (!S_ISREG(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~static_cast<mode_t>(0222);
  else if ((mode & 0222) == 0)
    mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) return host::FailFromErrno();
  return TRUE;
}

BOOL GetFileAttributesEx(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (!lpFileName || !lpFileInformation || fInfoLevelId != GetFileExInfoStandard)
    return host::Fail(ERROR_INVALID_PARAMETER);
  std::string name;
  const std::string path = host::MapPath(lpFileName, &name);
  host::FileInfo info;
  if (path.empty()) return host::Fail(ERROR_PATH_NOT_FOUND);
  if (!host::StatFileInfo(path.c_str(), -1, name, &info)) return host::Fail(host::ErrorForPath(errno, path));
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  data->dwFileAttributes = info.attributes;
  data->ftCreationTime = info.creationTime;
  data->ftLastAccessTime = info.lastAccessTime;
  data->ftLastWriteTime = info.lastWriteTime;
  data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(info.size);
  return TRUE;
}

BOOL GetDiskFreeSpaceEx(LPCSTR lpDirectoryName, ULONGLONG* lpFreeBytesAvailableToCaller,
                        ULONGLONG* lpTotalNumberOfBytes, ULONGLONG* lpTotalNumberOfFreeBytes) {
  const std::string path = lpDirectoryName ? host::MapPath(lpDirectoryName) : std::string(".");
  struct statvfs vfs;
  if (path.empty() || statvfs(path.c_str(), &vfs) != 0) {
    if (path.empty() || errno == ENOENT || errno == ENOTDIR) return host::Fail(ERROR_PATH_NOT_FOUND);
    return host::FailFromErrno();
  }
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  if (lpFreeBytesAvailableToCaller) *lpFreeBytesAvailableToCaller = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
  if (lpTotalNumberOfBytes) *lpTotalNumberOfBytes = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
  if (lpTotalNumberOfFreeBytes) *lpTotalNumberOfFreeBytes = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
  return TRUE;
}
