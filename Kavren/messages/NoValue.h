#pragma once
// The "no value" markers of the paving payloads: the double 1e308 of the whole system (kNoValue,
// SharedLib/numeric/Numeric.h) and, for the single-precision members, 1e38. Both are compared by
// exact equality.

#include "SharedLib/numeric/Numeric.h"

constexpr float kNoFloatValue = 1e38f;
