// A drawing backdrop of 1,000,000 3D faces: the triangles of a 1 km x 0.5 km grid of 1 m squares
// (two triangles a square, rows in file order, every fifth row on a layer of its own colour),
// written once as ASCII DXF into a temporary folder and read by the program's DXF reader into a
// quad-tree entity store, as the plan view's backdrop reader does. Each read runs in a child
// process of its own, so that its peak is its own:
// - "store_mb": the heap the store holds once the reader is gone (the allocator's count), and
//   "bytes_per_face";
// - "rss_mb": the child's resident set then, "peak_rss_mb" its high-water mark over the read;
// - faces held in face groups (the reader as built), beside each face its own polyline entity
//   (the form the reader gave faces before face groups), the yardstick.
// Goal: the whole program with this backdrop under 150 MB (52 MB without a backdrop).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/testing/PolylineFacesReader.h"
#include "host/file/SystemRoot.h"

namespace {

using Plimvar::CKelvorDrawingDXFReader;
using Plimvar::CPolylineFacesReader;

constexpr int kColumns = 1000;  // squares a row
constexpr int kRows = 500;

class CFacesFile {
 public:
  CFacesFile() {
    char folder[] = "/tmp/quenrix-faces-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    m_strFolder = folder;
    host::SetSystemRoot(m_strFolder);
    std::FILE* out = std::fopen((m_strFolder + "/faces.dxf").c_str(), "w");
    if (out == nullptr) return;
    std::fputs("0\nSECTION\n2\nENTITIES\n", out);
    for (int row = 0; row < kRows; ++row) {
      const int layer = row / 5;
      for (int column = 0; column < kColumns; ++column) {
        const double x = 1000.0 + column, y = 2000.0 + row;
        const double z[4] = {100 + 0.01 * column, 100 + 0.01 * (column + 1), 100.5 + 0.01 * (column + 1),
                             100.5 + 0.01 * column};
        // Two triangles: (x, y) (x+1, y) (x+1, y+1), then (x, y) (x+1, y+1) (x, y+1); the fourth
        // corner repeats the third, as DXF writes a triangle.
        std::fprintf(out,
                     "0\n3DFACE\n8\nL%d\n62\n%d\n10\n%.3f\n20\n%.3f\n30\n%.3f\n11\n%.3f\n21\n%.3f\n31\n%.3f\n"
                     "12\n%.3f\n22\n%.3f\n32\n%.3f\n13\n%.3f\n23\n%.3f\n33\n%.3f\n",
                     layer, 1 + layer % 7, x, y, z[0], x + 1, y, z[1], x + 1, y + 1, z[2], x + 1, y + 1, z[2]);
        std::fprintf(out,
                     "0\n3DFACE\n8\nL%d\n62\n%d\n10\n%.3f\n20\n%.3f\n30\n%.3f\n11\n%.3f\n21\n%.3f\n31\n%.3f\n"
                     "12\n%.3f\n22\n%.3f\n32\n%.3f\n13\n%.3f\n23\n%.3f\n33\n%.3f\n",
                     layer, 1 + layer % 7, x, y, z[0], x + 1, y + 1, z[2], x, y + 1, z[3], x, y + 1, z[3]);
      }
    }
    std::fputs("0\nENDSEC\n0\nEOF\n", out);
    m_bReady = std::fclose(out) == 0;
  }
  ~CFacesFile() {
    std::error_code ignored;
    if (!m_strFolder.empty()) std::filesystem::remove_all(m_strFolder, ignored);
  }
  bool m_bReady = false;

 private:
  std::string m_strFolder;
};

const CFacesFile& File() {
  static const CFacesFile file;
  return file;
}

struct SResult {
  double storeBytes = -1;
  double entities = 0;
  double faces = 0;
  double rssBytes = 0;
  double peakRssBytes = 0;
  double seconds = 0;
};

double ResidentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

template <class Reader>
SResult ReadInChild() {
  int pipeFds[2];
  SResult result;
  if (pipe(pipeFds) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    SResult measured;
    const auto start = std::chrono::steady_clock::now();
    const size_t before = mallinfo2().uordblks;
    auto store = std::make_shared<CGraphicalEntityStore>(0, false);
    {
      Reader reader(*store, "\\faces.dxf", 4096);
      if (reader.ReadDrawingFile() == 0) measured.faces = static_cast<double>(reader.GetEntityCount());
    }
    measured.storeBytes = static_cast<double>(mallinfo2().uordblks - before);
    measured.entities = static_cast<double>(store->GetCount());
    measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.rssBytes = ResidentBytes();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    measured.peakRssBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    const ssize_t written = write(pipeFds[1], &measured, sizeof measured);
    _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
  }
  close(pipeFds[1]);
  if (child > 0) {
    if (read(pipeFds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = SResult{};
    int status = 0;
    waitpid(child, &status, 0);
  }
  close(pipeFds[0]);
  return result;
}

template <class Reader>
void ReadFaces(benchmark::State& state) {
  if (!File().m_bReady) {
    state.SkipWithError("the drawing could not be written");
    return;
  }
  SResult result;
  for (auto _ : state) result = ReadInChild<Reader>();
  if (result.storeBytes < 0 || result.faces == 0) {
    state.SkipWithError("the drawing did not load");
    return;
  }
  state.counters["faces"] = result.faces;
  state.counters["entities"] = result.entities;
  state.counters["store_mb"] = result.storeBytes / 1e6;
  state.counters["bytes_per_face"] = result.storeBytes / result.faces;
  state.counters["rss_mb"] = result.rssBytes / 1e6;
  state.counters["peak_rss_mb"] = result.peakRssBytes / 1e6;
  state.counters["load_s"] = result.seconds;
}

void BM_FacesIntoStoreAsFaceGroups(benchmark::State& state) { ReadFaces<CKelvorDrawingDXFReader>(state); }
BENCHMARK(BM_FacesIntoStoreAsFaceGroups)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FacesIntoStoreAsPolylines(benchmark::State& state) { ReadFaces<CPolylineFacesReader>(state); }
BENCHMARK(BM_FacesIntoStoreAsPolylines)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
