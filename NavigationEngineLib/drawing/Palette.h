#pragma once
// The drawing palette: 18 indexed colours that entities, artists and the drawing reader refer to
// by index 0 to 17. Index 18 means no colour, and the line width 2147483647 no line width.

#include <cstdint>

#include "host/win/WinTypes.h"

constexpr int kPaletteSize = 18;
constexpr int kNoPaletteColour = 18;
constexpr int32_t kNoLineWidth = 2147483647;

// 0x00RRGGBB, by index.
extern const uint32_t kPalette[kPaletteSize];

// A colour of three bytes.
struct CPaletteColour {
  BYTE m_nRed = 0;
  BYTE m_nGreen = 0;
  BYTE m_nBlue = 0;

  void Clear() { m_nRed = m_nGreen = m_nBlue = 0; }
  // An index outside the palette gives black.
  static CPaletteColour FromPaletteIndex(int index);
  BYTE GetRed() const { return m_nRed; }
  BYTE GetGreen() const { return m_nGreen; }
  BYTE GetBlue() const { return m_nBlue; }
  // As a Windows COLORREF: red | green << 8 | blue << 16.
  uint32_t ToColorRef() const { return m_nRed | m_nGreen << 8 | uint32_t{m_nBlue} << 16; }
};
