/*
 * Converts world polylines into stores of integer-space entities, then draws and searches those
 * stores for the plan view. The world points are not kept, so a change of integer space shifts the
 * existing stores instead of building them again. Each change to a store is followed by
 * UpdateBounds, which keeps the cached bounds at the union of the extents. FindNearest records
 * which store answered, and GetGuidableList relies on that, so the search has to come first.
 */
#include "Kelvor/views/PlanViewDesignArtist.h"

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"

namespace {

constexpr int kStoreKind = 2;

// Moves the owned store into the new space; false when it would not fit.
bool Convert(CGraphicalEntityStore* store, const CIntegerSpace& from, const CIntegerSpace& to) {
  // No store counts as success, so the caller has nothing to drop.
  if (store == nullptr) return true;
  // ShiftOrigin adds (first - second) x 10000 units: a point of `from` becomes one of `to`.
  return store->ShiftOrigin({from.GetOriginX(), from.GetOriginY()}, {to.GetOriginX(), to.GetOriginY()});
}

}  // namespace

std::unique_ptr<CGraphicalEntityStore> BuildPolylineStore(const CDesignPolylines& polylines,
                                                          const CIntegerSpace* space) {
  auto store = std::make_unique<CGraphicalEntityStore>(kStoreKind, false);
  for (const CDesignPolyline& record : polylines.m_vecPolylines) {
    auto* entity = new CPolylineWithIDEntity(record.m_nElementID);
    entity->SetColour(record.m_nColour);
    entity->SetLineWidth(record.m_nLineWidth);
    for (const C3DCoord& point : record.m_vecPoints)
      entity->AddPoint(space != nullptr ? space->WorldToInteger(point.x, point.y) : CIntegerPoint{0, 0});
    entity->UpdateExtent();
    store->AddEntity(entity);
  }
  return store;
}

// Defined here because the header only forward-declares the store, and unique_ptr needs the
// complete type to delete it.
CPlanViewDesignArtist::~CPlanViewDesignArtist() = default;

CIntegerRect& CPlanViewDesignArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_bounds;
  return bounds;
}

void CPlanViewDesignArtist::UpdateBounds() {
  m_bounds = CIntegerRect{};
  if (m_pDesign) m_bounds.IncludeRect(m_pDesign->GetExtents());
  if (m_pSecond) m_bounds.IncludeRect(m_pSecond->GetExtents());
}

bool CPlanViewDesignArtist::SetIntegerSpace(const CIntegerSpace& space) {
  // Copied before StoreIntegerSpace replaces it, since both stores are shifted from this same old
  // space.
  const CIntegerSpace old = GetIntegerSpace();
  // A store that cannot move into the new space is dropped rather than drawn in the wrong place.
  if (!Convert(m_pDesign.get(), old, space)) m_pDesign.reset();
  if (!Convert(m_pSecond.get(), old, space)) m_pSecond.reset();
  StoreIntegerSpace(space);
  UpdateBounds();
  return true;
}

void CPlanViewDesignArtist::Draw(CDC& dc) {
  const CIntegerRect& visible = GetView().GetVisibleRect();
  if (m_pDesign) m_pDesign->Draw(visible, *this, &dc);
  if (m_pSecond) m_pSecond->Draw(visible, *this, &dc);
}

double CPlanViewDesignArtist::FindNearest(const CIntegerPoint& point, int* kind, int32_t* element, int32_t radius) {
  m_bNearestInSecond = false;
  double best = 1e308;
  int index = -1;
  if (m_pDesign) {
    double distance = 1e308;
    if (CGraphicalEntity* nearest = m_pDesign->FindNearestEntity(point, &distance, &index, radius, nullptr, 0)) {
      best = distance;
      *kind = kSourceKind;
      *element = nearest->GetID();
    }
  }
  // The comparison below is strict, so a tie stays with the first design: distances 5 and 5 keep
  // the first, 5 and 4 take the second. Without a hit in either store, kind and element keep the
  // caller's values.
  if (m_pSecond) {
    double distance = 1e308;
    if (CGraphicalEntity* nearest = m_pSecond->FindNearestEntity(point, &distance, &index, radius, nullptr, 0);
        nearest != nullptr && distance < best) {
      best = distance;
      *kind = kSourceKind;
      *element = nearest->GetID();
      m_bNearestInSecond = true;
    }
  }
  return best;
}

CGuidableGraphicalEntityList* CPlanViewDesignArtist::GetGuidableList(const CIntegerPoint& point, int32_t limit) {
  if (m_bNearestInSecond && m_pSecond) return m_pSecond->BuildGuidableList(point, -1, -1, false, nullptr);
  if (!m_pDesign) return nullptr;
  return m_pDesign->BuildGuidableList(point, -1, limit, false, nullptr);
}

void CPlanViewDesignArtist::SetDesign(const CDesignPolylines* polylines) {
  m_pDesign = polylines != nullptr ? BuildPolylineStore(*polylines, &GetIntegerSpace()) : nullptr;
  UpdateBounds();
}

void CPlanViewDesignArtist::SetSecondDesign(const CDesignPolylines* polylines) {
  // Null gets past this test and clears the store below; a set of another kind leaves the current
  // second store in place.
  if (polylines != nullptr && polylines->m_nKind != 1) return;
  m_pSecond = polylines != nullptr ? BuildPolylineStore(*polylines, &GetIntegerSpace()) : nullptr;
  // The last search may have answered from the store just replaced, so until the next FindNearest
  // the first design supplies the guidable list.
  m_bNearestInSecond = false;
  UpdateBounds();
}

void CPlanViewDesignArtist::ClearDesign() {
  m_pDesign.reset();
  m_pSecond.reset();
  m_bNearestInSecond = false;
  UpdateBounds();
}

CIntegerPoint CPlanViewDesignArtist::NearestPointInRect(const CIntegerRect& rect) {
  // Only the first design is searched; no store, no entity or no end point gives NoValue.
  CGraphicalEntity* entity = m_pDesign ? m_pDesign->GetNearestPointEntity(rect) : nullptr;
  const CIntegerPoint* first = entity != nullptr ? entity->GetEndPoint(true) : nullptr;
  return first != nullptr ? *first : CIntegerPoint::NoValue();
}
