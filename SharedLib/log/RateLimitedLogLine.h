#pragma once
// A log line for an event that may repeat fast: the owner counts each event, and the line is
// written at most once per interval, as "[<count> times in <ms>ms] " followed by the prepared
// text, with the number of events since the previous output.
//
// Not thread-safe; one owner thread. Ticks are the program's 32-bit millisecond tick; differences
// are taken as unsigned, so its wrap needs no care.

#include <string>

#include "SharedLib/trace/TraceCategory.h"
#include "host/win/WinTypes.h"

class CRateLimitedLogLine {
 public:
  CRateLimitedLogLine() = default;
  explicit CRateLimitedLogLine(DWORD intervalMs) : m_dwInterval(intervalMs) {}

  void SetInterval(DWORD intervalMs) { m_dwInterval = intervalMs; }
  // Formats and keeps the text, and the category and level it is written with.
  void Prepare(TraceCategory* category, LONG level, const char* format, ...);

  void Count() { ++m_nCount; }
  int GetCount() const { return m_nCount; }
  // Whether the interval has passed since the last output.
  bool IsDue(DWORD now) const { return now - m_dwLastOutput >= m_dwInterval; }
  // Writes the line when events were counted and the level is not muted; in every case the
  // interval starts again at `now` and the count at 0.
  void Flush(DWORD now);
  // Flush when the interval has passed; true when it did.
  bool FlushIfDue(DWORD now);

  const std::string& GetText() const { return m_strText; }

 private:
  DWORD m_dwInterval = 1;
  DWORD m_dwLastOutput = 0;
  int m_nCount = 0;
  TraceCategory* m_pCategory = nullptr;  // null: the default category
  LONG m_lLevel = eTraceInfo;
  std::string m_strText;
};
