// The 3D circle fit against reference fits computed with numpy's least-squares solvers
// (testdata/numeric/make_circle3d_reference.py): tilted circles at heights 0 and 100 m, swings
// from a quarter to a full turn, noisy points and a first point off the plane.

#include "SharedLib/numeric/CircleFit3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ReferenceCase {
  std::string m_strName;
  double a, b, c, cx, cy, cz, radius, rms, arc;
  CORPointBuffer m_points{100};
};

std::vector<ReferenceCase> ReadReference() {
  std::ifstream in(QUENRIX_TESTDATA_DIR "/numeric/circle3d_reference.txt");
  std::vector<ReferenceCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream header(line);
    ReferenceCase reference;
    int count = 0;
    header >> reference.m_strName >> count >> reference.a >> reference.b >> reference.c >> reference.cx >>
        reference.cy >> reference.cz >> reference.radius >> reference.rms >> reference.arc;
    for (int i = 0; i < count && std::getline(in, line); ++i) {
      std::istringstream point(line);
      C3DCoord p;
      point >> p.x >> p.y >> p.z;
      reference.m_points.push_back(p);
    }
    cases.push_back(std::move(reference));
  }
  return cases;
}

TEST(CircleFit3DTest, MatchesTheReferenceFits) {
  const std::vector<ReferenceCase> cases = ReadReference();
  ASSERT_EQ(cases.size(), 28u);
  bool sawOffsetPlane = false;
  CircleFit3DScratch scratch;
  for (const ReferenceCase& reference : cases) {
    SCOPED_TRACE(reference.m_strName);
    const FittedCircle3D fit = FitCircle3D(reference.m_points, true, &scratch);
    EXPECT_NEAR(fit.m_plane.m_dA, reference.a, 1e-9);
    EXPECT_NEAR(fit.m_plane.m_dB, reference.b, 1e-9);
    EXPECT_NEAR(fit.m_plane.m_dC, reference.c, 1e-9);
    EXPECT_NEAR(fit.m_centre.x, reference.cx, 1e-3);
    EXPECT_NEAR(fit.m_centre.y, reference.cy, 1e-3);
    EXPECT_NEAR(fit.m_centre.z, reference.cz, 1e-3);
    EXPECT_NEAR(fit.m_circle.m_dRadius, reference.radius, 1e-4);
    EXPECT_NEAR(fit.m_dResidual, reference.rms, 1e-6);
    EXPECT_NEAR(fit.m_dArc, reference.arc, 1e-6);
    sawOffsetPlane = sawOffsetPlane || std::fabs(reference.c) > 0.04;
  }
  // The cases whose plane offset c is tens of millimetres: axes that mixed c into the slopes
  // tilt out of the plane and move the centre by far more than the tolerance.
  EXPECT_TRUE(sawOffsetPlane);
}

TEST(CircleFit3DTest, ArcOnlyWhenAskedFor) {
  CORPointBuffer points(10);
  for (int i = 0; i < 6; ++i) points.push_back({std::cos(i * 0.5), std::sin(i * 0.5), 2});
  const FittedCircle3D fit = FitCircle3D(points, false);
  EXPECT_NEAR(fit.m_circle.m_dRadius, 1, 1e-9);
  EXPECT_EQ(fit.m_dArc, kNoValue);
}

TEST(CircleFit3DTest, TooFewOrCollinearPointsGiveNoValueNeverNaN) {
  const std::vector<std::vector<C3DCoord>> sets = {
      {},
      {{1, 2, 3}},
      {{1, 2, 3}, {2, 2, 3}},
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}},    // along one line
      {{5, 5, 100}, {5, 5, 100}, {5, 5, 100}},         // one point three times
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0.5}},  // collinear in plan
  };
  for (const std::vector<C3DCoord>& set : sets) {
    CORPointBuffer points(set.begin(), set.end());
    const FittedCircle3D fit = FitCircle3D(points, true);
    SCOPED_TRACE(set.size());
    EXPECT_EQ(fit.m_circle.m_dRadius, kNoValue);
    EXPECT_TRUE(IsCoordInvalid(fit.m_centre));
    EXPECT_EQ(fit.m_dResidual, kNoValue);
    EXPECT_EQ(fit.m_dArc, kNoValue);
  }
}

}  // namespace
