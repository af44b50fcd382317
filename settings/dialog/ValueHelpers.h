#pragma once
// Stateless number and text helpers of the setup dialogs, safe on any thread.

#include <string>

// ceil(v x 10^n) / 10^n and floor(v x 10^n) / 10^n.
double RoundUpToDecimals(double value, double decimals);
double RoundDownToDecimals(double value, double decimals);

// The number the text holds, rounded half away from zero to a whole number; the default when the
// text holds no number or one outside the range of int.
int ParseIntOrDefault(const std::string& text, int defaultValue);

// The part after the last backslash; the whole text when it has none.
std::string GetFileNameFromPath(const std::string& path);
