#include "NavigationEngineLib/surface/TINModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "NavigationEngineLib/testing/TINBuilder.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

using namespace TINTesting;

constexpr uint32_t kNone = CTINModel::kNoTriangle;

bool Contains(const std::vector<uint32_t>& list, uint32_t triangle) {
  return std::find(list.begin(), list.end(), triangle) != list.end();
}

// Walks a handle from the model's first triangle to the local target and checks the answer
// against every triangle: a triangle that contains the target, or none when none does.
void ExpectWalkAgrees(const CTINModel& model, CTINDesignLocationHandle& handle, double x, double y) {
  const double worldX = x + model.GetOriginX(), worldY = y + model.GetOriginY();
  const uint32_t found = model.Locate(handle, worldX, worldY);
  // The world point asked for, as the model sees it (a point on an edge may round off it).
  const auto truth = TrianglesContaining(model, worldX - model.GetOriginX(), worldY - model.GetOriginY());
  if (truth.empty()) {
    EXPECT_EQ(kNone, found) << x << ", " << y;
    EXPECT_FALSE(handle.m_bInside);
  } else {
    EXPECT_TRUE(Contains(truth, found)) << x << ", " << y << " found " << found;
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

  for (uint32_t t = 0; t < model->GetTriangleCount(); ++t) {
    // Clockwise: the normal points down, and the interior point is inside.
    EXPECT_LT(model->GetNormal(t).z, 0);
    const C3DCoord inner = model->GetInteriorPoint(t);
    EXPECT_TRUE(model->ContainsPoint(t, inner.x, inner.y));
    EXPECT_NEAR(PlaneHeight(inner.x, inner.y), model->HeightOnPlane(t, model->GetNormal(t), inner.x, inner.y), 1e-9);
    EXPECT_NEAR(PlaneHeight(inner.x, inner.y),
                model->HeightOnPlaneAtWorld(t, model->GetNormal(t), inner.x + 1000, inner.y + 2000), 1e-9);
    // Each side's neighbour holds this triangle across the same two vertices.
    for (int k = 0; k < 3; ++k) {
      const uint32_t across = model->GetNeighbour(t, k);
      if (across == kNone) continue;
      int back = 0;
      for (int j = 0; j < 3; ++j) back += model->GetNeighbour(across, j) == t ? 1 : 0;
      EXPECT_EQ(1, back) << t << " " << k;
    }
  }
}

TEST(TINModel, AVerticalTriangleHasNoHeight) {
  CTINSource source;
  source.m_vecVertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 5}};
  source.m_vecTriangles = {{0, 1, 2}};
  const auto model = BuildModel(source);
  ASSERT_EQ(1u, model->GetTriangleCount());
  EXPECT_EQ(0, model->GetNormal(0u).z);
  EXPECT_EQ(kNoValue, model->HeightOnPlane(0u, model->GetNormal(0u), 0.5, 0));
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

// Targets anywhere (outside, in the hole, in the notch), on vertices and on grid lines, in a row
// so that walks run through vertices and along edges, and across the whole surface.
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
  CTINDesignLocationHandle handle = FirstTriangleHandle();
  for (int i = 0; i < 1000; ++i) {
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

// A grid whose vertices are moved off its lines: targets inside it and on its vertices. (A target
// halfway along a side may end in the triangle beyond it, which holds it to the last bit.)
TEST(TINModel, WalkAgreesWithEveryTriangleOnAnUnevenGrid) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> jitter(-1.2, 1.2);
  CTINSource uneven = MakeGrid(12, 10, 5.0);
  for (C3DCoord& v : uneven.m_vecVertices) {
    v.x += jitter(random);
    v.y += jitter(random);
  }
  const auto model = BuildModel(uneven, 512000, 6700000);
  ASSERT_TRUE(model->IsValid());
  std::uniform_real_distribution<double> across(3, 57), up(3, 47);
  CTINDesignLocationHandle handle = FirstTriangleHandle();
  for (int i = 0; i < 600; ++i) ExpectWalkAgrees(*model, handle, across(random), up(random));
  for (uint32_t t = 0; t < model->GetTriangleCount(); t += 3) {
    const C3DCoord& a = model->GetTriangleVertex(t, 0);
    const C3DCoord& b = model->GetTriangleVertex(t, 1);
    if (a.x < 3 || a.x > 57 || a.y < 3 || a.y > 47 || b.x < 3 || b.x > 57 || b.y < 3 || b.y > 47) continue;
    ExpectWalkAgrees(*model, handle, a.x, a.y);
    ExpectWalkAgrees(*model, handle, b.x, b.y);
  }
}

// Grids whose vertices are moved off their lines, with a hole and a notch in the outline: every
// vertex, every side's midpoint and points just inside and just outside every boundary side, at
// many places along it, are answered by a triangle that holds them, or by none when none does.
// (The seeds give outlines where a walk runs along a side of the hole, or leaves at a corner of it
// into a triangle that touches the hole only there.)
TEST(TINModel, WalkAgreesWithEveryTriangleAtTheVerticesSidesAndBoundaryOfAnUnevenSurfaceWithHoles) {
  for (const unsigned seed : {10u, 14u, 23u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-1.2, 1.2);
    CTINSource uneven = MakeGrid(
        12, 10, 5.0, [](size_t i, size_t j) { return (i >= 4 && i < 7 && j >= 3 && j < 5) || (i >= 10 && j >= 8); });
    for (C3DCoord& v : uneven.m_vecVertices) {
      v.x += jitter(random);
      v.y += jitter(random);
    }
    const auto model = BuildModel(uneven, 512000, 6700000);
    ASSERT_TRUE(model->IsValid());

    // Each side by its two vertex indices, with the number of triangles it belongs to.
    std::map<std::pair<size_t, size_t>, int> sides;
    for (const auto& t : uneven.m_vecTriangles)
      for (int k = 0; k < 3; ++k) {
        const size_t a = t[k], b = t[(k + 1) % 3];
        ++sides[{std::min(a, b), std::max(a, b)}];
      }
    std::vector<std::pair<double, double>> targets;
    for (const auto& t : uneven.m_vecTriangles)
      for (size_t v : t) targets.emplace_back(uneven.m_vecVertices[v].x, uneven.m_vecVertices[v].y);
    for (const auto& [side, count] : sides) {
      const C3DCoord& a = uneven.m_vecVertices[side.first];
      const C3DCoord& b = uneven.m_vecVertices[side.second];
      targets.emplace_back((a.x + b.x) / 2, (a.y + b.y) / 2);
      if (count != 1) continue;
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const double nx = -(b.y - a.y) / length, ny = (b.x - a.x) / length;
      for (double f = 0.02; f < 1; f += 0.04)
        for (double d : {-0.05, -1e-3, -1e-6, -1e-9, 0.0, 1e-9, 1e-6, 1e-3, 0.05})
          targets.emplace_back(a.x + f * (b.x - a.x) + d * nx, a.y + f * (b.y - a.y) + d * ny);
    }
    ASSERT_GT(targets.size(), 3000u);
    CTINDesignLocationHandle handle = FirstTriangleHandle();
    for (size_t i = 0; i < targets.size(); ++i) {
      ExpectWalkAgrees(*model, handle, targets[i].first, targets[i].second);
      // From the far corner too: walks that enter through the outline or run past the hole.
      CTINDesignLocationHandle fresh = FirstTriangleHandle();
      if (i % 5 == 0) ExpectWalkAgrees(*model, fresh, targets[i].first, targets[i].second);
    }
  }
}

TEST(TINModel, WalkAlongADiagonalPassesThroughVertices) {
  const auto model = BuildModel(MakeGrid(8, 8, 1.0));
  CTINDesignLocationHandle handle = FirstTriangleHandle();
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
  CTINDesignLocationHandle handle = FirstTriangleHandle();
  EXPECT_EQ(kNone, model->Locate(handle, -5, -5));  // beyond the outline
  EXPECT_FALSE(handle.m_bInside);
  EXPECT_EQ(kNone, model->Locate(handle, 4.5, 4.5));        // from outside into the hole
  const uint32_t inside = model->Locate(handle, 7.5, 4.5);  // across the hole into the ring
  ASSERT_NE(kNone, inside);
  EXPECT_TRUE(model->ContainsPoint(inside, 7.5, 4.5));
  EXPECT_EQ(kNone, model->Locate(handle, 4.2, 4.6));  // out into the hole again
  EXPECT_EQ(kNone, model->Locate(handle, 20, 4.5));   // and off the far side
  ExpectWalkAgrees(*model, handle, 1.5, 4.5);         // back in on the near side, across the hole
  EXPECT_EQ(kNone, model->Locate(handle, kNoValue, 1));
  CTINDesignLocationHandle none;
  EXPECT_EQ(kNone, model->Locate(none, 1, 1));
}

// A surface listed in no order at all, large enough to be put in space-filling order and to
// have a start grid: neighbours end up near each other in the triangle array, each side's
// neighbour holds the triangle back across the same two vertices, and walks to far targets
// (jumping to a cell's start triangle) end in a triangle that holds the target. The same grid
// listed row by row keeps the file's order.
TEST(TINModel, AShuffledSurfaceIsOrderedForTheWalk) {
  CTINSource source = MakeGrid(100, 100, 1.0);
  {
    const auto rows = BuildModel(source);
    for (uint32_t v = 0; v < source.m_vecVertices.size(); v += 97) {
      EXPECT_EQ(source.m_vecVertices[v].x, rows->GetVertex(v).x);
      EXPECT_EQ(source.m_vecVertices[v].y, rows->GetVertex(v).y);
    }
    const C3DCoord first = rows->GetInteriorPoint(0u), last = rows->GetInteriorPoint(19999u);
    // In the first cell and in the last.
    EXPECT_TRUE(first.x < 1 && first.y < 1) << first.x << ", " << first.y;
    EXPECT_TRUE(last.x > 99 && last.y > 99) << last.x << ", " << last.y;
  }
  std::mt19937 random(3);
  std::shuffle(source.m_vecTriangles.begin(), source.m_vecTriangles.end(), random);
  const auto model = BuildModel(source, 1000, 2000);
  ASSERT_TRUE(model->IsValid());
  ASSERT_EQ(20000u, model->GetTriangleCount());
  ASSERT_GE(model->GetTriangleCount(), CTINModel::kOrderedFrom);
  double apart = 0;
  for (uint32_t t = 0; t < model->GetTriangleCount(); ++t) {
    const C3DCoord inner = model->GetInteriorPoint(t);
    EXPECT_NEAR(PlaneHeight(inner.x, inner.y), model->HeightOnPlane(t, model->GetNormal(t), inner.x, inner.y), 1e-9);
    if (t > 0)
      apart += std::hypot(inner.x - model->GetInteriorPoint(t - 1).x, inner.y - model->GetInteriorPoint(t - 1).y);
    for (int k = 0; k < 3; ++k) {
      const uint32_t across = model->GetNeighbour(t, k);
      if (across == kNone) continue;
      const uint32_t a = model->GetRecord(t).m_anVertex[k], b = model->GetRecord(t).m_anVertex[(k + 1) % 3];
      int back = 0;
      for (int j = 0; j < 3; ++j)
        if (model->GetNeighbour(across, j) == t) {
          const uint32_t c = model->GetRecord(across).m_anVertex[j],
                         d = model->GetRecord(across).m_anVertex[(j + 1) % 3];
          back += c == b && d == a ? 1 : 0;
        }
      EXPECT_EQ(1, back) << t << " " << k;
    }
  }
  // Shuffled, consecutive triangles lie about 50 m apart; in order, a few metres at most.
  EXPECT_LT(apart / (model->GetTriangleCount() - 1), 2.0);
  EXPECT_EQ(400u, [&] {
    std::vector<CTriangleEdge*> boundary;
    model->CollectBoundaryEdges(boundary);
    return boundary.size();
  }());
  CTINDesignLocationHandle jumping = FirstTriangleHandle();
  std::uniform_real_distribution<double> anywhere(0.05, 99.95);
  for (int i = 0; i < 200; ++i) ExpectWalkAgrees(*model, jumping, anywhere(random), anywhere(random));
}

TEST(TINModel, DesignElevationsFollowThePlane) {
  const auto model = BuildModel(MakeGrid(6, 6, 2.0), 100, 200);
  std::vector<C3DCoord> points;
  CTINDesignLocationHandle handle = FirstTriangleHandle();
  const uint32_t start = model->Locate(handle, 100.5, 201.0);
  ASSERT_NE(kNone, start);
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

// A model of more triangles than a table of 1020 chunks of 256 could hold, in at most 48 bytes a
// triangle with everything the walk reads.
TEST(TINModel, CountsBeyondTheOldChunkTableGrowWithinTheBudget) {
  const auto model = BuildModel(MakeGrid(362, 362, 1.0));
  ASSERT_TRUE(model->IsValid());
  ASSERT_EQ(262088u, model->GetTriangleCount());
  EXPECT_GT(model->GetEdgeCount(), 261120u);
  CTINDesignLocationHandle handle = FirstTriangleHandle();
  const uint32_t last = model->Locate(handle, 361.7, 361.2);
  ASSERT_NE(kNone, last);
  EXPECT_TRUE(model->ContainsPoint(last, 361.7, 361.2));
  EXPECT_NEAR(PlaneHeight(361.7, 361.2), model->HeightOnPlane(last, model->GetNormal(last), 361.7, 361.2), 1e-9);
  EXPECT_LE(static_cast<double>(model->GetChargedBytes()) / static_cast<double>(model->GetTriangleCount()), 48.0);
}

TEST(TINModel, ASurfaceBeyondTheBudgetIsRefused) {
  const CTINSource grid = MakeGrid(40, 40, 1.0);
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  {
    const CScopedDesignMemoryLimit limit(before + 48 * 1024);
    CTraceCapture trace;
    const auto model = BuildModel(grid);
    EXPECT_FALSE(model->IsValid());
    EXPECT_LT(model->GetTriangleCount(), grid.m_vecTriangles.size());
    EXPECT_TRUE(trace.Contains("TIN model: out of design memory"));
    EXPECT_FALSE(model->AddTriangle(0, 1, 2));
  }
  EXPECT_EQ(before, CDesignMemoryBudget::GetUsed());
}

TEST(TINModel, ATriangleNamingNoVertexIsRefused) {
  CTINSource source;
  source.m_vecVertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const auto model = BuildModel(source);
  CTraceCapture trace;
  EXPECT_FALSE(model->AddTriangle(0, 1, 3));
  EXPECT_FALSE(model->IsValid());
  EXPECT_TRUE(trace.Contains("TIN model: a triangle names a vertex beyond the 3 there are"));
}

TEST(TINModel, AnEmptyModelHasNoTriangleToLocate) {
  const auto model = BuildModel(CTINSource{});
  EXPECT_EQ(0u, model->GetTriangleCount());
  CTINDesignLocationHandle handle = FirstTriangleHandle();
  EXPECT_EQ(kNone, model->Locate(handle, 0, 0));
}

// A damaged surface whose neighbours lead round a cycle of 20 triangles, longer than the
// 16-step check can see: the walk ends with the loop line instead of circling for ever.
TEST(TINModel, AWalkRoundALongCycleEnds) {
  const auto model = BuildModel(MakeGrid(30, 1, 1.0));
  // The vertical side at x = 10 leads back into the first cell instead of the eleventh.
  const uint32_t west = TrianglesContaining(*model, 9.9, 0.5).front();
  const uint32_t first = TrianglesContaining(*model, 0.1, 0.5).front();
  auto& record = const_cast<CTINTriangleRecord&>(model->GetRecord(west));
  for (int k = 0; k < 3; ++k) {
    if (model->GetTriangleVertex(west, k).x != 10 || model->GetTriangleVertex(west, (k + 1) % 3).x != 10) continue;
    record.m_anAcross[k] = (record.m_anAcross[k] & ~CTINTriangleRecord::kAcrossNumber) | first;
  }
  CTraceCapture trace;
  CTINDesignLocationHandle handle;
  handle.m_nTriangleIndex = first;
  EXPECT_EQ(first, model->Locate(handle, 0.2, 0.4));
  EXPECT_EQ(kNone, model->Locate(handle, 25.5, 0.5));
  EXPECT_TRUE(trace.Contains("TINModel - Walk - loop detected - From (0.2,0.4) to (25.5,0.5)"));
}

}  // namespace
