#include "NavigationEngineLib/surface/TINModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "NavigationEngineLib/testing/TINBuilder.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

using namespace TINTesting;

bool Contains(const std::vector<const CTINTriangle*>& list, const CTINTriangle* triangle) {
  return std::find(list.begin(), list.end(), triangle) != list.end();
}

// Walks a handle from the model's first triangle to the local target and checks the answer
// against every triangle: a triangle that contains the target, or none when none does.
void ExpectWalkAgrees(const CTINModel& model, CTINDesignLocationHandle& handle, double x, double y) {
  const CTINTriangle* found = model.Walk(handle, x + model.GetOriginX(), y + model.GetOriginY());
  const auto truth = TrianglesContaining(model, x, y);
  if (truth.empty()) {
    EXPECT_EQ(nullptr, found) << x << ", " << y;
    EXPECT_FALSE(handle.m_bInside);
  } else {
    EXPECT_TRUE(Contains(truth, found)) << x << ", " << y;
    EXPECT_TRUE(handle.m_bInside);
  }
}

TEST(TINGeometry, SideOfEdgeAndIntersections) {
  const C3DCoord a{0, 0, 0}, b{10, 0, 0};
  const CLineSegment segment{&a, &b};
  EXPECT_EQ(eSideLeft, segment.SideOfEdge(5, 1));
  EXPECT_EQ(eSideRight, segment.SideOfEdge(5, -1));
  EXPECT_EQ(eSideOnLine, segment.SideOfEdge(20, 0));

  struct Case {
    double s0x, s0y, s1x, s1y;
    EIntersectMode mode;
    bool crosses;
    double t;
  };
  const Case cases[] = {
      {5, -1, 5, 1, eIntersectWithinBoth, true, 0.5},    // through the middle
      {5, 1, 5, 3, eIntersectWithinBoth, false, 0},      // stops short of the edge
      {5, 1, 5, 3, eIntersectForwardOfStart, false, 0},  // the edge lies behind its start
      {5, -3, 5, -1, eIntersectForwardOfStart, true, 0.5},
      {15, -1, 15, 1, eIntersectWithinBoth, false, 0},  // beyond the edge's end
      {15, -1, 15, 1, eIntersectLines, true, 1.5},      // lines only: t is not clamped
      {0, 1, 10, 1, eIntersectLines, false, 0},         // parallel
  };
  for (const Case& c : cases) {
    double x = 0, y = 0, u = 0, t = 0;
    EXPECT_EQ(c.crosses, segment.IntersectSegments(c.s0x, c.s0y, c.s1x, c.s1y, c.mode, x, y, u, t)) << c.s0x;
    if (c.crosses) {
      EXPECT_DOUBLE_EQ(c.t, t);
      EXPECT_DOUBLE_EQ(10 * c.t, x);
    }
  }
}

TEST(TINModel, GridTopologyAndPlaneHeights) {
  const auto model = BuildModel(MakeGrid(4, 3, 2.0), 1000, 2000);
  EXPECT_TRUE(model->IsValid());
  ASSERT_EQ(24u, model->GetTriangleCount());
  // Edges: 4 x 4 horizontal, 5 x 3 vertical, 12 diagonals.
  EXPECT_EQ(16u + 15u + 12u, model->GetEdgeCount());
  std::vector<CTriangleEdge*> boundary;
  model->CollectBoundaryEdges(boundary);
  EXPECT_EQ(14u, boundary.size());
  for (const CTriangleEdge* edge : boundary) EXPECT_EQ(nullptr, edge->m_pSecond);
  EXPECT_EQ(12u, model->CountEdgeTriangles());

  for (size_t i = 0; i < model->GetTriangleCount(); ++i) {
    const CTINTriangle* triangle = model->GetTriangle(i);
    // Clockwise: the normal points down, and the interior point is inside.
    EXPECT_LT(triangle->GetNormal().z, 0);
    const C3DCoord inner = triangle->GetInteriorPoint();
    EXPECT_TRUE(triangle->ContainsPoint(inner.x, inner.y));
    EXPECT_NEAR(PlaneHeight(inner.x, inner.y),
                CTINModel::HeightOnPlane(triangle, triangle->GetNormal(), inner.x, inner.y), 1e-9);
    EXPECT_NEAR(PlaneHeight(inner.x, inner.y),
                model->HeightOnPlaneAtWorld(triangle, triangle->GetNormal(), inner.x + 1000, inner.y + 2000), 1e-9);
  }
}

TEST(TINModel, AVerticalTriangleHasNoHeight) {
  CTINSource source;
  source.m_vecVertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 5}};
  source.m_vecTriangles = {{0, 1, 2}};
  const auto model = BuildModel(source);
  const CTINTriangle* triangle = model->GetFirstTriangle();
  ASSERT_NE(nullptr, triangle);
  EXPECT_EQ(0, triangle->GetNormal().z);
  EXPECT_EQ(kNoValue, CTINModel::HeightOnPlane(triangle, triangle->GetNormal(), 0.5, 0));
}

TEST(TINModel, AFoldedFaceClearsTheValidityFlagButASliverDoesNot) {
  CTINSource source;
  source.m_vecVertices = {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, 3, 0}, {20, 0, 0}};
  {
    CTraceCapture trace;
    // Vertex 3 lies inside the first triangle: both triangles are right of 0 -> 1.
    CTINSource folded = source;
    folded.m_vecTriangles = {{0, 1, 2}, {0, 1, 3}};
    const auto model = BuildModel(folded, 300, 700);
    EXPECT_FALSE(model->IsValid());
    EXPECT_TRUE(trace.Contains("TIN design contains over-vertical face at NE 700, 310"));
  }
  {
    CTraceCapture trace;
    // A zero-area triangle along 1 -> 0 -> 4 runs the first triangle's side 1 -> 0 the same way.
    CTINSource sliver = source;
    sliver.m_vecTriangles = {{0, 1, 2}, {1, 0, 4}};
    const auto model = BuildModel(sliver);
    EXPECT_TRUE(model->IsValid());
    EXPECT_FALSE(trace.Contains("over-vertical"));
  }
}

TEST(TINModel, WalkAgreesWithEveryTriangleForRandomEdgeAndVertexTargets) {
  // A 12 x 10 grid of 5 m cells with a 3 x 2 hole and a notch in the outline.
  const auto model = BuildModel(
      MakeGrid(12, 10, 5.0,
               [](size_t i, size_t j) { return (i >= 4 && i < 7 && j >= 3 && j < 5) || (i >= 10 && j >= 8); }),
      512000, 6700000);
  ASSERT_TRUE(model->IsValid());
  std::mt19937 random(7);
  std::uniform_real_distribution<double> anywhere(-10, 70);
  std::uniform_int_distribution<int> node(0, 12);
  CTINDesignLocationHandle handle;
  handle.m_pCurrent = model->GetFirstTriangle();
  for (int i = 0; i < 400; ++i) {
    switch (i % 4) {
      case 0:
      case 1: ExpectWalkAgrees(*model, handle, anywhere(random), anywhere(random)); break;
      case 2:  // on a vertex
        ExpectWalkAgrees(*model, handle, 5.0 * node(random), 5.0 * std::min(node(random), 10));
        break;
      default:  // on a grid line
        ExpectWalkAgrees(*model, handle, 5.0 * node(random), anywhere(random));
        break;
    }
  }
}

// Targets anywhere (outside, in the hole, in the notch), on vertices and on grid lines, in a row
// so that walks run through vertices and along edges, and across the whole surface.
TEST(TINModel, WalksOnTheLinksMatchWalksThroughTheObjects) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> jitter(-1.2, 1.2);
  const auto holed = [](size_t i, size_t j) { return (i >= 4 && i < 7 && j >= 3 && j < 5) || (i >= 10 && j >= 8); };
  CTINSource grid = MakeGrid(12, 10, 5.0, holed);
  CTINSource uneven = grid;
  for (C3DCoord& v : uneven.m_vecVertices) {
    v.x += jitter(random);
    v.y += jitter(random);
  }
  std::uniform_real_distribution<double> anywhere(-10, 70);
  std::uniform_int_distribution<int> node(0, 12);
  std::vector<std::pair<double, double>> targets;
  for (int i = 0; i < 3000; ++i) {
    switch (i % 5) {
      case 0: targets.emplace_back(anywhere(random), anywhere(random)); break;
      case 1: targets.emplace_back(5.0 * node(random), 5.0 * std::min(node(random), 10)); break;
      case 2: targets.emplace_back(5.0 * node(random), anywhere(random)); break;
      case 3: targets.emplace_back(anywhere(random), 5.0 * std::min(node(random), 10)); break;
      default: targets.push_back(targets.back()); break;
    }
  }
  for (const CTINSource* source : {&grid, &uneven}) {
    SCOPED_TRACE(source == &grid ? "grid" : "uneven grid");
    const auto linked = BuildModel(*source, 512000, 6700000), objects = BuildModel(*source, 512000, 6700000);
    // And the model's own vertices (the uneven grid's lines through vertices run elsewhere).
    std::vector<std::pair<double, double>> all = targets;
    for (size_t i = 0; i < source->m_vecVertices.size(); i += 3)
      all.emplace_back(source->m_vecVertices[i].x, source->m_vecVertices[i].y);
    ExpectLinkedWalksMatchObjectWalks(*linked, *objects, all);
  }
}

TEST(TINModel, WalkAlongADiagonalPassesThroughVertices) {
  const auto model = BuildModel(MakeGrid(8, 8, 1.0));
  CTINDesignLocationHandle handle;
  handle.m_pCurrent = model->GetFirstTriangle();
  // The line from (0.1, 0.1) to (7.9, 7.9) runs along the cells' diagonals through every vertex.
  ExpectWalkAgrees(*model, handle, 0.1, 0.1);
  ExpectWalkAgrees(*model, handle, 7.9, 7.9);
  ExpectWalkAgrees(*model, handle, 0.5, 7.5);
  // Along a grid line, through vertices and on edges all the way.
  ExpectWalkAgrees(*model, handle, 0.5, 3.0);
  ExpectWalkAgrees(*model, handle, 7.5, 3.0);
}

TEST(TINModel, AWalkFromOutsideEntersAtTheBoundaryAndHolesGiveNone) {
  // A ring: a 9 x 9 grid without its middle 3 x 3 cells.
  const auto model =
      BuildModel(MakeGrid(9, 9, 1.0, [](size_t i, size_t j) { return i >= 3 && i < 6 && j >= 3 && j < 6; }));
  CTINDesignLocationHandle handle;
  handle.m_pCurrent = model->GetFirstTriangle();
  EXPECT_EQ(nullptr, model->Walk(handle, -5, -5));  // beyond the outline
  EXPECT_FALSE(handle.m_bInside);
  EXPECT_EQ(nullptr, model->Walk(handle, 4.5, 4.5));           // from outside into the hole
  const CTINTriangle* inside = model->Walk(handle, 7.5, 4.5);  // across the hole into the ring
  ASSERT_NE(nullptr, inside);
  EXPECT_TRUE(inside->ContainsPoint(7.5, 4.5));
  EXPECT_EQ(nullptr, model->Walk(handle, 4.2, 4.6));  // out into the hole again
  EXPECT_EQ(nullptr, model->Walk(handle, 20, 4.5));   // and off the far side
  ExpectWalkAgrees(*model, handle, 1.5, 4.5);         // back in on the near side, across the hole
  EXPECT_EQ(nullptr, model->Walk(handle, kNoValue, 1));
  CTINDesignLocationHandle none;
  EXPECT_EQ(nullptr, model->Walk(none, 1, 1));
}

TEST(TINModel, DesignElevationsFollowThePlane) {
  const auto model = BuildModel(MakeGrid(6, 6, 2.0), 100, 200);
  std::vector<C3DCoord> points;
  CTINDesignLocationHandle handle;
  handle.m_pCurrent = model->GetFirstTriangle();
  const CTINTriangle* start = model->Walk(handle, 100.5, 201.0);
  ASSERT_NE(nullptr, start);
  model->DesignElevations(start, 100.5, 201.0, 111.0, 209.5, points);
  ASSERT_GE(points.size(), 8u);
  for (const C3DCoord& p : points) EXPECT_NEAR(PlaneHeight(p.x - 100, p.y - 200), p.z, 1e-9) << p.x << ", " << p.y;
  EXPECT_DOUBLE_EQ(111.0, points.back().x);
  EXPECT_DOUBLE_EQ(209.5, points.back().y);
  // A line that leaves the surface stops at the boundary.
  points.clear();
  model->DesignElevations(start, 100.5, 201.0, 130.0, 201.0, points);
  ASSERT_FALSE(points.empty());
  EXPECT_DOUBLE_EQ(112.0, points.back().x);
}

// A model of more triangles than a table of 1020 chunks of 256 could hold.
TEST(TINModel, CountsBeyondTheOldChunkTableGrowWithinTheBudget) {
  const auto model = BuildModel(MakeGrid(362, 362, 1.0));
  ASSERT_TRUE(model->IsValid());
  ASSERT_EQ(262088u, model->GetTriangleCount());
  EXPECT_GT(model->GetEdgeCount(), 261120u);
  CTINDesignLocationHandle handle;
  handle.m_pCurrent = model->GetFirstTriangle();
  const CTINTriangle* last = model->Walk(handle, 361.7, 361.2);
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(model->GetTriangle(model->GetTriangleCount() - 2), last);
  EXPECT_NEAR(PlaneHeight(361.7, 361.2), CTINModel::HeightOnPlane(last, last->GetNormal(), 361.7, 361.2), 1e-9);
}

TEST(TINModel, ASurfaceBeyondTheBudgetIsRefused) {
  const CTINSource grid = MakeGrid(40, 40, 1.0);
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  {
    const CScopedDesignMemoryLimit limit(before + 64 * 1024);
    CTraceCapture trace;
    const auto model = BuildModel(grid);
    EXPECT_FALSE(model->IsValid());
    EXPECT_LT(model->GetTriangleCount(), grid.m_vecTriangles.size());
    EXPECT_TRUE(trace.Contains("TIN model: out of design memory"));
    EXPECT_EQ(nullptr, model->AddTriangle(&(*model->GetVertices())[0], &(*model->GetVertices())[1],
                                          &(*model->GetVertices())[2]));
  }
  EXPECT_EQ(before, CDesignMemoryBudget::GetUsed());
}

TEST(TINModel, AnEmptyModelHasNoRandomTriangle) {
  const auto model = BuildModel(CTINSource{});
  EXPECT_EQ(nullptr, model->GetRandomTriangle(12345));
  EXPECT_EQ(nullptr, model->GetFirstTriangle());
  const auto grid = BuildModel(MakeGrid(2, 2, 1.0));
  EXPECT_EQ(grid->GetTriangle(12345 % 8), grid->GetRandomTriangle(12345));
}

// A damaged surface whose neighbours lead round a cycle of 20 triangles, longer than the
// 16-step check can see: the walk ends with the loop line instead of circling for ever.
TEST(TINModel, AWalkRoundALongCycleEnds) {
  const auto model = BuildModel(MakeGrid(30, 1, 1.0));
  // The vertical edge at x = 10 leads back into the first cell instead of the eleventh.
  CTINTriangle* west = const_cast<CTINTriangle*>(TrianglesContaining(*model, 9.9, 0.5).front());
  CTINTriangle* first = const_cast<CTINTriangle*>(TrianglesContaining(*model, 0.1, 0.5).front());
  for (CTriangleEdge* edge : west->m_apEdges) {
    if (edge->m_pA->x != 10 || edge->m_pB->x != 10) continue;
    (edge->m_pFirst == west ? edge->m_pSecond : edge->m_pFirst) = first;
  }
  CTraceCapture trace;
  CTINDesignLocationHandle handle;
  handle.m_pCurrent = first;
  EXPECT_EQ(first, model->Walk(handle, 0.2, 0.4));
  EXPECT_EQ(nullptr, model->Walk(handle, 25.5, 0.5));
  EXPECT_TRUE(trace.Contains("TINModel - Walk - loop detected - From (0.2,0.4) to (25.5,0.5)"));
}

}  // namespace
