#pragma once
// How a gyro sensor's two slope channels map onto the body's pitch and roll: first swapped when
// the swap flag is set, then each negated by its own flag. The mounting orientation code sets the
// flags (SetOrientation).

#include <utility>

struct CGyroChannelMapping {
  bool m_bSwap = false;
  bool m_bNegateFirst = false;
  bool m_bNegateSecond = false;

  // Codes 0, 1, 2 and 4 set the flags from `flag`; other codes change nothing.
  void SetOrientation(int code, bool flag) {
    switch (code) {
      case 0: m_bNegateSecond = flag; break;
      case 1: m_bSwap = m_bNegateFirst = !flag; break;
      case 2: m_bNegateFirst = m_bNegateSecond = !flag; break;
      case 4: m_bSwap = m_bNegateSecond = m_bNegateFirst = flag; break;
      default: break;
    }
  }

  // Maps a (pitch, roll) pair in place; `negate` turns one value into its negative (so callers
  // can keep absent values absent or negate statistics).
  template <class T, class Negate>
  void Map(T& first, T& second, Negate negate) const {
    if (m_bSwap) std::swap(first, second);
    if (m_bNegateFirst) first = negate(first);
    if (m_bNegateSecond) second = negate(second);
  }
};
