#pragma once
// Waiting on kernel objects.
//
// WaitForMultipleObjects takes up to 64 handles of any kind (events, mutexes, threads,
// processes, sockets, serial ports). When several are signalled the lowest index wins and only
// that object is acquired: an auto-reset event further up the array stays set. Every wait and
// sleep is also a point where a suspended or terminated thread parks (see Thread.h).

#include <memory>
#include <vector>

#include "host/kernel/Handle.h"

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
void Sleep(DWORD dwMilliseconds);

namespace host {

class CKernelObject;

// The objects behind a set of handles, looked up once, for a thread that waits on the same set
// again and again: its waits skip the handle table. An object stays alive while it is in the set,
// even when its handle is closed meanwhile.
class CWaitSet {
 public:
  CWaitSet();
  ~CWaitSet();
  CWaitSet(const CWaitSet&) = delete;
  CWaitSet& operator=(const CWaitSet&) = delete;

  // Looks every handle up. False (last error ERROR_INVALID_PARAMETER for more than 64 handles,
  // ERROR_INVALID_HANDLE for one that names no object) leaves the set empty.
  bool Assign(const HANDLE* handles, DWORD count);
  DWORD GetCount() const { return static_cast<DWORD>(m_vecObjects.size()); }

  // WaitForMultipleObjects(count, handles, FALSE, ms) on the handles assigned: the lowest
  // signalled index wins and only that object is acquired. An empty set fails.
  DWORD WaitAny(DWORD dwMilliseconds) const;

 private:
  std::vector<std::shared_ptr<CKernelObject>> m_vecObjects;
};

}  // namespace host
