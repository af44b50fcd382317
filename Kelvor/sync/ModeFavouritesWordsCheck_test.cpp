// The stored mode favourites: the tag 269, then the excluded system types; any other blob
// excludes nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Kelvor/sync/SharedOperations.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return bytes;
}

TEST(ModeFavouritesWords, TheBlobIsTakenWholeOrNotAtAll) {
  const auto parse = [](const std::vector<uint8_t>& blob) { return ParseModeFavourites(blob.data(), blob.size()); };
  EXPECT_EQ(parse(Words({269, 12, 31})), (std::vector<uint32_t>{12, 31}));
  EXPECT_EQ(parse(Words({269, 7})), (std::vector<uint32_t>{7}));
  EXPECT_TRUE(parse(Words({269})).empty());
  EXPECT_TRUE(parse(Words({270, 12})).empty());
  EXPECT_TRUE(parse({}).empty());
  std::vector<uint8_t> ragged = Words({269, 12});
  ragged.push_back(1);
  EXPECT_TRUE(parse(ragged).empty());
}

}  // namespace
