/*
 * Reduces both measure-ups to target centres and a body point and compares only distances between
 * them, which stay the same when the machine has moved or turned in between. The settings are read
 * into a struct, and the check with four arguments works on that struct alone, so it can be run on
 * any installation. It rejects absent points before it computes anything, then solves the
 * sideshift if there is one, and last compares front target to body.
 */
#include "Kavren/kerb/MeasureupAgreement.h"

#include <cmath>
#include <initializer_list>

#include "Kavren/kerb/SideshiftSolver.h"
#include "Kavren/kerb/TargetCentre.h"
#include "Kavren/settings/PavingKeys.h"

namespace {

// The mast's direction from bottom to top, normalised when it has a length.
C3DCoord MastDirection(const C3DCoord& bottom, const C3DCoord& top) {
  C3DCoord d = top - bottom;
  d.Normalise();
  return d;
}

}  // namespace

CMeasureupAgreementInstallation ReadMeasureupAgreementInstallation() {
  const kavren::CPavingKeys& k = kavren::GetPavingKeys();
  CMeasureupAgreementInstallation in;
  in.m_dTolerance = k.KerbMeasureupQualityTolerance.GetValue();
  in.m_bHasSideshift = k.KerbHasSideshift.Get();
  in.m_frontBottom = k.KerbInstallationFrontMastBottom.GetValue();
  in.m_frontTop = k.KerbInstallationFrontMastTop.GetValue();
  in.m_frontTarget = k.KerbInstallationFrontMastTarget.GetValue();
  in.m_rearBottomAtMinimum = k.KerbInstallationRearMastMinSideshiftBottom.GetValue();
  in.m_rearTopAtMinimum = k.KerbInstallationRearMastMinSideshiftTop.GetValue();
  in.m_rearTargetAtMinimum = k.KerbInstallationRearMastMinSideshiftTarget.GetValue();
  // Only the mast top is needed at maximum sideshift: the difference between the two tops gives
  // the direction and length of the travel.
  in.m_rearTopAtMaximum = k.KerbInstallationRearMastMaxSideshiftTop.GetValue();
  in.m_bodyPoint = k.KerbInstallationBodyPoint.GetValue();
  return in;
}

bool CheckMeasureupAgreement(const CMeasureupAgreementInstallation& in, C3DCoord dailyRearStrike,
                             C3DCoord dailyFrontStrike, C3DCoord dailyBodyPoint) {
  // Absent points would subtract to 0 and agree with each other: a machine that was never
  // measured must not pass.
  for (const C3DCoord* point :
       std::initializer_list<const C3DCoord*>{&dailyRearStrike, &dailyFrontStrike, &dailyBodyPoint, &in.m_frontBottom,
                                              &in.m_frontTop, &in.m_frontTarget, &in.m_bodyPoint}) {
    // The daily rear strike must be present even without a sideshift, although its position then
    // has no effect on the result.
    if (IsCoordInvalid(*point)) return false;
  }
  if (in.m_bHasSideshift) {
    for (const C3DCoord* point :
         {&in.m_rearBottomAtMinimum, &in.m_rearTopAtMinimum, &in.m_rearTargetAtMinimum, &in.m_rearTopAtMaximum}) {
      if (IsCoordInvalid(*point)) return false;
    }
  }
  const double t = in.m_dTolerance;
  // The daily measure-up brings no mast points, so its masts are taken as vertical.
  const C3DCoord up{0, 0, 1};
  const C3DCoord front = TargetCentre(in.m_frontTarget, MastDirection(in.m_frontBottom, in.m_frontTop));
  const C3DCoord dailyFront = TargetCentre(dailyFrontStrike, up);
  const C3DCoord dailyRear = TargetCentre(dailyRearStrike, up);

  bool sideshiftAgrees = true;
  if (in.m_bHasSideshift) {
    const C3DCoord rear =
        TargetCentre(in.m_rearTargetAtMinimum, MastDirection(in.m_rearBottomAtMinimum, in.m_rearTopAtMinimum));
    const C3DCoord shift = in.m_rearTopAtMaximum - in.m_rearTopAtMinimum;
    CSideshiftSolver solver;
    // The solver gets the distance between the targets at both ends of the travel, and the travel.
    // With 0.8 m of travel square to a 5 m base these are 5, 5.064 and 0.8.
    solver.SetUpSideshift(Distance(front, rear), Distance(front, rear + shift), Length(shift));
    C3DCoord shiftUnit = shift;
    shiftUnit.Normalise();
    // x is in metres from minimum sideshift, hence the unit vector: x = 0.3 moves the rear centre
    // 0.3 m along the travel.
    const double x = solver.SolveSideshift(Distance(dailyRear, dailyFront));
    if (x == kNoValue) {
      sideshiftAgrees = false;
    } else {
      const double daily = Distance(dailyBodyPoint, dailyRear);
      const double installation = Distance(in.m_bodyPoint, rear + shiftUnit * x);
      sideshiftAgrees = std::fabs(daily - installation) < t;
    }
  }
  const double dailyFrontToBody = Distance(dailyFront, dailyBodyPoint);
  const double installationFrontToBody = Distance(front, in.m_bodyPoint);
  // The comparison is strict: distances of 2 and 2.25 disagree at a tolerance of 0.25 and agree at
  // 0.2500001.
  return std::fabs(dailyFrontToBody - installationFrontToBody) < t && sideshiftAgrees;
}

bool CheckMeasureupAgreement(C3DCoord dailyRearStrike, C3DCoord dailyFrontStrike, C3DCoord dailyBodyPoint) {
  // The settings are read on every call, so a changed tolerance counts from the next check.
  return CheckMeasureupAgreement(ReadMeasureupAgreementInstallation(), dailyRearStrike, dailyFrontStrike,
                                 dailyBodyPoint);
}
