#pragma once
// What the three plane design engines share: loading a YVQ design of their own type in one step
// and drawing its boundary in the plan view. The design stays the engine's; its boundary limits
// every answer.

#include <memory>
#include <string>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/engines/PlaneDesign.h"

class CPlanViewDesignEntities;

class CPlaneDesignNavigationEngine : public CNavigationEngine {
 public:
  // 0 when the file holds a design of one of the types; 1 otherwise, or when already loaded.
  int LoadDesign(const std::string& path) override;
  bool ContinueLoading() override;
  void CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) override;

  const CPlaneDesign* GetDesign() const { return m_pDesign.get(); }

 protected:
  CPlaneDesignNavigationEngine(int firstType, int lastType) : m_nFirstType(firstType), m_nLastType(lastType) {}

  // The first boundary vertex with the elevation, or (1e308, 1e308) without a boundary.
  C3DCoord GetFirstVertex(double z) const;
  // Adds the closed boundary polyline when the boundary has three vertices or more.
  bool AddBoundary(CPlanViewDesignEntities& entities) const;

  std::unique_ptr<CPlaneDesign> m_pDesign;

 private:
  const int m_nFirstType;
  const int m_nLastType;
};

// Engine kind 4: a level surface.
class CConstantElevationNavigationEngine : public CPlaneDesignNavigationEngine {
 public:
  CConstantElevationNavigationEngine()
      : CPlaneDesignNavigationEngine(ePlaneConstantElevation, ePlaneConstantElevation) {}

  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord& point) override;
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                  CDesignLocationHandle* handle, double halfWidth) override;
};

// Engine kind 9: a boundary without surface.
class CEmptyDesignNavigationEngine : public CPlaneDesignNavigationEngine {
 public:
  CEmptyDesignNavigationEngine() : CPlaneDesignNavigationEngine(ePlaneEmptyDesign, ePlaneEmptyDesign) {}

  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord& point) override;
};

// Engine kind 3: a plane with a mainfall grade along an azimuth and a cross grade each side of
// the mainfall line, reaching 50000 m from its origin. The mainfall line is offered as a
// horizontal guidance line (named as given at construction) while horizontal correction is on.
class CDualSlopeNavigationEngine : public CPlaneDesignNavigationEngine {
 public:
  explicit CDualSlopeNavigationEngine(std::string alignmentName)
      : CPlaneDesignNavigationEngine(ePlaneDualSlopeByAzimuth, ePlaneDualSlopeByPoints),
        m_strAlignmentName(std::move(alignmentName)) {}

  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  double GetDesignAzimuth(const C3DCoord& point, CDesignLocationHandle* handle) override;
  // Positive to the right of the mainfall azimuth; 1e308 with correction off (and a warning).
  double GetHorizontalOffset(const CBladePointSet& blade, double& azimuth) override;
  bool HasHorizontalGuidanceLine() override { return m_bHorizontalCorrection; }
  bool GetReferencePoint(C3DCoord& point) override;
  void CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) override;
  std::shared_ptr<CStationingAndOffset> GetStationingAndOffset(const C3DCoord& point, CDesignLocationHandle* handle,
                                                               int pointId) override;
  // The two no-string ids switch horizontal correction off, any other id on.
  void SelectGuidanceString(int stringId) override;
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                  CDesignLocationHandle* handle, double halfWidth) override;

  // Inverts horizontal correction; the new state.
  virtual bool ToggleHorizontalCorrection();

 private:
  // Inside the boundary and within reach of the origin.
  bool IsOnDesign(double x, double y) const;
  void AddMainfallLine(CPlanViewDesignEntities& entities) const;

  bool m_bHorizontalCorrection = false;
  const std::string m_strAlignmentName;
};
