// The DXF reader over any bytes a card or the office may deliver: each input is read as a file in
// 3D and in 2D mode, with callbacks that use what every record offers (text angles and positions,
// object-to-world conversions of points and arcs). A read ends with a code or success; the design
// memory budget ends where it began.

#include <cstdlib>
#include <fstream>
#include <string>

#include "NavigationEngineLib/dxf/DxfExtrude.h"
#include "NavigationEngineLib/dxf/DxfReader.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace Plimvar;

const char kInput[] = "\\scratch\\dxf\\input.dxf";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("dxf") + "/input.dxf";
  return path;
}

class CTouchingReader : public CDxfReader {
 public:
  using CDxfReader::CDxfReader;
  double m_dSum = 0;

 protected:
  void Touch(const CDxfPoint& p) { m_dSum += p.x + p.y + p.z; }
  void OnArc(const CDxfArcEntity& r, uint32_t&) override {
    CDxfPoint centre = r.m_centre, start = r.m_centre, end = r.m_centre;
    start.x += r.m_dRadius;
    end.y += r.m_dRadius;
    Touch(ArcObjectToWorld(centre, start, end, r.m_dExtrusion));
  }
  void OnArc2D(const CDxf2DArcEntity& r, uint32_t&) override {
    CDxfPoint centre(r.m_dCentre[0], r.m_dCentre[1], 0), start = centre, end = centre;
    Touch(ArcObjectToWorld2D(centre, start, end, r.m_dExtrusion));
  }
  void OnCircle(const CDxfCircleEntity& r, uint32_t&) override { Touch(ObjectToWorld(r.m_centre, r.m_dExtrusion)); }
  void OnLwPolyline(const CDxfLWPolylineEntity& r, uint32_t&) override {
    for (const auto& v : r.m_vecVertices) Touch(ObjectToWorld2D(v.x, v.y, r.m_dExtrusion));
  }
  void OnVertex(const CDxfPolylineVertex& r, uint32_t&) override { Touch(ObjectToWorld(r.m_location, r.m_dExtrusion)); }
  void OnText(const CDxfTextEntity& r, uint32_t&) override {
    m_dSum += r.GetRotation() + r.GetJustification();
    Touch(r.GetPosition());
    if (auto copy = r.Clone()) m_dSum += copy->GetRotation();
  }
  void OnBlockText(const CDxfTextEntity& r) override { m_dSum += r.GetRotation(); }
  void OnLayer(const CDxf_LAYER& r) override { m_dSum += r.m_nColour; }
};

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dxf/";
  for (const char* name : {"drawing-lf.dxf", "drawing-bin.dxf", "r12-lf.dxf", "r12-bin.dxf", "inserts-bin.dxf"}) {
    seeds.AddFile(name, folder + name);
  }
  // The drawing as each version saves it, with the group codes of the later versions.
  for (const char* version : {"R2000", "R2010", "R2013", "R2018"})
    for (const char* form : {"-lf.dxf", "-bin.dxf"}) {
      const std::string name = std::string("version-") + version + form;
      seeds.AddFile(name, folder + name);
    }
  seeds.Add("cr-comment",
            std::string("999\rhand\r0\rSECTION\r2\rENTITIES\r0\rTEXT\r72\r3\r10\r0\r11\r-1\r0\rENDSEC\r0\rEOF\r"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  for (int32_t flat = 0; flat <= 1; ++flat) {
    CTouchingReader reader(kInput, 4096, flat, 0);
    if (reader.ReadHeader() == 0) {
      reader.GetFirstEntityPoint();
      reader.ReadSections();
    }
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
