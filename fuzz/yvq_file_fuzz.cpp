// YVQ plane design files over any text a storage card may hold: the reader, then a design that
// reads is loaded into its plane engine and asked for elevations, offsets, the plan view and
// sections at points around it, and written back and read again.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "NavigationEngineLib/engines/PlaneDesignNavigationEngine.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The target names its files in this backslash form for the reader, writer and engine, while the
// raw input bytes are stored through the host path below. Both forms must lead to the same file.
const char kInput[] = "\\scratch\\yvq\\input.yvq";
const char kRewritten[] = "\\scratch\\yvq\\rewritten.yvq";

// The static makes the scratch folder once per process, so successive inputs reuse one file and
// each run has to truncate it.
const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("yvq") + "/input.yvq";
  return path;
}

// Both dual slope types, by azimuth and by points, end in the last return, as does any type value
// not tested above it.
std::unique_ptr<CPlaneDesignNavigationEngine> EngineFor(int type) {
  if (type == ePlaneConstantElevation) return std::make_unique<CConstantElevationNavigationEngine>();
  if (type == ePlaneEmptyDesign) return std::make_unique<CEmptyDesignNavigationEngine>();
  return std::make_unique<CDualSlopeNavigationEngine>("Master Alignment");
}

void Exercise(CPlaneDesignNavigationEngine& engine) {
  C3DCoord reference;
  engine.GetReferencePoint(reference);
  // A design without a reference point is probed around the origin instead. Only x is tested for
  // the marker.
  if (reference.x == kNoValue) reference = {0, 0, 0};
  std::shared_ptr<CPlanViewDesignEntities> entities;
  bool failed = false;
  engine.CreatePlanViewEntities(entities, failed);
  engine.SelectGuidanceString(5);
  // One handle serves all 20 points (five dx by four dy) and is not reset between them, so a query
  // may meet what an earlier, distant point left in it.
  CDesignLocationHandle handle;
  for (double dx : {-100.0, -0.5, 0.0, 3.25, 60000.0})
    for (double dy : {-7.0, 0.0, 0.5, 200.0}) {
      const C3DCoord point{reference.x + dx, reference.y + dy, 0};
      engine.GetDesignElevation(point, &handle);
      CBladePointSet blade;
      // All three blade points share the address of the loop's local point, so the blade must not
      // be used after this pass.
      blade.m_pPoints[0] = blade.m_pPoints[1] = blade.m_pPoints[2] = &point;
      double azimuth = 0;
      engine.GetHorizontalOffset(blade, azimuth);
      engine.GetStationingAndOffset(point, &handle, 1);
      CSectionDesignEntities section;
      // The offset doubles as the section direction, which also tries negative and very large
      // angles such as 60000.
      section.m_dDirection = dx;
      section.m_Centre = point;
      engine.BuildCrossSection(section, point, &handle, 25);
    }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string folder = fuzz::ScratchFolder("yvq-seeds");
  const CYVQFileWriter writer;
  // The design is taken by value: the three vertices go into the copy, so slope is still without
  // them when points is copied from it below.
  const auto add = [&](const char* name, CPlaneDesign design) {
    for (auto [e, n] : {std::pair{500000.0, 6000000.0}, {500100.5, 6000000.0}, {500050.0, 6000080.25}})
      design.AppendVertex(e, n);
    // Must equal the number of vertices appended above.
    design.m_nBoundaryVertexCount = 3;
    if (writer.WriteYVQDesign(&design, std::string("\\scratch\\yvq-seeds\\") + name))
      seeds.AddFile(name, folder + "/" + name);
  };
  CPlaneDesign level(ePlaneConstantElevation);
  level.m_dElevation = 101.5;
  add("level.yvq", level);
  CPlaneDesign slope(ePlaneDualSlopeByAzimuth);
  slope.m_dOriginNorthing = 6000010;
  slope.m_dOriginEasting = 500020;
  slope.m_dOriginElevation = 40;
  slope.m_dAzimuth = 1.1;
  slope.m_dMainfallAngle = 0.02;
  slope.m_dLeftAngle = -0.01;
  slope.m_dRightAngle = 0.03;
  add("slope.yvq", slope);
  seeds.AddFile("sample-plane.YVQ", std::string(QUENRIX_SAMPLE_SITE_DIR) + "/sample-plane.YVQ");
  CPlaneDesign points = slope;
  points.m_nType = ePlaneDualSlopeByPoints;
  points.m_dSecondNorthing = 6000040;
  points.m_dSecondEasting = 500090;
  points.m_dSecondElevation = 41;
  add("points.yvq", points);
  add("empty.yvq", CPlaneDesign(ePlaneEmptyDesign));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // reader opens the file.
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  const std::unique_ptr<CPlaneDesign> design = ReadYVQDesign(kInput);
  if (design == nullptr) return 0;
  std::unique_ptr<CPlaneDesignNavigationEngine> engine = EngineFor(design->m_nType);
  // The engine reads the file again by itself. Whatever the reader accepted must load with result
  // 0 and finish in a single ContinueLoading call.
  if (engine->LoadDesign(kInput) != 0 || !engine->ContinueLoading()) std::abort();
  Exercise(*engine);
  // Written back and read again (rounding to ten decimals may carry a value past a limit, so a
  // refused read is no fault here).
  if (CYVQFileWriter().WriteYVQDesign(design.get(), kRewritten)) ReadYVQDesign(kRewritten);
  return 0;
}
