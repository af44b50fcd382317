// The entity record readers over any bytes a linework file may hold, for every record type and
// flag combination. The first input byte picks the record type (low 3 bits) and cross slopes
// (bit 3), the second when the abort callback stops the read (0: never), the third is the
// record's flag byte (elevations, stations, identifier); the rest is the record body. Every read
// must end in a status without reading past the input, and an entity that reads cleanly must
// answer its geometry queries and make an offset copy.

#include <cstdint>
#include <memory>
#include <vector>

#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<uint8_t> Seed(uint8_t kind, uint8_t abortAfter, const CContainerBytes& body, uint8_t flags = 0) {
  CContainerBytes seed;
  seed.Byte(kind).Byte(abortAfter).Byte(flags).Bytes(body.Get());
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
  // A polyline with every list and an identifier: elevation, cross slopes, station per vertex.
  CContainerBytes layered;
  layered.Byte(1).Byte(3);
  for (int i = 0; i < 17; ++i) layered.Byte(0);
  layered.U16(3);
  for (uint32_t i = 0; i < 3; ++i)
    layered.U32(i * 100).U32(0).U32(i * 7).U32(0x3c23d70au).U32(0x7e967699u).U32(0).U32(0);
  seeds.Add("polyline-every-list", Seed(1 | 8, 0, layered, 0x07));
  CContainerBytes arc;
  arc.Byte(1).Byte(2).Byte(0).U32(0).U32(0xFFFFD8F0u).U32(10000).U32(0).U32(0).U32(0);
  arc.U32(10000).U32(0).U32(5).U32(0).U32(0xFFFFD8F0u).U32(6);
  for (int i = 0; i < 12; ++i) arc.Byte(0);
  for (int i = 0; i < 4; ++i) arc.U32(0);
  seeds.Add("arc-elevations-stations", Seed(4, 0, arc, 0x03));
  CContainerBytes point;
  point.Byte(3).Byte(0).U32(5).U32(6);
  seeds.Add("point", Seed(5, 0, point, 0x01));
  CContainerBytes text;
  text.Byte(2).Byte(1).U32(2500).Byte(0x0F).U32(0x3f000000u).U32(0).U32(0).U32(9000).U32(100).U32(0).U32(0);
  text.Byte(7).Name("wrapped text\nof two paragraphs");
  seeds.Add("text", Seed(6, 0, text));
  CContainerBytes circle;
  circle.Byte(1).Byte(1).Byte(0).U32(100).U32(100).U32(0x3fc00000u);  // radius 1.5
  seeds.Add("circle", Seed(7, 0, circle, 0x04));
  CContainerBytes hugeCircle;
  hugeCircle.Byte(1).Byte(1).Byte(0).U32(0x7fffff00u).U32(0).U32(0x7f800000u);  // infinite radius
  seeds.Add("circle-infinite", Seed(7, 0, hugeCircle));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  CGraphicalEntity* entity = CreateLineworkEntity(data[0] & 0x07, data[2], (data[0] & 0x08) != 0);
  const int abortAfter = data[1];
  int calls = 0;
  CByteStream stream(data + 3, size - 3);
  const auto status = entity->ReadRecord([&] { return abortAfter != 0 && ++calls >= abortAfter ? 4 : 0; }, stream);
  if (stream.GetBytesRead() > size - 3) __builtin_trap();
  if (status == LWKReadError::eNoError) {
    volatile int64_t distance = entity->GetSquaredDistance({0, 0});
    volatile double answers = entity->GetStartDirection() + entity->GetEndDirection() + entity->GetStartGrade();
    (void)distance;
    (void)answers;
    entity->SetReversed(true);
    CGraphicalEntity::Release(entity->CreateOffsetCopy(CEntityOffset{1000, 0, 0, 0}, 0.5, 1e308));
    entity->Translate({-7, 7});
    entity->DiscardStationing();
    entity->DiscardElevations();
    CGraphicalEntity::Release(entity->CreateOffsetCopy(CEntityOffset{-500, 2.0f, -1.0f, 30}, 1e308, 0.25));
  }
  CGraphicalEntity::Release(entity);
  return 0;
}
