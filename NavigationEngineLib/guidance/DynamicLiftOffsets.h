#pragma once
// CDynamicLiftOffsets: how far the blade tips are from the lift break lines of a road's lift
// template, left and right (metres, 1e308 none). Published by the navigation processor per
// position; the application keeps the latest for the screens.

class CDynamicLiftOffsets {
 public:
  CDynamicLiftOffsets() = default;
  CDynamicLiftOffsets(double left, double right) : m_dLeft(left), m_dRight(right) {}

  double m_dLeft = 1e308;
  double m_dRight = 1e308;
};
