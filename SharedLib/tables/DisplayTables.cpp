#include "SharedLib/tables/DisplayTables.h"

#include <atomic>

namespace {

// Installed once by the display set-up and read from every thread that draws.
std::atomic<const DisplayTablePair*> g_pIdTable{nullptr};
std::atomic<const DisplayTablePair*> g_pWidthTable{nullptr};
std::atomic<const DisplayTablePair*> g_pHeightTable{nullptr};

uint32_t Lookup(const std::atomic<const DisplayTablePair*>& table, uint32_t id, uint32_t fallback) {
  const DisplayTablePair* pair = table.load(std::memory_order_acquire);
  if (!pair) return fallback;
  for (; pair->m_nKey != 0; ++pair)
    if (pair->m_nKey == id) return pair->m_nValue;
  return fallback;
}

}  // namespace

void InstallDisplayTables(const DisplayTablePair* idTable, const DisplayTablePair* widthTable,
                          const DisplayTablePair* heightTable) {
  g_pIdTable.store(idTable, std::memory_order_release);
  g_pWidthTable.store(widthTable, std::memory_order_release);
  g_pHeightTable.store(heightTable, std::memory_order_release);
}

uint32_t MapDisplayResourceId(uint32_t id) { return Lookup(g_pIdTable, id, id); }

uint32_t GetDisplayImageWidth(uint32_t id, uint32_t defaultValue) { return Lookup(g_pWidthTable, id, defaultValue); }

uint32_t GetDisplayImageHeight(uint32_t id, uint32_t defaultValue) { return Lookup(g_pHeightTable, id, defaultValue); }
