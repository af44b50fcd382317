#pragma once
// CZJWNavigationEngine (engine kind 6): a triangulated surface cut into square pages inside a
// structured-storage container, too large to hold at once. LoadDesign reads only the index
// stream (the container's header stream: grid, surfaces, offset surfaces); ContinueLoading
// makes the paging scheme that the paging manager loads pages with. Pages arrive on the
// processor's thread as CZJWPagedEntry messages and are stitched into one linked TIN; queries
// answer only where a page is present.
//
// Threads: CZJWPagingScheme loads pages on the paging manager's thread under its own lock (the
// training start position takes the same lock on the processor's thread); the engine's page
// table, the linked TIN and the location handles belong to the processor's thread alone.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/paging/PagedEntry.h"
#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/surface/PagedTINModel.h"

class CSimpleStream;
class CTINDesignLocationHandle;

// What the index stream holds.
struct CZJWIndex {
  uint8_t m_nMajor = 0;
  uint8_t m_nMinor = 0;
  int32_t m_nOriginEasting = 0;
  int32_t m_nOriginNorthing = 0;
  uint16_t m_nGridSize = 0;
  std::vector<CReferenceSurfaceEntry> m_vecEntries;
};

// Reads the index stream: 0 read, 1 a wrong tag, an unknown version or a short read, 2 version
// 1.0 (no longer supported).
int ReadZJWIndex(CSimpleStream& stream, CZJWIndex& index);

// One page, or the unload of one page or of all. The model is owned by the entry until the
// engine drops the entry; the engine alone links it into its TIN.
class CZJWPagedEntry : public CPagedEntry {
 public:
  CZJWPagedEntry(std::string name, uint32_t schemeId, EPagedEntryAction action, const CPageKey& key)
      : CPagedEntry(std::move(name), schemeId, action, key, 0) {}

  std::shared_ptr<CPagedTINModel> m_pModel;  // null for unloads and for pages that failed
  DWORD m_dwOpenTime = 0;                    // ms from the start of the load to the last read
  DWORD m_dwReadTime = 0;                    // ms of the last read
};

class CZJWPagingScheme : public CGriddedPagingScheme {
 public:
  // The 3 x 3 pages around the machine.
  static constexpr int kWindowWidth = 3;
  static constexpr int kReadAttempts = 3;
  static constexpr size_t kDensestPageCount = 10;

  CZJWPagingScheme(int32_t originEasting, int32_t originNorthing, int32_t gridSize, std::string path,
                   uint8_t minorVersion);
  ~CZJWPagingScheme() override;

  uint32_t GetEntryTag() const override { return 0; }
  std::shared_ptr<CPagedEntry> CreateLoadEntry(const CPageKey& key, const std::atomic<bool>& stop,
                                               bool verbose) override;
  std::shared_ptr<CPagedEntry> CreateUnloadEntry(const CPageKey& key) override;
  CSimpleStream* OpenBoundaryStream(uint16_t surface) override;
  bool HasBoundary() const override { return true; }

  // The page's entry, its model read (action 0); result 0 loaded, 1 no such page, 4 unreadable,
  // 5 out of memory, 6 stopped.
  std::shared_ptr<CZJWPagedEntry> LoadPage(const CPageKey& key, const std::atomic<bool>& stop);
  // Appends the ten keys where the surface's data is densest: the best 3 x 3 block, then the
  // densest page of the ring around it.
  void SelectDensestPages(uint16_t surface, std::vector<CPageKey>& keys);
  // A point on the surface's first page (world, with its elevation); false with a log line when
  // the surface has no readable page.
  bool GetTrainingStartPosition(uint16_t surface, C3DCoord& point);

 private:
  // The storage that holds the surface's pages (not to be released by the caller), or null.
  CSimpleStorage* OpenSurfaceStorage(uint16_t surface);
  std::shared_ptr<CZJWPagedEntry> LoadPageLocked(const CPageKey& key, const std::atomic<bool>& stop);

  std::recursive_mutex m_mutex;
  uint8_t m_nMinorVersion;
  CSimpleStorage* m_pSurfaceStorage = nullptr;  // the last opened sub-storage (counted reference)
  int m_nSurfaceStorageId = -1;
  CSharedTileOrigin m_origin;  // the origin that all pages of the design are shifted onto
};

class CZJWNavigationEngine : public CNavigationEngine {
 public:
  CZJWNavigationEngine();
  ~CZJWNavigationEngine() override;

  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  int LoadDesign(const std::string& path) override;
  bool ContinueLoading() override;
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord& point) override;
  std::shared_ptr<CDesignLocationHandle> CreateLocationHandle() override;
  int GetDesignPlaneNormal(const C3DCoord& first, CDesignLocationHandle* firstHandle, const C3DCoord* extra,
                           std::shared_ptr<CDesignLocationHandle> extraHandle, const C3DCoord& second,
                           CDesignLocationHandle* secondHandle, const C3DCoord& third,
                           CDesignLocationHandle* thirdHandle, C3DCoord& normal, C3DCoord& reference) override;
  bool HasReferenceSurfaces() override { return true; }
  void GetReferenceSurfaces(std::vector<CReferenceSurfaceEntry>& entries) override;
  std::shared_ptr<CPagingSchemeMessage> CreatePagingSchemeMessage() override { return m_pSchemeMessage; }
  void OnPagedEntry(std::shared_ptr<const CPagedEntry> entry) override;
  void SetSideSlope(bool sideSlope) override { m_bSideSlope = sideSlope; }
  // The section across the pages present, as the triangulated surface's.
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                  CDesignLocationHandle* handle, double halfWidth) override;

  const CZJWIndex& GetIndex() const { return m_index; }
  const std::shared_ptr<CZJWPagingScheme>& GetScheme() const { return m_pScheme; }
  size_t GetPageCount() const { return m_mapPages.size(); }
  uint16_t GetCurrentSurface() const { return m_nCurrentSurface; }

 private:
  // The loaded page under the point on the current surface: 2 no page, 1 a page without a model,
  // 0 with its model in *model.
  int FindPage(double x, double y, CPagedTINModel** model) const;
  // The triangle under the point, walked from the handle's last one or searched from the point's
  // page; null (handle cleared) off the pages present.
  const CTINTriangle* Locate(const C3DCoord& point, CTINDesignLocationHandle& used);
  // Starts the handle on a triangle of the page under the point; false (handle cleared) without one.
  bool SeedFromPage(CTINDesignLocationHandle& handle, double x, double y);
  CTINDesignLocationHandle* HandleFor(CDesignLocationHandle* handle);
  void LoadPageEntry(const std::shared_ptr<const CZJWPagedEntry>& entry);
  void UnloadPageEntry(const CPageKey& key);
  void ForEachHandle(const std::function<void(CTINDesignLocationHandle&)>& action);

  CZJWIndex m_index;
  std::string m_strPath;
  bool m_bIndexRead = false;
  bool m_bSideSlope = false;
  uint16_t m_nCurrentSurface = 0;
  std::shared_ptr<CZJWPagingScheme> m_pScheme;
  std::shared_ptr<CPagingSchemeMessage> m_pSchemeMessage;
  std::map<CPageKey, std::shared_ptr<const CZJWPagedEntry>> m_mapPages;
  std::vector<std::weak_ptr<CTINDesignLocationHandle>> m_vecHandles;
  std::shared_ptr<CTINDesignLocationHandle> m_pScratchHandle;  // for callers without a handle of ours
  uint32_t m_nRandom = 12345;
};
