#pragma once
// CVerticalGuidanceParameters: the vertical guidance of one cycle, built from the design plane
// and the position record it was computed for and filled by the navigation calculator (cut or
// fill per side in metres, 1e308 absent).

#include <memory>

#include "host/win/WinTypes.h"

class CDesignPlaneParameters;
class CMachinePosition;

class CVerticalGuidanceParameters {
 public:
  // The design mode is the plane's result: 1 for a plane of the loaded design.
  CVerticalGuidanceParameters(std::shared_ptr<const CDesignPlaneParameters> plane,
                              std::shared_ptr<const CMachinePosition> position, DWORD positionTime);

  // The time stamp of the position record the parameters were computed from.
  DWORD GetPositionTime() const { return m_dwPositionTime; }

  std::shared_ptr<const CDesignPlaneParameters> m_pDesignPlane;
  std::shared_ptr<const CMachinePosition> m_pPosition;
  DWORD m_dwPositionTime;
  double m_dLeftCutFill = 1e308;
  double m_dRightCutFill = 1e308;
  // The cut or fill of each side through the display filters (metres, 1e308 absent).
  double m_dLeftFilteredCutFill = 1e308;
  double m_dRightFilteredCutFill = 1e308;
  // 1 when the design elevations below are those of the design surface at the blade points.
  int m_nDesignMode = 0;
  // Design elevation at the centre, left and right blade point (metres, 1e308 none).
  double m_adDesignElevation[3] = {1e308, 1e308, 1e308};
  // Cut or fill at the position's two track points, as at the sides (metres, 1e308 none).
  double m_adTrackPointCutFill[2] = {1e308, 1e308};
  // How far the blade may cut below the design on each side (metres, 1e308 none).
  double m_dLeftOvercut = 1e308;
  double m_dRightOvercut = 1e308;
  // The excavator laser catcher's indication, 0 (nothing) to 5.
  int m_nLaserCatcherIndication = 0;
};
