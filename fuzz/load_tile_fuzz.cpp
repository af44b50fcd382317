// LoadTile over any bytes a paged design's container may hold: the stream is loaded twice, as two
// neighbouring tiles, stitched both ways, walked across, and the first is dropped as the engine
// drops a tile. The design memory budget ends where it began.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/surface/PagedTINModel.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Walks(const CPagedTINModel& tile, CTINDesignLocationHandle& handle) {
  handle.m_pCurrent = tile.GetRandomTriangle(3);
  if (handle.m_pCurrent == nullptr) return;
  const CWorldRect& extents = tile.GetExtents();
  const double targets[][2] = {{extents.m_dMinX, extents.m_dMinY},
                               {extents.GetCentreX(), extents.GetCentreY()},
                               {extents.m_dMaxX + 40, extents.m_dMaxY},
                               {extents.m_dMinX - 10, extents.GetCentreY()}};
  for (const auto& target : targets) {
    if (handle.m_pCurrent == nullptr) break;
    const CTINTriangle* triangle = handle.m_pCurrent->GetOwner()->Walk(handle, target[0], target[1]);
    if (triangle == nullptr) continue;
    GetHandleNormal(handle);
    std::vector<C3DCoord> points;
    tile.DesignElevations(triangle, target[0], target[1], extents.m_dMaxX, extents.m_dMinY, points);
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/surface/";
  for (const char* name : {"tiles-convex/1X1X0.ZRV", "tiles-convex/0X0X0.ZRV", "tiles-hole/2X2X2.ZRV"})
    seeds.AddFile(std::string(name).substr(std::string(name).find('/') + 1), folder + name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    const std::atomic<bool> stop{false};
    CSharedTileOrigin origin;
    CPagedTINModel west, east;
    CByteStream first(data, size), second(data, size);
    const int loaded = LoadTile(west, first, origin, stop);
    if (LoadTile(east, second, origin, stop) != loaded) std::abort();
    if (loaded == eTileLoaded) {
      CPagedTINModel* const westSides[4] = {nullptr, nullptr, &east, nullptr};
      CPagedTINModel* const eastSides[4] = {&west, nullptr, nullptr, nullptr};
      StitchNeighbours(east, eastSides);
      StitchNeighbours(west, westSides);
      CTINDesignLocationHandle handle;
      Walks(west, handle);
      ForgetTile(east, west);
      MoveOffDepartingTile(handle, west);
      ReleaseTile(west);
      Walks(east, handle);
    }
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
