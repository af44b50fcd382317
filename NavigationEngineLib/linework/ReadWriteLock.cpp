/*
 * Implements the lock with one mutex, held only while the state is read or changed, and one
 * condition variable on which readers and writers both wait. A thread's standing comes from its
 * id: it is looked up among the readers and compared with the writer.
 */
#include "NavigationEngineLib/linework/ReadWriteLock.h"

#include <algorithm>

#include "SharedLib/trace/Trace.h"

// The caller must hold m_mutex.
bool CReadWriteLock::HoldsRead(std::thread::id id) const {
  return std::find(m_vecReaders.begin(), m_vecReaders.end(), id) != m_vecReaders.end();
}

bool CReadWriteLock::AcquireRead() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(m_mutex);
  // A thread that already reads, or writes, goes on at once: making it wait for a writer that
  // waits for it would never end.
  if (!HoldsRead(self) && m_writer != self)
    m_changed.wait(lock, [this] { return m_nWriteDepth == 0 && m_nWaitingWriters == 0; });
  m_vecReaders.push_back(self);
  return true;
}

bool CReadWriteLock::ReleaseRead() {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = std::find(m_vecReaders.begin(), m_vecReaders.end(), self);
  if (it == m_vecReaders.end()) return false;
  m_vecReaders.erase(it);
  // Only writers wait for the readers to go, and they need the list empty, so earlier releases
  // wake nobody.
  if (m_vecReaders.empty()) m_changed.notify_all();
  return true;
}

bool CReadWriteLock::AcquireWrite() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(m_mutex);
  // Tested before HoldsRead, so that a writer which also reads can still nest its write lock.
  if (m_writer == self) {
    ++m_nWriteDepth;
    return true;
  }
  if (HoldsRead(self)) {
    lock.unlock();
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError},
               "CReadWriteLock: write lock refused to a thread that holds a read lock");
    return false;
  }
  // Counted before the wait, as this count is what keeps new readers out.
  ++m_nWaitingWriters;
  m_changed.wait(lock, [this] { return m_nWriteDepth == 0 && m_vecReaders.empty(); });
  --m_nWaitingWriters;
  m_nWriteDepth = 1;
  m_writer = self;
  return true;
}

bool CReadWriteLock::ReleaseWrite() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_writer != std::this_thread::get_id() || m_nWriteDepth == 0) return false;
  if (--m_nWriteDepth == 0) {
    m_writer = std::thread::id();
    // Wakes all, because a single wake-up could reach a reader that must go on waiting for another
    // writer.
    m_changed.notify_all();
  }
  return true;
}

int CReadWriteLock::GetReaderCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_vecReaders.size());
}

int CReadWriteLock::GetWaitingWriterCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nWaitingWriters;
}
