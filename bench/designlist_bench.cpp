// The design list of the select design file dialog.
//
// BuildDesignList: a data card of 500 design folders (one design file and a receiver
// configuration each: roads, grids, TINs and level, slope and map plane designs, whose plane type
// is read), listed, sorted, each folder's design file found and its kind taken, with the largest
// numbers of the named kinds. The goal is under 300 ms for the whole list.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Kelvor/dialogs/design/DesignList.h"
#include "SharedLib/platform/Folders.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

constexpr int kFolders = 500;

void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void MakeCard(const std::filesystem::path& card) {
  const char* const kPlanes[] = {"CONSTANT ELEVATION", "DUAL SLOPE 1", "EMPTY DESIGN"};
  const char* const kPrefixes[] = {"LEVEL", "SLOPE", "MAP"};
  for (int i = 0; i < kFolders; ++i) {
    char name[32];
    const int kind = i % 6;
    if (kind < 3) {
      std::snprintf(name, sizeof name, "%s %02d", kPrefixes[kind], i / 6);
      Write(card / name / (std::string(name) + ".YVQ"),
            std::string("Quenrix Surface Design\r\nV02.00\r\n") + name + "\r\n" + kPlanes[kind] + "\r\n100\r\n");
    } else {
      static const char* const kOthers[] = {"RDX", "DTX", "VQY"};
      std::snprintf(name, sizeof name, "Site %03d", i);
      Write(card / name / (std::string("design.") + kOthers[kind - 3]), "design");
    }
    Write(card / name / "receiver.cfg", "cfg");
  }
}

void BM_BuildDesignList(benchmark::State& state) {
  host::testing::CTemporaryFolder root("quenrix-designlist");
  const std::string savedRoot = host::GetSystemRoot();
  host::SetSystemRoot(root.Path());
  const std::string savedFolder = GetRootFolder();
  SetRootFolder("\\Card");
  MakeCard(std::filesystem::path(root.Path()) / "Card");
  const design::SDesignPrefixes prefixes{"LEVEL", "SLOPE", "MAP"};
  size_t rows = 0;
  for (auto _ : state) {
    design::CDesignList list;
    list.Build(GetRootFolder(), prefixes, "[None]");
    rows = list.GetRows().size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  SetRootFolder(savedFolder);
  host::SetSystemRoot(savedRoot);
}
BENCHMARK(BM_BuildDesignList)->Unit(benchmark::kMillisecond);

}  // namespace
