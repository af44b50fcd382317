#pragma once
// What the kerb-and-gutter positioning states (KerbPositioningStates.h) ask of the sensor set
// that owns them and hands them every reading (KerbAndGutterSensorSet.h): the transitions, the
// total station's target switches, the yaw, cross-slope and speed filters, the orientation
// solve, the diagnostics, and whether the gyro, compass and tilt readings are fresh.
//
// Angles in radians, grid coordinates in metres, 1e308 absent. Runs on the I/O manager thread.

#include <memory>

#include "Kavren/kerb/Dual3DSolver.h"
#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CBladeBasisSolver;
class CCalibrationMeasureupSolution;
class CQYJSensorData;
class C3DSolution;
class C3x3OrientationKalmanFilter;

namespace kavren {

class CKerbPositioningStateOwner {
 public:
  // Transitions. Each makes a fresh state and ends the calling one: a state returns at once
  // after calling one.
  virtual void EnterCalculatingOrientation() = 0;
  virtual void StateSucceeded() = 0;
  virtual void StateFailed() = 0;

  // The total station tracks the front (true) or rear target; the second near the expected place.
  virtual void SwitchToTarget(bool front) = 0;
  virtual void SwitchToTargetAt(bool front, const C3DCoord& expected) = 0;
  virtual bool IsFrontTargetTracked() const = 0;
  virtual void SetFrontTargetTracked(bool front) = 0;
  // The mast direction of the tracked target, in grid coordinates, for the total station's
  // target-centre correction.
  virtual void SetTrackedMastDirection(const C3DCoord& direction) = 0;

  // Filters and solvers.
  virtual void UpdateYawWithCompass(double heading, double variance, double dt) = 0;
  virtual void UpdateYawWithTrack(const CQYJSensorData& data) = 0;
  virtual void UpdateSpeed(const C3DCoord& point) = 0;
  virtual double GetSpeed() const = 0;
  virtual double GetLastYaw() const = 0;
  virtual CBladeBasisSolver& GetBodyBasisSolver() = 0;
  virtual C3x3OrientationKalmanFilter& GetYawFilter() const = 0;
  // Null while the set has no cross-slope filter.
  virtual C3x3OrientationKalmanFilter* GetCrossSlopeFilter() const = 0;
  virtual const std::shared_ptr<const CCalibrationMeasureupSolution>& GetMeasureup() const = 0;
  // The dual 3D iterative solve of the orientation state, with the owner's filters and solvers.
  virtual bool SolveInitialOrientation(const CInitialOrientationMeasurements& measured, C3DSolution& solution) = 0;

  // Whether a yaw rate, a compass heading and a pitch and cross slope came within their stale
  // limits (program tick).
  virtual bool IsYawRateFresh() const = 0;
  virtual bool IsCompassFresh() const = 0;
  virtual bool IsTiltFresh() const = 0;

  virtual void PublishPositioningDiagnostics(const C3DSolution& solution, double crossSlope, double pitch,
                                             double rawCrossSlope, DWORD time1, DWORD time2) = 0;

 protected:
  ~CKerbPositioningStateOwner() = default;
};

}  // namespace kavren
