#pragma once
// Builds TIN models for tests from vertex lists and triangles given as vertex indices (from 0),
// ordering each triangle clockwise as the TIN reader does, and makes regular grid surfaces whose
// heights lie on one plane.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "NavigationEngineLib/surface/TINModel.h"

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
  // As the reader does: large surfaces' vertices in one block, small ones in chunks.
  vertices->Reserve(source.m_vecVertices.size());
  for (const C3DCoord& v : source.m_vecVertices) *vertices->Append() = v;
  model->SetVertices(std::move(vertices));
  const CChunkedArray<C3DCoord>& stored = *model->GetVertices();
  for (const auto& t : source.m_vecTriangles) {
    const CLineSegment side{&stored[t[0]], &stored[t[1]]};
    const auto a = static_cast<uint32_t>(t[0]), b = static_cast<uint32_t>(t[1]), c = static_cast<uint32_t>(t[2]);
    if (side.SideOfEdge(stored[c].x, stored[c].y) == eSideLeft)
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
inline std::vector<uint32_t> TrianglesContaining(const CTINModel& model, double x, double y) {
  std::vector<uint32_t> found;
  for (uint32_t i = 0; i < model.GetTriangleCount(); ++i)
    if (model.ContainsPoint(i, x, y)) found.push_back(i);
  return found;
}

// A handle on the model's first triangle, as the navigation engine seeds one.
inline CTINDesignLocationHandle FirstTriangleHandle() {
  CTINDesignLocationHandle handle;
  handle.m_nTriangleIndex = 0;
  return handle;
}

}  // namespace TINTesting
