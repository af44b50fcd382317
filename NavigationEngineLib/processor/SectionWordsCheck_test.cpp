// Section records: shifting and rotating them, the sign rule at its quarter-turn bounds, and the
// header a 2D method builds from the position, with expected values worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/guidance/DesignLocationHandle.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionProjection.h"
#include "NavigationEngineLib/processor/SectionGeneration.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

double Wrap2Pi(double a) { return std::fmod(std::fmod(a, kTwoPi) + kTwoPi, kTwoPi); }

TEST(SectionWordsCheck, ShiftMovesEveryDistanceAndWithTheHeaderTheTipsAndCentre) {
  CSectionDesignEntities record(100);
  record.m_dDirection = kHalfPi;  // east
  record.m_Centre = {10, 20, 0};
  record.m_dLeftTip[0] = -1;
  record.m_dLeftTip[1] = 5;
  record.m_dRightTip[0] = 1;
  record.m_dRightTip[1] = 6;
  record.m_adExcavatorPairs[0][0] = 3;
  record.AddPolyline().AddDesignPoint(0.5, 7);
  record.m_pSelectedLine.emplace();
  record.m_pSelectedLine->AddDesignPoint(-2, 7);
  record.m_pSelectedPoints.emplace();
  record.m_pSelectedPoints->push_back({4, 1, 0, "", 0, 0});

  record.ShiftSection(2, true);
  EXPECT_DOUBLE_EQ(record.m_Polylines[0].m_vecPoints[0].m_dAlong, 2.5);
  EXPECT_DOUBLE_EQ(record.m_pSelectedLine->m_vecPoints[0].m_dAlong, 0);
  EXPECT_DOUBLE_EQ((*record.m_pSelectedPoints)[0].m_dAlong, 6);
  EXPECT_DOUBLE_EQ(record.m_dLeftTip[0], 1);
  EXPECT_DOUBLE_EQ(record.m_dRightTip[0], 3);
  EXPECT_DOUBLE_EQ(record.m_adExcavatorPairs[0][0], 5);
  EXPECT_EQ(record.m_adExcavatorPairs[1][0], kNoValue);  // absent pairs stay absent
  // Every distance grew by 2, so the centre (distance 0) is now the plan point 2 m back along
  // the eastward direction.
  EXPECT_NEAR(record.m_Centre.x, 8, 1e-12);
  EXPECT_NEAR(record.m_Centre.y, 20, 1e-12);

  // Without the header only the design moves.
  record.ShiftSection(1, false);
  EXPECT_DOUBLE_EQ(record.m_Polylines[0].m_vecPoints[0].m_dAlong, 3.5);
  EXPECT_DOUBLE_EQ(record.m_dLeftTip[0], 1);
  EXPECT_NEAR(record.m_Centre.x, 8, 1e-12);
}

TEST(SectionWordsCheck, RotateMapsPointsAndRaysAndStoresTheScale) {
  CSectionDesignEntities record(100);
  record.m_dDirection = 0.3;
  CSectionPolyline& line = record.AddPolyline();
  line.AddDesignPoint(2, 5);
  line.AddRay(0, 1, 0);
  line.AddRay(0, 1, kPi);

  const double delta = 0.2, b = 0.5;
  record.RotateSection(0.1, b);
  EXPECT_DOUBLE_EQ(record.m_dDirection, 0.1);
  EXPECT_NEAR(line.m_vecPoints[0].m_dAlong, 2 * std::cos(delta), 1e-12);
  EXPECT_NEAR(line.m_vecPoints[0].m_dHeight, 2 * b * std::sin(delta) + 5, 1e-12);
  EXPECT_NEAR(line.m_vecRays[0].m_dAngle, std::atan2(b * std::sin(delta), std::cos(delta)), 1e-12);
  EXPECT_NEAR(line.m_vecRays[1].m_dAngle, Wrap2Pi(std::atan2(-b * std::sin(delta), -std::cos(delta))), 1e-12);
  EXPECT_NEAR(record.m_dScale, std::cos(delta), 1e-12);

  // A factor of 1e308 only sets the direction.
  record.RotateSection(0.6, kNoValue);
  EXPECT_DOUBLE_EQ(record.m_dDirection, 0.6);
  EXPECT_NEAR(record.m_dScale, std::cos(delta), 1e-12);
  EXPECT_NEAR(line.m_vecPoints[0].m_dAlong, 2 * std::cos(delta), 1e-12);
}

TEST(SectionWordsCheck, SignRuleReversesOnlyForAFacingDesignWithAReversedHeading) {
  struct Case {
    bool facing;
    double azimuth, heading;
    bool towards;
  } cases[] = {
      {true, 0, kPi, false},       {true, 0, kHalfPi, true},  // pi/2 is not strictly beyond
      {true, 0, 1.5 * kPi, true},  {true, 0, 1.6 * kPi, true}, {true, 0.2, 0.2 + 2.0, false}, {false, 0, kPi, true},
      {true, kNoValue, kPi, true}, {true, 0, kNoValue, true},  {true, 6.0, 6.0 - kPi, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSectionTowards(c.facing, c.azimuth, c.heading), c.towards)
        << c.facing << " " << c.azimuth << " " << c.heading;
}

// A 2D method without a loaded design: the header comes from the position, the slice from the
// newest design plane (x-slope 0.1 down to the east, 10 m at the origin).
struct SectionFixture : ::testing::Test {
  SectionFixture() : position(500, 2), plane(400) {
    position.CentrePosition = {2, 0, 9.9};
    const double across = 0.3 + kHalfPi;
    position.RightPosition = {2 + 1.5 * std::sin(across), 1.5 * std::cos(across), 9.7};
    position.LeftPosition = {2 - 1.5 * std::sin(across), -1.5 * std::cos(across), 10.1};
    position.BladeOrientation = 0.3;
    position.MachinePitch = kNoValue;
    plane.m_nResult = 1;
    plane.m_point = {0, 0, 10};
    plane.m_normal = {0.1, 0, 1};
    plane.m_normal.Normalise();
    inputs.m_pValues = &values;
    inputs.m_pLatestPlane = &plane;
    inputs.m_dBladeWidth = 3;
    inputs.m_nVerticalResult = 4;
    inputs.m_nMastMountingLocation = 3;
  }
  bool Run(bool profile, bool active = true) {
    bool elevation = true;
    return UpdateSectionDesignEntities(record, position, inputs, profile, elevation, [active] { return active; });
  }
  CMachinePosition position;
  CDesignPlaneParameters plane;
  CVerticalGuidanceValues values;
  CSectionInputs inputs;
  CSectionDesignEntities record{500};
};

TEST_F(SectionFixture, HeaderFallsBackToBladeOrientationAndTipsKeepTheirElevation) {
  values.m_nMethod = 11;
  ASSERT_TRUE(Run(false));
  EXPECT_DOUBLE_EQ(record.m_dHeading, 0.3);
  EXPECT_NEAR(record.m_dDirection, 0.3 + kHalfPi, 1e-12);
  EXPECT_EQ(record.m_dDesignAzimuth, kNoValue);
  EXPECT_EQ(record.m_nVerticalResult, 4);
  EXPECT_EQ(record.m_Centre, (C3DCoord{2, 0, 0}));
  // No pitch: slope 0, the tips keep their own elevations; the right tip lies along the section.
  EXPECT_NEAR(record.m_dRightTip[0], 1.5, 1e-9);
  EXPECT_NEAR(record.m_dRightTip[1], 9.7, 1e-12);
  EXPECT_NEAR(record.m_dLeftTip[0], -1.5, 1e-9);
  EXPECT_NEAR(record.m_dLeftTip[1], 10.1, 1e-12);
}

TEST_F(SectionFixture, ProfileRunsAlongTheHeading) {
  values.m_nMethod = 11;
  position.MachOrientation = 0.7;
  ASSERT_TRUE(Run(true));
  EXPECT_DOUBLE_EQ(record.m_dHeading, 0.7);
  EXPECT_DOUBLE_EQ(record.m_dDirection, 0.7);
}

// A design only between x = lo and x = hi: its section, asked for at a centre, is one point there.
class CStripEngine : public CNavigationEngine {
 public:
  CStripEngine(double lo, double hi) : m_dLo(lo), m_dHi(hi) {}
  double GetDesignElevation(const C3DCoord& p, CDesignLocationHandle*) override {
    return p.x >= m_dLo && p.x <= m_dHi ? 100 : kNoValue;
  }
  int LoadDesign(const std::string&) override { return 0; }
  bool ContinueLoading() override { return true; }
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord&) override { return false; }
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre, CDesignLocationHandle*,
                                  double) override {
    m_centre = centre;
    section.AddPolyline().AddDesignPoint(0, 100);
  }
  C3DCoord m_centre{kNoValue, kNoValue, kNoValue};

 private:
  double m_dLo, m_dHi;
};

// With no design under the focus point the section is cut at the guidance point and moved by how
// far that lies from the focus along the section: ahead of the focus (along the section's
// direction) positive, behind it negative, and not at all when it lies across a profile.
TEST(SectionWordsCheckGuidancePoint, TheSectionMovesByWhereTheGuidancePointLiesAlongIt) {
  const struct {
    const char* name;
    int focus;  // 0 left tip, 1 right tip, 2 centre
    bool profile;
    double lo, hi, guidanceX;
    double along;  // where the engine's centre point lands
  } cases[] = {
      {"focus left tip, guidance right of it", 0, false, 0, 0.9, 0.5, 1.5},
      {"focus right tip, guidance left of it", 1, false, 0, 0.9, 0.5, -2.5},
      {"focus centre, guidance left of it", 2, false, 0, 0.9, 0.5, -0.5},
      {"focus centre, guidance right of it", 2, false, 1.2, 2.0, 1.5, 0.5},
      {"profile: guidance across the heading", 0, true, 0, 0.9, 0.5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A blade from (-1, 0) to (3, 0) heading north: the cross section runs east along it.
    CMachinePosition position(500, c.focus);
    position.LeftPosition = {-1, 0, 100};
    position.RightPosition = {3, 0, 100};
    position.CentrePosition = {1, 0, 100};
    position.BladeOrientation = 0;
    position.MachOrientation = 0;
    CStripEngine engine(c.lo, c.hi);
    std::shared_ptr<CDesignLocationHandle> handles[14];
    for (auto& handle : handles) handle = std::make_shared<CDesignLocationHandle>();
    CVerticalGuidanceValues values;  // method 0, a 3D method
    CSectionInputs inputs;
    inputs.m_pEngine = &engine;
    inputs.m_apHandles = handles;
    inputs.m_pValues = &values;
    inputs.m_dBladeWidth = 4;
    inputs.m_guidancePoint = {c.guidanceX, 0, 0};
    CSectionDesignEntities record(500);
    bool elevation = true;
    ASSERT_TRUE(UpdateSectionDesignEntities(record, position, inputs, c.profile, elevation, [] { return true; }));
    EXPECT_FALSE(elevation);
    EXPECT_EQ(engine.m_centre.x, c.guidanceX) << "cut at the guidance point";
    ASSERT_EQ(record.m_Polylines.size(), 1u);
    EXPECT_NEAR(record.m_Polylines[0].m_vecPoints[0].m_dAlong, c.along, 1e-9);
    const C3DCoord& focus = position.GetFocusPoint(c.focus);
    EXPECT_EQ(record.m_Centre, (C3DCoord{focus.x, focus.y, 0})) << "the centre stays the focus point";
  }
}

}  // namespace
