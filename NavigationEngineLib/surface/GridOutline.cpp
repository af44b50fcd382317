/*
 * Turns a mask of cells into closed outlines by presenting it as an elevation grid in which only
 * the set cells hold a height. The boundary generator traces that grid, and the x and y of its
 * polylines are copied out in the order it gives them.
 */
#include "NavigationEngineLib/surface/GridOutline.h"

#include "NavigationEngineLib/surface/DTMBoundaryGenerator.h"

std::vector<std::vector<std::pair<double, double>>> TraceGridOutlines(uint32_t width, uint32_t height,
                                                                      const std::vector<uint8_t>& set) {
  std::vector<std::vector<std::pair<double, double>>> outlines;
  if (width == 0 || height == 0 || set.size() != static_cast<size_t>(width) * height) return outlines;
  CDTMHeader header;
  header.m_nColumns = width;
  header.m_nRows = height;
  header.m_dColumnSpacing = 1;
  header.m_dRowSpacing = 1;
  header.GetPoint(width - 1, 0, header.m_dRowEndEasting, header.m_dRowEndNorthing);
  header.GetPoint(0, height - 1, header.m_dColumnEndEasting, header.m_dColumnEndNorthing);
  header.GetPoint(width - 1, height - 1, header.m_dFarEasting, header.m_dFarNorthing);
  const auto grid = CPackedElevationGrid::Create(width * height);
  if (!grid) return outlines;
  CDTMBoundaryGenerator generator(header, *grid);
  // Cells go in row by row: with width 5, cell 6 is column 1, row 1. An unset cell is left at 0,
  // the grid's mark for no value.
  for (uint32_t i = 0; i < width * height; ++i) {
    if (set[i]) grid->SetElevation(i, 1.0);
    generator.AddPoint(set[i] != 0);
  }
  CPlanViewDesignEntities entities;
  generator.Generate(entities);
  for (size_t i = 0; i < entities.GetCount(); ++i) {
    std::vector<std::pair<double, double>>& outline = outlines.emplace_back();
    for (const C3DCoord& point : entities.GetPolyline(i).m_vecPoints) outline.emplace_back(point.x, point.y);
  }
  return outlines;
}
