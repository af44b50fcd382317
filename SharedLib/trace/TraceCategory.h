#pragma once
// Trace categories: every translation unit that traces registers one or more categories by name
// ("Threading", "HAL", ...). Each category has five mute flags, one per level, so that levels can
// be switched on and off per category, by exact name or by a pattern with a leading or trailing
// asterisk. The table holds at most 127 categories; entries are never removed.
//
// Any thread traces at any time without a lock: flags are single bytes, the count only grows, and
// a new entry's name is published after its flags.

#include <atomic>

#include "host/win/WinTypes.h"

enum ETraceLevel : LONG {
  eTraceDebug = 0,    // "D"
  eTraceInfo = 1,     // "-"
  eTraceWarning = 2,  // "WARNING -"
  eTraceError = 3,    // "ERROR -"
  eTraceFatal = 4,    // "FATAL -"
};

constexpr int kTraceLevelCount = 5;
constexpr int kTraceCategoryTableSize = 128;

struct TraceCategory {
  std::atomic<BYTE> m_abMuted[kTraceLevelCount];  // non-zero: that level is muted
  std::atomic<const char*> m_pszName;             // null while the entry is being filled

  bool IsEnabled(LONG level) const {
    return level >= 0 && level < kTraceLevelCount && m_abMuted[level].load(std::memory_order_relaxed) == 0;
  }
  const char* GetName() const { return m_pszName.load(std::memory_order_acquire); }
};

// A category and a level: what one trace line is written through.
struct TraceHandle {
  TraceCategory* m_pCategory;
  LONG m_lLevel;

  bool IsEnabled() const { return m_pCategory && m_pCategory->IsEnabled(m_lLevel); }
};

// Points *handle at the category of that name, adding it when it is new. A null or empty name,
// or a full table, gives the default category. `defaultThreshold`: levels below it start muted
// (the usual value is 1, debug muted). Registering an existing name can only enable more levels.
void RegisterTraceCategory(TraceCategory** handle, const char* name, int defaultThreshold);
TraceCategory* RegisterTraceCategory(const char* name, int defaultThreshold);

// Levels below the threshold become muted, the others enabled.
void SetTraceThreshold(TraceCategory* category, int threshold);

// Applies the threshold exactly to every category the pattern matches: "*rest" matches names
// ending in rest (tested first), "start*" names beginning with start, anything else the exact
// name. Byte-wise and case-sensitive.
void SetTraceCategoryLevels(const char* pattern, int threshold);

// The table's first entry and the number of categories in it.
TraceCategory* GetTraceCategoryTable(LONG* count);

// Entry 0: the default category, whose name is empty.
void GetDefaultTraceCategory(TraceCategory** handle);
TraceCategory* GetDefaultTraceCategory();
