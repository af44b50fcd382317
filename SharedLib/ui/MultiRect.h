#pragma once
// A set of dirty rectangles that the drawing layers of the graphical display windows repaint.
// A rectangle joins a stored one when their union is less than the threshold percentage larger
// than the two areas together; the first stored rectangle that qualifies takes it. Used by one
// drawing thread at a time.

#include <cstdint>
#include <vector>

#include "host/user/WinUser.h"  // before Rect.h, which needs its types

#include "host/mfc/Rect.h"

class CQM_MultiRect {
 public:
  explicit CQM_MultiRect(int32_t thresholdPercent) : m_nThreshold(thresholdPercent) {}
  virtual ~CQM_MultiRect() = default;

  void AddRect(const CRect& rect);
  void Clear();

  // Read directly by the drawing layers.
  int32_t m_nThreshold;
  std::vector<CRect> m_vecRects;
  std::vector<int32_t> m_vecAreas;  // parallel to m_vecRects
  CRect m_rcBounds;
};
