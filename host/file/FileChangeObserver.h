#pragma once
// A hook through which the host's file calls tell one observer of every change they make to a
// disk's names and of every sync, for tests that replay those changes as a power cut would leave
// them (host/file/testing/PowerCut.h). With no observer installed each report costs one load and
// one null test; the observer never changes what the calls do.
//
// Paths are host paths. Reports follow the change they describe and come from the thread that
// made it; the observer must not call back into the file calls.

#include <atomic>
#include <cerrno>
#include <string>

namespace host {

class IFileChangeObserver {
 public:
  virtual ~IFileChangeObserver() = default;

  // A new file under `path`.
  virtual void OnFileCreated(const std::string& path) = 0;
  // A new file without a name (it gets one through OnLinked), open as `fd`.
  virtual void OnUnnamedFileCreated(int fd) = 0;
  // Everything written to the file open as `fd` is on the disk.
  virtual void OnFileSynced(int fd) = 0;
  // `path` is a further name of a file that exists.
  virtual void OnLinked(const std::string& path) = 0;
  // `from` now has the name `to`, replacing what `to` named.
  virtual void OnRenamed(const std::string& from, const std::string& to) = 0;
  virtual void OnUnlinked(const std::string& path) = 0;
  virtual void OnFolderCreated(const std::string& path) = 0;
  virtual void OnFolderRemoved(const std::string& path) = 0;
  // Every name change in the folder `path` is on the disk.
  virtual void OnFolderSynced(const std::string& path) = 0;
};

// Installs the observer (null for none). Tests only; install it before the calls to be observed
// start and remove it after they end.
void SetFileChangeObserver(IFileChangeObserver* observer);

extern std::atomic<IFileChangeObserver*> g_fileChangeObserver;

inline IFileChangeObserver* FileChangeObserver() { return g_fileChangeObserver.load(std::memory_order_acquire); }

// Hands a change that succeeded to the observer, if one is installed, keeping errno.
template <class Report>
inline void ReportFileChange(Report report) {
  if (IFileChangeObserver* observer = FileChangeObserver()) {
    const int err = errno;
    report(*observer);
    errno = err;
  }
}

}  // namespace host
