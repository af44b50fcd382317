#pragma once
// The payloads that carry one finished set of linework entities: CPagedLineworkEntities (a tile,
// the 3D linework or a channel-2 alignment, for the plan view; with no store it is the unload
// notice of its key) and CNamedAlignmentEntities (a named alignment, for the named-alignment
// collection), which section cuts can intersect.
//
// Ownership: the payload owns its store. A set is complete before it is handed on and is only
// read after that.

#include <cstdint>
#include <memory>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/storage/PageKey.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CSectionCutLine;

// What a section cut asks of a set it crosses.
class CIntersectable {
 public:
  virtual ~CIntersectable() = default;
  virtual const CIntegerSpace& GetIntegerSpace() const = 0;
  virtual void CollectSegments(CSectionCutLine& cutLine) const = 0;
};

class CPagedLineworkEntities {
 public:
  CPagedLineworkEntities(const CPageKey& key, std::unique_ptr<CGraphicalEntityStore> store, const CIntegerSpace& space,
                         uint32_t channel, uint32_t schemeId);
  virtual ~CPagedLineworkEntities() = default;
  CPagedLineworkEntities(const CPagedLineworkEntities&) = delete;
  CPagedLineworkEntities& operator=(const CPagedLineworkEntities&) = delete;

  // The display kind of a channel and key kind: 2 for channel 0; 9 for the 3D linework and 6
  // otherwise in channel 1; 7 in channel 2; 10 for any other channel.
  static int DisplayKindOf(uint32_t channel, uint8_t keyKind);
  int GetDisplayKind() const { return DisplayKindOf(m_nChannel, GetKey().kind); }

  CPageKey GetKey() const;
  uint32_t GetKeyLow() const { return m_nKeyLow; }
  uint32_t GetKeyHigh() const { return m_nKeyHigh; }
  // Null for an unload notice.
  CGraphicalEntityStore* GetStore() const { return m_pStore.get(); }
  const CIntegerSpace& GetSpace() const { return m_space; }
  uint32_t GetChannel() const { return m_nChannel; }
  uint32_t GetSchemeId() const { return m_nSchemeId; }

 private:
  uint32_t m_nKeyLow;
  uint32_t m_nKeyHigh;
  std::unique_ptr<CGraphicalEntityStore> m_pStore;
  CIntegerSpace m_space;
  uint32_t m_nChannel;
  uint32_t m_nSchemeId;
};

class CNamedAlignmentEntities : public CPagedLineworkEntities, public CIntersectable {
 public:
  CNamedAlignmentEntities(const CPageKey& key, std::unique_ptr<CGraphicalEntityStore> store, const CIntegerSpace& space,
                          uint32_t channel, uint32_t schemeId, bool allHaveStations);

  const CIntegerSpace& GetIntegerSpace() const override { return GetSpace(); }
  // Hands the cut line to every entity of the store; nothing without a store.
  void CollectSegments(CSectionCutLine& cutLine) const override;

  bool AllHaveStations() const { return m_bAllHaveStations; }
  // The alignment's 16-bit id, its key's id.
  uint16_t GetID() const { return GetKey().id; }
  // 1 once the set is complete (every set the reader builds is); the views take only those.
  int GetLoadState() const { return m_nLoadState; }
  // The operator can hide an alignment and mark one for guidance. Both are changed under the
  // collection's write lock and read under its read lock.
  bool IsHidden() const { return m_bHidden; }
  void SetHidden(bool hidden) { m_bHidden = hidden; }
  bool IsForGuidance() const { return m_bForGuidance; }
  // Nothing in the program marks an alignment for guidance, so none is marked; tests mark one.
  void SetForGuidance(bool guidance) { m_bForGuidance = guidance; }

 private:
  bool m_bAllHaveStations;
  int m_nLoadState = 1;
  bool m_bHidden = false;
  bool m_bForGuidance = false;
};
