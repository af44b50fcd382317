#pragma once
// A lock that many readers share and one writer holds alone. A writer waits until the readers
// have gone; while a writer waits or writes no new reader is let in, so a stream of readers
// cannot starve it. A thread that holds a read lock may take further read locks at once (it is
// not held off by a waiting writer, which would wait for it), but it is refused the write lock
// with a log line, since waiting for its own read to end would never finish. A writer may take
// its write lock again and read what it writes.
//
// CRWLockedObject<T> is a lock with the object it guards; the read and write guards take the
// lock for a scope and give access to the object (a refused write guard gives null).

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class CReadWriteLock {
 public:
  CReadWriteLock() = default;
  virtual ~CReadWriteLock() = default;
  CReadWriteLock(const CReadWriteLock&) = delete;
  CReadWriteLock& operator=(const CReadWriteLock&) = delete;

  bool AcquireRead();
  bool ReleaseRead();
  // False, with a log line, for a thread that holds a read lock.
  bool AcquireWrite();
  bool ReleaseWrite();

  // For tests: readers holding the lock, writers waiting for it.
  int GetReaderCount() const;
  int GetWaitingWriterCount() const;

 private:
  bool HoldsRead(std::thread::id id) const;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::thread::id> m_vecReaders;  // one entry per read lock held
  int m_nWaitingWriters = 0;
  int m_nWriteDepth = 0;
  std::thread::id m_writer;
};

template <typename T>
class CRWLockedObject : public CReadWriteLock {
 public:
  // Only under a guard.
  T& GetObject() { return m_object; }

 private:
  T m_object{};
};

template <typename TLocked>
class CRWLockedObjectReadLock {
 public:
  explicit CRWLockedObjectReadLock(TLocked& locked) : m_locked(locked) { m_locked.AcquireRead(); }
  ~CRWLockedObjectReadLock() { m_locked.ReleaseRead(); }
  CRWLockedObjectReadLock(const CRWLockedObjectReadLock&) = delete;
  CRWLockedObjectReadLock& operator=(const CRWLockedObjectReadLock&) = delete;
  const auto& operator*() const { return m_locked.GetObject(); }
  const auto* operator->() const { return &m_locked.GetObject(); }
  TLocked& GetLocked() const { return m_locked; }

 private:
  TLocked& m_locked;
};

template <typename TLocked>
class CRWLockedObjectWriteLock {
 public:
  explicit CRWLockedObjectWriteLock(TLocked& locked) : m_locked(locked), m_bHeld(locked.AcquireWrite()) {}
  ~CRWLockedObjectWriteLock() {
    if (m_bHeld) m_locked.ReleaseWrite();
  }
  CRWLockedObjectWriteLock(const CRWLockedObjectWriteLock&) = delete;
  CRWLockedObjectWriteLock& operator=(const CRWLockedObjectWriteLock&) = delete;
  bool IsHeld() const { return m_bHeld; }
  // Null when the lock was refused.
  auto* Get() const { return m_bHeld ? &m_locked.GetObject() : nullptr; }
  TLocked* GetLocked() const { return m_bHeld ? &m_locked : nullptr; }

 private:
  TLocked& m_locked;
  const bool m_bHeld;
};
