/*
 * Builds the list of sensor triples by testing every candidate and dropping those that are not
 * among the stored favourites. The registry Reload hands its values to the other Reload, which
 * decodes them and calls Rebuild; GetNext then steps through the result. An empty m_favourites
 * means no filter, so unsupported, missing or malformed favourites all lead to the full list.
 */
#include "Kelvor/runscreen/SensorTripleList.h"

#include <algorithm>

#include "Kelvor/runscreen/SensorImageListBox.h"
#include "Kelvor/runscreen/SoftkeyPictures.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace ca = regid::CommonApplication;

namespace {

std::vector<uint32_t> DecodeFavourites(const std::vector<uint8_t>& blob) {
  std::vector<uint32_t> words;
  // Four bytes or fewer hold at most the magic word and so no favourite. Past this test words is
  // never empty, which front() below relies on.
  if (blob.size() <= 4 || blob.size() % 4 != 0) return words;
  for (size_t at = 0; at < blob.size(); at += 4) {
    words.push_back(static_cast<uint32_t>(blob[at]) | static_cast<uint32_t>(blob[at + 1]) << 8 |
                    static_cast<uint32_t>(blob[at + 2]) << 16 | static_cast<uint32_t>(blob[at + 3]) << 24);
  }
  if (words.front() != SensorTripleList::kFavouritesMagic) return {};
  words.erase(words.begin());
  return words;
}

}  // namespace

void SensorTripleList::Reload() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr;
  if (!key) {
    Reload(false, {});
    return;
  }
  const bool support = key->GetBool(ca::SupportFavouriteVGMethods);
  std::vector<uint8_t> bytes;
  if (support) {
    const CRegistryBlob blob = key->GetBlob(ca::FavouriteVGMethodList);
    if (blob.GetSize() > 0) bytes.assign(blob.GetData(), blob.GetData() + blob.GetSize());
  }
  Reload(support, bytes);
}

void SensorTripleList::Reload(bool supportFavourites, const std::vector<uint8_t>& favouriteList) {
  m_bSupportFavourites = supportFavourites;
  m_favourites = supportFavourites ? DecodeFavourites(favouriteList) : std::vector<uint32_t>();
  Rebuild();
}

void SensorTripleList::ClearFavourites() {
  // Rebuild works from the member and not from the registry, so the full list comes back even
  // without a registry key.
  m_favourites.clear();
  CRegistry* registry = GetRegistry();
  if (CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr)
    key->SetBlob(ca::FavouriteVGMethodList, CRegistryBlob(), eLogIfChanged);
  Rebuild();
}

void SensorTripleList::Rebuild() {
  m_triples.clear();
  static const int kSources[4] = {0, 1, 3, 4};  // 3D (2) is never a 2D combination
  // The loop order fixes the order of the triples; the order of the stored favourites has no
  // effect.
  for (int method = 7; method <= 19; ++method) {
    for (int left : kSources) {
      for (int right : kSources) {
        if (!IsSensorComboValid(left, right, method)) continue;
        const uint32_t packed = CSensorImageListBox::MakeKey(method, left, right);
        // Triple 8, 3, 1 is looked up as 0x00080103. Favourites that are not valid combinations
        // match nothing here, so they can leave the list empty.
        if (!m_favourites.empty() && std::find(m_favourites.begin(), m_favourites.end(), packed) == m_favourites.end())
          continue;
        m_triples.push_back({method, left, right});
      }
    }
  }
}

std::optional<SSensorTriple> SensorTripleList::GetNext(const SSensorTriple& current) const {
  if (m_triples.empty()) return std::nullopt;
  const auto found = std::find(m_triples.begin(), m_triples.end(), current);
  // With a single triple in the list this gives that same triple again.
  if (found == m_triples.end() || found + 1 == m_triples.end()) return m_triples.front();
  return *(found + 1);
}
