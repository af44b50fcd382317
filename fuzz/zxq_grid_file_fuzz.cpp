// Coverage grid files (".zxq") from the storage card through CGridModel::OpenZXQFile: the first
// byte picks the map type, the rest is the file. A file that opens must give blocks whose cells
// can be read, changed and written back; one that does not must be left as it was.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Kelvor/coverage/CellTypes.h"
#include "fuzz/FuzzSupport.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

const std::string& Root() {
  // Never destroyed: the exit handler that removes the folder runs after the statics are gone.
  static const std::string& root = *[] {
    auto* folder = new std::string(host::testing::MakeTemporaryFolder("zxq-fuzz"));
    host::SetSystemRoot(*folder);
    // The folder goes when the run ends.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Root(), ignored);
    });
    return folder;
  }();
  return root;
}

CGridModel::JobPublisher RunAtOnce() {
  return [](CThreadedJob* job) {
    job->Run();
    delete job;
  };
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  Root();
  for (int map = 1; map <= 7; ++map) {
    auto grid = CreateGridModel(map, 34, 4);
    grid->SetJobPublisher(RunAtOnce());
    if (!grid->Create(L"\\seed.zxq", L"Brindlemar coverage grid")) std::abort();
    for (int i = 0; i < 3; ++i) {
      const SGridPoint p{i * 150 - 100, i * 40 - 60};
      grid->SetCoverageCell(1, 5, p);
      grid->SetElevationCell(12, 5, p);
      grid->SetKZQCell(300, 4, 2, 1.0, 1.2, 5, p);
      grid->SetKZQCutFillCell(300, 4, 2, 8, 1.0, 1.2, 5, p);
    }
    grid->FlushAll();
    grid.reset();
    const std::string file = ReadFile(Root() + "/seed.zxq");
    seeds.Add("map" + std::to_string(map), std::string(1, static_cast<char>(map - 1)) + file);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string path = Root() + "/f.zxq";
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  auto grid = CreateGridModel(data[0] % 7 + 1, 34, 10);
  grid->SetJobPublisher(RunAtOnce());
  const EZXQOpenResult result = grid->OpenZXQFile(L"\\f.zxq");
  if (result != EZXQOpenResult::eOpened) {
    grid.reset();
    if (ReadFile(path) != content) std::abort();  // a failed open never touches the file
    return 0;
  }
  int32_t extents[4];
  grid->GetExtents(&extents[0], &extents[1], &extents[2], &extents[3]);
  const uint64_t cellBytes =
      static_cast<uint64_t>(grid->GetCellsPerSide()) * grid->GetCellsPerSide() * grid->GetBytesPerCell();
  if (cellBytes > CGridModel::kMaxBytesPerBlock) std::abort();
  size_t blocks = 0;
  for (const auto& [key, block] : grid->GetBlockMap()) {
    CCommonBlock* b = block;
    if (grid->FindBlock(b, block->m_origin) && !b->m_pCells) std::abort();
    if (++blocks > 64) break;
  }
  if (!grid->GetBlockMap().empty()) {
    const SGridPoint origin = grid->GetBlockMap().begin()->second->m_origin;
    grid->SetCoverageCell(1, 1, grid->CellCentre(origin));
  }
  grid->FlushAll();
  return 0;
}
