#pragma once
// The 2D extent of the geometric code: bounds in metres and an empty flag. An empty extent has
// all four bounds set to the "no value" marker 1e308.

constexpr double kNoValue = 1e308;

struct Extent2D {
  double m_dMinX = kNoValue;
  double m_dMinY = kNoValue;
  double m_dMaxX = kNoValue;
  double m_dMaxY = kNoValue;
  bool m_bEmpty = true;
};
