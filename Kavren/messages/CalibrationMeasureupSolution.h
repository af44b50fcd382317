#pragma once
// CCalibrationMeasureupSolution: the kerb-and-gutter machine's measure-up, the points and
// directions the positioning and the control interfaces need, in the machine frame. The machine
// frame's origin is the rear target centre at minimum sideshift; X is horizontal, to the right,
// Y forward along the mould (horizontal), Z = X x Y. Metres; unit vectors where named so.

#include "SharedLib/numeric/Coord.h"

class CCalibrationMeasureupSolution {
 public:
  C3DCoord m_frontTarget;         // front target centre minus rear target centre
  C3DCoord m_moldExit;            // relative to the rear target
  C3DCoord m_moldBackPoint;       // relative to the rear target
  C3DCoord m_sideshiftDirection;  // unit; all 0 without sideshift
  double m_dSideshift = 0;        // along the sideshift direction; 0 without sideshift
  C3DCoord m_rearMastDirection;
  C3DCoord m_frontMastDirection;
  double m_dRearMastLength = 0;        // mould exit . rear mast direction
  double m_dInstallationFitError = 0;  // largest residual of the installation-to-daily fit
  double m_dMoldFitError = 0;          // largest residual of the mould-to-daily fit
  // Rows: the machine X, Y and Z axes in daily space (fourth element 0), then the mould exit in
  // daily space with 1.
  double m_adMachineFrame[4][4] = {};
};
