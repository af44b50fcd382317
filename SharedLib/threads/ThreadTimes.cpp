#include "SharedLib/threads/ThreadTimes.h"

#include "host/kernel/Thread.h"

bool CThreadTimesReader::Read(HANDLE thread, DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal,
                              DWORD* userDelta) {
  FILETIME creation, exit, kernel, user;
  if (!GetThreadTimes(thread, &creation, &exit, &kernel, &user)) return false;
  const ULONGLONG kernelTime = FileTimeToUInt64(kernel);
  const ULONGLONG userTime = FileTimeToUInt64(user);
  constexpr ULONGLONG kUnitsPerMs = 10000;
  if (kernelTotal) *kernelTotal = static_cast<DWORD>(kernelTime / kUnitsPerMs);
  if (kernelDelta) *kernelDelta = static_cast<DWORD>((kernelTime - m_ullLastKernelTime) / kUnitsPerMs);
  if (userTotal) *userTotal = static_cast<DWORD>(userTime / kUnitsPerMs);
  if (userDelta) *userDelta = static_cast<DWORD>((userTime - m_ullLastUserTime) / kUnitsPerMs);
  m_ullLastKernelTime = kernelTime;
  m_ullLastUserTime = userTime;
  return true;
}
