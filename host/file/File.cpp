/*
 * Carries out the Win32 file calls on Linux descriptors. CreateFile maps a name, opens it, turns
 * away what is not a regular file, records a sharing claim and only then truncates; the handle it
 * returns is looked up again by the calls that read, write, seek, resize or date the file. Claims
 * sit in one table for the process, keyed by device and inode, and a file object drops its claim
 * when it is destroyed. Creations and syncs are also told to the file change observers.
 */
#include "host/file/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "host/comm/SerialPort.h"
#include "host/file/FileChangeObserver.h"
#include "host/file/Path.h"
#include "host/kernel/detail/KernelObject.h"

namespace host {
namespace {

// A FILETIME tick is 100 nanoseconds.
constexpr ULONGLONG kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr LONGLONG kEpochDifference = 11644473600LL;

// Boils the requested rights down to the two that sharing and the I/O checks look at. GENERIC_ALL
// counts as both; a request with none of the three gives 0, a handle that can be queried but
// neither read nor written.
DWORD DataAccess(DWORD desiredAccess) {
  DWORD access = desiredAccess & (GENERIC_READ | GENERIC_WRITE);
  if (desiredAccess & GENERIC_ALL) access |= GENERIC_READ | GENERIC_WRITE;
  return access;
}

// One handle's claim on a file. Handles without read or write access take no part in sharing,
// as on Windows.
struct ShareClaim {
  DWORD access;
  DWORD share;
};

using ShareKey = std::pair<dev_t, ino_t>;
using ShareMap = std::multimap<ShareKey, ShareClaim>;

// One entry per open handle that takes part, so a file opened three times has three claims under
// one key. Device and inode make two hard links to a file meet under the same key, which their
// paths would not. The lock guards the map.
struct ShareTable {
  std::mutex lock;
  ShareMap claims;
};

ShareTable& Shares() {
  // Never destroyed: handles closed by threads that outlive main's return still release claims.
  static ShareTable* table = new ShareTable;
  return *table;
}

// Sharing must hold both ways: the newcomer's access against what the open handle shares, then the
// open handle's access against what the newcomer shares. With a reader open that shares only
// reading, a newcomer asking to write is refused by the second test, however much it shares
// itself.
bool Conflicts(DWORD access, DWORD share, const ShareClaim& open) {
  if ((access & GENERIC_READ) && !(open.share & FILE_SHARE_READ)) return true;
  if ((access & GENERIC_WRITE) && !(open.share & FILE_SHARE_WRITE)) return true;
  if ((open.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
  if ((open.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
  return false;
}

// The caller must hold table.lock, and must keep it until its own claim is in the table if it
// means to add one.
bool ConflictsLocked(ShareTable& table, const ShareKey& key, DWORD access, DWORD share) {
  auto range = table.claims.equal_range(key);
  for (auto it = range.first; it != range.second; ++it)
    if (Conflicts(access, share, it->second)) return true;
  return false;
}

// Owns the descriptor and the sharing claim for one opened file. The access bits are checked here
// before each transfer, so a refused call ends in ERROR_ACCESS_DENIED without reaching the system.
class CDiskFile final : public CIoObject {
 public:
  CDiskFile(int fd, DWORD access, bool writeThrough, ShareMap::iterator claim, bool hasClaim)
      : m_fd(fd), m_dwAccess(access), m_bWriteThrough(writeThrough), m_claim(claim), m_bHasClaim(hasClaim) {}

  ~CDiskFile() override {
    close(m_fd);
    if (m_bHasClaim) {
      ShareTable& table = Shares();
      std::lock_guard<std::mutex> guard(table.lock);
      // Erasing by iterator removes just this handle's claim, not equal ones of other handles on
      // the file. A multimap iterator stays valid while other entries come and go, so it can be
      // kept from the open until now.
      table.claims.erase(m_claim);
    }
  }

  int GetWaitFds(pollfd* fds) const override { return SingleWaitFd(fds, m_fd); }
  // A file handle is always signalled: its I/O completes before the call returns.
  bool TryAcquire() override { return true; }
  const char* GetKindName() const override { return "File"; }

  BOOL Read(void* buffer, DWORD toRead, DWORD* read) override { return ReadLoop(buffer, toRead, read, -1); }
  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override {
    return WriteLoop(buffer, toWrite, written, -1);
  }
  // At an offset from the start, in one system call a chunk, leaving the file pointer alone.
  BOOL ReadAt(LONGLONG offset, void* buffer, DWORD toRead, DWORD* read) {
    return ReadLoop(buffer, toRead, read, offset);
  }
  BOOL WriteAt(LONGLONG offset, const void* buffer, DWORD toWrite, DWORD* written) {
    return WriteLoop(buffer, toWrite, written, offset);
  }

  BOOL Flush() override {
    if (!(m_dwAccess & GENERIC_WRITE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (fsync(m_fd) != 0) return FailFromErrno();
    // Observers hear of a sync only after fsync has succeeded.
    ReportFileChange([&](IFileChangeObserver& o) { o.OnFileSynced(m_fd); });
    return TRUE;
  }

  int GetFd() const { return m_fd; }
  bool CanWrite() const { return (m_dwAccess & GENERIC_WRITE) != 0; }

 private:
  // `at` below zero: at the file pointer, which moves on; else at that offset from the start.
  BOOL ReadLoop(void* buffer, DWORD toRead, DWORD* read, LONGLONG at) {
    *read = 0;
    if (!(m_dwAccess & GENERIC_READ)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    auto* bytes = static_cast<char*>(buffer);
    // One system call may move less than was asked, so the loop goes on from where it stopped. For
    // 100 bytes at offset 500, a first read of 60 is followed by one for 40 at offset 560. After
    // an error the count still holds the bytes moved before it.
    while (*read < toRead) {
      const size_t want = toRead - *read;
      ssize_t n = at < 0 ? ::read(m_fd, bytes + *read, want) : ::pread(m_fd, bytes + *read, want, at + *read);
      if (n < 0) {
        // A signal broke in before any byte moved; the same piece is tried again.
        if (errno == EINTR) continue;
        return FailFromErrno();
      }
      if (n == 0) break;  // end of file: success with what was read
      *read += static_cast<DWORD>(n);
    }
    return TRUE;
  }

  BOOL WriteLoop(const void* buffer, DWORD toWrite, DWORD* written, LONGLONG at) {
    *written = 0;
    if (!(m_dwAccess & GENERIC_WRITE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    while (*written < toWrite) {
      const size_t want = toWrite - *written;
      ssize_t n =
          at < 0 ? ::write(m_fd, bytes + *written, want) : ::pwrite(m_fd, bytes + *written, want, at + *written);
      if (n < 0) {
        if (errno == EINTR) continue;
        return FailFromErrno();
      }
      // A write that takes nothing is treated as a full disk, since going round again might never
      // end.
      if (n == 0) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
      }
      *written += static_cast<DWORD>(n);
    }
    // With O_DSYNC the data is already on the disk here, so the sync is reported without an fsync.
    // A write that failed part way has returned earlier and reports none.
    if (m_bWriteThrough) ReportFileChange([&](IFileChangeObserver& o) { o.OnFileSynced(m_fd); });
    return TRUE;
  }

  const int m_fd;
  const DWORD m_dwAccess;
  const bool m_bWriteThrough;  // opened with O_DSYNC: every write is on the disk when it returns
  // Meaningful only when m_bHasClaim is true; otherwise it points at no entry and must not be
  // used.
  const ShareMap::iterator m_claim;
  const bool m_bHasClaim;
};

// "COM<n>", "COM<n>:", "\\.\COM<n>" in any case.
bool ParseSerialPortName(const char* name, int* port) {
  std::string text = name;
  size_t i = 0;
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  // Skips the device prefix, with slashes of either kind, so that the rest is parsed like a plain
  // name.
  if (text.size() >= 4 && sep(text[0]) && sep(text[1]) && text[2] == '.' && sep(text[3])) i = 4;
  if (text.size() < i + 4 || !EqualsIgnoreCase(text.substr(i, 3), "COM")) return false;
  size_t j = i + 3;
  int number = 0;
  size_t digits = 0;
  // Six digits at most keep the number within an int. A seventh digit is left over and makes the
  // end check below reject the name: "COM12:" gives 12, while "COM1234567" and "COM3.txt" are not
  // ports and go on as file names.
  while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 6) {
    number = number * 10 + (text[j] - '0');
    ++j;
    ++digits;
  }
  if (digits == 0) return false;
  if (j < text.size() && text[j] == ':') ++j;
  if (j != text.size()) return false;
  *port = number;
  return true;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Opens hostPath as the disposition says; *existed tells whether the file was there before.
int OpenForDisposition(const std::string& path, int flags, mode_t mode, DWORD disposition, bool* existed,
                       DWORD* error) {
  *existed = false;
  // No case passes O_TRUNC: the caller cuts the file itself, once the sharing check has let the
  // open through.
  int fd = -1;
  switch (disposition) {
    case CREATE_NEW:
      fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
      if (fd < 0) *error = errno == EEXIST ? static_cast<DWORD>(ERROR_FILE_EXISTS) : ErrorForPath(errno, path);
      if (fd >= 0) ReportFileChange([&](IFileChangeObserver& o) { o.OnFileCreated(path); });
      return fd;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
      fd = open(path.c_str(), flags);
      *existed = fd >= 0;
      if (fd < 0) *error = ErrorForPath(errno, path);
      return fd;
    // CREATE_ALWAYS and OPEN_ALWAYS land here, as CreateFile has already turned away values
    // outside the range.
    default:
      // Create exclusively first so that "existed" is exact; retry when the file goes away
      // between the two opens.
      for (int attempt = 0; attempt < 4; ++attempt) {
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
          ReportFileChange([&](IFileChangeObserver& o) { o.OnFileCreated(path); });
          return fd;
        }
        // Only "already there" leads on to the plain open; another error, such as a missing
        // folder, would come back on each try.
        if (errno != EEXIST) break;
        fd = open(path.c_str(), flags);
        if (fd >= 0) {
          *existed = true;
          return fd;
        }
        // ENOENT here means the file vanished after the first open saw it. A symbolic link to a
        // missing target gives the same pair of errors each time, and the limit of four tries ends
        // that case.
        if (errno != ENOENT) break;
      }
      *error = ErrorForPath(errno, path);
      return -1;
  }
}

FILETIME FromStatx(const statx_timestamp& t) {
  timespec ts{};
  ts.tv_sec = t.tv_sec;
  ts.tv_nsec = t.tv_nsec;
  return FileTimeFromTimespec(ts);
}

bool LaterThan(const statx_timestamp& a, const statx_timestamp& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The shared pointer keeps the object, and so its descriptor, alive for as long as the caller
// holds it, even if another thread closes the handle meanwhile.
std::shared_ptr<CDiskFile> LookupFile(HANDLE handle) { return LookupHandleAs<CDiskFile>(handle); }

// The position a move would reach, without moving.
bool SeekTarget(const CDiskFile& file, LONGLONG distance, DWORD method, LONGLONG* target) {
  LONGLONG base = 0;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = lseek(file.GetFd(), 0, SEEK_CUR);
    if (base < 0) return FailFromErrno();
  } else if (method == FILE_END) {
    struct stat st;
    if (fstat(file.GetFd(), &st) != 0) return FailFromErrno();
    base = st.st_size;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Checked before the sum is used, as signed overflow is undefined: a base of 10 with a distance
  // of INT64_MAX ends here.
  if (__builtin_add_overflow(base, distance, target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // From position 100, a distance of -150 with FILE_CURRENT gives -50 and is refused. Going past
  // the end of the file is allowed.
  if (*target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  return true;
}

// The target is worked out and checked in full before the one lseek that moves the pointer, so a
// refused move leaves it where it was.
bool Seek(HANDLE hFile, LONGLONG distance, DWORD method, LONGLONG maximum, LONGLONG* newPosition) {
  auto file = LookupFile(hFile);
  if (!file) return false;
  LONGLONG target = 0;
  if (!SeekTarget(*file, distance, method, &target)) return false;
  if (target > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (lseek(file->GetFd(), static_cast<off_t>(target), SEEK_SET) < 0) return FailFromErrno();
  *newPosition = target;
  return true;
}

}  // namespace

// Shifts the epoch and counts in ticks: 1970-01-01 becomes 116444736000000000, and 250 nanoseconds
// become 2 ticks, the rest being dropped. Times before 1601 have no unsigned form and become zero.
FILETIME FileTimeFromTimespec(const timespec& time) {
  LONGLONG seconds = static_cast<LONGLONG>(time.tv_sec) + kEpochDifference;
  if (seconds < 0) return FILETIME{0, 0};
  return UInt64ToFileTime(static_cast<ULONGLONG>(seconds) * kTicksPerSecond +
                          static_cast<ULONGLONG>(time.tv_nsec) / 100);
}

// Dividing before the epoch is taken off keeps tv_nsec from going negative for times before 1970.
// Half a second before it, 116444735995000000 ticks, gives tv_sec -1 and tv_nsec 500000000, the
// form the system expects.
timespec TimespecFromFileTime(const FILETIME& time) {
  ULONGLONG ticks = FileTimeToUInt64(time);
  timespec result{};
  result.tv_sec = static_cast<time_t>(static_cast<LONGLONG>(ticks / kTicksPerSecond) - kEpochDifference);
  result.tv_nsec = static_cast<long>((ticks % kTicksPerSecond) * 100);
  return result;
}

// Describes hostPath, or the open descriptor fd when hostPath is null. On failure it returns false
// with the reason in errno and leaves *info untouched; the caller turns that into a Win32 error.
bool StatFileInfo(const char* hostPath, int fd, const std::string& name, FileInfo* info) {
  struct statx stx{};
  const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  int rc;
  if (hostPath) {
    rc = statx(AT_FDCWD, hostPath, 0, mask, &stx);
    // A link whose target is missing is described as the link itself instead of being reported as
    // absent.
    if (rc != 0 && errno == ENOENT) rc = statx(AT_FDCWD, hostPath, AT_SYMLINK_NOFOLLOW, mask, &stx);
  } else {
    rc = statx(fd, "", AT_EMPTY_PATH, mask, &stx);
  }
  if (rc != 0) return false;
  const bool directory = S_ISDIR(stx.stx_mode);
  DWORD attributes = directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Read-only means that nobody has a write bit: 0444 gets the attribute, 0644 does not. It speaks
  // of the mode, not of what this process may do, and directories do not get it.
  if (!directory && (stx.stx_mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
  info->attributes = attributes;
  info->size = directory ? 0 : stx.stx_size;
  info->lastAccessTime = FromStatx(stx.stx_atime);
  info->lastWriteTime = FromStatx(stx.stx_mtime);
  // The kernel sets this bit in the answer only if the file system supplied a birth time; asking
  // for it is no promise.
  if (stx.stx_mask & STATX_BTIME) {
    info->creationTime = FromStatx(stx.stx_btime);
  } else {
    // Without a birth time the earliest of the other two comes closest.
    info->creationTime = FromStatx(LaterThan(stx.stx_ctime, stx.stx_mtime) ? stx.stx_mtime : stx.stx_ctime);
  }
  // Puts the two halves together in the form of st_dev, which CreateFile uses in its sharing keys.
  info->device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  info->inode = stx.stx_ino;
  return true;
}

// Tells a missing file from a missing folder, as Win32 does. For "/data/a/b.txt" the answer hangs
// on whether "/data/a" is a directory; "/b.txt" looks at "/", and a bare "b.txt" at the current
// directory.
DWORD MissingPathError(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash == 0 ? 1 : slash);
  struct stat st;
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

// Handles the errors whose meaning depends on a path being opened and leaves the others to the
// general table. ETXTBSY, writing to a program that is running, comes closest to a sharing
// violation.
DWORD ErrorForPath(int err, const std::string& hostPath) {
  switch (err) {
    case ENOENT: return hostPath.empty() ? ERROR_PATH_NOT_FOUND : MissingPathError(hostPath);
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    default: return ErrorFromErrno(err);
  }
}

// Asks whether an open with these rights would be let through now, without recording a claim.
// Rights that come down to neither read nor write can't conflict.
bool CheckShareAccess(dev_t device, ino_t inode, DWORD desiredAccess, DWORD shareMode) {
  ShareTable& table = Shares();
  std::lock_guard<std::mutex> guard(table.lock);
  if (ConflictsLocked(table, ShareKey(device, inode), DataAccess(desiredAccess), shareMode)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  return true;
}

// Each claim on the file must share deletion. Handles opened without read or write access have no
// claim and so don't stand in the way.
bool CheckDeleteAccess(dev_t device, ino_t inode) {
  ShareTable& table = Shares();
  std::lock_guard<std::mutex> guard(table.lock);
  auto range = table.claims.equal_range(ShareKey(device, inode));
  for (auto it = range.first; it != range.second; ++it) {
    if (!(it->second.share & FILE_SHARE_DELETE)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
  }
  return true;
}

}  // namespace host

using host::CDiskFile;

HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                  DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  if (!lpFileName) return host::Fail(ERROR_INVALID_PARAMETER);
  int port;
  // Port names are taken out before the disposition is checked and the path mapped, so neither
  // matters for a port.
  if (host::ParseSerialPortName(lpFileName, &port)) return host::CreateSerialPortHandle(port, dwDesiredAccess);
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
    return host::Fail(ERROR_INVALID_PARAMETER);

  const DWORD access = host::DataAccess(dwDesiredAccess);
  const bool wantWrite = (access & GENERIC_WRITE) != 0;
  // Cutting the file counts as writing, so TRUNCATE_EXISTING needs write access. CREATE_ALWAYS
  // does not, which is why the truncation below has two ways to work.
  if (dwCreationDisposition == TRUNCATE_EXISTING && !wantWrite) return host::Fail(ERROR_INVALID_PARAMETER);
  const std::string path = host::MapPath(lpFileName);
  if (path.empty()) return host::Fail(ERROR_PATH_NOT_FOUND);

  // Non-blocking so that a FIFO met on the way cannot hang the open; it is refused below.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= wantWrite ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  const bool noFollow = (dwFlagsAndAttributes & FILE_FLAG_NO_FOLLOW_LINK) != 0;
  if (noFollow) flags |= O_NOFOLLOW;
  // The mode counts only if the file is created now, and the umask still applies. A file created
  // with 0444 can be written through this first descriptor, as permissions are checked at the
  // open.
  const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  bool existed;
  DWORD error = ERROR_SUCCESS;
  int fd = host::OpenForDisposition(path, flags, mode, dwCreationDisposition, &existed, &error);
  // With O_NOFOLLOW, a symbolic link as the last part of the path makes open fail with ELOOP,
  // which is reported as denied access and not as a bad path.
  if (fd < 0 && noFollow && errno == ELOOP) return host::Fail(ERROR_ACCESS_DENIED);
  if (fd < 0) return host::Fail(error);

  struct stat st;
  // Asks the descriptor and not the path, so the answers concern the file that was opened even if
  // the name has since been given to another.
  if (fstat(fd, &st) != 0) {
    error = host::ErrorFromErrno(errno);
    close(fd);
    return host::Fail(error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return host::Fail(ERROR_ACCESS_DENIED);
  }
  // The flag was wanted only for the open; now that the file is known to be a regular one, it is
  // taken off again.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool truncate = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING);
  // The mode is tested by hand because the open does not always do it: CREATE_ALWAYS without write
  // access opens for reading only, and a privileged process passes the system's check. A file
  // created just now is exempt, since it may be read-only by request.
  if (existed && (wantWrite || truncate) && (st.st_mode & 0222) == 0) {
    close(fd);
    return host::Fail(ERROR_ACCESS_DENIED);
  }

  // The claim is checked and recorded before anything changes the file, so a refused open
  // leaves it as it was.
  const host::ShareKey key(st.st_dev, st.st_ino);
  host::ShareMap::iterator claim;
  const bool takesPart = access != 0;
  {
    host::ShareTable& table = host::Shares();
    // Check and insertion happen under one hold of the lock; otherwise two opens that exclude each
    // other could both pass the check.
    std::lock_guard<std::mutex> guard(table.lock);
    if (takesPart) {
      if (host::ConflictsLocked(table, key, access, dwShareMode)) {
        close(fd);
        return host::Fail(ERROR_SHARING_VIOLATION);
      }
      claim = table.claims.emplace(key, host::ShareClaim{access, dwShareMode});
    }
  }
  // From here on the object owns the descriptor and the claim. The failure returns below need no
  // clean-up, as its destructor closes the one and drops the other.
  auto file = std::make_shared<CDiskFile>(fd, access, (flags & O_DSYNC) != 0, claim, takesPart);

  if (truncate) {
    // ftruncate needs a descriptor open for writing. CREATE_ALWAYS without write access holds a
    // read-only one, so the file is then cut by its path.
    int rc = wantWrite ? ftruncate(fd, 0) : ::truncate(path.c_str(), 0);
    if (rc != 0) return host::Fail(host::ErrorFromErrno(errno));
    // An existing file keeps its old mode through the open, so the read-only attribute is applied
    // by taking the write bits away: 0644 becomes 0444.
    if (dwCreationDisposition == CREATE_ALWAYS && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY))
      fchmod(fd, st.st_mode & 07555);
  }

  HANDLE handle = host::RegisterHandle(std::move(file));
  if (!handle) return INVALID_HANDLE_VALUE;
  const bool reportExisting =
      existed && (dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS);
  // The open succeeded in both cases; the last error only tells the caller whether the file was
  // there before.
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  LONGLONG distance = lDistanceToMove;
  // Without a high part the distance is 32 bits and the new position must fit in 32 bits.
  LONGLONG maximum = 0xFFFFFFFFLL;
  if (lpDistanceToMoveHigh) {
    // The low half goes through DWORD so that its sign does not spread into the high half. High 0
    // with low -1 means 4294967295, while high -1 with low -10 means -10.
    distance = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                     static_cast<DWORD>(lDistanceToMove));
    maximum = INT64_MAX;
  }
  LONGLONG position = 0;
  if (!host::Seek(hFile, distance, dwMoveMethod, maximum, &position)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  // A valid position can have 0xFFFFFFFF as its low half, the same value as the failure result.
  // Clearing the last error lets callers tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE hFile, LONGLONG liDistanceToMove, LONGLONG* lpNewFilePointer, DWORD dwMoveMethod) {
  LONGLONG position = 0;
  if (!host::Seek(hFile, liDistanceToMove, dwMoveMethod, INT64_MAX, &position)) return FALSE;
  if (lpNewFilePointer) *lpNewFilePointer = position;
  return TRUE;
}

namespace {

// What both positioned calls check and count; `transfer` (the file, the count) moves the bytes.
template <class Transfer>
BOOL TransferAt(HANDLE hFile, LONGLONG offset, const void* buffer, DWORD size, LPDWORD done, Transfer transfer) {
  // Zeroed before the handle is looked up, so the caller's count is set on the failing returns
  // too.
  if (done) *done = 0;
  auto file = host::LookupFile(hFile);
  if (!file) return FALSE;
  // A null buffer is accepted for a size of zero; the call then still goes through the access
  // check in the file object.
  if (offset < 0 || (!buffer && size)) {
    SetLastError(offset < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD moved = 0;
  const BOOL ok = transfer(*file, &moved);
  // Copied on failure as well, so a transfer that broke off reports the bytes it did move. The
  // local counter also lets callers pass no count at all.
  if (done) *done = moved;
  return ok;
}

}  // namespace

BOOL ReadFileAt(HANDLE hFile, LONGLONG offset, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                LPDWORD lpNumberOfBytesRead) {
  return TransferAt(hFile, offset, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead,
                    [&](auto& file, DWORD* read) { return file.ReadAt(offset, lpBuffer, nNumberOfBytesToRead, read); });
}

BOOL WriteFileAt(HANDLE hFile, LONGLONG offset, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                 LPDWORD lpNumberOfBytesWritten) {
  return TransferAt(
      hFile, offset, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
      [&](auto& file, DWORD* written) { return file.WriteAt(offset, lpBuffer, nNumberOfBytesToWrite, written); });
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LONGLONG size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size) >> 32);
  // As with SetFilePointer, a size whose low half is 0xFFFFFFFF looks like a failure unless the
  // last error is cleared.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE hFile, LONGLONG* lpFileSize) {
  auto file = host::LookupFile(hFile);
  if (!file) return FALSE;
  if (!lpFileSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (fstat(file->GetFd(), &st) != 0) return host::FailFromErrno();
  *lpFileSize = st.st_size;
  return TRUE;
}

// Makes the file end at the file pointer, which stays put. A pointer beyond the old end lengthens
// the file, and the new part reads as zeros.
BOOL SetEndOfFile(HANDLE hFile) {
  auto file = host::LookupFile(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t position = lseek(file->GetFd(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->GetFd(), position) != 0) return host::FailFromErrno();
  return TRUE;
}

BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime, FILETIME* lpLastWriteTime) {
  auto file = host::LookupFile(hFile);
  if (!file) return FALSE;
  host::FileInfo info;
  // Null path selects the descriptor. The empty name only affects the hidden attribute, which is
  // not used here.
  if (!host::StatFileInfo(nullptr, file->GetFd(), std::string(), &info)) return host::FailFromErrno();
  if (lpCreationTime) *lpCreationTime = info.creationTime;
  if (lpLastAccessTime) *lpLastAccessTime = info.lastAccessTime;
  if (lpLastWriteTime) *lpLastWriteTime = info.lastWriteTime;
  return TRUE;
}

// The creation time is accepted and ignored; only the access and write times are set.
BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
  auto file = host::LookupFile(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto convert = [](const FILETIME* time) {
    timespec ts{};
    // A null pointer, a zero time and one with all bits set each mean "leave this time alone".
    // UTIME_OMIT says so to futimens, so one time can be set without touching the other.
    if (!time || FileTimeToUInt64(*time) == 0 || FileTimeToUInt64(*time) == ~ULONGLONG{0}) {
      ts.tv_nsec = UTIME_OMIT;
    } else {
      ts = host::TimespecFromFileTime(*time);
    }
    return ts;
  };
  const timespec times[2] = {convert(lpLastAccessTime), convert(lpLastWriteTime)};
  if (futimens(file->GetFd(), times) != 0) return host::FailFromErrno();
  return TRUE;
}
