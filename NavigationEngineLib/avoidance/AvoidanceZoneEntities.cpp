/*
 * Keeps a set of avoidance zones in a quad tree for window queries and in a list that owns them
 * and keeps their order. A move to another integer space translates the zones but not the tree's
 * keys; the summed offset is taken off each rectangle before it meets the tree. Methods here take
 * the set's lock again while holding it, so it must be re-entrant.
 */
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"

#include <cmath>
#include <mutex>

#include "NavigationEngineLib/entities/GraphicalEntity.h"

namespace {

const CWorldRect kWholeRange(-2147483647.0, -2147483647.0, 2147483647.0, 2147483647.0);

}  // namespace

CAvoidanceZoneEntities::CAvoidanceZoneEntities(const CIntegerSpace& space, int32_t value, bool memoryTestMode)
    : m_nValue(value), m_bMemoryTestMode(memoryTestMode), m_space(space), m_tree(kWholeRange) {}

CAvoidanceZoneEntities::~CAvoidanceZoneEntities() { ClearZones(); }

CWorldRect CAvoidanceZoneEntities::KeyOf(const CIntegerRect& rect) const {
  const double sx = m_bShifted ? m_dShiftX : 0, sy = m_bShifted ? m_dShiftY : 0;
  // The arithmetic is in doubles, so taking off the shift cannot overflow 32 bits. With a shift of
  // 1000000, a zone moved from left 20000 to 1020000 still has the key 20000.
  return CWorldRect(rect.left - sx, rect.top - sy, rect.right - sx, rect.bottom - sy);
}

void CAvoidanceZoneEntities::AddZone(CAvoidanceZoneEntity* zone) {
  if (!zone) return;
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (!zone->GetOwner()) zone->SetOwner(this);
  m_tree.Insert(KeyOf(zone->GetExtent()), zone);
  m_vecZones.push_back(zone);
  m_bExtentCurrent = false;
}

CSpatialIterator<CAvoidanceZoneEntity>* CAvoidanceZoneEntities::QueryZones(const CIntegerRect& window) {
  return m_tree.Query(KeyOf(window));
}

CIntegerRect CAvoidanceZoneEntities::GetZonesExtent() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (!m_bExtentCurrent) {
    CIntegerRect extent;
    for (const CAvoidanceZoneEntity* zone : m_vecZones) extent.IncludeRect(zone->GetExtent());
    m_extent = extent;
    m_bExtentCurrent = true;
  }
  return m_extent;
}

bool CAvoidanceZoneEntities::MoveToIntegerSpace(const CIntegerSpace& space) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (space == m_space) return true;
  if (m_vecZones.empty()) {
    m_space = space;
    m_dShiftX = m_dShiftY = 0;
    m_bShifted = false;
    return true;
  }
  // This also brings m_extent up to date, which the Offset below relies on.
  const CIntegerRect extent = GetZonesExtent();
  if (!space.ContainsWorldRect(m_space.IntegerRectToWorld(extent))) return false;
  // Whole metres apart, so the offset is exact; one that the integers cannot hold does not fit.
  const int64_t dx = (int64_t{m_space.GetOriginX()} - space.GetOriginX()) * 10000;
  const int64_t dy = (int64_t{m_space.GetOriginY()} - space.GetOriginY()) * 10000;
  // Origins 5000 and 4900 give 100 m, or 1000000 units; beyond 214748 m the offset does not fit.
  // The test comes before the first Translate, so a refusal changes nothing.
  if (std::llabs(dx) > 2147483647 || std::llabs(dy) > 2147483647) return false;
  const CIntegerPoint offset{static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
  for (CAvoidanceZoneEntity* zone : m_vecZones) zone->Translate(offset);
  m_extent.Offset(offset.x, offset.y);
  m_space = space;
  m_bShifted = true;
  m_dShiftX += offset.x;
  m_dShiftY += offset.y;
  return true;
}

void CAvoidanceZoneEntities::ReloadDistances() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  for (CAvoidanceZoneEntity* zone : m_vecZones) zone->LoadDistances();
}

void CAvoidanceZoneEntities::ReindexZone(CAvoidanceZoneEntity* zone) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  // Without the removal the zone would stay filed under its former extent as well.
  m_tree.Remove(zone);
  m_tree.Insert(KeyOf(zone->GetExtent()), zone);
  m_bExtentCurrent = false;
}

void CAvoidanceZoneEntities::ClearZones() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  // The tree points at the zones, so it is emptied before they are deleted.
  m_tree.Clear();
  for (CAvoidanceZoneEntity* zone : m_vecZones) delete zone;
  m_vecZones.clear();
  m_space = CIntegerSpace();
  m_extent = CIntegerRect();
  m_bExtentCurrent = false;
  m_dShiftX = m_dShiftY = 0;
  m_bShifted = false;
}

void CAvoidanceZoneEntities::Render(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) {
  CGraphicalEntity::BeginEntityDrawing();
  {
    // The inner block destroys the iterator before entity drawing ends.
    std::unique_ptr<CSpatialIterator<CAvoidanceZoneEntity>> it(QueryZones(window));
    CAvoidanceZoneEntity* zone = nullptr;
    while (it->Next(zone)) zone->Draw(window, artist, dc);
  }
  CGraphicalEntity::EndEntityDrawing();
}
