#pragma once
// Sets the design memory budget for a test's scope and puts the previous limit back, so that a
// test can show a reader failing for want of memory without allocating gigabytes.

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"

class CScopedDesignMemoryLimit {
 public:
  explicit CScopedDesignMemoryLimit(uint64_t bytes) : m_nPrevious(CDesignMemoryBudget::SetLimit(bytes)) {}
  ~CScopedDesignMemoryLimit() { CDesignMemoryBudget::SetLimit(m_nPrevious); }
  CScopedDesignMemoryLimit(const CScopedDesignMemoryLimit&) = delete;
  CScopedDesignMemoryLimit& operator=(const CScopedDesignMemoryLimit&) = delete;

 private:
  uint64_t m_nPrevious;
};
