#pragma once
// Whole counts of a fixed unit (millimetres, tenths of a millimetre) from a value in metres.

// value * scale truncated toward zero to whole counts, as the decimal value means it: a product
// within a millionth of a count of a whole number is that number, so 0.57 m in 0.1 mm counts is
// 5700 although 0.57 * 10000 is 5699.999... in binary.
double TruncateToCounts(double value, double scale);
