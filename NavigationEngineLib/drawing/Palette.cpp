/*
 * Holds the colour table and unpacks one entry into separate red, green and blue bytes, with a
 * range check before the table is read.
 */
#include "NavigationEngineLib/drawing/Palette.h"

const uint32_t kPalette[kPaletteSize] = {
    0x000000,  // 0
    0xFFFFFF,  // 1
    0xC0C0C0,  // 2
    0x808080,  // 3
    0x909090,  // 4
    0x0000FF,  // 5
    0x00FFFF,  // 6
    0x00FF00,  // 7
    0xFF00FF,  // 8
    0xFF0000,  // 9
    0xFFFF00,  // 10
    0x000080,  // 11
    0x008080,  // 12
    0x008000,  // 13
    0x800080,  // 14
    0x800000,  // 15
    0x808000,  // 16
    0x9610EF,  // 17
};

CPaletteColour CPaletteColour::FromPaletteIndex(int index) {
  CPaletteColour colour;
  if (index < 0 || index >= kPaletteSize) return colour;
  // The casts keep the low byte of each shift: 0x9610EF gives 0x96, 0x10 and 0xEF, or 150, 16 and
  // 239.
  colour.m_nRed = static_cast<BYTE>(kPalette[index] >> 16);
  colour.m_nGreen = static_cast<BYTE>(kPalette[index] >> 8);
  colour.m_nBlue = static_cast<BYTE>(kPalette[index]);
  return colour;
}
