#pragma once
// The receiver accuracy settings that decide its tracking record: the mode (0 fine, 1 medium,
// 2 coarse) and whether coarse mode may use SBAS.

#include "host/win/WinTypes.h"

struct CGNSSAccuracyMode {
  static constexpr BYTE kCoarse = 2;

  // Whether going from `last` to `now` changes the application file: the mode crossed the
  // coarse boundary while SBAS is allowed, or SBAS was allowed or withdrawn in coarse mode.
  static bool NeedsNewApplicationFile(const CGNSSAccuracyMode& last, const CGNSSAccuracyMode& now) {
    const bool crossed = (now.m_bMode == kCoarse || last.m_bMode == kCoarse) && now.m_bMode != last.m_bMode;
    return (now.m_bCoarseAllowsSBAS && crossed) ||
           (now.m_bMode == kCoarse && now.m_bCoarseAllowsSBAS != last.m_bCoarseAllowsSBAS);
  }

  BYTE m_bMode = 1;
  bool m_bCoarseAllowsSBAS = false;
};
