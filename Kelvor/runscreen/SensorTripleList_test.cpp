/*
 * Drives the list through the Reload that takes its values directly, so no registry is needed.
 * Blobs are put together word by word, then the listed triples and the steps of GetNext are
 * compared with fixed expectations. The cases cover the full list, a narrowed one, blobs that are
 * refused and favourites that match nothing.
 */
#include "Kelvor/runscreen/SensorTripleList.h"

#include <gtest/gtest.h>

namespace {

void PushWord(std::vector<uint8_t>* blob, uint32_t word) {
  // Lowest byte first: 0xAA02FEED is stored as ED FE 02 AA.
  for (int shift = 0; shift < 32; shift += 8) blob->push_back(static_cast<uint8_t>(word >> shift));
}

// A stored favourite list: the magic word, then (method << 16 | right << 8 | left) per triple.
std::vector<uint8_t> Favourites(const std::vector<SSensorTriple>& triples) {
  std::vector<uint8_t> blob;
  PushWord(&blob, SensorTripleList::kFavouritesMagic);
  for (const SSensorTriple& t : triples)
    PushWord(&blob, static_cast<uint32_t>(t.m_nMethod) << 16 | static_cast<uint32_t>(t.m_nRight) << 8 |
                        static_cast<uint32_t>(t.m_nLeft));
  return blob;
}

TEST(SensorTripleList, WithoutFavouritesHoldsEveryValidCombinationInPictureOrder) {
  SensorTripleList list;
  list.Reload(false, Favourites({{9, 3, 3}}));  // ignored while favourites are not supported
  ASSERT_EQ(list.GetTriples().size(), 15u);
  EXPECT_EQ(list.GetTriples().front(), (SSensorTriple{7, 0, 1}));
  EXPECT_EQ(list.GetTriples().back(), (SSensorTriple{11, 4, 0}));
  // Following, wrapping from the last, and a triple that is not listed (3D, method 20) starts over.
  EXPECT_EQ(list.GetNext({7, 0, 1}), (SSensorTriple{7, 1, 0}));
  EXPECT_EQ(list.GetNext({11, 4, 0}), (SSensorTriple{7, 0, 1}));
  EXPECT_EQ(list.GetNext({20, 2, 2}), (SSensorTriple{7, 0, 1}));
}

TEST(SensorTripleList, FavouritesNarrowTheListOnlyWhenTheBlobIsValid) {
  SensorTripleList list;
  list.Reload(true, Favourites({{11, 3, 0}, {8, 3, 1}, {12, 3, 3}}));  // 12 is no valid combination
  EXPECT_TRUE(list.AreFavouritesSupported());
  // Stored as 11, 8, 12 but listed as 8, 11, because the list follows the picture order.
  EXPECT_EQ(list.GetTriples(), (std::vector<SSensorTriple>{{8, 3, 1}, {11, 3, 0}}));
  EXPECT_EQ(list.GetNext({8, 3, 1}), (SSensorTriple{11, 3, 0}));
  EXPECT_EQ(list.GetNext({11, 3, 0}), (SSensorTriple{8, 3, 1}));

  std::vector<uint8_t> wrongMagic = Favourites({{8, 3, 1}});
  wrongMagic[0] ^= 1;
  std::vector<uint8_t> ragged = Favourites({{8, 3, 1}});
  ragged.pop_back();
  // In turn 0 bytes, the magic word alone, a wrong first word in 8 bytes, and 7 bytes, which is no
  // multiple of 4. Each counts as no favourites, so nothing is narrowed.
  for (const std::vector<uint8_t>& blob : {std::vector<uint8_t>(), Favourites({}), wrongMagic, ragged}) {
    list.Reload(true, blob);
    EXPECT_EQ(list.GetTriples().size(), 15u) << blob.size() << " bytes";
  }
}

TEST(SensorTripleList, FavouritesThatMatchNothingLeaveNothingToCycleTo) {
  SensorTripleList list;
  // The blob itself is valid, so the filter stays on although its one triple is no valid
  // combination.
  list.Reload(true, Favourites({{12, 3, 3}}));
  EXPECT_TRUE(list.GetTriples().empty());
  EXPECT_FALSE(list.GetNext({7, 0, 1}).has_value());
}

}  // namespace
