#pragma once
// CPagedLineworkArtist: the linework pages the plan view has received from the paging manager
// (local pages, kind 6; global pages, kind 7; second local pages, kind 9), and the whole-file
// linework read from one stream (kind 8). It draws them, drops pages as they are unloaded,
// answers nearest-entity queries, and returns a picked line as a guidable list that continues
// across page borders, holding on to the borders whose page has not come yet.
//
// Pages are shared read-only payloads: they stay in the space their reader built them in and are
// drawn and searched through the offset into the artist's space (ForeignSpace.h). A selection
// lives in the space of the page it started in, and only pages of that space are spliced onto it.
// The whole-file store is the artist's own and is converted when the space changes. All calls
// come from the plan view's display thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "NavigationEngineLib/storage/PageKey.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "ShellLib/runscreen/ForeignSpace.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGraphicalEntityStore;
class CGuidableGraphicalEntityList;
class CLineworkStream;
class CPagedLineworkEntities;
class CPagingScheme;
class CPagingSchemeMessage;

// A line picked from the linework: the list, the space its entities are in and its source kind.
struct CLineworkSelection {
  std::unique_ptr<CGuidableGraphicalEntityList> m_pList;
  CIntegerSpace m_space;
  int m_nKind = 0;
  bool m_bFlag = false;  // carried over from the pick that waited for its page
  explicit operator bool() const { return m_pList != nullptr; }
};

// A pick that waits for its page (kinds 6, 7, 9) or for the linework file (kind 8).
struct CPendingLineworkSelection {
  double m_dX = 0, m_dY = 0;  // world metres
  CPageKey m_key;
  int m_nKind = 0;
  bool m_bFlag = false;
};

class CPagedLineworkArtist : public CNonThreadedBackgroundArtist {
 public:
  static constexpr int kLocalPages = 6;
  static constexpr int kGlobalPages = 7;
  static constexpr int kStreamed = 8;
  static constexpr int kSecondLocalPages = 9;

  struct CPage {
    std::shared_ptr<const CPagedLineworkEntities> m_pEntities;
    CForeignSpace m_placed;  // the page's space and its offset into the artist's
    CIntegerRect m_bounds;   // in the artist's space
    CGraphicalEntityStore& Store() const;
  };
  using CPageMap = std::map<CPageKey, CPage>;

  // The stop flag (may be null) ends a linework read while it is set.
  CPagedLineworkArtist(CCanvasUnion* canvas, TraceCategory* trace, const std::atomic<bool>* stop = nullptr);
  ~CPagedLineworkArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  // Integer units of the artist's space; 1e308 when nothing is within the radius.
  virtual double FindNearest(const CIntegerPoint& point, int* kind, int32_t radius);
  // Over the second local pages, with no radius limit.
  virtual double DistanceToSecondLocal(const CIntegerPoint& point);
  // The line at the point (artist's space) from the nearest page of the kind, joined across the
  // loaded neighbouring pages; an empty selection when there is none.
  virtual CLineworkSelection GetGuidableEntities(const CIntegerPoint& point, int kind);

  // Channel 1 is the local scheme, channel 2 the global one.
  void ProcessPagingScheme(const std::shared_ptr<const CPagingSchemeMessage>& message);
  // A page arrives (with a store) or goes (without). With `updateSelection` a pending pick of the
  // page is made, or a selection that waits for the page is extended; true when the selection
  // changed.
  bool ProcessPageMessage(const std::shared_ptr<const CPagedLineworkEntities>& entry, CLineworkSelection& selection,
                          bool updateSelection);
  // Reads the whole-file linework; with `selectPending` a pick waiting for it is made.
  void LoadLinework(const std::shared_ptr<const CLineworkStream>& stream, bool selectPending,
                    CLineworkSelection& selection);
  void ClearLinework();
  bool IsPageLoaded(const CPageKey& key, int kind) const;
  // The first point of the point entity in the rectangle nearest its centre; the no-value point
  // when there is none.
  CIntegerPoint NearestPointInRect(const CIntegerRect& rect);
  // Joins what the loaded pages add to the selection's ends.
  void UpdateSelectedEntitiesIfYouCan(CLineworkSelection& selection);
  void SetPendingSelection(const CPendingLineworkSelection& pending);

  bool IsRedrawNeeded() const { return m_bRedrawNeeded; }
  const CPageMap& GetPages(int kind) const;
  const CGraphicalEntityStore* GetWholeFileStore() const { return m_pWholeFile.get(); }
  const std::vector<CPageKey>& GetOpenEnds() const { return m_vecOpenEnds; }
  bool HasPendingSelection() const { return m_pPending != nullptr; }

 private:
  CPageMap* GetStoreForEntities(const CPagedLineworkEntities* entities);
  CPagingScheme* GetSchemeForEntities(const CPagedLineworkEntities* entities);
  CPageMap* MapOfKind(int kind);
  CPagingScheme* SchemeOfKind(int kind) const;
  bool ProcessPage(CPageMap& map, const std::shared_ptr<const CPagedLineworkEntities>& entry, CPagingScheme* scheme,
                   int kind, CLineworkSelection& selection, bool updateSelection);
  // Joins the single continuation at each end from the neighbouring pages until neither end grows.
  void ExtendSelection(CPageMap& map, CPagingScheme& scheme, CLineworkSelection& selection);
  // Splices the continuation on at one end, up to an entity the selection already holds; the
  // number of entities added.
  static int Splice(CGuidableGraphicalEntityList& selection, CGuidableGraphicalEntityList& continuation, bool atEnd);
  void UpdateBounds();
  void DrawPage(const CPage& page, CDC& dc);

  const std::atomic<bool>* m_pStop;
  CIntegerRect m_bounds;
  CPageMap m_local;
  CPageMap m_global;
  CPageMap m_secondLocal;
  std::shared_ptr<CPagingScheme> m_pLocalPagingScheme;
  std::shared_ptr<CPagingScheme> m_pGlobalPagingScheme;
  std::unique_ptr<CGraphicalEntityStore> m_pWholeFile;
  bool m_bRedrawNeeded = false;
  std::vector<CPageKey> m_vecOpenEnds;
  int m_nOpenEndsKind = 0;
  CPageKey m_lastNearestKey;  // the page the last pick came from
  std::unique_ptr<CPendingLineworkSelection> m_pPending;
};
