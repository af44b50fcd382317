#include <gtest/gtest.h>

#include <cmath>

#include "gnc/DesignPlane3D.h"
#include "gnc/Engine.h"

namespace GNC {
namespace {

struct CReader : CHorizontalGuidanceReader {
  bool ReadNewest(double* offline, uint32_t* ageMs) const override {
    *offline = m_dOffline;
    *ageMs = m_nAge;
    return m_bPresent;
  }
  bool m_bPresent = false;
  double m_dOffline = 0;
  uint32_t m_nAge = 0;
};

// A turned frame moves along its own x axis by the offline distance; guidance 1500 ms old, or
// without an offline distance, moves nothing.
TEST(OfflineDesign, ATurnedFrameMovesAlongItsOwnXAxisByTheOffline) {
  CEngine engine{0.1, 50.0, nullptr, nullptr};
  auto reader = std::make_shared<CReader>();
  engine.SetHorizontalGuidanceReader(reader);
  C3DDesignWithOffline design(&engine);
  const double a = 0.5;  // a frame turned by 0.5 rad about z
  CFrame frame{{100, 200, 10}, {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  CFrame out{};
  EXPECT_FALSE(design.MoveByOffline(&out, frame));  // no guidance
  EXPECT_FALSE(std::isfinite(out.m_origin.x) && out.m_origin.x < 1e300);
  reader->m_bPresent = true;
  reader->m_dOffline = -2.0;
  reader->m_nAge = 1499;
  ASSERT_TRUE(design.MoveByOffline(&out, frame));
  EXPECT_NEAR(out.m_origin.x, 100 - 2 * std::cos(a), 1e-12);
  EXPECT_NEAR(out.m_origin.y, 200 - 2 * std::sin(a), 1e-12);
  EXPECT_NEAR(out.m_origin.z, 10, 1e-12);
  EXPECT_EQ(out.m_xAxis.x, frame.m_xAxis.x);
  EXPECT_EQ(out.m_yAxis.y, frame.m_yAxis.y);
  reader->m_dOffline = 0;
  ASSERT_TRUE(design.MoveByOffline(&out, frame));
  EXPECT_EQ(out.m_origin.x, 100);
  reader->m_nAge = 1500;
  EXPECT_FALSE(design.MoveByOffline(&out, frame));
  reader->m_nAge = 0;
  reader->m_dOffline = 1e308;
  EXPECT_FALSE(design.MoveByOffline(&out, frame));
  EXPECT_EQ(out.m_origin.x, 1e308);
}

}  // namespace
}  // namespace GNC
