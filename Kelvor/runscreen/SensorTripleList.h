#pragma once
// The (vertical guidance method, left source, right source) triples the sensors soft key cycles
// through: every valid 2D sensor combination in the order of the sensor pictures (method, then
// left, then right source), narrowed to the operator's favourites when favourites are supported
// and some are stored. Lives inside the display manager, on the UI thread.

#include <cstdint>
#include <optional>
#include <vector>

struct SSensorTriple {
  int m_nMethod = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
  bool operator==(const SSensorTriple&) const = default;
};

class SensorTripleList {
 public:
  // The first word of a stored favourite list; each further 32-bit word is one packed triple
  // (method << 16 | right << 8 | left), little-endian.
  static constexpr uint32_t kFavouritesMagic = 0xAA02FEED;

  // Reads SupportFavouriteVGMethods and, when it is on, FavouriteVGMethodList, then rebuilds.
  void Reload();
  // The same from given values: a blob that is not a valid favourite list counts as none.
  void Reload(bool supportFavourites, const std::vector<uint8_t>& favouriteList);
  // Forgets the favourites and stores an empty FavouriteVGMethodList.
  void ClearFavourites();

  // The triple after the given one, wrapping from the last to the first; the first one for a
  // triple that is not in the list; nothing when the list is empty.
  std::optional<SSensorTriple> GetNext(const SSensorTriple& current) const;

  bool AreFavouritesSupported() const { return m_bSupportFavourites; }
  const std::vector<SSensorTriple>& GetTriples() const { return m_triples; }

 private:
  void Rebuild();

  bool m_bSupportFavourites = false;
  std::vector<uint32_t> m_favourites;  // packed keys
  std::vector<SSensorTriple> m_triples;
};
