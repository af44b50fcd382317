#pragma once
// The blade's axes from the machine's forward direction and the blade angles, for one positioning
// point (no baseline) or for two antennas (the baseline between them). Angles in radians, 1e308
// absent; vectors in the design frame, the antenna offset difference in the blade frame. A vector
// that would have to be normalised from below 1e-9 fails the solve rather than give a non-unit
// axis.

#include "SharedLib/numeric/Coord.h"

namespace GNC {

class CLegacyBasisSolver {
 public:
  // Fixes the antenna offset difference (antenna 1 minus antenna 0 on the blade) and the factors
  // the two-antenna solve derives from it.
  void SetAntennaOffsetDifference(const C3DCoord& delta);
  // X, Y, Z: the blade's right, forward and up axes. Leaves them alone and answers false on failure.
  bool Solve(C3DCoord* x, C3DCoord* y, C3DCoord* z);

  double m_dMachinePitch = kNoValue;
  double m_dBladePitch = kNoValue;
  double m_dCrossSlope = kNoValue;
  double m_dRotation = kNoValue;
  C3DCoord m_forward = GetInvalidCoord();
  C3DCoord m_baseline = GetInvalidCoord();  // absent on one positioning point

 private:
  bool SolveWithBaseline(double gx, double gy, double tau, C3DCoord* x, C3DCoord* y, C3DCoord* z) const;
  C3DCoord m_delta = GetInvalidCoord();
  double m_dK1 = kNoValue;
  double m_dK2 = kNoValue;
};

}  // namespace GNC
