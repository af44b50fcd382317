#include "host/kernel/Tick.h"

#include <time.h>

#include <atomic>

#include "host/win/WinError.h"

namespace host {
namespace {

std::atomic<DWORD> g_tickOffset{0};

ULONGLONG MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
}

constexpr ULONGLONG kUnitsPerSecond = 10000000;
constexpr ULONGLONG kUnixEpoch = 116444736000000000ull;  // 1970-01-01 in FILETIME units

ULONGLONG RealtimeAsFileTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return kUnixEpoch + static_cast<ULONGLONG>(now.tv_sec) * kUnitsPerSecond + static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

void FromTm(const tm& t, WORD ms, SYSTEMTIME* st) {
  st->wYear = static_cast<WORD>(t.tm_year + 1900);
  st->wMonth = static_cast<WORD>(t.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st->wDay = static_cast<WORD>(t.tm_mday);
  st->wHour = static_cast<WORD>(t.tm_hour);
  st->wMinute = static_cast<WORD>(t.tm_min);
  st->wSecond = static_cast<WORD>(t.tm_sec);
  st->wMilliseconds = ms;
}

}  // namespace

void SetTickCountOffset(DWORD offset) { g_tickOffset = offset; }

}  // namespace host

DWORD GetTickCount() { return static_cast<DWORD>(host::MonotonicMs()) + host::g_tickOffset.load(); }

ULONGLONG GetTickCount64() { return host::MonotonicMs(); }

BOOL QueryPerformanceCounter(LONGLONG* lpPerformanceCount) {
  if (!lpPerformanceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  *lpPerformanceCount = static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LONGLONG* lpFrequency) {
  if (!lpFrequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFrequency = 1000000000LL;
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = UInt64ToFileTime(host::RealtimeAsFileTime());
}

void GetSystemTime(SYSTEMTIME* lpSystemTime) {
  if (!lpSystemTime) return;
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  FileTimeToSystemTime(&ft, lpSystemTime);
}

void GetLocalTime(SYSTEMTIME* lpSystemTime) {
  if (!lpSystemTime) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  host::FromTm(local, static_cast<WORD>(now.tv_nsec / 1000000), lpSystemTime);
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime) {
  if (!lpFileTime || !lpSystemTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG units = FileTimeToUInt64(*lpFileTime);
  if (units >= 0x8000000000000000ull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Days since 1601 keep the arithmetic in range for every valid FILETIME.
  LONGLONG seconds = static_cast<LONGLONG>(units / host::kUnitsPerSecond) -
                     static_cast<LONGLONG>(host::kUnixEpoch / host::kUnitsPerSecond);
  time_t t = static_cast<time_t>(seconds);
  tm utc{};
  if (!gmtime_r(&t, &utc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  host::FromTm(utc, static_cast<WORD>((units % host::kUnitsPerSecond) / 10000), lpSystemTime);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime) {
  if (!lpSystemTime || !lpFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SYSTEMTIME& st = *lpSystemTime;
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > 31 ||
      st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tm t{};
  t.tm_year = st.wYear - 1900;
  t.tm_mon = st.wMonth - 1;
  t.tm_mday = st.wDay;
  t.tm_hour = st.wHour;
  t.tm_min = st.wMinute;
  t.tm_sec = st.wSecond;
  time_t seconds = timegm(&t);
  if (t.tm_mday != st.wDay) {  // timegm normalised an impossible date such as 31 April
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG units = host::kUnixEpoch + static_cast<ULONGLONG>(static_cast<LONGLONG>(seconds) * 10000000LL) +
                    static_cast<ULONGLONG>(st.wMilliseconds) * 10000;
  *lpFileTime = UInt64ToFileTime(units);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG units = FileTimeToUInt64(*lpFileTime);
  time_t seconds = static_cast<time_t>(static_cast<LONGLONG>(units / host::kUnitsPerSecond) -
                                       static_cast<LONGLONG>(host::kUnixEpoch / host::kUnitsPerSecond));
  tm local{};
  if (!localtime_r(&seconds, &local)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONGLONG shifted = static_cast<LONGLONG>(units) + static_cast<LONGLONG>(local.tm_gmtoff) * 10000000LL;
  if (shifted < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpLocalFileTime = UInt64ToFileTime(static_cast<ULONGLONG>(shifted));
  return TRUE;
}
