// Gain category defaults worked by hand at lengths near their thresholds: long dozer blades meet
// the floors of the minimum proportional term and the velocity limit, and grader lengths just
// above 0.01 m already scale.
#include <gtest/gtest.h>

#include "gnc/GainCategory.h"

namespace GNC {
namespace {

TEST(GainCategoryWordsCheck, DefaultsNearTheLengthThresholds) {
  const double gs1 = 0.011 / 0.031, gs2 = 0.031 / (2 * 0.011);
  const double b1 = 0.02 / 0.031, b2 = 0.031 / (2 * 0.02);
  const struct {
    const char* name;
    EGainCategory category;
    double l1, l2;
    CGainValues expected;
  } cases[] = {
      // h = 20: the minimum proportional and the velocity limit meet their floors.
      {"dozer slope KV755, L 40",
       eGainsDozerSlopeKV755,
       40,
       0,
       {1.17 / 20, 0.41 / 20, 0, 1.17 / 20, 0.41 / 20, 0, 0.002, 0.001, 0.0005, 0.03, 5, 10}},
      {"dozer slope dual laser, L 0.001 (not above)",
       eGainsDozerSlopeDualLaser,
       0.001,
       0,
       {2.73, 0.137, 0, 2.73, 0.137, 0, 0.003, 0.005, 0.0005, 0.5, 0.7, 10}},
      {"dozer slope dual laser, L 4",
       eGainsDozerSlopeDualLaser,
       4,
       0,
       {2.73, 0.137, 0, 2.73, 0.137, 0, 0.001, 0.00125, 0.000125, 0.125, 0.7, 10}},
      {"grader slope KV755, both just above 0.01",
       eGainsGraderSlopeKV755,
       0.02,
       0.011,
       {3.125 * gs1, 1.875 * gs1, 0, 3.125 * gs1, 1.875 * gs1, 0, 0.0015, 0.005 / gs2, 0.005, 0.24 / gs2, 5, 10}},
      {"grader right lift laser",
       eGainsGraderRightLiftLaser,
       0.011,
       0.02,
       {1.563 * b1, 0.0313 * b1, 0, 1.563 * b1, 0.0313 * b1, 0, 0.003, 0.005 / b2, 0.005, 0.12 / b2, 0.7, 10}},
      {"grader left lift sonic, L1 0.01 (not above)",
       eGainsGraderLeftLiftSonic,
       0.01,
       2,
       {1.563, 0.0313, 0, 1.563, 0.0313, 0, 0.003, 0.005, 0.005, 0.12, 0.7, 10}},
  };
  for (const auto& c : cases) {
    const CGainValues got = GainCategoryDefaults(c.category, c.l1, c.l2);
    for (int p = 0; p < eGainParameterCount; ++p)
      EXPECT_NEAR(got[p], c.expected[p], 1e-12) << c.name << " " << GainParameterName(EGainParameter(p));
  }
}

}  // namespace
}  // namespace GNC
