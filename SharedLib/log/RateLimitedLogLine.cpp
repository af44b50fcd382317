/*
 * Formats the text up front, so a repeated event only raises a counter until a flush writes the
 * stored text with that count.
 */
#include "SharedLib/log/RateLimitedLogLine.h"

#include <cstdarg>

#include "SharedLib/text/StringFormat.h"
#include "SharedLib/trace/Trace.h"

void CRateLimitedLogLine::Prepare(TraceCategory* category, LONG level, const char* format, ...) {
  m_pCategory = category;
  m_lLevel = level;
  m_strText.clear();
  va_list args;
  va_start(args, format);
  FormatIntoString(&m_strText, 0, format, args);
  va_end(args);
}

void CRateLimitedLogLine::Flush(DWORD now) {
  const TraceHandle handle{m_pCategory ? m_pCategory : GetDefaultTraceCategory(), m_lLevel};
  if (m_nCount > 0 && handle.IsEnabled()) {
    WriteTrace(handle, "[%d times in %ums] %s", m_nCount, static_cast<unsigned>(now - m_dwLastOutput),
               m_strText.c_str());
  }
  // Runs after a muted flush too, so events counted while muted don't inflate a later line.
  m_dwLastOutput = now;
  m_nCount = 0;
}

bool CRateLimitedLogLine::FlushIfDue(DWORD now) {
  if (!IsDue(now)) return false;
  Flush(now);
  return true;
}
