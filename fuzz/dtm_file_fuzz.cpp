// The DTM grid file reader over any text a storage card may hold: the header, then every
// elevation into the packed grid as the DTM engine reads them; a grid that loads answers its
// elevations. The design memory budget ends where it began.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/surface/DTMFileReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\dtm\\input.dtm";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("dtm") + "/input.dtm";
  return path;
}

std::string Grid(const std::string& rotation, int columns, int rows, const std::string& lineEnd) {
  std::string text = "DTM 1.0" + lineEnd + "Seed grid" + lineEnd + std::to_string(columns) + lineEnd +
                     std::to_string(rows) + lineEnd + "6700000.25" + lineEnd + "512000" + lineEnd + rotation + lineEnd +
                     "2.5" + lineEnd + "1" + lineEnd;
  for (int i = 0; i < columns * rows; ++i)
    text += (i % 7 == 3 ? std::string() : " " + std::to_string(100 + 0.125 * i)) + lineEnd;
  return text;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("grid-crlf", Grid("0", 4, 3, "\r\n"));
  seeds.Add("grid-lf-rotated", Grid("-2.5", 5, 5, "\n"));
  seeds.Add("grid-cr", Grid("7.1e-1", 2, 2, "\r"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  {
    CDTMFileReader reader(kInput);
    std::unique_ptr<CPackedElevationGrid> grid;
    if (reader.Open() && reader.ReadHeader()) {
      double z = 0;
      // One point a call, and at most the header's million points.
      for (int step = 0; step <= 1000001; ++step)
        if (reader.ReadNextElevation(grid, z)) break;
      if (grid != nullptr)
        for (uint32_t i = 0; i < grid->GetPointCount(); ++i)
          if (grid->HasValue(i) != (grid->GetElevation(i) != 1e308)) std::abort();
    }
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
