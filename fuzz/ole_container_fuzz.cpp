// Our OLE compound-file reader over any file a design may be: the bytes are written to a file
// and opened as a compound file; every storage is walked, every stream read to its end and the
// page index enumerated. Chains and directory trees that loop or leave the file must be refused,
// not followed, and nothing the reader keeps may outgrow the file.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/CompoundFile.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/storage/IStorage.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\ole\\input.ole";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("ole") + "/input.ole";
  return path;
}

void Walk(COleCompoundFile& file, uint32_t storage, int depth, size_t fileSize) {
  if (depth > 70) std::abort();  // the reader bounds the nesting it accepts
  for (uint32_t child : file.GetChildren(storage)) {
    const COleCompoundFile::CEntry& entry = file.GetEntry(child);
    if (entry.m_nType == COleCompoundFile::eEntryStorage) {
      Walk(file, child, depth + 1, fileSize);
      continue;
    }
    HRESULT hr;
    std::unique_ptr<COleStreamReader> reader = file.OpenStream(child, &hr);
    if (!reader) continue;
    if (reader->GetSize() > fileSize) std::abort();  // a stream the file cannot hold was opened
    std::vector<uint8_t> buffer(1000);
    uint64_t total = 0;
    for (uint32_t n; (n = reader->Read(buffer.data(), static_cast<uint32_t>(buffer.size()))) > 0;) total += n;
    if (total > reader->GetSize()) std::abort();
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.AddFile("pages512", QUENRIX_TESTDATA_DIR "/storage/pages.ole");
  seeds.AddFile("pages4096", QUENRIX_TESTDATA_DIR "/storage/pages4096.ole");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(InputHostPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  HRESULT hr;
  std::shared_ptr<COleCompoundFile> file = COleCompoundFile::Open(kInput, &hr);
  if (file) {
    Walk(*file, COleCompoundFile::kRoot, 0, size);
    CStoragePtr root(new CIStorage(file, COleCompoundFile::kRoot, nullptr));
    file.reset();
    if (root->BeginIndex()) {
      CPageKey key;
      while (root->NextIndexEntry(&key)) {
        std::unique_ptr<CSimpleStream> stream(root->OpenStream(key, &hr));
        uint8_t byte;
        while (stream && stream->Read(&byte, 1)) {
        }
      }
      root->EndIndex();
    }
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
