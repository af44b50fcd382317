#pragma once
// CDXFEntities: one drawing backdrop as its reader thread publishes it: the entity store, which
// backdrop it is (0 the site-wide drawing, 1 the design folder's) and the integer space the
// entities are in. The store is null when the read failed. Read-only once published; the store
// and the design memory its entities were charged with live as long as the record.

#include <cstdint>
#include <memory>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CGraphicalEntityStore;

class CDXFEntities {
 public:
  static constexpr int kGlobal = 0;
  static constexpr int kLocal = 1;

  CDXFEntities() = default;
  CDXFEntities(std::shared_ptr<CGraphicalEntityStore> store, int kind, const CIntegerSpace& space,
               uint64_t readerId = 0)
      : m_pStore(std::move(store)), m_nKind(kind), m_space(space), m_nReaderId(readerId) {}
  CDXFEntities(const CDXFEntities&) = delete;
  CDXFEntities& operator=(const CDXFEntities&) = delete;

  bool IsLoaded() const { return m_pStore != nullptr; }

  std::shared_ptr<CGraphicalEntityStore> m_pStore;
  int m_nKind = kGlobal;
  CIntegerSpace m_space;
  // The reader that made the record (0: none), so that a result of a reader stopped or replaced
  // can be told from the current one's.
  uint64_t m_nReaderId = 0;
  CDesignMemoryCharge m_charge;
};
