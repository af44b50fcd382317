/*
 * Finds the element of the current guidance line nearest the machine's position and, in the normal
 * search, switches to a named alignment by distance. A pass measures the position in the line's
 * own integer space and publishes the result. When the machine is beyond the release distance, the
 * pass clears the selection and drops the lines; OnIdle can then select the nearest named
 * alignment. That choice blocks another one until a line of kind 0 or 3 arrives. The master search
 * takes its line from messages of kind 2.
 */
#include "NavigationEngineLib/guidance/alignmentsearch/AlignmentBackgroundSearchThread.h"

#include <cmath>
#include <limits>

#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr double kUnit = 0.0001;
constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();

// Metres (or integer units, with unit 1) as integer units, truncated; beyond the range or no
// number at all: the largest.
int32_t ToUnits(double value, double unit = kUnit) {
  // With the default unit 2.5 m becomes 25000; with unit 1 the value is already in integer units
  // and is just truncated.
  const double units = value / unit;
  // The range test must precede the cast, since converting a double outside the int32_t range is
  // undefined. An absent 1e308 overflows to infinity in the division by kUnit and also ends as
  // kLargest.
  if (!std::isfinite(units) || std::fabs(units) >= kLargest) return kLargest;
  return static_cast<int32_t>(units);
}

// A collection supplied in the settings takes precedence over the shared one.
CNamedAlignmentCollection& Collection(const CAlignmentSearchSettings& settings) {
  return settings.m_pNamedAlignments ? *settings.m_pNamedAlignments : GetNamedAlignmentCollection();
}

}  // namespace

// ---- the alignment search pass

CAlignmentBackgroundSearchThread::CAlignmentBackgroundSearchThread(HANDLE startEvent, std::string threadName,
                                                                   PositionSource positionSource,
                                                                   CAlignmentSearchSettings settings)
    : CBackgroundSearchThread(startEvent, std::move(threadName), std::move(positionSource)),
      m_settings(std::move(settings)) {}

void CAlignmentBackgroundSearchThread::PublishSelectionChange() const {
  if (m_settings.m_publishConfigurationChange) m_settings.m_publishConfigurationChange(kSelectedElementChange, 0);
}

// Returns false when there is no usable line or no position, so nothing was measured; a pass that
// finds no element still returns true.
bool CAlignmentBackgroundSearchThread::RunSearchPass() {
  const std::shared_ptr<const CGuidableLine> line = GetSearchLine();
  if (!line || line->IsPlaceholder()) return false;
  C3DCoord point;
  if (!GetSearchPosition(point)) return false;
  // Off the ends of an open line the search still measures the distance to the line; outside
  // the line's extent it measures none, and the machine counts as far from the line.
  double distance = 1e308, parameter = 1e308;
  EElementLocation code = eNotComputed;
  const CGuidableElement* element = nullptr;
  const CIntegerSpace& space = line->GetIntegerSpace();
  // Outside the space the search is skipped, leaving the element null and the distance at 1e308.
  // The result is published even then, so subscribers also hear that no element was found.
  if (space.ContainsWorldPoint(point.x, point.y))
    element = line->FindBestElementAt(space.WorldToInteger(point.x, point.y), distance, parameter, code);
  (new CMessage<CBestElementResult>(MakePooled<CBestElementResult>(line, element, line->GetLineID())))->Publish();
  if (element) return true;
  // The distance was measured in integer units, hence unit 1. An unmeasured one counts as
  // kLargest, the farthest possible.
  if (ShouldAutoSelect(distance == 1e308 ? kLargest : ToUnits(std::fabs(distance), 1))) {
    // The selection is cleared before the change is announced, so a listener that reads it back
    // finds no element. Dropping the lines afterwards keeps later passes from measuring against
    // the abandoned line; the local pointer keeps it alive until this pass ends.
    if (m_settings.m_setElementID) m_settings.m_setElementID(kNoElement);
    PublishSelectionChange();
    ReleaseSearchLines();
  }
  return true;
}

// Without a measured line the machine counts as infinitely far away, so the choice depends on the
// automatic selection flag and on no alignment having been found yet.
void CAlignmentBackgroundSearchThread::OnIdle() {
  if (ShouldAutoSelect(kLargest)) SelectNearestNamedAlignment();
}

// ---- the normal search

CNormalAlignmentBackgroundSearchThread::CNormalAlignmentBackgroundSearchThread(HANDLE startEvent,
                                                                               PositionSource positionSource,
                                                                               CAlignmentSearchSettings settings)
    : CAlignmentBackgroundSearchThread(startEvent, "NormalAlignmentBackgroundSearchThread", std::move(positionSource),
                                       std::move(settings)) {
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  // Feeding itself both changes loads the initial offset and selection flag through the same code
  // that handles later changes.
  for (int change : {kHorizontalOffsetChange, kSelectedElementChange})
    ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(change), 0}));
  // Read once: a change takes effect when the thread is made again.
  const double distance = m_settings.m_autoSelectDistance ? m_settings.m_autoSelectDistance() : 0;
  m_nAutoSelectDistance = ToUnits(distance);
  // Releasing 5 percent farther out than selecting prevents flicker at the limit: with 10 m, an
  // alignment is chosen below 100000 units and released above 105000.
  m_nReleaseDistance = ToUnits(distance * 1.05);
}

// The thread has to end here, while the members and overrides of this class still exist; by the
// time a base destructor runs they are gone.
CNormalAlignmentBackgroundSearchThread::~CNormalAlignmentBackgroundSearchThread() { EndThreadBeforeDestruction(); }

// Lines of kind 0 and kind 3 are kept side by side, so a new one of either kind leaves the other
// in place; other kinds are ignored.
void CNormalAlignmentBackgroundSearchThread::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  if (!payload) return;
  if (payload->GetLineKind() == 0)
    m_pLine0 = std::move(payload);
  else if (payload->GetLineKind() == 3)
    m_pLine3 = std::move(payload);
  else
    return;
  // A new line makes automatic selection possible again, should the machine later move too far
  // from it.
  m_bAlignmentFound = false;
  RequestEndWait();  // the new line's first pass follows at once
}

void CNormalAlignmentBackgroundSearchThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  // The message just says what changed; the value itself is read from the settings callbacks, with
  // 0 or false where a callback is missing.
  if (!payload) return;
  if (payload->GetEvent() == kHorizontalOffsetChange)
    m_nHorizontalOffset = ToUnits(m_settings.m_horizontalOffset ? m_settings.m_horizontalOffset() : 0);
  else if (payload->GetEvent() == kSelectedElementChange)
    m_bAutoSelect = m_settings.m_autoSelect && m_settings.m_autoSelect();
}

// Kind 3 wins while it is a real line. If it is a placeholder or absent, the search falls back to
// kind 0, which may be null.
std::shared_ptr<const CGuidableLine> CNormalAlignmentBackgroundSearchThread::GetSearchLine() const {
  if (m_pLine3 && !m_pLine3->IsPlaceholder()) return m_pLine3;
  return m_pLine0;
}

// Both have to go, or GetSearchLine would fall back to the one that remained.
void CNormalAlignmentBackgroundSearchThread::ReleaseSearchLines() {
  m_pLine0.reset();
  m_pLine3.reset();
}

// The found flag stops repeated selections between choosing an alignment and the arrival of its
// line. The comparison is strict, so a machine exactly at the release distance keeps its line.
bool CNormalAlignmentBackgroundSearchThread::ShouldAutoSelect(int32_t distance) const {
  return !m_bAlignmentFound && m_bAutoSelect && distance > m_nReleaseDistance;
}

bool CNormalAlignmentBackgroundSearchThread::SelectNearestNamedAlignment() {
  const DWORD start = GetCurrentTickCount();
  uint16_t id = 0;
  if (!FindNearestNamedAlignment(id)) return false;
  // Set before the callbacks run, so the choice already counts as made when listeners learn of it.
  m_bAlignmentFound = true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s: Found new alignment in %dms",
                      GetThreadName().c_str(), static_cast<int>(GetCurrentTickCount() - start));
  // The base offset turns the alignment's own 16-bit number into an element identifier; it must be
  // stored before the change is published.
  if (m_settings.m_setElementID) m_settings.m_setElementID(static_cast<LONG>(id) + kNamedAlignmentBase);
  PublishSelectionChange();
  return true;
}

bool CNormalAlignmentBackgroundSearchThread::FindNearestNamedAlignment(uint16_t& id) const {
  C3DCoord point;
  if (!GetSearchPosition(point)) return false;
  // The read lock lives until the function returns, covering the raw store pointers used in the
  // loop.
  CNamedAlignmentCollectionReadLock alignments(Collection(m_settings));
  if (alignments->empty() || !alignments.GetLocked().m_worldRect.Contains(point.x, point.y)) return false;
  CEntityOffset offset;
  offset.m_nHorizontalOffset = m_nHorizontalOffset;
  // Starting from the selection limit makes it the first value to beat: with a limit of 100000, a
  // distance of 99999 qualifies and 100000 does not.
  int32_t best = m_nAutoSelectDistance;
  bool found = false;
  for (const std::shared_ptr<CNamedAlignmentEntities>& alignment : *alignments) {
    CGraphicalEntityStore* store = alignment ? alignment->GetStore() : nullptr;
    if (!store || !alignment->GetSpace().ContainsWorldPoint(point.x, point.y)) continue;
    // Each alignment has its own integer space, so the position is converted anew for each one.
    const CIntegerPoint at = alignment->GetSpace().WorldToInteger(point.x, point.y);
    // A cheap box test around the position skips stores too far away before the costlier distance
    // search.
    if (!store->GetExtents().Overlaps(CIntegerRect::FromCentre(at, kSearchHalfSize))) continue;
    // A zero offset is passed as null, so the distance is then taken to the entities without an
    // offset.
    const double distance = store->GetDistanceToNearestEntity(at, CGraphicalEntityStore::kWholePlane,
                                                              m_nHorizontalOffset != 0 ? &offset : nullptr, 0, nullptr);
    if (distance == 1e308) continue;
    const int32_t d = ToUnits(distance, 1);
    // Strictly nearer: of equal distances the earlier alignment stays.
    if (d < best) {
      best = d;
      id = alignment->GetID();
      found = true;
    }
  }
  return found;
}

// ---- the master search

CMasterAlignmentBackgroundSearchThread::CMasterAlignmentBackgroundSearchThread(HANDLE startEvent,
                                                                               PositionSource positionSource,
                                                                               CAlignmentSearchSettings settings)
    : CAlignmentBackgroundSearchThread(startEvent, "MasterAlignmentBackgroundSearchThread", std::move(positionSource),
                                       std::move(settings)) {}

// Ended here for the same reason as in the normal search.
CMasterAlignmentBackgroundSearchThread::~CMasterAlignmentBackgroundSearchThread() { EndThreadBeforeDestruction(); }

// Lines of other kinds leave the current one untouched; an accepted line ends the wait so that it
// is searched promptly.
void CMasterAlignmentBackgroundSearchThread::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  if (!payload || payload->GetLineKind() != 2) return;
  m_pLine = std::move(payload);
  RequestEndWait();
}
