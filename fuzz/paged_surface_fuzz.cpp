// A paged surface design through its engine: the input holds up to four page streams, placed on a
// 2 x 2 block of the design's grid, and a script of loads and unloads of those pages, each followed
// by elevation queries and a section across the block. Pages load as the paging thread loads
// them, are stitched to the neighbours present, and are unloaded as the paging manager unloads
// them; no query may read a page that has gone. The design memory budget ends where it began.
//
// Input: a byte N (pages, 1..4), then N times a 16-bit little-endian length and that many bytes
// of page stream; what follows is the script, one byte a step: bits 0..1 the page (0 (1,1),
// 1 (2,1), 2 (1,2), 3 (2,2)), bit 2 unload instead of load, bits 3..7 where the queries go.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int32_t kOriginE = 512000, kOriginN = 6700000;  // the tile fixtures' grid of 100 m pages
constexpr int kPlaces[4][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};

std::string PageName(int x, int y) { return std::to_string(x) + "X" + std::to_string(y) + "X0.ZRV"; }

std::vector<uint8_t> IndexBytes() {
  CContainerBytes b;
  b.Text("VKQINDEX").Byte(1).Byte(4).I32(kOriginE).I32(kOriginN).U16(100).U16(1);
  b.Byte(0).U16(0).U16(0).Name("Design");
  b.U16(0);
  return b.Get();
}

std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/surface/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A seed: the pages, then the script.
std::vector<uint8_t> Seed(const std::vector<std::vector<uint8_t>>& pages, const std::vector<uint8_t>& script) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(pages.size())};
  for (const std::vector<uint8_t>& page : pages) {
    bytes.push_back(static_cast<uint8_t>(page.size() & 0xFF));
    bytes.push_back(static_cast<uint8_t>(page.size() >> 8));
    bytes.insert(bytes.end(), page.begin(), page.end());
  }
  bytes.insert(bytes.end(), script.begin(), script.end());
  return bytes;
}

void Queries(CZJWNavigationEngine& engine, CDesignLocationHandle* handle, uint8_t where) {
  const double x = kOriginE + 100 + (where & 7) * 25.0, y = kOriginN + 100 + (where >> 3 & 3) * 40.0;
  engine.GetDesignElevation(C3DCoord{x, y, 0}, handle);
  engine.GetDesignElevation(C3DCoord{x + 61, y + 17, 0}, handle);
  CSectionDesignEntities section;
  section.m_dDirection = 0.3 + where * 0.1;
  engine.BuildCrossSection(section, C3DCoord{x, y, 0}, handle, 80);
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  std::vector<std::vector<uint8_t>> pages;
  for (const auto& place : kPlaces) pages.push_back(Fixture("tiles-convex/" + PageName(place[0], place[1])));
  // All four loaded, one unloaded and loaded again, then all unloaded.
  seeds.Add("block", Seed(pages, {0x00, 0x09, 0x12, 0x1B, 0x24, 0x00, 0x2D, 0x36, 0x3F, 0x04}));
  // The pages cut at (0,1), (1,1) and (0,2), placed at (1,1), (2,1) and (1,2), the first with an
  // east list that names one triangle for every entry: side lists that pair several triangles of
  // its east neighbour with one of its own, which rings them together as copies of one triangle.
  // Unloading the east neighbour then moved an edge of the first page onto another of the
  // neighbour's triangles, freed with it, and the next unload read it.
  std::vector<uint8_t> damaged = Fixture("tiles-convex/" + PageName(0, 1));
  const auto at16 = [&damaged](size_t at) { return size_t(damaged[at] | damaged[at + 1] << 8); };
  const size_t lists = 34 + 20 * at16(12) + 8 * at16(14) + 6 * at16(16);
  const size_t east = lists + 2 * at16(18) + 2 * at16(20);
  for (size_t k = 1; k < at16(22); ++k) {
    damaged[east + 2 * k] = damaged[east];
    damaged[east + 2 * k + 1] = damaged[east + 1];
  }
  seeds.Add("east-list-one-triangle",
            Seed({damaged, Fixture("tiles-convex/" + PageName(1, 1)), Fixture("tiles-convex/" + PageName(0, 2))},
                 {0x01, 0x00, 0x02, 0x05, 0x06, 0x04}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  {
    const size_t count = std::min<size_t>(data[0], 4);
    size_t at = 1;
    lwk::CContainer container(IndexBytes());
    for (size_t page = 0; page < count && at + 2 <= size; ++page) {
      const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
      at += 2;
      container.Page(PageName(kPlaces[page][0], kPlaces[page][1]), std::vector<uint8_t>(data + at, data + at + length));
      at += length;
    }
    const std::string folder = fuzz::ScratchFolder("paged");
    const std::string flat = container.Flat();
    std::ofstream(folder + "/design.zjw", std::ios::binary).write(flat.data(), static_cast<long>(flat.size()));

    CZJWNavigationEngine engine;
    if (engine.LoadDesign("\\scratch\\paged\\design.zjw") == 0) {
      while (!engine.m_bLoaded && engine.ContinueLoading()) {
      }
    }
    if (engine.m_bLoaded && engine.GetScheme()) {
      auto handle = engine.CreateLocationHandle();
      const std::atomic<bool> stop{false};
      for (size_t step = at; step < size && step < at + 64; ++step) {
        const uint8_t op = data[step];
        const CPageKey key{static_cast<int16_t>(kPlaces[op & 3][0]), static_cast<int16_t>(kPlaces[op & 3][1]), 0,
                           ePageSurfaceTile, 0};
        if ((op & 4) != 0) {
          engine.OnPagedEntry(engine.GetScheme()->CreateUnloadEntry(key));
        } else if (auto entry = engine.GetScheme()->LoadPage(key, stop)) {
          engine.OnPagedEntry(entry);
        }
        Queries(engine, handle.get(), static_cast<uint8_t>(op >> 3));
      }
    }
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
