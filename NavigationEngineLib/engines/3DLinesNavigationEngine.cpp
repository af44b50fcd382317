/*
 * Answers elevation, station and offset, plan view and cross-section queries from one selected 3D
 * line. OnGuidableLine stores the line with its limits and a fresh guidance handle, then
 * OnBestElementResult seeds that handle with the element a search found. Position queries go
 * through Locate, which needs both line and handle. The linework opened by LoadDesign serves the
 * reference point alone, so the queries do not depend on it.
 */
#include "NavigationEngineLib/engines/3DLinesNavigationEngine.h"

#include <cmath>

#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "NavigationEngineLib/linework/LineworkPagingScheme.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// The linework channel of the design itself.
constexpr uint32_t kDesignChannel = 0;

// The finite test drops NaN and infinities; the magnitude test is needed as well because kNoValue
// is itself a finite number.
bool Known(double v) { return std::isfinite(v) && std::fabs(v) < kNoValue; }

}  // namespace

C3DLinesNavigationEngine::C3DLinesNavigationEngine() = default;

C3DLinesNavigationEngine::~C3DLinesNavigationEngine() = default;

int C3DLinesNavigationEngine::LoadDesign(const std::string& path) {
  m_pScheme = OpenJXLLinework(path, kDesignChannel, true);
  return m_pScheme ? 0 : 1;
}

bool C3DLinesNavigationEngine::ContinueLoading() {
  m_bLoaded = true;
  return true;
}

bool C3DLinesNavigationEngine::GetReferencePoint(C3DCoord& point) {
  if (!m_pScheme) {
    point = {0, 0, 0};
    return false;
  }
  // The scheme supplies only a plan position here, so the elevation is set to 0 and not to
  // kNoValue.
  point = {static_cast<double>(m_pScheme->GetOriginX()), static_cast<double>(m_pScheme->GetOriginY()), 0};
  return true;
}

void C3DLinesNavigationEngine::OnGuidableLine(std::shared_ptr<const CGuidableLine> line, double distanceLimit,
                                              double offsetLimit) {
  // A rejected line leaves the previous line, limits and handle working together unchanged.
  if (!line || line->GetLineKind() != k3DDesignLine) return;
  m_pLine = std::move(line);
  m_dDistanceLimit = distanceLimit;
  m_dOffsetLimit = offsetLimit;
  // The handle is replaced with the line, so an element seeded for the former line is not carried
  // over.
  m_pHandle = m_pLine->CreateGuidanceHandle();
}

void C3DLinesNavigationEngine::OnBestElementResult(std::shared_ptr<const CBestElementResult> result) {
  // The ID check drops a search result for a line other than the current one, whose element must
  // not seed this handle.
  if (!result || !m_pLine || !m_pHandle || result->m_nLineID != m_pLine->GetLineID()) return;
  m_pLine->SeedGuidanceHandle(*m_pHandle, const_cast<CGuidableElement*>(result->m_pElement));
}

// Applies neither limit; a caller that needs them tests the location itself.
bool C3DLinesNavigationEngine::Locate(const C3DCoord& point, CGuidableElementLocation& location) const {
  if (!m_pLine || !m_pHandle || !Known(point.x) || !Known(point.y)) return false;
  return m_pLine->CalculateGuidance(m_pHandle, point.x, point.y, location);
}

double C3DLinesNavigationEngine::GetDesignElevation(const C3DCoord& point, CDesignLocationHandle*) {
  CGuidableElementLocation location;
  if (!Locate(point, location) || !Known(location.m_dOffset) || !Known(location.m_dDistance)) return kNoValue;
  // Both limits are exclusive and apply to either side of the line. With a distance limit of 1.5
  // and an offset limit of 2, a point 1.6 m beside a leg has no elevation, though its offset alone
  // would pass.
  if (std::fabs(location.m_dOffset) >= m_dOffsetLimit || std::fabs(location.m_dDistance) >= m_dDistanceLimit)
    return kNoValue;
  const double elevation = location.InterpolateElevation();
  return Known(elevation) ? elevation : kNoValue;
}

std::shared_ptr<CStationingAndOffset> C3DLinesNavigationEngine::GetStationingAndOffset(const C3DCoord& point,
                                                                                       CDesignLocationHandle*,
                                                                                       int pointId) {
  CGuidableElementLocation location;
  // Stationing is not held to the two limits, so a point can have a station and offset but no
  // design elevation.
  if (!Locate(point, location)) return nullptr;
  auto result = std::make_shared<CStationingAndOffset>(location.InterpolateStation(), location.m_dOffset,
                                                       location.m_dDirection, 0);
  result->m_nKind = pointId;
  return result;
}

void C3DLinesNavigationEngine::CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities,
                                                      bool& failed) {
  failed = false;
  // Cleared first, so that having no line gives a null set with failed false: nothing to draw, but
  // no error.
  entities.reset();
  if (!m_pLine) return;
  // The offset limit goes first here, the reverse of the order in OnGuidableLine.
  entities = m_pLine->CreateDesignBoundaryEntities(m_dOffsetLimit, m_dDistanceLimit, failed);
}

void C3DLinesNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                                          CDesignLocationHandle*, double halfWidth) {
  // Any other kind of section is left untouched.
  auto* cross = dynamic_cast<CCrossSectionDesignEntities*>(&section);
  if (!m_pLine || !m_pHandle || !cross) return;
  m_pLine->AddCrossSection(m_pHandle, *cross, centre.x, centre.y, halfWidth);
}
