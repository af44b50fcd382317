#pragma once
// The design planes that the 2D guidance methods build from the machine's own position (a laser
// plane, a lift plane through the blade's reference point, a plane through the two blade tips)
// and the design slopes at the blade under whatever design plane is held. Site grid coordinates,
// radians; headings clockwise from grid north.

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CDesignPlaneParameters;
class CMachinePosition;

// The horizontal unit direction of travel: east and north components (the sine and cosine of the
// machine heading, else of the blade heading; north when neither is known).
struct CTravelDirection {
  double dEast;
  double dNorth;
};
CTravelDirection GetTravelDirection(const CMachinePosition& position);

struct CLiftPlaneOptions {
  bool bRightSourceSet = false;  // the right guidance source is set: the right tip is the reference
  bool bUseCentre = false;       // the machine configuration guides the centre point
  bool bBladeRollFlag = false;   // the configuration's blade-roll flag
};

// Point (0, 0, 0), normal (0, 0, 1); returns 2.
int BuildLaserPlane(CDesignPlaneParameters& plane);
// Returns 2.
int BuildLiftPlane(const CMachinePosition& position, const CLiftPlaneOptions& options, CDesignPlaneParameters& plane);
// False, and the plane untouched, when a tip has no height; the target cross slope in radians
// (1e308 counts as 0), positive with the right side higher.
bool BuildTwoPointPlane(const CMachinePosition& position, double targetCrossSlope, CDesignPlaneParameters& plane);
// Writes DesignMainfall and DesignCrossSlope when the record has a machine heading and a design
// plane (result 1, with a normal that is not vertical in the plane's sense) younger than 1000 ms
// is held under a method 0 to 4; leaves both as they are otherwise.
void SetDesignSlopes(DWORD now, const CDesignPlaneParameters* plane, int guidanceMethod, CMachinePosition& position);
