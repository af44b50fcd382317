// The program's DXF reader over any bytes a card or the office may deliver: each input is read
// into an entity store, as the plan view's drawing backdrop and the design memory estimate read
// it. The store holds exactly the entities the reader made, and the design memory budget ends
// where it began.

#include <cstdlib>
#include <fstream>
#include <string>

#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\dxfstore\\input.dxf";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("dxfstore") + "/input.dxf";
  return path;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dxf/";
  for (const char* name : {"site-plan.dxf", "inserts-bin.dxf", "polylines-bin.dxf"}) seeds.AddFile(name, folder + name);
  seeds.AddFile("sample-site.dxf", std::string(QUENRIX_SAMPLE_SITE_DIR) + "/sample-site.dxf");
  seeds.Add("outside-the-space", std::string("0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n"
                                             "11\n1e7\n21\n0\n0\nTEXT\n10\n5\n20\n5\n40\n1e300\n1\nx\n0\nENDSEC\n"
                                             "0\nEOF\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  for (int units = 1; units <= 2; ++units) {
    CGraphicalEntityStore store(0, false);
    Plimvar::CKelvorDrawingDXFReader reader(store, kInput, 4096);
    reader.SetDistanceUnits(units);
    reader.SetExpansionBudget(100000);  // nested inserts end the read quickly
    reader.ReadDrawingFile();
    if (store.GetCount() != reader.GetEntityCount()) std::abort();
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
