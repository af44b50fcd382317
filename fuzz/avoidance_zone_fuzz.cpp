// Avoidance-zone files as the zone reader takes them from the card. The first input byte picks
// the form: bit 0 clear, the rest is the avoidance stream of a "*.avoid.jxl" file (bit 1: the
// file holds underground services of radius 0.5 m); bit 0 set, the rest is a "*.avoid.dxf"
// drawing. What loads is built into zones, which must then answer a machine position, move to
// another integer space and be cleared.

#include <cstdlib>
#include <fstream>
#include <string>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaders.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "SharedLib/position/MachinePosition.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\avoidance\\input.avoid.dxf";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("avoidance") + "/input.avoid.dxf";
  return path;
}

std::vector<uint8_t> Seed(uint8_t mode, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> seed(1 + body.size());
  seed[0] = mode;
  std::copy(body.begin(), body.end(), seed.begin() + 1);
  return seed;
}

lwk::CVertex V(int32_t x, int32_t y, int32_t z = 0) {
  lwk::CVertex v;
  v.m_point = {x, y};
  v.m_nElevation = z;
  return v;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  lwk::CStream zones(5, 100, 200);
  zones.Polygon({V(0, 0), V(50000, 0), V(50000, 50000), V(0, 0)});
  zones.Polyline({V(0, 0, -10000), V(90000, 0, -10000), V(90000, 90000, -5000)}, lwk::kElevations | lwk::kIdentifier,
                 3);
  zones.Line(V(0, 0, -1), V(1, 1, -1), lwk::kElevations | lwk::kIdentifier, 3).End();
  seeds.Add("jxl-services", Seed(2, zones.Get()));
  seeds.Add("jxl-polygons-only", Seed(0, zones.Get()));
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/avoidance/";
  for (const char* name : {"zones.avoid.dxf", "line.avoid.dxf", "arc.avoid.dxf"}) {
    std::ifstream in(folder + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    seeds.Add(name, Seed(1, std::vector<uint8_t>(text.begin(), text.end())));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CAvoidanceZoneEntities set(CIntegerSpace(), 0);
  int32_t counter = 0;
  if (data[0] & 1) {
    std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<long>(size - 1));
    LoadDxfZones(kInput, set, counter, 1, nullptr, nullptr, nullptr);
  } else {
    const bool services = (data[0] & 2) != 0;
    CGraphicalEntityStore store(5, false);
    CAvoidanceZoneLWKReader reader(store, services);
    CByteStream stream(data + 1, size - 1);
    if (reader.ReadLinework(stream, {}) == LWKReadError::eNoError && set.MoveToIntegerSpace(reader.GetIntegerSpace()))
      BuildZones(set, store, counter, services ? 0.5 : 0, true, true);
  }
  CMachinePosition position(0);
  position.LeftPosition = {101, 201, -0.5};
  position.RightPosition = {103, 201, -0.5};
  position.MachOrientation = 1;
  const CIntegerRect window = CIntegerRect::FromCentre(set.GetIntegerSpace().WorldToInteger(102, 201), 500000);
  std::unique_ptr<CSpatialIterator<CAvoidanceZoneEntity>> it(set.QueryZones(window));
  CAvoidanceZoneEntity* zone = nullptr;
  while (it->Next(zone)) {
    zone->UpdateState(position, window);
    if (zone->GetState() < 0 || zone->GetState() > 4) std::abort();
  }
  it.reset();
  set.MoveToIntegerSpace(CIntegerSpace(150, 150));
  set.ClearZones();
  return 0;
}
