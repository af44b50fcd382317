// The drawing backdrop reader over any bytes a storage card may hold as "site.dxf" or a design
// folder's "background.dxf": the reader thread's read and report, run on the fuzzer's thread. A
// record comes back for every read (none is stopped here); it holds a store exactly when the read
// succeeded, every entity of it lies in the record's integer space, and the design memory budget
// ends where it began once the record is gone.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "NavigationEngineLib/backdrops/DXFEntities.h"
#include "NavigationEngineLib/backdrops/DXFFileReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\dxfbackdrop\\input.dxf";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("dxfbackdrop") + "/input.dxf";
  return path;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.AddFile("backdrop.dxf", std::string(QUENRIX_TESTDATA_DIR) + "/backdrops/backdrop.dxf");
  seeds.AddFile("site-plan.dxf", std::string(QUENRIX_TESTDATA_DIR) + "/dxf/site-plan.dxf");
  seeds.AddFile("sample-site.dxf", std::string(QUENRIX_SAMPLE_SITE_DIR) + "/sample-site.dxf");
  seeds.Add("not-finite", std::string("0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n5\n20\n5\n0\nLINE\n10\nnan\n20\n0\n"
                                      "11\ninf\n21\n1e400\n0\nENDSEC\n0\nEOF\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  for (int kind : {CDXFEntities::kGlobal, CDXFEntities::kLocal}) {
    int boxes = 0;
    CDXFFileReader reader({kInput}, kind,
                          [&](const std::string&, const std::string&, const std::string&, LONG) { ++boxes; });
    std::shared_ptr<const CDXFEntities> record = reader.ReadFiles();
    if (!record || record->m_nKind != kind) std::abort();
    if (record->IsLoaded() == (boxes != 0)) std::abort();  // a box exactly for a failed read
    if (record->IsLoaded()) {
      const CIntegerSpace& space = record->m_space;
      std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(
          record->m_pStore->Query(CIntegerRect::FromCentre({0, 0}, 2147483647)));
      for (CGraphicalEntity* e = nullptr; it->Next(e);) {
        for (const CIntegerPoint& p : e->GetPoints()) {
          double x = 0, y = 0;
          space.IntegerToWorld(p, &x, &y);
          if (!space.ContainsWorldPoint(x, y)) std::abort();
        }
      }
    }
  }
  if (CDesignMemoryBudget::GetUsed() != before) std::abort();
  return 0;
}
