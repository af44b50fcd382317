// Linework and avoidance zones.
//
// ReadContainer: a flat linework container of 400 tiles, about 100 MB, read tile by tile into
// vector entity stores as the linework reader thread reads them (polylines of 20 vertices with
// elevations and stations, and lines); the goal is at least 50 MB/s on one core.
//
// UpdateZoneStates: a set of 10,000 zones (5,000 polygons, 5,000 underground-service lines of
// 8 segments) on a 2 km square; for each machine position the zones near it are queried and
// updated as the zone module does (window: the blade grown by 3 W + B + 1 m). The goal is under
// 1 ms a position.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/linework/LWKReader.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "SharedLib/position/MachinePosition.h"
#include "host/file/SystemRoot.h"

namespace {

// Twenty tiles a side make the 400 tiles. At 560 polylines a tile, each with one line beside it,
// that is 1,120 records a tile and 448,000 in the container.
constexpr int kTilesPerSide = 20;
constexpr int kPolylinesPerTile = 560;

// Draws come from the caller's generator in a fixed order, so a tile's content depends on the
// tiles made before it.
std::vector<uint8_t> TileStream(int tx, int ty, std::mt19937& random) {
  std::uniform_int_distribution<int32_t> where(0, 400000), step(-2000, 2000);
  lwk::CStream s(5, 1000, 2000);
  for (int i = 0; i < kPolylinesPerTile; ++i) {
    std::vector<lwk::CVertex> vertices(20);
    // A tile spans 400,000 units, so tile 2 starts at x = 800,000. The 20 steps of up to 2,000 can
    // carry a polyline 40,000 units past the tile's edge.
    CIntegerPoint p{tx * 400000 + where(random), ty * 400000 + where(random)};
    for (size_t v = 0; v < vertices.size(); ++v) {
      p = {p.x + step(random), p.y + step(random)};
      vertices[v].m_point = p;
      vertices[v].m_nElevation = 100000 + int32_t(v);
      vertices[v].m_dStation = double(v);
    }
    // The index is cast to 16 bits, so it stays distinct within a tile only up to 65,536
    // polylines; it repeats from tile to tile.
    s.Polyline(vertices, lwk::kElevations | lwk::kStations | lwk::kIdentifier, uint16_t(i));
    s.Line(vertices[0], vertices[1]);
  }
  return s.End().Get();
}

class CBenchContainer {
 public:
  CBenchContainer() {
    // mkdtemp writes the final name into this array, so it has to be writable. On failure the
    // folder name stays empty and the destructor removes nothing.
    char folder[] = "/tmp/quenrix-linework-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    m_strFolder = folder;
    host::SetSystemRoot(m_strFolder);
    // The fixed seed gives the same container on every run, which keeps the figures comparable.
    std::mt19937 random(3);
    lwk::CContainer container(lwk::ContainerHeader(6, 0, 0, 40, 1));
    for (int y = 0; y < kTilesPerSide; ++y)
      for (int x = 0; x < kTilesPerSide; ++x)
        container.Page(std::to_string(x) + "X" + std::to_string(y) + ".LWK", TileStream(x, y, random));
    const std::string bytes = container.Flat();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a reader opens it.
    std::ofstream(m_strFolder + "/tiles.jxl", std::ios::binary).write(bytes.data(), long(bytes.size()));
    m_nBytes = bytes.size();
  }
  ~CBenchContainer() {
    std::error_code ignored;
    if (!m_strFolder.empty()) std::filesystem::remove_all(m_strFolder, ignored);
  }
  size_t m_nBytes = 0;

 private:
  std::string m_strFolder;
};

void ReadContainer(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the container is built once, outside the timed loop, and removed at program
  // exit.
  static CBenchContainer files;
  size_t entities = 0;
  for (auto _ : state) {
    int code = 0;
    CStoragePtr storage(OpenStorageFile("\\tiles.jxl", &code, false));
    if (!storage || !storage->BeginIndex()) {
      state.SkipWithError("the container does not open");
      return;
    }
    // The index is read to its end and closed before the first tile is opened.
    std::vector<CPageKey> keys;
    CPageKey key;
    while (storage->NextIndexEntry(&key)) keys.push_back(key);
    storage->EndIndex();
    // Reset on each pass, so the counter shows one pass's entities and not a running sum.
    entities = 0;
    for (const CPageKey& tile : keys) {
      std::unique_ptr<CSimpleStream> stream(OpenStorageStream(tile, storage.get(), &code));
      // A fresh store for each tile keeps only one tile's entities in memory; freeing them is part
      // of the measured time.
      CGraphicalEntityStore store(6, true);
      CLWKReader reader(store);
      if (!stream || reader.ReadLinework(*stream, {}) != LWKReadError::eNoError) {
        state.SkipWithError("a tile does not read");
        return;
      }
      entities += store.GetCount();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files.m_nBytes));
  state.counters["entities"] = double(entities);
  state.counters["MB"] = double(files.m_nBytes) / 1e6;
}
// At the goal of 50 MB/s one pass over about 100 MB takes some 2 s, hence the longer minimum time.
BENCHMARK(ReadContainer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct CZoneSite {
  CZoneSite() : m_set(CIntegerSpace(1000, 2000), 0) {
    SetAvoidanceDistanceSource([] { return CAvoidanceDistances{5, 1}; });
    std::mt19937 random(5);
    std::uniform_real_distribution<double> where(0, 2000), size(2, 15);
    // Integer units are tenths of a millimetre: 2 m becomes 20,000, and the square's far side
    // 20,000,000, well inside 32 bits.
    const auto U = [](double metres) { return static_cast<int32_t>(metres * 10000); };
    for (int i = 0; i < 5000; ++i) {
      const double x = where(random), y = where(random), s = size(random);
      auto* polygon = static_cast<CPolygonEntity*>(CreateLineworkEntity(eLineworkPolygon, 0, false));
      // The first corner is repeated at the end to close the ring.
      for (auto [px, py] : {std::pair{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}})
        polygon->AddPoint({U(px), U(py)});
      // The extent is brought up to date once the points are in and before the zone is built from
      // the polygon.
      polygon->UpdateExtent();
      m_set.AddZone(new CAvoidanceZoneEntity_2DPolygon(i, polygon, m_set.GetIntegerSpace()));
      CGraphicalEntity::Release(polygon);
    }
    for (int i = 0; i < 5000; ++i) {
      auto* zone = new CAvoidanceZoneEntity_UndergroundServices3DLine(5000 + i, m_set.GetIntegerSpace(), 0.3);
      double x = where(random), y = where(random);
      for (int k = 0; k < 8; ++k) {
        CGraphicalEntity* segment = CreateLineworkEntity(eLineworkLine, kLineworkHasElevations, false);
        // Each segment starts where the last one ended, so a line runs 40 m by 16 m in all.
        static_cast<CLineEntity*>(segment)->SetEnds({U(x), U(y)}, {U(x + 5), U(y + 2)});
        *segment->GetElevations() = {-15000, -15000};
        segment->UpdateExtent();
        zone->AddSegment(segment);
        CGraphicalEntity::Release(segment);
        x += 5;
        y += 2;
      }
      m_set.AddZone(zone);
    }
    for (int i = 0; i < 256; ++i) {
      CMachinePosition position(0);
      // Positions are in world metres and so include the space's origin of 1000, 2000, which the
      // zones' integer coordinates leave out.
      const double x = 1000 + where(random), y = 2000 + where(random);
      position.LeftPosition = {x, y, 0};
      position.RightPosition = {x + 3, y, 0};
      position.MachOrientation = 0.5;
      m_vecPositions.push_back(position);
    }
  }
  CAvoidanceZoneEntities m_set;
  std::vector<CMachinePosition> m_vecPositions;
};

void UpdateZoneStates(benchmark::State& state) {
  static CZoneSite site;
  size_t i = 0, updated = 0;
  // Repeats the distances 5 and 1 given to the distance source in CZoneSite; change them together.
  // The result is 17 m.
  const double reach = 1 + 3 * 5 + 1;  // B + 3 W + 1 m
  for (auto _ : state) {
    const CMachinePosition& position = site.m_vecPositions[i++ % site.m_vecPositions.size()];
    // Held over the query and all the updates. The iterator is declared later, so it is destroyed
    // before the lock is released.
    std::lock_guard<CCriticalSection> guard(site.m_set.GetLock());
    const CIntegerSpace& space = site.m_set.GetIntegerSpace();
    // The corners rely on the right end having the larger x. A blade from x = 1500 to 1503 at y =
    // 2500 gives 1483 to 1520 by 2483 to 2517.
    CIntegerRect window = CIntegerRect::FromCorners(
        space.WorldToInteger(position.LeftPosition.x - reach, position.LeftPosition.y - reach),
        space.WorldToInteger(position.RightPosition.x + reach, position.RightPosition.y + reach));
    std::unique_ptr<CSpatialIterator<CAvoidanceZoneEntity>> it(site.m_set.QueryZones(window));
    CAvoidanceZoneEntity* zone = nullptr;
    while (it->Next(zone)) {
      zone->UpdateState(position, window);
      ++updated;
    }
  }
  state.counters["zones/position"] = double(updated) / double(state.iterations());
}
BENCHMARK(UpdateZoneStates)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
