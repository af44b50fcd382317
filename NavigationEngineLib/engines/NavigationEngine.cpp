/*
 * Gives the answers of a design that lacks a feature: 1e308, false, 0, null or an empty object,
 * while setters and notifications do nothing. A subclass overrides what its design supports. Two
 * methods do real work through the subclass: GetDesignPlaneNormal builds a plane from
 * GetDesignElevation, and BuildCrossSection prepares a section before CreateCrossSectionEntities
 * fills it.
 */
#include "NavigationEngineLib/engines/NavigationEngine.h"

#include <cmath>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "SharedLib/numeric/Numeric.h"

double CNavigationEngine::GetDesignAzimuth(const C3DCoord&, CDesignLocationHandle*) { return kNoValue; }

// azimuth is left unwritten, so a caller must test the result before reading it.
double CNavigationEngine::GetHorizontalOffset(const CBladePointSet&, double&) { return kNoValue; }

double CNavigationEngine::GetDistanceToProfile(const C3DCoord&) { return kNoValue; }

bool CNavigationEngine::IsProfileDesign() { return false; }

void CNavigationEngine::SetGuidancePoint(const C3DCoord&) {}

void CNavigationEngine::CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) {
  entities.reset();
  failed = false;
}

std::shared_ptr<CPlanViewDesignEntities> CNavigationEngine::CreateFeatureEntities(double, double) {
  return std::make_shared<CPlanViewDesignEntities>(1, true);
}

std::shared_ptr<CStationingAndOffset> CNavigationEngine::GetStationingAndOffset(const C3DCoord&, CDesignLocationHandle*,
                                                                                int) {
  return nullptr;
}

std::shared_ptr<CDesignLocationHandle> CNavigationEngine::CreateLocationHandle() {
  return std::make_shared<CDesignLocationHandle>();
}

// Takes the elevations from the design, not from the z of the given points. normal is written just
// on success, but reference may already have changed when 0 comes back.
int CNavigationEngine::GetDesignPlaneNormal(const C3DCoord& first, CDesignLocationHandle* firstHandle,
                                            const C3DCoord* extra, std::shared_ptr<CDesignLocationHandle> extraHandle,
                                            const C3DCoord& second, CDesignLocationHandle* secondHandle,
                                            const C3DCoord& third, CDesignLocationHandle* thirdHandle, C3DCoord& normal,
                                            C3DCoord& reference) {
  const double firstZ = GetDesignElevation(first, firstHandle);
  const double secondZ = GetDesignElevation(second, secondHandle);
  const double thirdZ = GetDesignElevation(third, thirdHandle);
  // Tested before any arithmetic, since 1e308 would overflow in the cross product and spoil the
  // normal.
  if (firstZ == kNoValue || secondZ == kNoValue || thirdZ == kNoValue) return 0;
  if (extra != nullptr) {
    const double extraZ = GetDesignElevation(*extra, extraHandle.get());
    if (extraZ == kNoValue) return 0;
    reference = {(first.x + extra->x) / 2, (first.y + extra->y) / 2, (firstZ + extraZ) / 2};
  } else {
    reference = {first.x, first.y, firstZ};
  }
  // With reference (0, 0, 10), second (1, 0, 10.5) and third (0, 1, 10) the product is (-0.5, 0,
  // 1), which leans away from the rise.
  C3DCoord result =
      Cross(C3DCoord{second.x, second.y, secondZ} - reference, C3DCoord{third.x, third.y, thirdZ} - reference);
  // Points in one line in plan span no usable plane and end here. Normalising first makes 1e-9 a
  // limit on the steepness of the plane, whatever the distance between the points.
  if (!result.Normalise() || std::fabs(result.z) < 1e-9) return 0;
  // The cross product's sign follows the order of the points; the plane's normal points up.
  if (result.z < 0) result = result * -1.0;
  normal = result;
  return 1;
}

int CNavigationEngine::GetDesignPointsAround(const C3DCoord&, CDesignLocationHandle*, double, C3DCoord&, C3DCoord&,
                                             double, bool) {
  return 0;
}

bool CNavigationEngine::HasReferenceSurfaces() { return false; }

void CNavigationEngine::GetReferenceSurfaces(std::vector<CReferenceSurfaceEntry>&) {}

std::shared_ptr<CPagingSchemeMessage> CNavigationEngine::CreatePagingSchemeMessage() {
  return std::make_shared<CPagingSchemeMessage>(nullptr, 0);
}

void CNavigationEngine::OnPagedEntry(std::shared_ptr<const CPagedEntry>) {}

void CNavigationEngine::SetSideSlope(bool) {}

void CNavigationEngine::SelectGuidanceString(int) {}

void CNavigationEngine::SetHorizontalOffset(double) {}

void CNavigationEngine::OnBestElementResult(std::shared_ptr<const CBestElementResult>) {}

void CNavigationEngine::OnGuidableLine(std::shared_ptr<const CGuidableLine>, double, double) {}

int CNavigationEngine::GetRoadTemplateMode() { return 0; }

void CNavigationEngine::GetRoadSectionGeometry(CRoadSectionGeometry& geometry, const C3DCoord&, const C3DCoord&, double,
                                               std::vector<double>&, bool) {
  // Clears values the caller may hold from an earlier query; the break offsets stay as they were.
  geometry = CRoadSectionGeometry{};
}

void CNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities&, const C3DCoord&, CDesignLocationHandle*,
                                                   double) {}

void CNavigationEngine::BuildCrossSection(CSectionDesignEntities& section, const C3DCoord& centre,
                                          CDesignLocationHandle* handle, double halfWidth) {
  // The direction is saved before the virtual call, because the engine gets the section by
  // reference and may change m_dDirection while filling it.
  section.m_dOriginalDirection = section.m_dDirection;
  CreateCrossSectionEntities(section, centre, handle, halfWidth);
}
