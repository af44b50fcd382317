#pragma once
// The class an offset copy of an entity class or layered class has: an extension's copy is a
// line, every other entity class copies into itself; each attribute layer maps its argument
// (GraphicalEntityWithCrossSlope.h and the other layer headers add their rows).

#include <new>

#include "NavigationEngineLib/entities/GraphicalEntity.h"

class CExtensionEntity;
class CLineEntity;

template <typename T>
struct SEntityCopyKind {
  using type = T;
};

template <>
struct SEntityCopyKind<CExtensionEntity> {
  using type = CLineEntity;
};

template <typename T>
using EntityCopyKind = typename SEntityCopyKind<T>::type;

// A layer's offset copy made from the inner copy (of class Inner, count 1), which is released:
// a new Result built from it, or null when there was no inner copy or no memory.
template <typename Result, typename Inner>
Result* PromoteOffsetCopy(CGraphicalEntity* inner) {
  if (inner == nullptr) return nullptr;
  auto* copy = new (std::nothrow) Result(*static_cast<const Inner*>(inner));
  CGraphicalEntity::Release(inner);
  return copy;
}

// The copy that an attribute layer Layer over T makes: T's own offset copy, promoted.
template <template <typename> class Layer, typename T>
Layer<EntityCopyKind<T>>* PromotedOffsetCopy(const T& self, const CEntityOffset& offset, double startDirection,
                                             double endDirection) {
  return PromoteOffsetCopy<Layer<EntityCopyKind<T>>, EntityCopyKind<T>>(
      self.T::CreateOffsetCopy(offset, startDirection, endDirection));
}
