/*
 * Holds the TIN navigation engine to answers worked out independently on randomly jittered
 * surfaces. Each test builds a surface in local coordinates, writes it to a design file with a
 * world origin, loads it slice by slice and then asks the engine for elevations, handles, boundary
 * drawings or sections in world coordinates. The expected heights come from a search of the same
 * source triangles, so the tests keep moving points between world and local by the two origin
 * constants. Queries come after a finished load, except where refusal is what is tested.
 */
#include "NavigationEngineLib/engines/TINNavigationEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/surface/TINDesignLocationHandle.h"
#include "NavigationEngineLib/testing/TINBuilder.h"
#include "NavigationEngineLib/testing/TINFileBytes.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

using TINTesting::CTINSource;

// The world position of local (0, 0), written into the file and taken off again whenever a world
// point is compared with the source surface.
constexpr double kOriginE = 512000;
constexpr double kOriginN = 6700000;

// A grid of cells `cell` metres wide with every inner vertex moved by up to a fifth of a cell
// and random heights, each cell split along one of its diagonals at random, and the cells the
// skip answers true for left out.
template <typename TSkip>
CTINSource JitteredSurface(size_t n, double cell, uint32_t seed, TSkip skip) {
  // The seed fixes the generator's sequence, but the standard leaves the distributions' arithmetic
  // to the library, so the tests compare with the source surface and not with stored heights.
  std::mt19937 random(seed);
  // A vertex of a 10 m cell moves at most 2 m along each axis, which is too little to turn a
  // triangle over or flatten it, whichever diagonal is drawn.
  std::uniform_real_distribution<double> jitter(-0.2 * cell, 0.2 * cell), height(90, 110);
  CTINSource source;
  for (size_t j = 0; j <= n; ++j)
    for (size_t i = 0; i <= n; ++i) {
      // Rim vertices stay on the grid, so the outline is an exact square from 0 to n * cell; only
      // their heights are random.
      const bool inner = i > 0 && j > 0 && i < n && j < n;
      source.m_vecVertices.push_back({double(i) * cell + (inner ? jitter(random) : 0),
                                      double(j) * cell + (inner ? jitter(random) : 0), height(random)});
    }
  // Vertices were added row by row, n + 1 to a row: for n = 4, at(1, 2) is 2 * 5 + 1 = 11.
  const auto at = [n](size_t i, size_t j) { return j * (n + 1) + i; };
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < n; ++i) {
      // A skipped cell loses its triangles only; its vertices stay in the list, so the numbering
      // above holds with holes too.
      if (skip(i, j)) continue;
      if (random() % 2) {
        // Both ways of splitting list the corners counterclockwise.
        source.m_vecTriangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        source.m_vecTriangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      } else {
        source.m_vecTriangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
        source.m_vecTriangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    }
  return source;
}

// The oracle: the height at a local point by barycentric interpolation in the first triangle
// that holds it, testing every triangle; 1e308 off the surface.
double OracleHeight(const CTINSource& source, double x, double y) {
  // Taking the first hit is enough: two triangles sharing an edge give the same height along it,
  // apart from rounding.
  for (const auto& t : source.m_vecTriangles) {
    const C3DCoord& a = source.m_vecVertices[t[0]];
    const C3DCoord& b = source.m_vecVertices[t[1]];
    const C3DCoord& c = source.m_vecVertices[t[2]];
    // Twice the signed area, which cancels the winding in the weights. For a (0, 0), b (10, 0), c
    // (10, 10) it is 100, and the point (5, 2) gets the weights 0.5, 0.3 and 0.2.
    const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    const double wa = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
    const double wb = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
    const double wc = 1 - wa - wb;
    // The small slack keeps a point on a shared edge from being missed by both triangles through
    // rounding.
    if (wa >= -1e-12 && wb >= -1e-12 && wc >= -1e-12) return wa * a.z + wb * b.z + wc * c.z;
  }
  return kNoValue;
}

class TINEngineTest : public host::testing::CTempRootTest {
 protected:
  // Loads the surface through a file; the number of ContinueLoading calls it took, 0 on failure.
  int Load(CTINNavigationEngine& engine, const CTINSource& source, const CWorldRect* extents = nullptr) {
    WriteHost("design.vqy", TINTesting::TINFileBytes(source, kOriginE, kOriginN, extents));
    // LoadDesign answers 0 for success, the reverse of this helper, where 0 means failure.
    if (engine.LoadDesign("\\design.vqy") != 0) return 0;
    // The count includes the call that sets m_bLoaded. The upper bound turns a load that never
    // finishes into a failed test instead of a hang.
    for (int calls = 1; calls < 10000; ++calls) {
      if (!engine.ContinueLoading()) return 0;
      if (engine.m_bLoaded) return calls;
    }
    return 0;
  }
};

}  // namespace

TEST_F(TINEngineTest, ElevationsMatchAnIndependentSearchOfEveryTriangle) {
  // A hole in the middle makes the walk go around it.
  const CTINSource source =
      JitteredSurface(30, 10, 7, [](size_t i, size_t j) { return i >= 12 && i < 18 && j >= 10 && j < 16; });
  CTINNavigationEngine engine;
  ASSERT_GT(Load(engine, source), 0);
  std::mt19937 random(11);
  // The surface covers 0 to 300, so the points reach 20 m past it on every side and test the
  // answers off the surface as well.
  std::uniform_real_distribution<double> coordinate(-20, 320);
  // One handle serves all the points, so the triangle it was left in by one query must not
  // influence the answer to the next.
  const std::shared_ptr<CDesignLocationHandle> handle = engine.CreateLocationHandle();
  CDesignLocationHandle plain;  // not the engine's kind: the engine walks its own
  int onSurface = 0;
  for (int i = 0; i < 10000; ++i) {
    // Near 6.7 million a double moves in steps of about 1e-9, so adding the origin rounds the
    // coordinate. Subtracting it again below, instead of keeping the drawn number, gives both
    // searches the same point.
    const C3DCoord world{coordinate(random) + kOriginE, coordinate(random) + kOriginN, 0};
    // The local point the world point stands for, as the engine takes it.
    const double x = world.x - kOriginE, y = world.y - kOriginN;
    const double expected = OracleHeight(source, x, y);
    const double found = engine.GetDesignElevation(world, handle.get());
    // Off the surface the answers must agree exactly, because kNoValue is a marker and not a
    // computed height.
    if (expected == kNoValue) {
      ASSERT_EQ(found, kNoValue) << x << ", " << y;
      continue;
    }
    ++onSurface;
    ASSERT_NEAR(found, expected, 1e-9) << x << ", " << y;
    ASSERT_NEAR(engine.GetDesignElevation(world, &plain), expected, 1e-9);
  }
  // The surface less its hole is about 90000 - 3600 = 86400 square metres of the 340 x 340 drawn
  // from, or 75 percent, so some 7470 hits are expected. The check guards against a run that
  // hardly tests any heights.
  EXPECT_GT(onSurface, 7000);
  EXPECT_EQ(engine.GetDesignElevation({kNoValue, kOriginN, 0}, handle.get()), kNoValue);
}

TEST_F(TINEngineTest, HandlesStartInTheFirstTriangleAndAResetOneStartsAgain) {
  const CTINSource source = JitteredSurface(4, 10, 3, [](size_t, size_t) { return false; });
  CTINNavigationEngine engine;
  ASSERT_GT(Load(engine, source), 0);
  C3DCoord reference;
  ASSERT_TRUE(engine.GetReferencePoint(reference));
  // The interior point is local. Moving it by the origin is one addition, so x and y are compared
  // exactly, while the interpolated height gets a tolerance.
  const C3DCoord inner = engine.GetModel()->GetInteriorPoint(0);
  EXPECT_EQ(reference.x, inner.x + kOriginE);
  EXPECT_EQ(reference.y, inner.y + kOriginN);
  EXPECT_NEAR(reference.z, OracleHeight(source, inner.x, inner.y), 1e-9);

  auto handle = std::dynamic_pointer_cast<CTINDesignLocationHandle>(engine.CreateLocationHandle());
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->m_bValid);
  EXPECT_EQ(handle->m_nTriangleIndex, 0u);
  EXPECT_EQ(handle->m_dLastX, inner.x);
  // A point near the far corner of the 40 m square, asked for before the reset so that the handle
  // has been used.
  EXPECT_NE(engine.GetDesignElevation({kOriginE + 35, kOriginN + 35, 0}, handle.get()), kNoValue);
  handle->Reset();
  // With no triangle to start from, the next query must still find its own way to (5, 5).
  EXPECT_EQ(handle->m_nTriangleIndex, CTINModel::kNoTriangle);
  EXPECT_NEAR(engine.GetDesignElevation({kOriginE + 5, kOriginN + 5, 0}, handle.get()), OracleHeight(source, 5, 5),
              1e-9);
}

TEST_F(TINEngineTest, LoadingIsSlicedAndRefusesBadFiles) {
  // 2 x 20 x 50 = 2000 triangles: 800, 800, the last 400, then finishing the model and checking
  // it, a call each.
  const CTINSource source = JitteredSurface(50, 2, 5, [](size_t, size_t j) { return j >= 20; });
  ASSERT_EQ(source.m_vecTriangles.size(), 2000u);
  CTINNavigationEngine engine;
  EXPECT_EQ(Load(engine, source), 5);
  EXPECT_TRUE(engine.IsDesignLoaded());
  // False means both "nothing left to load" and "failed", so a caller has to look at the loaded
  // flag to tell them apart. A second LoadDesign on a loaded engine is refused with 1.
  EXPECT_FALSE(engine.ContinueLoading());
  EXPECT_EQ(engine.LoadDesign("\\design.vqy"), 1);

  CTraceCapture capture;
  // The surface is the one that just loaded, so only the stated extents, half a metre past
  // 15000000 and -1000000, can cause the refusal.
  for (const CWorldRect& extents : {CWorldRect(kOriginE, kOriginN, 15000000.5, kOriginN + 100),
                                    CWorldRect(-1000000.5, kOriginN, kOriginE + 100, kOriginN + 100)}) {
    CTINNavigationEngine far;
    EXPECT_EQ(Load(far, source, &extents), 0);
    EXPECT_FALSE(far.ContinueLoading());
  }
  EXPECT_EQ(capture.Count("ERROR - TIN Navigation Engine: Design extents too large"), 2u);
  CTINNavigationEngine missing;
  EXPECT_EQ(missing.LoadDesign("\\missing.vqy"), 1);
  EXPECT_FALSE(missing.ContinueLoading());
  C3DCoord reference;
  EXPECT_FALSE(missing.GetReferencePoint(reference));
}

TEST_F(TINEngineTest, PlanViewDrawsEachBoundaryRing) {
  // Two squares of cells with a gap between them.
  const CTINSource source = JitteredSurface(5, 10, 9, [](size_t i, size_t) { return i == 2; });
  CTINNavigationEngine engine;
  ASSERT_GT(Load(engine, source), 0);
  std::shared_ptr<CPlanViewDesignEntities> entities;
  // Starts as true so that the call has to clear it.
  bool failed = true;
  engine.CreatePlanViewEntities(entities, failed);
  EXPECT_FALSE(failed);
  ASSERT_NE(entities, nullptr);
  EXPECT_EQ(entities->GetKind(), 0);
  // Leaving out column 2 separates columns 0 and 1 from columns 3 and 4; the blocks share no
  // vertex, so each has a ring of its own.
  ASSERT_EQ(entities->GetCount(), 2u);
  size_t points = 0;
  for (size_t i = 0; i < 2; ++i) {
    const CPlanViewPolyline& ring = entities->GetPolyline(i);
    // A ring closes by repeating its first point, which is why it has one point more than it has
    // edges.
    EXPECT_EQ(ring.m_vecPoints.front(), ring.m_vecPoints.back());
    EXPECT_EQ(ring.m_anAttributes[0], 0x7FFFFFFE);
    EXPECT_EQ(ring.m_anAttributes[1], 2);
    EXPECT_EQ(ring.m_anAttributes[2], 1);
    for (const C3DCoord& p : ring.m_vecPoints) {
      // The drawing is flat although the source heights lie between 90 and 110.
      EXPECT_EQ(p.z, 0);
      EXPECT_GE(p.x, kOriginE);
      EXPECT_GE(p.y, kOriginN);
    }
    points += ring.m_vecPoints.size();
  }
  // A 2 x 5 block has 14 boundary edges, a 2 x 5 block beside it 14 more: 28 edges, 30 points.
  EXPECT_EQ(points, 30u);
}

TEST_F(TINEngineTest, SectionCutsTheTrianglesUnderThePoint) {
  const CTINSource source = JitteredSurface(10, 10, 13, [](size_t, size_t) { return false; });
  CTINNavigationEngine engine;
  ASSERT_GT(Load(engine, source), 0);
  const auto handle = engine.CreateLocationHandle();
  CSectionDesignEntities section;
  section.m_dDirection = 0.3;
  // A value the builder must overwrite with 0.
  section.m_nKind = 5;
  const C3DCoord centre{kOriginE + 50, kOriginN + 50, 0};
  engine.BuildCrossSection(section, centre, handle.get(), 30);
  EXPECT_EQ(section.m_nKind, 0);
  ASSERT_EQ(section.m_Polylines.size(), 1u);
  const auto& points = section.m_Polylines[0].m_vecPoints;
  ASSERT_GT(points.size(), 10u);
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) {
      // Strict growth shows that joining the left and right walks neither repeats a point nor puts
      // one out of order.
      EXPECT_GT(points[i].m_dAlong, points[i - 1].m_dAlong);
    }
    // The direction runs clockwise from north, so sine gives the easting: at 30 m along, the point
    // is about (58.87, 78.66). Negative offsets give the left half.
    const double x = 50 + std::sin(0.3) * points[i].m_dAlong, y = 50 + std::cos(0.3) * points[i].m_dAlong;
    EXPECT_NEAR(points[i].m_dHeight, OracleHeight(source, x, y), 1e-9) << i;
    EXPECT_EQ(points[i].m_nIdentifier, 0x7FFFFFFF);
    EXPECT_EQ(points[i].m_nColour, 18);
  }
  EXPECT_NEAR(points.front().m_dAlong, -30, 1e-9);  // both ends lie on the surface
  EXPECT_NEAR(points.back().m_dAlong, 30, 1e-9);

  CSectionDesignEntities off;
  off.m_dDirection = 0;
  // A centre 5 m west of the surface gives no polyline at all, not an empty one.
  engine.BuildCrossSection(off, {kOriginE - 5, kOriginN, 0}, handle.get(), 30);
  EXPECT_TRUE(off.m_Polylines.empty());

  // A recycled record is a new record again, and cuts the same section on the block it kept.
  const std::vector<CSectionPoint> first = points;
  // Only the address is kept here; `points` refers into the record, so its values were copied
  // before Recycle empties it.
  const CSectionPoint* block = points.data();
  section.m_pSelectedLine.emplace();
  section.m_dLeftTip[0] = 1;
  section.Recycle(77);
  EXPECT_TRUE(section.m_Polylines.empty());
  EXPECT_FALSE(section.m_bEmpty);
  EXPECT_EQ(section.m_nTimeStamp, 77u);
  EXPECT_EQ(section.m_dDirection, kNoValue);
  EXPECT_EQ(section.m_dLeftTip[0], kNoValue);
  EXPECT_FALSE(section.m_pSelectedLine.has_value());
  // Recycle cleared the direction, so it has to be set again before the next cut.
  section.m_dDirection = 0.3;
  engine.BuildCrossSection(section, centre, handle.get(), 30);
  ASSERT_EQ(section.m_Polylines.size(), 1u);
  const auto& again = section.m_Polylines[0].m_vecPoints;
  // The same address shows that the point buffer was kept and not allocated anew.
  EXPECT_EQ(again.data(), block);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Compared exactly, since the same cut on the same model repeats the same arithmetic.
    EXPECT_EQ(again[i].m_dAlong, first[i].m_dAlong) << i;
    EXPECT_EQ(again[i].m_dHeight, first[i].m_dHeight) << i;
  }
}
