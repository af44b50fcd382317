/*
 * Draws and searches up to two shared DXF drawings, held in slot 0 (global) and slot 1 (local),
 * without converting their entities. Each slot pairs a drawing with the offset between its space
 * and the artist's; points and rectangles go through that offset on the way into a store, and
 * results come back through it. Whenever a drawing or the artist's space changes, UpdateSpaces
 * must run to bring offsets and bounds up to date. A slot is used only if it holds a drawing and
 * its space fits.
 */
#include "Kelvor/views/DXFBackdropArtist.h"

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "SharedLib/trace/Trace.h"

CDXFBackdropArtist::~CDXFBackdropArtist() = default;

CIntegerRect& CDXFBackdropArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_bounds;
  return bounds;
}

// The bounds are rebuilt from nothing, so an unloaded drawing drops out of them. An empty slot is
// skipped and its space entry keeps old values, which is why readers test the slot before m_bFits.
void CDXFBackdropArtist::UpdateSpaces() {
  m_bounds = CIntegerRect{};
  for (int kind = 0; kind < 2; ++kind) {
    if (!m_aSets[kind]) continue;
    m_aSpaces[kind].m_own = m_aSets[kind]->m_space;
    const CIntegerRect& extents = m_aSets[kind]->m_pStore->GetExtents();
    if (m_aSpaces[kind].Update(GetIntegerSpace(), extents)) m_bounds.IncludeRect(m_aSpaces[kind].ToArtist(extents));
  }
}

bool CDXFBackdropArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  UpdateSpaces();
  return true;
}

void CDXFBackdropArtist::Draw(CDC& dc) {
  const CViewportTransform view = GetView();
  for (int kind = 0; kind < 2; ++kind) {
    if (!m_aSets[kind] || !m_aSpaces[kind].m_bFits) continue;
    // Each view is derived from the saved one, not from the previous drawing's, so the two offsets
    // never add up. The store draws through this artist, hence the temporary SetView and the
    // restore after the loop.
    SetView(m_aSpaces[kind].ViewFor(view));
    m_aSets[kind]->m_pStore->Draw(GetView().GetVisibleRect(), *this, &dc);
  }
  SetView(view);
}

// Leaves bounds and offsets alone, so the caller has to run UpdateSpaces afterwards. Nothing is
// traced for an empty slot or a null line.
void CDXFBackdropArtist::Release(int kind, const char* line) {
  if (!m_aSets[kind]) return;
  m_aSets[kind].reset();
  if (line != nullptr) WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "%s", line);
}

void CDXFBackdropArtist::LoadBackdrop(const std::shared_ptr<const CDXFEntitySet>& set) {
  if (!set || !set->m_pStore) return;
  // A kind other than kLocal counts as global, which keeps the index within the two slots.
  const int kind = set->m_nKind == CDXFEntitySet::kLocal ? CDXFEntitySet::kLocal : CDXFEntitySet::kGlobal;
  Release(kind,
          kind == CDXFEntitySet::kLocal ? "Old local DXF backdrop: unloaded" : "Old global DXF backdrop: unloaded");
  m_aSets[kind] = set;
  UpdateSpaces();
}

void CDXFBackdropArtist::UnloadLocalBackdrop() {
  Release(CDXFEntitySet::kLocal, "Local DXF backdrop: unloaded");
  UpdateSpaces();
}

void CDXFBackdropArtist::UnloadBackdrops() {
  Release(CDXFEntitySet::kGlobal, nullptr);
  // The local unload also runs UpdateSpaces, which covers the global slot emptied just before.
  UnloadLocalBackdrop();
}

// The kind is written only when an entity is found; with a result of 1e308 the caller's value is
// unchanged.
double CDXFBackdropArtist::DistanceToNearest(const CIntegerPoint& point, int32_t radius, int* kind) {
  double best = 1e308;
  for (int k = 0; k < 2; ++k) {
    if (!m_aSets[k] || !m_aSpaces[k].m_bFits) continue;
    double distance = 1e308;
    int index = -1;
    if (m_aSets[k]->m_pStore->FindNearestEntity(m_aSpaces[k].ToOwn(point), &distance, &index, radius, nullptr, 0) ==
        nullptr)
      continue;
    // The global drawing is asked first: the local one wins only when strictly nearer.
    if (distance < best) {
      best = distance;
      *kind = k;
    }
  }
  return best;
}

CIntegerPoint CDXFBackdropArtist::NearestPointInRect(const CIntegerRect& rect) {
  CIntegerPoint best = CIntegerPoint::NoValue();
  int64_t bestSquared = 0;
  const CIntegerPoint centre = rect.GetCentre();
  for (int k = CDXFEntitySet::kLocal; k >= CDXFEntitySet::kGlobal; --k) {
    if (!m_aSets[k] || !m_aSpaces[k].m_bFits) continue;
    CGraphicalEntity* entity = m_aSets[k]->m_pStore->GetNearestPointEntity(m_aSpaces[k].ToOwn(rect));
    const CIntegerPoint* first = entity != nullptr ? entity->GetEndPoint(true) : nullptr;
    if (first == nullptr) continue;
    const CIntegerPoint point = *first + m_aSpaces[k].m_offset;
    // The differences are taken in 64 bits because squares grow fast: 50000 units, or 5 m, already
    // square to 2500000000, more than 32 signed bits hold.
    const int64_t dx = int64_t{point.x} - centre.x, dy = int64_t{point.y} - centre.y;
    const int64_t squared = dx * dx + dy * dy;
    // The local drawing is looked at first, so a tie keeps it.
    if (best.x == CIntegerPoint::kNoValue || squared < bestSquared) {
      best = point;
      bestSquared = squared;
    }
  }
  return best;
}

CGuidableGraphicalEntityList* CDXFBackdropArtist::GetGuidableList(const CIntegerPoint& point, int kind) {
  // The range test comes first because kind indexes both arrays.
  if (kind < 0 || kind > 1 || !m_aSets[kind] || !m_aSpaces[kind].m_bFits) return nullptr;
  // Only the search point is converted. To place the resulting entities, the caller needs the
  // space of the drawing in the same slot.
  return m_aSets[kind]->m_pStore->BuildGuidableList(m_aSpaces[kind].ToOwn(point), -1,
                                                    CGraphicalEntityStore::kWholePlane, false, nullptr);
}
