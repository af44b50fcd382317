#pragma once
// A table from numeric ids to functions, sorted once and then searched by binary search, with a
// default function that answers every id the table does not hold (machine-kind text ids,
// soft-key pictures).

#include <cstdint>
#include <functional>
#include <vector>

struct CMappedIdTable {
  struct Entry {
    uint32_t m_nId;
    std::function<uint32_t()> m_function;
  };

  bool m_bSorted = false;
  std::vector<Entry> m_entries;  // ascending by id once sorted
  std::function<uint32_t(uint32_t)> m_defaultFunction;
};

// Sorts the entries by id; called once after they are added and before the first lookup. Of
// two entries with the same id, which one answers is not fixed.
void SortMappedIds(CMappedIdTable* table);

// The value of the entry's function for the id, else the default function's value for it. A
// table without a default function (or an entry without a function) answers the id itself,
// after a warning in the log.
uint32_t ResolveMappedId(const CMappedIdTable& table, uint32_t id);
