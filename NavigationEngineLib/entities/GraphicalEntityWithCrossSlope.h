#pragma once
// The cross-slope attribute layer: a pair of cross slopes (radians, 1e38 = none on that side) at
// every vertex of the record's vertex block, in stored order. CGraphicalEntityWithNullCrossSlopes
// states that an entity has none: through the base class every vertex reads as the 1e38 pair and
// its records hold no cross slopes; its offset copy gains a cross-slope list.

#include <cmath>

#include "NavigationEngineLib/entities/EntityCopyKind.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"

template <typename T>
class CGraphicalEntityWithCrossSlope : public T {
 public:
  CGraphicalEntityWithCrossSlope() = default;
  // Promotion of an entity class's offset copy: everything of it, and an empty list.
  explicit CGraphicalEntityWithCrossSlope(const T& inner) : T(inner) {}
  CGraphicalEntityWithCrossSlope(const CGraphicalEntityWithCrossSlope&) = default;

  // Each angle a becomes atan2(tan(a) * 100 + change, 100) in 32-bit floats, the change of its
  // side in percent; a side without a value keeps 1e38.
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  EntityCrossSlopeList* GetCrossSlopeList() override { return &m_vecCrossSlopes; }
  const EntityCrossSlopeList* GetCrossSlopeList() const override { return &m_vecCrossSlopes; }

  // One side of a pair with a slope change in percent.
  static float ChangeCrossSlope(float angle, float change) {
    if (angle == CGraphicalEntity::kNoCrossSlope) return angle;
    const float percent = std::tan(angle) * 100.0f + change;
    return std::atan2(percent, 100.0f);
  }

 protected:
  EntityCrossSlopeList m_vecCrossSlopes;
};

template <typename T>
class CGraphicalEntityWithNullCrossSlopes : public CGraphicalEntityWithCrossSlope<T> {
 public:
  CGraphicalEntityWithNullCrossSlopes() = default;

  // A CGraphicalEntityWithCrossSlope copy whose list holds the offset record's two cross-slope
  // fields at every point of this entity.
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                     double endDirection) const override;
  EntityCrossSlopeList* GetCrossSlopeList() override { return nullptr; }
  const EntityCrossSlopeList* GetCrossSlopeList() const override { return nullptr; }
};

template <typename T>
struct SEntityCopyKind<CGraphicalEntityWithCrossSlope<T>> {
  using type = CGraphicalEntityWithCrossSlope<EntityCopyKind<T>>;
};
template <typename T>
struct SEntityCopyKind<CGraphicalEntityWithNullCrossSlopes<T>> {
  using type = CGraphicalEntityWithCrossSlope<EntityCopyKind<T>>;
};

template <typename T>
CGraphicalEntity* CGraphicalEntityWithCrossSlope<T>::CreateOffsetCopy(const CEntityOffset& offset,
                                                                      double startDirection,
                                                                      double endDirection) const {
  auto* copy = PromotedOffsetCopy<CGraphicalEntityWithCrossSlope>(static_cast<const T&>(*this), offset, startDirection,
                                                                  endDirection);
  if (copy == nullptr) return nullptr;
  EntityCrossSlopeList& list = *copy->GetCrossSlopeList();
  list.reserve(m_vecCrossSlopes.size());
  for (const EntityCrossSlope& pair : m_vecCrossSlopes)
    list.emplace_back(ChangeCrossSlope(pair.first, offset.m_fFirstCrossSlopeChange),
                      ChangeCrossSlope(pair.second, offset.m_fSecondCrossSlopeChange));
  return copy;
}

template <typename T>
CGraphicalEntity* CGraphicalEntityWithNullCrossSlopes<T>::CreateOffsetCopy(const CEntityOffset& offset,
                                                                           double startDirection,
                                                                           double endDirection) const {
  auto* copy = PromotedOffsetCopy<CGraphicalEntityWithCrossSlope>(static_cast<const T&>(*this), offset, startDirection,
                                                                  endDirection);
  if (copy == nullptr) return nullptr;
  copy->GetCrossSlopeList()->assign(
      this->GetPoints().size(), EntityCrossSlope{offset.m_fFirstCrossSlopeChange, offset.m_fSecondCrossSlopeChange});
  return copy;
}
