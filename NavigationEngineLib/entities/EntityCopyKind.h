#pragma once
// The class an offset copy of an entity class or layered class has: an extension's copy is a
// line, every other entity class copies into itself; each attribute layer maps its argument
// (GraphicalEntityWithCrossSlope.h and the other layer headers add their rows).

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
