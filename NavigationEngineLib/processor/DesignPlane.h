#pragma once
// The design plane for vertical guidance: once per accepted machine position the navigation
// processor reduces the design around the blade to one plane (CDesignPlaneParameters), by the
// vertical guidance method in force:
//   0 to 4   the engine's plane through the guidance points and their look-ahead points, raised
//            by the vertical offsets and lifts, with over-cut protection on request;
//   5        that plane turned about the 3D-guided tip to meet the other side's sensor;
//   6        that plane turned about the 3D-guided tip to the target cross slope;
//   7 to 11  no plane (result 4: the 2D sensors guide on their own);
//   12 to 16 the excavator's fixed planes through the 2D bench (depth, depth and slope, dual
//            slope) and the profile plane.
// Any value it needs that is absent gives result 0. In controls mode 4 (benching) there is no
// plane (result 4); in mode 2 (valve speed test) the test plane stands in for the design.
//
// Every plane handed out has a unit normal pointing up; one that cannot (vertical, degenerate)
// is no plane. A reference surface index outside the list is no plane either, logged once.
//
// Runs on the processor thread only.

#include <memory>

#include "NavigationEngineLib/processor/NavigationProcessorServices.h"
#include "SharedLib/numeric/Coord.h"

class CDesignLocationHandle;
class CDesignPlaneParameters;
class CMachinePosition;
class CNavigationEngine;
class CReferenceSurfaceList;

// What one computation reads beside the position.
struct CDesignPlaneInputs {
  CNavigationEngine* m_pEngine = nullptr;                               // a loaded engine, or null
  const std::shared_ptr<CDesignLocationHandle>* m_apHandles = nullptr;  // the 14 design location handles
  int m_nDesignType = 0;
  int m_nControlsMode = 0;
  const CVerticalGuidanceValues* m_pValues = nullptr;
  bool m_bHas3DSensors = false;
  bool m_bSupportsSensorAugmentation = false;
  bool m_bFullRotationGuidance = false;
  double m_dBladeWidth = kNoValue;
  // The Navigation look-ahead settings.
  double m_dDefLookAheadDist = 0;
  double m_dMinLookAheadSpeed = 0;
  double m_dLookAheadOffset = 0;
  double m_dLookAheadOffsetBladeTipInset = 0;
  double m_dLookAheadOffsetBladeTipOffset = 0;
  const CReferenceSurfaceList* m_pReferenceSurfaces = nullptr;
  // The valve speed test's plane and start position (controls mode 2).
  const CDesignPlaneParameters* m_pValveTestPlane = nullptr;
  const CMachinePosition* m_pValveTestPosition = nullptr;
};

// The look-ahead of a position: a unit plan direction and a distance (metres), the distance
// preset to DefLookAheadDist.
void GetLookAheadDirection(const CMachinePosition& position, bool has3DSensors, double minLookAheadSpeed,
                           double& directionX, double& directionY, double& distance);

// The unit normal of the plane through three points, turned to point up; false when the points
// span no plane or the plane is vertical (|z| below 1e-9).
bool UpwardPlaneNormal(const C3DCoord& p, const C3DCoord& q, const C3DCoord& r, C3DCoord& normal);

class CDesignPlaneCalculator {
 public:
  // Fills the record (stamped by the caller) and answers its result.
  int Compute(const CDesignPlaneInputs& inputs, const CMachinePosition& position, CDesignPlaneParameters& record);

  // The plan position of the first guidance point of the last engine plane.
  const C3DCoord& GetGuidancePoint() const { return m_guidancePoint; }
  // The blade width used by the last computation (machine type 38 measures it per position).
  double GetBladeWidth() const { return m_dBladeWidth; }

 private:
  int ComputeEnginePlane(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                         CDesignPlaneParameters& record);
  int ComputeFixedPlane(const CDesignPlaneInputs& inputs, int method, CDesignPlaneParameters& record) const;
  int ComputeProfilePlane(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                          CDesignPlaneParameters& record) const;
  int AugmentWithSensor(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                        CDesignPlaneParameters& record);
  int TurnToCrossSlope(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                       CDesignPlaneParameters& record) const;
  // The vertical offset of the working surface; false when the reference surface index is
  // outside the list.
  bool GetVerticalOffset(const CDesignPlaneInputs& inputs, double& offset);

  C3DCoord m_guidancePoint{kNoValue, kNoValue, kNoValue};
  double m_dBladeWidth = kNoValue;
  bool m_bBadSurfaceIndexLogged = false;
};
