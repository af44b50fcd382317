#pragma once
// An angle in degrees for the set-up and diagnostics screens: one decimal, or whole degrees
// reduced to 0..359. The no-value marker (1e308) and values that are not finite show "N/A".

#include <string>

std::string FormatAngleDegrees(double radians, bool wholeDegrees);
