#pragma once
// CTINNavigationEngine (engine kind 5): a triangulated surface held whole in memory. The file's
// vertices load with LoadDesign, its triangles at most 800 a call of ContinueLoading, and
// finishing and checking the model a call each, so that the processor's thread stays responsive. Queries walk from the
// triangle the point's handle last found; the plan view draws the surface's outer boundary rings; the section cuts the
// triangles under the machine.

#include <cstdint>
#include <memory>
#include <string>

#include "NavigationEngineLib/engines/NavigationEngine.h"

class CTINFileReader;
class CTINModel;
class CTINDesignLocationHandle;

class CTINNavigationEngine : public CNavigationEngine {
 public:
  static constexpr int kTrianglesPerCall = 800;

  CTINNavigationEngine();
  ~CTINNavigationEngine() override;

  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  int LoadDesign(const std::string& path) override;
  bool ContinueLoading() override;
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord& point) override;
  void CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) override;
  std::shared_ptr<CDesignLocationHandle> CreateLocationHandle() override;
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                  CDesignLocationHandle* handle, double halfWidth) override;

  virtual bool IsDesignLoaded() const { return m_bLoaded; }
  const CTINModel* GetModel() const { return m_pModel.get(); }

 private:
  // The triangle under the world point, walking the caller's handle (or the engine's own when
  // the caller has none of this engine's kind).
  uint32_t Locate(double x, double y, CDesignLocationHandle* handle, CTINDesignLocationHandle*& used);
  void Seed(CTINDesignLocationHandle& handle) const;
  void Unload();

  std::unique_ptr<CTINFileReader> m_pReader;
  std::unique_ptr<CTINModel> m_pModel;
  std::unique_ptr<CTINDesignLocationHandle> m_pScratchHandle;
};
