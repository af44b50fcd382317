/*
 * Holds linework as pages in three maps plus one whole-file store, draws it, finds what is nearest
 * and builds selections that continue from page to page. A paging scheme has to arrive before its
 * pages, since ProcessPage refuses a page without one. Pages keep their own coordinates and carry
 * an offset, while the whole file is shifted into the artist's space. A selection that stops at a
 * page border notes the absent pages in m_vecOpenEnds, and ProcessPage resumes it when one of them
 * arrives. A pending selection waits in the same way for its page or for the whole file.
 */
#include "Kelvor/views/PagedLineworkArtist.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/linework/LWKReader.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/paging/LineworkStream.h"
#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

using CList = CGuidableGraphicalEntityList;

constexpr const char* kDiscarded = "Some paged entities will not fit in integer space! They have been discarded";

// Pages are filed by where they lie and what they hold, not by the priority they were loaded at.
CPageKey MapKey(CPageKey key) {
  // One page loaded at two priorities must end up under one key, so filing, unloading and the
  // pending check all go through here.
  key.priority = 0;
  return key;
}

int32_t HalfSide(double distance) {
  // The cap comes before the cast: 1e308 becomes kWholePlane, and 1200.7 becomes 1200.
  return static_cast<int32_t>(std::min(distance, static_cast<double>(CGraphicalEntityStore::kWholePlane)));
}

// The linework reader's abort check: 4 (stop) while the stop flag is set.
class CDieFlagCallback {
 public:
  explicit CDieFlagCallback(const std::atomic<bool>* stop) : m_pStop(stop) {}
  // Reads the flag afresh on each call, so a stop set by another thread during a long read is
  // noticed at the next check. Without a flag the read is not stopped.
  int operator()() const { return m_pStop != nullptr && m_pStop->load() ? LWKReadError::eReadAborted : 0; }

 private:
  // Borrowed; the flag must outlive the reader's use of this callback.
  const std::atomic<bool>* m_pStop;
};

}  // namespace

// Dereferences without a test, which holds because ProcessPage files a page only after seeing that
// it has a store.
CGraphicalEntityStore& CPagedLineworkArtist::CPage::Store() const { return *m_pEntities->GetStore(); }

CPagedLineworkArtist::CPagedLineworkArtist(CCanvasUnion* canvas, TraceCategory* trace, const std::atomic<bool>* stop)
    : CNonThreadedBackgroundArtist(canvas, trace), m_pStop(stop) {}

CPagedLineworkArtist::~CPagedLineworkArtist() = default;

CIntegerRect& CPagedLineworkArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_bounds;
  return bounds;
}

// Rebuilt from nothing because removing a page can shrink the bounds. The page rectangles and the
// whole file's extents are both in the artist's space already, so they can be joined directly.
void CPagedLineworkArtist::UpdateBounds() {
  m_bounds = CIntegerRect{};
  for (const CPageMap* map : {&m_local, &m_global, &m_secondLocal})
    for (const auto& [key, page] : *map) m_bounds.IncludeRect(page.m_bounds);
  if (m_pWholeFile) m_bounds.IncludeRect(m_pWholeFile->GetExtents());
}

// An unknown kind falls through to the global pages, so callers check the kind first.
const CPagedLineworkArtist::CPageMap& CPagedLineworkArtist::GetPages(int kind) const {
  return kind == kLocalPages ? m_local : kind == kSecondLocalPages ? m_secondLocal : m_global;
}

// Null for any kind that is not one of the three page maps, which includes the streamed whole
// file.
CPagedLineworkArtist::CPageMap* CPagedLineworkArtist::MapOfKind(int kind) {
  switch (kind) {
    case kLocalPages: return &m_local;
    case kGlobalPages: return &m_global;
    case kSecondLocalPages: return &m_secondLocal;
    default: return nullptr;
  }
}

// Both local maps share one scheme. This lookup is silent, unlike GetSchemeForEntities, and may
// return null. The pointer is borrowed from the member, so do not keep it across
// ProcessPagingScheme.
CPagingScheme* CPagedLineworkArtist::SchemeOfKind(int kind) const {
  if (kind == kLocalPages || kind == kSecondLocalPages) return m_pLocalPagingScheme.get();
  if (kind == kGlobalPages) return m_pGlobalPagingScheme.get();
  return nullptr;
}

// Treats each map as a unit: if one of its pages does not fit the new space the whole map is
// emptied, while the other maps are judged separately. The result is true even then, since
// discarding is an accepted outcome.
bool CPagedLineworkArtist::SetIntegerSpace(const CIntegerSpace& space) {
  for (CPageMap* map : {&m_local, &m_global, &m_secondLocal}) {
    bool fits = true;
    for (auto& [key, page] : *map) {
      // Tries the new space on a copy, so no page has been moved when a later one turns out not to
      // fit.
      CForeignSpace placed = page.m_placed;
      if (!placed.Update(space, page.Store().GetExtents())) fits = false;
    }
    if (!fits) {
      WriteCategoryTrace(GetTraceCategory(), eTraceWarning, "%s", kDiscarded);
      map->clear();
      continue;
    }
    // Second pass, reached only when all pages fit: offset and cached bounds change together,
    // because culling relies on the bounds matching the offset.
    for (auto& [key, page] : *map) {
      page.m_placed.Update(space, page.Store().GetExtents());
      page.m_bounds = page.m_placed.ToArtist(page.Store().GetExtents());
    }
  }
  if (m_pWholeFile) {
    // Has to be read before StoreIntegerSpace below replaces the space. With an old origin x of 10
    // and a new one of 12, the shift is -20000 units, so a point at x = 50000 becomes 30000.
    const CIntegerSpace& old = GetIntegerSpace();
    // ShiftOrigin adds (first - second) x 10000 units: a point of the old space becomes one of the new.
    if (!m_pWholeFile->ShiftOrigin({old.GetOriginX(), old.GetOriginY()}, {space.GetOriginX(), space.GetOriginY()})) {
      WriteCategoryTrace(GetTraceCategory(), eTraceWarning, "%s", kDiscarded);
      m_pWholeFile.reset();
    }
  }
  StoreIntegerSpace(space);
  UpdateBounds();
  return true;
}

// Moves the view into the page's space instead of converting entities, then puts it back;
// otherwise the next page's offset would be added to this one's.
void CPagedLineworkArtist::DrawPage(const CPage& page, CDC& dc) {
  const CViewportTransform view = GetView();
  SetView(page.m_placed.ViewFor(view));
  page.Store().Draw(GetView().GetVisibleRect(), *this, &dc);
  SetView(view);
}

void CPagedLineworkArtist::Draw(CDC& dc) {
  // In the artist's space, like the pages' cached bounds, so pages are culled without converting
  // anything.
  const CIntegerRect visible = GetView().GetVisibleRect();
  for (const CPageMap* map : {&m_secondLocal, &m_local, &m_global})
    for (const auto& [key, page] : *map)
      if (page.m_bounds.Overlaps(visible)) DrawPage(page, dc);
  if (m_pWholeFile) m_pWholeFile->Draw(visible, *this, &dc);
  // A full draw also covers the areas left by unloaded pages, which is what raised this flag.
  m_bRedrawNeeded = false;
}

void CPagedLineworkArtist::ProcessPagingScheme(const std::shared_ptr<const CPagingSchemeMessage>& message) {
  if (!message) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "CPagedLineworkArtist::ProcessPagingScheme got NULL paging scheme");
    return;
  }
  // Channel 1 carries the local scheme, used by both local maps, and channel 2 the global one; 0
  // is ignored. Pages were filed under keys of the scheme being replaced, so its maps are emptied
  // with it.
  switch (message->GetChannel()) {
    case 0: return;
    case 1:
      m_pLocalPagingScheme = message->GetScheme();
      m_local.clear();
      m_secondLocal.clear();
      break;
    case 2:
      m_pGlobalPagingScheme = message->GetScheme();
      m_global.clear();
      break;
    default:
      WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                         "CPagedLineworkArtist::ProcessPagingScheme got paging scheme %d",
                         static_cast<int>(message->GetChannel()));
      return;
  }
  // The noted keys may belong to the replaced scheme, so none is carried over.
  m_vecOpenEnds.clear();
  UpdateBounds();
}

CPagedLineworkArtist::CPageMap* CPagedLineworkArtist::GetStoreForEntities(const CPagedLineworkEntities* entities) {
  if (entities == nullptr) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "CPagedLineworkArtist::GetStoreForEntities got NULL entities");
    return &m_global;
  }
  // Falls back to the global pages with a warning, so the result is not null. ProcessPageMessage
  // turns unknown kinds away before they get this far.
  if (CPageMap* map = MapOfKind(entities->GetDisplayKind())) return map;
  WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                     "CPagedLineworkArtist::GetStoreForEntities got entities from %d", entities->GetDisplayKind());
  return &m_global;
}

CPagingScheme* CPagedLineworkArtist::GetSchemeForEntities(const CPagedLineworkEntities* entities) {
  if (entities == nullptr) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "CPagedLineworkArtist::GetSchemeForEntities got NULL entities");
    return nullptr;
  }
  // Chooses as SchemeOfKind does but traces a missing scheme, since a page arriving before its
  // scheme is worth a warning.
  const int kind = entities->GetDisplayKind();
  if (kind == kLocalPages || kind == kSecondLocalPages) {
    if (!m_pLocalPagingScheme)
      WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                         "CPagedLineworkArtist::GetSchemeForEntities m_pLocalPagingScheme is NULL");
    return m_pLocalPagingScheme.get();
  }
  if (kind == kGlobalPages) {
    if (!m_pGlobalPagingScheme)
      WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                         "CPagedLineworkArtist::GetSchemeForEntities m_pGlobalPagingScheme is NULL");
    return m_pGlobalPagingScheme.get();
  }
  WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                     "CPagedLineworkArtist::GetSchemeForEntities got entities from %d", kind);
  return nullptr;
}

bool CPagedLineworkArtist::ProcessPageMessage(const std::shared_ptr<const CPagedLineworkEntities>& entry,
                                              CLineworkSelection& selection, bool updateSelection) {
  if (!entry) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning, "CPagedLineworkArtist::ProcessPage got NULL entities");
    return false;
  }
  const int kind = entry->GetDisplayKind();
  // Checked here because GetStoreForEntities would otherwise put a page of unknown kind among the
  // global ones.
  if (MapOfKind(kind) == nullptr) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning, "CPagedLineworkArtist::ProcessPage got entities from %d",
                       kind);
    return false;
  }
  return ProcessPage(*GetStoreForEntities(entry.get()), entry, GetSchemeForEntities(entry.get()), kind, selection,
                     updateSelection);
}

// Files or removes one page and returns true only when the selection changed. The order matters:
// the page is placed, put in the map, and only then used for the selection, because the searches
// below read the map.
bool CPagedLineworkArtist::ProcessPage(CPageMap& map, const std::shared_ptr<const CPagedLineworkEntities>& entry,
                                       CPagingScheme* scheme, int kind, CLineworkSelection& selection,
                                       bool updateSelection) {
  if (scheme == nullptr) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning, "CPagedLineworkArtist::ProcessPage got NULL scheme");
    return false;
  }
  const CPageKey key = MapKey(entry->GetKey());
  // An entry without a store is an unload notice. The overlap is tested before the erase, which
  // destroys the bounds; pixels already drawn stay until a redraw, hence the flag.
  if (entry->GetStore() == nullptr) {
    auto it = map.find(key);
    if (it != map.end()) {
      if (it->second.m_bounds.Overlaps(GetView().GetVisibleRect())) m_bRedrawNeeded = true;
      map.erase(it);
      UpdateBounds();
    }
    return false;
  }

  CPage page{entry, CForeignSpace{entry->GetSpace()}, {}};
  if (!page.m_placed.Update(GetIntegerSpace(), entry->GetStore()->GetExtents())) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "A page of graphical entities will not fit in integer space, they have been discarded");
    return false;
  }
  page.m_bounds = page.m_placed.ToArtist(entry->GetStore()->GetExtents());
  // A page already held under the key stays; the newcomer is not kept.
  const auto [it, inserted] = map.emplace(key, std::move(page));
  if (!inserted) return false;
  // From here on the page is reached through the iterator, because the local one has been moved
  // from.
  m_bounds.IncludeRect(it->second.m_bounds);

  bool changed = false;
  if (updateSelection) {
    // The priority is stripped from the pending key as well, or a page loaded at another priority
    // would not match.
    if (m_pPending && m_pPending->m_nKind == kind && MapKey(m_pPending->m_key) == key) {
      // A selection made in the meantime wins: it is left alone, yet the pending request is still
      // dropped below.
      if (!selection && GetIntegerSpace().ContainsWorldPoint(m_pPending->m_dX, m_pPending->m_dY)) {
        selection = GetGuidableEntities(GetIntegerSpace().WorldToInteger(m_pPending->m_dX, m_pPending->m_dY), kind);
        // Set after the call, which returns a fresh selection that knows nothing of the pending
        // request.
        selection.m_bFlag = m_pPending->m_bFlag;
        changed = static_cast<bool>(selection);
      }
      m_pPending.reset();
    } else if (selection && selection.m_nKind == kind && m_nOpenEndsKind == kind) {
      // Only a page that the selected line was waiting for can lengthen it; other arrivals skip
      // the walk.
      auto open = std::find(m_vecOpenEnds.begin(), m_vecOpenEnds.end(), key);
      if (open != m_vecOpenEnds.end()) {
        m_vecOpenEnds.erase(open);
        // The counts are compared because the page may add nothing, for instance when the line
        // forks or the page is in another space.
        const size_t before = selection.m_pList->GetCount();
        ExtendSelection(map, *scheme, selection);
        changed = selection.m_pList->GetCount() != before;
      }
    }
  }
  // Adds just the newcomer to the composed picture, so an arriving page needs no full redraw.
  if (GetCanvas() != nullptr && it->second.m_bounds.Overlaps(GetView().GetVisibleRect()))
    DrawPage(it->second, GetCanvas()->GetCompositeDC());
  return changed;
}

void CPagedLineworkArtist::LoadLinework(const std::shared_ptr<const CLineworkStream>& stream, bool selectPending,
                                        CLineworkSelection& selection) {
  const DWORD start = GetCurrentTickCount();
  // The old file goes first, so a failed or empty load leaves no whole file at all.
  m_pWholeFile.reset();
  auto store = std::make_unique<CGraphicalEntityStore>(kStreamed, false);
  bool ok = false;
  if (stream && stream->GetStream() != nullptr) {
    CLWKReader reader(*store);
    const CDieFlagCallback abort(m_pStop);
    if (reader.ReadLinework(*stream->GetStream(), abort) == LWKReadError::eNoError && store->GetCount() > 0) {
      // Asked only after a successful read, since the space belongs to what the reader has read.
      const CIntegerSpace& own = reader.GetIntegerSpace();
      const CIntegerSpace& space = GetIntegerSpace();
      // The extents are compared in world coordinates because the two spaces may have different
      // origins. The shift runs only after they are known to fit, and is skipped when the spaces
      // are equal.
      ok = space.ContainsWorldRect(own.IntegerRectToWorld(store->GetExtents())) &&
           (own == space ||
            store->ShiftOrigin({own.GetOriginX(), own.GetOriginY()}, {space.GetOriginX(), space.GetOriginY()}));
    }
  }
  const int elapsed = static_cast<int>(GetCurrentTickCount() - start);
  if (ok) {
    WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "PlanViewMap: linework processed ok in %dms (%d entities)",
                       elapsed, static_cast<int>(store->GetCount()));
    m_pWholeFile = std::move(store);
  } else {
    WriteCategoryTrace(GetTraceCategory(), eTraceError,
                       "PlanViewMap: Error in linework file, or file empty (processed in %dms)", elapsed);
  }
  // There is one whole file, so the kind alone identifies it and no key is compared. A pending
  // point outside the artist's space stays pending.
  if (selectPending && m_pWholeFile && m_pPending && m_pPending->m_nKind == kStreamed &&
      GetIntegerSpace().ContainsWorldPoint(m_pPending->m_dX, m_pPending->m_dY)) {
    selection = GetGuidableEntities(GetIntegerSpace().WorldToInteger(m_pPending->m_dX, m_pPending->m_dY), kStreamed);
    selection.m_bFlag = m_pPending->m_bFlag;
    m_pPending.reset();
  }
  UpdateBounds();
}

// The global pages and both schemes stay, so local pages can be filed again without a new scheme
// message.
void CPagedLineworkArtist::ClearLinework() {
  m_pWholeFile.reset();
  m_local.clear();
  m_secondLocal.clear();
  UpdateBounds();
}

bool CPagedLineworkArtist::IsPageLoaded(const CPageKey& key, int kind) const {
  if (kind == kStreamed) return m_pWholeFile != nullptr;
  // Needed because GetPages would answer for the global pages on an unknown kind.
  if (kind != kLocalPages && kind != kGlobalPages && kind != kSecondLocalPages) return false;
  return GetPages(kind).count(MapKey(key)) != 0;
}

// Returns 1e308 and leaves the kind untouched when nothing is found. Equal distances keep the
// earlier source, in the order global, local, second local, whole file.
double CPagedLineworkArtist::FindNearest(const CIntegerPoint& point, int* kind, int32_t radius) {
  double best = 1e308;
  struct {
    const CPageMap* map;
    int kind;
  } const sources[] = {{&m_global, kGlobalPages}, {&m_local, kLocalPages}, {&m_secondLocal, kSecondLocalPages}};
  for (const auto& source : sources) {
    for (const auto& [key, page] : *source.map) {
      if (!page.m_bounds.Overlaps(CIntegerRect::FromCentre(point, radius))) continue;
      int index = -1;
      const double distance =
          page.Store().GetDistanceToNearestEntity(page.m_placed.ToOwn(point), radius, nullptr, 0, &index);
      if (distance < best) {
        best = distance;
        // Each hit narrows the search: after a distance of 1200.7 only pages reaching within 1200
        // units of the point on each axis are asked.
        radius = HalfSide(distance);
        *kind = source.kind;
      }
    }
  }
  if (m_pWholeFile) {
    int index = -1;
    // The whole file already lies in the artist's space, so the point needs no conversion.
    const double distance = m_pWholeFile->GetDistanceToNearestEntity(point, radius, nullptr, 0, &index);
    if (distance < best) {
      best = distance;
      *kind = kStreamed;
    }
  }
  return best;
}

// Measures against all second local pages without a radius or culling; 1e308 means there are none
// to measure.
double CPagedLineworkArtist::DistanceToSecondLocal(const CIntegerPoint& point) {
  double best = 1e308;
  for (const auto& [key, page] : m_secondLocal) {
    int index = -1;
    best = std::min(best, page.Store().GetDistanceToNearestEntity(
                              page.m_placed.ToOwn(point), CGraphicalEntityStore::kWholePlane, nullptr, 0, &index));
  }
  return best;
}

// Builds the line nearest to a point in the artist's space. The kind is set even on an empty
// result, so callers test the selection itself and not its kind.
CLineworkSelection CPagedLineworkArtist::GetGuidableEntities(const CIntegerPoint& point, int kind) {
  CLineworkSelection selection;
  selection.m_nKind = kind;
  if (kind == kStreamed) {
    if (m_pWholeFile) {
      selection.m_pList.reset(
          m_pWholeFile->BuildGuidableList(point, -1, CGraphicalEntityStore::kWholePlane, false, nullptr));
      selection.m_space = GetIntegerSpace();
    }
    return selection;
  }
  CPageMap* map = MapOfKind(kind);
  CPagingScheme* scheme = SchemeOfKind(kind);
  if (map == nullptr) return selection;
  const CPage* nearest = nullptr;
  double best = 1e308;
  for (const auto& [key, page] : *map) {
    int index = -1;
    const double distance = page.Store().GetDistanceToNearestEntity(
        page.m_placed.ToOwn(point), CGraphicalEntityStore::kWholePlane, nullptr, 0, &index);
    if (distance < best) {
      best = distance;
      // A pointer into the map is enough, as nothing is inserted or erased before its last use.
      nearest = &page;
      m_lastNearestKey = key;
    }
  }
  if (nearest == nullptr) return selection;
  selection.m_pList.reset(nearest->Store().BuildGuidableList(nearest->m_placed.ToOwn(point), -1,
                                                             CGraphicalEntityStore::kWholePlane, false, nullptr));
  // The list keeps the page's own coordinates, so the selection has to carry that space for anyone
  // converting its points.
  selection.m_space = nearest->m_placed.m_own;
  if (!selection || selection.m_pList->GetCount() == 0) return selection;
  // Open ends noted for an earlier selection no longer apply; ExtendSelection collects new ones.
  m_vecOpenEnds.clear();
  m_nOpenEndsKind = kind;
  // Without a scheme the neighbouring pages cannot be worked out, so the selection stays within
  // this page.
  if (scheme != nullptr) ExtendSelection(*map, *scheme, selection);
  return selection;
}

// Moves outwards from the joint and returns how many members were added. At the start it goes
// backwards: [A B] joined before [C D] pushes B, then A, giving [A B C D]. If the continuation
// leads back to a member already selected, only the part before that is taken.
int CPagedLineworkArtist::Splice(CGuidableGraphicalEntityList& selection, CGuidableGraphicalEntityList& continuation,
                                 bool atEnd) {
  // The continuation's marks go to the selection, which keeps them; destroying the continuation
  // must not give them back.
  continuation.SetUsage(CGraphicalEntity::kNoColour);
  int added = 0;
  auto take = [&](CGraphicalEntity* member) {
    // Back at the selection itself: the line is closed and this end is done.
    if (selection.Contains(member)) return false;
    if (atEnd)
      selection.PushBack(member);
    else
      selection.PushFront(member);
    ++added;
    return true;
  };
  const auto& members = continuation.GetMembers();
  if (atEnd) {
    // The work is done by take in the loop condition, so the body is empty.
    for (auto it = members.begin(); it != members.end() && take(*it); ++it) {
    }
  } else {
    for (auto it = members.rbegin(); it != members.rend() && take(*it); ++it) {
    }
  }
  return added;
}

void CPagedLineworkArtist::ExtendSelection(CPageMap& map, CPagingScheme& scheme, CLineworkSelection& selection) {
  if (!selection || selection.m_pList->GetCount() == 0) return;
  CList& list = *selection.m_pList;
  // Every round adds at least one entity of the pages, so this many rounds hold every one of them.
  size_t rounds = 1;
  // Pages with 3 and 4 entities give 8 rounds, which ends the loop even if the line kept growing.
  for (const auto& [key, page] : map) rounds += page.Store().GetCount();
  std::vector<CPageKey> keys;
  // Goes on until neither end has grown in a round, so a line crossing several loaded pages is
  // followed through all of them in one call.
  for (bool grew = true; grew && rounds > 0; --rounds) {
    grew = false;
    for (bool atEnd : {false, true}) {
      // The list is not empty here: that was checked on entry, and splicing only adds members.
      CGraphicalEntity* last = atEnd ? list.GetMembers().back() : list.GetMembers().front();
      const CIntegerPoint* at = atEnd ? CList::OrientedEnd(*last) : CList::OrientedStart(*last);
      if (at == nullptr) continue;
      double x = 0, y = 0;
      // The scheme works in world coordinates, while the end point is in the selection's own
      // space.
      selection.m_space.IntegerToWorld(*at, &x, &y);
      // An end off the grid lines lies inside its page and has no continuation in a neighbour.
      if (!scheme.IsOnGridLine(x, y)) continue;
      keys.clear();
      scheme.CollectLineworkKeysAt(x, y, keys, nullptr);
      std::unique_ptr<CList> continuation;
      int found = 0;
      for (const CPageKey& wanted : keys) {
        auto it = map.find(MapKey(wanted));
        // The page is not loaded yet; its key is noted once so that ProcessPage can take up the
        // line when it comes.
        if (it == map.end()) {
          if (std::find(m_vecOpenEnds.begin(), m_vecOpenEnds.end(), MapKey(wanted)) == m_vecOpenEnds.end())
            m_vecOpenEnds.push_back(MapKey(wanted));
          continue;
        }
        // Entities of another space cannot join this list.
        if (!(it->second.m_placed.m_own == selection.m_space)) continue;
        // The end point is passed unconverted, which is valid only because the spaces were found
        // equal just above.
        std::unique_ptr<CList> next(it->second.Store().BuildGuidableListFromEntity(*at, atEnd ? 0 : 1, last, false, 0));
        if (!next || next->GetCount() == 0) continue;
        // Only the first candidate is kept; a second one merely raises the count to 2, which marks
        // a fork.
        if (++found == 1) continuation = std::move(next);
      }
      // One way on is joined; a fork stops this end where it is.
      if (found == 1 && Splice(list, *continuation, atEnd) > 0) grew = true;
    }
  }
  // Lets ProcessPage ignore arriving pages whose kind differs from the one these open ends belong
  // to.
  m_nOpenEndsKind = selection.m_nKind;
}

// Finds the point entity nearest to the rectangle's centre in the paged maps; the whole file is
// not searched. NoValue means there was none, and on equal distances the earlier map wins.
CIntegerPoint CPagedLineworkArtist::NearestPointInRect(const CIntegerRect& rect) {
  CIntegerPoint best = CIntegerPoint::NoValue();
  int64_t bestSquared = 0;
  const CIntegerPoint centre = rect.GetCentre();
  for (const CPageMap* map : {&m_secondLocal, &m_local, &m_global}) {
    for (const auto& [key, page] : *map) {
      if (!page.m_bounds.Overlaps(rect)) continue;
      CGraphicalEntity* entity = page.Store().GetNearestPointEntity(page.m_placed.ToOwn(rect));
      const CIntegerPoint* first = entity != nullptr ? entity->GetEndPoint(true) : nullptr;
      if (first == nullptr) continue;
      // The store answered in the page's space, so the offset brings the point back into the
      // artist's.
      const CIntegerPoint point = *first + page.m_placed.m_offset;
      // Widened before subtracting and squaring: a difference of only 100000 units squares to
      // 10,000,000,000, beyond 32 bits.
      const int64_t dx = int64_t{point.x} - centre.x, dy = int64_t{point.y} - centre.y;
      const int64_t squared = dx * dx + dy * dy;
      if (best.x == CIntegerPoint::kNoValue || squared < bestSquared) {
        best = point;
        bestSquared = squared;
      }
    }
  }
  return best;
}

// Tries to lengthen the selection with whatever pages are loaded now, whether or not an open end
// was noted. A whole-file selection has no page map and is left as it is.
void CPagedLineworkArtist::UpdateSelectedEntitiesIfYouCan(CLineworkSelection& selection) {
  if (!selection) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "CPagedLineworkArtist::UpdateSelectedEntitiesIfYouCan got NULL entity list");
    return;
  }
  CPageMap* map = MapOfKind(selection.m_nKind);
  CPagingScheme* scheme = SchemeOfKind(selection.m_nKind);
  if (map != nullptr && scheme != nullptr) ExtendSelection(*map, *scheme, selection);
}

// Keeps a copy and replaces any earlier request. It waits until ProcessPage or LoadLinework brings
// the linework it names.
void CPagedLineworkArtist::SetPendingSelection(const CPendingLineworkSelection& pending) {
  m_pPending = std::make_unique<CPendingLineworkSelection>(pending);
}
