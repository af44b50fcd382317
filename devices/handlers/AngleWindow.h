#pragma once
// A search window of a total station: a zenith range (0 = straight up; it never wraps) and a
// horizontal range from the left to the right limit that may wrap through 0. Radians; a limit of
// 1e308 is unknown and makes every direction fall outside.

class CAngleWindow {
 public:
  CAngleWindow() = default;
  CAngleWindow(double zenithLower, double zenithUpper, double horizontalLeft, double horizontalRight)
      : m_dZenithLower(zenithLower),
        m_dZenithUpper(zenithUpper),
        m_dHorizontalLeft(horizontalLeft),
        m_dHorizontalRight(horizontalRight) {}

  // Equal left and right limits accept every horizontal angle. A window whose upper zenith limit
  // is below its lower one is refused with a warning line.
  bool IsInWindow(double zenith, double horizontal) const;

  double m_dZenithLower = 1e308;
  double m_dZenithUpper = 1e308;
  double m_dHorizontalLeft = 1e308;
  double m_dHorizontalRight = 1e308;
};
