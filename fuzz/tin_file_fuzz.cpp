// The TIN file reader over any bytes a storage card may hold: the header, the vertex table and
// every triangle step, as the TIN engine drives them; a surface that loads answers walks to a
// few targets and heights along a line. The design memory budget ends where it began.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/surface/TINFileReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\tin\\input.tin";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("tin") + "/input.tin";
  return path;
}

void Query(const CTINModel& model) {
  CTINDesignLocationHandle handle;
  if (model.GetTriangleCount() == 0) return;
  handle.m_nTriangleIndex = static_cast<uint32_t>(7 % model.GetTriangleCount());
  const CWorldRect& extents = model.GetExtents();
  const double targets[][2] = {
      {extents.m_dMinX, extents.m_dMinY},
      {extents.GetCentreX(), extents.GetCentreY()},
      {extents.m_dMaxX + 5, extents.m_dMaxY},
      {extents.m_dMinX + 0.3 * extents.GetWidth(), extents.m_dMaxY - 0.2 * extents.GetHeight()}};
  for (const auto& target : targets) {
    const uint32_t triangle = model.Locate(handle, target[0], target[1]);
    if (triangle == CTINModel::kNoTriangle) continue;
    std::vector<C3DCoord> points;
    model.DesignElevations(triangle, target[0], target[1], extents.m_dMaxX, extents.m_dMinY, points);
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/surface/";
  for (const char* name :
       {"delaunay-c4-v4-n2-t2.tin", "delaunay-c4-v8-n2-t4.tin", "delaunay-c8-v4-n4-t2.tin", "delaunay-c8-v8-n4-t4.tin"})
    seeds.AddFile(name, folder + name);
  seeds.AddFile("sample-mound.VQY", std::string(QUENRIX_SAMPLE_SITE_DIR) + "/sample-mound.VQY");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  {
    CTINFileReader reader;
    if (reader.ReadHeader(kInput)) {
      auto model = std::make_unique<CTINModel>();
      reader.SetModelExtents(*model);
      if (reader.ReadVertices(*model)) {
        // Every step adds at most one triangle, so the count bounds the calls.
        for (uint64_t step = 0; step <= uint64_t{reader.GetTriangleCount()} + 1; ++step)
          if (reader.ReadNextTriangle(*model)) break;
        if (!reader.HasError()) Query(*model);
      }
    }
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
