#pragma once
// Whether a daily measure-up of a kerb-and-gutter machine agrees with its installation
// measure-up: the distances between the front target, the rear target and the body point are
// rigid, so they must agree within the measure-up quality tolerance. With a side-shifting rear
// mast the rear target's distance to the body point depends on the sideshift, which is solved
// first from the daily distance between the two targets. Metres; 1e308 is absent.

#include "SharedLib/numeric/Coord.h"

struct CMeasureupAgreementInstallation {
  double m_dTolerance = 0;
  bool m_bHasSideshift = false;
  C3DCoord m_frontBottom, m_frontTop, m_frontTarget;
  C3DCoord m_rearBottomAtMinimum, m_rearTopAtMinimum, m_rearTargetAtMinimum;
  C3DCoord m_rearTopAtMaximum;
  C3DCoord m_bodyPoint;
};

// The installation measure-up as the paving settings hold it.
CMeasureupAgreementInstallation ReadMeasureupAgreementInstallation();

// True when the daily points agree with the installation. A point that was never measured
// (absent) does not agree.
bool CheckMeasureupAgreement(const CMeasureupAgreementInstallation& installation, C3DCoord dailyRearStrike,
                             C3DCoord dailyFrontStrike, C3DCoord dailyBodyPoint);
// The same against the settings.
bool CheckMeasureupAgreement(C3DCoord dailyRearStrike, C3DCoord dailyFrontStrike, C3DCoord dailyBodyPoint);
