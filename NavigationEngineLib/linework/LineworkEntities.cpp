/*
 * Holds a finished store together with the page key, integer space, channel and scheme it belongs
 * to. The key is kept as two 32-bit words and rebuilt on request, which the display kind and the
 * alignment id depend on.
 */
#include "NavigationEngineLib/linework/LineworkEntities.h"

CPagedLineworkEntities::CPagedLineworkEntities(const CPageKey& key, std::unique_ptr<CGraphicalEntityStore> store,
                                               const CIntegerSpace& space, uint32_t channel, uint32_t schemeId)
    : m_nKeyLow(key.LowWord()),
      m_nKeyHigh(key.HighWord()),
      m_pStore(std::move(store)),
      m_space(space),
      m_nChannel(channel),
      m_nSchemeId(schemeId) {}

int CPagedLineworkEntities::DisplayKindOf(uint32_t channel, uint8_t keyKind) {
  switch (channel) {
    case 0: return 2;
    case 1: return keyKind == ePage3DLinework ? 9 : 6;
    case 2: return 7;
    default: return 10;
  }
}

// Undoes the packing of the key. The casts to int16_t bring back the sign, so a low half of 0xFFFE
// gives x = -2. A high word of 0x0104FFFF gives id 0xFFFF, kind 4 and priority 1.
CPageKey CPagedLineworkEntities::GetKey() const {
  CPageKey key;
  key.x = static_cast<int16_t>(m_nKeyLow & 0xFFFF);
  key.y = static_cast<int16_t>(m_nKeyLow >> 16);
  key.id = static_cast<uint16_t>(m_nKeyHigh & 0xFFFF);
  key.kind = static_cast<uint8_t>(m_nKeyHigh >> 16);
  key.priority = static_cast<uint8_t>(m_nKeyHigh >> 24);
  return key;
}

CNamedAlignmentEntities::CNamedAlignmentEntities(const CPageKey& key, std::unique_ptr<CGraphicalEntityStore> store,
                                                 const CIntegerSpace& space, uint32_t channel, uint32_t schemeId,
                                                 bool allHaveStations)
    : CPagedLineworkEntities(key, std::move(store), space, channel, schemeId), m_bAllHaveStations(allHaveStations) {}

void CNamedAlignmentEntities::CollectSegments(CSectionCutLine& cutLine) const {
  if (GetStore()) GetStore()->CollectSegments(cutLine);
}
