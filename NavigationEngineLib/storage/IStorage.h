#pragma once
// A storage of an OLE compound file (CompoundFile.h): the root holds the stream "header", the
// stream "index" and one stream per page named from its key, and may hold sub-storages. The
// "index" stream is the tag "VKQINDEX" and then counted names; HEADER and VERSION are no pages,
// and a name of none of the page forms is skipped. Enumeration follows the stored order.

#include <memory>
#include <string>

#include "NavigationEngineLib/storage/CompoundFile.h"
#include "NavigationEngineLib/storage/SimpleStorage.h"

class CIStorage : public CSimpleStorage {
 public:
  // `parent` (counted; null for the root) is held for the storage's life.
  CIStorage(std::shared_ptr<COleCompoundFile> file, uint32_t entry, CIStorage* parent);

  CSimpleStorage* OpenSubStorage(const std::string& name, HRESULT* hr) override;
  CSimpleStream* OpenStream(const CPageKey& key, HRESULT* hr) override;
  CSimpleStream* OpenHeaderStream(HRESULT* hr) override;
  bool KeepsOpen() const override { return false; }
  bool BeginIndex() override;
  bool NextIndexEntry(CPageKey* key) override;
  void EndIndex() override { m_pIndex.reset(); }

  // The stream of that name in this storage, or null with the reason in *hr.
  CSimpleStream* OpenNamedStream(const std::string& name, HRESULT* hr);

 private:
  ~CIStorage() override;

  std::shared_ptr<COleCompoundFile> m_pFile;
  uint32_t m_nEntry;
  CIStorage* m_pParent;
  std::unique_ptr<CSimpleStream> m_pIndex;
};
