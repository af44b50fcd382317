#pragma once
// CPaver2DControlSystemOffsets: the 2D offsets a paver's leveling system holds for its two sides
// (0 left, 1 right), published by the paver's control-system interface whenever one changes and
// when the selected side changes. Metres. The second value of a side is carried but not written
// by the program's interfaces.

#include <array>
#include <cstdint>

class CPaver2DControlSystemOffsets {
 public:
  static constexpr int32_t kLeft = 0;
  static constexpr int32_t kRight = 1;

  struct CSide {
    double m_dOffset = 0.0;
    double m_dSecond = 0.0;
  };
  int32_t m_nKind = 4;          // 4: the interface base; 2: the LedraMatic interface
  int32_t m_nSelectedSide = 0;  // 0 left, 1 right, 2 both
  std::array<CSide, 2> m_aSides{};
};
