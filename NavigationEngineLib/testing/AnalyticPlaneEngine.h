#pragma once
// A navigation engine over an analytic plane z = m_dZ0 + m_dSlopeX * x + m_dSlopeY * y, for tests
// of the engine interface's defaults and of the navigation processor. Points outside the square
// |x|, |y| <= m_dHalfExtent are off the design. The load takes m_nLoadSteps calls of
// ContinueLoading; m_nLoadResult is what LoadDesign answers.

#include <cmath>
#include <string>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "SharedLib/numeric/Numeric.h"

class CAnalyticPlaneEngine : public CNavigationEngine {
 public:
  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle*) override {
    if (point.x == kNoValue || point.y == kNoValue) return kNoValue;
    if (std::fabs(point.x) > m_dHalfExtent || std::fabs(point.y) > m_dHalfExtent) return kNoValue;
    return m_dZ0 + m_dSlopeX * point.x + m_dSlopeY * point.y;
  }
  int LoadDesign(const std::string& path) override {
    m_strPath = path;
    return m_nLoadResult;
  }
  bool ContinueLoading() override {
    ++m_nContinueCalls;
    if (m_bFailContinue) return false;
    if (m_nContinueCalls >= m_nLoadSteps) m_bLoaded = true;
    return true;
  }
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord& point) override {
    point = {0, 0, m_dZ0};
    return true;
  }

  double m_dZ0 = 0;
  double m_dSlopeX = 0;
  double m_dSlopeY = 0;
  double m_dHalfExtent = 1e6;
  int m_nLoadResult = 0;
  int m_nLoadSteps = 1;
  bool m_bFailContinue = false;
  int m_nContinueCalls = 0;
  std::string m_strPath;
};
