// The ripper's strip, the compaction state of a swath, the size limit of a swath, and the grid
// each map type is kept in.
#include <gtest/gtest.h>

#include <cmath>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/Swath.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/position/MachinePosition.h"
#include "host/file/testing/TempRoot.h"

namespace {

class SwathGeometryTest : public host::testing::CTempRootTest {
 protected:
  static std::unique_ptr<CMachinePosition> Blade(C3DCoord left, C3DCoord right, DWORD time) {
    auto p = std::make_unique<CMachinePosition>(time);
    p->LeftPosition = left;
    p->RightPosition = right;
    return p;
  }
  CMachineTestRegistry m_registry{32};
};

}  // namespace

// The ripper's tines lie behind the blade's middle, square to the machine's heading (clockwise
// from north), shifted sideways by the offset; a ripper width of 0 keeps the blade tips.
TEST_F(SwathGeometryTest, TheRipperStripFollowsTheHeading) {
  auto grid = CreateGridModel(2, 100, 10);
  const struct {
    double m_dHeading, m_dWidth, m_dOffset;
    C3DCoord m_left, m_right;
  } cases[] = {
      {0, 1, 0, {-0.5, -2, 0}, {0.5, -2, 0}},               // north: back is -y, right is +x
      {0, 1, 0.3, {-0.2, -2, 0}, {0.8, -2, 0}},             // shifted to the right
      {M_PI / 2, 1, 0, {-2, 0.5, 0}, {-2, -0.5, 0}},        // east: back is -x, right is -y
      {0, 0, 0, {-1, 0, 100}, {1, 0, 100}},                 // no ripper: the blade tips
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.m_dHeading << " width " << c.m_dWidth << " offset "
                                    << c.m_dOffset);
    SSwathSettings settings;
    settings.m_nMapType = 2;
    settings.m_dRipperWidth = c.m_dWidth;
    settings.m_dRipperBack = 2;
    settings.m_dRipperOffset = c.m_dOffset;
    CSwathBuilder builder(settings);
    // Blade tips square to the heading, 2 m apart around the origin.
    const double s = std::sin(c.m_dHeading), k = std::cos(c.m_dHeading);
    auto p = Blade({-k, s, 100}, {k, -s, 100}, 0);
    p->MachOrientation = c.m_dHeading;
    builder.BuildSwath(*p, nullptr, *grid, nullptr);
    const auto& edges = builder.GetCurrent();
    EXPECT_NEAR(edges.m_left.x, c.m_left.x, 1e-9);
    EXPECT_NEAR(edges.m_left.y, c.m_left.y, 1e-9);
    EXPECT_NEAR(edges.m_left.z, c.m_left.z, 1e-9);
    EXPECT_NEAR(edges.m_right.x, c.m_right.x, 1e-9);
    EXPECT_NEAR(edges.m_right.y, c.m_right.y, 1e-9);
    EXPECT_NEAR(edges.m_right.z, c.m_right.z, 1e-9);
  }
}

// A swath up to 100 m wide is written; a wider one is not.
TEST_F(SwathGeometryTest, ASwathWiderThan100MetresIsDropped) {
  auto grid = CreateGridModel(1, 34, 10);
  for (const double half : {50.0, 50.5}) {
    SSwathSettings settings;
    settings.m_nMapType = 1;
    settings.m_dMaximumDistance = 10;
    CSwathBuilder builder(settings);
    builder.BuildSwath(*Blade({-half, 0, 100}, {half, 0, 100}, 0), nullptr, *grid, nullptr);
    EXPECT_EQ(builder.BuildSwath(*Blade({-half, 1, 100}, {half, 1, 100}, 100), nullptr, *grid, nullptr) != nullptr,
              half == 50.0)
        << 2 * half << " m";
  }
}

// 1 decoupled, 0 good, 2 unknown: the meter's bit 1 (Harnik) and bit 4, and the RMV value
// against the threshold (greater is decoupled).
TEST(SwathCompactionState, ByTheMeterFlagsAndTheRMVValue) {
  const struct {
    bool m_bHarnik, m_bOB587;
    DWORD m_dwFlags;
    WORD m_nRMV;
    int m_nState;
  } cases[] = {
      {true, false, 0x12, 170, 0}, {true, false, 0x12, 171, 1}, {true, false, 0x10, 100, 1},
      {true, false, 0x02, 100, 2}, {false, true, 0x10, 170, 0}, {false, true, 0x10, 171, 1},
      {false, true, 0x00, 100, 2}, {false, true, 0x02, 100, 2}, {false, false, 0x12, 500, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompactionState(c.m_bHarnik, c.m_bOB587, c.m_dwFlags, c.m_nRMV, 170), c.m_nState)
        << (c.m_bHarnik ? "Harnik " : c.m_bOB587 ? "OB587 " : "none ") << c.m_dwFlags << " rmv " << c.m_nRMV;
}

// With the schema's defaults the map types are kept in cells of 34 cm (coverage, compaction),
// 100 cm (ripper, terrain, cut/fill) and 200 cm (radio), each under its own type code; the
// compaction maps take the shorter minimum step.
TEST_F(SwathGeometryTest, GridsAndStepsOfEachMapType) {
  const struct {
    int m_nMap;
    uint32_t m_nCell;
    WORD m_nCode;
    double m_dMinimum;
  } cases[] = {{1, 34, 13, 0.5}, {2, 100, 13, 0.5}, {3, 100, 12, 0.5}, {4, 200, 20, 0.5},
               {5, 100, 12, 0.5}, {6, 34, 14, 0.25}, {7, 34, 15, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_nMap);
    auto grid = CreateGridModel(c.m_nMap);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCellSize(), c.m_nCell);
    EXPECT_EQ(GetMapTypeCode(c.m_nMap), c.m_nCode);
    const SSwathSettings settings = SSwathSettings::Read(c.m_nMap);
    // Stored squared or not, the step compares the same way.
    EXPECT_TRUE(std::abs(settings.m_dMinimumDistance - c.m_dMinimum) < 1e-9 ||
                std::abs(settings.m_dMinimumDistance - c.m_dMinimum * c.m_dMinimum) < 1e-9)
        << settings.m_dMinimumDistance;
    EXPECT_EQ(settings.m_dwMaximumTime, 5000u);
  }
  EXPECT_EQ(CreateGridModel(0), nullptr);
  EXPECT_EQ(CreateGridModel(8), nullptr);
}
