#pragma once
// CRoadNavigationEngine (engine kind 1): a road design, a horizontal and vertical alignment with
// cross-section templates, read through the roading-engine wrapper. The alignment is the
// design's own guidance line; the selected string (0 the alignment, another id a template
// string) is the horizontal reference. The road's feature lines are generated 150 stations a
// call of ContinueLoading and drawn once in the plan view.
//
// CRoadDesignLocationHandle keeps where on the alignment its point was last found, and shares
// the road, so that a handle the processor still holds after the engine went reads no freed road.

#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/road/Alignment.h"
#include "NavigationEngineLib/road/AlignmentFeatureLines.h"

class CRoadingEngineWrapper;
struct ALIGNMENT_CROSS_SECTION;

class CRoadDesignLocationHandle : public CDesignLocationHandle {
 public:
  // Beyond this distance from the alignment a point is off the road.
  static constexpr double kMaxOffset = 50000;

  CRoadDesignLocationHandle(std::shared_ptr<const ALIGNMENT_ROAD> road, double jumpThreshold)
      : m_dJumpThreshold(jumpThreshold), m_pRoad(std::move(road)) {}

  // Finds the station and offset of the point (world x east, y north), searching the whole
  // alignment again only when the handle has never searched, or when it lost the alignment and
  // the point has moved more than the jump threshold from the last full search. True when the
  // station is known and the point lies within kMaxOffset of the alignment.
  bool Locate(double x, double y);

  double m_dStation = kNoValue;
  double m_dOffset = kNoValue;  // positive to the right of the direction of travel
  double m_dAlignmentX = kNoValue;
  double m_dAlignmentY = kNoValue;
  const double m_dJumpThreshold;
  double m_dAzimuth = kNoValue;
  std::shared_ptr<const ALIGNMENT_ROAD> m_pRoad;
  double m_dLastX = kNoValue;
  double m_dLastY = kNoValue;
  double m_dSearchX = kNoValue;
  double m_dSearchY = kNoValue;
  ALIGNMENT_CURSOR m_cursor;
  bool m_bSearched = false;
};

class CRoadNavigationEngine : public CNavigationEngine {
 public:
  static constexpr int kFeatureStationsPerCall = 150;
  // The string ids of the offset lines and of the entries of the second string list.
  static constexpr int kOffsetLineLeft = 1000;
  static constexpr int kOffsetLineRight = 1001;
  static constexpr int kSecondListLeft = 2000;
  static constexpr int kSecondListRight = 2001;

  // alignmentName: what the alignment's own string is called ("Master Alignment");
  // featureResolution: the largest distance of a feature line's chord from its curve (metres);
  // jumpThreshold: how far a point that lost the alignment must move before a full search.
  CRoadNavigationEngine(std::string alignmentName, double featureResolution, double jumpThreshold);
  ~CRoadNavigationEngine() override;

  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override;
  double GetDesignAzimuth(const C3DCoord& point, CDesignLocationHandle* handle) override;
  double GetHorizontalOffset(const CBladePointSet& blade, double& azimuth) override;
  int LoadDesign(const std::string& path) override;
  bool ContinueLoading() override;
  bool HasHorizontalGuidanceLine() override;
  bool GetReferencePoint(C3DCoord& point) override;
  // The reference point is the road's start, where stations begin: a machine put there is off the
  // road until it has moved onto it. It is put on the centreline a little way along instead.
  bool GetStandingPoint(C3DCoord& point) override;
  void SetGuidancePoint(const C3DCoord& point) override;
  void CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) override;
  // The offset lines 1000 and 1001 of the layer `distance` below (negative) or above the design,
  // ending where the layer meets the side slope or at `widthLimit` from the alignment.
  std::shared_ptr<CPlanViewDesignEntities> CreateFeatureEntities(double distance, double widthLimit) override;
  std::shared_ptr<CStationingAndOffset> GetStationingAndOffset(const C3DCoord& point, CDesignLocationHandle* handle,
                                                               int pointId) override;
  std::shared_ptr<CDesignLocationHandle> CreateLocationHandle() override;
  // The design point `distance` ahead along the alignment and the one beside the point, on the
  // side the heading and the side flag choose; 1 done, 0 not.
  int GetDesignPointsAround(const C3DCoord& point, CDesignLocationHandle* handle, double heading, C3DCoord& ahead,
                            C3DCoord& beside, double distance, bool side) override;
  void SetSideSlope(bool sideSlope) override { m_bSideSlopeOff = !sideSlope; }
  void SelectGuidanceString(int stringId) override { m_nSelectedString = stringId; }
  void SetHorizontalOffset(double offset) override { m_dHorizontalOffset = offset; }
  int GetRoadTemplateMode() override;
  // Across the road at the guidance point: the blade's extent left and right of the focus and its
  // signed width across the alignment; with `lifts`, the offsets of the layer through the
  // guidance point's edges (strings 2000 and 2001) from the guidance point; and the template's
  // break offsets relative to the guidance point, signed by the blade's direction across.
  void GetRoadSectionGeometry(CRoadSectionGeometry& geometry, const C3DCoord& leftTip, const C3DCoord& rightTip,
                              double focusAlongBlade, std::vector<double>& breakOffsets, bool lifts) override;
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                  CDesignLocationHandle* handle, double halfWidth) override;

  virtual bool IsDesignLoaded() const { return m_bLoaded; }
  const CRoadingEngineWrapper* GetWrapper() const { return m_pWrapper.get(); }
  double GetHorizontalOffsetSetting() const { return m_dHorizontalOffset; }
  int GetSelectedString() const { return m_nSelectedString; }

 private:
  // The caller's handle, or the engine's own for a caller without a road handle.
  CRoadDesignLocationHandle* HandleFor(CDesignLocationHandle* handle);
  // Locates the handle and computes the template strings at its station into the first string
  // list, replaced by the layer of CreateFeatureEntities when `layer` is set and there is one;
  // false off the road.
  bool LocateWithStrings(CRoadDesignLocationHandle& handle, double x, double y, double& profile, bool layer = true);
  // The template's value at the offset from the first string list: the side slope's cut when
  // side slopes are off, its fill when they are on.
  double TemplateValue(double offset) const;
  // Replaces the first string list by the layer of CreateFeatureEntities, whose edges are the
  // strings 1000 and 1001; nothing without a layer.
  void ApplyLayer() const;
  void FreeFeatures();
  void Unload();

  const std::string m_strAlignmentName;
  const double m_dFeatureResolution;
  const double m_dJumpThreshold;
  std::unique_ptr<CRoadingEngineWrapper> m_pWrapper;
  FEATURE_LINE_LISTS m_features;
  FEATURE_GENERATOR* m_pGenerator = nullptr;
  bool m_bFeaturesReady = false;  // generated and not yet drawn
  int m_nSelectedString = 0;
  bool m_bSideSlopeOff = true;
  double m_dHorizontalOffset = 0;
  // The layer of CreateFeatureEntities: its vertical distance (0 none) and width limit.
  double m_dLayerDistance = 0;
  double m_dLayerWidthLimit = 0;
  C3DCoord m_start{kNoValue, kNoValue, kNoValue};
  C3DCoord m_guidancePoint{kNoValue, kNoValue, kNoValue};
  std::unique_ptr<CRoadDesignLocationHandle> m_pOwnHandle;
  std::unique_ptr<CRoadDesignLocationHandle> m_pGuidanceHandle;
};
