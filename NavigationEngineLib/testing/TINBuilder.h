#pragma once
// Builds TIN models for tests from vertex lists and triangles given as vertex indices (from 0),
// ordering each triangle clockwise as the TIN reader does, and makes regular grid surfaces whose
// heights lie on one plane.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/surface/TINModel.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"

namespace TINTesting {

struct CTINSource {
  std::vector<C3DCoord> m_vecVertices;                // local
  std::vector<std::array<size_t, 3>> m_vecTriangles;  // vertex indices, either orientation
};

inline std::unique_ptr<CTINModel> BuildModel(const CTINSource& source, double originX = 0, double originY = 0) {
  auto model = std::make_unique<CTINModel>();
  model->SetOrigin(originX, originY);
  CWorldRect extents;
  for (const C3DCoord& v : source.m_vecVertices) ExtendExtentByPoint(&extents, v.x + originX, v.y + originY);
  model->SetExtents(extents);
  auto vertices = std::make_unique<CChunkedArray<C3DCoord>>();
  for (const C3DCoord& v : source.m_vecVertices) *vertices->Append() = v;
  model->SetVertices(std::move(vertices));
  const CChunkedArray<C3DCoord>& stored = *model->GetVertices();
  for (const auto& t : source.m_vecTriangles) {
    const C3DCoord* a = &stored[t[0]];
    const C3DCoord* b = &stored[t[1]];
    const C3DCoord* c = &stored[t[2]];
    const CLineSegment side{a, b};
    if (side.SideOfEdge(c->x, c->y) == eSideLeft)
      model->AddTriangle(a, c, b);
    else
      model->AddTriangle(a, b, c);
  }
  model->FinishTriangles();
  return model;
}

// The height of the grid surfaces' plane.
inline double PlaneHeight(double x, double y) { return 100 + 0.02 * x - 0.05 * y; }

// A grid of (columns + 1) x (rows + 1) vertices `cell` metres apart from (0, 0), two triangles a
// cell; cells for which `skip` answers true are left out (holes).
template <typename TSkip>
CTINSource MakeGrid(size_t columns, size_t rows, double cell, TSkip skip) {
  CTINSource source;
  for (size_t j = 0; j <= rows; ++j)
    for (size_t i = 0; i <= columns; ++i) {
      const double x = static_cast<double>(i) * cell;
      const double y = static_cast<double>(j) * cell;
      source.m_vecVertices.push_back({x, y, PlaneHeight(x, y)});
    }
  auto at = [columns](size_t i, size_t j) { return j * (columns + 1) + i; };
  for (size_t j = 0; j < rows; ++j)
    for (size_t i = 0; i < columns; ++i) {
      if (skip(i, j)) continue;
      source.m_vecTriangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      source.m_vecTriangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return source;
}

inline CTINSource MakeGrid(size_t columns, size_t rows, double cell) {
  return MakeGrid(columns, rows, cell, [](size_t, size_t) { return false; });
}

// The triangles that contain the local point, by testing every one.
inline std::vector<const CTINTriangle*> TrianglesContaining(const CTINModel& model, double x, double y) {
  std::vector<const CTINTriangle*> found;
  for (size_t i = 0; i < model.GetTriangleCount(); ++i)
    if (model.GetTriangle(i)->ContainsPoint(x, y)) found.push_back(model.GetTriangle(i));
  return found;
}

// A whole model keeps compact links for its walk, made on its first walk when the budget allows;
// a model whose first walk finds no room walks through the triangle and edge objects from then
// on. Returns whether the links were made.
inline bool FirstWalk(const CTINModel& model, bool allowLinks) {
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  {
    const CScopedDesignMemoryLimit limit(allowLinks ? CDesignMemoryBudget::GetLimit() : before);
    CTINDesignLocationHandle handle;
    handle.m_pCurrent = model.GetFirstTriangle();
    model.Walk(handle, model.GetOriginX(), model.GetOriginY());
  }
  return CDesignMemoryBudget::GetUsed() > before;
}

// Walks one handle on each model through the local targets, the first model walking on its
// links and the second (the same surface) through its objects, and expects every walk to end in
// the same triangle with the same handle.
inline void ExpectLinkedWalksMatchObjectWalks(const CTINModel& linked, const CTINModel& objects,
                                              const std::vector<std::pair<double, double>>& targets) {
  ASSERT_EQ(linked.GetTriangleCount(), objects.GetTriangleCount());
  ASSERT_TRUE(FirstWalk(linked, true));
  ASSERT_FALSE(FirstWalk(objects, false));
  auto numbers = [](const CTINModel& model) {
    std::map<const CTINTriangle*, size_t> map{{nullptr, SIZE_MAX}};
    for (size_t i = 0; i < model.GetTriangleCount(); ++i) map[model.GetTriangle(i)] = i;
    return map;
  };
  const auto linkedNumbers = numbers(linked), objectNumbers = numbers(objects);
  CTINDesignLocationHandle a, b;
  a.m_pCurrent = linked.GetFirstTriangle();
  b.m_pCurrent = objects.GetFirstTriangle();
  for (const auto& [x, y] : targets) {
    const CTINTriangle* foundA = linked.Walk(a, x + linked.GetOriginX(), y + linked.GetOriginY());
    const CTINTriangle* foundB = objects.Walk(b, x + objects.GetOriginX(), y + objects.GetOriginY());
    ASSERT_EQ(objectNumbers.at(foundB), linkedNumbers.at(foundA)) << x << ", " << y;
    ASSERT_EQ(objectNumbers.at(b.m_pCurrent), linkedNumbers.at(a.m_pCurrent)) << x << ", " << y;
    ASSERT_EQ(b.m_bInside, a.m_bInside) << x << ", " << y;
    ASSERT_EQ(b.m_bNormalValid, a.m_bNormalValid) << x << ", " << y;
    ASSERT_EQ(b.m_dLastX, a.m_dLastX) << x << ", " << y;
    ASSERT_EQ(b.m_dLastY, a.m_dLastY) << x << ", " << y;
  }
}

}  // namespace TINTesting
