// The entity record readers over any bytes a linework file may hold. The first input byte picks
// the entity kind, the second when the abort callback stops the read (0: never); the rest is the
// record body. Every read must end in a status without reading past the input, and an entity that
// reads cleanly must answer its geometry queries and make an offset copy.

#include <cstdint>
#include <memory>
#include <vector>

#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int kKinds = 4;

CGraphicalEntity* MakeEntity(uint8_t kind) {
  switch (kind % kKinds) {
    case 0: return new CLineEntity;
    case 1: return new CPolylineEntity;
    case 2: return new CPolygonEntity;
    default: return new CSmoothedPolylineEntity;
  }
}

std::vector<uint8_t> Seed(uint8_t kind, uint8_t abortAfter, const CContainerBytes& body) {
  CContainerBytes seed;
  seed.Byte(kind).Byte(abortAfter).Bytes(body.Get());
  return seed.Get();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  CContainerBytes line;
  line.Byte(2).Byte(5).Byte(0).U32(10).U32(20).U32(30).U32(40);
  seeds.Add("line", Seed(0, 0, line));
  CContainerBytes polyline;
  polyline.Byte(1).Byte(3);
  for (int i = 0; i < 17; ++i) polyline.Byte(0);
  polyline.U16(12);
  for (uint32_t i = 0; i < 12; ++i) polyline.U32(i * 100).U32(i * i);
  seeds.Add("polyline", Seed(1, 0, polyline));
  seeds.Add("polyline-aborted", Seed(1, 1, polyline));
  CContainerBytes polygon;
  polygon.Byte(1).Byte(4).Byte(13).Byte(2).U32(0).U32(0).U32(10).U32(10).U16(5);
  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}) polygon.U32(x).U32(y);
  seeds.Add("polygon", Seed(2, 0, polygon));
  CContainerBytes hostile;
  hostile.Byte(1).Byte(1).Byte(1).Byte(1).U32(0x80000000u).U32(0x7fffffffu).U32(0).U32(0).U16(0xFFFF);
  seeds.Add("polygon-hostile-count", Seed(2, 0, hostile));
  CContainerBytes smoothed;
  smoothed.Byte(1).Byte(3).Byte(0).U32(0).U32(0).U32(300).U32(50).U16(4);
  for (uint32_t i = 0; i < 4; ++i) {
    smoothed.U32(i * 100).U32(i * 10);
    if (i > 0) smoothed.U32(0x3e800000u).U32(0xbf000000u);  // pair (0.25, -0.5)
  }
  seeds.Add("smoothed", Seed(3, 0, smoothed));
  seeds.Add("smoothed-aborted", Seed(3, 1, smoothed));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  CGraphicalEntity* entity = MakeEntity(data[0]);
  const int abortAfter = data[1];
  int calls = 0;
  CByteStream stream(data + 2, size - 2);
  const auto status = entity->ReadRecord([&] { return abortAfter != 0 && ++calls >= abortAfter ? 4 : 0; }, stream);
  if (stream.GetBytesRead() > size - 2) __builtin_trap();
  if (status == LWKReadError::eNoError) {
    volatile int64_t distance = entity->GetSquaredDistance({0, 0});
    volatile double answers = entity->GetStartDirection() + entity->GetEndDirection() + entity->GetStartGrade();
    (void)distance;
    (void)answers;
    entity->SetReversed(true);
    CGraphicalEntity::Release(entity->CreateOffsetCopy(CEntityOffset{1000, 0, 0, 0}, 0.5, 1e308));
    entity->Translate({-7, 7});
  }
  CGraphicalEntity::Release(entity);
  return 0;
}
