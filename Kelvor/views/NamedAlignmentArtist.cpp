/*
 * Draws, searches and hands out the alignments of a shared collection while each keeps its own
 * coordinates. Drawing, searching and the bounds run through the collection in the same way:
 * IsShown filters, Place finds the offset, and then the view or the query point is taken into the
 * alignment's space. The bounds are cached; a change of space or a Reset recomputes them, and an
 * arriving alignment only enlarges them. A guidable list asked for before its alignment is there
 * leaves a pending id, which AlignmentArrived answers later.
 */
#include "Kelvor/views/NamedAlignmentArtist.h"

#include <algorithm>

#include "Kelvor/runscreen/RunScreenMessages.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/runscreen/ForeignSpace.h"

namespace {

// Drawn and searched: complete, shown and with entities.
bool IsShown(const CNamedAlignmentEntities& alignment) {
  // The store is tested here because callers go straight on to its extents, so Place must come
  // after this check.
  return alignment.GetLoadState() == 1 && !alignment.IsHidden() && alignment.GetStore() != nullptr;
}

// The alignment's offset into the artist's space; false when it does not fit there.
bool Place(const CNamedAlignmentEntities& alignment, const CIntegerSpace& space, CForeignSpace& placed) {
  // Callers get both directions from the result: ToArtist for extents, ToOwn for points and
  // ViewFor for the view.
  placed.m_own = alignment.GetSpace();
  return placed.Update(space, alignment.GetStore()->GetExtents());
}

// Caps before the cast, because a double beyond the int32_t range has no defined conversion: 1e308
// becomes kWholePlane, 30000.7 becomes 30000.
int32_t HalfSide(double distance) {
  return static_cast<int32_t>(std::min(distance, static_cast<double>(CGraphicalEntityStore::kWholePlane)));
}

}  // namespace

// The collection is held by reference, so one passed in must outlive the artist.
CNamedAlignmentArtist::CNamedAlignmentArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                             CNamedAlignmentCollection* collection)
    : CNonThreadedBackgroundArtist(canvas, trace),
      m_collection(collection != nullptr ? *collection : GetNamedAlignmentCollection()) {}

CNamedAlignmentArtist::~CNamedAlignmentArtist() = default;

CIntegerRect& CNamedAlignmentArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_bounds;
  return bounds;
}

// Starts from an empty rectangle so that alignments now hidden, removed or out of range drop out,
// which IncludeRect alone could not do.
void CNamedAlignmentArtist::UpdateBounds() {
  m_bounds = CIntegerRect{};
  CNamedAlignmentCollectionReadLock lock(m_collection);
  for (const auto& alignment : *lock) {
    CForeignSpace placed;
    if (IsShown(*alignment) && Place(*alignment, GetIntegerSpace(), placed))
      m_bounds.IncludeRect(placed.ToArtist(alignment->GetStore()->GetExtents()));
  }
}

bool CNamedAlignmentArtist::SetIntegerSpace(const CIntegerSpace& space) {
  bool allFit = true;
  {
    // The inner scope releases this lock before UpdateBounds takes its own, so the two are not
    // nested.
    CNamedAlignmentCollectionReadLock lock(m_collection);
    for (const auto& alignment : *lock) {
      CForeignSpace placed;
      if (IsShown(*alignment) && !Place(*alignment, space, placed)) allFit = false;
    }
  }
  // Those that do not fit are skipped until a space comes that holds them; nothing is converted.
  if (!allFit)
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "Some paged entities will not fit in integer space! They have been discarded");
  // Stored before UpdateBounds, which places the alignments against GetIntegerSpace().
  StoreIntegerSpace(space);
  UpdateBounds();
  return true;
}

void CNamedAlignmentArtist::Draw(CDC& dc) {
  // A copy, since the loop replaces the view for each alignment; without restoring it the next
  // offset would be added to the last one.
  const CViewportTransform view = GetView();
  CNamedAlignmentCollectionReadLock lock(m_collection);
  for (const auto& alignment : *lock) {
    CForeignSpace placed;
    if (!IsShown(*alignment) || !Place(*alignment, GetIntegerSpace(), placed)) continue;
    if (!placed.ToArtist(alignment->GetStore()->GetExtents()).Overlaps(view.GetVisibleRect())) continue;
    SetView(placed.ViewFor(view));
    alignment->GetStore()->Draw(GetView().GetVisibleRect(), *this, &dc);
    SetView(view);
  }
}

// The radius only selects alignments by their extents; the distance itself is measured over the
// whole plane. Both outputs stay untouched when nothing is found.
double CNamedAlignmentArtist::FindNearest(const CIntegerPoint& point, int* kind, int32_t* id, int32_t radius) {
  CIntegerRect search = CIntegerRect::FromCentre(point, radius);
  double best = 1e308;
  bool found = false;
  CNamedAlignmentCollectionReadLock lock(m_collection);
  for (const auto& alignment : *lock) {
    CForeignSpace placed;
    if (!IsShown(*alignment) || !Place(*alignment, GetIntegerSpace(), placed)) continue;
    if (!placed.ToArtist(alignment->GetStore()->GetExtents()).Overlaps(search)) continue;
    int index = -1;
    const double distance = alignment->GetStore()->GetDistanceToNearestEntity(
        placed.ToOwn(point), CGraphicalEntityStore::kWholePlane, nullptr, 0, &index);
    WriteCategoryTrace(GetTraceCategory(), eTraceDebug, "Named alignment %d said %.15lf", alignment->GetID(), distance);
    if (found && distance >= best) continue;
    found = true;
    best = distance;
    *kind = kSourceKind;
    *id = alignment->GetID();
    // Anything nearer must reach into this smaller square, so later alignments further off are
    // skipped without asking their stores.
    search = CIntegerRect::FromCentre(point, HalfSide(distance));
  }
  return found ? best : 1e308;
}

CNamedAlignmentGuidable CNamedAlignmentArtist::BuildGuidable(const CNamedAlignmentEntities& alignment) const {
  CNamedAlignmentGuidable guidable;
  guidable.m_bForGuidance = alignment.IsForGuidance();
  guidable.m_space = alignment.GetSpace();
  guidable.m_pList.reset(alignment.GetStore()->BuildGuidableListOfEverything(guidable.m_bForGuidance));
  return guidable;
}

// Neither the load state nor the hidden flag matters here. The id is compared in 16 bits, so 65543
// asks for alignment 7.
CNamedAlignmentGuidable CNamedAlignmentArtist::GetGuidableList(int32_t id) {
  {
    CNamedAlignmentCollectionReadLock lock(m_collection);
    for (const auto& alignment : *lock)
      if (alignment->GetID() == static_cast<uint16_t>(id) && alignment->GetStore() != nullptr)
        return BuildGuidable(*alignment);
  }
  // There is room for one pending id; a second request replaces the first.
  SetPendingAlignment(static_cast<uint16_t>(id));
  return {};
}

void CNamedAlignmentArtist::SetPendingAlignment(uint16_t id) {
  m_nPendingID = id;
  m_bPending = true;
}

bool CNamedAlignmentArtist::AlignmentArrived(const std::shared_ptr<CNamedAlignmentEntities>& alignment,
                                             CNamedAlignmentGuidable* pending) {
  if (!alignment || alignment->GetLoadState() != 1 || alignment->GetStore() == nullptr) return false;
  CForeignSpace placed;
  const bool fits = Place(*alignment, GetIntegerSpace(), placed);
  const CIntegerRect bounds = placed.ToArtist(alignment->GetStore()->GetExtents());
  if (fits && !alignment->IsHidden()) m_bounds.IncludeRect(bounds);

  // Guidance depends on neither fit nor visibility: the list stays in the alignment's own space,
  // so a hidden alignment is kept and published too.
  if (alignment->IsForGuidance()) {
    m_kept = BuildGuidable(*alignment);
    if (m_kept.m_pList)
      PublishGuidableLine(
          std::make_shared<CGuidableLine>(*m_kept.m_pList, m_kept.m_space, kSourceKind, true, kGuidanceRole, 0));
  }
  bool answered = false;
  if (m_bPending && m_nPendingID == alignment->GetID()) {
    m_bPending = false;
    answered = true;
    // A second list is built because m_kept owns the first.
    if (pending != nullptr) *pending = BuildGuidable(*alignment);
  }
  if (fits && !alignment->IsHidden() && GetCanvas() != nullptr && bounds.Overlaps(GetView().GetVisibleRect())) {
    const CViewportTransform view = GetView();
    SetView(placed.ViewFor(view));
    alignment->GetStore()->Draw(GetView().GetVisibleRect(), *this, &GetCanvas()->GetCompositeDC());
    SetView(view);
  }
  return answered;
}

void CNamedAlignmentArtist::Reset() {
  m_kept = {};
  m_bPending = false;
  UpdateBounds();
}
