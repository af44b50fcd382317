#pragma once
// The read-only storage of a paged design file, over either container format: a flat container
// (CompoundStorage.h) or an OLE compound file (IStorage.h). Storages are reference counted and
// shared between the threads that page designs: the count starts at 1, AddRef and Release are
// atomic, and the storage deletes itself when the count reaches 0. Every stream of an OLE
// storage and every child storage holds a reference, so a storage may be released by its opener
// while its streams read on.

#include <atomic>
#include <memory>
#include <string>

#include "NavigationEngineLib/storage/PageKey.h"
#include "NavigationEngineLib/storage/SimpleStream.h"
#include "NavigationEngineLib/storage/StorageResult.h"

class CSimpleStorage {
 public:
  CSimpleStorage() = default;
  CSimpleStorage(const CSimpleStorage&) = delete;
  CSimpleStorage& operator=(const CSimpleStorage&) = delete;

  // A child storage (reference count 1), or null with the reason in *hr.
  virtual CSimpleStorage* OpenSubStorage(const std::string& name, HRESULT* hr) = 0;
  // The stream of a page key, or null with the reason in *hr (STG_E_FILENOTFOUND: no such page).
  virtual CSimpleStream* OpenStream(const CPageKey& key, HRESULT* hr) = 0;
  virtual CSimpleStream* OpenHeaderStream(HRESULT* hr) = 0;
  // Whether holders may keep this storage open between uses.
  virtual bool KeepsOpen() const = 0;
  // Enumerates the page keys: false when the index cannot be read.
  virtual bool BeginIndex() = 0;
  // The next key; false at the end.
  virtual bool NextIndexEntry(CPageKey* key) = 0;
  virtual void EndIndex() = 0;

  void AddRef() { m_nReferences.fetch_add(1); }
  void Release() {
    if (m_nReferences.fetch_sub(1) == 1) delete this;
  }

 protected:
  virtual ~CSimpleStorage() = default;

 private:
  std::atomic<long> m_nReferences{1};
};

// Releases a storage when it goes (for callers that hold one for a scope).
struct CStorageReleaser {
  void operator()(CSimpleStorage* storage) const {
    if (storage) storage->Release();
  }
};
using CStoragePtr = std::unique_ptr<CSimpleStorage, CStorageReleaser>;
