#pragma once
// The near-compare of two 3D coordinates in tests: the actual value first, then the expected,
// each axis within the tolerance; a failure names the axis after what was compared.

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/numeric/Coord.h"

inline void ExpectNear(const C3DCoord& actual, const C3DCoord& expected, double tolerance = 1e-9,
                       const std::string& what = {}) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what << ".x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what << ".y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what << ".z";
}
