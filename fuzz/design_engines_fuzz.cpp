// The TIN, DTM and road navigation engines over any file a storage card may hold: the same
// input is loaded by each engine as its own kind, and an engine that loads answers elevations,
// sections and its plan view at points around its reference point, and the road its offsets,
// stations and section geometry. Whatever loads or fails, the design memory budget ends where
// it began.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/engines/DTMNavigationEngine.h"
#include "NavigationEngineLib/engines/RoadNavigationEngine.h"
#include "NavigationEngineLib/engines/TINNavigationEngine.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/SDR33Writer.h"
#include "NavigationEngineLib/testing/TINFileBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\engines\\input.design";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("engines") + "/input.design";
  return path;
}

void Exercise(CNavigationEngine& engine) {
  if (engine.LoadDesign(kInput) != 0) return;
  engine.SelectGuidanceString(1);
  // A load that never ends is a fault; each engine finishes within its file's records.
  for (int call = 0; call < 100000 && !engine.m_bLoaded; ++call)
    if (!engine.ContinueLoading()) return;
  if (!engine.m_bLoaded) std::abort();
  C3DCoord reference;
  if (!engine.GetReferencePoint(reference) || reference.x == 1e308 || reference.y == 1e308) reference = {0, 0, 0};
  std::shared_ptr<CPlanViewDesignEntities> entities;
  bool failed = false;
  engine.CreatePlanViewEntities(entities, failed);
  engine.CreateFeatureEntities(-0.25, 30);
  const std::shared_ptr<CDesignLocationHandle> handle = engine.CreateLocationHandle();
  for (double dx : {-40.0, -1.5, 0.0, 2.25, 90.0})
    for (double dy : {-3.0, 0.0, 0.5, 60.0}) {
      const C3DCoord point{reference.x + dx, reference.y + dy, reference.z};
      engine.GetDesignElevation(point, handle.get());
      engine.GetDesignAzimuth(point, handle.get());
      CBladePointSet blade;
      blade.m_pPoints[0] = blade.m_pPoints[1] = blade.m_pPoints[2] = &point;
      blade.m_pHandles[0] = blade.m_pHandles[1] = blade.m_pHandles[2] = handle.get();
      double azimuth = 0;
      engine.GetHorizontalOffset(blade, azimuth);
      engine.GetStationingAndOffset(point, handle.get(), 1);
      CSectionDesignEntities section;
      section.m_dDirection = dx + dy;
      section.m_Centre = point;
      engine.BuildCrossSection(section, point, handle.get(), 25);
      C3DCoord ahead, beside;
      engine.GetDesignPointsAround(point, handle.get(), dx, ahead, beside, 2, dy > 0);
      engine.SetGuidancePoint(point);
      CRoadSectionGeometry geometry;
      std::vector<double> breaks;
      const C3DCoord right{point.x + 3, point.y + 1, point.z};
      engine.GetRoadSectionGeometry(geometry, point, right, 1, breaks, true);
    }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("tin", TINTesting::TINFileBytes(TINTesting::MakeGrid(4, 3, 10), 512000, 6700000));
  std::string dtm = "DTM 1.0\r\nSeed\r\n4\r\n3\r\n6700000\r\n512000\r\n0.3\r\n2.5\r\n2\r\n";
  for (int i = 0; i < 12; ++i) dtm += (i == 5 ? std::string() : std::to_string(100 + 0.25 * i)) + "\r\n";
  seeds.Add("dtm", dtm);
  CSDR33Writer road;
  road.Header()
      .RoadHeader("R1")
      .Start(0, 0, 5000, 5000)
      .Straight(0, 100)
      .ArcRadiusLength(50, 200)
      .VerticalStart(0, 100)
      .VerticalPoint(150, 101)
      .TemplateHeader("T")
      .ElementByGrade(CSDR33Writer::Grade(-2), 3.5, 0, '0', '0', "L|edge")
      .SideSlopeDitch(CSDR33Writer::Grade(50), CSDR33Writer::Grade(50), 0.5)
      .Apply(0, "T", "T");
  seeds.Add("road", road.Text());
  // The training sample site's surface and road, as the program places them.
  for (const char* name : {"sample-mound.VQY", "sample-road.SDR"})
    seeds.AddFile(name, std::string(QUENRIX_SAMPLE_SITE_DIR) + "/" + name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  {
    CTINNavigationEngine tin;
    Exercise(tin);
  }
  {
    CDTMNavigationEngine dtm;
    Exercise(dtm);
  }
  {
    CRoadNavigationEngine road("Master Alignment", 0.01, 5);
    Exercise(road);
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
