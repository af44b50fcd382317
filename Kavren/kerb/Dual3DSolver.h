#pragma once
// The kerb-and-gutter machine's orientation solves. Standing still, the total station measures
// the rear target, the front target and the rear target again; with those positions, the
// averaged tilt readings and the measure-up geometry, the dual 3D iterative solver finds the
// machine's initial body frame, heading and mould points, initialises the yaw and cross-slope
// filters and learns the compass mounting offset. Running, the body frame comes from the
// filtered heading, pitch and cross slope. Both go through the body basis solver.
//
// Grid coordinates (x east, y north, z up), metres, radians; 1e308 is absent. Runs on the I/O
// manager thread.

#include <functional>

#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "host/win/WinTypes.h"

class CBladeBasisSolver;
struct CBladeBasis;
class CSideshiftSolver;
class CTrackHeadingEstimator;
class C3x3OrientationKalmanFilter;

// What the orientation state measured while the machine stood still.
struct CInitialOrientationMeasurements {
  C3DCoord m_rearMean;
  C3DCoord m_frontMean;
  C3DCoord m_rearAgainMean;
  CAveragingDoubleBuffer m_pitch;
  CAveragingDoubleBuffer m_crossSlope;
  CAveragingDoubleBuffer m_yawGyro;         // rad/s
  CAveragingDoubleBuffer m_crossSlopeGyro;  // rad/s
  CAveragingDoubleBuffer m_compass;         // headings, brought to one turn
};

// The kerb-and-gutter machine's points in its C3DSolution.
constexpr size_t kKerbMoldExitPoint = 0;
constexpr size_t kKerbMoldBackPoint = 1;
constexpr size_t kKerbMoldExitPointCopy = 2;

// A point in frame coordinates in grid coordinates, and a direction.
C3DCoord ApplyFrame(const CMachineFrame& frame, const C3DCoord& point);
C3DCoord RotateByFrame(const CMachineFrame& frame, const C3DCoord& direction);

// What the solver reads of the sensor set and initialises in it. The measure-up and the basis
// solver must be given; the filters and the estimator are initialised where they are given.
struct CDual3DSolverContext {
  const CCalibrationMeasureupSolution* m_pMeasureup = nullptr;
  const CSideshiftSolver* m_pSideshift = nullptr;
  CBladeBasisSolver* m_pBasisSolver = nullptr;
  CTrackHeadingEstimator* m_pTrackHeading = nullptr;
  C3x3OrientationKalmanFilter* m_pYawFilter = nullptr;
  C3x3OrientationKalmanFilter* m_pCrossSlopeFilter = nullptr;  // only where the machine has one
  unsigned char m_byTargetProjectionType = 0;                  // 0 none, 1 rear mast, other: the mould exit

  // Set by a successful solve.
  double m_dLastYaw = kNoValue;
  C3DCoord m_initialProjectedRearTarget;
  bool m_bInitialProjectedRearTargetInUse = false;
  DWORD m_dwLastTotalStationTick = 0;  // 0: no sample remembered

  // The orientation state's sub-state report of a success or a failure.
  std::function<void(const char*)> m_report;
};

// The initial solve: fills frame 0 (the frame list gets one frame when it has none), the
// heading, speed 0, the forward direction flag and the mould points. Reads
// Machine.CurbMachine.HasSideshift and the stored compass offset, and stores the new compass
// offset, from the paving settings. False, with nothing initialised and the solution not to be
// used, when the data are incomplete, the sideshift has no answer, the basis solve fails or its
// frame does not fit the measurements. *sideshift (when given) receives the solved sideshift.
bool SolveInitialOrientation(const CInitialOrientationMeasurements& measured, CDual3DSolverContext& context,
                             C3DSolution* solution, double* sideshift = nullptr);

// The body axes from a target vector measured in the world (w) and known in the machine frame
// (m), with pitch and cross slope. A target vector mostly along the machine turns the problem by
// 90 degrees about Z (then the cross slope is the solve's constraint; *turned tells).
bool SolveFromTargetVector(CBladeBasisSolver& solver, const C3DCoord& world, const C3DCoord& machine, double pitch,
                           double crossSlope, CBladeBasis* result, bool* turned);
// The body axes from the heading vector, the pitch and the cross slope.
bool SolveFromHeading(CBladeBasisSolver& solver, const C3DCoord& heading, double pitch, double crossSlope,
                      CBladeBasis* result);
