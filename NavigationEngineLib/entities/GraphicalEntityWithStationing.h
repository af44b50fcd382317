#pragma once
// The station attribute layer: a station (design units) at every vertex of the record's vertex
// block, in stored order, in a list of its own that DiscardStationing frees for good.

#include <memory>
#include <new>

#include "NavigationEngineLib/entities/EntityCopyKind.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"

template <typename T>
class CGraphicalEntityWithStationing : public T {
 public:
  CGraphicalEntityWithStationing() : m_pStations(new (std::nothrow) EntityStationList) {}
  // Promotion of an inner layer's offset copy: everything of it, and an empty list.
  explicit CGraphicalEntityWithStationing(const T& inner)
      : T(inner), m_pStations(new (std::nothrow) EntityStationList) {}
  // A deep copy; a source without a list gives a copy without one.
  CGraphicalEntityWithStationing(const CGraphicalEntityWithStationing& other)
      : T(other), m_pStations(other.m_pStations ? new (std::nothrow) EntityStationList(*other.m_pStations) : nullptr) {}

  // The inner copy with this entity's stations, unchanged (not recomputed for the new geometry).
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  void DiscardStationing() override { m_pStations.reset(); }
  EntityStationList* GetStationing() override { return m_pStations.get(); }
  const EntityStationList* GetStationing() const override { return m_pStations.get(); }

 private:
  std::unique_ptr<EntityStationList> m_pStations;
};

template <typename T>
struct SEntityCopyKind<CGraphicalEntityWithStationing<T>> {
  using type = CGraphicalEntityWithStationing<EntityCopyKind<T>>;
};

template <typename T>
CGraphicalEntity* CGraphicalEntityWithStationing<T>::CreateOffsetCopy(const CEntityOffset& offset,
                                                                      double startDirection,
                                                                      double endDirection) const {
  auto* copy = PromotedOffsetCopy<CGraphicalEntityWithStationing>(static_cast<const T&>(*this), offset, startDirection,
                                                                  endDirection);
  if (copy == nullptr) return nullptr;
  if (m_pStations == nullptr)
    copy->DiscardStationing();
  else if (EntityStationList* list = copy->GetStationing(); list != nullptr)
    *list = *m_pStations;
  return copy;
}
