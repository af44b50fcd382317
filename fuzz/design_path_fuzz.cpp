// A design path as a load request names it: one the processor accepts must map onto the host
// disk below the data folder, whatever separators, drive letters, cases or ".." it holds.

#include <cstdlib>
#include <string>

#include "NavigationEngineLib/processor/DesignPath.h"
#include "fuzz/FuzzSupport.h"
#include "host/file/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = "\\JXData";
  const std::string path(reinterpret_cast<const char*>(data), size);
  std::string confined;
  if (!ConfineDesignPath(root, path, &confined)) return 0;
  const std::string base = host::MapPath(root) + "/";
  const std::string mapped = host::MapPath(confined);
  if (mapped.compare(0, base.size(), base) != 0 || mapped.size() == base.size()) std::abort();
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("design", "\\JXData\\Designs\\site\\design.vqy");
  seeds.Add("drive_and_slashes", "x:/jxdata/Designs/a.dxf");
  seeds.Add("climbing", "\\JXData\\..\\etc\\passwd");
  seeds.Add("root_only", "\\JXData\\");
}
