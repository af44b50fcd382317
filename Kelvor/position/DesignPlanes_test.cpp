/*
 * Checks the plane builders and the design slopes in two ways: against rows of a reference table,
 * and against small cases whose results can be worked out by hand. Where a position matters, a
 * test fills a position record, makes the call and compares the point, normal or slopes that were
 * written. A tolerance of 1e-12 covers rounding in the trigonometry, while exact comparison serves
 * values that must come through unrounded or untouched. The value 1e308 marks an absent number, as
 * an input and as the slope expected when nothing is written.
 */
#include "Kelvor/position/DesignPlanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/CoordNear.h"
#include "SharedLib/testing/ReferenceTable.h"

namespace {

TEST(DesignPlanes, AgreeWithTheNumpyReferences) {
  const std::vector<CReferenceRow> rows = ReadReferenceTable("position/design_planes.csv");
  int lift = 0, twoPoint = 0, slopes = 0;
  for (const CReferenceRow& row : rows) {
    const std::vector<double>& v = row.vecValues;
    // The three counters add up to the number of rows already compared, so a failure names its row
    // counting from 0.
    SCOPED_TRACE(row.strKind + " row " + std::to_string(lift + twoPoint + slopes));
    if (row.strKind == "lift") {
      ASSERT_EQ(v.size(), 13u);
      CMachinePosition position(0);
      position.LeftPosition = {v[0], v[1], v[2]};
      position.m_dLeftLiftValue = v[3];
      position.MachOrientation = v[4];
      position.MachinePitch = v[5];
      position.BladeRoll = v[6];
      CDesignPlaneParameters plane(0);
      CLiftPlaneOptions options;
      options.bBladeRollFlag = true;
      EXPECT_EQ(BuildLiftPlane(position, options, plane), 2);
      ExpectNear(plane.m_point, {v[7], v[8], v[9]}, 1e-12);
      ExpectNear(plane.m_normal, {v[10], v[11], v[12]}, 1e-12);
      ++lift;
    } else if (row.strKind == "twopoint") {
      ASSERT_EQ(v.size(), 6u);
      CMachinePosition position(0);
      position.LeftPosition = {0, 0, 1};
      position.RightPosition = {1, 0, 1};
      position.MachOrientation = v[0];
      position.MachinePitch = v[1];
      CDesignPlaneParameters plane(0);
      EXPECT_TRUE(BuildTwoPointPlane(position, v[2], plane));
      ExpectNear(plane.m_point, {0, 0, 0}, 1e-12);
      ExpectNear(plane.m_normal, {v[3], v[4], v[5]}, 1e-12);
      ++twoPoint;
    } else if (row.strKind == "slopes") {
      ASSERT_EQ(v.size(), 6u);
      CDesignPlaneParameters plane(1000);
      plane.m_nResult = 1;
      plane.m_normal = {v[0], v[1], v[2]};
      CMachinePosition position(0);
      position.MachOrientation = v[3];
      // The plane is stamped 1000, so at 1500 it is 500 ms old and inside the 1000 ms limit.
      SetDesignSlopes(1500, &plane, 0, position);
      EXPECT_NEAR(position.DesignMainfall, v[4], 1e-12);
      EXPECT_NEAR(position.DesignCrossSlope, v[5], 1e-12);
      ++slopes;
    }
  }
  // A missing or shortened table would skip the comparisons and pass; the expected counts turn
  // that into a failure.
  EXPECT_EQ(lift, 4);
  EXPECT_EQ(twoPoint, 5);
  EXPECT_EQ(slopes, 4);
}

TEST(DesignPlanes, LaserPlaneIsHorizontalThroughTheOrigin) {
  CDesignPlaneParameters plane(0);
  EXPECT_EQ(BuildLaserPlane(plane), 2);
  EXPECT_EQ(plane.m_point, (C3DCoord{0, 0, 0}));
  EXPECT_EQ(plane.m_normal, (C3DCoord{0, 0, 1}));
}

// Only the right lift value is given, and it is subtracted from whichever point is chosen: left 10
// - 0.5 = 9.5, right 11 - 0.5 = 10.5, centre 12 - 0.5 = 11.5. The last case sets both options and
// expects 10.5, so the right source wins over the centre.
TEST(DesignPlanes, LiftPlaneReferencePoint) {
  CMachinePosition position(0);
  position.LeftPosition = {0, 0, 10};
  position.RightPosition = {2, 0, 11};
  position.CentrePosition = {1, 0, 12};
  position.m_dRightLiftValue = 0.5;
  position.BladeRoll = 0.1;  // ignored without the blade-roll flag
  const struct {
    bool right, centre;
    double z;
  } cases[] = {{false, false, 9.5}, {true, false, 10.5}, {false, true, 11.5}, {true, true, 10.5}};
  for (const auto& c : cases) {
    CDesignPlaneParameters plane(0);
    BuildLiftPlane(position, {c.right, c.centre, false}, plane);
    EXPECT_EQ(plane.m_point.z, c.z);
    ExpectNear(plane.m_normal, {0, 0, -1}, 1e-12);  // level and unrolled: horizontal
    EXPECT_DOUBLE_EQ(GetPlaneElevation(50, -20, plane.m_point, plane.m_normal), c.z);
  }
}

TEST(DesignPlanes, TwoPointPlaneNeedsBothTipHeights) {
  CMachinePosition position(0);
  position.LeftPosition = {0, 0, 1};
  CDesignPlaneParameters plane(0);
  // The seeded normal points up while a built plane points down, so any write by the failing call
  // would show.
  plane.m_normal = {0, 0, 1};
  EXPECT_FALSE(BuildTwoPointPlane(position, 0.01, plane));
  EXPECT_EQ(plane.m_normal, (C3DCoord{0, 0, 1}));
  position.RightPosition = {1, 0, 1};
  EXPECT_TRUE(BuildTwoPointPlane(position, 1e308, plane));  // no target: level across
  ExpectNear(plane.m_normal, {0, 0, -1}, 1e-12);            // pointing down, as a lift plane's
}

TEST(DesignPlanes, DesignSlopesNeedAFreshValidPlaneAndAHeading) {
  CDesignPlaneParameters plane(1000);
  plane.m_nResult = 1;
  plane.m_normal = {0, 0, 1};
  struct Case {
    const char* name;
    DWORD now;
    int method;
    double heading;
    int result;
    bool set;
  };
  // The plane is stamped 1000, so a time of 1999 makes it 999 ms old, the last whole millisecond
  // that is accepted. Apart from the age limit, each refused case changes one condition only.
  const Case cases[] = {
      {"vertical normal gives 0", 1500, 0, 1.0, 1, true},
      {"1200 ms old", 2200, 0, 1.0, 1, false},
      {"999 ms old", 1999, 4, 1.0, 1, true},
      {"method 5", 1500, 5, 1.0, 1, false},
      {"no heading", 1500, 0, 1e308, 1, false},
      {"not a design", 1500, 0, 1.0, 2, false},
  };
  for (const Case& c : cases) {
    plane.m_nResult = c.result;
    CMachinePosition position(0);
    position.MachOrientation = c.heading;
    SetDesignSlopes(c.now, &plane, c.method, position);
    EXPECT_EQ(position.DesignMainfall, c.set ? 0.0 : 1e308) << c.name;
    EXPECT_EQ(position.DesignCrossSlope, c.set ? 0.0 : 1e308) << c.name;
  }
  CMachinePosition position(0);
  position.MachOrientation = 0;
  SetDesignSlopes(1500, nullptr, 0, position);
  EXPECT_EQ(position.DesignMainfall, 1e308);
  // A tilted plane through the origin: its height along the heading is the mainfall and to the
  // right of it the cross slope. z = -(0.2 x - 0.1 y) for the normal (0.2, -0.1, 1).
  plane.m_nResult = 1;
  plane.m_normal = {0.2, -0.1, 1};
  const double pi = std::acos(-1.0);
  struct Slopes {
    double heading, mainfall, cross;
  };
  // Heading 0 travels north, where y rises by 1 and z by 0.1, and its right is east, where z falls
  // by 0.2. Heading pi / 2 travels east for -0.2, and its right is south for -0.1.
  for (const Slopes& c :
       {Slopes{0, std::atan(0.1), std::atan(-0.2)}, Slopes{pi / 2, std::atan(-0.2), std::atan(-0.1)}}) {
    CMachinePosition tilted(0);
    tilted.MachOrientation = c.heading;
    SetDesignSlopes(1500, &plane, 0, tilted);
    EXPECT_NEAR(tilted.DesignMainfall, c.mainfall, 1e-12) << c.heading;
    EXPECT_NEAR(tilted.DesignCrossSlope, c.cross, 1e-12) << c.heading;
  }
  plane.m_normal = {1, 0, 0};  // a vertical plane has no slope
  // This record was left at 1e308 by the call with a null plane, so finding 1e308 again shows that
  // nothing was written.
  SetDesignSlopes(1500, &plane, 0, position);
  EXPECT_EQ(position.DesignMainfall, 1e308);
}

}  // namespace
