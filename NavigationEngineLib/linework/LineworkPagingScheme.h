#pragma once
// The paging of a linework container (".JXL"): CLineworkPagingScheme names the container's
// streams that one paging channel wants (every linework tile, the 3D linework when the header
// says the container holds it, one stream per named alignment) and makes the paged entries that
// ask for them; the linework reader thread reads them.
//
// The whole container is requested once: IsInsideKeyArea always answers true, so the paging
// manager collects the wanted keys only at its first position for the scheme, nearest tiles
// first, and never unloads linework because the machine moved. In channel 2 the 3D linework is
// requested as a tile key (kind 4) that still names the 3D-ALL stream (k3DLineworkTileId).
//
// Threads: the scheme is made by its design's reader and then used by the paging manager's
// thread only; the count of live linework entries is atomic.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/paging/PagingScheme.h"

// A request for one linework stream, or (action 1, no stream) the unload of its key.
class CLineworkPagedEntry : public CPagedEntry {
 public:
  CLineworkPagedEntry(std::string name, uint32_t schemeId, EPagedEntryAction action, const CPageKey& key,
                      uint32_t channel, std::unique_ptr<CSimpleStream> stream);
  ~CLineworkPagedEntry() override;

  // Null for unloads. The reader thread alone reads it.
  CSimpleStream* GetStream() const { return m_pStream.get(); }

  static int GetLiveCount() { return s_nLive.load(); }

 private:
  std::unique_ptr<CSimpleStream> m_pStream;
  static std::atomic<int> s_nLive;
};

class CLineworkPagingScheme : public CGriddedPagingScheme {
 public:
  static constexpr int kRingSize = 5;
  // Load requests wait while this many linework entries are alive, unless forced.
  static constexpr int kMaximumLiveEntries = 16;
  // The identifier that marks a tile key standing for the 3D-ALL stream (tiles use 0).
  static constexpr uint16_t k3DLineworkTileId = 0xFFFF;

  CLineworkPagingScheme(const CLineworkContainerHeader& header, std::string path, uint32_t channel,
                        std::vector<CPageKey> keys, std::shared_ptr<const CNamedAlignmentNameList> names,
                        CSimpleStorage* storage);

  uint32_t GetEntryTag() const override { return m_nChannel; }
  bool IsInsideKeyArea(const CPageKey&, double, double) const override { return true; }
  void CollectWantedKeys(const CPageKey& current, double x, double y, double heading,
                         std::set<CPageKey>& keys) const override;
  // The paging manager's flag (its verbose paging setting) forces the load past the limit of
  // live entries. An entry whose stream did not open carries result 1 (no data).
  std::shared_ptr<CPagedEntry> CreateLoadEntry(const CPageKey& key, const std::atomic<bool>& stop, bool force) override;
  std::shared_ptr<CPagedEntry> CreateUnloadEntry(const CPageKey& key) override;
  // The container's keys, until the first CollectWantedKeys.
  int CollectFixedKeys(double x, double y, std::vector<CPageKey>& keys) const override;
  CSimpleStream* OpenBoundaryStream(uint16_t) override { return nullptr; }
  bool HasBoundary() const override { return false; }

  uint32_t GetChannel() const { return m_nChannel; }
  const CLineworkContainerHeader& GetHeader() const { return m_header; }
  const std::shared_ptr<const CNamedAlignmentNameList>& GetNames() const { return m_pNames; }

 private:
  CLineworkContainerHeader m_header;
  uint32_t m_nChannel;
  // Deleted at its first use by CollectWantedKeys (the paging manager's thread).
  mutable std::unique_ptr<std::vector<CPageKey>> m_pKeys;
  std::shared_ptr<const CNamedAlignmentNameList> m_pNames;
};

// Opens the container, reads its header and name list (kept with `keepNames`) and builds the
// scheme of the channel; null when the container, its header, its name list or its index cannot
// be read.
std::shared_ptr<CLineworkPagingScheme> OpenJXLLinework(const std::string& path, uint32_t channel, bool keepNames);
