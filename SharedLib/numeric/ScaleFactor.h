#pragma once
// Stored speed factors (a cube: the factor of a percentage p is (p / 100 + 0.5)^3) shown as
// percentages, as the valve speed screens and the diagnostics file show them.

// 0 for a factor of 0; otherwise (cube root of the factor - 0.5) x 100, rounded half up and kept
// within 0 .. 255, so that 0.125 gives 0, 1 gives 50 and 3.375 gives 100. A factor below 0.125 or
// negative gives 0, one above about 28 gives 255, and one that is not finite gives 0.
int ScaleFactorToPercent(double factor);
