#pragma once
// The line-group identifier layer: 16 bits, 0 until the reader sets it. Offset copies carry no
// identifier (the copy is that of the layer below).

#include <cstdint>

#include "NavigationEngineLib/entities/EntityCopyKind.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"

template <typename T>
class C16BitIDEntity : public T {
 public:
  C16BitIDEntity() = default;

  // Keeps the low 16 bits.
  void SetID(int32_t identifier) override { m_nID = static_cast<uint16_t>(identifier); }
  int32_t GetID() const override { return m_nID; }

 private:
  uint16_t m_nID = 0;
};

template <typename T>
struct SEntityCopyKind<C16BitIDEntity<T>> {
  using type = EntityCopyKind<T>;
};
