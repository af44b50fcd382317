/*
 * Fills a section record in a fixed order: heading, centre and direction first, then the design
 * line, then the blade tips and excavator joints. The design line comes from BuildEngineSection
 * for 3D methods and for method 15 in a profile; otherwise Slice draws it from the latest design
 * plane, and the engine's section only supplies the selected element. Distances are measured from
 * the record's centre along its direction, so whatever shifts or turns the record has to run after
 * the parts it should move.
 */
#include "NavigationEngineLib/processor/SectionGeneration.h"

#include <cmath>
#include <numbers>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionProjection.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

constexpr double kSectionPi = std::numbers::pi;
constexpr int kRoadDesign = 1;

// Brings an angle into the range from -pi up to but not including pi. std::fmod keeps the sign of
// its first argument, hence the correction for negatives: -3pi/2 becomes -pi/2, then 3pi/2, and
// ends as pi/2.
double NormaliseRelative(double angle) {
  angle = std::fmod(angle + kSectionPi, 2 * kSectionPi);
  if (angle < 0) angle += 2 * kSectionPi;
  return angle - kSectionPi;
}

// A vertical plane, with normal z 0, has no single elevation at a plan position and cannot be
// sliced.
bool UsablePlane(const CDesignPlaneParameters* plane) {
  return plane && plane->m_normal.z != kNoValue && plane->m_normal.z != 0;
}

// A polyline of one point of no element and two unbounded rays from it.
CSectionPolyline Slice(double along, double elevation, double angle, int sideSlopeMode) {
  CSectionPolyline line;
  CSectionPoint point;
  point.m_dAlong = along;
  point.m_dHeight = elevation;
  point.m_nIdentifier = CSectionPoint::kNoElement;
  point.m_nValue = point.m_nColour = CSectionPoint::kDesignColour;
  line.m_vecPoints.push_back(point);
  // The opposite ray. For an angle from 0 up to 2 pi the result stays in that range: 3pi/2 gives
  // 5pi/2, wrapped to pi/2.
  double back = angle + kSectionPi;
  if (back >= 2 * kSectionPi) back -= 2 * kSectionPi;
  line.m_vecRays.push_back({along, elevation, angle, sideSlopeMode, kNoValue});
  line.m_vecRays.push_back({along, elevation, back, sideSlopeMode, kNoValue});
  return line;
}

void BuildEngineSection(CSectionDesignEntities& record, const CMachinePosition& position, const CSectionInputs& inputs,
                        bool profile, bool designElevation, double slope) {
  CNavigationEngine& engine = *inputs.m_pEngine;
  const C3DCoord& focus = position.GetFocusPoint(position.m_nBladeFocus);
  double remembered = kNoValue;
  // Only a cross section of a design that is not a road may be built along the blade. The
  // direction is saved before it is overwritten, and a saved value is also the signal to turn the
  // section back at the end. With tips along 90 degrees and a section direction of 96, the engine
  // builds at 90 and the record returns to 96.
  if (!profile && inputs.m_bMachineFlag && inputs.m_nDesignType != kRoadDesign) {
    if (const std::optional<double> blade =
            GetBladeSectionDirection(record.m_dDirection, position.LeftPosition, position.RightPosition)) {
      remembered = record.m_dDirection;
      record.m_dDirection = *blade;
    }
  }
  const double halfWidth = 20 * inputs.m_dBladeWidth;
  // On the design, or with an alignment of its own, the section is taken at the focus point. Off
  // the design it is taken at the guidance point, with the second location handle. With neither,
  // no line is built.
  if (designElevation || inputs.m_bCarriesOwnAlignment) {
    engine.BuildCrossSection(record, focus, inputs.m_apHandles[0].get(), halfWidth);
  } else if (inputs.m_guidancePoint.x != kNoValue) {
    const C3DCoord guidance{inputs.m_guidancePoint.x, inputs.m_guidancePoint.y, focus.z};
    engine.BuildCrossSection(record, guidance, inputs.m_apHandles[1].get(), halfWidth);
    // The engine measured from the guidance point, the record measures from the focus point: the
    // section moves by where the guidance point lies along it from the focus. Along the blade that
    // is their plan distance, ahead of the focus positive whichever blade point the focus is;
    // across a profile it is nothing.
    const double d =
        (guidance.x - focus.x) * std::sin(record.m_dDirection) + (guidance.y - focus.y) * std::cos(record.m_dDirection);
    // For a guidance point 3 m east of the focus and a direction of 90 degrees, d is 3.
    record.ShiftSection(d, false);
  }
  // Comes after the shift, because d was measured along the direction the engine used, not the
  // remembered one.
  if (remembered != kNoValue) record.RotateSection(remembered, slope);
}

// The arm's joints into the excavator pairs: the boom end (or, with a two-piece boom, its
// intermediate joint and end), the bucket pivot and the boom pivot, level (the arm's own heights)
// and without the sign rule. The record is then shifted so that the boom pivot sits at distance
// 0, where the views stand the machine's body. A joint the calculator could not place stays
// absent; without the boom pivot nothing is shifted.
void ProjectExcavatorJoints(CSectionDesignEntities& record, const CExcavatorMachinePosition& position,
                            bool secondBoomPiece) {
  // Leaves the pair as it was if one coordinate is unknown, since projecting the marker would give
  // a number that looks like a real distance.
  const auto project = [&](const C3DCoord& point, double(&pair)[2]) {
    if (point.x == kNoValue || point.y == kNoValue || point.z == kNoValue) return;
    const auto projected = ProjectToSection(point, record.m_Centre, record.m_dDirection, false, 0);
    pair[0] = projected.first;
    pair[1] = projected.second;
  };
  // Slot 0 holds the boom end of a one-piece boom, 1 and 2 the intermediate joint and end of a
  // two-piece boom, 3 the bucket pivot and 4 the boom pivot. Slots of the other boom type are not
  // written.
  auto& pairs = record.m_adExcavatorPairs;
  project(position.BucketPivotPosition, pairs[3]);
  if (secondBoomPiece) {
    project(position.StickPivotPosition, pairs[2]);
    project(position.VABoomPivotPosition, pairs[1]);
  } else {
    project(position.StickPivotPosition, pairs[0]);
  }
  project(position.BoomPivotPosition, pairs[4]);
  // Runs last so that all joints move together. A boom pivot at -7 and a bucket pivot at -1 become
  // 0 and 6.
  if (pairs[4][0] != kNoValue) record.ShiftSection(-pairs[4][0], true);
}

}  // namespace

// inputs.m_pValues must not be null, and with an engine set m_apHandles must hold at least the
// first two handles.
bool UpdateSectionDesignEntities(CSectionDesignEntities& record, const CMachinePosition& position,
                                 const CSectionInputs& inputs, bool profile, bool& designElevation,
                                 const std::function<bool()>& guidanceActive) {
  const CVerticalGuidanceValues& values = *inputs.m_pValues;
  const C3DCoord& focus = position.GetFocusPoint(position.m_nBladeFocus);
  if (const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(&position))
    record.m_nExcavatorValue = excavator->m_anExcavatorState[0];
  record.m_nVerticalResult = inputs.m_nVerticalResult;
  record.m_dHeading = position.MachOrientation != kNoValue ? position.MachOrientation : position.BladeOrientation;
  record.m_dMachinePitch = position.MachinePitch;
  CNavigationEngine* engine = inputs.m_pEngine;
  record.m_dDesignAzimuth = engine ? engine->GetDesignAzimuth(focus, inputs.m_apHandles[0].get()) : kNoValue;
  record.m_Centre = {focus.x, focus.y, 0};
  // A cross section runs a quarter turn on from the blade orientation: 0 gives 90 degrees, which
  // is +x, as azimuths count from +y. The sum is not wrapped.
  if (profile)
    record.m_dDirection = record.m_dHeading;
  else
    record.m_dDirection = position.BladeOrientation == kNoValue ? kNoValue : position.BladeOrientation + kSectionPi / 2;
  designElevation = engine && engine->GetDesignElevation(focus, inputs.m_apHandles[0].get()) != kNoValue;
  // Heading, centre and direction are already in the record at this point; the design line, tips
  // and joints are not.
  if (!guidanceActive()) return false;

  // Stays 0 for excavators and for an unknown pitch, so the projected points keep their own
  // heights.
  double slope = 0;
  if (!inputs.m_bExcavator && position.MachinePitch != kNoValue) slope = std::tan(position.MachinePitch);
  const bool directionSet = record.m_dDirection != kNoValue;

  if (values.Is3DMethod() || (values.m_nMethod == 15 && profile)) {
    if (engine && directionSet) BuildEngineSection(record, position, inputs, profile, designElevation, slope);
  } else {
    if (engine && directionSet && inputs.m_nSelectedElementKind != 3) {
      // The selected element out of the engine's own section.
      CSectionDesignEntities scratch(record.m_nTimeStamp);
      scratch.m_dDirection = record.m_dDirection;
      scratch.m_Centre = record.m_Centre;
      BuildEngineSection(scratch, position, inputs, profile, designElevation, slope);
      CSectionPolyline selected;
      const auto take = [&](const std::vector<CSectionPoint>& points) {
        for (const CSectionPoint& point : points)
          if (point.m_nIdentifier == inputs.m_nSelectedElement) selected.m_vecPoints.push_back(point);
      };
      for (const CSectionPolyline& line : scratch.m_Polylines) take(line.m_vecPoints);
      if (scratch.m_pSelectedPoints) take(*scratch.m_pSelectedPoints);
      // Set even when no point matched, in which case the line is empty.
      record.m_pSelectedLine = std::move(selected);
    }
    const CDesignPlaneParameters* plane = inputs.m_pLatestPlane;
    if (UsablePlane(plane) && directionSet) {
      if (values.m_nMethod == 11) {
        // The right tip guides unless the mast location is 3 (centre) or the first source is not 0
        // (left).
        const C3DCoord* side = &position.RightPosition;
        if (inputs.m_nMastMountingLocation == 3)
          side = &position.CentrePosition;
        else if (values.m_anSource[0] != 0)
          side = &position.LeftPosition;
        const double e = GetPlaneElevation(side->x, side->y, plane->m_point, plane->m_normal);
        if (e != kNoValue) {
          record.m_Polylines.push_back(Slice(0, e, 0, inputs.m_nRoadSideSlopeMode));
          record.m_dOriginalDirection = record.m_dDirection;
        }
      } else {
        const double e = GetPlaneElevation(focus.x, focus.y, plane->m_point, plane->m_normal);
        const double delta =
            record.m_dOriginalDirection != kNoValue ? record.m_dOriginalDirection - record.m_dDirection : 0;
        // Adding delta leads back to the original direction if one was recorded, otherwise to the
        // section's own. The plane is then sampled one metre ahead that way.
        const double u = NormaliseRelative(record.m_dDirection + delta);
        const double ahead =
            GetPlaneElevation(focus.x + std::sin(u), focus.y + std::cos(u), plane->m_point, plane->m_normal);
        if (e != kNoValue && ahead != kNoValue) {
          // One metre along u covers cos(delta) along the section, so this is the slope as seen in
          // it. A rise of 0.1 with delta 0 gives about 0.0997 rad; a fall of 0.1 gives -0.0997,
          // wrapped to about 6.18.
          double phi = std::atan2(ahead - e, std::cos(delta));
          if (phi < 0) phi += 2 * kSectionPi;
          const bool towards = IsSectionTowards(record.m_bFacingDesign, record.m_dDesignAzimuth, record.m_dHeading);
          double d = std::hypot(record.m_Centre.x - focus.x, record.m_Centre.y - focus.y);
          // The plan distance has no sign of its own; the projection tells on which side of the
          // centre the point lies.
          if (ProjectToSection(focus, record.m_Centre, record.m_dDirection, towards, 0).first <= 0) d = -d;
          record.m_Polylines.push_back(Slice(d, e, phi, inputs.m_nRoadSideSlopeMode));
        }
      }
    }
  }

  if (directionSet) {
    const bool towards = IsSectionTowards(record.m_bFacingDesign, record.m_dDesignAzimuth, record.m_dHeading);
    const auto left = ProjectToSection(position.LeftPosition, record.m_Centre, record.m_dDirection, towards, slope);
    const auto right = ProjectToSection(position.RightPosition, record.m_Centre, record.m_dDirection, towards, slope);
    record.m_dLeftTip[0] = left.first;
    record.m_dLeftTip[1] = left.second;
    record.m_dRightTip[0] = right.first;
    record.m_dRightTip[1] = right.second;
    // The tips must be in the record before this call, because its shift to the boom pivot has to
    // carry them along with the design line.
    if (const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(&position))
      ProjectExcavatorJoints(record, *excavator, inputs.m_bSecondBucketEdge);
  }
  // Also reached with an unknown direction or no usable plane; the record then has its heading and
  // centre but no design line.
  return true;
}
