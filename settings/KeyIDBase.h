#pragma once
// The untyped key handle: the index of one entry of the key store and the store, as the store
// hands them out (CAppSettings::FindKeys) and as the typed handles of KeyID.h extend them. Its
// operations are defined with the typed handles (KeyID.cpp).

#include <string>

#include "host/win/WinTypes.h"

namespace store {

class CAppSettings;
class CChangeSet;
struct CKeyAttributes;

class CKeyIDBase {
 public:
  CKeyIDBase() = default;
  CKeyIDBase(LONG index, CAppSettings* store) : m_lIndex(index), m_pStore(store) {}
  virtual ~CKeyIDBase() = default;
  CKeyIDBase(const CKeyIDBase&) = default;
  CKeyIDBase& operator=(const CKeyIDBase&) = default;

  // The type code of the entry.
  virtual DWORD GetType() const;

  LONG GetIndex() const { return m_lIndex; }
  CAppSettings* GetStore() const { return m_pStore; }
  bool IsBound() const { return m_pStore && m_lIndex >= 0; }

  std::string GetName() const;
  // Replaces the name (retiring keys does this); readers holding the old name keep a valid text.
  void SetName(const std::string& name) const;
  CKeyAttributes GetAttributes() const;
  bool ChangedInRevision(LONG revision) const;
  LONG GetValueRevision(LONG revision) const;
  // Writes the key's default into the change set (or commits it at once when null).
  void SetToDefault(CChangeSet* changeSet) const;

 protected:
  LONG m_lIndex = -1;
  CAppSettings* m_pStore = nullptr;
};

}  // namespace store
