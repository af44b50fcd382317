#pragma once
// A thread's kernel and user times in milliseconds and their changes since the previous reading,
// for the system monitor's thread-usage figures. The reader keeps the previous totals; one reader
// per thread, used from one thread at a time.

#include "host/win/WinTypes.h"

class CThreadTimesReader {
 public:
  // False, with the previous totals kept, when the times cannot be read (GetLastError says why).
  // Any output may be null.
  bool Read(HANDLE thread, DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta);

 private:
  ULONGLONG m_ullLastKernelTime = 0;  // 100-ns units
  ULONGLONG m_ullLastUserTime = 0;
};
