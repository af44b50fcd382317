// Linework streams as the linework reader takes them from the card: the first input byte picks
// the store (bit 0: a quad-tree store as channel 2 reads into, else a vector store) and when the
// abort check stops the read (bits 1..7, 0: never); the rest is the stream. Every read must end
// in a status without reading past the input, and what it stored must answer searches.

#include <cstdint>
#include <memory>
#include <vector>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/linework/LWKReader.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<uint8_t> Seed(uint8_t mode, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> seed(1 + stream.size());
  seed[0] = mode;
  std::copy(stream.begin(), stream.end(), seed.begin() + 1);
  return seed;
}

lwk::CVertex V(int32_t x, int32_t y) {
  lwk::CVertex v;
  v.m_point = {x, y};
  v.m_nElevation = x;
  v.m_dStation = y;
  return v;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  lwk::CStream all(5, 100, -200);
  all.Line(V(0, 0), V(10, 10), lwk::kElevations | lwk::kIdentifier, 4);
  all.Polyline({V(0, 0), V(5, 5), V(9, 0)}, lwk::kStations | lwk::kCrossSlopes);
  all.Polygon({V(0, 0), V(100, 0), V(100, 100), V(0, 0)});
  all.Text("zone", {3, 4}).Circle({50, 50}, 2.5f).End();
  seeds.Add("every-kind", Seed(0, all.Get()));
  seeds.Add("every-kind-quadtree-aborted", Seed(1 | 2 << 1, all.Get()));
  lwk::CStream old(4);
  old.Polyline({V(0, 0), V(1, 1)}, lwk::kElevations | lwk::kStations | lwk::kIdentifier, 9).End();
  seeds.Add("version-4", Seed(0, old.Get()));
  seeds.Add("empty", Seed(0, lwk::CStream(5).End().Get()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool quadTree = (data[0] & 1) != 0;
  const int abortAfter = data[0] >> 1;
  CGraphicalEntityStore store(quadTree ? 7 : 6, !quadTree);
  CLWKReader reader(store);
  CByteStream stream(data + 1, size - 1);
  int calls = 0;
  const int status = reader.ReadLinework(stream, [&] { return abortAfter != 0 && ++calls >= abortAfter ? 4 : 0; });
  if (stream.GetBytesRead() > size - 1 || status < 0 || status > 6) __builtin_trap();
  double distance = 0;
  int index = 0;
  store.FindNearestEntity({0, 0}, &distance, &index, CGraphicalEntityStore::kWholePlane, nullptr, 0);
  store.OrientChain();
  return 0;
}
