#pragma once
// Time: the 32-bit millisecond tick that wraps after 49.7 days, the performance counter and the
// system clock.

#include "host/win/WinTypes.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LONGLONG* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LONGLONG* lpFrequency);
void GetSystemTime(SYSTEMTIME* lpSystemTime);
void GetLocalTime(SYSTEMTIME* lpSystemTime);
void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
// UTC to the local time zone, with the offset in force at that time.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);

namespace host {

// Milliseconds from `earlier` to `later` on the wrapping tick: correct across the wrap as long
// as the two are less than 2^31 ms apart. Negative when `later` is in fact earlier.
inline int32_t TickDifference(DWORD later, DWORD earlier) { return static_cast<int32_t>(later - earlier); }
inline bool TickIsAfter(DWORD a, DWORD b) { return TickDifference(a, b) > 0; }
// Milliseconds since `start`, for elapsed-time tests (unsigned, so it is right across the wrap).
inline DWORD TickElapsed(DWORD now, DWORD start) { return now - start; }

// Shifts GetTickCount by an offset, so tests can place the tick just before the wrap.
void SetTickCountOffset(DWORD offset);

}  // namespace host
