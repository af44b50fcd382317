#pragma once
// CVirtualElevationController: the state of a paver's virtual elevation control, which the
// paver control-system interface feeds with the heights at the mast's cross-slope point and at
// the screed's trailing edge, and publishes as a copy for the VEC dialog. It counts the samples
// and keeps their running means; its output pair (the correction it would apply at the two
// points) stays absent until it has the minimum number of samples, and is reset to absent when
// the leveling side offset or the bench changes.

#include <cstdint>

#include "Kavren/messages/NoValue.h"

class CVirtualElevationController {
 public:
  explicit CVirtualElevationController(int minDataSamples = 1) : m_nMinDataSamples(minDataSamples) {}

  void AddData(double x, double y, double heightAtMast, double heightAtTrailingEdge) {
    if (heightAtMast == kNoValue || heightAtTrailingEdge == kNoValue) return;
    m_dLastX = x;
    m_dLastY = y;
    ++m_nSamples;
    m_dSumMast += heightAtMast;
    m_dSumTrailing += heightAtTrailingEdge;
    if (m_nSamples >= m_nMinDataSamples) {
      m_dOutputMast = m_dSumMast / m_nSamples;
      m_dOutputTrailing = m_dSumTrailing / m_nSamples;
    }
  }
  void ResetOutput() {
    m_dOutputMast = kNoValue;
    m_dOutputTrailing = kNoValue;
    m_nSamples = 0;
    m_dSumMast = m_dSumTrailing = 0;
  }

  int32_t m_nMinDataSamples;
  int32_t m_nSamples = 0;
  double m_dLastX = kNoValue;
  double m_dLastY = kNoValue;
  double m_dSumMast = 0;
  double m_dSumTrailing = 0;
  double m_dOutputMast = kNoValue;
  double m_dOutputTrailing = kNoValue;
};
