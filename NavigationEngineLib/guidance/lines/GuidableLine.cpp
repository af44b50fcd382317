/*
 * Turns a list of graphical entities into a chain of guidable elements and answers where a point
 * lies on it. Build joins the members in the order of travel, bridges the spaces between them and
 * indexes the rectangles of the elements behind the start point. A full search through that index,
 * or a short walk from the element a CGuidanceHandle remembers, finds the element, and
 * FillGuidanceResult puts sign and metres on the raw result. Handles hold plain pointers into one
 * line's elements, so the line ID is checked before they are used.
 */
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/lines/DesignBoundary.h"
#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {

std::atomic<uint32_t> g_nLineCounter{0};
std::atomic<uint32_t> g_nHandleCounter{0};

// The defaults mean not measured: 1e308 loses against every real distance, so a neighbour that
// does not exist is not chosen.
struct CElementDistance {
  double m_dDistance = 1e308;
  double m_dParameter = 1e308;
  double m_dOffset = 1e308;
  EElementLocation m_eCode = eNotComputed;
};

// Locate results of one search call, each element located at most once. Distances are compared
// by magnitude: a smoothed span measures negative between its chord and its curve.
class CElementDistanceCache {
 public:
  explicit CElementDistanceCache(const CIntegerPoint& point) : m_point(point) {}

  // References stay valid while the cache lives: the array does not move, and an unordered_map
  // keeps its values in place when it grows. IterateToBestElement relies on this, holding three at
  // once and writing gap corrections through them. Absent neighbours share m_none.
  CElementDistance& Get(const CGuidableElement* element) {
    if (element == nullptr) {
      m_none = CElementDistance{};
      return m_none;
    }
    if (CElementDistance* found = Find(element)) return *found;
    CElementDistance* d = nullptr;
    if (m_nInline < kInlineCapacity) {
      m_aInline[m_nInline] = {element, CElementDistance{}};
      d = &m_aInline[m_nInline++].second;
    } else {
      d = &m_spill[element];
    }
    d->m_dDistance = element->Locate(m_point, d->m_dParameter, d->m_dOffset, d->m_eCode);
    return *d;
  }
  bool Has(const CGuidableElement* element) const {
    for (size_t i = 0; i < m_nInline; ++i)
      if (m_aInline[i].first == element) return true;
    return m_spill.count(element) != 0;
  }

 private:
  // A walk from the last element looks at a few dozen elements at most: those are kept in place,
  // so a search allocates nothing; only a search that measures more spills into the map.
  static constexpr size_t kInlineCapacity = 64;

  CElementDistance* Find(const CGuidableElement* element) {
    for (size_t i = 0; i < m_nInline; ++i)
      if (m_aInline[i].first == element) return &m_aInline[i].second;
    if (m_spill.empty()) return nullptr;
    auto it = m_spill.find(element);
    return it == m_spill.end() ? nullptr : &it->second;
  }

  CIntegerPoint m_point;
  std::array<std::pair<const CGuidableElement*, CElementDistance>, kInlineCapacity> m_aInline;
  size_t m_nInline = 0;
  std::unordered_map<const CGuidableElement*, CElementDistance> m_spill;
  CElementDistance m_none;
};

double Magnitude(double distance) { return distance == 1e308 ? 1e308 : std::fabs(distance); }

// One unit nearer but not below 0: 20 becomes 19 and 0.4 becomes 0, so a gap wins against a
// segment at the same distance.
double GapAdjusted(const CGuidableElement* element, double distance) {
  return element->IsGap() && distance != 1e308 ? std::max(distance - 1, 0.0) : distance;
}

}  // namespace

// ---- location record

namespace {

// One missing value makes the result missing; otherwise 1e308 would be blended into a number that
// no longer equals the marker.
double Interpolate(double start, double end, double t) {
  if (start == 1e308 || end == 1e308 || t == 1e308) return 1e308;
  return start + t * (end - start);
}

}  // namespace

// Takes the parameter of Locate or, where an element such as an arc gives none, derives it from
// the point. It is held to 0..1, so a point past the end gets the end station: 1.3 between 100 and
// 200 gives 200, not 230.
double CGuidableElementLocation::InterpolateStation() const {
  if (m_pElement == nullptr || m_pElement->IsPointElement()) return 1e308;
  double t = m_dParameter == 1e308 ? m_pElement->GetParameterAt(m_point) : m_dParameter;
  if (t != 1e308) t = std::clamp(t, 0.0, 1.0);
  return Interpolate(m_pElement->GetStartStation(), m_pElement->GetEndStation(), t);
}

// The parameter is not held to 0..1 as for the station: past an end the elevation continues the
// slope, so 1.3 between 10 and 20 gives 23.
double CGuidableElementLocation::InterpolateElevation() const {
  if (m_pElement == nullptr || m_pElement->IsPointElement()) return 1e308;
  const double t = m_dParameter == 1e308 ? m_pElement->GetParameterAt(m_point) : m_dParameter;
  return Interpolate(m_pElement->GetStartElevation(), m_pElement->GetEndElevation(), t);
}

// ---- handle

CGuidableLine::CGuidanceHandle::CGuidanceHandle(uint32_t lineID) : m_nID(++g_nHandleCounter), m_nLineID(lineID) {}

uint32_t CGuidableLine::CGuidanceHandle::GetLineID() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nLineID;
}

CGuidableElement* CGuidableLine::CGuidanceHandle::GetCurrentElement() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pCurrent;
}

// The line ID stays as it is, so the element has to belong to the line that the handle already
// names.
bool CGuidableLine::CGuidanceHandle::SetCurrentElement(CGuidableElement* element) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const bool changed = m_pCurrent != element;
  m_pCurrent = element;
  return changed;
}

// ---- construction

CGuidableLine::CGuidableLine(const CGuidableGraphicalEntityList& list, const CIntegerSpace& space, int32_t userValue,
                             bool attributes, int32_t lineKind, int gapMode, bool logDesignData)
    : m_nLineKind(lineKind), m_nLineID(++g_nLineCounter), m_space(space), m_nUserValue(userValue) {
  Build(list, attributes, gapMode, logDesignData);
}

CGuidableLine::CGuidableLine(const CIntegerSpace& space)
    : m_nLineKind(kDerivedLineKind), m_nLineID(++g_nLineCounter), m_space(space) {}

CGuidableLine::CGuidableLine(int32_t lineKind)
    : m_bPlaceholder(true), m_nLineKind(lineKind), m_nLineID(++g_nLineCounter) {}

CGuidableLine::~CGuidableLine() {
  for (CGuidableElement* e = m_pHead; e != nullptr;) {
    CGuidableElement* next = e->GetNext();
    delete e;
    e = next;
  }
}

// Takes ownership: the destructor deletes the chain from head on. An earlier chain is not deleted
// here, and head has to be a start point, because indexing begins behind it.
void CGuidableLine::SetElements(CGuidableElement* head, CGuidableElement* tail) {
  m_pHead = head;
  m_pTail = tail;
  IndexElements();
}

void CGuidableLine::IndexElements() {
  m_vecIndexElements.clear();
  m_vecUnboundedElements.clear();
  m_index.Clear();
  if (m_pHead == nullptr) return;
  std::vector<CIntegerRect> bounds;
  for (CGuidableElement* e = m_pHead->GetNext(); e != nullptr; e = e->GetNext()) {
    // An element without a rectangle is measured on every search.
    if (e->GetBounds().empty) m_vecUnboundedElements.push_back(m_vecIndexElements.size());
    // An empty rectangle is added too: the index hands back positions, so position i in bounds
    // must be the same element as position i in m_vecIndexElements.
    bounds.push_back(e->GetBounds());
    m_vecIndexElements.push_back(e);
  }
  m_index.Build(bounds);
}

void CGuidableLine::Build(const CGuidableGraphicalEntityList& list, bool attributes, int gapMode, bool logDesignData) {
  const auto& members = list.GetMembers();
  if (members.empty()) return;
  const CGraphicalEntity& first = *members.front();
  // A circle as the first member makes the whole line; further members are not read. Its one
  // element is the head, without a start point or an index entry, so m_bCircle sends searches
  // straight to it.
  if (first.GetType() == CGraphicalEntity::eCircle) {
    const std::vector<CIntegerPoint>& points = first.GetPoints();
    if (points.size() < 3) return;
    m_pHead = new CGuidableCircle(points[2], points[0]);
    m_bCircle = true;
    return;
  }

  CGuidableLineBuilder builder(m_space, logDesignData);
  // The gap is linked behind the tail but the builder's head is not set, so a tail must exist.
  auto appendGap = [&builder](const CIntegerPoint& end) {
    builder.m_pTail = new CNonGuidableGap(builder.m_pTail, end);
  };
  for (const CGraphicalEntity* member : members) {
    const CIntegerPoint* start = CGuidableGraphicalEntityList::OrientedStart(*member);
    const bool reversed = member->IsReversed();
    if (start != nullptr && builder.m_pTail != nullptr) {
      // Ends that meet need nothing. Otherwise gapMode 1 forces a gap; in other modes a straight
      // segment joins ends within kConnectingDistance, or at any distance when attributes are
      // wanted, and a gap covers the rest.
      const CIntegerPoint tailEnd = builder.m_pTail->GetEndPoint();
      if (tailEnd == *start) {
      } else if (gapMode == 1) {
        appendGap(*start);
      } else if (tailEnd.DistanceTo(*start) <= kConnectingDistance || attributes) {
        CGuidableElementParameters p(attributes, &builder);
        p.m_startPoint = tailEnd;
        p.m_endPoint = *start;
        // The joining segment runs from the values at the tail's end to those where travel enters
        // the member; !reversed picks that stored end. An elevation of 125000 becomes 12.5, a null
        // pointer 1e308.
        p.m_dStartElevation = builder.m_pTail->GetEndElevation();
        p.m_dStartStation = builder.m_pTail->GetEndStation();
        const int32_t* elevation = member->GetEndElevationValue(!reversed);
        p.m_dEndElevation = elevation ? *elevation / 10000.0 : 1e308;
        p.m_dEndStation = member->GetEndStation(!reversed);
        p.m_endCrossSlopes = member->GetVertexEndCrossSlopes(!reversed);
        CreateGuidableSegment(p);
      } else {
        appendGap(*start);
      }
    }

    // Being signed, n - 1 is -1 for a member without points and the reversed loop does not run; an
    // unsigned value would wrap to a huge index.
    const int n = static_cast<int>(member->GetPoints().size());
    // Stored vertex pairs in the order of travel.
    auto forEachSpan = [&](auto&& make) {
      // With four vertices: (0,1), (1,2), (2,3) forwards and (3,2), (2,1), (1,0) when reversed.
      if (reversed)
        for (int k = n - 1; k >= 1; --k) make(k, k - 1);
      else
        for (int k = 0; k + 1 < n; ++k) make(k, k + 1);
    };
    switch (member->GetType()) {
      case CGraphicalEntity::eLine:
      case CGraphicalEntity::eExtension:
        if (n >= 2) {
          CGuidableElementParameters p(attributes, &builder);
          p.SetFromVertices(*member, reversed ? 1 : 0, reversed ? 0 : 1);
          CreateGuidableSegment(p);
        }
        break;
      case CGraphicalEntity::ePolyline:
        forEachSpan([&](int i, int j) {
          CGuidableElementParameters p(attributes, &builder);
          p.SetFromVertices(*member, i, j);
          CreateGuidableSegment(p);
        });
        break;
      case CGraphicalEntity::eArc:
        if (n >= 3) {
          CGuidableElementParameters p(attributes, &builder);
          p.SetFromArc(static_cast<const CArcEntity&>(*member));
          CreateGuidableArc(p);
        }
        break;
      case CGraphicalEntity::eSmoothedPolyline: {
        const EntitySmoothingList& smoothing = static_cast<const CSmoothedPolylineEntity&>(*member).GetSmoothing();
        forEachSpan([&](int i, int j) {
          // Slope pairs are stored under the lower vertex, so (2,3) and (3,2) both use pair 2. A
          // span without a pair adds no element.
          const size_t span = size_t(std::min(i, j));
          if (span >= smoothing.size()) return;
          // Travelled backwards, the curve leaves with the stored end slope and meets with the
          // stored start slope (the curve mirrored across the chord's middle and its side).
          const double a = smoothing[span].first, b = smoothing[span].second;
          CGuidableElementParameters p(attributes, &builder);
          p.SetSmoothedSpan(*member, i, j, reversed ? b : a, reversed ? a : b);
          CreateGuidableSmoothedSegment(p);
        });
        break;
      }
      default: break;
    }
  }
  m_pHead = builder.m_pHead;
  m_pTail = builder.m_pTail;
  // The end point of the start point is where the line begins. m_bClosed lets NextOf and
  // PreviousOf wrap, while the links themselves stay open, so plain loops over GetNext still end.
  if (m_pTail != nullptr && m_pTail->GetEndPoint().DistanceTo(m_pHead->GetEndPoint()) < kClosingDistance)
    m_bClosed = true;
  IndexElements();
}

// ---- queries

void CGuidableLine::CollectSegments(CSectionCutLine& cutLine) const {
  for (const CGuidableElement* e = m_pHead; e != nullptr; e = e->GetNext()) e->CollectSegments(cutLine);
}

// Counts the start point too: a line of one segment gives 2, a circle 1.
int CGuidableLine::GetElementCount() const {
  int count = 0;
  for (const CGuidableElement* e = m_pHead; e != nullptr; e = e->GetNext()) ++count;
  return count;
}

CGuidableElement* CGuidableLine::FindBestElement(double x, double y, double* distance) const {
  if (m_pHead == nullptr || !m_space.ContainsWorldPoint(x, y)) return nullptr;
  double found = 1e308, parameter = 1e308;
  EElementLocation code = eNotComputed;
  CGuidableElement* best = FindBestElementAt(m_space.WorldToInteger(x, y), found, parameter, code);
  if (best != nullptr && distance != nullptr) *distance = found;
  return best;
}

// The outputs can already be written when the open-line check at the end returns null, so only the
// returned pointer tells whether they count.
CGuidableElement* CGuidableLine::FindBestElementAt(const CIntegerPoint& point, double& distance, double& parameter,
                                                   EElementLocation& code) const {
  if (m_pHead == nullptr) return nullptr;
  CElementDistanceCache cache(point);
  CGuidableElement* best = nullptr;
  double bestDistance = 1e308;
  if (m_bCircle) {
    bestDistance = Magnitude(cache.Get(m_pHead).m_dDistance);
  } else {
    // The elements of the few nearest rectangles bound the distance of the best one; every
    // element within that bound has its rectangle within it too (a gap's one unit farther), so
    // the elements of the rectangles that reach that near are all that need measuring. Of
    // elements at the same distance the first along the line wins.
    size_t bestIndex = 0;
    // Elements that both visits reach come here twice: the cache saves the second measurement, and
    // comparing positions makes ties independent of the visiting order.
    auto consider = [&](size_t i) {
      CGuidableElement* e = m_vecIndexElements[i];
      const double exact = GapAdjusted(e, Magnitude(cache.Get(e).m_dDistance));
      if (exact == 1e308) return;
      if (best == nullptr || exact < bestDistance || (exact == bestDistance && i < bestIndex))
        best = e, bestDistance = exact, bestIndex = i;
    };
    m_index.VisitNearest(point, kNearestRectangles, consider);
    // The extra unit is for gaps: with a best of 20, a gap at 20.5 counts as 19.5 and wins, yet
    // its rectangle may lie beyond 20. If nothing was found so far, 1e300 lifts the limit in
    // practice.
    m_index.VisitWithin(point, best == nullptr ? 1e300 : bestDistance + 1, consider);
    for (size_t i : m_vecUnboundedElements) consider(i);
  }
  if (bestDistance == 1e308) return nullptr;
  if (best == nullptr && m_bCircle) best = m_pHead;
  if (best == nullptr) return nullptr;

  const CElementDistance& found = cache.Get(best);
  distance = found.m_dDistance;
  parameter = found.m_dParameter;
  code = found.m_eCode;
  // An open line gives nothing before its first element or past its last: 150 units along a lone
  // segment of 100 is eAfterEnd on the tail and returns null. A closed line keeps such points, as
  // another element follows across the joint.
  if (!m_bClosed && !m_bCircle) {
    if (best == m_pHead) return nullptr;
    if (best == m_pTail && code == eAfterEnd) return nullptr;
    if (best == m_pHead->GetNext() && code == eBeforeStart) return nullptr;
  }
  return best;
}

CGuidableElement* CGuidableLine::NextOf(const CGuidableElement* element) const {
  CGuidableElement* next = element->GetNext();
  return next == nullptr && m_bClosed ? m_pHead->GetNext() : next;
}

// Like NextOf, this passes over the start point: before the first element comes the tail on a
// closed line and nothing on an open one.
CGuidableElement* CGuidableLine::PreviousOf(const CGuidableElement* element) const {
  CGuidableElement* previous = element->GetPrevious();
  if (previous != nullptr && previous == m_pHead) return m_bClosed ? m_pTail : nullptr;
  return previous;
}

// Returns the offset in metres, negative on the left. bearing counts only when the result is not
// 1e308: outside the space and on a gap it is left unwritten.
double CGuidableLine::GetOffsetAndBearing(double x, double y, double& bearing) const {
  if (!m_space.ContainsWorldPoint(x, y)) return 1e308;
  CGuidableElementLocation location;
  location.m_point = m_space.WorldToInteger(x, y);
  EElementLocation code = eNotComputed;
  const CGuidableElement* element =
      FindBestElementAt(location.m_point, location.m_dDistance, location.m_dParameter, code);
  if (element == nullptr) {
    bearing = 1e308;
    return 1e308;
  }
  if (element->IsGap()) return 1e308;
  double parameter = 0;
  // FindBestElementAt does not hand out the offset, so the chosen element is located once more.
  element->Locate(location.m_point, parameter, location.m_dOffset, code);
  FillGuidanceResult(element, location, code);
  bearing = location.m_dDirection;
  return location.m_dOffset;
}

std::shared_ptr<CGuidableLine::CGuidanceHandle> CGuidableLine::CreateGuidanceHandle() const {
  return std::shared_ptr<CGuidanceHandle>(new CGuidanceHandle(m_nLineID));
}

void CGuidableLine::SeedGuidanceHandle(CGuidanceHandle& handle, CGuidableElement* element) const {
  // ID and element change under one lock, so no reader can pair this line's ID with another line's
  // element.
  std::lock_guard<std::mutex> lock(handle.m_mutex);
  handle.m_nLineID = m_nLineID;
  handle.m_pCurrent = element;
}

// Moves from start to the nearer neighbour until neither is nearer. It measures only what it
// passes, which suits a point that has moved little since the last call; on a line that bends back
// it can settle on an element that is not the nearest of all.
CGuidableElement* CGuidableLine::IterateToBestElement(CGuidableElement* start, CGuidableElementLocation& location,
                                                      EElementLocation& code) const {
  if (start == nullptr) return nullptr;
  CElementDistanceCache cache(location.m_point);
  CGuidableElement* p = start;
  int limit = kWalkStepLimit;
  for (;;) {
    // Reaching the limit returns null, which CalculateGuidance stores in the handle, so the handle
    // then needs seeding again.
    if (--limit == 0) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceFatal},
                          "CGuidableLine::IterateToBestElement looped > 50 times!");
      return nullptr;
    }
    CGuidableElement* next = NextOf(p);
    CGuidableElement* prev = PreviousOf(p);
    CElementDistance& dPrev = cache.Get(prev);
    CElementDistance& dNext = cache.Get(next);
    CElementDistance& dP = cache.Get(p);
    // Outside a corner both elements measure the same distance to the shared point, so distance
    // cannot decide. The larger offset wins: 10 on p and 30 on the next moves to the next, and
    // such a move ends the walk at once.
    bool toNext = false, toPrev = false;
    if (dP.m_eCode == eAfterEnd && dNext.m_eCode == eBeforeStart && next && !next->IsGap() &&
        dP.m_dOffset < dNext.m_dOffset)
      toNext = true;
    else if (dP.m_eCode == eBeforeStart && dPrev.m_eCode == eAfterEnd && prev && !prev->IsGap() &&
             dP.m_dOffset < dPrev.m_dOffset)
      toPrev = true;
    // Gaps draw one unit nearer on every step that looks at them, so that a gap wins a tie.
    for (auto [element, d] : {std::pair{prev, &dPrev}, std::pair{next, &dNext}, std::pair{p, &dP}})
      if (element != nullptr && element->IsGap()) d->m_dDistance = GapAdjusted(element, d->m_dDistance);
    const double pd = Magnitude(dP.m_dDistance), nd = Magnitude(dNext.m_dDistance), qd = Magnitude(dPrev.m_dDistance);
    CGuidableElement* moveTo = nullptr;
    // The next element wins unless the previous one is nearer still: 30 at p, 20 next and 10
    // before goes back, 20 on both sides goes forward. Equal distances do not move, which keeps
    // the walk from swinging between two elements.
    if (toNext || (nd < pd && !(qd < nd)))
      moveTo = next;
    else if (toPrev || qd < pd)
      moveTo = prev;
    if (moveTo == nullptr) break;
    p = moveTo;
    if (toNext || toPrev) break;
  }
  if (p == nullptr) return nullptr;
  // A gap gives no guidance, so a neighbour already measured with the point alongside replaces it:
  // the nearer one, or the later one on a tie. Without such a neighbour the gap is returned.
  if (p->IsGap()) {
    CGuidableElement* before = p->GetPrevious();
    CGuidableElement* after = p->GetNext();
    const bool beforeAlong = before && cache.Has(before) && cache.Get(before).m_eCode == eAlongside;
    const bool afterAlong = after && cache.Has(after) && cache.Get(after).m_eCode == eAlongside;
    const double beforeDistance = beforeAlong ? Magnitude(cache.Get(before).m_dDistance) : 1e308;
    const double afterDistance = afterAlong ? Magnitude(cache.Get(after).m_dDistance) : 1e308;
    if (beforeAlong && beforeDistance < afterDistance)
      p = before;
    else if (afterAlong)
      p = after;
  }
  const CElementDistance& d = cache.Get(p);
  location.m_dDistance = d.m_dDistance;
  location.m_dOffset = d.m_dOffset;
  location.m_dParameter = d.m_dParameter;
  location.m_pElement = p;
  code = d.m_eCode;
  return p;
}

bool CGuidableLine::CalculateGuidance(const std::shared_ptr<CGuidanceHandle>& handle, double x, double y,
                                      CGuidableElementLocation& location) const {
  if (!handle || m_pHead == nullptr || !m_space.ContainsWorldPoint(x, y)) return false;
  location.m_point = m_space.WorldToInteger(x, y);
  CGuidableElement* current = nullptr;
  {
    std::lock_guard<std::mutex> lock(handle->m_mutex);
    // A handle of another line points into that line's elements, which may be gone.
    if (handle->m_nLineID != m_nLineID) return false;
    current = handle->m_pCurrent;
  }
  EElementLocation code = eNotComputed;
  CGuidableElement* found = IterateToBestElement(current, location, code);
  {
    std::lock_guard<std::mutex> lock(handle->m_mutex);
    // The walk ran unlocked and the handle may have been seeded for another line meanwhile, so the
    // ID is checked again. A null result is stored as well, and later calls then fail until the
    // handle is seeded.
    if (handle->m_nLineID == m_nLineID) handle->m_pCurrent = found;
  }
  // A gap gives false but stays in the handle, so the next call can walk on from it.
  if (found == nullptr || location.m_dDistance == 1e308 || location.m_dOffset == 1e308 || found->IsGap()) return false;
  FillGuidanceResult(found, location, code);
  return location.m_dDirection != 1e308;
}

// Expects raw integer units and must run once per result, since it changes signs and scale in
// place.
void CGuidableLine::FillGuidanceResult(const CGuidableElement* element, CGuidableElementLocation& location,
                                       EElementLocation code) const {
  // Past an end two elements meet at a corner: first leads into it, second out of it. At the end
  // of an open line second stays null and the side rule of the single element applies.
  const CGuidableElement* first = element;
  const CGuidableElement* second = nullptr;
  if (code == eBeforeStart) {
    const CGuidableElement* previous = PreviousOf(element);
    if (previous != nullptr) first = previous, second = element;
  } else if (code == eAfterEnd) {
    second = NextOf(element);
  }
  const double dir = location.m_dParameter == 1e308 ? element->GetDirectionAtPoint(location.m_point)
                                                    : element->GetDirectionAt(location.m_dParameter);
  double direction = dir;
  if (second == nullptr) {
    if (!element->IsOnRight(location.m_point))
      location.m_dDistance = -location.m_dDistance, location.m_dOffset = -location.m_dOffset;
  } else {
    // The outer side of a right turn is on the left, so the result becomes negative. Arriving
    // eastwards (pi / 2) and leaving southwards (pi) turns by pi / 2, below pi, thus right. With
    // an unknown direction turn is 1e308 and the sign stays.
    const double out = second->GetDirectionAt(0), in = first->GetDirectionAt(1);
    const double turn = out == 1e308 || in == 1e308 ? 1e308 : NormaliseAngle(out - in);
    const bool right = turn < kPi;
    if (right) location.m_dDistance = -location.m_dDistance, location.m_dOffset = -location.m_dOffset;
    const CIntegerPoint corner = first->GetEndPoint();
    // Widened before subtracting, since two 32-bit coordinates can differ by more than 32 bits
    // hold.
    const double vx = double(int64_t{corner.x} - location.m_point.x);
    const double vy = double(int64_t{corner.y} - location.m_point.y);
    if (vx != 0 || vy != 0) {
      // The direction is square to the line from point to corner. With the corner due south u is
      // -pi / 2, which gives pi / 2, east, at a right turn and 3 pi / 2, west, at a left one. On
      // the corner itself there is no such line and the element's own direction stays.
      const double u = std::atan2(vy, vx);
      direction = right ? -u : kPi - u;
    }
  }
  // Cut towards zero to whole units, then scaled to metres: 12345.9 gives 1.2345 and -12345.9
  // gives -1.2345.
  location.m_dDistance = std::trunc(location.m_dDistance) * 0.0001;
  location.m_dOffset = std::trunc(location.m_dOffset) * 0.0001;
  location.m_dDirection = direction;
  location.m_pElement = element;
}

// ---- design boundary and cross-section

std::shared_ptr<CPlanViewDesignEntities> CGuidableLine::CreateDesignBoundaryEntities(double halfWidth,
                                                                                     double mitreLimitRadius,
                                                                                     bool& failed) const {
  failed = false;
  if (m_pHead == nullptr) return nullptr;
  // The elements keep their boundary between building and appending, so this const method changes
  // them and callers must take turns; AddCrossSection uses the same mutex.
  std::lock_guard<std::mutex> lock(m_designBoundaryMutex);
  const CDesignBoundaryParameters parameters{m_space, halfWidth, mitreLimitRadius};
  for (CGuidableElement* e = m_pHead; e != nullptr; e = e->GetNext()) e->BuildDesignBoundary(parameters);
  try {
    auto entities = std::make_shared<CPlanViewDesignEntities>();
    CPlanViewPolyline& left = entities->AddPolyline();
    left.SetAttributes(2147483646, 2, 1);
    for (const CGuidableElement* e = m_pHead; e != nullptr; e = e->GetNext()) e->AppendLeftBoundary(left);
    CPlanViewPolyline& right = entities->AddPolyline();
    right.SetAttributes(2147483646, 2, 1);
    // The right side is collected from the tail back to the head, so left and right together run
    // round the strip.
    for (const CGuidableElement* e = m_pTail; e != nullptr; e = e->GetPrevious()) e->AppendRightBoundaryReversed(right);
    return entities;
  } catch (const std::bad_alloc&) {
    // Tells a lack of memory from a line without elements, which also returns null.
    failed = true;
    return nullptr;
  }
}

void CGuidableLine::AddCrossSection(const std::shared_ptr<CGuidanceHandle>& handle, CCrossSectionDesignEntities& target,
                                    double x, double y, double halfWidth) const {
  if (!handle) return;
  const CGuidableElement* current = nullptr;
  {
    std::lock_guard<std::mutex> lock(handle->m_mutex);
    // Another line's handle points into that line's elements, which may be gone.
    if (handle->m_nLineID != m_nLineID) return;
    current = handle->m_pCurrent;
  }
  if (current == nullptr) return;
  // The handle's lock is already released here, so the two mutexes are not held together.
  std::lock_guard<std::mutex> lock(m_designBoundaryMutex);
  CCrossSectionBuilder builder(target, x, y, halfWidth);
  current->AddCrossSection(builder);
}
