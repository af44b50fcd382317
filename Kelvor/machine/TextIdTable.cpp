/*
 * Keeps one process-wide id table behind a shared lock; a registration marks it unsorted, and
 * SortTextIds or the next lookup sorts it again.
 */
#include "Kelvor/machine/TextIdTable.h"

#include <mutex>
#include <shared_mutex>

#include "SharedLib/tables/MappedIdTable.h"

namespace {

uint32_t SameId(uint32_t id) { return id; }

struct CTextIdTable {
  CTextIdTable() { m_table.m_defaultFunction = SameId; }

  std::shared_mutex m_lock;
  CMappedIdTable m_table;
};

CTextIdTable& Table() {
  static CTextIdTable table;
  return table;
}

}  // namespace

void RegisterTextId(uint32_t id, std::function<uint32_t()> selector) {
  CTextIdTable& table = Table();
  std::unique_lock lock(table.m_lock);
  table.m_table.m_entries.push_back({id, std::move(selector)});
  table.m_table.m_bSorted = false;
}

void SortTextIds() {
  CTextIdTable& table = Table();
  std::unique_lock lock(table.m_lock);
  SortMappedIds(&table.m_table);
}

uint32_t MapTextId(uint32_t id) {
  CTextIdTable& table = Table();
  {
    // Lookups in a sorted table run side by side.
    std::shared_lock lock(table.m_lock);
    if (table.m_table.m_bSorted) return ResolveMappedId(table.m_table, id);
  }
  // A shared lock cannot be upgraded, so it is released first; another thread may sort in between,
  // hence the second look at the flag.
  std::unique_lock lock(table.m_lock);
  if (!table.m_table.m_bSorted) SortMappedIds(&table.m_table);
  return ResolveMappedId(table.m_table, id);
}

void ResetTextIdsForTest() {
  CTextIdTable& table = Table();
  std::unique_lock lock(table.m_lock);
  table.m_table = CMappedIdTable();
  table.m_table.m_defaultFunction = SameId;
}
