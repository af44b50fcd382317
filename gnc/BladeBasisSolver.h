#pragma once
// CBladeBasisSolver: the blade's frame for one cycle of the standard calculator. From the
// attitude observations (direction of travel, machine and blade pitch, cross slope, blade
// rotation and, with two antennas, the site vector between them) it solves the three orthonormal
// blade axes in the site frame: X along the blade from the left tip to the right tip, Y forward,
// Z up. Angles in radians, headings clockwise from north in [0, 2 pi); 1e308 is absent and an
// absent vector has all three components 1e308. A plain object owned by its calculator.

#include "SharedLib/numeric/Coord.h"

struct CBladeBasis {
  double m_dHeading = kNoValue;
  C3DCoord m_normal;  // unit normal of the plane spanned by X and the forward vector
  C3DCoord m_z;
  C3DCoord m_x;
  C3DCoord m_y;
  double m_dBladeRoll = kNoValue;  // positive when the left side of the X-forward plane is higher
  double m_dBladePitch = kNoValue;
  double m_dMachinePitch = kNoValue;
};

class CBladeBasisSolver {
 public:
  CBladeBasisSolver() = default;
  virtual ~CBladeBasisSolver() = default;

  // The reference baseline: the antenna-to-antenna vector in blade-frame components.
  void SetReference(double a, double b, double c);
  // 0 when the output is filled; 1 when there is no solution (the output is then partly written
  // and must not be used). A solution holds only finite numbers.
  int Solve(CBladeBasis* output) const;

  // The attitude inputs, set by the caller before every solve.
  double m_dMachinePitch = kNoValue;                      // the pitch to give the forward vector; absent: keep its own
  double m_dBladePitch = kNoValue;                        // elevation of Y
  double m_dCrossSlope = kNoValue;                        // elevation of X, right tip up; absent counts as 0
  double m_dRotation = kNoValue;                          // about Z from square, right tip backwards positive
  C3DCoord m_forward{kNoValue, kNoValue, kNoValue};       // need not be unit length
  C3DCoord m_siteBaseline{kNoValue, kNoValue, kNoValue};  // first to second antenna; absent with one sensor

  const C3DCoord& GetReference() const { return m_reference; }

 private:
  int SolveOneSensor(const C3DCoord& forward, double hF, double hx, double hy, double bladePitch,
                     CBladeBasis* output) const;
  int SolveTwoAntennas(C3DCoord& forward, double hF, double hx, double hy, double bladePitch,
                       CBladeBasis* output) const;

  C3DCoord m_reference{kNoValue, kNoValue, kNoValue};
  double m_dK1 = kNoValue;  // hypot(a, b) b / a
  double m_dK2 = kNoValue;  // hypot(a, c) c / a
};

// The unit vector d with d.z = z and d . s = dot; of two the one counter-clockwise of s in the
// plan view ((s x d).z >= 0). False when there is none.
bool SolveConstrainedUnitVector(const C3DCoord& s, double z, double dot, C3DCoord* d);
// Keeps the horizontal direction of v and gives it the elevation angle (z = tan(angle) times the
// horizontal length), normalised; z = 0 when v has no horizontal length above 1e-9.
void SetElevationAngle(C3DCoord* v, double angle);
