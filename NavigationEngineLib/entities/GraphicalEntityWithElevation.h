#pragma once
// The elevation attribute layer: an elevation (x 10000) at every vertex of the record's vertex
// block, in stored order, in a list of its own that DiscardElevations frees for good.

#include <memory>
#include <new>

#include "NavigationEngineLib/entities/EntityCopyKind.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"

template <typename T>
class CGraphicalEntityWithElevation : public T {
 public:
  CGraphicalEntityWithElevation() : m_pElevations(new (std::nothrow) EntityElevationList) {}
  // Promotion of an inner layer's offset copy (its own copy, for a stationing layer a deep one):
  // everything of it, and an empty list.
  explicit CGraphicalEntityWithElevation(const T& inner)
      : T(inner), m_pElevations(new (std::nothrow) EntityElevationList) {}

  // The inner copy with this entity's elevations raised by the vertical offset.
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  void DiscardElevations() override { m_pElevations.reset(); }
  EntityElevationList* GetElevations() override { return m_pElevations.get(); }
  const EntityElevationList* GetElevations() const override { return m_pElevations.get(); }

 private:
  std::unique_ptr<EntityElevationList> m_pElevations;
};

template <typename T>
struct SEntityCopyKind<CGraphicalEntityWithElevation<T>> {
  using type = CGraphicalEntityWithElevation<EntityCopyKind<T>>;
};

template <typename T>
CGraphicalEntity* CGraphicalEntityWithElevation<T>::CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                                                     double endDirection) const {
  auto* copy = PromotedOffsetCopy<CGraphicalEntityWithElevation>(static_cast<const T&>(*this), offset, startDirection,
                                                                 endDirection);
  if (copy == nullptr) return nullptr;
  if (m_pElevations == nullptr) {
    copy->DiscardElevations();
  } else if (EntityElevationList* list = copy->GetElevations(); list != nullptr) {
    list->reserve(m_pElevations->size());
    // 32-bit addition, wrapping as the stored form does.
    for (int32_t value : *m_pElevations)
      list->push_back(CIntegerPoint::Wrap(int64_t{value} + offset.m_nVerticalOffset));
  }
  return copy;
}
