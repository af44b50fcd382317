/*
 * Counts not-a-number detections per field name and turns them into rate-limited error traces;
 * Clear, which the destructor also runs, first writes what is still pending.
 */
#include "SharedLib/position/NaNThrottle.h"

#include "SharedLib/text/StringFormat.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle NaNTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceError}; }

}  // namespace

CNaNThrottleMap::~CNaNThrottleMap() { Clear(); }

void CNaNThrottleMap::Clear() {
  const DWORD now = GetCurrentTickCount();
  for (const auto& [name, entry] : m_mapEntries) {
    if (entry.m_nCount != 0) Write(entry, now);
  }
  m_mapEntries.clear();
}

void CNaNThrottleMap::Write(const CEntry& entry, DWORD now) {
  WriteTraceIfEnabled(NaNTrace(), "[%d times in %ums] %s", entry.m_nCount, now - entry.m_dwLastReport,
                      entry.m_strText.c_str());
}

void CNaNThrottleMap::Report(const char* field, DWORD now) {
  auto found = m_mapEntries.find(field);
  if (found == m_mapEntries.end()) {
    found = m_mapEntries.emplace(field, CEntry{}).first;
    AssignFormattedString(&found->second.m_strText, "NAN detected: %s", field);
  }
  CEntry& entry = found->second;
  ++entry.m_nCount;
  // A new entry's last report is 0, so a first detection at tick 60000 is written at once, while
  // one at 5000 waits. The unsigned difference survives a wrap of the tick counter.
  if (now - entry.m_dwLastReport > entry.m_dwInterval) {
    Write(entry, now);
    entry.m_nCount = 0;
    entry.m_dwLastReport = now;
  }
}
