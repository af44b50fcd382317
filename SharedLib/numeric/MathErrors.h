#pragma once
// The inverse sine and cosine with the program's domain rule: an argument outside [-1, 1] (the
// rounding of a unit vector's component, a ratio of two measured lengths) is limited to the
// nearer end, and the warning says so, so that an angle never becomes NaN from a value a hair
// beyond the domain. A NaN stays NaN.

double LimitedAsin(double x);
double LimitedAcos(double x);
