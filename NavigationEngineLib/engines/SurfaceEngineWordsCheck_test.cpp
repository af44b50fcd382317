// Surface engines: where the gridded surface's section finds its points (grid lines, cell
// diagonals, the centre) and the triangulated surface's extent limits on both axes. Expected
// values are worked by hand from the grid geometry (node (i, j) lies i column spacings along
// the rotation + 90 degrees and j row spacings along the rotation from the origin).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "NavigationEngineLib/engines/DTMNavigationEngine.h"
#include "NavigationEngineLib/engines/TINNavigationEngine.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/testing/TINFileBytes.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

// Elevations are packed at about 4.1 mm a step.
constexpr double kPacking = 3e-3;

struct DTMGrid {
  unsigned columns = 3, rows = 3;
  double originE = 1000, originN = 2000, rotation = 0, columnSpacing = 2, rowSpacing = 3;
  // Elevation of node (i, j); 1e308 writes an empty line.
  std::function<double(unsigned, unsigned)> z = [](unsigned i, unsigned j) { return 100 + 0.5 * i + 0.25 * j; };

  std::string Text() const {
    std::ostringstream s;
    s.precision(17);
    s << "DTM 1.0\nwords check\n"
      << columns << "\n"
      << rows << "\n"
      << originN << "\n"
      << originE << "\n"
      << rotation << "\n"
      << columnSpacing << "\n"
      << rowSpacing << "\n";
    for (unsigned j = 0; j < rows; ++j)
      for (unsigned i = 0; i < columns; ++i) {
        const double value = z(i, j);
        if (value != kNoValue) s << value;
        s << "\n";
      }
    return s.str();
  }
  // The world point of grid distances u (along the columns) and v (along the rows).
  C3DCoord World(double u, double v) const {
    return {originE + u * std::cos(rotation) + v * std::sin(rotation),
            originN - u * std::sin(rotation) + v * std::cos(rotation), 0};
  }
};

struct SurfaceWordsCheck : host::testing::CTempRootTest {
  // Writes the file below the system root and answers its path as the engines take it.
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteHost(name, bytes);
    return "\\" + name;
  }
  // Loads the grid completely; false when it fails.
  bool Load(CDTMNavigationEngine& engine, const DTMGrid& grid) {
    if (engine.LoadDesign(Write("grid.dtm", grid.Text())) != 0) return false;
    for (int calls = 0; calls < 10000 && !engine.IsDesignLoaded(); ++calls)
      if (!engine.ContinueLoading()) return false;
    return engine.IsDesignLoaded();
  }
  bool Load(CTINNavigationEngine& engine, const std::string& bytes) {
    if (engine.LoadDesign(Write("surface.tin", bytes)) != 0) return false;
    for (int calls = 0; calls < 10000 && !engine.IsDesignLoaded(); ++calls)
      if (!engine.ContinueLoading()) return false;
    return engine.IsDesignLoaded();
  }
};

TEST_F(SurfaceWordsCheck, SectionTakesGridLinesAndDiagonalsButNoDiagonalsAtOneMetre) {
  const struct {
    double spacing;
    bool diagonals;
    // The section east through (0.5 spacing, 0.5 spacing): the centre's own point at 0 and the
    // column lines either side.
    std::set<double> offsets;
  } cases[] = {
      {1.0, false, {-0.5, 0, 0.5, 1.5}},
      // Column lines at -1, 1, 3; the diagonals of the two cells at 0 and 2.
      {2.0, true, {-1, 0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    DTMGrid grid;
    grid.columnSpacing = grid.rowSpacing = c.spacing;
    CTraceCapture trace;
    CDTMNavigationEngine engine;
    ASSERT_TRUE(Load(engine, grid));
    EXPECT_EQ(engine.UsesDiagonals(), c.diagonals) << c.spacing;
    EXPECT_EQ(trace.Contains("DTM Navigation Engine: Grid spacing is less than 1.000 m; grid diagonal points will be "
                             "omitted from cross-section."),
              !c.diagonals)
        << c.spacing;

    CSectionDesignEntities section(1);
    section.m_nKind = 5;
    section.m_dDirection = kHalfPi;
    const C3DCoord centre = grid.World(c.spacing / 2, c.spacing / 2);
    engine.CreateCrossSectionEntities(section, centre, nullptr, 20);
    EXPECT_EQ(section.m_nKind, 0);
    std::set<double> offsets;
    for (const CSectionPolyline& line : section.m_Polylines)
      for (const CSectionPoint& point : line.m_vecPoints) {
        offsets.insert(std::round(point.m_dAlong * 1e6) / 1e6);
        const double u = c.spacing / 2 + point.m_dAlong;
        EXPECT_NEAR(point.m_dHeight, 100 + 0.5 * u / c.spacing + 0.25 * 0.5, kPacking) << point.m_dAlong;
      }
    EXPECT_EQ(offsets, c.offsets) << c.spacing;
  }
}

TEST_F(SurfaceWordsCheck, TriangulatedSurfaceBeyondTheExtentLimitsFailsToLoad) {
  const TINTesting::CTINSource source = TINTesting::MakeGrid(2, 2, 10);
  const struct {
    const char* name;
    double minX, minY, maxX, maxY;
    bool loads;
  } cases[] = {
      {"inside", 0, 0, 20, 20, true},
      {"below -1000000 in x", -1000001, 0, 20, 20, false},
      {"below -1000000 in y", 0, -1000001, 20, 20, false},
      {"past 15000000 in x", 0, 0, 15000001, 20, false},
      {"past 15000000 in y", 0, 0, 20, 15000001, false},
  };
  for (const auto& c : cases) {
    CWorldRect extents;
    extents.m_dMinX = c.minX;
    extents.m_dMinY = c.minY;
    extents.m_dMaxX = c.maxX;
    extents.m_dMaxY = c.maxY;
    CTraceCapture trace;
    CTINNavigationEngine engine;
    EXPECT_EQ(Load(engine, TINTesting::TINFileBytes(source, 0, 0, &extents)), c.loads) << c.name;
    EXPECT_EQ(trace.Contains("TIN Navigation Engine: Design extents too large"), !c.loads) << c.name;
  }
}

}  // namespace
