#pragma once
// Section and profile generation: the navigation processor builds, for a view that has a
// subscriber, the record of the design as seen across (cross section) or along (profile) the
// machine at the focus point, with the blade projected into it. A 3D method takes the design's
// own section from the engine; a 2D method shows the line of its design plane (the level line of
// method 11) through the focus point, with the selected design element copied out of the
// engine's section. Runs on the processor thread.

#include <functional>
#include <memory>

#include "NavigationEngineLib/processor/NavigationProcessorServices.h"
#include "SharedLib/numeric/Coord.h"

class CDesignLocationHandle;
class CDesignPlaneParameters;
class CMachinePosition;
class CNavigationEngine;
class CSectionDesignEntities;

struct CSectionInputs {
  CNavigationEngine* m_pEngine = nullptr;  // a loaded engine, or null
  const std::shared_ptr<CDesignLocationHandle>* m_apHandles = nullptr;
  int m_nDesignType = 0;
  bool m_bCarriesOwnAlignment = false;
  const CVerticalGuidanceValues* m_pValues = nullptr;
  double m_dBladeWidth = kNoValue;
  bool m_bMachineFlag = false;  // turn sections along the blade
  bool m_bExcavator = false;
  bool m_bSecondBucketEdge = false;  // the arm's boom has a second piece with a joint of its own
  int m_nMastMountingLocation = 0;
  int m_nRoadSideSlopeMode = 0;
  int m_nVerticalResult = 0;
  // The first guidance point of the last design plane (plan), and the selected element.
  C3DCoord m_guidancePoint{kNoValue, kNoValue, kNoValue};
  int m_nSelectedElement = 0;
  int m_nSelectedElementKind = 3;  // 3: nothing selected
  // The newest published design plane (any age), for the slices of the 2D methods.
  const CDesignPlaneParameters* m_pLatestPlane = nullptr;
};

// Fills the record for the position; false (the record left unfilled, to be published empty)
// when guidance is not active. `designElevation` is set to whether the design has an elevation
// at the focus point; `guidanceActive` is asked after that is known.
bool UpdateSectionDesignEntities(CSectionDesignEntities& record, const CMachinePosition& position,
                                 const CSectionInputs& inputs, bool profile, bool& designElevation,
                                 const std::function<bool()>& guidanceActive);
