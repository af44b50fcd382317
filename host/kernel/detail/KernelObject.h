#pragma once
// Kernel objects and the process-wide handle table. Internal to the host layer: callers outside
// it hold handles and use the calls in the public headers (Handle.h, Event.h, Wait.h ...).
//
// Every object that a caller may hold a HANDLE to (events, mutexes, threads, processes, files,
// serial ports, sockets) derives from CKernelObject. A handle is an index into the table plus a
// generation, so a closed handle never names a newer object. Objects are shared: a wait or an I/O
// call in flight keeps its object alive while another thread closes the handle.

#include <poll.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "host/kernel/Handle.h"
#include "host/win/WinError.h"
#include "host/win/WinTypes.h"

namespace host {

class CKernelObject : public std::enable_shared_from_this<CKernelObject> {
 public:
  virtual ~CKernelObject() = default;

  // At most this many descriptors take part in a wait for one object.
  static constexpr int kMaxWaitFds = 2;

  // Fills the descriptors whose readiness may mean the object became signalled and returns how
  // many. Readiness is only a hint: the wait then asks TryAcquire.
  virtual int GetWaitFds(pollfd* fds) const = 0;

  // The same for a wait (Wait.h) that polls them once and then calls EndWait, so that an object
  // may keep its descriptors quiet while nobody waits for it.
  virtual int BeginWait(pollfd* fds) const { return GetWaitFds(fds); }
  virtual void EndWait() const {}

  // True when the object is signalled. For an auto-reset object this consumes the signal, so of
  // several waiters exactly one gets it. Called without any table lock held.
  virtual bool TryAcquire() = 0;

  // Gives back a signal that TryAcquire consumed (used by wait-all when a later object is not
  // ready). Objects whose acquisition consumes nothing ignore it.
  virtual void Unacquire() {}

  virtual const char* GetKindName() const = 0;

  // Called when the last handle to the object is closed, so blocked calls on it can give up at
  // once. Calls still in flight keep the object alive until they return.
  virtual void OnLastHandleClosed() {}

 private:
  friend HANDLE RegisterHandle(std::shared_ptr<CKernelObject> object);
  friend bool ReleaseHandleReference(const std::shared_ptr<CKernelObject>& object);
  std::atomic<int> m_handleCount{0};  // handles in the table that name this object
};

// An object that ReadFile, WriteFile and FlushFileBuffers act on.
class CIoObject : public CKernelObject {
 public:
  virtual BOOL Read(void* buffer, DWORD toRead, DWORD* read) = 0;
  virtual BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) = 0;
  virtual BOOL Flush() { return TRUE; }
};

// Enters an object into the table and returns its new handle (null when the table is full, with
// ERROR_TOO_MANY_OPEN_FILES as last error).
HANDLE RegisterHandle(std::shared_ptr<CKernelObject> object);

// The object behind a handle, or null (last error ERROR_INVALID_HANDLE) for a closed, made-up or
// pseudo handle. The current-thread pseudo handle resolves to the calling thread's object.
std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Counts one handle less for the object; true when it was the last one.
bool ReleaseHandleReference(const std::shared_ptr<CKernelObject>& object);

// Number of live handles, for tests that check nothing leaks.
size_t CountOpenHandles();
// The same by the kind of object behind each handle (GetKindName), for the tests' check that a
// test leaves no handle behind.
std::map<std::string, size_t> CountOpenHandlesByKind();

// Pseudo-handle resolution for the current thread is provided by the thread module.
std::shared_ptr<CKernelObject> CurrentThreadObject();

// Small helper for objects whose signal is a single descriptor being readable.
inline int SingleWaitFd(pollfd* fds, int fd, short events = POLLIN) {
  fds[0].fd = fd;
  fds[0].events = events;
  fds[0].revents = 0;
  return fd >= 0 ? 1 : 0;
}

// The wait itself (Wait.h), over objects already looked up (for callers that hold objects, not
// handles).
DWORD WaitOnObjects(const std::shared_ptr<CKernelObject>* objects, DWORD count, bool waitAll, DWORD ms);

}  // namespace host
