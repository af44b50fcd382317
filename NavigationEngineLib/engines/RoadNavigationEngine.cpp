/*
 * Guides against a road read from a design file. LoadDesign builds the road in the wrapper and
 * ContinueLoading generates its feature lines slice by slice until the engine counts as loaded. A
 * query turns its point into station and offset through a location handle, then has the
 * cross-section at that station computed into the wrapper's section 0; the design height is the
 * profile height at the station plus the template height at the offset. Section 1 belongs to
 * GetRoadSectionGeometry, and GetHorizontalOffset reads lines from it. Both sections are shared
 * scratch space, so a result must be used before the next query overwrites it.
 */
#include "NavigationEngineLib/engines/RoadNavigationEngine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/road/AlignmentCrossSection.h"
#include "NavigationEngineLib/road/AlignmentGeometry.h"
#include "NavigationEngineLib/road/AlignmentVertical.h"
#include "NavigationEngineLib/road/RDXRoadDesignFileReader.h"
#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr double kWorldMaximum = 15000000;
constexpr double kWorldMinimum = -1000000;
// The road side-slope modes of section rays.
constexpr int32_t kSideSlopeModeOff = 1;
constexpr int32_t kSideSlopeModeOn = 2;

// Only the exact marker kNoValue counts as absent.
bool Present(double value) { return value != kNoValue; }

}  // namespace

// Brings station, offset, azimuth and the foot point on the alignment up to date for the point. A
// false result does not clear them: past kMaxOffset they still describe the point, which
// GetDesignAzimuth makes use of.
bool CRoadDesignLocationHandle::Locate(double x, double y) {
  if (m_pRoad == nullptr || x == kNoValue || y == kNoValue) return false;
  // The same point again is answered from the stored fields, so callers may call Locate repeatedly
  // at little cost.
  if (x != m_dLastX || y != m_dLastY) {
    // Tells how the previous point fared, as m_dStation is not updated until further down.
    const bool lost = m_dStation == kNoValue;
    const bool moved = m_dSearchX == kNoValue || std::hypot(x - m_dSearchX, y - m_dSearchY) > m_dJumpThreshold;
    // The alignment functions take north before east, while x is east in this engine.
    const double point[3] = {y, x, 0};
    // The search for the nearest element runs for the first point, and after that only when the
    // last point had no station and this one is more than the threshold from the last search.
    // Otherwise the cursor goes on from the element it holds, so a lost point that moves only a
    // little does not start a search each time.
    if (!m_bSearched || (moved && lost)) {
      alignment_LocateNearestElement(m_pRoad.get(), &m_cursor, point);
      m_bSearched = true;
      m_dSearchX = x;
      m_dSearchY = y;
    }
    alignment_StationOffset(m_pRoad.get(), &m_cursor, point, &m_dStation, &m_dOffset, &m_dAlignmentY, &m_dAlignmentX,
                            &m_dAzimuth);
    m_dLastX = x;
    m_dLastY = y;
  }
  // The limit applies to both sides of the alignment.
  return m_dStation != kNoValue && m_dOffset != kNoValue && std::fabs(m_dOffset) <= kMaxOffset;
}

CRoadNavigationEngine::CRoadNavigationEngine(std::string alignmentName, double featureResolution, double jumpThreshold)
    : CNavigationEngine(true),
      m_strAlignmentName(std::move(alignmentName)),
      m_dFeatureResolution(featureResolution),
      m_dJumpThreshold(jumpThreshold) {}

CRoadNavigationEngine::~CRoadNavigationEngine() { Unload(); }

// Can be called at any stage, as a null generator is skipped. Where the generator has freed
// itself, m_pGenerator must be set to null first, or it would be freed twice.
void CRoadNavigationEngine::FreeFeatures() {
  if (m_pGenerator != nullptr) alignment_FreeFeatureGenerator(m_pGenerator);
  m_pGenerator = nullptr;
  alignment_FreeFeatureLines(&m_features);
  m_bFeaturesReady = false;
}

// The generator was created from the road, so it goes before the wrapper that holds the road.
void CRoadNavigationEngine::Unload() {
  FreeFeatures();
  m_pOwnHandle.reset();
  m_pGuidanceHandle.reset();
  m_pWrapper.reset();
}

// Returns 0 on success and 1 on failure. A wrapper already in place is refused, and each failure
// drops the wrapper again so that another file can be tried.
int CRoadNavigationEngine::LoadDesign(const std::string& path) {
  if (m_bLoaded || m_pWrapper != nullptr) return 1;
  m_pWrapper = std::make_unique<CRoadingEngineWrapper>();
  if (!m_pWrapper->CreateRoad(path.c_str())) {
    WriteTraceIfEnabled(Trace(eTraceError), "Road Navigation Engine: Can't create new road");
    m_pWrapper.reset();
    return 1;
  }
  {
    CRDXRoadDesignFileReader reader(m_pWrapper.get(), path.c_str());
    // The steps depend on one another and stop at the first that fails: header, then content, then
    // the check of the whole road.
    if (!reader.OpenAndReadHeader() || !reader.ReadRoad() || !m_pWrapper->Validate()) {
      WriteTraceIfEnabled(Trace(eTraceError), "Road Navigation Engine: Can't load file - %s", path.c_str());
      m_pWrapper.reset();
      return 1;
    }
  }
  m_pWrapper->AssignElementCodes();
  const ALIGNMENT_ROAD* road = m_pWrapper->GetRoad();
  // The start of the road, from a cursor of its own.
  ALIGNMENT_CURSOR cursor;
  // The results of the two calls below are not looked at; a value still at kNoValue shows that it
  // could not be found.
  double north = kNoValue, east = kNoValue, azimuth = kNoValue, elevation = kNoValue;
  alignment_PositionAtStation(road, &cursor, road->horizontalStart, &north, &east, &azimuth);
  alignment_ElevationAtStation(road, &cursor, road->horizontalStart, &elevation);
  // A missing start is no reason to refuse the road: the reference point becomes the origin and
  // loading goes on.
  if (!Present(north) || !Present(east) || !Present(elevation)) {
    WriteTraceIfEnabled(Trace(eTraceWarning), "Roading Engine: Unable to determine coordinates of start of road");
    m_start = {0, 0, 0};
  } else {
    m_start = {east, north, elevation};
  }
  // This only prepares the generator. The engine is not loaded until ContinueLoading has run it to
  // the end.
  if (!alignment_CreateFeatureGenerator(road, m_dFeatureResolution, kWorldMaximum, kWorldMinimum, &m_features,
                                        &m_pGenerator)) {
    WriteTraceIfEnabled(Trace(eTraceWarning),
                        "Roading Engine: Unable to create data structures to publish road features.");
    m_pGenerator = nullptr;
    alignment_FreeFeatureLines(&m_features);
    m_pWrapper.reset();
    return 1;
  }
  return 0;
}

// Returns true as long as a slice succeeded, the last one included, and false on failure or when
// nothing is left to do. The end of loading therefore shows in m_bLoaded, not in the result.
bool CRoadNavigationEngine::ContinueLoading() {
  if (m_bLoaded || m_pWrapper == nullptr || m_pGenerator == nullptr) return false;
  int done = 0;
  if (!alignment_GenerateFeatures(m_pGenerator, &done, kFeatureStationsPerCall)) {
    // The generator has freed itself.
    m_pGenerator = nullptr;
    WriteTraceIfEnabled(Trace(eTraceWarning), "Roading Engine: Error generating road features");
    // With the generator pointer already null, this frees just the lines made so far.
    FreeFeatures();
    return false;
  }
  if (done != 0) {
    // A finished generator has freed itself as well, so the pointer is dropped and not released.
    m_pGenerator = nullptr;
    alignment_FinishFeatureLines(&m_features);
    m_bFeaturesReady = true;
    m_bLoaded = true;
  }
  return true;
}

// Callers without a road handle share one that the engine makes on first need and keeps. The
// result is null only when there is no road, and the caller must not delete it.
CRoadDesignLocationHandle* CRoadNavigationEngine::HandleFor(CDesignLocationHandle* handle) {
  if (auto* road = dynamic_cast<CRoadDesignLocationHandle*>(handle)) return road;
  if (m_pOwnHandle == nullptr && m_pWrapper != nullptr)
    m_pOwnHandle = std::make_unique<CRoadDesignLocationHandle>(m_pWrapper->GetSharedRoad(), m_dJumpThreshold);
  return m_pOwnHandle.get();
}

// Sets up what a height query needs: the handle's position, the profile height at its station and
// section 0 computed there. The profile may be filled in even when the result is false, so callers
// have to check the result.
bool CRoadNavigationEngine::LocateWithStrings(CRoadDesignLocationHandle& handle, double x, double y, double& profile,
                                              bool layer) {
  profile = kNoValue;
  // Locate comes first because both calls below work from the station and cursor it sets.
  if (m_pWrapper == nullptr || m_pWrapper->GetRoad() == nullptr || !handle.Locate(x, y)) return false;
  const ALIGNMENT_ROAD* road = handle.m_pRoad.get();
  if (!alignment_ElevationAtStation(road, &handle.m_cursor, handle.m_dStation, &profile) || !Present(profile))
    return false;
  if (!alignment_ComputeCrossSection(road, &handle.m_cursor, m_pWrapper->GetCrossSection(0), handle.m_dStation))
    return false;
  // The layer is worked into section 0 in place. This is sound because the section has just been
  // computed afresh.
  if (layer) ApplyLayer();
  return true;
}

// Acts on whatever section 0 holds, so it has to follow alignment_ComputeCrossSection for the same
// station. A distance of 0 or kNoValue means that no layer is set.
void CRoadNavigationEngine::ApplyLayer() const {
  if (m_dLayerDistance == 0 || m_dLayerDistance == kNoValue) return;
  alignment_ApplyLayerOffset(m_pWrapper->GetRoad(), m_pWrapper->GetCrossSection(0), m_dLayerDistance,
                             m_bSideSlopeOff ? 0 : 1, kOffsetLineLeft, kOffsetLineRight, m_dLayerWidthLimit);
}

// The height is relative to the profile, at an offset in the section 0 last computed.
double CRoadNavigationEngine::TemplateValue(double offset) const {
  CROSS_SECTION_ELEVATION value;
  if (!alignment_ElevationAtOffset(m_pWrapper->GetCrossSection(0), offset, &value)) return kNoValue;
  if (!value.beyondEdge) return value.elevation;
  // Past the template's edge there are two side slopes to choose from: the cut when side slopes
  // are off, the fill otherwise.
  return m_bSideSlopeOff ? value.cutElevation : value.fillElevation;
}

double CRoadNavigationEngine::GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) {
  // The height z does not enter the result, but a point without one is still refused.
  if (!Present(point.x) || !Present(point.y) || !Present(point.z)) return kNoValue;
  CRoadDesignLocationHandle* road = HandleFor(handle);
  double profile = kNoValue;
  if (road == nullptr || !LocateWithStrings(*road, point.x, point.y, profile)) return kNoValue;
  const double value = TemplateValue(road->m_dOffset);
  // A profile height of 100 and a template value of -0.2 give 99.8.
  return Present(value) ? profile + value : kNoValue;
}

double CRoadNavigationEngine::GetDesignAzimuth(const C3DCoord& point, CDesignLocationHandle* handle) {
  if (!Present(point.x) || !Present(point.y) || !Present(point.z)) return kNoValue;
  CRoadDesignLocationHandle* road = HandleFor(handle);
  if (road == nullptr) return kNoValue;
  // The result is ignored on purpose of the azimuth: a point farther out than kMaxOffset still
  // gets the direction of the road beside it.
  road->Locate(point.x, point.y);
  return road->m_dAzimuth;
}

// Gives the point's offset from the selected string, positive to the right of it when looking
// along the stationing. The azimuth is written once the point is located, even if the string is
// then not found and the result is kNoValue.
double CRoadNavigationEngine::GetHorizontalOffset(const CBladePointSet& blade, double& azimuth) {
  if (!m_bLoaded) {
    WriteTraceIfEnabled(Trace(eTraceWarning), "Road Navigation Engine: Horizontal correction when no design loaded.");
    return kNoValue;
  }
  const C3DCoord& point = blade.GetFocusPoint();
  CRoadDesignLocationHandle* road = HandleFor(blade.GetFocusHandle());
  double profile = kNoValue;
  if (road == nullptr || !Present(point.z) || !LocateWithStrings(*road, point.x, point.y, profile)) return kNoValue;
  azimuth = road->m_dAzimuth;
  double stringOffset = kNoValue;
  const bool layer = m_dLayerDistance != 0 && m_dLayerDistance != kNoValue;
  // String 0 is the alignment itself, where offsets are counted from.
  if (m_nSelectedString == 0) {
    stringOffset = 0;
  } else if (m_nSelectedString == kOffsetLineLeft || m_nSelectedString == kOffsetLineRight) {
    const CROSS_SECTION_VERTEX* line = alignment_FindVertexByCode(m_pWrapper->GetCrossSection(0), m_nSelectedString);
    // The offset lines are taken only while a layer is set, since it is ApplyLayer that is given
    // their codes.
    if (layer && line != nullptr) stringOffset = line->offset;
  } else if (m_nSelectedString == kSecondListLeft || m_nSelectedString == kSecondListRight) {
    // Section 1 is read as GetRoadSectionGeometry last left it; nothing is recomputed here for the
    // current point.
    const CROSS_SECTION_VERTEX* line = alignment_FindVertexByCode(m_pWrapper->GetCrossSection(1), m_nSelectedString);
    if (line != nullptr) stringOffset = line->offset;
  } else if (m_nSelectedString != kNoGuidanceString && m_nSelectedString != kNoGuidanceStringAlt) {
    // A template string by its number: the left part first, then the right.
    const ALIGNMENT_CROSS_SECTION* section = m_pWrapper->GetCrossSection(0);
    // The test for kNoValue keeps the first match, so a number found on both sides gives the left
    // vertex.
    for (const CROSS_SECTION_SIDE& side : section->sides)
      for (const CROSS_SECTION_VERTEX& vertex : side.vertices)
        if (vertex.number == m_nSelectedString && stringOffset == kNoValue) stringOffset = vertex.offset;
  }
  // A point at offset 5.2 and a string at 3.7 give 1.5.
  return Present(stringOffset) ? road->m_dOffset - stringOffset : kNoValue;
}

// Tells only that a string is selected, string 0 included. GetHorizontalOffset can still answer
// kNoValue when the section at the point lacks it.
bool CRoadNavigationEngine::HasHorizontalGuidanceLine() {
  return m_nSelectedString != kNoGuidanceString && m_nSelectedString != kNoGuidanceStringAlt;
}

bool CRoadNavigationEngine::GetReferencePoint(C3DCoord& point) {
  point = m_start;
  return true;
}

bool CRoadNavigationEngine::GetStandingPoint(C3DCoord& point) {
  // 10 m past the start, or half way along a shorter road.
  constexpr double kAlongRoad = 10.0;
  const ALIGNMENT_ROAD* road = m_pWrapper != nullptr ? m_pWrapper->GetRoad() : nullptr;
  if (road == nullptr) return GetReferencePoint(point);
  const double length = road->horizontalEnd - road->horizontalStart;
  // On a 50 m road from station 100 this is 110, on a 12 m road 106. At 20 m both rules give the
  // same station, so there is no jump between them.
  const double station = road->horizontalStart + (length > 2 * kAlongRoad ? kAlongRoad : length / 2);
  ALIGNMENT_CURSOR cursor;
  double north = kNoValue, east = kNoValue, azimuth = kNoValue;
  if (!alignment_PositionAtStation(road, &cursor, station, &north, &east, &azimuth) || !Present(north) ||
      !Present(east))
    return GetReferencePoint(point);
  // The 0 only satisfies the check that a height is present; the design height does not depend on
  // it.
  const double elevation = GetDesignElevation({east, north, 0}, nullptr);
  if (!Present(elevation)) return GetReferencePoint(point);
  point = {east, north, elevation};
  return true;
}

// The guidance point has a handle of its own, so queries through the engine's shared handle do not
// move it. It is kept here for GetRoadSectionGeometry, which locates it again.
void CRoadNavigationEngine::SetGuidancePoint(const C3DCoord& point) {
  if (m_pWrapper == nullptr) return;
  if (m_pGuidanceHandle == nullptr)
    m_pGuidanceHandle = std::make_unique<CRoadDesignLocationHandle>(m_pWrapper->GetSharedRoad(), m_dJumpThreshold);
  m_pGuidanceHandle->Locate(point.x, point.y);
  m_guidancePoint = point;
}

// Describes the blade and the strings across the road, measured from the guidance point, so
// SetGuidancePoint must have been called. New values are appended to breakOffsets without clearing
// it, while the geometry starts from its defaults and keeps them for whatever cannot be computed.
void CRoadNavigationEngine::GetRoadSectionGeometry(CRoadSectionGeometry& geometry, const C3DCoord& leftTip,
                                                   const C3DCoord& rightTip, double focusAlongBlade,
                                                   std::vector<double>& breakOffsets, bool lifts) {
  geometry = CRoadSectionGeometry{};
  CRoadDesignLocationHandle* handle = m_pGuidanceHandle.get();
  // Lifts need a template mode other than 0; without lifts the mode does not matter.
  if ((lifts && GetRoadTemplateMode() == 0) || handle == nullptr || m_pWrapper == nullptr) return;
  const ALIGNMENT_ROAD* road = handle->m_pRoad.get();
  ALIGNMENT_CROSS_SECTION* strings = m_pWrapper->GetCrossSection(1);
  if (!handle->Locate(m_guidancePoint.x, m_guidancePoint.y) ||
      !alignment_ComputeCrossSection(road, &handle->m_cursor, strings, handle->m_dStation))
    return;
  const double length = std::hypot(rightTip.x - leftTip.x, rightTip.y - leftTip.y);
  // Written as a negation so that a length of NaN is turned away along with 0, as the length is a
  // divisor below.
  if (!(length > 0) || !Present(handle->m_dAzimuth)) return;
  // The azimuth from the right tip to the left one, clockwise from north, hence east before north
  // in atan2.
  const double bearing = std::atan2(leftTip.x - rightTip.x, leftTip.y - rightTip.y);
  // Projects the blade onto the road's left-hand direction, azimuth less 90 degrees. On a road
  // running north, tips at x = -2 and x = 2 give 4; a machine facing the other way gets -4.
  const double across = length * std::cos(bearing - (handle->m_dAzimuth - kHalfPi));
  double* out = geometry.m_adValues;
  // The blade's ends across the road as seen from the focus point. With a 4 m blade square to the
  // road and the focus 1 along it, they are -1 and 3.
  out[0] = -std::fabs(across) * focusAlongBlade / length;
  out[1] = out[0] + std::fabs(across);
  out[2] = across;
  // Turns road offsets into the blade's own left to right: a string 2 m to the road's right is at
  // -2 for a machine working against the stationing.
  const double sign = across < 0 ? -1 : 1;
  bool hasMarkerString = false;
  for (int s = 0; s < 2; ++s) {
    const std::vector<CROSS_SECTION_VERTEX>& vertices = strings->sides[s].vertices;
    const auto add = [&](const CROSS_SECTION_VERTEX& vertex) {
      // A vertex with code 6 is not listed, and its presence also keeps the alignment's own entry
      // from being added after the loop.
      if (vertex.code == 6) {
        hasMarkerString = true;
        return;
      }
      breakOffsets.push_back((vertex.offset - handle->m_dOffset) * sign);
    };
    // Vertices are stored from the alignment outwards, so reading the left side backwards gives
    // one run from the far left to the far right.
    if (s == 0) {
      for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) add(*it);
    } else {
      for (const CROSS_SECTION_VERTEX& vertex : vertices) add(vertex);
    }
  }
  // The entry for offset 0 comes last, whatever its position among the others; the list is not
  // sorted.
  if (!hasMarkerString) breakOffsets.push_back((0 - handle->m_dOffset) * sign);
  double profile = kNoValue;
  // The break offsets are complete by now, and have to be, because the layer below rewrites the
  // section they were read from.
  if (!lifts || !Present(m_guidancePoint.z) || !Present(handle->m_dAlignmentX) ||
      !alignment_ElevationAtStation(road, &handle->m_cursor, handle->m_dStation, &profile) || !Present(profile))
    return;
  // The layer through the guidance point: its height above the template at the point's offset.
  CROSS_SECTION_ELEVATION surface;
  // Beyond the template's edge there is no layer to find. Inside it, a profile of 100, a template
  // height of -0.1 and a point at 101.5 put the layer 1.6 above the design.
  if (!alignment_ElevationAtOffset(strings, handle->m_dOffset, &surface) || surface.beyondEdge) return;
  // The second list becomes that layer, where strings 2000 and 2001 are found for guidance too.
  if (!alignment_ApplyLayerOffset(road, strings, m_guidancePoint.z - (profile + surface.elevation),
                                  m_bSideSlopeOff ? 0 : 1, kSecondListLeft, kSecondListRight, kNoValue))
    return;
  if (const CROSS_SECTION_VERTEX* left = alignment_FindVertexByCode(strings, kSecondListLeft))
    out[3] = left->offset - handle->m_dOffset;
  if (const CROSS_SECTION_VERTEX* right = alignment_FindVertexByCode(strings, kSecondListRight))
    out[4] = right->offset - handle->m_dOffset;
}

// The answer 0 also stands for no road loaded.
int CRoadNavigationEngine::GetRoadTemplateMode() {
  const ALIGNMENT_ROAD* road = m_pWrapper != nullptr ? m_pWrapper->GetRoad() : nullptr;
  return road != nullptr ? road->codeNamingMode : 0;
}

// A null set with failed false means there is nothing to draw: the lines are not ready, or an
// earlier call has already taken them.
void CRoadNavigationEngine::CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) {
  entities.reset();
  failed = false;
  // The feature lines are drawn once and then freed.
  if (!m_bFeaturesReady) return;
  try {
    auto set = std::make_shared<CPlanViewDesignEntities>(0, false);
    for (const std::unique_ptr<FEATURE_LINE>& line : m_features.finished) {
      CPlanViewPolyline& polyline = set->AddPolyline();
      polyline.m_vecPoints.reserve(line->count);
      for (uint32_t i = 0; i < line->count; ++i) {
        const FEATURE_POINT* point = alignment_FeaturePoint(line.get(), i);
        if (point != nullptr) polyline.m_vecPoints.push_back({point->east, point->north, point->elevation});
      }
      polyline.SetAttributes(line->vertex, 0, 1);
    }
    // Handed over only when complete, so running out of memory half way leaves the caller with
    // null and not a partial set.
    entities = std::move(set);
  } catch (const std::bad_alloc&) {
    WriteTraceIfEnabled(Trace(eTraceWarning), "Roading engine is out of memory!");
    failed = true;
  }
  // Runs after a failure too, which means the lines cannot be asked for a second time.
  FreeFeatures();
}

// Needs no height, unlike the elevation queries. The result is null when the point cannot be
// placed on the road, and m_dThird carries the azimuth.
std::shared_ptr<CStationingAndOffset> CRoadNavigationEngine::GetStationingAndOffset(const C3DCoord& point,
                                                                                    CDesignLocationHandle* handle,
                                                                                    int pointId) {
  if (!Present(point.x) || !Present(point.y)) return nullptr;
  CRoadDesignLocationHandle* road = HandleFor(handle);
  if (road == nullptr || !road->Locate(point.x, point.y)) return nullptr;
  auto record = std::make_shared<CStationingAndOffset>();
  record->m_nKind = pointId;
  record->m_dStation = road->m_dStation;
  record->m_dOffset = road->m_dOffset;
  record->m_dThird = road->m_dAzimuth;
  return record;
}

// Sets the layer for the whole engine and returns its lines for the plan view. From here on
// heights and horizontal offsets follow the layer too, until a call with 0 or kNoValue turns it
// off.
std::shared_ptr<CPlanViewDesignEntities> CRoadNavigationEngine::CreateFeatureEntities(double distance,
                                                                                      double widthLimit) {
  // Stored before any check, so the layer applies to later queries even when its lines cannot be
  // drawn.
  m_dLayerDistance = distance;
  m_dLayerWidthLimit = widthLimit;
  const ALIGNMENT_ROAD* road = m_pWrapper != nullptr ? m_pWrapper->GetRoad() : nullptr;
  if (distance == 0 || distance == kNoValue || road == nullptr) return CNavigationEngine::CreateFeatureEntities(0, 0);
  // The layer has its own lists, apart from m_features, which may still be filling or waiting to
  // be drawn.
  FEATURE_LINE_LISTS lines;
  FEATURE_GENERATOR* generator = nullptr;
  if (!alignment_CreateFeatureGenerator(road, m_dFeatureResolution, kWorldMaximum, kWorldMinimum, &lines, &generator)) {
    WriteTraceIfEnabled(Trace(eTraceWarning),
                        "Roading Engine: Unable to create data structures to publish road features.");
    alignment_FreeFeatureLines(&lines);
    return CNavigationEngine::CreateFeatureEntities(0, 0);
  }
  int done = 0;
  // Unlike ContinueLoading, this works through the whole road within one call.
  while (done == 0) {
    // The generator frees itself when it finishes or fails.
    if (!alignment_GenerateLayerFeatures(road, generator, &done, kFeatureStationsPerCall, distance,
                                         m_bSideSlopeOff ? 0 : 1, kOffsetLineLeft, kOffsetLineRight, widthLimit)) {
      WriteTraceIfEnabled(Trace(eTraceWarning), "Roading Engine: Error generating road features");
      // The generator needs no release here, but the lines made so far do.
      alignment_FreeFeatureLines(&lines);
      return CNavigationEngine::CreateFeatureEntities(0, 0);
    }
  }
  alignment_FinishFeatureLines(&lines);
  auto set = std::make_shared<CPlanViewDesignEntities>(1, true);
  for (const std::unique_ptr<FEATURE_LINE>& line : lines.finished) {
    CPlanViewPolyline& polyline = set->AddPolyline();
    for (uint32_t i = 0; i < line->count; ++i)
      if (const FEATURE_POINT* point = alignment_FeaturePoint(line.get(), i))
        polyline.m_vecPoints.push_back({point->east, point->north, point->elevation});
    polyline.SetAttributes(line->vertex, 0, 1);
  }
  alignment_FreeFeatureLines(&lines);
  return set;
}

// Finds the design point at the given distance along the road and the one beside the given point.
// The result is 1 when both were worked out; with an unknown heading it is 0 although ahead is
// already filled in.
int CRoadNavigationEngine::GetDesignPointsAround(const C3DCoord& point, CDesignLocationHandle* handle, double heading,
                                                 C3DCoord& ahead, C3DCoord& beside, double distance, bool side) {
  ahead = beside = {kNoValue, kNoValue, kNoValue};
  if (!Present(point.x) || !Present(point.y) || !Present(point.z)) return 0;
  CRoadDesignLocationHandle* road = HandleFor(handle);
  double profile = kNoValue;
  if (road == nullptr || !LocateWithStrings(*road, point.x, point.y, profile)) return 0;
  const double value = TemplateValue(road->m_dOffset);
  if (!Present(value)) return 0;
  const double z = profile + value;
  const double alpha = road->m_dAzimuth;
  double profileAhead = kNoValue;
  // A copy, so that looking ahead does not move the handle's cursor away from its own station.
  ALIGNMENT_CURSOR cursor = road->m_cursor;
  if (!Present(alpha) ||
      !alignment_ElevationAtStation(road->m_pRoad.get(), &cursor, road->m_dStation + distance, &profileAhead) ||
      !Present(profileAhead))
    return 0;
  // Goes straight along the tangent and changes the height by the profile's rise alone, keeping
  // the template of the present station. With 99.8 here and a profile going from 100 to 100.3, the
  // point ahead is at 100.1.
  ahead = {point.x + distance * std::sin(alpha), point.y + distance * std::cos(alpha), z + profileAhead - profile};
  if (!Present(heading)) return 0;
  // The heading's acute angle with the alignment picks how the side is chosen.
  double g = NormaliseAngle(heading - alpha);
  // Folds the difference into 0 to 90 degrees: 200 becomes 20, and 350 becomes 170 and then 10.
  if (g >= kPi) g -= kPi;
  g = std::min(g, kPi - g);
  // True when the heading points more than 90 degrees away from the given direction.
  const auto reversed = [heading](double direction) {
    const double d = NormaliseAngle(heading - direction);
    return d > kHalfPi && d < 3 * kHalfPi;
  };
  // From 45 degrees up the machine works across the road, and the side it faces away from is
  // taken: heading west on a road running north gives the right. Below that, side set means the
  // left as seen along the heading, which is the road's right when driving against the stationing.
  const bool right = g >= kPi / 4 ? reversed(alpha + kHalfPi) : reversed(alpha) == side;
  const double across = right ? alpha + kHalfPi : alpha - kHalfPi;
  const double reach = std::fabs(distance);
  // Section 0 still holds the present station, so only the offset changes. If the template has no
  // height there, beside gets kNoValue for its height and the result stays 1.
  const double besideValue = TemplateValue(road->m_dOffset + (right ? reach : -reach));
  beside = {point.x + reach * std::sin(across), point.y + reach * std::cos(across),
            Present(besideValue) ? profile + besideValue : kNoValue};
  return 1;
}

// A handle made before there is a road is the base class's; HandleFor later replaces it with the
// engine's own.
std::shared_ptr<CDesignLocationHandle> CRoadNavigationEngine::CreateLocationHandle() {
  if (m_pWrapper == nullptr) return CNavigationEngine::CreateLocationHandle();
  return std::make_shared<CRoadDesignLocationHandle>(m_pWrapper->GetSharedRoad(), m_dJumpThreshold);
}

void CRoadNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                                       CDesignLocationHandle* handle, double) {
  // Stays at kNoValue unless the strings are found, which tells the reader of the section that it
  // has no direction.
  section.m_dDirection = kNoValue;
  CRoadDesignLocationHandle* road = HandleFor(handle);
  if (road == nullptr || !road->Locate(centre.x, centre.y)) return;
  double profile = kNoValue;
  // Asks for the section without the layer, because the polyline is to show the template itself.
  if (LocateWithStrings(*road, centre.x, centre.y, profile, false) && Present(road->m_dAlignmentX) &&
      Present(road->m_dAlignmentY)) {
    section.m_nKind = 1;
    section.m_Centre = {road->m_dAlignmentX, road->m_dAlignmentY, 0};
    // Points to the right of the alignment, the way offsets grow.
    section.m_dDirection = road->m_dAzimuth + kHalfPi;
    const ALIGNMENT_CROSS_SECTION& cut = *m_pWrapper->GetCrossSection(0);
    CSectionPolyline polyline;
    // Identifier 0 is the alignment, which is shown under the alignment's name whatever the vertex
    // is called.
    const auto add = [&](double offset, double elevation, int32_t id, const std::string& name) {
      polyline.m_vecPoints.push_back(
          {offset, profile + elevation, id, id == 0 ? m_strAlignmentName : name, 0, CSectionPoint::kDesignColour});
    };
    const std::vector<CROSS_SECTION_VERTEX>& left = cut.sides[0].vertices;
    const std::vector<CROSS_SECTION_VERTEX>& right = cut.sides[1].vertices;
    for (auto it = left.rbegin(); it != left.rend(); ++it) add(it->offset, it->elevation, it->number, it->name);
    // The centre point goes in between the two sides, which keeps the polyline running from left
    // to right.
    CROSS_SECTION_ELEVATION atCentre;
    if (alignment_ElevationAtOffset(&cut, 0, &atCentre) && Present(atCentre.elevation))
      add(0, atCentre.elevation, 0, m_strAlignmentName);
    for (const CROSS_SECTION_VERTEX& vertex : right) add(vertex.offset, vertex.elevation, vertex.number, vertex.name);
    // The side slopes beyond the outermost strings: a cut rising and a fill falling on each side.
    const int32_t mode = m_bSideSlopeOff ? kSideSlopeModeOff : kSideSlopeModeOn;
    // The rays start at the polyline's first and last point, so there must be at least one.
    if (!polyline.m_vecPoints.empty()) {
      for (int s = 0; s < 2; ++s) {
        const CROSS_SECTION_SIDE& side = cut.sides[s];
        if (!side.sideSlopePresent || !side.sideSlopeDefined) continue;
        const CSectionPoint& end = s == 0 ? polyline.m_vecPoints.front() : polyline.m_vecPoints.back();
        const double cutRise = std::atan(alignment_RiseForSlope(side.cutSlope, 1));
        const double fillRise = std::atan(alignment_RiseForSlope(-side.fillSlope, 1));
        for (double rise : {cutRise, fillRise}) {
          // Angles are counted from the right-hand direction, so the left side is mirrored: a 45
          // degree cut is 45 on the right and 135 on the left.
          const double angle = s == 0 ? kPi - rise : rise;
          polyline.m_vecRays.push_back({end.m_dAlong, end.m_dHeight, angle, mode, kNoValue});
        }
      }
    }
    // The polyline holds copied heights, so it is not touched when the layer is applied to section
    // 0 next; cut refers to that same section and then shows the layer.
    section.m_Polylines.push_back(std::move(polyline));
    // The layer's offset lines, where CreateFeatureEntities asked for a layer.
    ApplyLayer();
    std::vector<CSectionPoint> lines;
    for (int32_t id : {kOffsetLineLeft, kOffsetLineRight})
      if (m_dLayerDistance != 0 && m_dLayerDistance != kNoValue)
        if (const CROSS_SECTION_VERTEX* line = alignment_FindVertexByCode(&cut, id))
          lines.push_back({line->offset, profile + line->elevation, id, line->name, 0, CSectionPoint::kDesignColour});
    // Without lines m_pSelectedPoints is left as it was.
    if (!lines.empty()) section.m_pSelectedPoints = std::move(lines);
  }
  // Reached also when the strings could not be computed, but not when the centre could not be
  // located.
  section.m_bFacingDesign = true;
}
