/*
 * SetZones, ClearZones and SetIntegerSpace all finish in UpdateSpace, which works out the bounds
 * and whether the zones fit the artist's space; Draw and GetIntegerBounds only read that result.
 * Dropping a held list logs one line, dropping none logs nothing.
 */
#include "Kelvor/views/AvoidanceZonesArtist.h"

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "SharedLib/trace/Trace.h"

CAvoidanceZonesArtist::~CAvoidanceZonesArtist() = default;

CIntegerRect& CAvoidanceZonesArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = m_bounds;
  return bounds;
}

// The bounds are reset first, so without a list, or when the offset cannot be applied, no old
// rectangle survives.
void CAvoidanceZonesArtist::UpdateSpace() {
  m_bounds = CIntegerRect{};
  if (!m_pZones) return;
  m_space.m_own = m_pZones->GetIntegerSpace();
  const CIntegerRect extents = m_pZones->GetZonesExtent();
  if (m_space.Update(GetIntegerSpace(), extents)) m_bounds = m_space.ToArtist(extents);
}

bool CAvoidanceZonesArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  UpdateSpace();
  return true;
}

void CAvoidanceZonesArtist::Draw(CDC& dc) {
  if (!m_pZones || !m_space.m_bFits) return;
  const CViewportTransform view = GetView();
  // Render works through this artist, so its view is swapped for one in the zones' space and
  // restored afterwards.
  SetView(m_space.ViewFor(view));
  m_pZones->Render(GetView().GetVisibleRect(), *this, &dc);
  SetView(view);
}

void CAvoidanceZonesArtist::Release() {
  if (!m_pZones) return;
  m_pZones.reset();
  WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "Old Avoidance Zone backdrop: unloaded");
}

void CAvoidanceZonesArtist::SetZones(const std::shared_ptr<CAvoidanceZoneEntities>& zones) {
  Release();
  m_pZones = zones;
  UpdateSpace();
}

void CAvoidanceZonesArtist::ClearZones() {
  Release();
  UpdateSpace();
}
