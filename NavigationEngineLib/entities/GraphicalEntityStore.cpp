/*
 * Holds linework in a spatial container, finds the entity nearest a point, and chains entities
 * that meet end to end into guidable lists. A vector store also keeps the insertion order; a quad
 * tree store keeps its first coordinate frame, and an accumulated shift converts later boxes and
 * windows to it. SearchNearest serves the nearest-entity calls and seeds BuildGuidableList, whose
 * list ExtendChain lengthens through GetConnectedEntity. The direction of travel is a flag on the
 * entities themselves, so building a list can change them. The last find is cached under a mutex
 * and must be dropped when contents or coordinates change.
 */
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/spatial/QuadTreeContainer.h"
#include "NavigationEngineLib/spatial/VectorContainer.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/numeric/WorldRect.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"

namespace {

constexpr int32_t kFreeMark = CGraphicalEntity::kNoColour;

using CList = CGuidableGraphicalEntityList;

bool Meet(const CIntegerPoint* a, const CIntegerPoint* b) {
  return a != nullptr && b != nullptr && a->IsWithin(*b, CGraphicalEntityStore::kJointTolerance);
}

// The elevation value at an oriented end (start or end of travel), or null.
const int32_t* OrientedElevation(const CGraphicalEntity& entity, bool atStart) {
  // Travel starts at the first stored vertex unless the entity is reversed: for the start of a
  // reversed entity, true != true gives false, which picks the last stored vertex.
  return entity.GetEndElevationValue(atStart != entity.IsReversed());
}

// An end without an elevation matches whatever it is compared with, so linework without heights
// can join linework that has them. The difference is taken in 64 bits, as two 32-bit elevations
// can lie further apart than 32 bits hold.
bool ElevationsMeet(const int32_t* a, const int32_t* b) {
  return a == nullptr || b == nullptr || std::llabs(int64_t{*a} - *b) <= CGraphicalEntityStore::kJointTolerance;
}

// The half size of a window that holds every point within the distance.
int32_t HalfSizeFor(double distance) {
  const double up = std::ceil(distance);
  // The limit is tested before the cast, because converting a double beyond the int32_t range is
  // undefined. A distance of 30.2 gives 31.
  return up >= CGraphicalEntityStore::kWholePlane ? CGraphicalEntityStore::kWholePlane : static_cast<int32_t>(up);
}

double SquaredDistance(const CIntegerPoint& a, const CIntegerPoint& b) {
  const double dx = static_cast<double>(int64_t{a.x} - b.x), dy = static_cast<double>(int64_t{a.y} - b.y);
  return dx * dx + dy * dy;
}

}  // namespace

CGraphicalEntityStore::CGraphicalEntityStore(int setKind, bool vector) : m_nSetKind(setKind), m_bVector(vector) {
  if (vector)
    m_pContainer = std::make_unique<CVectorContainer<CGraphicalEntity>>();
  else
    m_pContainer = std::make_unique<CQuadTreeContainer<CGraphicalEntity>>(
        CWorldRect(-2147483647.0, -2147483647.0, 2147483647.0, 2147483647.0));
}

// Gives back one reference per entity. AddEntity calls no AddReference, so the count the caller
// held passes to the store.
CGraphicalEntityStore::~CGraphicalEntityStore() {
  for (CGraphicalEntity* entity : GetAll()) CGraphicalEntity::Release(entity);
}

std::vector<CGraphicalEntity*> CGraphicalEntityStore::GetAll() {
  std::vector<CGraphicalEntity*> all;
  all.reserve(m_pContainer->GetCount());
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(m_pContainer->Enumerate());
  for (CGraphicalEntity* entity = nullptr; it->Next(entity);) all.push_back(entity);
  return all;
}

void CGraphicalEntityStore::ClearCache() {
  std::lock_guard<std::mutex> guard(m_cacheLock);
  m_pCachedEntity = nullptr;
}

// Null is ignored. The extent is put back into the container's frame: with a shift of 10000, a
// left edge at 12000 is filed at 2000, where ToContainer will also look for it. The cached find is
// dropped because the new entity may be nearer.
void CGraphicalEntityStore::AddEntity(CGraphicalEntity* entity) {
  if (entity == nullptr) return;
  const CIntegerRect extent = entity->GetExtent();
  // The quad tree's frame: where the entity stood before the origin shifts.
  m_pContainer->Insert(
      CWorldRect(extent.left - m_dShiftX, extent.top - m_dShiftY, extent.right - m_dShiftX, extent.bottom - m_dShiftY),
      entity);
  if (m_bVector) m_vecOrdered.push_back(entity);
  m_extents.IncludeRect(extent);
  ClearCache();
}

CWorldRect CGraphicalEntityStore::ToContainer(const CIntegerRect& window) const {
  return CWorldRect(window.left - m_dShiftX, window.top - m_dShiftY, window.right - m_dShiftX,
                    window.bottom - m_dShiftY);
}

CSpatialIterator<CGraphicalEntity>* CGraphicalEntityStore::Query(const CIntegerRect& window) {
  return m_pContainer->Query(ToContainer(window));
}

double CGraphicalEntityStore::GetDistanceToNearestEntity(const CIntegerPoint& point, int32_t halfSize,
                                                         const CEntityOffset* offset, int mode, int* index) {
  // A cache hit would return before the distance and index are written, so the cache is emptied to
  // force a real search. Finding nothing leaves kNoValue and -1.
  ClearCache();
  double distance = kNoValue;
  int found = -1;
  SearchNearest(point, &distance, &found, halfSize, offset, mode);
  if (index != nullptr) *index = found;
  return distance;
}

double CGraphicalEntityStore::GetDistanceToNearestEntity(const CNearestEntityRequest& request, int* index) {
  return GetDistanceToNearestEntity(request.m_point, request.m_nHalfSize, request.m_pOffset, request.m_nMode, index);
}

CGraphicalEntity* CGraphicalEntityStore::FindNearestEntity(const CIntegerPoint& point, double* distance, int* index,
                                                           int32_t halfSize, const CEntityOffset* offset, int mode) {
  return SearchNearest(point, distance, index, halfSize, offset, mode);
}

// Measures the candidates of one window query and keeps the closest. The outputs are written only
// when a candidate improves on the best so far, so callers set their own defaults first.
CGraphicalEntity* CGraphicalEntityStore::SearchNearest(const CIntegerPoint& point, double* distance, int* index,
                                                       int32_t halfSize, const CEntityOffset* offset, int mode) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug}, "Searching at %d,%d", point.x, point.y);
  {
    std::lock_guard<std::mutex> guard(m_cacheLock);
    if (m_pCachedEntity != nullptr && m_cachePoint == point) return m_pCachedEntity;
  }
  int32_t windowHalfSize = halfSize;
  CIntegerRect window = CIntegerRect::FromCentre(point, halfSize);
  // Collected up front because an offset copy needs the candidates before and after it. The index
  // handed out is a position in this list, skipped entries included, which is how GetNthEntityNear
  // counts for the same point and half size.
  std::vector<CGraphicalEntity*> candidates;
  {
    std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(Query(window));
    for (CGraphicalEntity* entity = nullptr; it->Next(entity);) candidates.push_back(entity);
  }
  int64_t best = CGraphicalEntity::kNoDistance;
  CGraphicalEntity* found = nullptr;
  for (size_t i = 0; i < candidates.size(); ++i) {
    CGraphicalEntity* candidate = candidates[i];
    if (mode == 1 && candidate->GetElevations() == nullptr) continue;
    if (!candidate->IsConnectable()) continue;
    // Not applied to offset searches, since the extent describes the entity itself and its offset
    // copy may lie elsewhere.
    if (offset == nullptr && !candidate->GetExtent().Overlaps(window)) continue;
    int64_t squared = CGraphicalEntity::kNoDistance;
    if (offset == nullptr) {
      squared = candidate->GetSquaredDistance(point);
    } else {
      // The joints take the neighbours' directions only where the candidates meet end to end.
      const CGraphicalEntity* previous = i > 0 ? candidates[i - 1] : nullptr;
      const CGraphicalEntity* next = i + 1 < candidates.size() ? candidates[i + 1] : nullptr;
      const double before = previous != nullptr && Meet(CList::OrientedEnd(*previous), CList::OrientedStart(*candidate))
                                ? previous->GetEndDirection()
                                : kNoValue;
      const double after = next != nullptr && Meet(CList::OrientedEnd(*candidate), CList::OrientedStart(*next))
                               ? next->GetStartDirection()
                               : kNoValue;
      // The distance wanted is the one to the offset line, so a temporary copy is measured and
      // released at once; the entity returned is still the original. Kinds that give no copy, such
      // as points and text, drop out.
      CGraphicalEntity* copy = candidate->CreateOffsetCopy(*offset, before, after);
      if (copy == nullptr) continue;
      squared = copy->GetSquaredDistance(point);
      CGraphicalEntity::Release(copy);
    }
    if (squared < best) {
      best = squared;
      found = candidate;
      if (index != nullptr) *index = static_cast<int>(i);
      const double root = std::sqrt(static_cast<double>(squared));
      if (distance != nullptr) *distance = root;
      // The window only ever shrinks: a first find beyond the half size must not widen the search.
      if (HalfSizeFor(root) < windowHalfSize) {
        // With a half size of 100, a find at 30.2 narrows the window to 31, while one at 250
        // leaves it at 100.
        windowHalfSize = HalfSizeFor(root);
        window = CIntegerRect::FromCentre(point, windowHalfSize);
      }
    }
  }
  if (found != nullptr) found = found->GetSelectable(point);
  std::lock_guard<std::mutex> guard(m_cacheLock);
  m_cachePoint = point;
  m_pCachedEntity = found;
  return found;
}

CGraphicalEntity* CGraphicalEntityStore::GetNthEntityNear(int n, const CIntegerPoint& point, int32_t halfSize) {
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(Query(CIntegerRect::FromCentre(point, halfSize)));
  int count = 0;
  for (CGraphicalEntity* entity = nullptr; it->Next(entity); ++count) {
    if (count == n) return entity->GetSelectable(point);
  }
  return nullptr;
}

CGraphicalEntity* CGraphicalEntityStore::GetNearestPointEntity(const CIntegerRect& window) {
  const CIntegerPoint centre = window.GetCentre();
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(Query(window));
  CGraphicalEntity* best = nullptr;
  int64_t bestSquared = CGraphicalEntity::kNoDistance;
  for (CGraphicalEntity* entity = nullptr; it->Next(entity);) {
    if (entity->GetType() != CGraphicalEntity::ePoint || !entity->GetExtent().Overlaps(window)) continue;
    const int64_t squared = entity->GetSquaredDistance(centre);
    if (squared < bestSquared) {
      bestSquared = squared;
      best = entity;
    }
  }
  return best;
}

// Finds the one entity that carries on from the point and turns it to travel the right way:
// direction 0 wants its start at the point, direction 1 its end. Null can mean a dead end, a
// junction, or a neighbour already in a list.
CGraphicalEntity* CGraphicalEntityStore::GetConnectedEntity(const CIntegerPoint& point, int direction,
                                                            const CGraphicalEntity* from, CEntityConnectionCache* cache,
                                                            bool checkElevation, int32_t elevation) {
  // Vector stores walk outward from the last hit; other stores search a unit around the point.
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it;
  CMagicVectorIterator<CGraphicalEntity>* around = nullptr;
  CVectorIterator<CGraphicalEntity>* inOrder = nullptr;
  // The raw pointers serve only to read the position later; the iterator belongs to the
  // unique_ptr. The cached position is checked against the size before use, and without a usable
  // one the plain vector walk is taken.
  if (m_bVector && cache != nullptr && cache->m_bValid && cache->m_nPosition < m_vecOrdered.size()) {
    around = new CMagicVectorIterator<CGraphicalEntity>(m_vecOrdered, cache->m_nPosition);
    it.reset(around);
  } else if (m_bVector) {
    inOrder = new CVectorIterator<CGraphicalEntity>(m_vecOrdered);
    it.reset(inOrder);
  } else {
    it.reset(Query(CIntegerRect::FromCentre(point, 1)));
  }
  const int32_t fromID = from != nullptr ? from->GetID() : CGraphicalEntity::kNoIdentifier;
  CGraphicalEntity* found = nullptr;
  size_t foundAt = 0;
  for (CGraphicalEntity* candidate = nullptr; it->Next(candidate);) {
    if (!candidate->IsConnectable() || candidate == from) continue;
    const CIntegerPoint* start = CList::OrientedStart(*candidate);
    const CIntegerPoint* end = CList::OrientedEnd(*candidate);
    if (start == nullptr || end == nullptr) continue;
    // Both elevations are needed for the degenerate test. An entity whose ends coincide would fit
    // the point either way round, but with the check on, one that rises vertically is kept.
    const int32_t* startElevation = OrientedElevation(*candidate, true);
    const int32_t* endElevation = OrientedElevation(*candidate, false);
    // Degenerate: both ends one point (and, with the check, at one elevation).
    if (Meet(start, end) && (!checkElevation || ElevationsMeet(startElevation, endElevation))) continue;
    if (candidate->GetID() != fromID) continue;
    bool atStart = false;
    if (Meet(start, &point) && (!checkElevation || ElevationsMeet(startElevation, &elevation)))
      atStart = true;
    else if (!(Meet(end, &point) && (!checkElevation || ElevationsMeet(endElevation, &elevation))))
      continue;
    if (from != nullptr && candidate->IsEqual(from)) continue;
    // A neighbour already in a list ends the chain here.
    if (candidate->GetUsageMark() != kFreeMark) break;
    // Turned when the wrong end touches: for direction 0, an entity touching with its end is
    // reversed so that its start lies at the point. Only the flag changes, not the stored
    // vertices.
    if (atStart != (direction == 0)) candidate->SetReversed(!candidate->IsReversed());
    // The scan goes on after the first find to see whether it is unique; a later candidate equal
    // to it counts as the same way on.
    if (found == nullptr) {
      found = candidate;
      foundAt = around != nullptr ? around->GetPosition() : inOrder != nullptr ? inOrder->GetPosition() : 0;
    } else if (!candidate->IsEqual(found)) {
      return nullptr;  // a junction: no unique way on
    }
  }
  if (m_bVector && cache != nullptr && found != nullptr) {
    cache->m_bValid = true;
    cache->m_nPosition = foundAt;
  }
  return found;
}

void CGraphicalEntityStore::ExtendChain(CGuidableGraphicalEntityList& list, bool checkElevation) {
  // Backwards from the oriented start of the first member, forwards from the end of the last.
  for (int direction : {1, 0}) {
    CEntityConnectionCache cache;
    for (;;) {
      CGraphicalEntity* last = direction == 1 ? list.GetMembers().front() : list.GetMembers().back();
      const CIntegerPoint* at = direction == 1 ? CList::OrientedStart(*last) : CList::OrientedEnd(*last);
      if (at == nullptr) break;
      const int32_t* value = OrientedElevation(*last, direction == 1);
      CGraphicalEntity* next = GetConnectedEntity(*at, direction, last, &cache, checkElevation && value != nullptr,
                                                  value != nullptr ? *value : 0);
      // The Contains test ends the loop on a closed ring, which would otherwise lead round to
      // members already in the list.
      if (next == nullptr || list.Contains(next)) break;
      if (direction == 1)
        list.PushFront(next);
      else
        list.PushBack(next);
    }
  }
}

CGuidableGraphicalEntityList* CGraphicalEntityStore::BuildGuidableList(const CIntegerPoint& point, int index,
                                                                       int32_t halfSize, bool checkElevation,
                                                                       const CEntityOffset* offset) {
  int found = index;
  double distance = kNoValue;
  CGraphicalEntity* seed = index < 0 ? SearchNearest(point, &distance, &found, halfSize, offset, 0)
                                     : GetNthEntityNear(index, point, halfSize);
  if (seed == nullptr) return nullptr;
  auto* list = new CGuidableGraphicalEntityList(point, m_nSetKind, found, seed, true);
  // A circle has no ends to go on from, and a seed with an identifier of its own is left as the
  // list's single member.
  if (seed->GetType() != CGraphicalEntity::eCircle && seed->GetID() == CGraphicalEntity::kNoIdentifier)
    ExtendChain(*list, checkElevation);
  return list;
}

CGuidableGraphicalEntityList* CGraphicalEntityStore::BuildGuidableListOfEverything(bool markMembers) {
  // The members follow the insertion order, which only vector stores keep, whether or not their
  // ends meet. A quad tree store or an empty one gives null.
  if (!m_bVector || m_vecOrdered.empty()) return nullptr;
  auto* list = new CGuidableGraphicalEntityList(CIntegerPoint{}, m_nSetKind, 0, m_vecOrdered.front(), markMembers);
  for (size_t i = 1; i < m_vecOrdered.size(); ++i) list->PushBack(m_vecOrdered[i]);
  return list;
}

// Works like ExtendChain but starts from a bare point and elevation, and the entity passed in is
// not itself added. The list is created at the first find, so null means that nothing connects.
CGuidableGraphicalEntityList* CGraphicalEntityStore::BuildGuidableListFromEntity(
    const CIntegerPoint& point, int direction, CGraphicalEntity* entity, bool checkElevation, int32_t elevation) {
  CGuidableGraphicalEntityList* list = nullptr;
  CEntityConnectionCache cache;
  CIntegerPoint at = point;
  const CGraphicalEntity* from = entity;
  int32_t atElevation = elevation;
  bool check = checkElevation;
  for (;;) {
    CGraphicalEntity* next = GetConnectedEntity(at, direction, from, &cache, check, atElevation);
    if (next == nullptr || (list != nullptr && list->Contains(next))) break;
    if (list == nullptr) list = new CGuidableGraphicalEntityList(m_nSetKind, true);
    if (direction == 0)
      list->PushBack(next);
    else
      list->PushFront(next);
    // On from the far end of the find.
    const CIntegerPoint* far = direction == 0 ? CList::OrientedEnd(*next) : CList::OrientedStart(*next);
    if (far == nullptr) break;
    at = *far;
    const int32_t* value = OrientedElevation(*next, direction != 0);
    check = checkElevation && value != nullptr;
    atElevation = value != nullptr ? *value : 0;
    from = next;
  }
  return list;
}

// The range checks come before the first change, so a refused shift leaves the store as it was. A
// difference of 214748 still fits, as 2147480000 units, while 214749 is refused.
bool CGraphicalEntityStore::ShiftOrigin(const CIntegerPoint& newOrigin, const CIntegerPoint& oldOrigin) {
  if (m_pContainer->GetCount() == 0) return true;
  const double dx = std::trunc((static_cast<double>(newOrigin.x) - oldOrigin.x) * 10000.0);
  const double dy = std::trunc((static_cast<double>(newOrigin.y) - oldOrigin.y) * 10000.0);
  auto inRange = [](double v) { return v >= -2147483648.0 && v <= 2147483647.0; };
  if (!inRange(dx) || !inRange(dy) || !inRange(m_extents.left + dx) || !inRange(m_extents.right + dx) ||
      !inRange(m_extents.top + dy) || !inRange(m_extents.bottom + dy))
    return false;
  const CIntegerPoint shift{static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
  for (CGraphicalEntity* entity : GetAll()) entity->Translate(shift);
  m_extents.Offset(shift.x, shift.y);
  // The quad tree is not rebuilt: its boxes stay in the old frame, and the shift is summed up for
  // AddEntity and ToContainer to subtract.
  if (!m_bVector) {
    m_dShiftX += dx;
    m_dShiftY += dy;
    m_bShifted = true;
  }
  ClearCache();
  return true;
}

// Orients the entities in sequence, each against the one before it, so a turn carries forward and
// the order of the loop matters. Where either neighbour has no ends, that pair is passed over.
void CGraphicalEntityStore::OrientChain() {
  const std::vector<CGraphicalEntity*> all = GetAll();
  auto start = [](const CGraphicalEntity* e) { return CList::OrientedStart(*e); };
  auto end = [](const CGraphicalEntity* e) { return CList::OrientedEnd(*e); };
  for (size_t i = 1; i < all.size(); ++i) {
    CGraphicalEntity* previous = all[i - 1];
    CGraphicalEntity* current = all[i];
    if (i == 1) {
      // The first entity turns when the second lies nearer its start than its end.
      const CIntegerPoint* s0 = start(previous);
      const CIntegerPoint* e0 = end(previous);
      const CIntegerPoint* near = start(current) != nullptr ? start(current) : end(current);
      if (s0 != nullptr && e0 != nullptr && near != nullptr &&
          SquaredDistance(*near, *s0) < SquaredDistance(*near, *e0))
        previous->SetReversed(true);
    }
    const CIntegerPoint* previousEnd = end(previous);
    const CIntegerPoint* currentStart = start(current);
    const CIntegerPoint* currentEnd = end(current);
    if (previousEnd == nullptr || currentStart == nullptr || currentEnd == nullptr) continue;
    if (*previousEnd == *currentStart) continue;
    if (*previousEnd == *currentEnd) {
      current->SetReversed(!current->IsReversed());
      continue;
    }
    // With the previous end at (0, 0), a start at (30, 0) and an end at (10, 0), 900 is not less
    // than 100, so the entity is turned.
    if (!(SquaredDistance(*previousEnd, *currentStart) < SquaredDistance(*previousEnd, *currentEnd)))
      current->SetReversed(!current->IsReversed());
  }
}

void CGraphicalEntityStore::SetColour(int colour) {
  for (CGraphicalEntity* entity : GetAll()) entity->SetColour(colour);
}

void CGraphicalEntityStore::CollectSegments(CSectionCutLine& cutLine) {
  for (CGraphicalEntity* entity : GetAll()) entity->CollectSegments(cutLine);
}

// Draws in two passes, so that entities of colour 0 and width 1 lie underneath and the others
// cover them. The drawing lock spans both passes because the entities share one pen cache, and an
// abort ends the loop but still reaches EndEntityDrawing.
void CGraphicalEntityStore::Draw(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) {
  struct CPass {
    CForegroundArtist& m_artist;
    CDC* m_pDC;
    bool m_bUnderneath;
  };
  auto draw = [](CGraphicalEntity* entity, void* context) {
    CPass& pass = *static_cast<CPass*>(context);
    if (pass.m_artist.IsDrawingAborted()) return false;
    const bool underneath = entity->GetColour() == 0 && entity->GetLineWidth() == 1;
    if (underneath == pass.m_bUnderneath) entity->Draw(pass.m_artist, pass.m_pDC);
    return true;
  };
  CGraphicalEntity::BeginEntityDrawing();
  for (int pass = 0; pass < 2 && !artist.IsDrawingAborted(); ++pass) {
    CPass context{artist, dc, pass == 0};
    m_pContainer->Visit(ToContainer(window), draw, &context);
  }
  CGraphicalEntity::EndEntityDrawing();
}
