#pragma once
// The geometry and the small state rules of the 3D machine position step, free of the manager
// and the system so that each can be checked on its own. Site grid coordinates (x east, y north,
// z up), metres, radians; headings clockwise from grid north in [0, 2 pi). 1e308 is no value.
// Nothing here allocates.

#include <cmath>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CMovingWindowAverage;

namespace GNC {
struct CFrame;
}

namespace Position3D {

// A value is present below 1e308 in magnitude (NaN and the infinities are not); a point when all
// three components are.
inline bool IsPresent(double value) { return std::fabs(value) < 1e308; }
inline bool IsPresent(const C3DCoord& c) { return IsPresent(c.x) && IsPresent(c.y) && IsPresent(c.z); }

// Travel directions of the position record and of the 3D system.
enum ETravelDirection : int { eForward = 0, eReverse = 1, eDirectionUnknown = 2 };

// Ground states of the position record.
enum EGroundState : int { eGroundNone = 0, eGroundBodyMounted = 2, eGroundBladeDown = 3, eGroundRecording = 4 };

// Blade-on-ground hysteresis either side of the threshold: 1.4 degrees.
constexpr double kBladeOnGroundHysteresis = 0.02443461;
// A blade-on-ground window not fed for longer than this starts afresh.
constexpr DWORD kBladeOnGroundGapMs = 1000;

// The heading of a frame's forward (y) axis; 1e308 when a component is absent or the axis stands
// vertical (horizontal length at most 1e-9).
double Heading(const C3DCoord& yAxis);
// The angle of the y axis above the horizontal; 1e308 when a component is absent or it has no
// length.
double Pitch(const C3DCoord& yAxis);

// What the orientation estimator's state (0 direction unknown or solve failed, 1 no valid heading,
// 2 heading with a low-accuracy track, 3 good) makes of the orientation.
struct COrientation {
  int m_nStatus;     // the Machine Orientation sensor status; 0 leaves it as it is
  bool m_bUsable;    // the heading may be guided with
  int m_nDirection;  // the travel direction to start from
};
// gearAnnounced: the gear has announced the travel direction. controlMode: the manager's.
COrientation EvaluateOrientation(int estimatorState, bool gearAnnounced, int controlMode);

// The travel direction the velocity gives: a standing vehicle (zero or absent velocity) keeps a
// known stored direction; otherwise it reverses when the velocity points against the blade's
// forward axis. An unknown start stays unknown.
int DeriveTravelDirection(int start, int stored, const C3DCoord& velocity, const C3DCoord& bladeYAxis);

// The direction of travel over the ground: the heading, turned by pi when reversing.
double VelocityAzimuth(double heading, int travelDirection);

// The mast direction seen across the blade, from the blade's x axis.
C3DCoord MastUnitVector(const C3DCoord& bladeXAxis);

// -asin of the x axis' z component.
double BladeRoll(const C3DCoord& bladeXAxis);

// The blade's tilt forward against the machine body: pi/2 - the angle between the blade's y axis
// and the body's z axis.
double MouldBoardRoll(const C3DCoord& bladeYAxis, const C3DCoord& bodyZAxis);

// The blade tips and the two further points the position carries.
struct CBladePoints {
  C3DCoord m_left = GetInvalidCoord();
  C3DCoord m_right = GetInvalidCoord();
  C3DCoord m_centre = GetInvalidCoord();
  bool m_bFurther = false;
  C3DCoord m_further[2] = {GetInvalidCoord(), GetInvalidCoord()};
};
// From the estimate's point map (0 left tip, 1 right tip, 2 and 3 the further points) where it
// has the tips, else half the blade width either side of the blade origin along its x axis.
CBladePoints BladePoints(const std::vector<C3DCoord>& points, const GNC::CFrame& blade, double bladeWidth);

// The design main fall (along the heading) and cross slope (to the right of it) of a plane, as
// angles; both absent when the normal is absent or lies within 1e-9 of horizontal, or the heading
// is absent.
struct CDesignSlopes {
  double m_dMainfall = kNoValue;
  double m_dCrossSlope = kNoValue;
};
CDesignSlopes DesignSlopes(const C3DCoord& normal, double heading);

// The terrain point under a body-mounted antenna: the antenna position moved by the antenna height
// along the blade's tilted up direction.
C3DCoord TerrainPosition(const C3DCoord& antenna, double antennaHeight, double bladeHeading, double bladePitch);

// Blade-on-ground state with hysteresis: off the ground it goes down at or below threshold -
// hysteresis; on the ground it stays while at or below threshold + hysteresis. An absent
// detection value changes nothing.
bool NextBladeOnGround(bool onGround, double detection, double threshold);

// Feeds (reading - machine pitch) into the window, first emptying it when the last update is more
// than kBladeOnGroundGapMs old; returns the window's mean and stamps the update time.
double StepBladeOnGroundWindow(CMovingWindowAverage& window, DWORD& lastUpdateMs, DWORD nowMs, double reading,
                               double machinePitch);

// The machine outline: the blade ends, then the front corners (front-left, front-right) when
// front > 0 and the back corners (back-right, back-left) when back > 0. With a variable blade
// angle the corners are taken from the blade centre +- W/2 across the heading instead of from the
// tips. Returns the count written to out (at most 9); 0 when the tips or the heading are absent.
int BuildOutline(const C3DCoord& left, const C3DCoord& right, double heading, double front, double back,
                 bool variableBladeAngle, double bladeWidth, double (*out)[2], int capacity);

}  // namespace Position3D
