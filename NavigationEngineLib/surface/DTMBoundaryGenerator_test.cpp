#include "NavigationEngineLib/surface/DTMBoundaryGenerator.h"

#include <gtest/gtest.h>

#include <functional>

#include "NavigationEngineLib/surface/BoundaryPolygon.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// A grid of 2 m columns and 5 m rows from (1000, 2000), not rotated: column c, row r lies at
// easting 1000 + 2c, northing 2000 + 5r.
CDTMHeader Header(uint32_t columns, uint32_t rows) {
  CDTMHeader header;
  header.m_nColumns = columns;
  header.m_nRows = rows;
  header.m_dOriginEasting = 1000;
  header.m_dOriginNorthing = 2000;
  header.m_dColumnSpacing = 2;
  header.m_dRowSpacing = 5;
  header.GetPoint(columns - 1, 0, header.m_dRowEndEasting, header.m_dRowEndNorthing);
  header.GetPoint(0, rows - 1, header.m_dColumnEndEasting, header.m_dColumnEndNorthing);
  header.GetPoint(columns - 1, rows - 1, header.m_dFarEasting, header.m_dFarNorthing);
  return header;
}

struct CGenerated {
  CPlanViewDesignEntities m_entities;
  uint32_t m_nSeeds = 0;
};

// Feeds the points in file order, as the DTM engine does, and generates the boundary.
void Generate(uint32_t columns, uint32_t rows, const std::function<bool(uint32_t, uint32_t)>& defined,
              CGenerated& result) {
  const CDTMHeader header = Header(columns, rows);
  const auto grid = CPackedElevationGrid::Create(columns * rows);
  ASSERT_NE(nullptr, grid);
  CDTMBoundaryGenerator generator(header, *grid);
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < columns; ++c) {
      if (defined(c, r)) grid->SetElevation(r * columns + c, 50);
      generator.AddPoint(defined(c, r));
    }
  result.m_nSeeds = generator.GetSeedCount();
  generator.Generate(result.m_entities);
}

std::vector<std::pair<double, double>> Points(const CPlanViewPolyline& polyline) {
  std::vector<std::pair<double, double>> points;
  for (const C3DCoord& p : polyline.m_vecPoints) points.emplace_back(p.x, p.y);
  return points;
}

using tPoints = std::vector<std::pair<double, double>>;

TEST(DTMBoundaryGenerator, ASolidRectangleGivesOneClosedOutlineOfFiveVertices) {
  CGenerated result;
  Generate(
      4, 3, [](uint32_t, uint32_t) { return true; }, result);
  ASSERT_EQ(1u, result.m_entities.GetCount());
  const CPlanViewPolyline& outline = result.m_entities.GetPolyline(0);
  EXPECT_EQ((tPoints{{1000, 2000}, {1006, 2000}, {1006, 2010}, {1000, 2010}, {1000, 2000}}), Points(outline));
  EXPECT_EQ(2147483646, outline.m_anAttributes[0]);
  EXPECT_EQ(2, outline.m_anAttributes[1]);
  EXPECT_EQ(1, outline.m_anAttributes[2]);
}

TEST(DTMBoundaryGenerator, AnLShapeAndAHole) {
  CGenerated shape;
  Generate(
      4, 4, [](uint32_t c, uint32_t r) { return c < 2 || r < 2; }, shape);
  ASSERT_EQ(1u, shape.m_entities.GetCount());
  // The outline is 8-connected: the inner corner is cut by a diagonal step.
  EXPECT_EQ((tPoints{{1000, 2000},
                     {1006, 2000},
                     {1006, 2005},
                     {1004, 2005},
                     {1002, 2010},
                     {1002, 2015},
                     {1000, 2015},
                     {1000, 2000}}),
            Points(shape.m_entities.GetPolyline(0)));

  CGenerated holed;
  Generate(
      5, 5, [](uint32_t c, uint32_t r) { return c != 2 || r != 2; }, holed);
  EXPECT_EQ(2u, holed.m_nSeeds);
  ASSERT_EQ(2u, holed.m_entities.GetCount());
  EXPECT_EQ(5u, holed.m_entities.GetPolyline(0).m_vecPoints.size());
  // The inner outline runs round the missing point through its eight neighbours and closes.
  const tPoints inner = Points(holed.m_entities.GetPolyline(1));
  ASSERT_GE(inner.size(), 5u);
  EXPECT_EQ(inner.front(), inner.back());
  for (const auto& [x, y] : inner) {
    EXPECT_GE(x, 1002);
    EXPECT_LE(x, 1006);
    EXPECT_GE(y, 2005);
    EXPECT_LE(y, 2015);
  }
}

TEST(DTMBoundaryGenerator, IsolatedAndMissingPoints) {
  CGenerated single;
  Generate(
      5, 5, [](uint32_t c, uint32_t r) { return c == 2 && r == 2; }, single);
  EXPECT_EQ(1u, single.m_nSeeds);
  EXPECT_EQ(0u, single.m_entities.GetCount());

  CTraceCapture trace;
  CGenerated empty;
  Generate(
      3, 3, [](uint32_t, uint32_t) { return false; }, empty);
  EXPECT_EQ(0u, empty.m_entities.GetCount());
  EXPECT_TRUE(trace.Contains("Empty grid (no seed points)!"));
}

TEST(DTMBoundaryGenerator, LowMemoryFallsBackToTheGridOutline) {
  CTraceCapture trace;
  CGenerated result;
  {
    const CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed() + CDTMBoundaryGenerator::kLowMemoryBytes);
    Generate(
        6, 4, [](uint32_t c, uint32_t) { return c > 1; }, result);
  }
  ASSERT_EQ(1u, result.m_entities.GetCount());
  EXPECT_EQ((tPoints{{1000, 2000}, {1010, 2000}, {1010, 2015}, {1000, 2015}, {1000, 2000}}),
            Points(result.m_entities.GetPolyline(0)));
  EXPECT_TRUE(
      trace.Contains("DTMBoundaryGenerator: Out of memory generating PVM design entities, using default boundary"));
}

TEST(BoundaryPolygon, ContainsCountsRaysThroughVerticesOnce) {
  // A diamond with vertices at the heights of the test points, and a notch whose tip touches
  // the ray of y = 5 from the right.
  CBoundaryPolygon polygon;
  EXPECT_TRUE(polygon.Contains(123, 456));  // empty: everything
  for (const auto& [x, y] : tPoints{{0, 5}, {5, 0}, {10, 5}, {7, 5}, {8, 8}, {5, 10}}) polygon.AddVertex(x, y);
  struct Case {
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {6, 5, true},    // the ray passes the vertex (0, 5): one crossing
      {9, 5, false},   // beyond the notch's tip (7, 5): its edges touch the ray from above
      {5, 0.5, true},  // just above the bottom vertex
      {2, 2, false},   // left of the lower-left edge
      {-1, 5, false},  // outside the bounds
      {5, 9.5, true}, {8.5, 7.9, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.inside, polygon.Contains(c.x, c.y)) << c.x << ", " << c.y;
}

TEST(BoundaryPolygon, FirstCrossingIsTheNearestBeyondTheStart) {
  CBoundaryPolygon square;
  for (const auto& [x, y] : tPoints{{0, 0}, {10, 0}, {10, 10}, {0, 10}}) square.AddVertex(x, y);
  double x = 0, y = 0;
  ASSERT_TRUE(square.FirstCrossing(5, 5, 6, 5, x, y));  // a ray: Q only gives the direction
  EXPECT_DOUBLE_EQ(10, x);
  EXPECT_DOUBLE_EQ(5, y);
  ASSERT_TRUE(square.FirstCrossing(-5, 5, 0, 5, x, y));
  EXPECT_DOUBLE_EQ(0, x);
  ASSERT_TRUE(square.FirstCrossing(0, 5, 1, 5, x, y));  // from the outline itself: the far side
  EXPECT_DOUBLE_EQ(10, x);
  ASSERT_TRUE(square.FirstCrossing(0, 5, -1, 5, x, y));  // only the start: the start itself
  EXPECT_DOUBLE_EQ(0, x);
  EXPECT_FALSE(square.FirstCrossing(20, 5, 21, 5, x, y));
}

}  // namespace
