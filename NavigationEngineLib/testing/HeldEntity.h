#pragma once
// Holds one reference to an entity for a test and releases it at the end of the scope.

#include <typeindex>
#include <typeinfo>

#include "NavigationEngineLib/entities/GraphicalEntity.h"

template <typename T>
struct CHeld {
  T* m_p;
  CHeld(T* p) : m_p(p) {}  // NOLINT: taken over from a new-expression
  CHeld(const CHeld&) = delete;
  CHeld& operator=(const CHeld&) = delete;
  ~CHeld() { CGraphicalEntity::Release(m_p); }
  T* operator->() const { return m_p; }
  T* get() const { return m_p; }
};
template <typename T>
CHeld(T*) -> CHeld<T>;

// The dynamic class of an entity, for comparing with typeid(SomeLayeredClass).
inline std::type_index KindOf(const CGraphicalEntity* entity) { return typeid(*entity); }
