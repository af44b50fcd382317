/*
 * Serves the header, pages and sub-storages of an OLE compound file by looking up child names
 * under the storage's own entry. A storage shares its file object with the sub-storages opened
 * from it, and each child counts a reference on its parent, as each stream does on its storage.
 * Enumeration reads the "index" stream name by name as keys are asked for, without keeping a list.
 */
#include "NavigationEngineLib/storage/IStorage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kStreamBufferCap = 1024;

bool IsNamed(const std::string& name, const char* upper) {
  return name.size() == std::strlen(upper) && std::equal(name.begin(), name.end(), upper, [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

// A stream of a compound file; it holds a reference on the storage it came from.
class CIStream : public CBufferedStream {
 public:
  CIStream(std::unique_ptr<COleStreamReader> reader, CSimpleStorage* storage)
      : CBufferedStream(static_cast<UINT>(std::min(reader->GetSize(), kStreamBufferCap))),
        m_pReader(std::move(reader)),
        m_pStorage(storage) {
    m_pStorage->AddRef();
  }
  // Read may already have closed the source at its end; the null test and the resets let this
  // second call do nothing, so the storage reference is given back once.
  ~CIStream() override { CloseSource(); }

 protected:
  UINT ReadRaw(void* buffer, UINT length) override { return m_pReader ? m_pReader->Read(buffer, length) : 0; }
  void CloseSource() override {
    m_pReader.reset();
    if (m_pStorage) m_pStorage->Release();
    m_pStorage = nullptr;
  }

 private:
  std::unique_ptr<COleStreamReader> m_pReader;
  CSimpleStorage* m_pStorage;
};

}  // namespace

CIStorage::CIStorage(std::shared_ptr<COleCompoundFile> file, uint32_t entry, CIStorage* parent)
    : m_pFile(std::move(file)), m_nEntry(entry), m_pParent(parent) {
  if (m_pParent) m_pParent->AddRef();
}

CIStorage::~CIStorage() {
  m_pIndex.reset();
  m_pFile.reset();
  if (m_pParent) m_pParent->Release();
}

CSimpleStorage* CIStorage::OpenSubStorage(const std::string& name, HRESULT* hr) {
  const uint32_t child = m_pFile->FindChild(m_nEntry, name);
  if (child == COleCompoundFile::kNoEntry || m_pFile->GetEntry(child).m_nType != COleCompoundFile::eEntryStorage) {
    *hr = STG_E_FILENOTFOUND;
    return nullptr;
  }
  *hr = S_OK;
  return new CIStorage(m_pFile, child, this);
}

CSimpleStream* CIStorage::OpenNamedStream(const std::string& name, HRESULT* hr) {
  std::unique_ptr<COleStreamReader> reader = m_pFile->OpenStream(m_pFile->FindChild(m_nEntry, name), hr);
  return reader ? new CIStream(std::move(reader), this) : nullptr;
}

CSimpleStream* CIStorage::OpenStream(const CPageKey& key, HRESULT* hr) {
  // The name carries no priority, so a paging key finds its stream whatever its priority byte
  // holds.
  return OpenNamedStream(FormatPageKeyName(key), hr);
}

CSimpleStream* CIStorage::OpenHeaderStream(HRESULT* hr) { return OpenNamedStream("header", hr); }

// The open index stream counts a reference on this very storage, so an enumeration broken off
// midway must be ended with EndIndex, or the storage outlives its last holder's Release.
bool CIStorage::BeginIndex() {
  m_pIndex.reset();
  HRESULT hr;
  m_pIndex.reset(OpenNamedStream("index", &hr));
  char tag[8];
  if (!m_pIndex || !m_pIndex->Read(tag, 8) || std::memcmp(tag, "VKQINDEX", 8) != 0) {
    m_pIndex.reset();
    return false;
  }
  return true;
}

bool CIStorage::NextIndexEntry(CPageKey* key) {
  if (!m_pIndex) return false;
  std::string name;
  while (ReadCountedString(*m_pIndex, &name)) {
    if (IsNamed(name, "HEADER") || IsNamed(name, "VERSION")) continue;
    // A name of none of the page forms is skipped as the flat index skips it, so that the pages
    // listed after it are not hidden.
    if (ParsePageKeyName(name, key)) return true;
  }
  m_pIndex.reset();
  return false;
}
