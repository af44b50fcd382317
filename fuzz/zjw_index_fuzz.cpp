// The paged surface design's index stream over any bytes: the reader answers 0, 1 or 2, and a
// read index holds only as many reference entries as its records could make.

#include <cstdlib>
#include <string>
#include <vector>

#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  for (const int minor : {1, 4, 6}) {
    CContainerBytes b;
    b.Text("VKQINDEX").Byte(1).Byte(minor).I32(512000).I32(6700000).U16(100).U16(3);
    for (const int id : {1, 2, 3}) {
      if (minor != 1) b.Byte(id == 1 ? 0 : id == 2 ? 2 : 1);
      b.U16(id);
      if (minor != 1) b.U16(0);
      b.Name("Surface");
    }
    b.U16(1).U16(9).F64(0.5).Name("Offset");
    seeds.Add("index-1." + std::to_string(minor), b.Get());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CByteStream stream(data, size);
  CZJWIndex index;
  const int result = ReadZJWIndex(stream, index);
  if (result < 0 || result > 2) std::abort();
  // Every surface record takes at least 4 bytes and every offset record 12.
  if (result == 0 && index.m_vecEntries.size() * 4 > size) std::abort();
  return 0;
}
