#include "SharedLib/tables/MappedIdTable.h"

#include <algorithm>

#include "SharedLib/trace/Trace.h"

void SortMappedIds(CMappedIdTable* table) {
  std::stable_sort(table->m_entries.begin(), table->m_entries.end(),
                   [](const CMappedIdTable::Entry& a, const CMappedIdTable::Entry& b) { return a.m_nId < b.m_nId; });
  table->m_bSorted = true;
}

namespace {

uint32_t CallDefault(const CMappedIdTable& table, uint32_t id) {
  if (table.m_defaultFunction) return table.m_defaultFunction(id);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning}, "Mapped id table without a default function asked for id %u", id);
  return id;
}

}  // namespace

uint32_t ResolveMappedId(const CMappedIdTable& table, uint32_t id) {
  const auto& entries = table.m_entries;
  if (entries.empty() || id < entries.front().m_nId || id > entries.back().m_nId) return CallDefault(table, id);
  size_t low = 0, high = entries.size();
  while (low != high) {
    size_t middle = (low + high) / 2;
    const CMappedIdTable::Entry& entry = entries[middle];
    if (entry.m_nId == id) {
      if (entry.m_function) return entry.m_function();
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning}, "Mapped id table entry %u has no function", id);
      return id;
    }
    if (entry.m_nId > id)
      high = middle;
    else
      low = middle + 1;
  }
  return CallDefault(table, id);
}
