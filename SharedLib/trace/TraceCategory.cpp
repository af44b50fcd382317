#include "SharedLib/trace/TraceCategory.h"

#include <algorithm>
#include <cstring>

namespace {

// Constant-initialised, so that categories can be registered from any static initialiser.
constinit TraceCategory g_table[kTraceCategoryTableSize] = {
    {{1, 0, 0, 0, 0}, ""},
    {{1, 0, 0, 0, 0}, "PROFILE"},
};
constinit std::atomic<LONG> g_lCount{2};

void SetFlags(TraceCategory* category, int threshold) {
  for (int level = 0; level < kTraceLevelCount; ++level)
    category->m_abMuted[level].store(level < threshold ? 1 : 0, std::memory_order_relaxed);
}

char* CopyName(const char* name) {
  size_t length = std::strlen(name);
  char* copy = new char[length + 1];  // lives as long as the process: entries are never removed
  std::memcpy(copy, name, length + 1);
  return copy;
}

}  // namespace

void SetTraceThreshold(TraceCategory* category, int threshold) {
  if (category) SetFlags(category, threshold);
}

void RegisterTraceCategory(TraceCategory** handle, const char* name, int defaultThreshold) {
  if (!name || !*name) {
    *handle = &g_table[0];
    return;
  }
  const LONG count = g_lCount.load(std::memory_order_acquire);
  for (LONG i = 0; i < count && i < kTraceCategoryTableSize; ++i) {
    const char* existing = g_table[i].GetName();
    if (existing && std::strcmp(existing, name) == 0) {
      *handle = &g_table[i];
      if (defaultThreshold >= 0 && defaultThreshold < kTraceLevelCount && !g_table[i].IsEnabled(defaultThreshold))
        SetTraceThreshold(&g_table[i], defaultThreshold);
      return;
    }
  }
  // Never past the table's size: the last entry stays unused, so at most 127 categories exist.
  LONG current = g_lCount.load(std::memory_order_acquire);
  LONG added;
  do {
    if (current >= kTraceCategoryTableSize) {
      *handle = &g_table[0];
      return;
    }
    added = current + 1;
  } while (!g_lCount.compare_exchange_weak(current, added));
  if (added >= kTraceCategoryTableSize) {
    *handle = &g_table[0];
    return;
  }
  TraceCategory* entry = &g_table[added - 1];
  SetFlags(entry, defaultThreshold);
  entry->m_pszName.exchange(CopyName(name));  // last, so a concurrent search never sees half an entry
  *handle = entry;
}

TraceCategory* RegisterTraceCategory(const char* name, int defaultThreshold) {
  TraceCategory* category = nullptr;
  RegisterTraceCategory(&category, name, defaultThreshold);
  return category;
}

void SetTraceCategoryLevels(const char* pattern, int threshold) {
  if (!pattern) return;
  const size_t patternLength = std::strlen(pattern);
  const LONG count = g_lCount.load(std::memory_order_acquire);
  for (LONG i = 0; i < count && i < kTraceCategoryTableSize; ++i) {
    const char* name = g_table[i].GetName();
    if (!name) continue;
    const size_t nameLength = std::strlen(name);
    bool match;
    if (patternLength > 0 && pattern[0] == '*') {
      const char* rest = pattern + 1;
      const size_t restLength = patternLength - 1;
      match = nameLength >= restLength && std::memcmp(name + nameLength - restLength, rest, restLength) == 0;
    } else if (patternLength > 0 && pattern[patternLength - 1] == '*') {
      match = std::strncmp(name, pattern, patternLength - 1) == 0;
    } else {
      match = nameLength == patternLength && std::memcmp(name, pattern, patternLength) == 0;
    }
    if (match) SetTraceThreshold(&g_table[i], threshold);
  }
}

TraceCategory* GetTraceCategoryTable(LONG* count) {
  // The last entry is never used, so a full table holds one entry fewer than its size.
  if (count) *count = std::min<LONG>(g_lCount.load(std::memory_order_acquire), kTraceCategoryTableSize - 1);
  return g_table;
}

void GetDefaultTraceCategory(TraceCategory** handle) { *handle = &g_table[0]; }

TraceCategory* GetDefaultTraceCategory() { return &g_table[0]; }
