#pragma once
// CReachGuidanceParameters: how far the excavator's bucket must reach to meet the design slope or
// profile, for one position. Published read-only by the navigation processor.

class CReachGuidanceParameters {
 public:
  CReachGuidanceParameters() = default;
  explicit CReachGuidanceParameters(double reach) : m_dReach(reach) {}

  double m_dReach = 1e308;  // metres, 1e308 none
};
