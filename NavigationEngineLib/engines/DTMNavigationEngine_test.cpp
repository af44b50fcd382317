/*
 * Checks the grid engine by writing small design files into a temporary root, loading them and
 * asking for elevations, sections and the boundary. CGrid turns a grid into file text; Load writes
 * that text, calls LoadDesign and then ContinueLoading until m_bLoaded is set. Expected positions
 * come from CGrid::Position and expected heights from COracle, so the engine's own coordinate
 * transform does not check itself. Section points are instead held against GetDesignElevation,
 * which the oracle test covers.
 */
#include "NavigationEngineLib/engines/DTMNavigationEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/surface/PackedElevationGrid.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

struct CGrid {
  uint32_t m_nColumns = 4, m_nRows = 3;
  double m_dEasting = 1000, m_dNorthing = 2000, m_dRotation = 0;
  double m_dColumnSpacing = 2, m_dRowSpacing = 2;
  // The elevation of node (i, j); 1e308 leaves the line empty.
  std::function<double(uint32_t, uint32_t)> m_fnHeight = [](uint32_t i, uint32_t j) { return 100 + i + 0.5 * j; };

  // Northing comes before easting in the header. In the elevations columns run fastest, so node
  // (i, j) is number j * columns + i, the index COracle uses on the loaded grid.
  std::string Text() const {
    std::string text = "DTM 1.0\r\nTest grid\r\n" + std::to_string(m_nColumns) + "\r\n" + std::to_string(m_nRows) +
                       "\r\n" + Number(m_dNorthing) + "\r\n" + Number(m_dEasting) + "\r\n" + Number(m_dRotation) +
                       "\r\n" + Number(m_dColumnSpacing) + "\r\n" + Number(m_dRowSpacing) + "\r\n";
    for (uint32_t j = 0; j < m_nRows; ++j)
      for (uint32_t i = 0; i < m_nColumns; ++i) {
        const double z = m_fnHeight(i, j);
        // A node without elevation still takes a line of its own; dropping it would shift the
        // nodes after it by one.
        text += (z == kNoValue ? std::string() : Number(z)) + "\r\n";
      }
    return text;
  }
  // The node's plan position, worked out here from the grid's definition.
  void Position(double i, double j, double& x, double& y) const {
    // With rotation 0, (i, j) = (1.5, 1) and the default spacings this gives (1003, 2002). A
    // positive rotation turns the grid clockwise; fractional indices give points inside cells.
    x = m_dEasting + i * m_dColumnSpacing * std::cos(m_dRotation) + j * m_dRowSpacing * std::sin(m_dRotation);
    y = m_dNorthing - i * m_dColumnSpacing * std::sin(m_dRotation) + j * m_dRowSpacing * std::cos(m_dRotation);
  }
  static std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
  }
};

// The oracle's triangles of a loaded grid: each cell split along A-D when both have an
// elevation, else along B-C, and only the triangles whose three corners have one.
struct COracle {
  struct CTriangle {
    std::array<C3DCoord, 3> m_aCorners;
  };

  // Heights are read back from the loaded grid and not from m_fnHeight, so rounding in storage
  // cannot disturb a comparison to 1e-9.
  COracle(const CGrid& grid, const CPackedElevationGrid& elevations) {
    const auto node = [&](uint32_t i, uint32_t j) {
      C3DCoord p;
      grid.Position(i, j, p.x, p.y);
      p.z = elevations.GetElevation(j * grid.m_nColumns + i);
      return p;
    };
    for (uint32_t j = 0; j + 1 < grid.m_nRows; ++j)
      for (uint32_t i = 0; i + 1 < grid.m_nColumns; ++i) {
        const C3DCoord a = node(i, j), b = node(i + 1, j), c = node(i, j + 1), d = node(i + 1, j + 1);
        const auto add = [this](const C3DCoord& p, const C3DCoord& q, const C3DCoord& r) {
          if (p.z != kNoValue && q.z != kNoValue && r.z != kNoValue) m_vecTriangles.push_back({{p, q, r}});
        };
        // With C missing the split stays A-D and triangle A-D-B survives; with A missing it moves
        // to B-C and B-C-D survives. add drops the triangle that contains the missing corner.
        if (a.z != kNoValue && d.z != kNoValue) {
          add(a, d, c);
          add(a, d, b);
        } else {
          add(b, c, d);
          add(b, c, a);
        }
      }
  }
  // Searches the triangles in turn and weights the corner heights by barycentric coordinates. The
  // divisor d is twice the signed area, so the weights come out positive inside the triangle
  // whichever way its corners run.
  double Height(double x, double y) const {
    for (const CTriangle& t : m_vecTriangles) {
      const C3DCoord &a = t.m_aCorners[0], &b = t.m_aCorners[1], &c = t.m_aCorners[2];
      const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
      const double wa = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
      const double wb = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
      const double wc = 1 - wa - wb;
      // The small negative tolerance keeps rounding from losing a point on a shared edge. Either
      // triangle may answer there, since both planes agree along the edge.
      if (wa >= -1e-12 && wb >= -1e-12 && wc >= -1e-12) return wa * a.z + wb * b.z + wc * c.z;
    }
    return kNoValue;
  }
  std::vector<CTriangle> m_vecTriangles;
};

class DTMEngineTest : public host::testing::CTempRootTest {
 protected:
  // The number of ContinueLoading calls the load took, 0 on failure.
  int Load(CDTMNavigationEngine& engine, const CGrid& grid) {
    WriteHost("design.dtx", grid.Text());
    if (engine.LoadDesign("\\design.dtx") != 0) return 0;
    // The limit turns a load that never finishes into a failure instead of a hang. m_bLoaded is
    // read after the call, so the call that completes the grid is counted.
    for (int calls = 1; calls < 100000; ++calls) {
      if (!engine.ContinueLoading()) return 0;
      if (engine.m_bLoaded) return calls;
    }
    return 0;
  }
};

}  // namespace

TEST_F(DTMEngineTest, ElevationsMatchTheCellsTrianglesFoundIndependently) {
  CGrid grid;
  grid.m_nColumns = 30;
  grid.m_nRows = 25;
  grid.m_dEasting = 512000.5;
  grid.m_dNorthing = 6700000.25;
  grid.m_dRotation = 0.4;
  grid.m_dColumnSpacing = 2.5;
  grid.m_dRowSpacing = 2;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> bump(-0.5, 0.5);
  std::vector<double> heights;
  for (uint32_t n = 0; n < grid.m_nColumns * grid.m_nRows; ++n)
    heights.push_back(n % 37 == 5 ? kNoValue : 100 + bump(random));
  grid.m_fnHeight = [&](uint32_t i, uint32_t j) { return heights[j * grid.m_nColumns + i]; };
  CDTMNavigationEngine engine;
  ASSERT_GT(Load(engine, grid), 0);
  const COracle oracle(grid, *engine.GetGrid());
  std::uniform_real_distribution<double> column(-2, 31), row(-2, 26);
  int found = 0;
  for (int n = 0; n < 10000; ++n) {
    double x = 0, y = 0;
    grid.Position(column(random), row(random), x, y);
    const double expected = oracle.Height(x, y);
    const double z = engine.GetDesignElevation({x, y, 0}, nullptr);
    if (expected == kNoValue) {
      ASSERT_EQ(z, kNoValue) << x << ", " << y;
      ASSERT_NE(engine.GetQueryStatus(), eDTMElevationFound);
      continue;
    }
    ++found;
    ASSERT_NEAR(z, expected, 1e-9) << x << ", " << y;
    ASSERT_EQ(engine.GetQueryStatus(), eDTMElevationFound);
  }
  // About 7500 of the 10000 points fall inside the grid (29/33 x 24/28), less a few hundred in
  // gaps. The floor stops the test from passing on misses alone.
  EXPECT_GT(found, 6000);
}

TEST_F(DTMEngineTest, EdgesAndMissingCornersSetTheStatus) {
  CGrid grid;  // 4 x 3 nodes 2 m apart from (1000, 2000), rows northwards
  // Cell (0, 0) lacks its corner C = (0, 1); cell (2, 1) lacks its corner A = (2, 1).
  grid.m_fnHeight = [](uint32_t i, uint32_t j) {
    return (i == 0 && j == 1) || (i == 2 && j == 1) ? kNoValue : 100 + i + 0.5 * j;
  };
  CDTMNavigationEngine engine;
  EXPECT_EQ(engine.GetDesignElevation({1001, 2001, 0}, nullptr), kNoValue);
  EXPECT_EQ(engine.GetQueryStatus(), eDTMNoGrid);
  ASSERT_GT(Load(engine, grid), 0);
  // In cell (0, 0) the point (1001.5, 2000.5) lies on B's side of A-D, so the missing C does not
  // matter. In cell (2, 1) the split is B-C, and (1005.5, 2003.5) lies on D's side of it. The last
  // lines, u = 6 and v = 4, already count as outside.
  const struct {
    const char* name;
    double x, y;
    int status;
  } cases[] = {
      {"inside A-D-B, C missing", 1001.5, 2000.5, eDTMElevationFound},
      {"inside A-D-C, C missing", 1000.5, 2001.5, eDTMNodeWithoutElevation},
      {"B-C-D avoids the missing A", 1005.5, 2003.5, eDTMElevationFound},
      {"B-C-A needs the missing A", 1004.5, 2002.5, eDTMNodeWithoutElevation},
      {"on the last column line", 1006, 2001, eDTMOutsideGrid},
      {"on the last row line", 1003, 2004, eDTMOutsideGrid},
      {"u slightly negative", 1000 - 1e-9, 2001, eDTMOutsideGrid},
      {"v slightly negative", 1003, 2000 - 1e-9, eDTMOutsideGrid},
      {"far away", 1e7, 1e7, eDTMOutsideGrid},
  };
  for (const auto& c : cases) {
    const double z = engine.GetDesignElevation({c.x, c.y, 0}, nullptr);
    EXPECT_EQ(engine.GetQueryStatus(), c.status) << c.name;
    EXPECT_EQ(z == kNoValue, c.status != eDTMElevationFound) << c.name;
  }
  // The planes are the grid's own: z = 100 + x/2 + y/4 on every triangle that is there.
  EXPECT_NEAR(engine.GetDesignElevation({1001.5, 2000.5, 0}, nullptr), 100 + 0.75 + 0.125, 0.01);
  // Here the reference point is node (0, 0): its plan position must be exact, while its elevation
  // is allowed 5 mm.
  C3DCoord reference;
  ASSERT_TRUE(engine.GetReferencePoint(reference));
  EXPECT_EQ(reference.x, 1000);
  EXPECT_EQ(reference.y, 2000);
  EXPECT_NEAR(reference.z, 100, 0.005);
}

TEST_F(DTMEngineTest, HeadersTheCellsCannotUseFailTheLoad) {
  CTraceCapture capture;
  CGrid narrow;
  narrow.m_nColumns = 1;
  CDTMNavigationEngine one;
  EXPECT_EQ(Load(one, narrow), 0);
  EXPECT_TRUE(capture.Contains("ReadHeader Failed : Reason = 12."));
  CGrid flat;
  flat.m_dRowSpacing = 0;
  CDTMNavigationEngine zero;
  EXPECT_EQ(Load(zero, flat), 0);
  EXPECT_TRUE(capture.Contains("ReadHeader Failed : Reason = 18."));
  EXPECT_FALSE(zero.ContinueLoading());
  CDTMNavigationEngine missing;
  EXPECT_EQ(missing.LoadDesign("\\missing.dtx"), 1);
  // A bad elevation part way fails the load, and nothing of the grid stays.
  std::string text = CGrid().Text();
  // The last "100" in the text is the start of 100.5, the fifth of the 12 elevations, which
  // becomes abc.5. The header stays valid, so LoadDesign succeeds and the first ContinueLoading
  // meets the bad line.
  text.replace(text.rfind("100"), 3, "abc");
  WriteHost("bad.dtx", text);
  CDTMNavigationEngine bad;
  ASSERT_EQ(bad.LoadDesign("\\bad.dtx"), 0);
  EXPECT_FALSE(bad.ContinueLoading());
  EXPECT_EQ(bad.GetGrid(), nullptr);
  EXPECT_FALSE(bad.m_bLoaded);
}

TEST_F(DTMEngineTest, LoadingTakesAThousandNodesACall) {
  CGrid grid;
  grid.m_nColumns = 60;
  grid.m_nRows = 50;  // 3000 nodes
  CDTMNavigationEngine engine;
  // 3000 nodes at 1000 a call take exactly 3 calls; the third also sets m_bLoaded, with no extra
  // call to finish.
  EXPECT_EQ(Load(engine, grid), 3);
  EXPECT_TRUE(engine.IsDesignLoaded());
  EXPECT_TRUE(engine.UsesDiagonals());
  EXPECT_FALSE(engine.ContinueLoading());
  EXPECT_EQ(engine.LoadDesign("\\design.dtx"), 1);

  // The boundary is drawn once.
  std::shared_ptr<CPlanViewDesignEntities> entities;
  bool failed = true;
  engine.CreatePlanViewEntities(entities, failed);
  EXPECT_FALSE(failed);
  ASSERT_NE(entities, nullptr);
  ASSERT_EQ(entities->GetCount(), 1u);
  EXPECT_EQ(entities->GetPolyline(0).m_anAttributes[0], 0x7FFFFFFE);
  // entities still holds the first result here, so a null pointer afterwards shows that the engine
  // cleared it.
  engine.CreatePlanViewEntities(entities, failed);
  EXPECT_EQ(entities, nullptr);
  EXPECT_FALSE(failed);
}

TEST_F(DTMEngineTest, SectionPointsLieOnTheSurface) {
  CGrid grid;
  grid.m_nColumns = 20;
  grid.m_nRows = 20;
  grid.m_dRotation = 0.7;
  grid.m_dColumnSpacing = 3;
  grid.m_dRowSpacing = 2;
  grid.m_fnHeight = [](uint32_t i, uint32_t j) { return i == 14 && j == 10 ? kNoValue : 100 + std::sin(i + 2.0 * j); };
  CDTMNavigationEngine engine;
  ASSERT_GT(Load(engine, grid), 0);
  double cx = 0, cy = 0;
  // The centre lies on no grid line, at u = 27.9 of 57 m and v = 19.2 of 38 m, so 15 m either way
  // stays inside the grid in every direction.
  grid.Position(9.3, 9.6, cx, cy);
  for (double direction : {0.0, 0.7, 1.1, kPi + 0.2}) {
    CSectionDesignEntities section;
    section.m_dDirection = direction;
    engine.BuildCrossSection(section, {cx, cy, 0}, nullptr, 15);
    ASSERT_FALSE(section.m_Polylines.empty()) << direction;
    size_t points = 0;
    double last = -1e9;
    for (const CSectionPolyline& polyline : section.m_Polylines)
      for (const CSectionPoint& p : polyline.m_vecPoints) {
        EXPECT_GT(p.m_dAlong, last);
        last = p.m_dAlong;
        EXPECT_LE(std::fabs(p.m_dAlong), 15 + 1e-9);
        const C3DCoord world{cx + std::sin(direction) * p.m_dAlong, cy + std::cos(direction) * p.m_dAlong, 0};
        EXPECT_NEAR(p.m_dHeight, engine.GetDesignElevation(world, nullptr), 1e-9) << direction << " " << p.m_dAlong;
        ++points;
      }
    EXPECT_GT(points, 10u) << direction;
  }
  // Across the missing node the line breaks in two.
  double mx = 0, my = 0;
  grid.Position(14, 10, mx, my);
  CSectionDesignEntities broken;
  broken.m_dDirection = 0.7 + kHalfPi;  // along the rows, through the missing node
  double sx = 0, sy = 0;
  // From column 11 the missing node is 3 columns or 9 m away, within the 20 m half width, and the
  // grid's edges along this row lie beyond 20 m.
  grid.Position(11, 10, sx, sy);
  engine.BuildCrossSection(broken, {sx, sy, 0}, nullptr, 20);
  EXPECT_EQ(broken.m_Polylines.size(), 2u);

  CSectionDesignEntities outside;
  outside.m_dDirection = 0;
  double ox = 0, oy = 0;
  // The centre is one column outside, yet the line would enter the grid about 4.7 m behind it. A
  // centre off the grid is enough to leave the section empty.
  grid.Position(-1, 5, ox, oy);
  engine.BuildCrossSection(outside, {ox, oy, 0}, nullptr, 20);
  EXPECT_TRUE(outside.m_Polylines.empty());
}

TEST_F(DTMEngineTest, OneMetreGridsLeaveOutTheDiagonals) {
  CGrid grid;
  grid.m_nColumns = 12;
  grid.m_nRows = 12;
  // Exactly kDiagonalSpacing, which already counts as too fine; the wider row spacing of 1.5 does
  // not save the diagonals.
  grid.m_dColumnSpacing = 1;
  grid.m_dRowSpacing = 1.5;
  CTraceCapture capture;
  CDTMNavigationEngine engine;
  ASSERT_GT(Load(engine, grid), 0);
  EXPECT_TRUE(capture.Contains(
      "WARNING - DTM Navigation Engine: Grid spacing is less than 1.000 m; grid diagonal points will be omitted from "
      "cross-section."));
  EXPECT_FALSE(engine.UsesDiagonals());
  CSectionDesignEntities section;
  section.m_dDirection = 0.5;
  const C3DCoord centre{1005.2, 2007.1, 0};
  engine.BuildCrossSection(section, centre, nullptr, 5);
  ASSERT_EQ(section.m_Polylines.size(), 1u);
  for (const CSectionPoint& p : section.m_Polylines[0].m_vecPoints) {
    if (p.m_dAlong == 0) continue;  // the centre itself
    // With rotation 0, u and v are plain differences from the origin. Column lines lie at whole u
    // and row lines at multiples of 1.5 in v; a diagonal crossing would normally be on neither.
    const double u = centre.x + std::sin(0.5) * p.m_dAlong - 1000, v = centre.y + std::cos(0.5) * p.m_dAlong - 2000;
    const bool onLine = std::fabs(u - std::round(u)) < 1e-6 || std::fabs(v / 1.5 - std::round(v / 1.5)) < 1e-6;
    EXPECT_TRUE(onLine) << p.m_dAlong;
  }
}
