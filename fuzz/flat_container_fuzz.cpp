// The flat container reader over any file a design may be: the bytes are written to a file and
// opened as a paged design's container; every page the index lists, and the header stream, are
// read to their end. Whatever the index claims, reads stay inside the file and the reader takes
// no more memory than the file's entries need.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/CompoundStorage.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\flat\\input.lwk";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("flat") + "/input.lwk";
  return path;
}

// Reads a stream to its end in uneven pieces; the bytes delivered never exceed the file.
void Drain(CSimpleStream& stream, size_t fileSize) {
  std::vector<uint8_t> buffer(700);
  for (UINT piece = 1; stream.Read(buffer.data(), piece); piece = piece % 700 + 37) {
  }
  if (stream.GetBytesRead() > fileSize) std::abort();
}

CContainerBytes Container(uint32_t count, bool reversed) {
  std::vector<std::pair<std::string, size_t>> pages = {{"1X2.LWK", 100}, {"BOUNDARY-7.LWK", 1500}, {"3D-ALL.LWK", 20}};
  if (reversed) std::swap(pages.front(), pages.back());
  CContainerBytes file;
  file.U32(0);                // index offset, patched below
  file.Text("header bytes");  // the header stream
  std::vector<uint32_t> offsets;
  for (const auto& page : pages) {
    offsets.push_back(static_cast<uint32_t>(file.Size()));
    file.Bytes(FixtureContent(page.first, page.second));
  }
  file.PatchU32(0, static_cast<uint32_t>(file.Size()));
  file.Text("VKQINDEX").U32(count);
  file.Name("header").U32(4).U32(12);
  file.Name("VERSION").U32(4).U32(2);
  for (size_t i = 0; i < pages.size(); ++i)
    file.Name(pages[i].first).U32(offsets[i]).U32(static_cast<uint32_t>(pages[i].second));
  return file;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("ordered", Container(5, false).Get());
  seeds.Add("reversed", Container(5, true).Get());
  seeds.Add("hostile-count", Container(0xFFFFFFFFu, false).Get());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(InputHostPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CFlatContainerLayout layout;
  if (!ProbeFlatContainer(kInput, &layout)) return 0;
  if (layout.m_nHeaderOffset + layout.m_nHeaderLength > size) std::abort();
  CStoragePtr storage(new CCompoundStorage(kInput, layout));
  HRESULT hr;
  if (std::unique_ptr<CSimpleStream> header{storage->OpenHeaderStream(&hr)}) Drain(*header, size);
  std::vector<CPageKey> keys;
  if (storage->BeginIndex()) {
    CPageKey key;
    while (storage->NextIndexEntry(&key)) keys.push_back(key);
    storage->EndIndex();
  }
  for (size_t i = 1; i < keys.size(); ++i)
    if (keys[i] < keys[i - 1]) std::abort();  // the index is kept sorted
  for (const CPageKey& key : keys) {
    std::unique_ptr<CSimpleStream> stream(storage->OpenStream(key, &hr));
    if (!stream) std::abort();  // a listed page opens
    Drain(*stream, size);
  }
  storage.reset();
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
