#pragma once
// C3DLinesNavigationEngine (design kind 7): guides to the 3D line the operator selected from a
// linework design. The processor hands it the selected line with two limits (metres): the offset
// limit (half the design edge distance) and the distance limit (the corner cut-off, the half width
// over the cosine of half the cut-off angle). A point has a design elevation only within both:
// its offset from the line under the one and its distance to the line's element under the other,
// which cuts the corners beyond the ends of elements where the line turns.
//
// Threads: the navigation processor's thread only.

#include <memory>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"

class CLineworkPagingScheme;

class C3DLinesNavigationEngine : public CNavigationEngine {
 public:
  // The subtype of a 3D design line.
  static constexpr int32_t k3DDesignLine = 1;

  C3DLinesNavigationEngine();
  ~C3DLinesNavigationEngine() override;

  int LoadDesign(const std::string& path) override;
  bool ContinueLoading() override;
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord& point) override;
  void OnGuidableLine(std::shared_ptr<const CGuidableLine> line, double distanceLimit, double offsetLimit) override;
  void OnBestElementResult(std::shared_ptr<const CBestElementResult> result) override;
  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  std::shared_ptr<CStationingAndOffset> GetStationingAndOffset(const C3DCoord& point, CDesignLocationHandle* handle,
                                                               int pointId) override;
  void CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) override;
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                  CDesignLocationHandle* handle, double halfWidth) override;

  const std::shared_ptr<const CGuidableLine>& GetLine() const { return m_pLine; }
  double GetDistanceLimit() const { return m_dDistanceLimit; }
  double GetOffsetLimit() const { return m_dOffsetLimit; }

 private:
  bool Locate(const C3DCoord& point, CGuidableElementLocation& location) const;

  std::shared_ptr<CLineworkPagingScheme> m_pScheme;
  std::shared_ptr<const CGuidableLine> m_pLine;
  std::shared_ptr<CGuidableLine::CGuidanceHandle> m_pHandle;
  double m_dDistanceLimit = 1e308;
  double m_dOffsetLimit = 1e308;
};
