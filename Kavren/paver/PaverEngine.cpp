/*
 * Answers height, slope and offset questions against a design that arrives as two planes near the
 * machine. CPaverDesignSurface keeps the latest approximation from the bus and, for each point,
 * works on the plane whose reference point is nearer. CPaverPositioningEngine::Evaluate checks
 * that approximation, then fills a guidance record from the surface and the guidance line; the two
 * guidance getters differ only in the points they pass to it. The publishing methods turn the
 * results into heights over the design. "No value" is handed on at each stage, so a successful
 * status does not mean that every field is present.
 */
#include "Kavren/paver/PaverEngine.h"

#include <cmath>

#include "Kavren/io/DiagnosticMessage.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/units/Utilities.h"

namespace kavren {

namespace {

double Horizontal(const C3DCoord& a, const C3DCoord& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Elevation and rise both divide by n.z, so a plane that is vertical or close to it is refused
// here; the callers divide without a check of their own.
bool IsPlaneUsable(const C3DCoord& r, const C3DCoord& n) {
  return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && n.x != kNoValue && n.y != kNoValue &&
         n.z != kNoValue && r.x != kNoValue && r.y != kNoValue && r.z != kNoValue &&
         std::fabs(n.z) >= CPaverDesignSurface::kMinNormalZ;
}

// One of the approximation's two planes: its point and its unit normal.
struct SChosenPlane {
  // Both pointers lead into the approximation given to ChoosePlane, so the choice must not outlive
  // it. A null normal stands for "no plane".
  const C3DCoord* reference = nullptr;
  const C3DCoord* normal = nullptr;
  explicit operator bool() const { return normal != nullptr; }
};

// The plane for the point; none without a valid approximation or when its normal cannot give an
// elevation.
SChosenPlane ChoosePlane(const CDesignPlaneApproximation& a, const C3DCoord& p) {
  if (!a.HasPlanes() || p.x == kNoValue || p.y == kNoValue) return {};
  // Plane A is the approximation's first (the selected mast's side), plane B its second.
  const double dA = Horizontal(p, a.m_firstPoint);
  const double dB = Horizontal(p, a.m_secondPoint);
  // The nearer reference point wins: distances of 3 to A and 5 to B choose A, and a tie goes to B.
  // If the chosen plane is unusable the answer is none; the farther plane is not tried instead.
  const SChosenPlane plane =
      dB > dA ? SChosenPlane{&a.m_firstPoint, &a.m_firstNormal} : SChosenPlane{&a.m_secondPoint, &a.m_secondNormal};
  return IsPlaneUsable(*plane.reference, *plane.normal) ? plane : SChosenPlane{};
}

// The rise of the plane per unit of the direction's horizontal length.
double Rise(const SChosenPlane& plane, double dx, double dy) {
  const C3DCoord& n = *plane.normal;
  // Follows from the direction lying in the plane, at right angles to the normal. With the normal
  // (-0.6, 0, 0.8) the direction (1, 0) rises 0.75 and (2, 0) rises 1.5, so callers must relate
  // the result to the direction's length.
  return (-dx * n.x - dy * n.y) / n.z;
}

}  // namespace

double DesignPlaneElevationAt(const CDesignPlaneApproximation& planes, const C3DCoord& p) {
  const SChosenPlane plane = ChoosePlane(planes, p);
  if (!plane) return kNoValue;
  const C3DCoord& n = *plane.normal;
  const C3DCoord& r = *plane.reference;
  // Solves the plane equation for z at the point's x and y; the point's own z is not used. With
  // the normal (-0.6, 0, 0.8) through (0, 0, 10), a point at x = 4 gives (8 + 2.4) / 0.8 = 13.
  return (n.x * r.x + n.y * r.y + n.z * r.z - n.x * p.x - n.y * p.y) / n.z;
}

double DesignPlaneRiseAlong(const CDesignPlaneApproximation& planes, const C3DCoord& p, double dx, double dy) {
  const SChosenPlane plane = ChoosePlane(planes, p);
  const double run = std::hypot(dx, dy);
  // A direction without length has no slope and would divide by zero below.
  if (!plane || dx == kNoValue || dy == kNoValue || run == 0) return kNoValue;
  return Rise(plane, dx, dy) / run;
}

CPaverDesignSurface::CPaverDesignSurface() { SubscribeToMessage<CDesignPlaneApproximation>(this); }

CPaverDesignSurface::~CPaverDesignSurface() {
  UnsubscribeFromMessage<CDesignPlaneApproximation>(this);
  LeaveProxyThread();
}

void CPaverDesignSurface::ProcessMessage(std::shared_ptr<const CDesignPlaneApproximation> payload) {
  // The surface shares ownership of the approximation until the next one replaces it. Its age is
  // not judged here but in Evaluate.
  m_pApproximation = std::move(payload);
}

double CPaverDesignSurface::ElevationAt(const C3DCoord& p, int handleIndex) {
  static_cast<void>(handleIndex);
  if (!m_pApproximation) return kNoValue;
  const double elevation = DesignPlaneElevationAt(*m_pApproximation, p);
  // Tested before the vertical offset is added, so that "no value" comes back as itself. An unset
  // offset counts as 0. DesignPlaneElevationAt does not include this offset, so the two heights
  // differ by it.
  if (elevation == kNoValue) return kNoValue;
  const double vert = GetPavingKeys().VertOffset.GetValue();
  return elevation + (vert == kNoValue ? 0.0 : vert);
}

double CPaverDesignSurface::SlopeAngleAlong(const C3DCoord& p, double dx, double dy) const {
  if (!m_pApproximation) return kNoValue;
  const SChosenPlane plane = ChoosePlane(*m_pApproximation, p);
  if (!plane || dx == kNoValue || dy == kNoValue) return kNoValue;
  // Gives an angle in radians, positive where the design rises along the direction. The second
  // argument is never negative, which keeps the result between -pi/2 and pi/2 and makes the
  // direction's length irrelevant.
  return std::atan2(Rise(plane, dx, dy), std::hypot(dx, dy));
}

CPaverPositioningEngine::CPaverPositioningEngine()
    : m_pSurface(std::make_shared<CPaverDesignSurface>()), m_pLine(std::make_shared<CPaverGuidanceLine>()) {
  // The base class gets the same surface and line that the typed members hold, so both views see
  // one object. The handle from AddDesignHandle is kept because Evaluate needs it to ask the line
  // for guidance.
  SetDesignSurface(m_pSurface);
  SetGuidanceLine(m_pLine);
  m_nGuidanceHandle = m_pLine->AddDesignHandle(kGuidanceSelector);
}

CPaverPositioningEngine::~CPaverPositioningEngine() { LeaveProxyThread(); }

// The record is meant to be read only after eGuidanceFilled. The early returns leave it untouched
// or, without a valid mast selection, with just the elevation filled.
int CPaverPositioningEngine::Evaluate(const C3DSolution& solution, size_t elevationPoint, size_t gradePoint,
                                      CGuidanceRecord& record) {
  const std::shared_ptr<const CDesignPlaneApproximation>& approximation = m_pSurface->GetApproximation();
  if (!approximation) return eNoApproximation;
  if (!approximation->HasPlanes()) return eApproximationInvalid;
  // Unsigned difference: right in the first second of the program and across the tick's wrap.
  if (static_cast<DWORD>(GetCurrentTickCount() - approximation->m_nTick) > kMaxApproximationAgeMs)
    return eApproximationStale;
  record.elevation = m_pSurface->ElevationAt(solution.m_points[elevationPoint], 0);
  const int mast = GetPavingKeys().PaverMastSelected.GetValue();
  C3DCoord a, b;
  // Mast 1 is the left one, so both branches make a the left point and b the right one. The cross
  // slope is therefore positive when the design rises from left to right, whichever mast is
  // selected.
  if (mast == 1) {
    a = solution.m_points[kCrossSlopeAtMast];
    b = solution.m_points[kCrossSlopeAcross];
  } else if (mast == 2) {
    a = solution.m_points[kCrossSlopeAcross];
    b = solution.m_points[kCrossSlopeAtMast];
  } else {
    return eInvalidMastSelection;
  }
  const double dx = b.x - a.x, dy = b.y - a.y;
  // The two ends may lie on different planes, so each is evaluated in the same direction and the
  // mean is used: 0.02 and 0.04 give 0.03. If either is absent there is no mean.
  record.firstCrossSlope = m_pSurface->SlopeAngleAlong(a, dx, dy);
  record.secondCrossSlope = m_pSurface->SlopeAngleAlong(b, dx, dy);
  record.meanCrossSlope = record.firstCrossSlope == kNoValue || record.secondCrossSlope == kNoValue
                              ? kNoValue
                              : 0.5 * (record.firstCrossSlope + record.secondCrossSlope);
  // The heading is in radians and turns from the y axis towards the x axis, hence sine for x and
  // cosine for y: heading 0 looks along (0, 1), pi/2 along (1, 0).
  record.slopeAlongHeading =
      solution.m_dHeading == kNoValue
          ? kNoValue
          : m_pSurface->SlopeAngleAlong(solution.m_points[gradePoint], std::sin(solution.m_dHeading),
                                        std::cos(solution.m_dHeading));
  CGuidableElementLocation location;
  if (m_pLine->GuidanceAt(solution.m_points[kGuidancePoint], m_nGuidanceHandle, location) &&
      location.m_dOffset != kNoValue) {
    const bool reversed = solution.m_dHeading != kNoValue && location.m_dDirection != kNoValue &&
                          IsHeadingReversed(location.m_dDirection, solution.m_dHeading);
    // The line's offset is signed by the line's own direction. Driving against it swaps the sides,
    // so 0.3 becomes -0.3; when either direction is unknown the line's sign stands.
    record.offset = reversed ? -location.m_dOffset : location.m_dOffset;
  } else {
    record.offset = kNoValue;
  }
  return eGuidanceFilled;
}

int CPaverPositioningEngine::GetReferencePointGuidance(const C3DSolution& solution, CGuidanceRecord& record) {
  return Evaluate(solution, kCrossSlopeAtMast, kCrossSlopeAtMast, record);
}

int CPaverPositioningEngine::GetMastSideGuidance(const C3DSolution& solution, CGuidanceRecord& record) {
  // Without a selected mast this falls to the right end, but Evaluate then returns
  // eInvalidMastSelection, so no such result passes as guidance.
  const size_t point = GetPavingKeys().PaverMastSelected.GetValue() == 1 ? kLeftEnd : kRightEnd;
  return Evaluate(solution, point, point, record);
}

// True says only that an approximation was there to ask; the slope may still be "no value" and has
// to be tested. On false the caller's variable is left as it was.
bool CPaverPositioningEngine::GetDesignSlopeAlongHeading(double heading, const C3DCoord& point, double& slope) {
  if (!m_pSurface->HasValidApproximation() || heading == kNoValue) return false;
  slope = m_pSurface->SlopeAngleAlong(point, std::sin(heading), std::cos(heading));
  return true;
}

bool CPaverPositioningEngine::GetDesignElevationAt(const C3DCoord& point, double& elevation) {
  if (!m_pSurface->HasValidApproximation()) return false;
  elevation = m_pSurface->ElevationAt(point, 0);
  return true;
}

void CPaverPositioningEngine::PublishNavigationParameters(const C3DSolution& solution) {
  CGuidanceRecord record;
  const int status = GetMastSideGuidance(solution, record);
  // With no approximation, or a stale one, nothing is published. Other failures, such as no
  // selected mast, do go out, with m_bValid false.
  if (status == eNoApproximation || status == eApproximationStale) return;
  std::shared_ptr<CNavigationParameters> parameters = MakePooled<CNavigationParameters>();
  parameters->m_fLeftCrossSlope = kNoFloatValue;
  parameters->m_fRightCrossSlope = kNoFloatValue;
  parameters->m_bValid = status == eGuidanceFilled;
  parameters->m_bDirection = solution.m_bDirection;
  if (parameters->m_bValid) {
    const C3DCoord& left = solution.m_points[kLeftEnd];
    const C3DCoord& right = solution.m_points[kRightEnd];
    const double elevation = record.elevation;
    // The cross slope is published as a ratio, which the edge heights below also need, while the
    // design grade stays an angle in radians.
    const double tanSlope = record.meanCrossSlope == kNoValue ? kNoValue : std::tan(record.meanCrossSlope);
    parameters->m_dOffLineDistance = record.offset;
    parameters->m_dDesignElevation = elevation;
    parameters->m_dDesignGrade = record.slopeAlongHeading;
    parameters->m_dDesignCrossSlope = tanSlope;
    const bool present = elevation != kNoValue && tanSlope != kNoValue && left.x != kNoValue && left.z != kNoValue &&
                         right.x != kNoValue && right.z != kNoValue;
    if (present) {
      const double w = Horizontal(left, right);
      // The record's elevation belongs to the mast's end, so the design height at the other end is
      // carried across by the slope. With elevation 10, ratio 0.02 and width 5, mast 1 puts the
      // right edge's design at 10.1; mast 2 starts from the right and puts the left one at 9.9.
      if (GetPavingKeys().PaverMastSelected.GetValue() == 1) {
        parameters->m_dLeftEdgeHeight = left.z - elevation;
        parameters->m_dRightEdgeHeight = right.z - (elevation + w * tanSlope);
      } else {
        parameters->m_dRightEdgeHeight = right.z - elevation;
        parameters->m_dLeftEdgeHeight = left.z - (elevation - w * tanSlope);
      }
    }
  }
  (new CMessage<CNavigationParameters>(std::move(parameters)))->Publish();
}

void CPaverPositioningEngine::PublishScreedModelData(const C3DSolution& solution) {
  if (GetPavingKeys().PaverOutputScreedModelData.GetValue() == 0 || !GetDesignSurface()) return;
  const C3DCoord& p9 = solution.m_points[kScreedModelAtMast];
  const C3DCoord& p10 = solution.m_points[kScreedModelAcross];
  double e9 = kNoValue, e10 = kNoValue;
  // A false result means no design to compare with, and no record is sent at all.
  if (!GetDesignElevationAt(p9, e9) || !GetDesignElevationAt(p10, e10)) return;
  // A point or a design height without value has no height over the design to send.
  if (e9 == kNoValue || e10 == kNoValue || p9.z == kNoValue || p10.z == kNoValue) return;
  CDiagnosticMessageBuilder builder(eScreedModelData);
  // The difference is taken in double and only then narrowed, so the small height over the design
  // keeps its digits. The point at the mast comes first, the one across second.
  builder.AddFloat(static_cast<float>(p9.z - e9)).AddFloat(static_cast<float>(p10.z - e10));
  builder.Publish();
}

}  // namespace kavren
