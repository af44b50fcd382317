#pragma once
// CNavigationEngine: the geometric questions the navigation processor asks of one loaded design.
// The processor owns one engine at a time and calls it only on its own thread; every design kind
// has one subclass. Doubles come back as 1e308 when the point is off the design, the design is
// not loaded or a value it needs is absent. Angles are radians; directions are azimuths,
// clockwise from +y, atan2(dx, dy).
//
// Calling order: construct; set m_bVerbosePagingLogging; LoadDesign; on success SetSideSlope,
// SelectGuidanceString and SetHorizontalOffset; ContinueLoading until it fails or m_bLoaded is
// set; then the one-off queries and the per-position queries. Shared results are not touched by
// the engine after it returns them, so they can be published as they are.

#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/guidance/DesignLocationHandle.h"
#include "SharedLib/numeric/Coord.h"

class CPlanViewDesignEntities;
class CStationingAndOffset;
class CPagingSchemeMessage;
class CPagedEntry;
class CBestElementResult;
class CGuidableLine;
class CSectionDesignEntities;
struct CReferenceSurfaceEntry;

// The engine kind codes, which are also the design kind codes of a load request.
enum ENavigationEngineKind : int {
  eNoNavigationEngine = 0,
  eRoadNavigationEngine = 1,
  eDTMNavigationEngine = 2,
  eDualSlopeNavigationEngine = 3,
  eConstantElevationNavigationEngine = 4,
  eTINNavigationEngine = 5,
  eZJWNavigationEngine = 6,
  e3DLinesNavigationEngine = 7,
  eProfile2DNavigationEngine = 8,
  eEmptyDesignNavigationEngine = 9,
};

// The blade points of a horizontal-offset query: left tip, centre, right tip with their handles.
// A focus selector of 1 picks the right tip, 2 the centre, anything else the left tip.
struct CBladePointSet {
  int m_nFocus = 0;
  const C3DCoord* m_pPoints[3] = {nullptr, nullptr, nullptr};
  CDesignLocationHandle* m_pHandles[3] = {nullptr, nullptr, nullptr};

  const C3DCoord& GetFocusPoint() const { return *m_pPoints[FocusIndex()]; }
  CDesignLocationHandle* GetFocusHandle() const { return m_pHandles[FocusIndex()]; }
  int FocusIndex() const { return m_nFocus == 1 ? 2 : m_nFocus == 2 ? 1 : 0; }
};

// Road section geometry (operation 27): five values, 1e308 when the design has no road.
struct CRoadSectionGeometry {
  double m_adValues[5] = {1e308, 1e308, 1e308, 1e308, 1e308};
};

class CNavigationEngine {
 public:
  // String ids that select no guidance string.
  static constexpr int kNoGuidanceString = 0x7FFFFFFF;
  static constexpr int kNoGuidanceStringAlt = 0x7FFFFFFE;

  explicit CNavigationEngine(bool carriesOwnAlignment = false) : m_bCarriesOwnAlignment(carriesOwnAlignment) {}
  virtual ~CNavigationEngine() = default;
  CNavigationEngine(const CNavigationEngine&) = delete;
  CNavigationEngine& operator=(const CNavigationEngine&) = delete;

  virtual double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) = 0;
  // The azimuth of the design's guidance direction at the point.
  virtual double GetDesignAzimuth(const C3DCoord& point, CDesignLocationHandle* handle);
  // The signed horizontal distance of the focus point from the guidance line; writes its azimuth.
  virtual double GetHorizontalOffset(const CBladePointSet& blade, double& azimuth);
  // The horizontal distance to the profile at the point's elevation.
  virtual double GetDistanceToProfile(const C3DCoord& point);
  // 0 success, anything else failure.
  virtual int LoadDesign(const std::string& path) = 0;
  // False: the load failed. True: still loading, or finished when m_bLoaded is now set.
  virtual bool ContinueLoading() = 0;
  virtual bool HasHorizontalGuidanceLine() = 0;
  virtual bool IsProfileDesign();
  // A representative point of the design, to place the view and the training start.
  virtual bool GetReferencePoint(C3DCoord& point) = 0;
  // A point on the design's surface for a machine to be put on (training mode): the reference
  // point, unless that lies on the design's edge.
  virtual bool GetStandingPoint(C3DCoord& point) { return GetReferencePoint(point); }
  virtual void SetGuidancePoint(const C3DCoord& point);
  // The base answers an empty pointer and failed = false: nothing to draw.
  virtual void CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed);
  virtual std::shared_ptr<CPlanViewDesignEntities> CreateFeatureEntities(double first, double second);
  virtual std::shared_ptr<CStationingAndOffset> GetStationingAndOffset(const C3DCoord& point,
                                                                       CDesignLocationHandle* handle, int pointId);
  virtual std::shared_ptr<CDesignLocationHandle> CreateLocationHandle();
  // The unit normal of the design plane through three points (and an optional fourth, whose
  // midpoint with the first is the reference point); 1 computed, 0 not. The normal points up.
  virtual int GetDesignPlaneNormal(const C3DCoord& first, CDesignLocationHandle* firstHandle, const C3DCoord* extra,
                                   std::shared_ptr<CDesignLocationHandle> extraHandle, const C3DCoord& second,
                                   CDesignLocationHandle* secondHandle, const C3DCoord& third,
                                   CDesignLocationHandle* thirdHandle, C3DCoord& normal, C3DCoord& reference);
  virtual int GetDesignPointsAround(const C3DCoord& point, CDesignLocationHandle* handle, double heading,
                                    C3DCoord& ahead, C3DCoord& beside, double distance, bool side);
  virtual bool HasReferenceSurfaces();
  virtual void GetReferenceSurfaces(std::vector<CReferenceSurfaceEntry>& entries);
  virtual std::shared_ptr<CPagingSchemeMessage> CreatePagingSchemeMessage();
  virtual void OnPagedEntry(std::shared_ptr<const CPagedEntry> entry);
  virtual void SetSideSlope(bool sideSlope);
  virtual void SelectGuidanceString(int stringId);
  // The operator's horizontal offset in metres.
  virtual void SetHorizontalOffset(double offset);
  virtual void OnBestElementResult(std::shared_ptr<const CBestElementResult> result);
  virtual void OnGuidableLine(std::shared_ptr<const CGuidableLine> line, double first, double second);
  // 0, 1 or 2.
  virtual int GetRoadTemplateMode();
  virtual void GetRoadSectionGeometry(CRoadSectionGeometry& geometry, const C3DCoord& leftTip, const C3DCoord& rightTip,
                                      double focusAlongBlade, std::vector<double>& breakOffsets, bool flag);
  virtual void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                          CDesignLocationHandle* handle, double halfWidth);

  // Keeps the section's direction as its original direction, then lets the engine fill it.
  void BuildCrossSection(CSectionDesignEntities& section, const C3DCoord& centre, CDesignLocationHandle* handle,
                         double halfWidth);

  bool IsLoaded() const { return m_bLoaded; }
  bool CarriesOwnAlignment() const { return m_bCarriesOwnAlignment; }

  bool m_bLoaded = false;
  bool m_bVerbosePagingLogging = false;

 protected:
  const bool m_bCarriesOwnAlignment;
};
