#pragma once
// CDTMNavigationEngine (engine kind 2): a regular grid of elevations, rotated by the azimuth of
// its rows, held whole in memory. The header loads with LoadDesign, the nodes 1000 a call of
// ContinueLoading, while the boundary generator notes which nodes have an elevation. A point's
// elevation comes from its cell split into two triangles along one diagonal (A-D, or B-C where
// that avoids a node without elevation). Node (i, j), column i and row j, lies i column
// spacings along the azimuth rotation + pi/2 and j row spacings along the rotation from the
// origin.

#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/surface/DTMFileReader.h"

class CDTMBoundaryGenerator;
class CPackedElevationGrid;

// The outcome of the last elevation query.
enum EDTMQueryStatus : int {
  eDTMElevationFound = 0,
  eDTMNoGrid = 1,
  eDTMOutsideGrid = 2,
  eDTMNodeWithoutElevation = 3,
};

class CDTMNavigationEngine : public CNavigationEngine {
 public:
  static constexpr int kNodesPerCall = 1000;
  // At or below this spacing the section leaves out the cells' diagonal points.
  static constexpr double kDiagonalSpacing = 1.0;

  CDTMNavigationEngine();
  ~CDTMNavigationEngine() override;

  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  int LoadDesign(const std::string& path) override;
  bool ContinueLoading() override;
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord& point) override;
  void CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) override;
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                  CDesignLocationHandle* handle, double halfWidth) override;

  virtual bool IsDesignLoaded() const { return m_bLoaded; }
  int GetQueryStatus() const { return m_nQueryStatus; }
  bool UsesDiagonals() const { return m_bDiagonals; }
  const CDTMHeader* GetHeader() const { return m_pHeader.get(); }
  const CPackedElevationGrid* GetGrid() const { return m_pGrid.get(); }

  // The column and row distances (u, v) of a world point from the origin.
  void ToGrid(double x, double y, double& u, double& v) const;
  // The world point of grid distances (u, v).
  void ToWorld(double u, double v, double& x, double& y) const;

 private:
  struct CNode {
    double x, y, z;  // z 1e308 without elevation
  };
  CNode Node(uint32_t column, uint32_t row) const;
  // The value at grid distances on a column or row line: 0 no grid, 1 outside, 2 on no line,
  // 3 without elevation, 4 found.
  int GridLineValue(double u, double v, double& z) const;
  // The section points along one side, nearest first: (distance from the centre, elevation).
  void WalkSide(double u0, double v0, double du, double dv, double halfWidth,
                std::vector<std::pair<double, double>>& points) const;
  void Unload();

  std::unique_ptr<CDTMHeader> m_pHeader;
  std::unique_ptr<CPackedElevationGrid> m_pGrid;
  std::unique_ptr<CDTMFileReader> m_pReader;
  std::unique_ptr<CDTMBoundaryGenerator> m_pBoundary;
  int m_nQueryStatus = eDTMNoGrid;
  bool m_bDiagonals = true;
};
