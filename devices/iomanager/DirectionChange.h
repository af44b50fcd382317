#pragma once
// CDirectionChange: how far the direction of a horizontal vector has turned from a reference
// direction, in radians [0, pi]. Directions are measured from +y towards +x (atan2(x, y)) and
// wrapped into [-pi, pi); 1e308 marks a missing reference and the change of a zero vector.

class CDirectionChange {
 public:
  // The direction of (x, y); the zero vector has the direction 0.
  static double Direction(double x, double y);

  // A non-zero vector becomes the reference (true); the zero vector clears it (false).
  bool SetReference(double x, double y);
  // The turn from the reference; the first non-zero vector without a reference becomes the
  // reference and gives 0; the zero vector gives 1e308 and leaves the reference as it was.
  double Change(double x, double y);

  double GetReference() const { return m_dReference; }
  double GetLastChange() const { return m_dLastChange; }

 private:
  double m_dReference = 1e308;
  double m_dLastChange = 1e308;
};
