#pragma once
// CSideshiftSolver: how far the rear target of a side-shifting rear mast has moved from its
// minimum-sideshift position, from the measured distance between the two targets. The rear
// target moves on a straight line of length c from P0 (minimum sideshift) to P1 (maximum); the
// front target lies a from P0 and b from P1. Metres; 1e308 is "no answer".

class CSideshiftSolver {
 public:
  // a: front target to P0; b: front target to P1; c: the travel. Valid when all three are
  // present and the travel is longer than 0.
  void SetUpSideshift(double a, double b, double c);
  // The sideshift (distance of the rear target from P0) that gives the measured front-to-rear
  // distance; 1e308 when there is none within 5 cm beyond either end of the travel, or two.
  double SolveSideshift(double distance) const;
  bool IsValid() const { return m_bValid; }

 private:
  double m_dK = 0;  // (a^2 - b^2 - c^2) / c
  double m_dTravel = 0;
  double m_dMaxDistanceSquared = 0;  // b^2
  bool m_bValid = false;
};
