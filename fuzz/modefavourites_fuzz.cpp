// The stored favourite-modes blob ("FavouriteModeList", which settings imports may bring) through
// ParseModeFavourites: any input gives either nothing or every word after the tag, and the list
// written back with the tag reads as the same list.

#include <cstdlib>
#include <string>
#include <vector>

#include "Kelvor/sync/SharedOperations.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string Words(const std::vector<uint32_t>& words) {
  std::string bytes;
  for (uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
  return bytes;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("two-modes", Words({kModeFavouritesTag, 27, 0x00010107}));
  seeds.Add("tag-only", Words({kModeFavouritesTag}));
  seeds.Add("other-tag", Words({27, 5}));
  seeds.Add("part-word", Words({kModeFavouritesTag, 27}) + "x");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint32_t> list = ParseModeFavourites(data, size);
  if (!list.empty() && list.size() != size / 4 - 1) std::abort();
  std::vector<uint32_t> tagged{kModeFavouritesTag};
  tagged.insert(tagged.end(), list.begin(), list.end());
  const std::string again = Words(tagged);
  if (!list.empty() && ParseModeFavourites(reinterpret_cast<const uint8_t*>(again.data()), again.size()) != list)
    std::abort();
  return 0;
}
