#pragma once
// The 16-bit fixed-point values of the device parameter dialogs: thousandths, and thousandths
// offset by 32767 so that 32767 stands for zero.

#include <cstdint>

// x × 1000 truncated toward zero, its low 16 bits. A product a rounding error short of a whole
// number (1.005 × 1000 = 1004.9999…) counts as that number.
uint16_t EncodeThousandths(double x);
// (v − 32767) modulo 65536, unsigned, / 1000: 32767 is 0, 32768 is 0.001, 32766 is 65.535.
double DecodeOffsetThousandths(uint16_t v);
// (v − 32767) / (1000 × scale), a scale of 0 counting as 1.
double DecodeOffsetThousandthsScaled(uint16_t v, uint16_t scale);
